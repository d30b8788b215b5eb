import { describe, expect, it } from "vitest";
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { make_format_context, FormatProvider } from "@/lib/format/format-context";
import { i18n } from "@/lib/i18n";
import { install_fake_shell } from "@/testing/fake-shell";
import { lay_out_list } from "@/testing/list-layout";
import { add_days, today_iso } from "@/lib/format/dates";
import { week_days } from "@/lib/schedule/calendar";
import type { QueryClient } from "@tanstack/react-query";
import { invalidate_after_write, reset_to_locked } from "@/lib/commands/cache";
import { render_at, test_query_client } from "@/testing/render";
import { PATIENT, case_item, hearing, task } from "@/testing/schedule-fixtures";
import { AgendaPage, DAY_LINES_HEARINGS, DAY_LINES_TASKS, PANEL_WHOLE } from "./agenda-page";

configure({ asyncUtilTimeout: PATIENT.timeout });
const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);

const HEARINGS = [
  hearing({ id: "h1", caseId: "c1", hearingDate: "2027-03-04", hearingTime: "09:30", hearingType: "مرافعة" }),
  hearing({ id: "h2", caseId: "c1", hearingDate: "2027-03-04", hearingType: "إعلان" }),
  hearing({ id: "h3", caseId: "c9", hearingDate: "2027-03-04", hearingTime: "11:00", hearingType: "تحضير" }),
  hearing({ id: "done", caseId: "c1", hearingDate: "2027-03-10", status: "COMPLETED", decisionText: "حجز للحكم" }),
];

function office() {
  return install_fake_shell()
    .on("hearing_list", (args: Record<string, unknown>) => {
      const { fromDate, toDate } = args.input as { fromDate?: string; toDate?: string };
      return HEARINGS.filter((h) => (!fromDate || h.hearingDate >= fromDate) && (!toDate || h.hearingDate <= toDate));
    })
    .on("hearing_get", (args: Record<string, unknown>) => {
      const found = HEARINGS.find((h) => h.id === args.id);
      if (!found) throw { code: "HEARING_NOT_FOUND", message: "x", details: null, diagnostic: null };
      return found;
    })
    .on("task_list", [task({ id: "t1", title: "تجهيز الحافظة", dueDate: "2027-03-04" }), task({ id: "t2", title: "تم", dueDate: "2027-03-04", completed: true })])
    .on("case_list", [case_item({ id: "c1", internalNumber: "7/2027", clientNames: ["منى عادل"] })]);
}

/** Resolves once a frame has passed and the task queued after it has run, as the page queues its fetches ahead. */
function after_next_frame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

function at(path: string, week_start = 6, client?: QueryClient) {
  return render_at(
    path,
    <FormatProvider value={make_format_context("ar", { weekStartsOn: week_start, dateFormat: "dd/MM/yyyy" })}>
      <AgendaPage />
    </FormatProvider>,
    client,
  );
}

describe("agenda", () => {
  it.each([
    [6, "2027-02-27"],
    [0, "2027-02-28"],
  ])("with week start %i the month grid of March 2027 starts on %s and only that period is asked for", async (start, first) => {
    const shell = office();
    at("/calendar?hearing=h1", start);
    await screen.findByRole("dialog", { name: t("agenda.editHearing") });
    const days = [...document.querySelectorAll<HTMLElement>("[data-day]")].map((cell) => cell.dataset.day);
    expect(days[0]).toBe(first);
    expect(days).toHaveLength(42);
    const ranges = shell.calls_of("hearing_list").map((call) => call.args.input);
    expect(ranges).toContainEqual({ fromDate: first, toDate: days[41] });
    expect(ranges).not.toContainEqual({});
  });

  it("draws two hearing types, the open and done task counts and More… in a busy day's cell", async () => {
    office();
    const user = userEvent.setup();
    at("/calendar?create=hearing&date=2027-03-04");
    await user.click(within(await screen.findByRole("dialog", { name: t("agenda.add") })).getByRole("button", { name: t("common.cancel") }));
    const cell = document.querySelector<HTMLElement>('[data-day="2027-03-04"]')!;
    expect(within(cell).getByText("مرافعة")).toBeTruthy();
    expect(within(cell).getByText("إعلان")).toBeTruthy();
    expect(within(cell).queryByText("تحضير")).toBeNull();
    expect(within(cell).getByText(t("agenda.openTaskCount", { count: 1 }))).toBeTruthy();
    expect(within(cell).getByText(t("agenda.completedTaskCount", { count: 1 }))).toBeTruthy();
    expect(within(cell).getByText(t("agenda.moreEvents"))).toBeTruthy();
    // A screen reader hears the day once, with its counts; the cell's short lines are for the eye.
    const counts = t("agenda.dayAria", { date: "", hearings: 3, tasks: 1, completed: 1 }).trim();
    expect(within(cell.parentElement!).getByRole("button", { name: (name) => name.endsWith(counts) })).toBe(cell);
  });

  it("opens a new hearing on the given day from the address and removes only create", async () => {
    office();
    at("/calendar?create=hearing&date=2027-03-04&case=c1");
    const dialog = await screen.findByRole("dialog", { name: t("agenda.add") });
    await waitFor(() => expect(window.location.search).toBe("?date=2027-03-04&case=c1"));
    expect((within(dialog).getByLabelText((text) => text.startsWith(t("agenda.fields.date")), { selector: "input" }) as HTMLInputElement).value).toBe("04/03/2027");
  });

  it("shows a day's hearings in time order with their cases, untimed last, and an unknown case as unavailable", async () => {
    office();
    const user = userEvent.setup();
    at("/calendar?create=hearing&date=2027-03-04");
    await user.click(within(await screen.findByRole("dialog", { name: t("agenda.add") })).getByRole("button", { name: t("common.cancel") }));
    const panel = screen.getByRole("region", { name: /2027/ });
    const cards = within(panel).getAllByRole("heading", { level: 3 }).map((heading) => heading.textContent);
    expect(cards).toEqual(["مرافعة", "تحضير", "إعلان"]);
    expect(within(panel).getByText(t("dashboard.caseContextUnavailable"))).toBeTruthy();
    expect(within(panel).getByRole("link", { name: "تجهيز الحافظة" }).getAttribute("href")).toBe("/tasks?task=t1");
  });

  it("selects a decided hearing's day without opening it, and tells of an unknown one until dismissed", async () => {
    office();
    const user = userEvent.setup();
    const { unmount } = at("/calendar?hearing=done");
    expect(await screen.findByText("حجز للحكم")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
    unmount();

    at("/calendar?hearing=gone");
    expect(await screen.findByText(t("agenda.recordUnavailable"))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("agenda.dismissUnavailable") }));
    expect(screen.queryByText(t("agenda.recordUnavailable"))).toBeNull();
  });

  it("reads a period shown again from its held answer once more, and does not ask again for the period just left", async () => {
    const shell = office();
    const user = userEvent.setup();
    const { client } = at("/calendar?create=hearing&date=2027-03-04");
    await user.click(within(await screen.findByRole("dialog", { name: t("agenda.add") })).getByRole("button", { name: t("common.cancel") }));
    await screen.findByRole("grid", { name: /مارس/ });
    const march = { fromDate: "2027-02-27", toDate: "2027-04-09" };
    const april = { fromDate: "2027-03-27", toDate: "2027-05-07" };
    const asked = (range: object) => shell.calls_of("hearing_list").filter((call) => JSON.stringify(call.args.input) === JSON.stringify(range)).length;
    // April is fetched ahead once March is drawn.
    await waitFor(() => expect(asked(april)).toBe(1));
    expect(asked(march)).toBe(1);
    await user.click(screen.getByRole("button", { name: t("agenda.nextPeriod") }));
    await screen.findByRole("grid", { name: /أبريل|إبريل/ });
    // April, drawn from its held answer, is read again; March, just left, is not fetched ahead again.
    await waitFor(() => expect(asked(april)).toBe(2));
    await user.click(screen.getByRole("button", { name: t("agenda.previousPeriod") }));
    await screen.findByRole("grid", { name: /مارس/ });
    await waitFor(() => expect(asked(march)).toBe(2));
    // The step's work is over once every read it asked for has answered and the
    // frame drawn with the answer has had its after-frame task: a period fetched
    // ahead would have been asked for by then.
    await waitFor(() => expect(client.isFetching()).toBe(0));
    await after_next_frame();
    expect([asked(march), asked(april)]).toEqual([2, 2]);
    // What the day shows is the same as before the steps.
    expect(within(document.querySelector<HTMLElement>('[data-day="2027-03-04"]')!).getByText("مرافعة")).toBeTruthy();
  });

  it.each<[string, (client: QueryClient) => Promise<unknown>]>([
    ["a task's write", (client) => invalidate_after_write(client, { kind: "taskCompletion", caseId: "c1" })],
    ["a permanent deletion", (client) => invalidate_after_write(client, { kind: "permanentDeletion" })],
    ["a lock or a restore", (client) => reset_to_locked(client)],
  ])("draws every task from the answer held at a later opening, and reads it again after %s", async (_, write) => {
    const shell = office().on("app_get_status", { initialized: true, unlocked: true, vaultState: "UNLOCKED" });
    const client = test_query_client();
    const open_agenda = async () => {
      const shown = at("/calendar?date=2027-03-04", 6, client);
      // The day panel draws the day's task from every task.
      expect(await within(await screen.findByRole("region", { name: /2027/ })).findByRole("link", { name: "تجهيز الحافظة" })).toBeTruthy();
      await waitFor(() => expect(client.isFetching()).toBe(0));
      await after_next_frame();
      shown.unmount();
    };
    await open_agenda();
    await open_agenda();
    expect(shell.calls_of("task_list")).toHaveLength(1);
    await write(client);
    await open_agenda();
    expect(shell.calls_of("task_list")).toHaveLength(2);
  });

  it.each<[string, (client: QueryClient) => Promise<unknown>]>([
    ["a client's write", (client) => invalidate_after_write(client, { kind: "clientOrPowerOfAttorney" })],
    ["a case's write", (client) => invalidate_after_write(client, { kind: "case", caseId: "c1", clients: [] })],
    ["a lock or a restore", (client) => reset_to_locked(client)],
  ])("draws the cases held at a later opening, not after a hearing's write, and reads them again after %s", async (_, write) => {
    const shell = office().on("app_get_status", { initialized: true, unlocked: true, vaultState: "UNLOCKED" });
    let number = "7/2027";
    shell.on("case_list", () => [case_item({ id: "c1", internalNumber: number, clientNames: ["منى عادل"] })]);
    const client = test_query_client();
    const open_agenda = async () => {
      const shown = at("/calendar?date=2027-03-04", 6, client);
      const panel = await screen.findByRole("region", { name: /2027/ });
      await waitFor(() => expect(client.isFetching()).toBe(0));
      await after_next_frame();
      const text = within(panel).getAllByRole("article")[0]!.textContent;
      shown.unmount();
      return text;
    };
    expect(await open_agenda()).toContain("7/2027");
    number = "8/2027";
    await invalidate_after_write(client, { kind: "hearing", caseId: "c1" });
    expect(await open_agenda()).toContain("7/2027");
    expect(shell.calls_of("case_list")).toHaveLength(1);
    await write(client);
    expect(await open_agenda()).toContain("8/2027");
    expect(shell.calls_of("case_list")).toHaveLength(2);
  });

  it("says when the case list failed", async () => {
    office().on("case_list", () => {
      throw { code: "OPERATION_FAILED", message: "x", details: null, diagnostic: null };
    });
    at("/calendar");
    expect(await screen.findByText(t("records.sectionLoadError", { section: t("cases.title") }))).toBeTruthy();
  });

  it("moves the selection with the arrow keys, by the text direction, across months", async () => {
    office();
    const user = userEvent.setup();
    at("/calendar?create=hearing&date=2027-03-31");
    await user.click(within(await screen.findByRole("dialog", { name: t("agenda.add") })).getByRole("button", { name: t("common.cancel") }));
    const day = (iso: string) => document.querySelector<HTMLButtonElement>(`[data-day="${iso}"]`)!;
    day("2027-03-31").focus();
    // Right to left: the left arrow is the next day.
    await user.keyboard("{ArrowLeft}");
    await waitFor(() => expect(document.activeElement).toBe(day("2027-04-01")));
    expect(screen.getByRole("grid", { name: /أبريل|إبريل/ })).toBeTruthy();
    await user.keyboard("{ArrowUp}");
    await waitFor(() => expect(document.activeElement).toBe(day("2027-03-25")));
  });

  it("keeps the selected day's hearings in its panel when the day lies outside the period drawn", async () => {
    office();
    const user = userEvent.setup();
    // "date" selects the day; the period drawn stays the current month.
    at("/calendar?date=2027-03-04");
    const panel = await screen.findByRole("region", { name: /2027/ });
    await waitFor(() => expect(within(panel).getAllByRole("heading", { level: 3 }).map((heading) => heading.textContent)).toEqual(["مرافعة", "تحضير", "إعلان"]));
    expect(within(panel).queryByText(t("agenda.emptyDay"))).toBeNull();

    // Steps of the period leave the selected day and its hearings where they are.
    await user.click(screen.getByRole("button", { name: t("agenda.nextPeriod") }));
    await user.click(screen.getByRole("button", { name: t("agenda.nextPeriod") }));
    await user.click(screen.getByRole("tab", { name: t("agenda.views.week") }));
    await user.click(screen.getByRole("button", { name: t("agenda.previousPeriod") }));
    expect(within(panel).getAllByRole("heading", { level: 3 })).toHaveLength(3);
    expect(within(panel).getByRole("link", { name: "تجهيز الحافظة" })).toBeTruthy();
  });

  it("names a bounded number of a day's hearings and open tasks in the week view, the day panel all of them", async () => {
    const busy = Array.from({ length: DAY_LINES_HEARINGS + 2 }, (_, i) => hearing({ id: `b${i}`, caseId: "c1", hearingDate: "2027-03-04", hearingTime: `${String(8 + Math.floor(i / 4)).padStart(2, "0")}:${String((i % 4) * 15).padStart(2, "0")}`, location: `قاعة ${i}` }));
    const open = Array.from({ length: DAY_LINES_TASKS + 2 }, (_, i) => task({ id: `o${i}`, title: `مفتوحة ${i}`, dueDate: "2027-03-04" }));
    office()
      .on("hearing_list", busy)
      .on("task_list", [...open, task({ id: "d1", title: "تم", dueDate: "2027-03-04", completed: true })]);
    const user = userEvent.setup();
    at("/calendar?create=hearing&date=2027-03-04");
    await user.click(within(await screen.findByRole("dialog", { name: t("agenda.add") })).getByRole("button", { name: t("common.cancel") }));
    await user.click(screen.getByRole("tab", { name: t("agenda.views.week") }));
    const day = document.querySelector<HTMLElement>('[data-agenda-period=week] [data-day="2027-03-04"]')!;
    const lines = within(day).getAllByText((_, element) => element?.parentElement?.parentElement === day && element.tagName === "SPAN").map((line) => line.textContent);
    expect(lines.filter((line) => line?.includes("قاعة"))).toHaveLength(DAY_LINES_HEARINGS);
    expect(lines.filter((line) => line?.startsWith(t("agenda.task")))).toEqual(open.slice(0, DAY_LINES_TASKS).map((item) => `${t("agenda.task")}: ${item.title}`));
    expect(lines).toContain(t("agenda.moreEvents"));
    expect(lines).toContain(t("agenda.completedTaskCount", { count: 1 }));
    const panel = screen.getByRole("region", { name: /2027/ });
    expect(within(panel).getAllByRole("article")).toHaveLength(busy.length);
    expect(within(panel).getAllByRole("link", { name: /مفتوحة/ })).toHaveLength(open.length);
  });

  it("draws a very busy day's hearings in its panel only where in view, every one reached as the page scrolls, in time order", async () => {
    const count = PANEL_WHOLE * 2 + 20;
    // Listed out of time order: the panel sorts them.
    const busy = Array.from({ length: count }, (_, i) => hearing({ id: `b${i}`, caseId: "c1", hearingDate: "2027-03-04", hearingTime: `${String(8 + (i % 10)).padStart(2, "0")}:${String(Math.floor(i / 10) * 4).padStart(2, "0")}`, location: `قاعة ${i}` }));
    const sorted = [...busy].sort((a, b) => a.hearingTime!.localeCompare(b.hearingTime!)).map((item) => item.id);
    office().on("hearing_list", busy);
    const PANEL = "[role=region] div:has(> article[data-row])";
    // A card of its four lines; every fifth card's place wraps.
    const layout = lay_out_list(PANEL, (card) => (Number(card.dataset.row) % 5 === 4 ? 170 : 150));
    at("/calendar?date=2027-03-04");
    await waitFor(() => expect(document.querySelector(PANEL)).toBeTruthy());
    const drawn = () => Array.from(document.querySelectorAll<HTMLElement>(`${PANEL} > article`), (card) => card.dataset.hearing!);
    expect(drawn().length).toBeLessThan(15);
    expect(document.querySelector(`${PANEL} > article`)!.getAttribute("aria-setsize")).toBe(String(count));
    const seen: string[] = [];
    for (let offset = 0; offset < count * 170; offset += 500) {
      layout.scroll_to(offset);
      for (const id of drawn()) if (!seen.includes(id)) seen.push(id);
    }
    expect(seen).toEqual(sorted);
  });
});

describe("the agenda's list view", () => {
  it.each([
    ["earlier and coming days", [-3, -1, 2], [-3, -2], 3, [2]],
    ["only earlier days", [-4], [], 1, []],
  ])("with %s reads only the coming hearings and the earlier dates, and the earlier hearings once shown", async (_, hearing_days, task_days, count, coming) => {
    const today = today_iso();
    const on = (offset: number) => add_days(today, offset);
    const hearings = hearing_days.map((offset) => hearing({ id: `h${offset}`, caseId: "c1", hearingDate: on(offset) }));
    const shell = office()
      .on("hearing_list", (args: Record<string, unknown>) => {
        const { fromDate, toDate } = args.input as { fromDate?: string; toDate?: string };
        return hearings.filter((h) => (!fromDate || h.hearingDate >= fromDate) && (!toDate || h.hearingDate <= toDate));
      })
      .on("task_list", task_days.map((offset) => task({ id: `t${offset}`, title: `مهمة ${offset}`, dueDate: on(offset) })));
    const user = userEvent.setup();
    at("/calendar");
    await user.click(await screen.findByRole("tab", { name: t("agenda.views.list") }));
    // The earlier days are counted once each, a day of a hearing and a task too.
    const toggle = await screen.findByRole("button", { name: t("agenda.showPast", { count }) });
    const drawn = () => Array.from(document.querySelectorAll<HTMLElement>("[data-agenda-period=list] [data-day]"), (day) => day.dataset.day);
    await waitFor(() => expect(drawn()).toEqual(coming.map(on)));
    if (coming.length === 0) expect(screen.getByText(t("agenda.noUpcoming"))).toBeTruthy();
    const inputs = () => shell.calls_of("hearing_list").map((call) => call.args.input);
    expect(inputs()).toContainEqual({ fromDate: today });
    expect(inputs()).not.toContainEqual({});
    expect(inputs()).not.toContainEqual({ toDate: on(-1) });
    expect(shell.calls_of("hearing_dates").map((call) => call.args.input)).toEqual([{ toDate: on(-1) }]);

    await user.click(toggle);
    const every = [...new Set([...hearing_days, ...task_days])].sort((a, b) => a - b);
    await waitFor(() => expect(drawn()).toEqual(every.map(on)));
    expect(inputs()).toContainEqual({ toDate: on(-1) });
    // The earliest day is drawn with its hearing's line, read with the earlier hearings.
    expect(document.querySelector(`[data-day="${on(hearing_days[0]!)}"]`)!.textContent).toContain(t("agenda.allDay"));
    await user.click(screen.getByRole("button", { name: t("agenda.hidePast") }));
    expect(drawn()).toEqual(coming.map(on));
  });

  it.each<[string, (client: QueryClient) => Promise<unknown>]>([
    ["a hearing's write", (client) => invalidate_after_write(client, { kind: "hearing", caseId: "c1" })],
    ["a permanent deletion", (client) => invalidate_after_write(client, { kind: "permanentDeletion" })],
  ])("shows the earlier days again from the answer held, and reads them again after %s", async (_, write) => {
    const today = today_iso();
    const on = (offset: number) => add_days(today, offset);
    const hearings = [-3, -1, 2].map((offset) => hearing({ id: `h${offset}`, caseId: "c1", hearingDate: on(offset) }));
    const shell = office().on("hearing_list", (args: Record<string, unknown>) => {
      const { fromDate, toDate } = args.input as { fromDate?: string; toDate?: string };
      return hearings.filter((h) => (!fromDate || h.hearingDate >= fromDate) && (!toDate || h.hearingDate <= toDate));
    });
    const client = test_query_client();
    const user = userEvent.setup();
    const earlier_reads = () => shell.calls_of("hearing_list").filter((call) => JSON.stringify(call.args.input) === JSON.stringify({ toDate: on(-1) })).length;
    const show_earlier = async () => {
      await user.click(await screen.findByRole("button", { name: t("agenda.showPast", { count: 2 }) }));
      await waitFor(() => expect(document.querySelector(`[data-agenda-period=list] [data-day="${on(-3)}"]`)).toBeTruthy());
      await waitFor(() => expect(client.isFetching()).toBe(0));
      await after_next_frame();
      await user.click(screen.getByRole("button", { name: t("agenda.hidePast") }));
    };
    at("/calendar", 6, client);
    await user.click(await screen.findByRole("tab", { name: t("agenda.views.list") }));
    await show_earlier();
    // Another view and back: the list is drawn anew, its earlier days from the answer held.
    await user.click(screen.getByRole("tab", { name: t("agenda.views.month") }));
    await user.click(screen.getByRole("tab", { name: t("agenda.views.list") }));
    await show_earlier();
    expect(earlier_reads()).toBe(1);
    await write(client);
    await show_earlier();
    expect(earlier_reads()).toBe(2);
  });

  it("draws a busy week's days where in view, each whole with its lines, every one of the seven as the page scrolls, in order", async () => {
    const week = week_days(today_iso(), 6);
    // Twenty tasks each day: a day as tall as the window.
    const tasks = week.flatMap((day, d) => Array.from({ length: 20 }, (_, i) => task({ id: `w${d}-${i}`, title: `أسبوع ${d}-${i}`, dueDate: day })));
    office().on("hearing_list", []).on("task_list", tasks);
    const LIST = "[data-agenda-period=week] ul:has(> li[data-row])";
    const layout = lay_out_list(LIST, () => 54 + 21 * 22);
    const user = userEvent.setup();
    at("/calendar");
    await user.click(await screen.findByRole("tab", { name: t("agenda.views.week") }));
    await waitFor(() => expect(document.querySelector(LIST)).toBeTruthy());
    const days = () => Array.from(document.querySelectorAll<HTMLElement>(`${LIST} > li [data-day]`), (day) => day.dataset.day!);
    // The two days in view and one beyond.
    expect(days()).toEqual(week.slice(0, 3));
    expect(document.querySelector(`${LIST} > li`)!.getAttribute("aria-setsize")).toBe("7");
    const seen = new Map<string, number>();
    for (let offset = 0; offset < 7 * 520; offset += 300) {
      layout.scroll_to(offset);
      const shown = days();
      expect(shown).toEqual([...shown].sort());
      for (const day of shown) {
        const lines = Array.from(document.querySelectorAll(`${LIST} [data-day="${day}"] span > span`)).filter((line) => line.textContent.includes("أسبوع"));
        seen.set(day, lines.length);
      }
    }
    expect([...seen.keys()].sort()).toEqual(week);
    expect(new Set(seen.values())).toEqual(new Set([20]));
  });

  it("draws the days in view at a time, in date order, every day as the page scrolls to it, and the past on request", async () => {
    const today = today_iso();
    const coming = Array.from({ length: 300 }, (_, i) => task({ id: `c${i}`, title: `قادمة ${i}`, dueDate: add_days(today, i + 1) }));
    const past = Array.from({ length: 5 }, (_, i) => task({ id: `p${i}`, title: `فائتة ${i}`, dueDate: add_days(today, -1 - i) }));
    office().on("hearing_list", []).on("task_list", [...past, ...coming]);
    const LIST = "ul:has(> li[data-row])";
    // A day of one task's line; every seventh day's line wraps.
    const layout = lay_out_list(LIST, (row) => (Number(row.dataset.row) % 7 === 6 ? 98 : 76));
    const user = userEvent.setup();
    at("/calendar");
    await user.click(await screen.findByRole("tab", { name: t("agenda.views.list") }));
    await waitFor(() => expect(document.querySelector(LIST)).toBeTruthy());
    const days = () => Array.from(document.querySelectorAll<HTMLElement>(`${LIST} > li [data-day]`), (day) => day.dataset.day!);
    const first = days();
    expect(first.length).toBeLessThan(30);
    expect(first).toEqual(coming.slice(0, first.length).map((item) => item.dueDate));
    expect(document.querySelector(`${LIST} > li`)!.getAttribute("aria-setsize")).toBe("300");
    const seen = new Set<string>();
    for (let offset = 0; offset < 300 * 90; offset += 600) {
      layout.scroll_to(offset);
      const shown = days();
      expect(shown).toEqual([...shown].sort());
      shown.forEach((day) => seen.add(day));
    }
    expect(seen.size).toBe(300);

    layout.scroll_to(0);
    await user.click(screen.getByRole("button", { name: t("agenda.showPast", { count: 5 }) }));
    expect(document.querySelector(`${LIST} > li`)!.getAttribute("aria-setsize")).toBe("305");
    expect(days()[0]).toBe(add_days(today, -5));
  });
});
