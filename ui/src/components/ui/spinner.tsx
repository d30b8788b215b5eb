import { cn } from "@/lib/cn";
import { Icon } from "./icon";

export function Spinner({ className, label = "Loading" }: { className?: string; label?: string }) {
  return (
    <span role="status" aria-label={label} className={cn("inline-flex", className)}>
      <Icon name="loader" className="animate-spin" />
    </span>
  );
}
