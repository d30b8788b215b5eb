// Subscription to the back end's "vault-locked" event, sent after the vault
// was locked from the tray or when the window was hidden.

import { useEffect, useLayoutEffect, useRef } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { shell_bridge } from "@/lib/bridge";
import { bump_session_generation } from "./invoke";
import { reset_to_locked } from "./cache";

const EVENT = "vault-locked";

export function useVaultLockedListener(on_locked: () => void): void {
  const client = useQueryClient();
  const callback = useRef(on_locked);
  useLayoutEffect(() => {
    callback.current = on_locked;
  });

  useEffect(() => {
    const shell = shell_bridge();
    if (!shell) return;
    let mounted = true;
    let event_id: number | undefined;

    const handler = shell.transformCallback(() => {
      if (!mounted) return;
      bump_session_generation();
      callback.current();
      reset_to_locked(client).catch(() => undefined);
    });

    const unlisten = (id: number) => {
      shell.invoke("plugin:event|unlisten", { event: EVENT, eventId: id }).catch(() => undefined);
    };

    shell
      .invoke("plugin:event|listen", { event: EVENT, target: { kind: "Any" }, handler })
      .then(
        (id) => {
          if (typeof id !== "number") return;
          // The component may have gone before the subscription completed.
          if (mounted) event_id = id;
          else unlisten(id);
        },
        () => undefined,
      );

    return () => {
      mounted = false;
      shell.unregisterCallback(handler);
      if (event_id !== undefined) unlisten(event_id);
    };
  }, [client]);
}
