import { Tabs as BaseTabs } from "@base-ui/react/tabs";
import { cn } from "@/lib/cn";

export const Tabs = BaseTabs.Root;
export const TabsPanel = BaseTabs.Panel;

export function TabsList({ className, variant = "plain", ...props }: BaseTabs.List.Props & { variant?: "plain" | "line" }) {
  return (
    <BaseTabs.List
      className={cn(
        "flex gap-1 data-[orientation=vertical]:flex-col",
        variant === "line" ? "border-b border-border" : "rounded-lg bg-muted p-1",
        className,
      )}
      {...props}
    />
  );
}

export function Tab({ className, ...props }: BaseTabs.Tab.Props) {
  return (
    <BaseTabs.Tab
      className={cn(
        "rounded-md px-3 py-1.5 text-sm font-semibold text-muted-foreground data-[active]:bg-card data-[active]:text-foreground",
        className,
      )}
      {...props}
    />
  );
}
