// Records exchanged with the back end. Keys are camelCase, absent optional
// values are null in results; an optional input field may be left out.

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

export type VaultState = "EMPTY" | "LOCKED" | "UNLOCKED" | "INCOMPLETE" | "INTERRUPTED";

export interface VaultStatus {
  initialized: boolean;
  unlocked: boolean;
  vaultState: VaultState;
}

export type Language = "ar" | "en";
export type Theme = "system" | "light" | "dark";
export type DateFormat = "dd/MM/yyyy" | "yyyy-MM-dd";

export interface InitializeInput {
  password: string;
  fullName: string;
  language: Language;
  lockTimeoutMinutes?: number;
}

export interface InitializeResult {
  recoveryKey: string;
}

export interface AppSettings {
  language: Language;
  theme: Theme;
  dateFormat: DateFormat;
  weekStartsOn: number;
  usageCountersEnabled: boolean;
  lockTimeoutMinutes: number;
  keepRunningInTray: boolean;
}

export interface SettingsUpdateInput {
  language: Language;
  theme: Theme;
  dateFormat: DateFormat;
  weekStartsOn: number;
  lockTimeoutMinutes: number;
  keepRunningInTray: boolean;
}

export interface LawyerProfileDto {
  fullName: string;
  barNumber: string | null;
  phone: string | null;
  officeAddress: string | null;
  defaultCurrency: "EGP";
}

export type DeveloperContactKind = "email" | "phone" | "whatsapp" | "telegram" | "linkedin";

// ---- clients ---------------------------------------------------------------

export interface ClientDetail {
  id: Id;
  internalNumber: string;
  fullName: string;
  nationalId: string | null;
  primaryPhone: string | null;
  email: string | null;
  address: string | null;
  notes: string | null;
  archivedAt: Timestamp | null;
  createdAt: Timestamp;
  updatedAt: Timestamp;
}

export interface ClientListItem {
  id: Id;
  internalNumber: string;
  fullName: string;
  primaryPhone: string | null;
  archivedAt: Timestamp | null;
}

export interface ClientListInput {
  query?: string | null;
  includeArchived?: boolean;
}

export interface ClientFields {
  internalNumber: string;
  fullName: string;
  nationalId?: string | null;
  primaryPhone?: string | null;
  email?: string | null;
  address?: string | null;
  notes?: string | null;
}

export interface ClientCreateInput extends ClientFields {
  confirmDuplicate?: boolean;
}

export interface ClientUpdateInput extends ClientFields {
  id: Id;
}

// ---- cases -----------------------------------------------------------------

export type CaseStatus = "ACTIVE" | "SUSPENDED" | "CLOSED";
export type LitigationDegree = "FIRST_INSTANCE" | "APPEAL" | "CASSATION" | "OTHER";

export interface PowerOfAttorneyRef {
  id: Id;
  internalSequence: string;
  officialNumber: string | null;
  issueYear: number | null;
  archived: boolean;
}

export interface CaseClientEntry {
  clientId: Id;
  fullName: string;
  internalNumber: string;
  legalCapacity: string | null;
  powerOfAttorneyId: Id | null;
  powerOfAttorney: PowerOfAttorneyRef | null;
  notes: string | null;
}

export interface CaseOpponent {
  id: Id;
  caseId: Id;
  fullName: string;
  legalCapacity: string | null;
  lawyerName: string | null;
  phone: string | null;
  address: string | null;
  notes: string | null;
}

export interface CaseDetail {
  id: Id;
  internalNumber: string;
  officialNumber: string | null;
  officialYear: number | null;
  judicialYear: number | null;
  caseType: string | null;
  litigationDegree: LitigationDegree | null;
  courtName: string | null;
  circuitName: string | null;
  status: CaseStatus;
  filedOn: IsoDate | null;
  closedOn: IsoDate | null;
  subject: string | null;
  notes: string | null;
  archivedAt: Timestamp | null;
  createdAt: Timestamp;
  updatedAt: Timestamp;
  clients: CaseClientEntry[];
  opponents: CaseOpponent[];
}

export interface CaseListItem {
  id: Id;
  internalNumber: string;
  officialNumber: string | null;
  officialYear: number | null;
  judicialYear: number | null;
  status: CaseStatus;
  clientNames: string[];
  archivedAt: Timestamp | null;
  courtName: string | null;
  nextHearingDate: IsoDate | null;
}

export interface CaseClientInput {
  clientId: Id;
  legalCapacity?: string | null;
  notes?: string | null;
}

export interface CaseCreateInput {
  internalNumber: string;
  officialNumber?: string | null;
  officialYear?: number | null;
  judicialYear?: number | null;
  caseType?: string | null;
  litigationDegree?: LitigationDegree | null;
  courtName?: string | null;
  circuitName?: string | null;
  status: CaseStatus;
  filedOn?: IsoDate | null;
  closedOn?: IsoDate | null;
  subject?: string | null;
  notes?: string | null;
  clients: CaseClientInput[];
}

export interface CaseUpdateInput extends CaseCreateInput {
  id: Id;
}

export interface CaseSetClientsInput {
  caseId: Id;
  clients: CaseClientInput[];
}

export interface CaseListInput {
  query?: string | null;
  status?: CaseStatus | null;
  clientId?: Id | null;
  includeArchived?: boolean;
}

export interface CaseOpponentFields {
  fullName: string;
  legalCapacity?: string | null;
  lawyerName?: string | null;
  phone?: string | null;
  address?: string | null;
  notes?: string | null;
}

export interface CaseOpponentInput extends CaseOpponentFields {
  caseId: Id;
}

export interface CaseOpponentUpdateInput extends CaseOpponentFields {
  id: Id;
}

// ---- powers of attorney ----------------------------------------------------

export interface PowerOfAttorneyLawyerInput {
  id?: Id | null;
  fullName: string;
  barNumber?: string | null;
  notes?: string | null;
}

export interface PowerOfAttorneyInput {
  id?: Id | null;
  internalSequence: string;
  officialNumber?: string | null;
  issueYear?: number | null;
  issueDate?: IsoDate | null;
  notaryOffice?: string | null;
  notes?: string | null;
  clientIds: Id[];
  lawyers: PowerOfAttorneyLawyerInput[];
}

export interface PowerOfAttorneyListInput {
  query?: string | null;
  clientId?: Id | null;
  includeArchived?: boolean;
}

export interface PowerOfAttorneyClientRef {
  id: Id;
  fullName: string;
  internalNumber: string;
}

export interface PowerOfAttorneyLawyer {
  id: Id;
  fullName: string;
  barNumber: string | null;
  notes: string | null;
}

export interface PowerOfAttorneyDetail {
  id: Id;
  internalSequence: string;
  officialNumber: string | null;
  issueYear: number | null;
  issueDate: IsoDate | null;
  notaryOffice: string | null;
  notes: string | null;
  archivedAt: Timestamp | null;
  createdAt: Timestamp;
  updatedAt: Timestamp;
  clients: PowerOfAttorneyClientRef[];
  lawyers: PowerOfAttorneyLawyer[];
  caseIds: Id[];
}

export interface PowerOfAttorneyListItem {
  id: Id;
  internalSequence: string;
  officialNumber: string | null;
  issueYear: number | null;
  clientNames: string[];
  clientIds: Id[];
  archivedAt: Timestamp | null;
}

// ---- search ----------------------------------------------------------------

export type SearchEntityType = "CLIENT" | "CASE" | "POWER_OF_ATTORNEY";

export interface SearchHit {
  entityType: SearchEntityType;
  entityId: Id;
  title: string;
  subtitle: string | null;
}

export interface SearchRebuildResult {
  indexedCount: number;
}

// ---- hearings, tasks, dashboard --------------------------------------------

export type HearingStatus = "SCHEDULED" | "COMPLETED" | "CANCELLED";

export interface HearingRecord {
  id: Id;
  caseId: Id;
  previousHearingId: Id | null;
  hearingDate: IsoDate;
  hearingTime: IsoTime | null;
  hearingType: string | null;
  location: string | null;
  circuitName: string | null;
  requiredDocuments: string | null;
  notes: string | null;
  decisionText: string | null;
  status: HearingStatus;
  completedAt: Timestamp | null;
  createdAt: Timestamp;
  updatedAt: Timestamp;
}

export interface HearingInput {
  id?: Id;
  caseId: Id;
  hearingDate: IsoDate;
  hearingTime?: IsoTime;
  hearingType?: string;
  location?: string;
  circuitName?: string;
  requiredDocuments?: string;
  notes?: string;
}

export interface HearingListInput {
  caseId?: Id;
  fromDate?: IsoDate;
  toDate?: IsoDate;
  status?: HearingStatus;
}

export interface HearingDecisionInput {
  id: Id;
  decisionText?: string;
  nextHearing?: HearingInput;
}

export interface HearingDecisionResult {
  hearing: HearingRecord;
  nextHearing: HearingRecord | null;
}

export type TaskView = "TODAY" | "OVERDUE" | "UPCOMING" | "COMPLETED" | "ALL";

export interface TaskRecord {
  id: Id;
  clientId: Id | null;
  caseId: Id | null;
  title: string;
  details: string | null;
  notes: string | null;
  dueDate: IsoDate;
  completed: boolean;
  completedAt: Timestamp | null;
  createdAt: Timestamp;
  updatedAt: Timestamp;
}

export interface TaskInput {
  id?: Id;
  clientId?: Id;
  caseId?: Id;
  title: string;
  details?: string;
  notes?: string;
  dueDate: IsoDate;
}

export interface TaskListInput {
  view?: TaskView;
  referenceDate: IsoDate;
  caseId?: Id;
  clientId?: Id;
}

export interface DashboardSummary {
  todayHearings: HearingRecord[];
  todayTasks: TaskRecord[];
  overdueTasks: TaskRecord[];
  upcomingHearings: HearingRecord[];
}

// ---- documents -------------------------------------------------------------

export type AttachmentCategory =
  | "IDENTIFICATION"
  | "POWER_OF_ATTORNEY"
  | "CASE_FILE"
  | "COURT_DECISION"
  | "EVIDENCE"
  | "RECEIPT"
  | "CORRESPONDENCE"
  | "OTHER";

export interface AttachmentOwner {
  clientId?: Id;
  caseId?: Id;
  powerOfAttorneyId?: Id;
  expenseId?: Id;
}

export interface AttachmentInput extends AttachmentOwner {
  sourceToken: string;
  category: AttachmentCategory;
  description?: string;
  documentDate?: IsoDate;
}

export interface AttachmentUpdateInput {
  id: Id;
  category: AttachmentCategory;
  description?: string;
  documentDate?: IsoDate;
}

export type AttachmentListInput = AttachmentOwner;

export interface AttachmentRecord {
  id: Id;
  clientId: Id | null;
  caseId: Id | null;
  powerOfAttorneyId: Id | null;
  expenseId: Id | null;
  originalFilename: string;
  storedFilename: string;
  relativePath: string;
  category: AttachmentCategory;
  description: string | null;
  documentDate: IsoDate | null;
  mimeType: string | null;
  fileSizeBytes: number;
  sha256: string;
  createdAt: Timestamp;
  updatedAt: Timestamp;
}

export interface AttachmentSource {
  sourceToken: string;
  filename: string;
}

// ---- finances --------------------------------------------------------------

export type PaymentMethod = "CASH" | "BANK_TRANSFER" | "CHEQUE" | "ELECTRONIC" | "OTHER";
export type ExpenseType = "COURT_FEE" | "TRANSPORT" | "OFFICE_SUPPLIES" | "EXPERT_FEE" | "OTHER";

export interface FeeAgreementInput {
  caseId: Id;
  amountMinor: number;
  agreementDate?: IsoDate | null;
  notes?: string | null;
}

export interface FeeAgreement {
  id: Id;
  caseId: Id;
  amountMinor: number;
  agreementDate: IsoDate | null;
  notes: string | null;
  createdAt: Timestamp;
  updatedAt: Timestamp;
}

export interface PaymentInput {
  id?: Id | null;
  caseId: Id;
  payerClientId: Id;
  amountMinor: number;
  paymentDate: IsoDate;
  paymentMethod?: PaymentMethod | null;
  notes?: string | null;
}

export interface PaymentListInput {
  payerClientId?: Id;
  caseId?: Id;
  fromDate?: IsoDate;
  toDate?: IsoDate;
}

export interface PaymentRecord {
  id: Id;
  caseId: Id;
  payerClientId: Id;
  amountMinor: number;
  paymentDate: IsoDate;
  paymentMethod: PaymentMethod | null;
  notes: string | null;
  createdAt: Timestamp;
  updatedAt: Timestamp;
}

export interface ExpenseInput {
  id?: Id | null;
  caseId?: Id | null;
  clientId?: Id | null;
  amountMinor: number;
  expenseDate: IsoDate;
  expenseType: ExpenseType;
  notes?: string | null;
}

export interface ExpenseListInput {
  clientId?: Id;
  caseId?: Id;
  fromDate?: IsoDate;
  toDate?: IsoDate;
}

export interface ExpenseRecord {
  id: Id;
  caseId: Id | null;
  clientId: Id | null;
  amountMinor: number;
  expenseDate: IsoDate;
  expenseType: ExpenseType;
  notes: string | null;
  createdAt: Timestamp;
  updatedAt: Timestamp;
}

export interface CaseFinanceSummary {
  caseId: Id;
  agreedFeeMinor: number;
  receivedMinor: number;
  outstandingMinor: number;
  expensesMinor: number;
  netCashMinor: number;
}

export interface ClientFinanceSummary {
  clientId: Id;
  receivedMinor: number;
  expensesMinor: number;
  netCashMinor: number;
}

// ---- backup and restore ----------------------------------------------------

export interface BackupSummary {
  completedAt: Timestamp;
  archiveSizeBytes: number | null;
}

export interface RestoreSelection {
  token: string;
  fileName: string;
}

export type PasswordSource = "currentPassword" | "backupPassword" | "newPassword";

export interface RestorePreparation {
  token: string;
  createdAt: Timestamp;
  documentCount: number;
  passwordSource: PasswordSource;
}

export type RestoreCredentialInput =
  | { kind: "password"; secret: string }
  | { kind: "recoveryKey"; secret: string; newPassword: string | null; confirmPassword: string | null };

// ---- export, deletion ------------------------------------------------------

export interface ExportResult {
  token: string;
  folderName: string;
}

export type DeletionTarget = { kind: "all" } | { kind: "client"; id: Id } | { kind: "case"; id: Id };

export interface DeletionPreview {
  token: string;
  counts: Record<string, number>;
  managedFiles: number;
  vaultFiles: number;
}

export interface DeletionInput {
  target: DeletionTarget;
  token: string;
  backupFirst: boolean;
}

export interface DeletionCommitResult {
  failedManagedFiles: number;
  failedVaultEntries: number;
  resetComplete: boolean;
  backupCreated: boolean;
}
