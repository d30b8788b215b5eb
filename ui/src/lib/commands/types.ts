// Records exchanged with the back end. Keys are camelCase, absent optional
// values are null in results; an optional input field may be left out. The
// records the back end describes, and its fixed lists of values, come from
// ./contract.generated (made from `qx-commands --describe`); the rest are
// written here until the back end describes them too.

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

export interface ClientDuplicateCandidate {
  id: Id;
  fullName: string;
  primaryPhone: string | null;
}

// ---- vault, settings, profile ----------------------------------------------

export interface InitializeInput {
  password: string;
  fullName: string;
  language: G.Language;
  lockTimeoutMinutes?: number;
}

export interface InitializeResult {
  recoveryKey: string;
}

export interface SettingsUpdateInput {
  language: G.Language;
  theme: G.Theme;
  dateFormat: G.DateFormat;
  weekStartsOn: number;
  lockTimeoutMinutes: number;
  keepRunningInTray: boolean;
}

export type DeveloperContactKind = "email" | "phone" | "whatsapp" | "telegram" | "linkedin";

// ---- clients ---------------------------------------------------------------

// The fields a client is written with, shared by the create and update records.
export type ClientFields = Omit<G.ClientCreateInput, "confirmDuplicate">;

// ---- cases -----------------------------------------------------------------

// An opponent's own fields, shared by the add and update records.
export type CaseOpponentFields = Omit<G.CaseOpponentInput, "caseId">;

// ---- search ----------------------------------------------------------------

// ---- hearings, tasks, dashboard --------------------------------------------

// ---- documents -------------------------------------------------------------

export interface AttachmentOwner {
  clientId?: Id;
  caseId?: Id;
  powerOfAttorneyId?: Id;
  expenseId?: Id;
}

export interface AttachmentInput extends AttachmentOwner {
  sourceToken: string;
  category: G.AttachmentCategory;
  description?: string;
  documentDate?: IsoDate;
}

export interface AttachmentUpdateInput {
  id: Id;
  category: G.AttachmentCategory;
  description?: string;
  documentDate?: IsoDate;
}

export type AttachmentListInput = AttachmentOwner;

// ---- backup and restore ----------------------------------------------------

export type RestoreCredentialInput =
  | { kind: "password"; secret: string }
  | { kind: "recoveryKey"; secret: string; newPassword: string | null; confirmPassword: string | null };

// ---- export, deletion ------------------------------------------------------

export type DeletionTarget = { kind: "all" } | { kind: "client"; id: Id } | { kind: "case"; id: Id };

export interface DeletionInput {
  target: DeletionTarget;
  token: string;
  backupFirst: boolean;
}
