// The desktop shell injects `window.__SHELL__` before any page script runs.
// Outside the shell (tests, a plain browser) it is missing: no event
// subscription is made and every command rejects.

export interface ShellBridge {
  isShell: true;
  invoke(cmd: string, args?: object): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __SHELL__?: ShellBridge;
  }
}

export const SHELL_MISSING_MESSAGE = "The desktop shell is not available.";

/** The shell's bridge, or nothing when the page runs outside the shell. */
export function shell_bridge(): ShellBridge | undefined {
  const shell = typeof window === "undefined" ? undefined : window.__SHELL__;
  return shell && shell.isShell === true ? shell : undefined;
}

/** Sends one call through the bridge; rejects at once without a shell. */
export function bridge_invoke(cmd: string, args: object): Promise<unknown> {
  const shell = shell_bridge();
  if (!shell) return Promise.reject(SHELL_MISSING_MESSAGE);
  try {
    return shell.invoke(cmd, args);
  } catch (error) {
    return Promise.reject(error);
  }
}
