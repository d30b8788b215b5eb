import type { InputHTMLAttributes } from "react";
import { useTranslation } from "react-i18next";
import { InputGroup } from "@/components/ui/input";

/** Decimal entry of an amount in pounds; its text is read by parse_amount_minor. */
export function AmountInput(props: Omit<InputHTMLAttributes<HTMLInputElement>, "type">) {
  const { t } = useTranslation();
  return (
    <InputGroup end={<span className="px-2 text-xs">{t("forms.currencyShort")}</span>}>
      <input {...props} type="text" dir="ltr" inputMode="decimal" autoComplete="off" className="h-9 w-full min-w-0 px-3 text-sm" />
    </InputGroup>
  );
}
