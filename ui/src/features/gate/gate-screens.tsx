// The screens shown while the vault is not open. The application root picks
// the gate and remounts this component whenever it changes, so form values
// and errors never carry over from one gate to another.

import { useEffect, useId, useState } from "react";
import { useIsMutating } from "@tanstack/react-query";
import { useForm, type Path, type UseFormRegisterReturn, type UseFormReturn } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import { useTranslation } from "react-i18next";
import { DeveloperContacts } from "@/components/developer-contacts";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { PasswordInput } from "@/components/password-input";
import { RecoveryKeySheet } from "@/components/recovery-key-sheet";
import { RestoreFlow } from "@/components/restore-flow";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Checkbox, Input } from "@/components/ui/input";
import { error_message_for, parse_command_error } from "@/lib/commands/errors";
import { clear_new_password_notice, useNewPasswordNotice } from "@/lib/commands/new-password";
import { recovery_key_actions, useShownRecoveryKey, useUnseenRecoveryKey } from "@/lib/commands/recovery-key";
import { clearRestored, password_notice_key, RESTORE_ACTIONS, restoredPasswordSource, wasRestored } from "@/lib/commands/restored";
import { as_language } from "@/lib/i18n";
import {
  GATE_MUTATION_KEY,
  MIN_PASSWORD_LENGTH,
  recovery_schema,
  setup_schema,
  unlock_schema,
  useRecoverMutation,
  useSetupMutation,
  useStatusRefresh,
  useUnlockMutation,
  type RecoveryValues,
  type SetupValues,
  type UnlockValues,
} from "./api/vault";
import { GateLayout, type GateTextGroup } from "./gate-layout";
import { RESTORE_AVAILABLE } from "./restore";

export type GateScreen = "setup" | "unlock" | "recovery" | "restore" | "recovery-key";

export interface GateCallbacks {
  onSwitchToRecovery(): void;
  onBackToUnlock(): void;
  onSwitchToRestore(): void;
  onLeaveRestore(): void;
  onRestored(): void;
  onSetupSucceeded(recoveryKey: string): void;
  onUnlocked(): void;
  onRecovered(): void;
  onRecoveryKeySaved(): void;
}

const TEXT_GROUP: Record<GateScreen, GateTextGroup> = {
  setup: "setup",
  unlock: "unlock",
  recovery: "recovery",
  restore: "restore",
  "recovery-key": "recoveryKey",
};

/** Failures that mean the vault's files are damaged: the user needs support. */
const VAULT_DAMAGE_CODES: ReadonlySet<string> = new Set(["VAULT_MISSING", "VAULT_INCOMPLETE", "VAULT_CORRUPT", "VAULT_INTERRUPTED"]);

export function GateScreens({ screen, recoveryKey = null, ...callbacks }: { screen: GateScreen; recoveryKey?: string | null } & GateCallbacks) {
  return (
    <GateLayout gate={screen} group={TEXT_GROUP[screen]}>
      {screen === "setup" && <SetupForm {...callbacks} />}
      {screen === "unlock" && <UnlockForm {...callbacks} />}
      {screen === "recovery" && <RecoveryForm {...callbacks} />}
      {screen === "recovery-key" && <RecoveryKeyStep recoveryKey={recoveryKey} {...callbacks} />}
      {screen === "restore" && <RestorePlace {...callbacks} />}
    </GateLayout>
  );
}

/** True while any vault mutation of the gate runs, on this screen or another. */
function useGateBusy(): boolean {
  return useIsMutating({ mutationKey: GATE_MUTATION_KEY }) > 0;
}

function useFieldError() {
  const { t } = useTranslation();
  return (message: string | undefined) => (message ? t(message, { count: MIN_PASSWORD_LENGTH }) : undefined);
}

function SubmitButton({ label }: { label: string }) {
  const { t } = useTranslation();
  const busy = useGateBusy();
  return (
    <Button type="submit" size="lg" disabled={busy} className="w-full">
      {busy ? t("gate.submit.busy") : label}
    </Button>
  );
}

export function GateError({ error, id }: { error: unknown; id?: string }) {
  const { t } = useTranslation();
  if (!error) return null;
  const code = parse_command_error(error)?.code;
  return (
    <div className="flex flex-col gap-3">
      <Alert id={id} variant="destructive">
        {error_message_for(error, t("app.defaultError"))}
      </Alert>
      {code && VAULT_DAMAGE_CODES.has(code) && (
        <section className="border-t border-border pt-3">
          <h2 className="mb-1 text-sm font-semibold">{t("app.supportTitle")}</h2>
          <DeveloperContacts plain />
        </section>
      )}
    </div>
  );
}

function SetupForm({ onSetupSucceeded, onSwitchToRestore }: GateCallbacks) {
  const { t, i18n } = useTranslation();
  const refresh_status = useStatusRefresh();
  const setup = useSetupMutation();
  const error_text = useFieldError();
  const form = useForm<SetupValues>({
    resolver: zodResolver(setup_schema),
    defaultValues: { fullName: "", password: "", confirmPassword: "" },
  });
  const { errors } = form.formState;

  const submit = form.handleSubmit(async (values) => {
    const received = await setup.mutateAsync({
      fullName: values.fullName.trim(),
      password: values.password,
      language: as_language(i18n.language),
    });
    setup.reset();
    // A lock that came in between has taken the page back to the unlock
    // screen: the key is not shown over a locked vault. The notice raised on
    // receiving it tells the user that a key was made and must be replaced.
    if (!received.sessionChanged) onSetupSucceeded(received.recoveryKey);
    void refresh_status();
  });

  return (
    <>
      <GuardedForm onSubmit={submit} className="flex flex-col gap-4">
        <Field label={t("gate.fields.fullName")} required hint={t("gate.fullNameHint")} error={error_text(errors.fullName?.message)}>
          <Input autoFocus autoComplete="name" {...form.register("fullName")} />
        </Field>
        <NewPasswordFields
          label={t("gate.fields.password")}
          password={{ field: form.register("password"), error: errors.password?.message }}
          confirm={{ field: form.register("confirmPassword"), error: errors.confirmPassword?.message }}
        />
        <SubmitButton label={t("gate.submit.setup")} />
      </GuardedForm>
      <GateError error={setup.error} />
      {RESTORE_AVAILABLE && (
        <Button variant="link" className="self-center" onClick={onSwitchToRestore}>
          {t("gate.restoreFromBackup")}
        </Button>
      )}
    </>
  );
}

/** The new password and its confirmation, shared by set-up and recovery. */
function NewPasswordFields({ label, password, confirm }: { label: string; password: BoundField; confirm: BoundField }) {
  const { t } = useTranslation();
  const error_text = useFieldError();
  return (
    <>
      <Field label={label} required hint={t("gate.passwordHint", { count: MIN_PASSWORD_LENGTH })} error={error_text(password.error)}>
        <PasswordInput autoComplete="new-password" {...password.field} />
      </Field>
      <Field label={t("gate.fields.confirmPassword")} required error={error_text(confirm.error)}>
        <PasswordInput autoComplete="new-password" {...confirm.field} />
      </Field>
    </>
  );
}

interface BoundField {
  field: UseFormRegisterReturn;
  error: string | undefined;
}

/** What a lock kept the user from learning: a new password, a new recovery key. */
function LockNotices() {
  const { t } = useTranslation();
  const new_password = useNewPasswordNotice();
  const key_unseen = useUnseenRecoveryKey();
  return (
    <>
      {new_password && <Notice text={t("gate.passwordChangedWhileLocking")} />}
      {key_unseen && <Notice text={t("gate.recoveryKeyUnseen")} />}
    </>
  );
}

function Notice({ text }: { text: string }) {
  return (
    <p role="status" className="rounded-lg border border-amber-500/50 bg-amber-500/10 px-4 py-3 text-sm">
      {text}
    </p>
  );
}

/**
 * A refusal that is about one field (a wrong password, a wrong key): the field
 * is marked invalid and described by the error, and after each refusal it
 * takes the focus with its text selected, so the next try types over it.
 */
function useRefusedField<V extends Record<string, string>>(
  form: UseFormReturn<V>,
  name: Path<V>,
  error: unknown,
  code: string,
) {
  const error_id = useId();
  const refused = parse_command_error(error)?.code === code;
  useEffect(() => {
    if (refused) form.setFocus(name, { shouldSelect: true });
  }, [error]); // eslint-disable-line react-hooks/exhaustive-deps
  return {
    error_id,
    field: refused ? { "aria-invalid": true, "aria-describedby": error_id } : {},
  };
}

function UnlockForm({ onUnlocked, onSwitchToRecovery }: GateCallbacks) {
  const { t } = useTranslation();
  const unlock = useUnlockMutation();
  const error_text = useFieldError();
  const form = useForm<UnlockValues>({ resolver: zodResolver(unlock_schema), defaultValues: { password: "" } });
  const refused = useRefusedField(form, "password", unlock.error, "INVALID_PASSWORD");

  const submit = form.handleSubmit(async ({ password }) => {
    await unlock.mutateAsync(password);
    unlock.reset();
    clear_new_password_notice();
    clearRestored();
    onUnlocked();
  });
  // Read once: the line stays while this screen shows, whatever is typed.
  const [restored_notice] = useState(() => (wasRestored() ? password_notice_key(restoredPasswordSource()) : null));

  return (
    <>
      {restored_notice && (
        <p role="status" className="rounded-lg border border-primary/40 bg-primary/5 px-4 py-3 text-sm">
          {t(restored_notice)}
        </p>
      )}
      <LockNotices />
      <GuardedForm onSubmit={submit} className="flex flex-col gap-4">
        <Field label={t("gate.fields.password")} required error={error_text(form.formState.errors.password?.message)}>
          <PasswordInput autoFocus autoComplete="current-password" {...refused.field} {...form.register("password")} />
        </Field>
        <SubmitButton label={t("gate.submit.unlock")} />
      </GuardedForm>
      {/* The error's place is kept, so the card does not jump when it appears. */}
      <div className="min-h-[2.875rem]">
        <GateError id={refused.error_id} error={unlock.error} />
      </div>
      <Button variant="link" className="self-center" onClick={onSwitchToRecovery}>
        {t("gate.haveRecoveryKey")}
      </Button>
    </>
  );
}

function RecoveryForm({ onRecovered, onBackToUnlock }: GateCallbacks) {
  const { t } = useTranslation();
  const recover = useRecoverMutation();
  const error_text = useFieldError();
  const form = useForm<RecoveryValues>({
    resolver: zodResolver(recovery_schema),
    defaultValues: { recoveryKey: "", password: "", confirmPassword: "" },
  });
  const { errors } = form.formState;
  const refused = useRefusedField(form, "recoveryKey", recover.error, "RECOVERY_KEY_INVALID");

  const submit = form.handleSubmit(async (values) => {
    // Spaces and dashes inside the key are the back end's to fold.
    const received = await recover.mutateAsync({ recoveryKey: values.recoveryKey.trim(), password: values.password });
    recover.reset();
    // A lock that came in between left the vault locked under the new
    // password and took the page back to the unlock screen, where the notice
    // raised on receiving the answer says which password opens it now.
    if (!received.sessionChanged) onRecovered();
  });

  return (
    <>
      <GuardedForm onSubmit={submit} className="flex flex-col gap-4">
        <Field label={t("gate.fields.recoveryKey")} required hint={t("gate.recoveryKeyHint")} error={error_text(errors.recoveryKey?.message)}>
          <Input
            autoFocus
            dir="ltr"
            autoComplete="off"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            className="font-mono"
            {...refused.field}
            {...form.register("recoveryKey")}
          />
        </Field>
        <NewPasswordFields
          label={t("gate.fields.newPassword")}
          password={{ field: form.register("password"), error: errors.password?.message }}
          confirm={{ field: form.register("confirmPassword"), error: errors.confirmPassword?.message }}
        />
        <SubmitButton label={t("gate.submit.recovery")} />
      </GuardedForm>
      <GateError id={refused.error_id} error={recover.error} />
      <Button variant="link" className="self-center" onClick={onBackToUnlock}>
        {t("gate.backToUnlock")}
      </Button>
    </>
  );
}

function RecoveryKeyStep({ recoveryKey, onRecoveryKeySaved }: { recoveryKey: string | null } & GateCallbacks) {
  const { t } = useTranslation();
  const [confirmed, set_confirmed] = useState(false);
  const shown = useShownRecoveryKey();

  const done = () => {
    shown.confirm();
    onRecoveryKeySaved();
  };

  return (
    <>
      <Alert>{t("gate.recoveryKeyWarning")}</Alert>
      {recoveryKey && <RecoveryKeySheet recoveryKey={recoveryKey} {...recovery_key_actions(recoveryKey)} />}
      <ul className="list-disc ps-5 text-sm text-muted-foreground">
        <li>{t("gate.recoveryTips.paper")}</li>
        <li>{t("gate.recoveryTips.separate")}</li>
        <li>{t("gate.recoveryTips.difference")}</li>
      </ul>
      <label className="flex items-center gap-2 text-sm font-semibold">
        <Checkbox checked={confirmed} onChange={(event) => set_confirmed(event.target.checked)} />
        {t("gate.recoveryKeyConfirm")}
      </label>
      <Button size="lg" disabled={!confirmed} onClick={done}>
        {t("gate.recoveryKeySavedButton")}
      </Button>
    </>
  );
}

/** Restoring an office from a backup before any vault is open: no current key. */
function RestorePlace({ onLeaveRestore, onRestored }: GateCallbacks) {
  return <RestoreFlow actions={RESTORE_ACTIONS} onRestored={onRestored} onCancel={onLeaveRestore} />;
}
