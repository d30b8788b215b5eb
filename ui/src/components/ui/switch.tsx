import { Switch as BaseSwitch } from "@base-ui/react/switch";
import { cn } from "@/lib/cn";

export function Switch({ className, ...props }: BaseSwitch.Root.Props) {
  return (
    <BaseSwitch.Root
      className={cn("relative inline-flex h-5 w-9 shrink-0 rounded-full bg-input transition-colors data-[checked]:bg-primary", className)}
      {...props}
    >
      <BaseSwitch.Thumb className="block size-4 translate-y-0.5 rounded-full bg-card shadow transition-transform ms-0.5 data-[checked]:translate-x-4 rtl:data-[checked]:-translate-x-4" />
    </BaseSwitch.Root>
  );
}
