// The display of a recovery key with copy, print and save, shown after set-up
// and after the key was replaced in the settings. Printing and saving are the
// back end's: the screen that shows the sheet passes them in.

import { Fragment } from "react";
import { useMutation } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { CopyButton } from "@/components/ui/copy-button";
import { Icon } from "@/components/ui/icon";
import { error_message_for, is_cancelled } from "@/lib/commands/errors";
import "./recovery-key-sheet.css";

/**
 * The key as shown: white space and dashes removed, and a hexadecimal key cut
 * into groups of eight (a 64-digit key reads as eight groups). Anything else
 * is shown as given.
 */
export function recovery_key_display_form(key: string): string {
  const bare = key.replace(/[\s-]/g, "");
  if (bare === "" || !/^[0-9a-fA-F]+$/.test(bare)) return key;
  return bare.match(/.{1,8}/g)!.join(" ");
}

const GROUPS_PER_LINE = 4;

/**
 * The display form cut into lines of whole groups, at most four to a line and
 * the lines as even as they can be: a 64-digit key reads as four and four, never
 * six and two. A key that is not hexadecimal stays one text.
 */
export function recovery_key_lines(shown: string): string[] {
  const groups = shown.split(" ");
  if (!groups.every((group) => /^[0-9a-fA-F]{1,8}$/.test(group))) return [shown];
  const per_line = Math.ceil(groups.length / Math.ceil(groups.length / GROUPS_PER_LINE));
  const lines: string[] = [];
  for (let i = 0; i < groups.length; i += per_line) lines.push(groups.slice(i, i + per_line).join(" "));
  return lines;
}

export interface RecoveryKeySheetProps {
  recoveryKey: string;
  /** Prints the page (its print style shows only the sheet). */
  onPrint: () => Promise<unknown>;
  /** Saves the key to a file the user picks; a cancelled dialog rejects as cancelled. */
  onSave: () => Promise<unknown>;
}

export function RecoveryKeySheet({ recoveryKey, onPrint, onSave }: RecoveryKeySheetProps) {
  const { t } = useTranslation();
  const shown = recovery_key_display_form(recoveryKey);
  const print = useMutation({ mutationFn: onPrint });
  const save = useMutation({ mutationFn: onSave });

  const start_print = () => {
    save.reset();
    print.mutate();
  };
  const start_save = () => {
    print.reset();
    save.mutate();
  };

  const failure = [print.error, save.error].find((error) => error && !is_cancelled(error));

  return (
    <div data-recovery-key-sheet="" className="flex flex-col gap-3">
      <p className="recovery-key-print-only recovery-key-print-title">{t("gate.recoveryKeyPrintTitle")}</p>
      <pre
        role="group"
        aria-label={t("gate.fields.recoveryKey")}
        dir="ltr"
        className="recovery-key-code whitespace-normal rounded-lg border border-border bg-muted px-4 py-3 text-center font-mono text-base tracking-wide select-all"
      >
        {/* Lines break only between groups: a group cut in two is easy to copy
            wrongly by hand. Each line is balanced again should even it not fit. */}
        <code>
          {recovery_key_lines(shown).map((line, l) => (
            <Fragment key={l}>
              {l > 0 && " "}
              <span className="block text-balance">
                {line.split(" ").map((group, i) => (
                  <Fragment key={i}>
                    {i > 0 && " "}
                    <span className="whitespace-nowrap">{group}</span>
                  </Fragment>
                ))}
              </span>
            </Fragment>
          ))}
        </code>
      </pre>
      <p className="recovery-key-print-only">{t("gate.recoveryKeyPrintNote")}</p>
      <div data-print-hidden="" className="flex flex-wrap gap-2">
        <CopyButton text={shown} />
        <Button variant="outline" size="sm" disabled={print.isPending} onClick={start_print}>
          <Icon name="printer" size={16} />
          {t("gate.recoveryKeyPrint")}
        </Button>
        <Button variant="outline" size="sm" disabled={save.isPending} onClick={start_save}>
          <Icon name="save" size={16} />
          {save.isPending ? t("gate.recoveryKeySaving") : t("gate.recoveryKeySave")}
        </Button>
      </div>
      <div data-print-hidden="">
        {save.isSuccess && (
          <p role="status" className="text-sm text-primary">
            {t("gate.recoveryKeySaved")}
          </p>
        )}
        {failure && <Alert variant="destructive">{error_message_for(failure, t("app.defaultError"))}</Alert>}
      </div>
    </div>
  );
}
