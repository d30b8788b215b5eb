// A vocabulary's codes (a case's statuses, a document's categories, a
// screen's views) shown each under its text: the text of `code` is the key
// `${texts}.${code}`, so a new code needs only its text in the locale files.

import type { SelectHTMLAttributes } from "react";
import { useTranslation } from "react-i18next";
import { Select } from "@/components/ui/input";
import { Tab } from "@/components/ui/tabs";

/** A select of a vocabulary's codes; `empty` adds a first choice of none (the value ""). */
export function CodeSelect({ codes, texts, empty, ...props }: { codes: readonly string[]; texts: string; empty?: string } & SelectHTMLAttributes<HTMLSelectElement>) {
  const { t } = useTranslation();
  return (
    <Select {...props}>
      {empty !== undefined && <option value="">{empty}</option>}
      {codes.map((code) => (
        <option key={code} value={code}>
          {t(`${texts}.${code}`)}
        </option>
      ))}
    </Select>
  );
}

/** The tabs of a tab list, one a code, each with the code as its value. */
export function CodeTabs({ codes, texts }: { codes: readonly string[]; texts: string }) {
  const { t } = useTranslation();
  return codes.map((code) => (
    <Tab key={code} value={code}>
      {t(`${texts}.${code}`)}
    </Tab>
  ));
}
