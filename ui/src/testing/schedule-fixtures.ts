// Small records of the schedule screens' tests: every field present, the
// telling ones given by the test.

import type { CaseDetail, CaseListItem, ClientListItem, HearingRecord, TaskRecord } from "@/lib/commands/types";

export function hearing(fields: Partial<HearingRecord> & { id: string }): HearingRecord {
  return {
    caseId: "case-1",
    previousHearingId: null,
    hearingDate: "2027-03-04",
    hearingTime: null,
    hearingType: null,
    location: null,
    circuitName: null,
    requiredDocuments: null,
    notes: null,
    decisionText: null,
    status: "SCHEDULED",
    completedAt: null,
    createdAt: "2027-01-01T00:00:00Z",
    updatedAt: "2027-01-01T00:00:00Z",
    ...fields,
  };
}

export function task(fields: Partial<TaskRecord> & { id: string }): TaskRecord {
  return {
    clientId: null,
    caseId: null,
    title: "متابعة",
    details: null,
    notes: null,
    dueDate: "2027-03-04",
    completed: false,
    completedAt: null,
    createdAt: "2027-01-01T00:00:00Z",
    updatedAt: "2027-01-01T00:00:00Z",
    ...fields,
  };
}

export function case_item(fields: Partial<CaseListItem> & { id: string }): CaseListItem {
  return {
    internalNumber: "12/2027",
    officialNumber: null,
    officialYear: null,
    judicialYear: null,
    status: "ACTIVE",
    clientNames: ["أحمد علي"],
    archivedAt: null,
    courtName: null,
    nextHearingDate: null,
    ...fields,
  };
}

export function client_item(fields: Partial<ClientListItem> & { id: string }): ClientListItem {
  return { internalNumber: "C-1", fullName: "أحمد علي", primaryPhone: null, archivedAt: null, ...fields };
}

export function case_detail(fields: Partial<CaseDetail> & { id: string }): CaseDetail {
  return {
    internalNumber: "12/2027",
    officialNumber: null,
    officialYear: null,
    judicialYear: null,
    caseType: null,
    litigationDegree: null,
    courtName: null,
    circuitName: null,
    status: "ACTIVE",
    filedOn: null,
    closedOn: null,
    subject: null,
    notes: null,
    archivedAt: null,
    createdAt: "2027-01-01T00:00:00Z",
    updatedAt: "2027-01-01T00:00:00Z",
    clients: [],
    opponents: [],
    ...fields,
  };
}

/**
 * The first render of a screen file takes seconds on a loaded machine: the
 * schedule tests wait up to fifteen for what they look for (a time-out is no
 * verdict on the page).
 */
export const PATIENT = { timeout: 15_000 } as const;
