// Fixed choices shown each under its text. A vocabulary's codes (a case's
// statuses, a document's categories, a screen's views) find theirs under one
// key: the text of `code` is `${texts}.${code}`, so a new code needs only its
// text in the locale files.

import type { SelectHTMLAttributes } from "react";
import { useTranslation } from "react-i18next";
import { Select } from "@/components/ui/input";
import { Tab } from "@/components/ui/tabs";

/** A select of fixed choices, each a value and the key of its text; `empty` adds a first choice of none (the value ""). */
export function ChoiceSelect({ choices, empty, ...props }: { choices: readonly (readonly [value: string | number, text: string])[]; empty?: string } & SelectHTMLAttributes<HTMLSelectElement>) {
  const { t } = useTranslation();
  return (
    <Select {...props}>
      {empty !== undefined && <option value="">{empty}</option>}
      {choices.map(([value, text]) => (
        <option key={value} value={value}>
          {t(text)}
        </option>
      ))}
    </Select>
  );
}

/** A select of a vocabulary's codes. */
export function CodeSelect({ codes, texts, ...props }: { codes: readonly string[]; texts: string; empty?: string } & SelectHTMLAttributes<HTMLSelectElement>) {
  return <ChoiceSelect choices={codes.map((code) => [code, `${texts}.${code}`] as const)} {...props} />;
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
