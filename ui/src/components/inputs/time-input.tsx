import { useEffect, useId, useRef, useState, type InputHTMLAttributes } from "react";
import { useTranslation } from "react-i18next";
import { Input } from "@/components/ui/input";
import { useFormatters } from "@/lib/format/format-context";
import { TIME_SUGGESTIONS, parse_time_text } from "@/lib/format/time";
import { value_change, type ValueChangeEvent } from "./change-event";

export interface TimeInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type"> {
  name: string;
  value: string;
  onChange: (event: ValueChangeEvent) => void;
}

export function TimeInput({ name, value, onChange, onBlur, onFocus, onKeyDown, ...rest }: TimeInputProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  const list_id = useId();
  const focused = useRef(false);
  const [text, set_text] = useState(() => (value ? format.time(value) : ""));

  // A new value from outside replaces the text only while the field is idle.
  useEffect(() => {
    if (!focused.current) set_text(value ? format.time(value) : "");
  }, [value, format]);

  const settle = () => {
    if (text.trim() === "") {
      set_text("");
      if (value !== "") onChange(value_change(name, ""));
      return;
    }
    const parsed = parse_time_text(text);
    if (!parsed) return;
    set_text(format.time(parsed));
    if (parsed !== value) onChange(value_change(name, parsed));
  };

  return (
    <>
      <Input
        {...rest}
        name={name}
        dir="auto"
        autoComplete="off"
        list={list_id}
        placeholder={t("timeField.placeholder")}
        value={text}
        onFocus={(event) => {
          focused.current = true;
          onFocus?.(event);
        }}
        onChange={(event) => {
          set_text(event.target.value);
          onChange(value_change(name, event.target.value));
        }}
        onBlur={(event) => {
          focused.current = false;
          settle();
          onBlur?.(event);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") settle();
          onKeyDown?.(event);
        }}
      />
      <datalist id={list_id}>
        {TIME_SUGGESTIONS.map((time) => (
          <option key={time} value={format.time(time)} />
        ))}
      </datalist>
    </>
  );
}
