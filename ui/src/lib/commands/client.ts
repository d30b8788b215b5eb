// One method per back-end command. Each fixes the command's name and its
// argument object, typed by command from the back end's table (`CommandArgs`,
// generated): a name the table does not hold, a key it does not decode or a
// missing argument fails the type check. The result types are the records of
// ./types.

import type { CommandArgs } from "./contract.generated";
import { invoke_command } from "./invoke";
import type * as T from "./types";

// A command's name followed by its argument object, left out for a command without one.
export type CommandCall = {
  [K in T.CommandName]: CommandArgs[K] extends Record<string, never> ? [name: K] : [name: K, args: CommandArgs[K]];
}[T.CommandName];

const call = <R>(...[name, args]: CommandCall): Promise<R> => invoke_command<R>(name, args);

export const CommandClient = {
  // ---- application, vault, settings, profile
  status: () => call<T.VaultStatus>("app_get_status"),
  initialize: (input: T.InitializeInput) => call<T.InitializeResult>("app_initialize", { input }),
  unlock: (password: string) => call<null>("app_unlock", { password }),
  recover: (recoveryKey: string, newPassword: string) =>
    call<null>("app_recover_access", { recoveryKey, newPassword }),
  lock: () => call<null>("app_lock"),
  changePassword: (currentPassword: string, newPassword: string) =>
    call<null>("app_change_password", { currentPassword, newPassword }),
  replaceRecoveryKey: (currentPassword: string) =>
    call<T.InitializeResult>("app_replace_recovery_key", { currentPassword }),
  saveRecoveryKey: (recoveryKey: string) => call<null>("app_save_recovery_key", { recoveryKey }),
  print: () => call<null>("app_print"),
  settings: () => call<T.AppSettings>("settings_get"),
  updateSettings: (input: T.SettingsUpdateInput) => call<T.AppSettings>("settings_update", { input }),
  setUsageCounters: (enabled: boolean) => call<T.AppSettings>("settings_set_usage_counters", { enabled }),
  trayAvailable: () => call<boolean>("settings_tray_available"),
  openDeveloperContact: (contact: T.DeveloperContactKind) =>
    call<null>("settings_open_developer_contact", { contact }),
  profile: () => call<T.LawyerProfileDto>("profile_get"),
  updateProfile: (profile: T.LawyerProfileDto) => call<T.LawyerProfileDto>("profile_update", { profile }),

  // ---- clients
  clientCreate: (input: T.ClientCreateInput) => call<T.ClientDetail>("client_create", { input }),
  clientUpdate: (input: T.ClientUpdateInput) => call<T.ClientDetail>("client_update", { input }),
  clientGet: (id: T.Id) => call<T.ClientDetail>("client_get", { id }),
  clientList: (input: T.ClientListInput) => call<T.ClientListItem[]>("client_list", { input }),
  clientArchive: (id: T.Id) => call<T.ClientDetail>("client_archive", { id }),
  clientRestore: (id: T.Id) => call<T.ClientDetail>("client_restore", { id }),

  // ---- cases
  caseCreate: (input: T.CaseCreateInput) => call<T.CaseDetail>("case_create", { input }),
  caseUpdate: (input: T.CaseUpdateInput) => call<T.CaseDetail>("case_update", { input }),
  caseSetClients: (input: T.CaseSetClientsInput) => call<T.CaseDetail>("case_set_clients", { input }),
  caseGet: (id: T.Id) => call<T.CaseDetail>("case_get", { id }),
  caseList: (input: T.CaseListInput) => call<T.CaseListItem[]>("case_list", { input }),
  caseArchive: (id: T.Id) => call<T.CaseDetail>("case_archive", { id }),
  caseRestore: (id: T.Id) => call<T.CaseDetail>("case_restore", { id }),
  caseAddOpponent: (input: T.CaseOpponentInput) => call<T.CaseOpponent>("case_add_opponent", { input }),
  caseUpdateOpponent: (input: T.CaseOpponentUpdateInput) =>
    call<T.CaseOpponent>("case_update_opponent", { input }),
  caseRemoveOpponent: (id: T.Id) => call<null>("case_remove_opponent", { id }),

  // ---- powers of attorney
  powerOfAttorneyCreate: (input: T.PowerOfAttorneyInput) =>
    call<T.PowerOfAttorneyDetail>("power_of_attorney_create", { input }),
  powerOfAttorneyUpdate: (input: T.PowerOfAttorneyInput) =>
    call<T.PowerOfAttorneyDetail>("power_of_attorney_update", { input }),
  powerOfAttorneyGet: (id: T.Id) => call<T.PowerOfAttorneyDetail>("power_of_attorney_get", { id }),
  powerOfAttorneyList: (input: T.PowerOfAttorneyListInput = {}) =>
    call<T.PowerOfAttorneyListItem[]>("power_of_attorney_list", { input }),
  powerOfAttorneyArchive: (id: T.Id) => call<T.PowerOfAttorneyDetail>("power_of_attorney_archive", { id }),
  powerOfAttorneyRestore: (id: T.Id) => call<T.PowerOfAttorneyDetail>("power_of_attorney_restore", { id }),

  // ---- search
  searchGlobal: (query: string) => call<T.SearchHit[]>("search_global", { query }),
  searchRebuildIndex: () => call<T.SearchRebuildResult>("search_rebuild_index"),

  // ---- export, deletion, support bundle
  createExport: (caseId: T.Id | null, stamp: string) =>
    call<T.ExportResult>("export_create", { caseId, stamp }),
  revealExport: (token: string) => call<null>("export_reveal", { token }),
  deletionPreview: (target: T.DeletionTarget) => call<T.DeletionPreview>("deletion_preview", { target }),
  deletionCommit: (input: T.DeletionInput) => call<T.DeletionCommitResult>("deletion_commit", { input }),
  deletionRetryCleanup: () => call<T.DeletionCommitResult>("deletion_retry_cleanup"),
  saveSupportBundle: (filterLabel: string) => call<null>("support_bundle_save", { filterLabel }),

  // ---- backup and restore
  createBackup: (stamp: string) => call<string>("backup_create", { stamp }),
  latestSuccessfulBackup: () => call<T.BackupSummary | null>("backup_latest_successful"),
  selectBackupForRestore: () => call<T.RestoreSelection>("backup_select_for_restore"),
  prepareBackupRestore: (token: string, credential: T.RestoreCredentialInput | null) =>
    call<T.RestorePreparation>("backup_prepare_restore", { token, credential }),
  commitBackupRestore: (token: string) => call<null>("backup_commit_restore", { token }),
  cancelBackupRestore: () => call<null>("backup_cancel_restore"),
  saveBackupCopy: () => call<string>("backup_save_copy"),
  revealBackup: () => call<null>("backup_reveal"),

  // ---- hearings, tasks, dashboard
  hearingCreate: (input: T.HearingInput) => call<T.HearingRecord>("hearing_create", { input }),
  hearingUpdate: (input: T.HearingInput) => call<T.HearingRecord>("hearing_update", { input }),
  hearingRecordDecision: (input: T.HearingDecisionInput) =>
    call<T.HearingDecisionResult>("hearing_record_decision", { input }),
  hearingGet: (id: T.Id) => call<T.HearingRecord>("hearing_get", { id }),
  hearingList: (input: T.HearingListInput = {}) => call<T.HearingRecord[]>("hearing_list", { input }),
  /** The days the same hearings fall on, each once, in date order. */
  hearingDates: (input: T.HearingListInput = {}) => call<T.IsoDate[]>("hearing_dates", { input }),
  hearingDelete: (id: T.Id) => call<null>("hearing_delete", { id }),
  dashboardSummary: (today: T.IsoDate) => call<T.DashboardSummary>("dashboard_get_summary", { today }),
  taskCreate: (input: T.TaskInput) => call<T.TaskRecord>("task_create", { input }),
  taskUpdate: (input: T.TaskInput) => call<T.TaskRecord>("task_update", { input }),
  taskList: (input: T.TaskListInput) => call<T.TaskRecord[]>("task_list", { input }),
  taskComplete: (id: T.Id) => call<T.TaskRecord>("task_complete", { id }),
  taskReopen: (id: T.Id) => call<T.TaskRecord>("task_reopen", { id }),
  taskDelete: (id: T.Id) => call<null>("task_delete", { id }),

  // ---- documents
  attachmentList: (input: T.AttachmentListInput = {}) =>
    call<T.AttachmentRecord[]>("attachment_list", { input }),
  attachmentSelectSource: () => call<T.AttachmentSource>("attachment_select_source"),
  attachmentAdd: (input: T.AttachmentInput) => call<T.AttachmentRecord>("attachment_add", { input }),
  attachmentUpdate: (input: T.AttachmentUpdateInput) =>
    call<T.AttachmentRecord>("attachment_update", { input }),
  attachmentOpen: (id: T.Id) => call<null>("attachment_open", { id }),
  attachmentReveal: (id: T.Id) => call<null>("attachment_reveal", { id }),
  attachmentRemove: (id: T.Id) => call<null>("attachment_remove", { id }),

  // ---- finances
  feeAgreementSave: (input: T.FeeAgreementInput) => call<T.FeeAgreement>("fee_agreement_save", { input }),
  paymentSave: (input: T.PaymentInput) => call<T.PaymentRecord>("payment_save", { input }),
  expenseSave: (input: T.ExpenseInput) => call<T.ExpenseRecord>("expense_save", { input }),
  paymentList: (input: T.PaymentListInput = {}) => call<T.PaymentRecord[]>("payment_list", { input }),
  expenseList: (input: T.ExpenseListInput = {}) => call<T.ExpenseRecord[]>("expense_list", { input }),
  paymentDelete: (id: T.Id) => call<null>("payment_delete", { id }),
  expenseDelete: (id: T.Id) => call<null>("expense_delete", { id }),
  financeCaseSummary: (id: T.Id) => call<T.CaseFinanceSummary>("finance_case_summary", { id }),
  financeClientSummary: (id: T.Id) => call<T.ClientFinanceSummary>("finance_client_summary", { id }),
} as const;

export type CommandClientType = typeof CommandClient;
