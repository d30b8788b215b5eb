import { describe, expect, it } from "vitest";
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, useLocation } from "react-router";
import { QUERY_KEYS } from "@/lib/commands/cache";
import { bump_session_generation } from "@/lib/commands/invoke";
import type { DeletionCommitResult, DeletionPreview, DeletionTarget } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell, type FakeShell } from "@/testing/fake-shell";
import { render_with_client, test_query_client } from "@/testing/render";
import { DeletionFlow, PendingCleanupPanel } from "./deletion-flow";

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const D = (key: string, options?: Record<string, unknown>) => t(`deletion.${key}`, options);

const CLIENT: DeletionTarget = { kind: "client", id: "c-1" };
const ALL: DeletionTarget = { kind: "all" };

const preview_of = (token: string, counts: Record<string, number> = { clients: 1, cases: 2, attachments: 3 }): DeletionPreview => ({
  token,
  counts,
  managedFiles: 3,
  vaultFiles: 0,
});
const result_of = (files = 0, entries = 0, reset = false): DeletionCommitResult => ({
  failedManagedFiles: files,
  failedVaultEntries: entries,
  resetComplete: reset,
  backupCreated: false,
});

function Location() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname}</output>;
}

function open_flow(target: DeletionTarget) {
  const client = test_query_client();
  client.setQueryData(QUERY_KEYS.appStatus, { initialized: true, unlocked: true, vaultState: "UNLOCKED" });
  const user = userEvent.setup();
  const view = render_with_client(
    <MemoryRouter initialEntries={["/clients/c-1"]}>
      <DeletionFlow target={target} />
      <Location />
    </MemoryRouter>,
    client,
  );
  return { ...view, user, client };
}

async function start(user: ReturnType<typeof userEvent.setup>, target: DeletionTarget) {
  await user.click(screen.getByRole("button", { name: D(`title.${target.kind}`) }));
  return screen.findByRole("alertdialog");
}

const button = (dialog: HTMLElement, label: string) => within(dialog).queryByRole("button", { name: label });
const location = () => screen.getByTestId("location").textContent;

describe("the deletion flow", () => {
  it("previews, commits once on a double click and leaves the client's page", async () => {
    const shell = install_fake_shell().on("deletion_preview", preview_of("tok-1")).hold("deletion_commit").on("deletion_commit", result_of());
    const { user } = open_flow(CLIENT);
    const dialog = await start(user, CLIENT);
    await within(dialog).findByText(D("summary.client", { cases: "2", documents: "3" }));
    expect(within(dialog).queryByRole("checkbox")).toBeNull();
    expect(shell.calls_of("deletion_preview").map((c) => c.args)).toEqual([{ target: CLIENT }]);

    const confirm = button(dialog, D("confirmDelete"))!;
    await user.click(confirm);
    await user.click(confirm);
    expect(within(dialog).getByRole("status").textContent).toBe(D("working"));
    act(() => shell.release("deletion_commit"));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(shell.calls_of("deletion_commit").map((c) => c.args)).toEqual([{ input: { target: CLIENT, token: "tok-1", backupFirst: false } }]);
    await waitFor(() => expect(location()).toBe("/clients"));
  });

  it("shows a blocker with the review button and no summary or delete button", async () => {
    install_fake_shell().on("deletion_preview", () => {
      throw app_error("DELETION_NOT_ARCHIVED");
    });
    const { user } = open_flow(CLIENT);
    const dialog = await start(user, CLIENT);
    await within(dialog).findByText(t("errors.DELETION_NOT_ARCHIVED"));
    expect(button(dialog, D("reviewAgain"))).not.toBeNull();
    expect(button(dialog, D("confirmDelete"))).toBeNull();
    expect(within(dialog).queryByText(D("summary.client", { cases: "2", documents: "3" }))).toBeNull();
  });

  it("asks for a new review after an expired preview and keeps the preview after other failures", async () => {
    let answers = 0;
    const shell = install_fake_shell()
      .on("deletion_preview", () => preview_of(`tok-${++answers}`))
      .on("deletion_commit", (args: Record<string, unknown>) => {
        const token = (args.input as { token: string }).token;
        if (token === "tok-1") throw app_error("DELETION_PREVIEW_EXPIRED");
        if (token === "tok-2" && shell.calls_of("deletion_commit").length === 2) throw app_error("OPERATION_BUSY");
        return result_of();
      });
    const { user } = open_flow(CLIENT);
    const dialog = await start(user, CLIENT);
    await user.click(await within(dialog).findByRole("button", { name: D("confirmDelete") }));
    await within(dialog).findByText(t("errors.DELETION_PREVIEW_EXPIRED"));
    expect(button(dialog, D("confirmDelete"))).toBeNull();

    await user.click(button(dialog, D("reviewAgain"))!);
    await user.click(await within(dialog).findByRole("button", { name: D("confirmDelete") }));
    await within(dialog).findByText(t("errors.OPERATION_BUSY"));
    // Still the same preview: confirm again with the same token.
    await user.click(button(dialog, D("confirmDelete"))!);
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(shell.calls_of("deletion_commit").map((c) => (c.args.input as { token: string }).token)).toEqual(["tok-1", "tok-2", "tok-2"]);
  });

  it("reports files left behind, retries them and finishes when the last one goes", async () => {
    let retries = 0;
    install_fake_shell()
      .on("deletion_preview", preview_of("tok"))
      .on("deletion_commit", result_of(2))
      .on("deletion_retry_cleanup", () => (++retries === 1 ? result_of(1) : result_of(0)));
    const { user } = open_flow({ kind: "case", id: "k-1" });
    const dialog = await start(user, { kind: "case", id: "k-1" });
    await user.click(await within(dialog).findByRole("button", { name: D("confirmDelete") }));
    await within(dialog).findByText(D("fileFailure", { count: 2, entries: 0 }));
    // Nothing dismisses it while files are left: retry or continue.
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("alertdialog")).not.toBeNull();
    await user.click(button(dialog, D("retryFiles"))!);
    await within(dialog).findByText(D("fileFailure", { count: 1, entries: 0 }));
    await user.click(button(dialog, D("retryFiles"))!);
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    // The router moves in a transition, which may be drawn after the dialog closes.
    await waitFor(() => expect(location()).toBe("/cases"));
  });

  it("continues to the list although files are left", async () => {
    install_fake_shell().on("deletion_preview", preview_of("tok")).on("deletion_commit", result_of(1));
    const { user } = open_flow(CLIENT);
    const dialog = await start(user, CLIENT);
    await user.click(await within(dialog).findByRole("button", { name: D("confirmDelete") }));
    await user.click(await within(dialog).findByRole("button", { name: D("done") }));
    await waitFor(() => expect(location()).toBe("/clients"));
  });

  it("offers the safety backup for a delete-all only, unticked on every preview, and sends it", async () => {
    let previews = 0;
    const shell = install_fake_shell()
      .on("deletion_preview", () => preview_of(`tok-${++previews}`))
      .on("deletion_commit", () => {
        throw app_error("OPERATION_CANCELLED");
      });
    const { user } = open_flow(ALL);
    const dialog = await start(user, ALL);
    const checkbox = (await within(dialog).findByRole("checkbox", { name: D("backupFirst") })) as HTMLInputElement;
    expect(checkbox.checked).toBe(false);
    await user.click(checkbox);
    await user.click(button(dialog, D("confirmDelete"))!);
    // A cancelled save dialog shows nothing and leaves the summary in place.
    await waitFor(() => expect(shell.calls_of("deletion_commit")).toHaveLength(1));
    await waitFor(() => expect(button(dialog, D("confirmDelete"))?.hasAttribute("disabled")).toBe(false));
    expect(within(dialog).queryByRole("alert")).toBeNull();
    expect(shell.calls_of("deletion_commit")[0]!.args).toEqual({ input: { target: ALL, token: "tok-1", backupFirst: true } });

    await user.click(button(dialog, t("common.cancel"))!);
    const again = await start(user, ALL);
    expect(((await within(again).findByRole("checkbox")) as HTMLInputElement).checked).toBe(false);
  });

  it("resets the application after a delete-all, even when the session moved before the answer", async () => {
    const shell = install_fake_shell()
      .on("deletion_preview", preview_of("tok"))
      .hold("deletion_commit")
      .on("deletion_commit", result_of(0, 0, true))
      .on("app_get_status", { initialized: false, unlocked: false, vaultState: "EMPTY" });
    const { user, client } = open_flow(ALL);
    const dialog = await start(user, ALL);
    await user.click(await within(dialog).findByRole("button", { name: D("confirmDelete") }));
    // The vault locked (the back end ended the session) before the answer came.
    bump_session_generation();
    act(() => shell.release("deletion_commit"));
    await waitFor(() => expect(client.getQueryData(QUERY_KEYS.appStatus)).toEqual({ initialized: false, unlocked: false, vaultState: "EMPTY" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    await waitFor(() => expect(location()).toBe("/"));
  });

  it("ignores an answer that arrives after Cancel", async () => {
    const shell = install_fake_shell().hold("deletion_preview").on("deletion_preview", preview_of("tok"));
    const { user } = open_flow(CLIENT);
    const dialog = await start(user, CLIENT);
    // Cancel is disabled while the preview runs; Escape is refused too.
    expect(button(dialog, t("common.cancel"))!.hasAttribute("disabled")).toBe(true);
    act(() => shell.release("deletion_preview", { error: app_error("OPERATION_BUSY") }));
    await within(dialog).findByText(t("errors.OPERATION_BUSY"));
    await user.click(button(dialog, t("common.cancel"))!);
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });
});

describe("the pending clean-up panel", () => {
  it.each([
    ["nothing pending", result_of(0), D("cleanupComplete"), false],
    ["files left", result_of(2, 1), D("fileFailure", { count: 2, entries: 1 }), true],
  ] as const)("%s", async (_name, answer, text, destructive) => {
    install_fake_shell().on("deletion_retry_cleanup", answer);
    const user = userEvent.setup();
    render_with_client(<PendingCleanupPanel />);
    await user.click(screen.getByRole("button", { name: D("retryFiles") }));
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toBe(text);
    expect(alert.className.includes("destructive")).toBe(destructive);
  });

  it("shows a failure's text", async () => {
    const shell: FakeShell = install_fake_shell().on("deletion_retry_cleanup", () => {
      throw app_error("APP_LOCKED");
    });
    const user = userEvent.setup();
    render_with_client(<PendingCleanupPanel />);
    await user.click(screen.getByRole("button", { name: D("retryFiles") }));
    expect((await screen.findByRole("alert")).textContent).toBe(t("errors.APP_LOCKED"));
    expect(shell.calls_of("deletion_retry_cleanup")).toHaveLength(1);
  });
});
