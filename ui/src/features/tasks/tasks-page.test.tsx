import { describe, expect, it } from "vitest";
import { act, configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { add_days, today_iso } from "@/lib/format/dates";
import { i18n } from "@/lib/i18n";
import { install_fake_shell } from "@/testing/fake-shell";
import { lay_out_list } from "@/testing/list-layout";
import { invalidate_after_write, type WriteOperation } from "@/lib/commands/cache";
import { render_at, test_query_client } from "@/testing/render";
import { PATIENT, case_detail, case_item, client_item, task } from "@/testing/schedule-fixtures";
import { TasksPage } from "./tasks-page";

configure({ asyncUtilTimeout: PATIENT.timeout });
const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const today = today_iso();

const CASES = [case_item({ id: "c1", internalNumber: "7/2027", clientNames: ["منى عادل"] }), case_item({ id: "c2", internalNumber: "8/2027", archivedAt: "2027-01-02T00:00:00Z" })];
const CLIENTS = [client_item({ id: "k1", fullName: "منى عادل" }), client_item({ id: "k2", fullName: "سعيد حسن", archivedAt: "2027-01-02T00:00:00Z" })];
const TASKS = [
  task({ id: "t1", title: "متأخرة", dueDate: add_days(today, -1), caseId: "c1" }),
  task({ id: "t2", title: "اليوم", dueDate: today, clientId: "k1" }),
  task({ id: "t3", title: "مكتملة", dueDate: add_days(today, 5), completed: true }),
  task({ id: "t4", title: "قضية مؤرشفة", dueDate: add_days(today, 2), caseId: "c2" }),
];

function office() {
  return install_fake_shell()
    .on("task_list", TASKS)
    .on("case_list", CASES)
    .on("client_list", CLIENTS)
    .on("case_get", (args: Record<string, unknown>) => case_detail({ id: String(args.id), clients: [{ clientId: "k1", fullName: "منى عادل", internalNumber: "C-1", legalCapacity: null, powerOfAttorneyId: null, powerOfAttorney: null, notes: null }] }))
    .on("task_create", (args: Record<string, unknown>) => task({ id: "new", ...(args.input as object) }))
    .on("task_update", (args: Record<string, unknown>) => task({ id: "t2", ...(args.input as object) }))
    .on("task_reopen", (args: Record<string, unknown>) => task({ id: String(args.id), completed: false }));
}

const row = (title: string) => screen.getByRole("button", { name: title }).closest("li") as HTMLElement;

describe("tasks screen", () => {
  it("shows each task's status and locks the tasks of archived cases", async () => {
    const shell = office();
    render_at("/tasks?view=ALL", <TasksPage />);
    await screen.findByRole("button", { name: "متأخرة" });
    expect(["متأخرة", "اليوم", "مكتملة", "قضية مؤرشفة"].map((title) => within(row(title)).getAllByText(/./).at(-2)?.textContent)).toEqual([
      t("tasks.overdue"),
      t("tasks.today"),
      t("tasks.completed"),
      t("tasks.upcoming"),
    ]);
    const locked = row("قضية مؤرشفة");
    expect((within(locked).getByRole("checkbox") as HTMLInputElement).disabled).toBe(true);
    expect((within(locked).getByRole("button", { name: "قضية مؤرشفة" }) as HTMLButtonElement).disabled).toBe(true);
    expect((within(locked).getByRole("button", { name: t("tasks.deleteAria", { title: "قضية مؤرشفة" }) }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(row("متأخرة")).getByText((text) => text.includes("7/2027"))).toBeTruthy();
    // No filter, no filter field in the list's input.
    expect(shell.calls_of("task_list")[0]?.args.input).toEqual({ view: "ALL", referenceDate: today });
  });

  it("opens a named task on the All view whatever the view asked, and never a locked one", async () => {
    office();
    const { unmount } = render_at("/tasks?view=OVERDUE&task=t2", <TasksPage />);
    expect(await screen.findByRole("dialog", { name: t("tasks.details") })).toBeTruthy();
    expect(screen.getByRole("tab", { name: t("tasks.views.ALL"), hidden: true }).getAttribute("aria-selected")).toBe("true");
    unmount();

    render_at("/tasks?task=t4", <TasksPage />);
    // The named task is decided in the render that first knows its case: the
    // one that draws its row locked. A dialog opened then would be drawn with it.
    await waitFor(() => expect((within(row("قضية مؤرشفة")).getByRole("checkbox") as HTMLInputElement).disabled).toBe(true));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("tells of a named task that is gone until dismissed", async () => {
    office();
    const user = userEvent.setup();
    render_at("/tasks?task=missing", <TasksPage />);
    expect(await screen.findByText(t("tasks.recordUnavailable"))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("tasks.dismissUnavailable") }));
    expect(screen.queryByText(t("tasks.recordUnavailable"))).toBeNull();
  });

  it("opens the new-task dialog from the address once, on its date, and removes create and date", async () => {
    const shell = office();
    const user = userEvent.setup();
    render_at("/tasks?create=task&date=2027-03-04&view=UPCOMING", <TasksPage />);
    const dialog = await screen.findByRole("dialog", { name: t("tasks.add") });
    await waitFor(() => expect(window.location.search).toBe("?view=UPCOMING"));
    expect((within(dialog).getByLabelText((text) => text.startsWith(t("tasks.dueDate")), { selector: "input" }) as HTMLInputElement).value).toBe("04/03/2027");
    await user.type(within(dialog).getByLabelText((text) => text.startsWith(t("tasks.task")), { selector: "input" }), "تقديم مذكرة");
    await user.click(within(dialog).getByRole("button", { name: t("tasks.save") }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(shell.calls_of("task_create")[0]?.args.input).toEqual({ title: "تقديم مذكرة", dueDate: "2027-03-04" });
  });

  it("says when the case list failed instead of silently locking every case's task", async () => {
    office().on("case_list", () => {
      throw { code: "OPERATION_FAILED", message: "x", details: null, diagnostic: null };
    });
    render_at("/tasks?view=ALL", <TasksPage />);
    expect(await screen.findByText(t("records.sectionLoadError", { section: t("cases.title") }))).toBeTruthy();
  });

  it("reopens a completed task with one click; a failure shows its fixed text", async () => {
    const shell = office();
    const user = userEvent.setup();
    render_at("/tasks?view=ALL", <TasksPage />);
    await user.click(await screen.findByRole("checkbox", { name: t("tasks.reopenAria", { title: "مكتملة" }) }));
    await waitFor(() => expect(shell.calls_of("task_reopen")).toHaveLength(1));
    await waitFor(() => expect(shell.calls_of("task_list").length).toBeGreaterThan(1));
    shell.on("task_reopen", () => {
      throw { code: "TASK_NOT_FOUND", message: "x", details: null, diagnostic: null };
    });
    await user.click(screen.getByRole("checkbox", { name: t("tasks.reopenAria", { title: "مكتملة" }) }));
    expect(await screen.findByText(t("tasks.statusError"))).toBeTruthy();
  });
});

describe("tasks screen's views shown again", () => {
  const reads = (shell: ReturnType<typeof office>, view: string, filter: Record<string, string> = {}) =>
    shell.calls_of("task_list").filter((call) => JSON.stringify(call.args.input) === JSON.stringify({ view, referenceDate: today, ...filter })).length;
  const show = async (user: ReturnType<typeof userEvent.setup>, view: string) => {
    await user.click(screen.getByRole("tab", { name: t(`tasks.views.${view}`) }));
    await screen.findByRole("heading", { name: t(`tasks.views.${view}`) });
  };

  it("draws a view shown again from its held answer, and reads it again once a task write marked it stale", async () => {
    const shell = office().on("task_complete", (args: Record<string, unknown>) => task({ id: String(args.id), completed: true }));
    const user = userEvent.setup();
    render_at("/tasks?view=ALL", <TasksPage />);
    await screen.findByRole("button", { name: "متأخرة" });
    await show(user, "TODAY");
    await show(user, "ALL");
    await screen.findByRole("button", { name: "متأخرة" });
    expect([reads(shell, "ALL"), reads(shell, "TODAY")]).toEqual([1, 1]);

    shell.on("task_list", TASKS.map((item) => (item.id === "t1" ? { ...item, completed: true, completedAt: `${today}T09:00:00Z` } : item)));
    await user.click(screen.getByRole("checkbox", { name: t("tasks.completeAria", { title: "متأخرة" }) }));
    // The screen shows the write's change, and the view not shown is read again when it is.
    await waitFor(() => expect(within(row("متأخرة")).getByText(t("tasks.completed"))).toBeTruthy());
    expect(reads(shell, "ALL")).toBe(2);
    await show(user, "TODAY");
    await waitFor(() => expect(reads(shell, "TODAY")).toBe(2));
  });

  // A write on the view of every task: the task list before it, the click
  // (and the write's answer), what the screen then shows, and whether every
  // task is read again (only where the held list could differ from the
  // answer read again: it is in order of due date and title, and the back end
  // orders the tasks of one day and title by their completion).
  const done = (item: (typeof TASKS)[number]) => ({ ...item, completed: true, completedAt: `${today}T09:00:00Z`, updatedAt: `${today}T09:00:00Z` });
  const TWIN = task({ id: "t5", title: "متأخرة", dueDate: add_days(today, -1) });
  const tick = (title: string) => (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("checkbox", { name: t("tasks.completeAria", { title }) }));
  it.each<[string, (typeof TASKS)[number][], (typeof TASKS)[number][], (user: ReturnType<typeof userEvent.setup>) => Promise<void>, () => void, number]>([
    ["a task ticked off keeps its place", TASKS, TASKS.map((item) => (item.id === "t1" ? done(item) : item)), tick("متأخرة"), () => expect(within(row("متأخرة")).getByText(t("tasks.completed"))).toBeTruthy(), 1],
    [
      "a task reopened keeps its place",
      TASKS,
      TASKS.map((item) => (item.id === "t3" ? { ...item, completed: false, completedAt: null } : item)),
      (user) => user.click(screen.getByRole("checkbox", { name: t("tasks.reopenAria", { title: "مكتملة" }) })),
      () => expect(screen.getByRole("checkbox", { name: t("tasks.completeAria", { title: "مكتملة" }) })).toBeTruthy(),
      1,
    ],
    [
      "a task deleted leaves its place",
      TASKS,
      TASKS.filter((item) => item.id !== "t2"),
      async (user) => {
        await user.click(screen.getByRole("button", { name: t("tasks.deleteAria", { title: "اليوم" }) }));
        await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: t("tasks.deleteTitle") }));
      },
      () => expect(screen.queryByRole("button", { name: "اليوم" })).toBeNull(),
      1,
    ],
    [
      "a task beside another of its day and title is read again",
      [TASKS[0]!, TWIN, ...TASKS.slice(1)],
      [TWIN, done(TASKS[0]!), ...TASKS.slice(1)],
      (user) => user.click(screen.getAllByRole("checkbox", { name: t("tasks.completeAria", { title: "متأخرة" }) })[0]!),
      () => expect(screen.getAllByRole("checkbox", { name: t("tasks.completeAria", { title: "متأخرة" }) }).map((box) => box.closest("li")?.dataset.row)).toEqual(["0"]),
      2,
    ],
  ])("%s: the view on screen shows it, and a view held is read again when shown", async (_, before, after, write, shows, all_reads) => {
    const shell = office()
      .on("task_list", before)
      .on("task_complete", (args: Record<string, unknown>) => after.find((item) => item.id === args.id))
      .on("task_reopen", (args: Record<string, unknown>) => after.find((item) => item.id === args.id))
      .on("task_delete", null);
    const user = userEvent.setup();
    render_at("/tasks?view=TODAY", <TasksPage />);
    await screen.findByRole("button", { name: "اليوم" });
    await show(user, "ALL");
    await screen.findByRole("button", { name: "مكتملة" });
    shell.on("task_list", after);
    await write(user);
    await waitFor(shows);
    await waitFor(() => expect(screen.getAllByRole("checkbox").every((box) => !(box as HTMLInputElement).disabled || box.closest("li")?.classList.contains("is-locked"))).toBe(true));
    expect([reads(shell, "ALL"), reads(shell, "TODAY")]).toEqual([all_reads, 1]);
    await show(user, "TODAY");
    await waitFor(() => expect(reads(shell, "TODAY")).toBe(2));
  });

  it("reads a client's tasks again each time they are shown: they follow its cases' clients, which case writes change", async () => {
    const shell = office();
    const user = userEvent.setup();
    render_at("/tasks?view=ALL&client=k1", <TasksPage />);
    await screen.findByRole("button", { name: "متأخرة" });
    await show(user, "TODAY");
    await show(user, "ALL");
    await waitFor(() => expect(reads(shell, "ALL", { clientId: "k1" })).toBe(2));
  });
});

describe("tasks screen's names of cases and clients", () => {
  // The screen opened again (as from Today, which reads the same lists): the
  // lists held are drawn as they are until a write changes them.
  // Each write, what it changes in the answers, what the screen then shows, and
  // how many times each list (cases, clients) has been read by then.
  it.each<[string, WriteOperation, (shell: ReturnType<typeof office>) => void, () => void, number[]]>([
    [
      "a case renumbered",
      { kind: "case", caseId: "c1", clients: [{ clientId: "k1" }] },
      (shell) => shell.on("case_list", [{ ...CASES[0]!, internalNumber: "9/2027" }, CASES[1]]),
      () => expect(within(row("متأخرة")).getByText((text) => text.includes("9/2027"))).toBeTruthy(),
      [2, 1],
    ],
    [
      "a case archived",
      { kind: "case", caseId: "c1", clients: [{ clientId: "k1" }] },
      (shell) => shell.on("case_list", [{ ...CASES[0]!, archivedAt: "2027-02-01T00:00:00Z" }, CASES[1]]),
      () => expect((within(row("متأخرة")).getByRole("checkbox") as HTMLInputElement).disabled).toBe(true),
      [2, 1],
    ],
    [
      "a client renamed",
      { kind: "clientOrPowerOfAttorney" },
      (shell) => shell.on("client_list", [{ ...CLIENTS[0]!, fullName: "منى عادل حسن" }, CLIENTS[1]]),
      () => expect(within(row("اليوم")).getByText((text) => text.includes("منى عادل حسن"))).toBeTruthy(),
      // A client's name is also in its cases' lines.
      [2, 2],
    ],
  ])("draws the lists held when opened again, and reads them again after %s", async (_, write, change, shows, read_after) => {
    const shell = office();
    const client = test_query_client();
    const reads = () => [shell.calls_of("case_list").length, shell.calls_of("client_list").length];
    const open = async () => {
      const screen_shown = render_at("/tasks?view=ALL", <TasksPage />, client);
      await screen.findByRole("button", { name: "متأخرة" });
      await waitFor(() => expect(within(row("متأخرة")).getByText((text) => text.includes("7/2027") || text.includes("9/2027"))).toBeTruthy());
      return screen_shown;
    };
    (await open()).unmount();
    (await open()).unmount();
    expect(reads()).toEqual([1, 1]);

    change(shell);
    await invalidate_after_write(client, write);
    await open();
    await waitFor(shows);
    expect(reads()).toEqual(read_after);
  });
});

describe("task form", () => {
  async function open_new(path = "/tasks") {
    render_at(path, <TasksPage />);
    await userEvent.click(await screen.findByRole("button", { name: t("tasks.add") }));
    return screen.findByRole("dialog", { name: t("tasks.add") });
  }
  const input = (dialog: HTMLElement, label: string) => within(dialog).getByLabelText((text) => text.startsWith(label), { selector: "input" }) as HTMLInputElement;

  it("links a task to a case or a client, never both", async () => {
    const shell = office();
    const user = userEvent.setup();
    const dialog = await open_new();
    await user.type(input(dialog, t("tasks.task")), "متابعة");
    await user.click(within(dialog).getByRole("combobox", { name: t("tasks.client") }));
    await user.click(await within(dialog).findByRole("option", { name: "منى عادل" }));
    await user.click(within(dialog).getByRole("combobox", { name: t("tasks.case") }));
    await user.click(await within(dialog).findByRole("option", { name: /7\/2027/ }));
    expect(input(dialog, t("tasks.client")).disabled).toBe(true);
    expect(await within(dialog).findByText(t("forms.clientFromCase", { names: "منى عادل" }))).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: t("tasks.save") }));
    await waitFor(() => expect(shell.calls_of("task_create")).toHaveLength(1));
    expect(shell.calls_of("task_create")[0]?.args.input).toEqual({ title: "متابعة", dueDate: today, caseId: "c1" });
  });

  it("leaves neither link once the case is cleared, and offers no archived case", async () => {
    const shell = office();
    const user = userEvent.setup();
    const dialog = await open_new();
    await user.type(input(dialog, t("tasks.task")), "متابعة");
    await user.click(within(dialog).getByRole("combobox", { name: t("tasks.case") }));
    expect(within(dialog).queryByRole("option", { name: /8\/2027/ })).toBeNull();
    await user.click(await within(dialog).findByRole("option", { name: /7\/2027/ }));
    await user.click(within(dialog).getByRole("button", { name: t("forms.clearSelection") }));
    expect(input(dialog, t("tasks.client")).disabled).toBe(false);
    await user.click(within(dialog).getByRole("button", { name: t("tasks.save") }));
    await waitFor(() => expect(shell.calls_of("task_create")).toHaveLength(1));
    expect(shell.calls_of("task_create")[0]?.args.input).toEqual({ title: "متابعة", dueDate: today });
  });

  it("starts without a client when the client filter names an archived one", async () => {
    office();
    const dialog = await open_new("/tasks?client=k2");
    expect(input(dialog, t("tasks.client")).value).toBe("");
  });

  it.each([
    ["   ", "", "forms.required"],
    ["متابعة", "31/4/2027", "forms.invalid"],
  ])("refuses the title %j with the date %j", async (title, date, message) => {
    const shell = office();
    const user = userEvent.setup();
    const dialog = await open_new();
    await user.type(input(dialog, t("tasks.task")), title);
    if (date) {
      await user.clear(input(dialog, t("tasks.dueDate")));
      await user.type(input(dialog, t("tasks.dueDate")), date);
    }
    await user.click(within(dialog).getByRole("button", { name: t("tasks.save") }));
    expect(await within(dialog).findByText(t(message))).toBeTruthy();
    expect(shell.calls_of("task_create")).toHaveLength(0);
  });
});

describe("a long view", () => {
  // Four hundred tasks, one a day from today; every tenth title wraps to a second line.
  const MANY = Array.from({ length: 400 }, (_, i) => task({ id: `m${i}`, title: `مهمة ${i + 1}`, dueDate: add_days(today, i) }));
  const LIST = "ul:has(> li[data-row])";
  const height = (row: HTMLElement) => (Number(row.dataset.row) % 10 === 9 ? 93 : 69);

  it("draws a screenful of tasks at a time, in the list's order, and every task as the page scrolls to it", async () => {
    office().on("task_list", MANY);
    const layout = lay_out_list(LIST, height);
    render_at("/tasks?view=ALL", <TasksPage />);
    await screen.findByRole("button", { name: "مهمة 1" });
    const drawn = layout.drawn();
    expect(drawn.length).toBeLessThan(30);
    expect(drawn).toEqual(drawn.map((_, i) => i));
    expect(document.querySelector(LIST)!.firstElementChild!.getAttribute("aria-setsize")).toBe("400");
    const seen = new Set<number>();
    for (let offset = 0; offset < 400 * 72; offset += 500) {
      layout.scroll_to(offset);
      const rows = layout.drawn();
      expect(rows).toEqual([...rows].sort((a, b) => a - b));
      rows.forEach((row) => seen.add(row));
    }
    expect(seen.size).toBe(400);
    expect(screen.getByRole("button", { name: "مهمة 400" })).toBeTruthy();
  });

  it("keeps a focused task's line, and its focus, when the page scrolls far from it", async () => {
    office().on("task_list", MANY);
    const layout = lay_out_list(LIST, height);
    render_at("/tasks?view=ALL", <TasksPage />);
    const box = await screen.findByRole("checkbox", { name: t("tasks.completeAria", { title: "مهمة 2" }) });
    act(() => box.focus());
    layout.scroll_to(300 * 72);
    expect(layout.drawn()[0]).toBe(1);
    expect(layout.drawn()[1]).toBeGreaterThan(250);
    expect(document.activeElement).toBe(box);
  });
});
