import { describe, expect, it } from "vitest";
import { act, configure, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { invalidate_after_write } from "@/lib/commands/cache";
import type { DashboardSummary } from "@/lib/commands/types";
import { add_days, today_iso } from "@/lib/format/dates";
import { i18n } from "@/lib/i18n";
import { install_fake_shell } from "@/testing/fake-shell";
import { lay_out_list } from "@/testing/list-layout";
import { render_at } from "@/testing/render";
import { PATIENT, case_item, client_item, hearing, task } from "@/testing/schedule-fixtures";
import { TodayPage } from "./today-page";

configure({ asyncUtilTimeout: PATIENT.timeout });
const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const today = today_iso();

function summary(fields: Partial<DashboardSummary> = {}): DashboardSummary {
  return { todayHearings: [], todayTasks: [], overdueTasks: [], upcomingHearings: [], ...fields };
}

function office(data: DashboardSummary, cases = [case_item({ id: "c1", internalNumber: "7/2027" })], clients = [client_item({ id: "k1", fullName: "منى عادل" })]) {
  return install_fake_shell().on("dashboard_get_summary", data).on("case_list", cases).on("client_list", clients).on("task_complete", (args: Record<string, unknown>) => task({ id: String(args.id), completed: true }));
}

function tile(label: string): HTMLElement {
  return screen.getByRole("link", { name: new RegExp(label) });
}

describe("Today", () => {
  it("counts hearings up to 7 days ahead, lists the first 8 later ones and never today's among them", async () => {
    const ahead = [0, 1, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16];
    const shell = office(summary({ upcomingHearings: ahead.map((days) => hearing({ id: `d${days}`, caseId: "c1", hearingDate: add_days(today, days), hearingType: `نوع ${days}` })) }));
    render_at("/", <TodayPage />);
    const upcoming = (await screen.findByRole("heading", { name: t("dashboard.upcomingHearings") })).closest("div")!.parentElement!;
    expect(within(tile(t("dashboard.stats.weekAhead"))).getByText("3")).toBeTruthy();
    const listed = within(upcoming).getAllByRole("link", { name: /نوع/ }).map((link) => link.textContent);
    expect(listed).toEqual(["نوع 1", "نوع 3", "نوع 7", "نوع 8", "نوع 9", "نوع 10", "نوع 11", "نوع 12"]);
    expect(within(upcoming).getByText(t("dashboard.tomorrow"))).toBeTruthy();
    expect(within(upcoming).getByText(t("dashboard.inDays", { count: 8 }))).toBeTruthy();
    // The lookups include archived records.
    expect(shell.calls_of("case_list")[0]?.args.input).toEqual({ includeArchived: true });
    expect(shell.calls_of("client_list")[0]?.args.input).toEqual({ includeArchived: true });
  });

  it.each([
    ["ar", 3, "متأخرة 3 أيام"],
    ["ar", 2, "متأخرة يومين"],
    ["ar", 11, "متأخرة 11 يومًا"],
    ["en", 3, "3 days overdue"],
    ["en", 1, "1 day overdue"],
  ])("in %s a task due %i days ago reads %j", async (language, days, text) => {
    await i18n.changeLanguage(language);
    office(summary({ overdueTasks: [task({ id: "t1", dueDate: add_days(today, -days) })] }));
    render_at("/", <TodayPage />);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(tile(i18n.t("dashboard.stats.overdue")).dataset.tone).toBe("danger");
  });

  it("names the client of an archived client's task and locks the task of an archived case", async () => {
    office(
      summary({
        todayTasks: [
          task({ id: "t1", title: "موكل مؤرشف", clientId: "k2" }),
          task({ id: "t2", title: "قضية مؤرشفة", caseId: "c2" }),
          task({ id: "t3", title: "قضية جارية", caseId: "c1" }),
          task({ id: "t4", title: "قضية غير معروفة", caseId: "c9" }),
        ],
      }),
      [case_item({ id: "c1", internalNumber: "7/2027" }), case_item({ id: "c2", internalNumber: "8/2027", archivedAt: "2027-01-02T00:00:00Z" })],
      [client_item({ id: "k1" }), client_item({ id: "k2", fullName: "سعيد حسن", archivedAt: "2027-01-02T00:00:00Z" })],
    );
    render_at("/", <TodayPage />);
    const row = (title: string) => (screen.getByRole("link", { name: title }).closest("li") as HTMLElement);
    await screen.findByRole("link", { name: "موكل مؤرشف" });
    expect(row("موكل مؤرشف").textContent).toContain("سعيد حسن");
    const box = (title: string) => within(row(title)).getByRole("checkbox") as HTMLInputElement;
    expect([box("موكل مؤرشف").disabled, box("قضية مؤرشفة").disabled, box("قضية جارية").disabled, box("قضية غير معروفة").disabled]).toEqual([false, true, false, true]);
    // The archived client is no row of the clients register.
    expect(screen.queryByRole("link", { name: "سعيد حسن" })).toBeNull();
  });

  it("completes a task with one click and reads the summary again; a failure says so", async () => {
    const shell = office(summary({ todayTasks: [task({ id: "t1", title: "اتصال بالموكل", caseId: "c1" })] }));
    const user = userEvent.setup();
    render_at("/", <TodayPage />);
    await user.click(await screen.findByRole("checkbox", { name: t("tasks.completeAria", { title: "اتصال بالموكل" }) }));
    await waitFor(() => expect(shell.calls_of("dashboard_get_summary").length).toBe(2));
    expect(shell.calls_of("task_complete")[0]?.args).toEqual({ id: "t1" });
    expect(shell.calls_of("dashboard_get_summary")[0]?.args).toEqual({ today });

    shell.on("task_complete", () => {
      throw { code: "CASE_ARCHIVED", message: "x", details: null, diagnostic: null };
    });
    await user.click(screen.getByRole("checkbox", { name: t("tasks.completeAria", { title: "اتصال بالموكل" }) }));
    expect(await screen.findByText(t("tasks.statusError"))).toBeTruthy();
  });

  it("shows one load error for any failed query and retries all three", async () => {
    const shell = office(summary()).on("case_list", () => {
      throw { code: "OPERATION_FAILED", message: "x", details: null, diagnostic: null };
    });
    const user = userEvent.setup();
    render_at("/", <TodayPage />);
    expect(await screen.findByText(t("dashboard.loadError"))).toBeTruthy();
    shell.on("case_list", []);
    await user.click(screen.getByRole("button", { name: t("app.retry") }));
    expect(await screen.findByText(t("cases.empty"))).toBeTruthy();
    expect(shell.calls_of("dashboard_get_summary")).toHaveLength(2);
    expect(within(tile(t("dashboard.stats.hearingsToday"))).getByText("0")).toBeTruthy();
  });

  it("draws thousands of overdue tasks a boxful at a time, in the summary's order, every one reachable by scrolling", async () => {
    const count = 2600;
    const overdue = Array.from({ length: count }, (_, i) => task({ id: `t${i}`, title: `مهمة ${i}`, dueDate: add_days(today, -(count - i)) }));
    const shell = office(summary({ overdueTasks: overdue }));
    const user = userEvent.setup();
    render_at("/", <TodayPage />);
    const panel = (await screen.findByRole("heading", { name: t("dashboard.attentionTitle") })).closest("div")!.parentElement!;
    const list = within(panel).getByRole("list");
    const box = list.parentElement!;
    const drawn = () => within(list).getAllByRole("listitem");
    const positions = () => drawn().map((row) => Number(row.getAttribute("aria-posinset")));
    const titles = () => drawn().map((row) => within(row).getByRole("link").textContent);

    expect(within(tile(t("dashboard.stats.overdue"))).getByText((2600).toLocaleString("en"))).toBeTruthy();
    expect(drawn().length).toBeLessThan(30);
    expect(drawn().every((row) => row.getAttribute("aria-setsize") === String(count))).toBe(true);
    expect(titles().slice(0, 3)).toEqual(["مهمة 0", "مهمة 1", "مهمة 2"]);

    // Focus on the second row, then to the end of the box: the focused row
    // stays drawn (first, in its place), the last rows follow in order.
    within(drawn()[1]!).getByRole("link").focus();
    box.scrollTop = count * 64;
    fireEvent.scroll(box);
    const last = await within(list).findByRole("link", { name: `مهمة ${count - 1}` });
    expect(last.closest("li")!.textContent).toContain(t("dashboard.overdueDays", { count: 1 }));
    expect(positions()[0]).toBe(2);
    const tail = positions().slice(1);
    expect(tail).toEqual(Array.from({ length: tail.length }, (_, i) => count - tail.length + 1 + i));
    expect(document.activeElement?.textContent).toBe("مهمة 1");

    // Once the focus leaves, only the rows in view are drawn; one of them is ticked.
    await user.click(within(last.closest("li")!).getByRole("checkbox"));
    expect(positions()[0]).toBeGreaterThan(2);
    await waitFor(() => expect(shell.calls_of("task_complete")[0]?.args).toEqual({ id: `t${count - 1}` }));
  });

  it("shows a completion and a client's new name once the write's refetches are answered", async () => {
    let done = false;
    const open = task({ id: "t1", title: "مكالمة", clientId: "k1", dueDate: add_days(today, -2) });
    const shell = office(summary({ overdueTasks: [open] })).on("dashboard_get_summary", () => summary({ overdueTasks: done ? [] : [open] }));
    shell.on("task_complete", () => {
      done = true;
      return { ...open, completed: true };
    });
    const user = userEvent.setup();
    const { client } = render_at("/", <TodayPage />);
    const row = await screen.findByRole("link", { name: "مكالمة" });
    expect(row.closest("li")!.textContent).toContain("منى عادل");

    shell.on("client_list", [client_item({ id: "k1", fullName: "منى عادل حسن" })]);
    await invalidate_after_write(client, { kind: "clientOrPowerOfAttorney" });
    await waitFor(() => expect(screen.getByRole("link", { name: "مكالمة" }).closest("li")!.textContent).toContain("منى عادل حسن"));

    await user.click(screen.getByRole("checkbox", { name: t("tasks.completeAria", { title: "مكالمة" }) }));
    await waitFor(() => expect(screen.queryByRole("link", { name: "مكالمة" })).toBeNull());
    expect(screen.queryByRole("heading", { name: t("dashboard.attentionTitle") })).toBeNull();
    expect(within(tile(t("dashboard.stats.overdue"))).getByText("0")).toBeTruthy();
  });

  it("draws a busy day's hearings and tasks a screenful at a time, each in order, every one reachable by scrolling the page", async () => {
    const count = 300;
    const time = (i: number) => `${String(8 + Math.floor(i / 60)).padStart(2, "0")}:${String(i % 60).padStart(2, "0")}`;
    // The summary's hearings out of order: the panel draws them by time.
    const hearings = Array.from({ length: count }, (_, i) => hearing({ id: `h${i}`, caseId: "c1", hearingDate: today, hearingTime: time(count - 1 - i), hearingType: `جلسة ${count - 1 - i}` }));
    const tasks = Array.from({ length: count }, (_, i) => task({ id: `t${i}`, title: `مهمة ${i}`, dueDate: today, caseId: "c1" }));
    office(summary({ todayHearings: hearings, todayTasks: tasks }));
    // Both lists start at the page's top, as the two panels side by side do.
    const LIST = "ul:has(> li[data-row])";
    const layout = lay_out_list(LIST, (row) => (row.querySelector("input[type=checkbox]") ? 52 : Number(row.dataset.row) % 7 === 0 ? 92 : 72));
    render_at("/", <TodayPage />);
    await screen.findByRole("link", { name: "مهمة 0" });
    const lists = () => Array.from(document.querySelectorAll<HTMLElement>(LIST));
    const drawn = (list: HTMLElement) => Array.from(list.children, (row) => Number(row.getAttribute("aria-posinset")) - 1);
    const [hearing_list, task_list] = lists();
    expect(lists()).toHaveLength(2);
    for (const list of [hearing_list!, task_list!]) {
      expect(drawn(list).length).toBeLessThan(40);
      expect(list.firstElementChild!.getAttribute("aria-setsize")).toBe(String(count));
    }
    expect(within(tile(t("dashboard.stats.tasksToday"))).getByText(String(count))).toBeTruthy();
    const seen = [new Set<number>(), new Set<number>()];
    for (let offset = 0; offset < count * 92; offset += 400) {
      layout.scroll_to(offset);
      [hearing_list!, task_list!].forEach((list, which) => {
        const rows = drawn(list);
        expect(rows).toEqual([...rows].sort((a, b) => a - b));
        rows.forEach((row) => seen[which]!.add(row));
      });
    }
    expect(seen.map((rows) => rows.size)).toEqual([count, count]);
    // The last rows of each, in their order: the latest hearing, the summary's last task.
    expect(within(hearing_list!).getByRole("link", { name: `جلسة ${count - 1}` }).closest("li")!.getAttribute("aria-posinset")).toBe(String(count));
    expect(within(task_list!).getByRole("link", { name: `مهمة ${count - 1}` }).closest("li")!.getAttribute("aria-posinset")).toBe(String(count));
  });

  it("draws a day of a few dozen tasks whole, and keeps the focused row when the day grows past that", async () => {
    const day = (count: number) => Array.from({ length: count }, (_, i) => task({ id: `t${i}`, title: `مهمة ${i}`, dueDate: today, caseId: "c1" }));
    let tasks = day(60);
    const shell = office(summary()).on("dashboard_get_summary", () => summary({ todayTasks: tasks }));
    const LIST = "ul:has(> li[data-row])";
    lay_out_list(LIST, () => 52);
    const { client } = render_at("/", <TodayPage />);
    await screen.findByRole("link", { name: "مهمة 59" });
    const rows = () => document.querySelector(LIST)!.children;
    expect(rows()).toHaveLength(60);
    const box = screen.getByRole("checkbox", { name: t("tasks.completeAria", { title: "مهمة 2" }) });
    act(() => box.focus());

    tasks = day(400);
    await invalidate_after_write(client, { kind: "taskCompletion" });
    await waitFor(() => expect(rows()[0]!.getAttribute("aria-setsize")).toBe("400"));
    expect(rows().length).toBeLessThan(40);
    expect(screen.getByRole("checkbox", { name: t("tasks.completeAria", { title: "مهمة 2" }) })).toBe(box);
    expect(document.activeElement).toBe(box);
    expect(shell.calls_of("dashboard_get_summary")).toHaveLength(2);
  });
});
