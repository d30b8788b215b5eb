// Replacing the recovery key. The new key is in force as soon as the back end
// answers and the old one stops working, so the answer is never lost quietly:
// when this section is gone before the key arrives, or a lock came in
// between, the page keeps a notice that a key was made and must be replaced.

import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Field } from "@/components/field";
import { GuardedForm } from "@/components/guarded-form";
import { PasswordInput } from "@/components/password-input";
import { RecoveryKeySheet } from "@/components/recovery-key-sheet";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { error_message_for } from "@/lib/commands/errors";
import {
  mark_recovery_key_unseen,
  recovery_key_actions,
  useShownRecoveryKey,
  useUnseenRecoveryKey,
} from "@/lib/commands/recovery-key";
import { useReplaceRecoveryKey } from "./api/settings";
import { Section } from "./section";

export function RecoveryKeyReplacement() {
  const { t } = useTranslation();
  const [password, set_password] = useState("");
  const [key, set_key] = useState<string | null>(null);
  const unseen = useUnseenRecoveryKey();
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const replace = useReplaceRecoveryKey();

  const submit = async () => {
    if (password === "" || replace.isPending) return;
    const received = await replace.mutateAsync(password);
    if (!mounted.current) {
      // The user left the page while the key was being made.
      mark_recovery_key_unseen();
      return;
    }
    set_password("");
    set_key(received.recoveryKey);
  };

  const done = () => {
    set_key(null);
    replace.reset();
  };

  return (
    <Section title={t("settings.security.recoveryTitle")} hint={t("settings.security.recoveryHint")}>
      {key ? (
        <NewKey recoveryKey={key} onDone={done} />
      ) : (
        <GuardedForm onSubmit={submit} className="flex flex-col gap-4">
          {unseen && (
            <p role="status" className="rounded-lg border border-amber-500/50 bg-amber-500/10 px-4 py-3 text-sm">
              {t("settings.security.recoveryUnseen")}
            </p>
          )}
          <Field label={t("settings.security.recoveryPassword")} required>
            <PasswordInput autoComplete="current-password" value={password} onChange={(event) => set_password(event.target.value)} />
          </Field>
          <Button type="submit" className="self-start" disabled={password === "" || replace.isPending}>
            {replace.isPending ? t("settings.security.recoveryReplacing") : t("settings.security.recoveryReplace")}
          </Button>
          {replace.isError && (
            <Alert variant="destructive">{error_message_for(replace.error, t("settings.security.recoveryError"))}</Alert>
          )}
        </GuardedForm>
      )}
    </Section>
  );
}

function NewKey({ recoveryKey, onDone }: { recoveryKey: string; onDone: () => void }) {
  const { t } = useTranslation();
  const shown = useShownRecoveryKey();
  return (
    <div className="flex flex-col gap-4">
      <Alert>{t("settings.security.recoveryNewWarning")}</Alert>
      <RecoveryKeySheet recoveryKey={recoveryKey} {...recovery_key_actions(recoveryKey)} />
      <Button
        className="self-start"
        onClick={() => {
          shown.confirm();
          onDone();
        }}
      >
        {t("settings.security.recoveryDone")}
      </Button>
    </div>
  );
}
