import { cloneElement, isValidElement, useId, type ReactElement, type ReactNode } from "react";
import { cn } from "@/lib/cn";

export interface FieldProps {
  label: ReactNode;
  required?: boolean;
  hint?: ReactNode;
  error?: string | string[] | null;
  className?: string;
  children: ReactElement<Record<string, unknown>>;
}

/** A labelled field with exactly one control, its hint or its error. */
export function Field({ label, required = false, hint, error, className, children }: FieldProps) {
  const id = useId();
  const errors = [...new Set((Array.isArray(error) ? error : error ? [error] : []).filter(Boolean))];
  const hint_id = `${id}-hint`;
  const error_id = `${id}-error`;
  const control_id = (isValidElement(children) && (children.props.id as string | undefined)) || `${id}-control`;
  const own = children.props["aria-describedby"] as string | undefined;
  const described_by = [own, errors.length ? error_id : hint ? hint_id : undefined].filter(Boolean).join(" ") || undefined;

  return (
    <div className={cn("flex flex-col gap-1.5", className)}>
      <label htmlFor={control_id} className="text-sm font-semibold">
        {label}
        {required && (
          <span aria-hidden="true" className="ms-1 text-destructive">
            *
          </span>
        )}
      </label>
      {cloneElement(children, {
        id: control_id,
        "aria-describedby": described_by,
        // The control may be invalid for a reason shown elsewhere (a refused password).
        "aria-invalid": errors.length > 0 ? true : (children.props["aria-invalid"] as boolean | undefined),
        "aria-required": required || undefined,
      })}
      {errors.length === 0 && hint && (
        <p id={hint_id} className="text-xs text-muted-foreground">
          {hint}
        </p>
      )}
      {errors.length > 0 && (
        <div id={error_id} role="alert" className="text-xs text-destructive">
          {errors.length === 1 ? errors[0] : (
            <ul className="list-disc ps-4">
              {errors.map((message) => (
                <li key={message}>{message}</li>
              ))}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}
