// Restoring an office from a backup file: pick the file, open it (with the
// session's key, or the backup's password, or its recovery key and a new
// password), see what it holds, and commit. Used by the settings' restore and
// check dialogs and by the gate, where there is no vault yet.
//
// One operation runs at a time; the answers of an instance that was unmounted
// meanwhile are dropped, and unmounting it drops whatever the back end still
// holds of its selection.

import { useEffect, useId, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { Field } from "@/components/field";
import { PasswordInput } from "@/components/password-input";
import { useSingleFlight } from "@/components/use-single-flight";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { reset_to_locked } from "@/lib/commands/cache";
import { error_message_for, parse_command_error } from "@/lib/commands/errors";
import { markRestored, password_notice_key, type RestoreActions } from "@/lib/commands/restored";
import type { RestoreCredentialInput, RestorePreparation, RestoreSelection } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";

export interface RestoreFlowProps {
  /** The back end's four restore steps, passed in by the feature that shows the flow. */
  actions: RestoreActions;
  replacesWorkspace?: boolean;
  useActiveKey?: boolean;
  validateOnly?: boolean;
  onRestored: () => void;
  onCancel?: () => void;
}

type CredentialKind = "password" | "recoveryKey";

const MIN_NEW_PASSWORD = 12;

/** Unicode scalar values, as the back end counts them. */
function character_count(text: string): number {
  return [...text].length;
}

export function RestoreFlow({ actions, replacesWorkspace = false, useActiveKey = false, validateOnly = false, onRestored, onCancel }: RestoreFlowProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  const client = useQueryClient();
  const [selection, set_selection] = useState<RestoreSelection | null>(null);
  const [preparation, set_preparation] = useState<RestorePreparation | null>(null);
  const [kind, set_kind] = useState<CredentialKind>("password");
  const [secret, set_secret] = useState("");
  const [new_password, set_new_password] = useState("");
  const [confirm_password, set_confirm_password] = useState("");
  const { busy, failure, set_failure, run } = useSingleFlight();
  const group = useId();

  useEffect(
    () => () => {
      actions.cancel().catch(() => undefined);
    },
    [], // eslint-disable-line react-hooks/exhaustive-deps -- once per mount
  );

  const clear_typed = () => {
    set_secret("");
    set_new_password("");
    set_confirm_password("");
  };

  const choose = () =>
    run(async (current) => {
      clear_typed();
      set_preparation(null);
      set_selection(null);
      const picked = await actions.select();
      if (!current()) return;
      set_selection(picked);
      if (useActiveKey) {
        const prepared = await actions.prepare(picked.token, null);
        if (current()) set_preparation(prepared);
      }
    });

  const authenticate = (event: FormEvent) => {
    event.preventDefault();
    if (!selection) return;
    if (secret.trim() === "") {
      set_failure({ value: t("restoreFrom.secretRequired") });
      return;
    }
    if (kind === "recoveryKey" && (character_count(new_password) < MIN_NEW_PASSWORD || new_password !== confirm_password)) {
      set_failure({ value: t("restoreFrom.passwordMismatch") });
      return;
    }
    const credential: RestoreCredentialInput =
      kind === "password"
        ? { kind: "password", secret }
        : { kind: "recoveryKey", secret, newPassword: new_password, confirmPassword: confirm_password };
    void run(async (current) => {
      clear_typed();
      const prepared = await actions.prepare(selection.token, credential);
      if (current()) set_preparation(prepared);
    });
  };

  const confirm = () =>
    run(async (current) => {
      if (!preparation) return;
      const source = preparation.passwordSource;
      try {
        await actions.commit(preparation.token);
      } catch (caught) {
        if (parse_command_error(caught)?.code === "VAULT_INTERRUPTED" && current()) await reset_to_locked(client);
        throw caught;
      }
      if (!current()) return;
      clear_typed();
      set_preparation(null);
      set_selection(null);
      markRestored(source);
      await reset_to_locked(client);
      onRestored();
    });

  const cancel = () =>
    run(async (current) => {
      await actions.cancel();
      if (!current()) return;
      clear_typed();
      set_preparation(null);
      set_selection(null);
      set_failure(null);
      onCancel?.();
    });

  const error_text = failure === null ? null : typeof failure.value === "string" ? failure.value : error_message_for(failure.value, t("app.defaultError"));

  return (
    <div className="restore-from-backup flex flex-col gap-4" aria-busy={busy}>
      {replacesWorkspace && !validateOnly && <p className="text-sm text-amber-700 dark:text-amber-400">{t("restoreFrom.replaceWarning")}</p>}

      {!selection && (
        <Button className="self-start" disabled={busy} onClick={() => void choose()}>
          {busy ? t("restoreFrom.choosing") : t("restoreFrom.chooseFile")}
        </Button>
      )}
      {selection && (
        <p className="text-sm">
          <bdi dir="ltr">{selection.fileName}</bdi>
        </p>
      )}

      {selection && !preparation && (
        <form className="flex flex-col gap-4" onSubmit={authenticate} noValidate>
          <fieldset className="flex flex-col gap-2" disabled={busy}>
            <legend className="mb-1 text-sm font-semibold">{t("restoreFrom.openWith")}</legend>
            <div className="flex flex-wrap gap-4">
              {(["password", "recoveryKey"] as const).map((option) => (
                <label key={option} className="flex items-center gap-2 text-sm">
                  <input
                    type="radio"
                    name={`restore-method-${group}`}
                    value={option}
                    checked={kind === option}
                    onChange={() => {
                      set_kind(option);
                      clear_typed();
                      set_failure(null);
                    }}
                  />
                  {t(option === "password" ? "restoreFrom.optionPassword" : "restoreFrom.optionRecoveryKey")}
                </label>
              ))}
            </div>
          </fieldset>
          <Field
            label={t(kind === "password" ? "restoreFrom.password" : "restoreFrom.recoveryKey")}
            required
            hint={t(kind === "password" ? "restoreFrom.passwordHint" : "restoreFrom.recoveryHint")}
          >
            <PasswordInput name="secret" value={secret} disabled={busy} onChange={(event) => set_secret(event.target.value)} />
          </Field>
          {kind === "recoveryKey" &&
            (
              [
                ["newPassword", new_password, set_new_password],
                ["confirmPassword", confirm_password, set_confirm_password],
              ] as const
            ).map(([name, value, set_value]) => (
              <Field key={name} label={t(`restoreFrom.${name}`)} required>
                <PasswordInput
                  name={name}
                  autoComplete="new-password"
                  value={value}
                  disabled={busy}
                  onChange={(event) => set_value(event.target.value)}
                />
              </Field>
            ))}
          <Button type="submit" className="self-start" disabled={busy}>
            {t("restoreFrom.prepare")}
          </Button>
        </form>
      )}

      {preparation && (
        <p role="status" className="text-sm font-semibold">
          {t("restoreFrom.preview", { date: format.dateTime(preparation.createdAt), count: preparation.documentCount })}
        </p>
      )}
      {preparation && !validateOnly && (
        <>
          <p className="text-sm">{t(password_notice_key(preparation.passwordSource))}</p>
          <Button variant="destructive" className="self-start" disabled={busy} onClick={() => void confirm()}>
            {t("backups.restoreConfirm")}
          </Button>
        </>
      )}

      {error_text && <Alert variant="destructive">{error_text}</Alert>}

      <div className="flex flex-wrap gap-2">
        {selection && (
          <Button variant="outline" disabled={busy} onClick={() => void choose()}>
            {t("restoreFrom.chooseAnother")}
          </Button>
        )}
        <Button variant="secondary" disabled={busy} onClick={() => void cancel()}>
          {t("common.cancel")}
        </Button>
      </div>
    </div>
  );
}
