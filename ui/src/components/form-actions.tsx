// The parts every record form of a dialog ends with: the notes, and the row
// of Cancel (which asks first when something was typed: see FormDialog) and
// the save.

import type { ReactNode } from "react";
import type { UseFormRegisterReturn } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { Field } from "@/components/field";
import { Button } from "@/components/ui/button";
import { Textarea } from "@/components/ui/input";

export function NotesField({ field }: { field: UseFormRegisterReturn }) {
  const { t } = useTranslation();
  return (
    <Field label={t("common.notes")}>
      <Textarea {...field} />
    </Field>
  );
}

export function FormActions({ submit, busy, cancelVariant = "outline" }: { submit: ReactNode; busy?: boolean; cancelVariant?: "outline" | "secondary" }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap justify-end gap-2">
      <Button variant={cancelVariant} data-draft-cancel="">
        {t("common.cancel")}
      </Button>
      <Button type="submit" disabled={busy}>
        {submit}
      </Button>
    </div>
  );
}
