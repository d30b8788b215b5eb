// Records exchanged with the back end. Keys are camelCase, absent optional
// values are null in results; an optional input field may be left out. Every
// record the back end reads or answers with, and its fixed lists of values,
// come from ./contract.generated (made from `qx-commands --describe`); only
// aliases and the page's own helper types are written here.

import type * as G from "./contract.generated";

export type {
  LitigationDegree,
  CaseStatus,
  HearingStatus,
  TaskView,
  PaymentMethod,
  ExpenseType,
  AttachmentCategory,
  PasswordSource,
  ClientCreateInput,
  ClientUpdateInput,
  ClientListInput,
  CaseCreateInput,
  CaseClientInput,
  CaseUpdateInput,
  CaseSetClientsInput,
  CaseListInput,
  CaseOpponentInput,
  CaseOpponentUpdateInput,
  PowerOfAttorneyInput,
  PowerOfAttorneyLawyerInput,
  PowerOfAttorneyListInput,
  HearingInput,
  HearingListInput,
  HearingDecisionInput,
  TaskInput,
  TaskListInput,
  FeeAgreementInput,
  PaymentInput,
  PaymentListInput,
  ExpenseInput,
  ExpenseListInput,
  ClientDetail,
  ClientListItem,
  CaseListItem,
  PowerOfAttorneyListItem,
  HearingRecord,
  TaskRecord,
  PaymentRecord,
  ExpenseRecord,
  FeeAgreement,
  CaseFinanceSummary,
  ClientFinanceSummary,
  AttachmentRecord,
  CaseDetail,
  CaseClientEntry,
  PowerOfAttorneyRef,
  CaseOpponent,
  PowerOfAttorneyDetail,
  PowerOfAttorneyClientRef,
  PowerOfAttorneyLawyer,
  HearingDecisionResult,
  DashboardSummary,
  SearchHit,
  SearchEntityType,
  LawyerProfileDto,
  Currency,
  AttachmentSource,
  SearchRebuildResult,
  BackupSummary,
  RestoreSelection,
  RestorePreparation,
  ExportResult,
  DeletionCommitResult,
  VaultStatus,
  VaultState,
  AppSettings,
  Language,
  Theme,
  DateFormat,
  DeletionPreview,
  CommandName,
  InitializeInput,
  InitializeResult,
  LawyerProfileInput,
  SettingsUpdateInput,
  ClientDuplicateCandidate,
  AttachmentInput,
  AttachmentUpdateInput,
  AttachmentListInput,
  RestoreCredentialInput,
  DeletionTarget,
  DeletionInput,
} from "./contract.generated";

export type Id = string;
/** "YYYY-MM-DD" */
export type IsoDate = string;
/** "HH:MM" */
export type IsoTime = string;
/** RFC 3339 UTC text ending in "Z" */
export type Timestamp = string;

// ---- errors ---------------------------------------------------------------

export interface CommandErrorBody {
  code: string;
  message: string;
  details: unknown;
  diagnostic?: unknown;
}

// ---- vault, settings, profile ----------------------------------------------

export type DeveloperContactKind = "email" | "phone" | "whatsapp" | "telegram" | "linkedin";

// ---- clients ---------------------------------------------------------------

// The fields a client is written with, shared by the create and update records.
export type ClientFields = Omit<G.ClientCreateInput, "confirmDuplicate">;

// ---- cases -----------------------------------------------------------------

// An opponent's own fields, shared by the add and update records.
export type CaseOpponentFields = Omit<G.CaseOpponentInput, "caseId">;

// ---- documents -------------------------------------------------------------

// The record a document belongs to: the list's filter names it the same way.
export type AttachmentOwner = G.AttachmentListInput;
