// The developer's contact entries. The back end holds the fixed targets and
// opens them (the caller passes that action in); the page only names the
// kinds (and shows a value where one is configured here for display).

import { useState } from "react";
import { useTranslation } from "react-i18next";
import type { DeveloperContactKind } from "@/lib/commands/types";

export const DEVELOPER_CONTACT_KINDS: readonly DeveloperContactKind[] = ["email", "phone", "whatsapp", "telegram", "linkedin"];

/** Shown values of the contact kinds that carry one ("email", "phone"). */
export const DEVELOPER_CONTACT_VALUES: Partial<Record<DeveloperContactKind, string>> = {};

/** Plain: the shown values as text. Otherwise a button per kind that opens it. */
export type DeveloperContactsProps = { plain: true } | { plain?: false; onOpen: (kind: DeveloperContactKind) => Promise<unknown> };

export function DeveloperContacts(props: DeveloperContactsProps) {
  const { t } = useTranslation();
  const [running, set_running] = useState(false);
  const [failed, set_failed] = useState(false);
  const shown = DEVELOPER_CONTACT_KINDS.filter((kind) => DEVELOPER_CONTACT_VALUES[kind]);

  if (props.plain) {
    return (
      <ul className="text-sm">
        {shown.map((kind) => (
          <li key={kind}>
            {t(`settings.about.${kind}`)}: <span className="ltr-isolate">{DEVELOPER_CONTACT_VALUES[kind]}</span>
          </li>
        ))}
      </ul>
    );
  }

  const open = async (kind: DeveloperContactKind) => {
    if (running) return;
    set_running(true);
    set_failed(false);
    try {
      await props.onOpen(kind);
    } catch {
      set_failed(true);
    } finally {
      set_running(false);
    }
  };

  return (
    <div className="flex flex-wrap items-center gap-x-3 gap-y-1 text-xs">
      <span>{t("settings.about.createdBy")}</span>
      {DEVELOPER_CONTACT_KINDS.map((kind) => (
        <button key={kind} type="button" className="underline-offset-4 hover:underline" onClick={() => void open(kind)}>
          {t(`settings.about.${kind}`)}
          {DEVELOPER_CONTACT_VALUES[kind] && (
            <>
              : <span className="ltr-isolate">{DEVELOPER_CONTACT_VALUES[kind]}</span>
            </>
          )}
        </button>
      ))}
      {failed && <span role="alert">{t("settings.about.openError")}</span>}
    </div>
  );
}
