// Pickers of one or several records. They call no command: screens pass the
// records they listed, with labels and extra search texts (numbers, phones).

import { useLayoutEffect, useId, useMemo, useRef, useState, type ChangeEvent, type KeyboardEvent, type ReactNode, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "@/components/ui/button";
import { Icon } from "@/components/ui/icon";
import { InputGroup } from "@/components/ui/input";
import { Spinner } from "@/components/ui/spinner";
import { is_blank_query, search_key_of, search_matcher, type SearchKey } from "@/lib/format/search";
import { cn } from "@/lib/cn";
import { useMeasuredRows } from "@/lib/use-measured-rows";
import { value_change, type ValueChangeEvent } from "./change-event";

export interface PickerItem {
  value: string;
  label: string;
  search?: string;
  disabled?: boolean;
}

interface CommonProps {
  id?: string;
  name: string;
  items: PickerItem[];
  loading?: boolean;
  emptyText?: string;
  error?: string | null;
  placeholder?: string;
  disabled?: boolean;
  "aria-describedby"?: string;
  "aria-invalid"?: boolean;
  "aria-required"?: boolean;
}

interface SearchEntry {
  item: PickerItem;
  key: SearchKey;
}

// The search keys of each list of items, made when a picker is first typed in.
// The item lists are made once per answer (and shared by the pickers over it),
// so typing matches the folded keys and never folds an office's labels again.
const search_entries = new WeakMap<readonly PickerItem[], SearchEntry[]>();
// What a blank query offers: every item but the blank one, needing no key.
// A picker drawn and not typed in folds nothing: a large office's screen
// with two pickers folded a hundred thousand labels as it opened.
const offered_items = new WeakMap<readonly PickerItem[], PickerItem[]>();

function entries_of(items: readonly PickerItem[]): SearchEntry[] {
  let entries = search_entries.get(items);
  if (!entries) {
    entries = items.filter((item) => item.value !== "").map((item) => ({ item, key: search_key_of(`${item.label} ${item.search ?? ""}`) }));
    search_entries.set(items, entries);
  }
  return entries;
}

function visible_items(items: readonly PickerItem[], query: string): PickerItem[] {
  if (is_blank_query(query)) {
    let offered = offered_items.get(items);
    if (!offered) {
      offered = items.filter((item) => item.value !== "");
      offered_items.set(items, offered);
    }
    return offered;
  }
  const matches = search_matcher(query);
  const visible: PickerItem[] = [];
  for (const { item, key } of entries_of(items)) if (matches(key)) visible.push(item);
  return visible;
}

function useListbox(options: PickerItem[], on_choose: (item: PickerItem) => void) {
  const [open, set_open] = useState(false);
  const [active, set_active] = useState(0);
  const on_key_down = (event: KeyboardEvent<HTMLInputElement>, on_escape: () => void) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      set_open(true);
      set_active((i) => Math.min(i + 1, options.length - 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      set_active((i) => Math.max(i - 1, 0));
    } else if (event.key === "Enter" && open) {
      const item = options[active];
      if (item && !item.disabled) {
        event.preventDefault();
        on_choose(item);
      }
    } else if (event.key === "Escape" && open) {
      event.preventDefault();
      event.stopPropagation();
      set_open(false);
      on_escape();
    }
  };
  return { open, set_open, active, set_active, on_key_down };
}

/** The id of the option of `index` in the list `list_id`. */
const option_id = (list_id: string, index: number) => `${list_id}-${index}`;

/** The attributes and typing behaviour shared by both pickers' text fields. */
function combobox_props({ aria, id, name, list_id, disabled, placeholder, box, options, loading, on_type }: {
  aria: Record<string, unknown>;
  id?: string;
  name: string;
  list_id: string;
  disabled?: boolean;
  placeholder?: string;
  box: ReturnType<typeof useListbox>;
  options: readonly PickerItem[];
  loading: boolean;
  on_type: (text: string) => void;
}) {
  const active = box.open && !loading && box.active >= 0 && box.active < options.length;
  return {
    ...aria,
    id,
    name,
    role: "combobox",
    "aria-expanded": box.open,
    "aria-controls": list_id,
    "aria-activedescendant": active ? option_id(list_id, box.active) : undefined,
    autoComplete: "off",
    disabled,
    placeholder,
    className: "h-9 w-full min-w-0 px-3 text-sm",
    onFocus: () => box.set_open(true),
    onChange: (event: ChangeEvent<HTMLInputElement>) => {
      on_type(event.target.value);
      box.set_active(0);
      box.set_open(true);
    },
  };
}

// An option of one line is this tall; a label that wraps is measured once drawn.
const OPTION_PX = 32;
const option_estimate = () => OPTION_PX;

function Options({ list_id, options, active, loading, empty, on_choose, footer }: {
  list_id: string;
  options: PickerItem[];
  active: number;
  loading: boolean;
  empty: string;
  on_choose: (item: PickerItem) => void;
  footer?: ReactNode;
}) {
  const { t } = useTranslation();
  const box = useRef<HTMLDivElement | null>(null);
  return (
    <div ref={box} className="absolute inset-x-0 top-full z-30 mt-1 max-h-64 overflow-y-auto rounded-lg border border-border bg-card p-1 shadow-lg">
      {loading ? (
        <div className="flex justify-center p-3">
          <Spinner label={t("records.loading")} />
        </div>
      ) : (
        <OptionRows list_id={list_id} options={options} active={active} empty={empty} box={box} on_choose={on_choose} />
      )}
      {footer}
    </div>
  );
}

/**
 * The options of a picker, drawn only where the box shows them (an office's
 * cases are thousands), with the space of the others kept so that the box's
 * scroll bar tells how many there are. The active option is always drawn, so
 * the text field can name it, and the box follows it as the arrows move it.
 */
function OptionRows({ list_id, options, active, empty, box, on_choose }: {
  list_id: string;
  options: PickerItem[];
  active: number;
  empty: string;
  box: RefObject<HTMLDivElement | null>;
  on_choose: (item: PickerItem) => void;
}) {
  const keys = useMemo(() => options.map((item) => item.value), [options]);
  const { rows, after, list } = useMeasuredRows<HTMLUListElement>(keys, option_estimate, { scroller: box, keep: active });
  useLayoutEffect(() => {
    const option = box.current ? document.getElementById(option_id(list_id, active)) : null;
    // The option the arrows reached is brought into the box's view (no scroll when it is in view already).
    if (option && typeof option.scrollIntoView === "function") option.scrollIntoView({ block: "nearest" });
  }, [box, list_id, active, options]);
  return (
    // Its own block formatting context: the first option's top margin (the
    // space of those not drawn above it) stays inside the list, not moving it.
    <ul {...list} id={list_id} role="listbox" className="flow-root" style={after > 0 ? { paddingBottom: after } : undefined}>
      {options.length === 0 && <li className="px-2 py-1.5 text-sm text-muted-foreground">{empty}</li>}
      {rows.map(({ index, space }) => {
        const item = options[index]!;
        return (
          <li
            key={item.value}
            id={option_id(list_id, index)}
            data-row={index}
            role="option"
            aria-selected={index === active}
            aria-disabled={item.disabled || undefined}
            aria-posinset={index + 1}
            aria-setsize={options.length}
            style={space > 0 ? { marginTop: space } : undefined}
            className={cn("cursor-default rounded-md px-2 py-1.5 text-sm", index === active && "bg-accent", item.disabled && "opacity-50")}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => !item.disabled && on_choose(item)}
          >
            {item.label}
          </li>
        );
      })}
    </ul>
  );
}

export interface RecordPickerProps extends CommonProps {
  value: string;
  onChange: (event: ValueChangeEvent) => void;
  required?: boolean;
}

export function RecordPicker({ id, name, items, value, onChange, required = false, loading = false, emptyText, error, placeholder, disabled, ...aria }: RecordPickerProps) {
  const { t } = useTranslation();
  const list_id = useId();
  const chosen = value === "" ? undefined : items.find((item) => item.value === value);
  const [query, set_query] = useState<string | null>(null);
  const options = useMemo(() => visible_items(items, query ?? ""), [items, query]);
  const box = useListbox(options, (item) => choose(item));
  function choose(item: PickerItem) {
    onChange(value_change(name, item.value));
    set_query(null);
    box.set_open(false);
  }

  return (
    <div className="relative">
      <InputGroup
        end={
          !required && value !== "" && !disabled ? (
            <Button variant="ghost" size="icon-xs" aria-label={t("forms.clearSelection")} onClick={() => onChange(value_change(name, ""))}>
              <Icon name="close" size={16} />
            </Button>
          ) : (
            <Icon name="chevron-down" size={16} />
          )
        }
      >
        <input
          {...combobox_props({ aria, id, name, list_id, disabled, placeholder, box, options, loading, on_type: set_query })}
          value={query ?? chosen?.label ?? (value || "")}
          onBlur={() => {
            box.set_open(false);
            set_query(null);
          }}
          onKeyDown={(event) => box.on_key_down(event, () => set_query(null))}
        />
      </InputGroup>
      {box.open && (
        <Options list_id={list_id} options={options} active={box.active} loading={loading} empty={emptyText ?? t("clients.noResults")} on_choose={choose} />
      )}
      {error && <p className="mt-1 text-xs text-destructive">{error}</p>}
    </div>
  );
}

export interface RecordMultiPickerProps extends CommonProps {
  value: string[];
  onChange: (event: { target: { name: string; value: string[] }; type: "change" }) => void;
  onCreate?: (text: string) => void;
}

export function RecordMultiPicker({ id, name, items, value, onChange, onCreate, loading = false, emptyText, error, placeholder, disabled, ...aria }: RecordMultiPickerProps) {
  const { t } = useTranslation();
  const list_id = useId();
  const [query, set_query] = useState("");
  const options = useMemo(() => visible_items(items, query).filter((item) => !value.includes(item.value)), [items, query, value]);
  const report = (next: string[]) => onChange({ target: { name, value: next }, type: "change" });
  const choose = (item: PickerItem) => {
    if (item.disabled) return;
    report([...value, item.value]);
    set_query("");
  };
  const box = useListbox(options, choose);
  const label_of = (chosen: string) => items.find((item) => item.value === chosen)?.label ?? chosen;
  const typed = query.trim();
  const create = onCreate && typed !== "" ? () => onCreate(typed) : undefined;

  return (
    <div className="relative flex flex-col gap-2">
      {value.length > 0 && (
        <ul className="flex flex-wrap gap-1.5">
          {value.map((chosen) => (
            <li key={chosen} className="inline-flex items-center gap-1 rounded-full bg-secondary py-0.5 pe-1 ps-3 text-sm text-secondary-foreground">
              {label_of(chosen)}
              <Button variant="ghost" size="icon-xs" disabled={disabled} aria-label={t("forms.removeNamed", { name: label_of(chosen) })} onClick={() => report(value.filter((v) => v !== chosen))}>
                <Icon name="close" size={14} />
              </Button>
            </li>
          ))}
        </ul>
      )}
      <div className="relative">
        <InputGroup end={<Icon name="search" size={16} />}>
          <input
            {...combobox_props({ aria, id, name, list_id, disabled, placeholder, box, options, loading, on_type: set_query })}
            value={query}
            onBlur={() => box.set_open(false)}
            onKeyDown={(event) => box.on_key_down(event, () => undefined)}
          />
        </InputGroup>
        {box.open && (
          <Options
            list_id={list_id}
            options={options}
            active={box.active}
            loading={loading}
            empty={emptyText ?? t("clients.noResults")}
            on_choose={choose}
            footer={
              create && (
                <button type="button" className="mt-1 w-full rounded-md px-2 py-1.5 text-start text-sm text-primary hover:bg-accent" onMouseDown={(event) => event.preventDefault()} onClick={create}>
                  {t("cases.form.addClientLink")} «{typed}»
                </button>
              )
            }
          />
        )}
      </div>
      {create && (
        <Button variant="link" size="xs" className="self-start px-0" onClick={create}>
          {t("cases.form.addClientLink")} «{typed}»
        </Button>
      )}
      {error && <p className="text-xs text-destructive">{error}</p>}
    </div>
  );
}
