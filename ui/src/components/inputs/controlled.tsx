// The date and multi-record inputs bound to a form library field. Field
// gives its control an id and descriptions; these pass them to the input so
// the label names it.

import { useController, type Control, type FieldPath, type FieldValues } from "react-hook-form";
import { DateInput, type DateInputProps } from "./date-input";
import { RecordMultiPicker, type RecordMultiPickerProps } from "./record-picker";

type Bound<V extends FieldValues> = { control: Control<V, unknown, unknown>; name: FieldPath<V> };

export function ControlledDateInput<V extends FieldValues>({ control, name, ...rest }: Bound<V> & Omit<DateInputProps, "name" | "value" | "onChange">) {
  const { field } = useController({ control: control as Control<V>, name });
  return <DateInput {...rest} name={field.name} value={(field.value as string | undefined) ?? ""} onChange={field.onChange} onBlur={field.onBlur} />;
}

export function ControlledMultiPicker<V extends FieldValues>({ control, name, ...rest }: Bound<V> & Omit<RecordMultiPickerProps, "name" | "value" | "onChange">) {
  const { field } = useController({ control: control as Control<V>, name });
  return <RecordMultiPicker {...rest} name={field.name} value={(field.value as string[] | undefined) ?? []} onChange={(event) => field.onChange(event.target.value)} />;
}
