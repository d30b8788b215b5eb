// "create=<kind>" in a screen's address (from Today's quick actions, a case's
// page, the tray) opens the screen's new-record dialog.

import { useEffect, useState } from "react";
import { useSearchParams } from "react-router";

/**
 * Runs `on_create` once each time "create=<kind>" appears in the address, in
 * the render that first sees it (so the dialog opens with the screen), with
 * the address's parameters; then takes "create" out of the address, and the
 * parameters named in `also_remove`, so that going back does not open the
 * dialog again.
 */
export function useCreateParam(kind: string, on_create: (params: URLSearchParams) => void, also_remove: readonly string[] = []) {
  const [params, set_params] = useSearchParams();
  const [seen, set_seen] = useState(false);
  const create = params.get("create") === kind;
  if (create && !seen) {
    set_seen(true);
    on_create(params);
  } else if (!create && seen) {
    set_seen(false);
  }
  const removed = also_remove.join(" ");
  useEffect(() => {
    if (!create) return;
    set_params(
      (current) => {
        const next = new URLSearchParams(current);
        next.delete("create");
        for (const name of removed.split(" ")) if (name !== "") next.delete(name);
        return next;
      },
      { replace: true },
    );
  }, [create, set_params, removed]);
}
