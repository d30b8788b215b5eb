// The attachment hooks of the documents screen and panel, and the record lists
// the panel reads for owner links and its read-only rules.

import { useMutation, useQuery } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { CommandClient } from "@/lib/commands/client";
import { useWrite } from "@/lib/commands/write";
import type { AttachmentInput, AttachmentListInput, AttachmentRecord, AttachmentUpdateInput, Id } from "@/lib/commands/types";

const LIST_OPTIONS = { retry: false, refetchOnWindowFocus: false } as const;

export function useAttachmentList(owner: AttachmentListInput = {}) {
  return useQuery({
    queryKey: QUERY_KEYS.areaList("attachments", owner),
    queryFn: () => CommandClient.attachmentList(owner),
    ...LIST_OPTIONS,
  });
}

function useAttachmentWrite<A>(run: (argument: A) => Promise<AttachmentRecord | null>, owner_of: (argument: A, result: AttachmentRecord | null) => AttachmentRecord | null) {
  return useWrite(run, {
    changes: (result, argument) => {
      const record = owner_of(argument, result);
      return { kind: "attachment", caseId: record?.caseId, clientId: record?.clientId, powerOfAttorneyId: record?.powerOfAttorneyId };
    },
  });
}

export function useAddAttachment() {
  return useAttachmentWrite((input: AttachmentInput) => CommandClient.attachmentAdd(input), (_input, result) => result);
}

export function useUpdateAttachment() {
  return useAttachmentWrite((input: AttachmentUpdateInput) => CommandClient.attachmentUpdate(input), (_input, result) => result);
}

export function useRemoveAttachment() {
  return useAttachmentWrite((row: AttachmentRecord) => CommandClient.attachmentRemove(row.id), (row) => row);
}

/** Asks the shell for the file to add (a native dialog); nothing is written yet. */
export function useSelectAttachmentSource() {
  return useMutation({ mutationFn: () => CommandClient.attachmentSelectSource() });
}

export function useOpenAttachment() {
  return useMutation({ mutationFn: (id: Id) => CommandClient.attachmentOpen(id) });
}

export function useRevealAttachment() {
  return useMutation({ mutationFn: (id: Id) => CommandClient.attachmentReveal(id) });
}

// The lists shared with the record screens (same keys, so one cache entry).
const ALL_CASES = { includeArchived: true } as const;
const ACTIVE_CASES = {} as const;
const ALL_CLIENTS = { includeArchived: true } as const;
const ACTIVE_CLIENTS = {} as const;
const ACTIVE_POWERS = {} as const;

export function useCaseLookup(include_archived: boolean, enabled = true) {
  const input = include_archived ? ALL_CASES : ACTIVE_CASES;
  return useQuery({ queryKey: QUERY_KEYS.caseList(input), queryFn: () => CommandClient.caseList(input), enabled, ...LIST_OPTIONS });
}

export function useClientLookup(include_archived: boolean, enabled = true) {
  const input = include_archived ? ALL_CLIENTS : ACTIVE_CLIENTS;
  return useQuery({ queryKey: QUERY_KEYS.clientList(input), queryFn: () => CommandClient.clientList(input), enabled, ...LIST_OPTIONS });
}

export function usePowerOfAttorneyLookup(enabled = true) {
  return useQuery({
    queryKey: QUERY_KEYS.powerOfAttorneyList(ACTIVE_POWERS),
    queryFn: () => CommandClient.powerOfAttorneyList(ACTIVE_POWERS),
    enabled,
    ...LIST_OPTIONS,
  });
}

export function useExpenseLookup(enabled: boolean) {
  return useQuery({
    queryKey: QUERY_KEYS.areaList("expenses", {}),
    queryFn: () => CommandClient.expenseList({}),
    enabled,
    ...LIST_OPTIONS,
  });
}

/** The mark in front of a row: one to five ASCII letters or digits after the last dot, upper case. */
export function file_mark_for(file_name: string): string | undefined {
  const dot = file_name.lastIndexOf(".");
  if (dot < 0) return undefined;
  const tail = file_name.slice(dot + 1);
  return /^[A-Za-z0-9]{1,5}$/.test(tail) ? tail.toUpperCase() : undefined;
}
