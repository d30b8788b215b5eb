// The formatters of the agenda's many small parts (a day's lines, a list
// day, a hearing's card), made once for each format context and shared by
// all of them. A component of its own calling `useFormatters` builds a new
// set of Intl formatters when it mounts, and a step of the week view or a
// scroll of the list view mounts dozens of such parts at once: building the
// formatters took longer than drawing the lines.

import { make_formatters, useFormatContext, type FormatContextValue, type Formatters } from "@/lib/format/format-context";

const shared = new WeakMap<FormatContextValue, Formatters>();

export function formatters_of(context: FormatContextValue): Formatters {
  let formatters = shared.get(context);
  if (!formatters) {
    const made = make_formatters(context);
    // A weekday's name depends only on the weekday and the width; the
    // formatter that names it is otherwise built anew on every call.
    const names = new Map<string, string>();
    formatters = {
      ...made,
      weekday: (date, width = "short") => {
        const key = `${width}:${date.getDay()}`;
        let name = names.get(key);
        if (name === undefined) {
          name = made.weekday(date, width);
          names.set(key, name);
        }
        return name;
      },
    };
    shared.set(context, formatters);
  }
  return formatters;
}

/** The formatters of the current format context, the same object for every component that reads them. */
export function useSharedFormatters(): Formatters {
  return formatters_of(useFormatContext());
}
