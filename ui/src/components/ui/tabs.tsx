import type { KeyboardEvent } from "react";
import { Tabs as BaseTabs } from "@base-ui/react/tabs";
import { cn } from "@/lib/cn";

export const Tabs = BaseTabs.Root;
export const TabsPanel = BaseTabs.Panel;

/**
 * A tab list whose tabs open as soon as they take the focus. The arrows follow
 * what the user sees: the horizontal ones go by the text direction (in Arabic
 * the left arrow is the next tab), the vertical ones by the rows, so a list
 * laid out as a grid of two columns moves up and down a row at a time; a single
 * column takes both as previous and next. The ends loop round.
 */
export function TabsList({ className, variant = "plain", activateOnFocus = true, onKeyDown, ...props }: BaseTabs.List.Props & { variant?: "plain" | "line" }) {
  return (
    <BaseTabs.List
      activateOnFocus={activateOnFocus}
      onKeyDown={(event) => {
        onKeyDown?.(event);
        move_between_tabs(event);
      }}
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

const KEYS = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End"]);

/** How many tabs stand in one row as laid out; without a layout, the list's orientation says. */
function columns_of(list: HTMLElement, tabs: HTMLElement[]): number {
  const tops = tabs.map((tab) => tab.getBoundingClientRect());
  if (tops.every((rect) => rect.width === 0 && rect.height === 0)) {
    return list.getAttribute("aria-orientation") === "vertical" ? 1 : tabs.length;
  }
  const first = Math.round(tops[0]!.top);
  return Math.max(1, tops.filter((rect) => Math.round(rect.top) === first).length);
}

/** The tab an arrow, Home or End leads to from `index`, or `index` when it leads nowhere. */
export function next_tab_index(key: string, index: number, count: number, columns: number, rtl: boolean): number {
  const forward = rtl ? "ArrowLeft" : "ArrowRight";
  const backward = rtl ? "ArrowRight" : "ArrowLeft";
  switch (key) {
    case "Home":
      return 0;
    case "End":
      return count - 1;
    case forward:
      return (index + 1) % count;
    case backward:
      return (index - 1 + count) % count;
    case "ArrowDown":
      if (columns >= count) return index;
      return index + columns < count ? index + columns : index % columns;
    case "ArrowUp": {
      if (columns >= count) return index;
      if (index - columns >= 0) return index - columns;
      // Round to the same column of the last row that has it.
      const last_row_start = Math.floor((count - 1) / columns) * columns;
      const target = last_row_start + (index % columns);
      return target < count ? target : target - columns;
    }
    default:
      return index;
  }
}

function move_between_tabs(event: KeyboardEvent<HTMLDivElement> & { preventBaseUIHandler?: () => void }) {
  if (!KEYS.has(event.key) || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  const list = event.currentTarget;
  const tabs = Array.from(list.querySelectorAll<HTMLElement>('[role="tab"]')).filter(
    (tab) => tab.closest('[role="tablist"]') === list && !tab.hasAttribute("disabled") && tab.getAttribute("aria-disabled") !== "true",
  );
  const index = tabs.findIndex((tab) => tab === event.target || tab.contains(event.target as Node));
  if (index < 0) return;
  // This list moves the focus itself; the headless list's own keys know one axis only.
  event.preventBaseUIHandler?.();
  const rtl = getComputedStyle(list).direction === "rtl";
  const next = next_tab_index(event.key, index, tabs.length, columns_of(list, tabs), rtl);
  if (next === index) return;
  event.preventDefault();
  tabs[next]!.focus();
}
