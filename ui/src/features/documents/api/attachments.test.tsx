import { describe } from "vitest";
import type { QueryKey } from "@tanstack/react-query";
import { QUERY_KEYS } from "@/lib/commands/cache";
import type { AttachmentRecord } from "@/lib/commands/types";
import { each_write_refreshes } from "@/testing/query-cache";
import { useAddAttachment, useRemoveAttachment, useUpdateAttachment } from "./attachments";

// A document write reads again every document list and the record it belongs
// to (its file counts its documents); nothing else.
const K = {
  attachments: QUERY_KEYS.areaList("attachments", { caseId: "c1" }),
  allAttachments: QUERY_KEYS.areaList("attachments", {}),
  case: QUERY_KEYS.case("c1"),
  caseAccount: QUERY_KEYS.caseAccount("c1"),
  otherCase: QUERY_KEYS.case("c2"),
  client: QUERY_KEYS.client("k"),
  power: QUERY_KEYS.powerOfAttorney("p"),
  expenses: QUERY_KEYS.areaList("expenses", {}),
} satisfies Record<string, QueryKey>;
type Name = keyof typeof K;

const ROW: AttachmentRecord = {
  id: "a1",
  clientId: null,
  caseId: "c1",
  powerOfAttorneyId: null,
  expenseId: null,
  originalFilename: "Contract.pdf",
  storedFilename: "a1.pdf",
  relativePath: "a1.pdf",
  category: "CASE_FILE",
  description: null,
  documentDate: null,
  mimeType: null,
  fileSizeBytes: 2048,
  sha256: "0".repeat(64),
  createdAt: "2027-01-01T00:00:00Z",
  updatedAt: "2027-01-01T00:00:00Z",
};
const OF_CASE: Name[] = ["attachments", "allAttachments", "case", "caseAccount"];

describe("what a document write refreshes", () => {
  each_write_refreshes<typeof K>(K, [
    { write: "a document added to a case", useWrite: useAddAttachment, command: "attachment_add", answer: ROW, argument: { caseId: "c1", sourceToken: "t", category: "CASE_FILE" }, stale: OF_CASE },
    { write: "a client's document renamed", useWrite: useUpdateAttachment, command: "attachment_update", answer: { ...ROW, caseId: null, clientId: "k" }, argument: { id: "a1", category: "OTHER" }, stale: ["attachments", "allAttachments", "client"] },
    { write: "a power of attorney's document removed", useWrite: useRemoveAttachment, command: "attachment_remove", answer: null, argument: { ...ROW, caseId: null, powerOfAttorneyId: "p" }, stale: ["attachments", "allAttachments", "power"] },
  ]);
});
