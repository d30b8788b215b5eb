// The export hooks: making an export of everything or of one case (the back end
// asks for the folder) and showing the last one in its folder. Nothing of either
// is kept once the action that ran them goes away.

import { useMutation } from "@tanstack/react-query";
import { CommandClient } from "@/lib/commands/client";
import type { Id } from "@/lib/commands/types";
import { export_stamp } from "@/lib/format/stamps";

/** Named with the local minute: two exports of one scope in the same minute ask for the same folder. */
export function useCreateExport(case_id: Id | undefined) {
  return useMutation({ mutationFn: () => CommandClient.createExport(case_id ?? null, export_stamp()), gcTime: 0 });
}

export function useRevealExport() {
  return useMutation({ mutationFn: (token: string) => CommandClient.revealExport(token), gcTime: 0 });
}
