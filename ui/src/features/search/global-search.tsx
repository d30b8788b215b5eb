// The search over clients, cases and powers of attorney, shown in the search
// palette. It tells apart a search still running, one that failed and one
// that found nothing: "no matching results" is said only when the back end
// answered so, never while it is busy, so nobody enters a client twice
// because a search was refused during a backup.
//
// A short query can match most of the office, so the box draws only the hits
// in its view (each one line of one height), and always the active one, which
// the arrow keys scroll into view: every hit stays reachable in the back end's
// order, and the input's active descendant is always an option on the page.

import { useId, useRef, useState, type KeyboardEvent } from "react";
import { flushSync } from "react-dom";
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { Input } from "@/components/ui/input";
import { Spinner } from "@/components/ui/spinner";
import { cn } from "@/lib/cn";
import type { SearchHit } from "@/lib/commands/types";
import { search_hit_path } from "@/lib/records/search";
import { useGlobalSearch } from "./api/search";
import { scroll_to_row, window_range, window_slots } from "@/lib/window-range";

const hit_key = (hit: SearchHit) => `${hit.entityType}:${hit.entityId}`;

// One hit is one line of this height (the class h-9), in a box at most this
// high (max-h-80).
const OPTION_HEIGHT = 36;
const BOX_HEIGHT = 320;
const OVERSCAN = 8;
const SLOTS = window_slots(BOX_HEIGHT, OPTION_HEIGHT, OVERSCAN);

/**
 * The hits to draw, each with its key: those in view of the box scrolled to
 * `top`, keyed by their slot (so the elements of the hits that left are
 * filled with those that came in), and the active one even when it is out of view.
 */
export function drawn_hits(top: number, count: number, active: number): { index: number; key: string }[] {
  const { first, last } = window_range(top, BOX_HEIGHT, count, OPTION_HEIGHT, OVERSCAN);
  const drawn = Array.from({ length: last - first }, (_, i) => ({ index: first + i, key: String((first + i) % SLOTS) }));
  if (active >= 0 && active < count && (active < first || active >= last)) {
    drawn.splice(active < first ? 0 : drawn.length, 0, { index: active, key: "active" });
  }
  return drawn;
}

export function GlobalSearch({ palette = false, onNavigate }: { palette?: boolean; onNavigate?: () => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const list_id = useId();
  const [text, set_text] = useState("");
  const [open, set_open] = useState(false);
  const [active, set_active] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const [top, set_top] = useState(0);
  const search = useGlobalSearch(text);
  const hits = search.waiting ? [] : (search.data ?? []);
  const showing = open && text !== "";

  const choose = (hit: SearchHit) => {
    set_open(false);
    set_text("");
    onNavigate?.();
    void navigate(search_hit_path(hit));
  };

  // The active hit moved by the keyboard, scrolled into the box's view.
  const move_to = (index: number) => {
    set_active(index);
    const element = box.current;
    if (!element) return;
    const wanted = scroll_to_row(element.scrollTop, index, OPTION_HEIGHT, element.clientHeight);
    if (wanted !== element.scrollTop) {
      element.scrollTop = wanted;
      set_top(wanted);
    }
  };

  const on_key_down = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" && hits.length > 0) {
      event.preventDefault();
      set_open(true);
      move_to(Math.min(active + 1, hits.length - 1));
    } else if (event.key === "ArrowUp" && hits.length > 0) {
      event.preventDefault();
      move_to(Math.max(active - 1, 0));
    } else if (event.key === "Enter" && showing) {
      const hit = hits[active];
      if (hit) {
        event.preventDefault();
        choose(hit);
      }
    } else if (event.key === "Escape" && text !== "") {
      event.preventDefault();
      event.stopPropagation();
      set_text("");
      set_open(false);
      onNavigate?.();
    }
  };

  const status = search.waiting || (search.isFetching && search.data === undefined) ? "loading" : search.isError ? "failed" : hits.length === 0 ? "empty" : "hits";
  const active_hit = showing && status === "hits" ? hits[active] : undefined;

  return (
    <section className={cn("global-search", palette && "global-search-palette")}>
      <Input
        type="search"
        autoFocus={palette}
        role="combobox"
        aria-expanded={showing}
        aria-controls={list_id}
        aria-activedescendant={active_hit ? `${list_id}-${hit_key(active_hit)}` : undefined}
        aria-label={t("app.searchLabel")}
        placeholder={t("search.placeholder")}
        autoComplete="off"
        value={text}
        onChange={(event) => {
          set_text(event.target.value);
          set_active(0);
          set_open(true);
          set_top(0);
          if (box.current) box.current.scrollTop = 0;
        }}
        onKeyDown={on_key_down}
      />
      {showing && (
        <div
          ref={box}
          className="mt-2 max-h-80 overflow-y-auto"
          onScroll={(event) => {
            const scrolled = event.currentTarget.scrollTop;
            // Drawn before the frame that shows the new position is painted.
            flushSync(() => set_top(scrolled));
          }}
        >
          {status === "loading" && (
            <div role="status" className="flex items-center gap-2 p-3 text-sm text-muted-foreground">
              <Spinner label={t("records.loading")} />
              {t("records.loading")}
            </div>
          )}
          {status === "failed" && (
            <p role="alert" className="p-3 text-sm text-destructive">
              {t("search.unavailable")}
            </p>
          )}
          {status === "empty" && (
            <p role="status" className="p-3 text-sm text-muted-foreground">
              {t("search.noResults")}
            </p>
          )}
          <ul id={list_id} role="listbox" aria-label={t("app.searchLabel")} className="relative" style={status === "hits" ? { height: hits.length * OPTION_HEIGHT } : undefined}>
            {status === "hits" &&
              drawn_hits(top, hits.length, active).map(({ index, key }) => {
                const hit = hits[index] as SearchHit;
                return (
                  <li
                    key={key}
                    id={`${list_id}-${hit_key(hit)}`}
                    role="option"
                    aria-selected={index === active}
                    aria-setsize={hits.length}
                    aria-posinset={index + 1}
                    style={{ top: index * OPTION_HEIGHT }}
                    className={cn(
                      "absolute inset-x-0 flex h-9 cursor-pointer items-baseline gap-2 overflow-hidden whitespace-nowrap rounded-md px-2 py-2 text-sm",
                      index === active && "bg-accent",
                    )}
                    onMouseDown={(event) => event.preventDefault()}
                    onMouseEnter={() => set_active(index)}
                    onClick={() => choose(hit)}
                  >
                    <span className="shrink-0 text-xs text-muted-foreground">{t(`search.groups.${hit.entityType.toLowerCase()}`)}</span>
                    <span className="min-w-0 truncate">
                      <bdi>{hit.title}</bdi>
                      {hit.subtitle && (
                        <>
                          {" — "}
                          <bdi>{hit.subtitle}</bdi>
                        </>
                      )}
                    </span>
                  </li>
                );
              })}
          </ul>
        </div>
      )}
    </section>
  );
}
