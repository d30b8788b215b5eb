// The page of each hit of the global search (its query is the search area's).

import type { SearchHit } from "@/lib/commands/types";

/** The route of a hit's record. */
export function search_hit_path(hit: SearchHit): string {
  const id = encodeURIComponent(hit.entityId);
  switch (hit.entityType) {
    case "CLIENT":
      return `/clients/${id}`;
    case "CASE":
      return `/cases/${id}`;
    case "POWER_OF_ATTORNEY":
      return `/powers-of-attorney/${id}`;
  }
}
