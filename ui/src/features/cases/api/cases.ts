// The writes only the case screens make: restoring an archived case, and a
// case's opponents. The case reads and the other case writes are the records
// library's (lib/records/cases), which several areas and the shared form
// suggestions use.

import { CommandClient } from "@/lib/commands/client";
import type { CaseDetail, CaseOpponentInput, CaseOpponentUpdateInput, Id } from "@/lib/commands/types";
import { useWrite } from "@/lib/commands/write";
import { case_written, keep_case } from "@/lib/records/cases";

export function useRestoreCase() {
  return useWrite((id: Id) => CommandClient.caseRestore(id), { changes: (detail: CaseDetail) => case_written(detail), keep: keep_case });
}

export function useAddOpponent() {
  return useWrite((input: CaseOpponentInput) => CommandClient.caseAddOpponent(input), {
    changes: (_opponent, input) => ({ kind: "caseOpponent", caseId: input.caseId }),
  });
}

export function useUpdateOpponent(case_id: Id) {
  return useWrite((input: CaseOpponentUpdateInput) => CommandClient.caseUpdateOpponent(input), {
    changes: () => ({ kind: "caseOpponent", caseId: case_id }),
  });
}

export function useRemoveOpponent(case_id: Id) {
  return useWrite((id: Id) => CommandClient.caseRemoveOpponent(id), { changes: () => ({ kind: "caseOpponent", caseId: case_id }) });
}
