// The search over clients, cases and powers of attorney, shown in the search
// palette. It tells apart a search still running, one that failed and one
// that found nothing: "no matching results" is said only when the back end
// answered so, never while it is busy, so nobody enters a client twice
// because a search was refused during a backup.

import { useId, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { Input } from "@/components/ui/input";
import { Spinner } from "@/components/ui/spinner";
import { cn } from "@/lib/cn";
import type { SearchHit } from "@/lib/commands/types";
import { search_hit_path, useGlobalSearch } from "@/lib/records/search";

const hit_key = (hit: SearchHit) => `${hit.entityType}:${hit.entityId}`;

export function GlobalSearch({ palette = false, onNavigate }: { palette?: boolean; onNavigate?: () => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const list_id = useId();
  const [text, set_text] = useState("");
  const [open, set_open] = useState(false);
  const [active, set_active] = useState(0);
  const search = useGlobalSearch(text);
  const hits = search.waiting ? [] : (search.data ?? []);
  const showing = open && text !== "";

  const choose = (hit: SearchHit) => {
    set_open(false);
    set_text("");
    onNavigate?.();
    void navigate(search_hit_path(hit));
  };

  const on_key_down = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" && hits.length > 0) {
      event.preventDefault();
      set_open(true);
      set_active((i) => Math.min(i + 1, hits.length - 1));
    } else if (event.key === "ArrowUp" && hits.length > 0) {
      event.preventDefault();
      set_active((i) => Math.max(i - 1, 0));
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
        }}
        onKeyDown={on_key_down}
      />
      {showing && (
        <div className="mt-2 max-h-80 overflow-y-auto">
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
          <ul id={list_id} role="listbox" aria-label={t("app.searchLabel")}>
            {status === "hits" &&
              hits.map((hit, index) => (
                <li
                  key={hit_key(hit)}
                  id={`${list_id}-${hit_key(hit)}`}
                  role="option"
                  aria-selected={index === active}
                  className={cn("flex cursor-pointer items-baseline gap-2 rounded-md px-2 py-2 text-sm", index === active && "bg-accent")}
                  onMouseDown={(event) => event.preventDefault()}
                  onMouseEnter={() => set_active(index)}
                  onClick={() => choose(hit)}
                >
                  <span className="text-xs text-muted-foreground">{t(`search.groups.${hit.entityType.toLowerCase()}`)}</span>
                  <span>
                    <bdi>{hit.title}</bdi>
                    {hit.subtitle && (
                      <>
                        {" — "}
                        <bdi>{hit.subtitle}</bdi>
                      </>
                    )}
                  </span>
                </li>
              ))}
          </ul>
        </div>
      )}
    </section>
  );
}
