import { useState, type InputHTMLAttributes, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { cn } from "@/lib/cn";

export type PasswordInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "type"> & { ref?: Ref<HTMLInputElement> };

/**
 * A password field, hidden by default, with a show and hide toggle inside it.
 * No autocompletion unless the caller asks for one (the current-password
 * field of the settings does), never a spelling check.
 *
 * Only the input itself is left to right (passwords are Latin text); the
 * wrapper follows the page's direction, so the toggle stands at the field's
 * end in Arabic as in English.
 */
export function PasswordInput({ className, autoComplete = "off", ...props }: PasswordInputProps) {
  const { t } = useTranslation();
  const [shown, set_shown] = useState(false);
  return (
    <div
      className={cn(
        "flex h-9 items-stretch rounded-md border border-input bg-card focus-within:ring-2 focus-within:ring-ring has-[input[aria-invalid=true]]:border-destructive",
        className,
      )}
    >
      <input
        {...props}
        type={shown ? "text" : "password"}
        dir="ltr"
        autoComplete={autoComplete}
        autoCapitalize="off"
        autoCorrect="off"
        spellCheck={false}
        className="min-w-0 flex-1 rounded-md bg-transparent px-3 text-sm text-foreground focus-visible:outline-none disabled:opacity-60"
      />
      <button
        type="button"
        aria-pressed={shown}
        aria-label={t(shown ? "gate.hidePassword" : "gate.showPassword")}
        onClick={() => set_shown((value) => !value)}
        className="px-3 text-xs font-semibold text-muted-foreground hover:text-foreground"
      >
        {t(shown ? "gate.hide" : "gate.show")}
      </button>
    </div>
  );
}
