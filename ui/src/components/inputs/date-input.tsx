import { useState, type InputHTMLAttributes } from "react";
import { DayPicker } from "react-day-picker";
import { useTranslation } from "react-i18next";
import { Button } from "@/components/ui/button";
import { Icon } from "@/components/ui/icon";
import { InputGroup } from "@/components/ui/input";
import { Popover } from "@/components/ui/popover";
import { date_of_iso, format_date, iso_of_local_date, parse_date_text, today_iso } from "@/lib/format/dates";
import { useFormatContext } from "@/lib/format/format-context";
import { value_change, type ValueChangeEvent } from "./change-event";

export interface DateInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type"> {
  name: string;
  value: string;
  onChange: (event: ValueChangeEvent) => void;
  required?: boolean;
}

export function DateInput({ name, value, onChange, required = false, onBlur, onKeyDown, disabled, ...rest }: DateInputProps) {
  const { t } = useTranslation();
  const context = useFormatContext();
  const shown = (stored: string) => format_date(stored, context.dateFormat);
  const [text, set_text] = useState(() => shown(value));
  const [open, set_open] = useState(false);

  // A new value from outside replaces what is typed (adjusted while rendering,
  // so the field never shows the old text for a frame).
  const [source, set_source] = useState({ value, format: context.dateFormat });
  if (source.value !== value || source.format !== context.dateFormat) {
    set_source({ value, format: context.dateFormat });
    set_text((current) => (parse_date_text(current, true) === value || current === value ? current : shown(value)));
  }

  const report = (next: string) => onChange(value_change(name, next));

  const settle = () => {
    const iso = parse_date_text(text, true);
    if (iso && shown(iso) !== text) {
      set_text(shown(iso));
      if (iso !== value) report(iso);
    }
  };

  const pick = (iso: string) => {
    set_text(shown(iso));
    report(iso);
    set_open(false);
  };

  const selected = date_of_iso(value);
  return (
    <InputGroup
      end={
        <Popover
          open={open}
          onOpenChange={set_open}
          title={t("datePicker.chooseDate")}
          trigger={
            <Button variant="ghost" size="icon-sm" aria-label={t("datePicker.openCalendar")} disabled={disabled}>
              <Icon name="calendar" size={18} />
            </Button>
          }
        >
          <DayPicker
            mode="single"
            dir={context.direction}
            locale={context.dateLocale}
            weekStartsOn={context.weekStartsOn as 0 | 1 | 2 | 3 | 4 | 5 | 6}
            numerals="latn"
            captionLayout="dropdown"
            startMonth={new Date(1900, 0)}
            endMonth={new Date(2200, 11)}
            defaultMonth={selected}
            selected={selected}
            formatters={{ formatWeekdayName: (day) => context.dateLocale.localize.day(day.getDay() as 0 | 1 | 2 | 3 | 4 | 5 | 6, { width: "short" }).slice(0, 2) }}
            onSelect={(day) => day && pick(iso_of_local_date(day))}
          />
          <div className="mt-2 flex justify-between gap-2">
            <Button variant="secondary" size="sm" onClick={() => pick(today_iso())}>
              {t("datePicker.today")}
            </Button>
            {!required && (
              <Button
                variant="ghost"
                size="sm"
                onClick={() => {
                  set_text("");
                  report("");
                  set_open(false);
                }}
              >
                {t("datePicker.clear")}
              </Button>
            )}
          </div>
        </Popover>
      }
    >
      <input
        {...rest}
        name={name}
        dir="ltr"
        inputMode="numeric"
        autoComplete="off"
        disabled={disabled}
        required={required}
        className="h-9 w-full min-w-0 px-3 text-sm"
        placeholder={context.dateFormat === "yyyy-MM-dd" ? t("datePicker.placeholderYearFirst") : t("datePicker.placeholder")}
        title={t("datePicker.inputTitle")}
        value={text}
        onChange={(event) => {
          const typed = event.target.value;
          const iso = parse_date_text(typed);
          if (iso) {
            set_text(shown(iso));
            report(iso);
          } else {
            set_text(typed);
            report(typed);
          }
        }}
        onBlur={(event) => {
          settle();
          onBlur?.(event);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") settle();
          onKeyDown?.(event);
        }}
      />
    </InputGroup>
  );
}
