// The free-text field with suggestions, and the prompt of a form that needs a
// case when there is none yet.

import { useId, useMemo, useState, type InputHTMLAttributes, type KeyboardEvent, type Ref } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Controller, type Control, type FieldPath, type FieldValues } from "react-hook-form";
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { Field } from "@/components/field";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/cn";
import { fold_arabic_for_search } from "@/lib/format/search";
import { suggestion_query, type SuggestionKind } from "./suggestions-cache";

export type { SuggestionKind } from "./suggestions-cache";

/** Stored values, then the standard answers, then the current value: once each, none empty. */
export function merge_suggestions(stored: readonly string[], standard: readonly string[], current: string): string[] {
  const seen = new Set<string>();
  const merged: string[] = [];
  for (const value of [...stored, ...standard, current]) {
    if (value.trim() === "" || seen.has(value)) continue;
    seen.add(value);
    merged.push(value);
  }
  return merged;
}

/** Brings the option the arrows reached into its box's view (nothing moves when it is in view already). */
const bring_into_view = (option: HTMLLIElement | null) => {
  if (option && typeof option.scrollIntoView === "function") option.scrollIntoView({ block: "nearest" });
};

/** The change report a form library takes for an ordinary input's. */
export interface SuggestionChange {
  target: { name: string; value: string };
  currentTarget: { name: string; value: string };
  type: "change";
}

export type FieldSuggestionsProps = Omit<InputHTMLAttributes<HTMLInputElement>, "onChange" | "value" | "defaultValue"> & {
  kind: SuggestionKind;
  name: string;
  value?: string | null;
  defaultValue?: string | null;
  onChange?: (event: SuggestionChange) => void;
  ref?: Ref<HTMLInputElement>;
};

const STANDARD_KINDS: ReadonlySet<SuggestionKind> = new Set(["legalCapacity", "hearingType"]);

/**
 * A free-text field that offers what earlier records hold. The stored values
 * are read when the list is first opened, not when the field appears, so a
 * form opens at once whatever the size of the office.
 */
export function FieldSuggestions({ kind, name, value, defaultValue, onChange, onBlur, onKeyDown, className, ref, ...input }: FieldSuggestionsProps) {
  const { t } = useTranslation();
  const client = useQueryClient();
  const list_id = useId();
  const [own_text, set_own_text] = useState(defaultValue ?? "");
  const text = value === undefined ? own_text : (value ?? "");
  const [open, set_open] = useState(false);
  const [asked, set_asked] = useState(false);
  const [active, set_active] = useState(-1);
  const [filter, set_filter] = useState("");
  const stored = useQuery({ ...(suggestion_query(client, kind) as ReturnType<typeof suggestion_query>), enabled: asked }) as { data?: string[]; isError: boolean };
  // The stored values and the standard answers, folded once per answer: typing
  // filters them by their folded forms and folds only what was typed.
  const known = useMemo(() => {
    const standard = STANDARD_KINDS.has(kind) ? (t(`forms.standardAnswers.${kind}`, { returnObjects: true }) as unknown) : [];
    const options = merge_suggestions(stored.isError ? [] : (stored.data ?? []), Array.isArray(standard) ? (standard as string[]) : [], "");
    return { options, folded: options.map(fold_arabic_for_search), has: new Set(options) };
  }, [stored.data, stored.isError, kind, t]);
  const offered = useMemo(() => {
    // The current value comes last, as `merge_suggestions` places it.
    const own = text.trim() !== "" && !known.has.has(text);
    const folded = fold_arabic_for_search(filter);
    if (folded === "") return own ? [...known.options, text] : known.options;
    const shown = known.options.filter((_, index) => known.folded[index]!.includes(folded));
    if (own && fold_arabic_for_search(text).includes(folded)) shown.push(text);
    return shown;
  }, [known, text, filter]);

  const report = (next: string) => {
    if (value === undefined) set_own_text(next);
    const target = { name, value: next };
    onChange?.({ target, currentTarget: target, type: "change" });
  };
  const show = () => {
    set_asked(true);
    set_open(true);
  };
  const pick = (option: string) => {
    report(option);
    set_filter("");
    set_open(false);
  };
  const on_key_down = (event: KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    if (event.defaultPrevented) return;
    if (event.key === "ArrowDown") {
      event.preventDefault();
      show();
      set_active((i) => Math.min(i + 1, offered.length - 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      set_active((i) => Math.max(i - 1, 0));
    } else if (event.key === "Enter" && open && active >= 0 && offered[active] !== undefined) {
      event.preventDefault();
      pick(offered[active]);
    } else if (event.key === "Escape" && open) {
      event.preventDefault();
      event.stopPropagation();
      set_open(false);
    }
  };

  return (
    <div className="relative">
      <input
        {...input}
        ref={ref}
        name={name}
        value={text}
        role="combobox"
        aria-expanded={open}
        aria-controls={list_id}
        aria-activedescendant={open && offered[active] !== undefined ? `${list_id}-${active}` : undefined}
        aria-autocomplete="list"
        autoComplete="off"
        className={cn(
          "h-9 w-full min-w-0 rounded-md border border-input bg-background px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring aria-invalid:border-destructive",
          className,
        )}
        onClick={show}
        onChange={(event) => {
          report(event.target.value);
          set_filter(event.target.value);
          set_active(-1);
          set_open(true);
          set_asked(true);
        }}
        onBlur={(event) => {
          set_open(false);
          set_filter("");
          onBlur?.(event);
        }}
        onKeyDown={on_key_down}
      />
      {open && offered.length > 0 && (
        <ul id={list_id} role="listbox" className="absolute inset-x-0 top-full z-30 mt-1 max-h-56 overflow-y-auto rounded-lg border border-border bg-card p-1 shadow-lg">
          {offered.map((option, index) => (
            <li
              key={option}
              id={`${list_id}-${index}`}
              ref={index === active ? bring_into_view : undefined}
              role="option"
              aria-selected={index === active}
              className={cn("cursor-default rounded-md px-2 py-1.5 text-sm", index === active && "bg-accent")}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => pick(option)}
            >
              {option}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/**
 * Shown in place of a form that needs a case while there is none: add the
 * case first, or cancel. Both end the form through its cancel handler.
 */
export function NoCasesPrompt({ onCancel }: { onCancel: () => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <div role="status" className="flex flex-col gap-3 py-2">
      <p className="font-semibold">{t("agenda.noCasesTitle")}</p>
      <p className="text-sm text-muted-foreground">{t("agenda.noCasesHint")}</p>
      <div className="flex flex-wrap gap-2">
        {/* The form holds no input yet, so nothing is lost by leaving at once. */}
        <Button
          onClick={() => {
            onCancel();
            void navigate("/cases/new");
          }}
        >
          {t("dashboard.addCase")}
        </Button>
        <Button variant="outline" data-draft-cancel="" onClick={onCancel}>
          {t("common.cancel")}
        </Button>
      </div>
    </div>
  );
}

/** A labelled suggestion field of a form whose values change under it (defaults
 * filled in, a reset): held by the form's controller, not by the input alone. */
export function SuggestionsField<T extends FieldValues>({ control, name, kind, label }: {
  control: Control<T>;
  name: FieldPath<T>;
  kind: SuggestionKind;
  label: string;
}) {
  return (
    <Controller
      control={control}
      name={name}
      render={({ field }) => (
        <Field label={label}>
          <FieldSuggestions kind={kind} name={field.name} value={field.value} onChange={field.onChange} onBlur={field.onBlur} />
        </Field>
      )}
    />
  );
}
