import type { InputHTMLAttributes, ReactNode, SelectHTMLAttributes, TextareaHTMLAttributes } from "react";
import { cn } from "@/lib/cn";

const FIELD = "w-full rounded-md border border-input bg-card px-3 text-sm text-foreground placeholder:text-muted-foreground disabled:opacity-60 aria-invalid:border-destructive";

export function Input({ className, ...props }: InputHTMLAttributes<HTMLInputElement>) {
  return <input className={cn(FIELD, "h-9", className)} {...props} />;
}

export function Textarea({ className, ...props }: TextareaHTMLAttributes<HTMLTextAreaElement>) {
  return <textarea className={cn(FIELD, "min-h-20 py-2", className)} {...props} />;
}

export function Select({ className, ...props }: SelectHTMLAttributes<HTMLSelectElement>) {
  return <select className={cn(FIELD, "h-9", className)} {...props} />;
}

/** A control with leading or trailing addons: texts or buttons. */
export function InputGroup({ start, end, children, className }: { start?: ReactNode; end?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <div className={cn("flex items-stretch rounded-md border border-input bg-card focus-within:ring-2 focus-within:ring-ring [&_input]:border-0 [&_input]:bg-transparent [&_input]:focus-visible:outline-none", className)}>
      {start && <span className="flex items-center ps-2 text-muted-foreground">{start}</span>}
      {children}
      {end && <span className="flex items-center pe-1 text-muted-foreground">{end}</span>}
    </div>
  );
}

export function Checkbox({ className, ...props }: Omit<InputHTMLAttributes<HTMLInputElement>, "type">) {
  return <input type="checkbox" className={cn("size-4 accent-primary", className)} {...props} />;
}
