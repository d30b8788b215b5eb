// The frame of every form: no browser validation, no page reload, one
// submission at a time, and a report of unsaved input to the surrounding
// FormDialog.

import { useRef, useState, type FormEvent, type FormHTMLAttributes, type ReactNode } from "react";
import { useFormState, type Control, type FieldValues } from "react-hook-form";
import { useDraftFlag } from "./form-dialog";

export interface GuardedFormProps<V extends FieldValues> extends Omit<FormHTMLAttributes<HTMLFormElement>, "onSubmit"> {
  onSubmit: (event: FormEvent<HTMLFormElement>) => unknown;
  control?: Control<V>;
  extraValue?: unknown;
  children: ReactNode;
}

export function GuardedForm<V extends FieldValues>({ onSubmit, control, extraValue, children, ...props }: GuardedFormProps<V>) {
  const running = useRef(false);
  const [busy, set_busy] = useState(false);

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    event.stopPropagation();
    if (running.current) return;
    running.current = true;
    set_busy(true);
    try {
      await onSubmit(event);
    } catch {
      // The screen shows the failure from its command's state.
    } finally {
      running.current = false;
      set_busy(false);
    }
  };

  return (
    <form noValidate aria-busy={busy} onSubmit={submit} {...props}>
      {control ? <ControlDraftFlag control={control} extraValue={extraValue} /> : extraValue !== undefined && <ValueDraftFlag value={extraValue} />}
      {children}
    </form>
  );
}

function ControlDraftFlag<V extends FieldValues>({ control, extraValue }: { control: Control<V>; extraValue: unknown }) {
  const { isDirty } = useFormState({ control });
  const [first_extra] = useState(() => JSON.stringify(extraValue ?? null));
  useDraftFlag(isDirty || JSON.stringify(extraValue ?? null) !== first_extra);
  return null;
}

function ValueDraftFlag({ value }: { value: unknown }) {
  const [first] = useState(() => String(value));
  useDraftFlag(String(value) !== first);
  return null;
}

