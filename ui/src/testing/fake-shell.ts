// A scripted stand-in for the desktop shell's bridge: tests answer commands
// by name, hold answers back to order them, and emit back-end events.

import type { ShellBridge } from "@/lib/bridge";

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

type Handler = (args: Record<string, unknown>) => unknown;

interface Pending {
  call: Call;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

export class FakeShell {
  readonly calls: Call[] = [];
  private handlers = new Map<string, Handler>();
  private held = new Set<string>();
  private pending: Pending[] = [];
  private callbacks = new Map<number, (payload: unknown) => void>();
  private next_callback = 1;
  private next_event = 100;
  private listeners = new Map<string, Array<{ eventId: number; handler: number }>>();

  /** Answers `cmd` with the handler's value; a thrown value rejects. */
  on(cmd: string, handler: Handler | unknown): this {
    this.handlers.set(cmd, typeof handler === "function" ? (handler as Handler) : () => handler);
    return this;
  }

  /** Keeps the answers of `cmd` back until `release` is called. */
  hold(cmd: string): this {
    this.held.add(cmd);
    return this;
  }

  release(cmd: string, outcome?: { value?: unknown; error?: unknown }): void {
    const index = this.pending.findIndex((p) => p.call.cmd === cmd);
    if (index < 0) throw new Error(`no pending call of ${cmd}`);
    const [entry] = this.pending.splice(index, 1);
    if (!entry) return;
    if (outcome && "error" in outcome) entry.reject(outcome.error);
    else if (outcome && "value" in outcome) entry.resolve(outcome.value);
    else this.settle(entry);
  }

  calls_of(cmd: string): Call[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  listener_count(event: string): number {
    return this.listeners.get(event)?.length ?? 0;
  }

  /** Delivers a back-end event the way the shell does. */
  emit(event: string): void {
    for (const { eventId, handler } of this.listeners.get(event) ?? []) {
      this.callbacks.get(handler)?.({ event, id: eventId, payload: null });
    }
  }

  readonly bridge: ShellBridge = {
    isShell: true,
    invoke: (cmd, args) => {
      const call = { cmd, args: (args ?? {}) as Record<string, unknown> };
      this.calls.push(call);
      if (cmd === "plugin:event|listen") return Promise.resolve(this.listen(call.args));
      if (cmd === "plugin:event|unlisten") {
        this.unlisten(call.args);
        return Promise.resolve(null);
      }
      return new Promise((resolve, reject) => {
        const entry = { call, resolve, reject };
        if (this.held.has(cmd)) this.pending.push(entry);
        else queueMicrotask(() => this.settle(entry));
      });
    },
    transformCallback: (fn) => {
      const id = this.next_callback++;
      this.callbacks.set(id, fn);
      return id;
    },
    unregisterCallback: (id) => {
      this.callbacks.delete(id);
    },
  };

  private settle({ call, resolve, reject }: Pending): void {
    const handler = this.handlers.get(call.cmd) ?? this.derived(call.cmd);
    if (!handler) {
      reject(`unknown command ${call.cmd}`);
      return;
    }
    try {
      const value = handler(call.args);
      if (value instanceof Promise) value.then(resolve, reject);
      else resolve(value ?? null);
    } catch (error) {
      reject(error);
    }
  }

  /**
   * A command the back end answers from another one's answer, when a test has
   * not scripted it: the days of a hearing list are the dates of its hearings.
   */
  private derived(cmd: string): Handler | undefined {
    const list = this.handlers.get("hearing_list");
    if (cmd !== "hearing_dates" || !list) return undefined;
    const dates = (hearings: unknown) => [...new Set((hearings as Array<{ hearingDate: string }>).map((hearing) => hearing.hearingDate))].sort();
    return (args) => {
      const hearings = list(args);
      return hearings instanceof Promise ? hearings.then(dates) : dates(hearings);
    };
  }

  private listen(args: Record<string, unknown>): number {
    const event = String(args.event);
    const eventId = this.next_event++;
    const list = this.listeners.get(event) ?? [];
    list.push({ eventId, handler: Number(args.handler) });
    this.listeners.set(event, list);
    return eventId;
  }

  private unlisten(args: Record<string, unknown>): void {
    const event = String(args.event);
    this.listeners.set(
      event,
      (this.listeners.get(event) ?? []).filter((l) => l.eventId !== args.eventId),
    );
  }
}

export function install_fake_shell(): FakeShell {
  const shell = new FakeShell();
  window.__SHELL__ = shell.bridge;
  return shell;
}

export function uninstall_fake_shell(): void {
  delete window.__SHELL__;
}

export function app_error(code: string, message = "رسالة"): { code: string; message: string; details: null; diagnostic: null } {
  return { code, message, details: null, diagnostic: null };
}
