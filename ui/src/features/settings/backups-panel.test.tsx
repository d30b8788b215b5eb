import { describe, expect, it } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { backup_age } from "./api/backups";
import { BackupsPanel } from "./backups-panel";

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options);
const DAY = 86_400_000;

describe("backup age", () => {
  const now = Date.parse("2026-01-10T12:00:00Z");
  it.each([
    [undefined, Number.NaN, true],
    [new Date(now - 6 * DAY - 23 * 3_600_000).toISOString(), 6, false],
    [new Date(now - 7 * DAY).toISOString(), 7, true],
  ])("completed %s: %s days, stale %s", (completed, days, stale) => {
    expect(backup_age(completed, now)).toEqual({ days, stale });
  });
});

describe("backups panel", () => {
  it("without a backup advises the first one and hides copy and reveal until one is made", async () => {
    const shell = install_fake_shell()
      .on("backup_latest_successful", null)
      .on("backup_create", "qaderly-2026-01-05-10-00-00-x.qxvbackup");
    const user = userEvent.setup();
    render_with_client(<BackupsPanel />);
    expect(await screen.findByText(t("backups.none"))).toBeTruthy();
    expect(screen.getByText(t("backups.firstAdvice"))).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("backups.saveCopy") })).toBeNull();

    shell.hold("backup_create");
    await user.click(screen.getByRole("button", { name: t("backups.createNow") }));
    const creating = await screen.findByRole("button", { name: t("backups.creating") });
    expect((creating as HTMLButtonElement).disabled).toBe(true);
    await user.click(creating);
    shell.release("backup_create");
    expect(await screen.findByText(t("backups.createSuccess"))).toBeTruthy();
    expect(screen.getByText("qaderly-2026-01-05-10-00-00-x.qxvbackup")).toBeTruthy();
    expect(shell.calls_of("backup_create")).toHaveLength(1);
    expect(shell.calls_of("backup_create")[0]?.args).toEqual({ stamp: expect.stringMatching(/^\d{4}(-\d\d){5}$/) });
    // The latest backup is read again after the create.
    await waitFor(() => expect(shell.calls_of("backup_latest_successful").length).toBeGreaterThan(1));
    expect(screen.getByRole("button", { name: t("backups.saveCopy") })).toBeTruthy();
  });

  it("shows the latest backup, saves a copy and reveals it; a cancelled dialog shows nothing", async () => {
    const shell = install_fake_shell()
      .on("backup_latest_successful", { completedAt: new Date().toISOString(), archiveSizeBytes: 2048 })
      .on("backup_save_copy", "Office.qxvbackup")
      .on("backup_reveal", () => {
        throw app_error("OPERATION_CANCELLED");
      });
    const user = userEvent.setup();
    const { container } = render_with_client(<BackupsPanel />);
    await screen.findByText((text) => text.startsWith(t("backups.latestCompleted", { date: "" }).trim()));
    expect(container.querySelector(".backup-status.is-stale")).toBeNull();
    await user.click(screen.getByRole("button", { name: t("backups.saveCopy") }));
    expect(await screen.findByText(t("backups.saveCopySuccess", { name: "Office.qxvbackup" }))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("backups.reveal") }));
    await waitFor(() => expect(shell.calls_of("backup_reveal")).toHaveLength(1));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows a failed copy and a failed create with the error's text", async () => {
    install_fake_shell()
      .on("backup_latest_successful", { completedAt: "2020-01-01T00:00:00Z", archiveSizeBytes: null })
      .on("backup_save_copy", () => {
        throw app_error("BACKUP_MISSING");
      })
      .on("backup_create", () => {
        throw app_error("BACKUP_CORRUPTED");
      });
    const user = userEvent.setup();
    const { container } = render_with_client(<BackupsPanel />);
    await user.click(await screen.findByRole("button", { name: t("backups.saveCopy") }));
    expect((await screen.findByRole("alert")).textContent).toBe(t("errors.BACKUP_MISSING"));
    expect(container.querySelector(".backup-status.is-stale")).not.toBeNull();
    await user.click(screen.getByRole("button", { name: t("backups.createNow") }));
    await waitFor(() => expect(screen.getAllByRole("alert")).toHaveLength(2));
    expect(screen.getAllByRole("alert")[0]?.textContent).toBe(t("errors.BACKUP_CORRUPTED"));
  });

  it("the restore and check dialogs hold the flow; closing one drops the back end's selection", async () => {
    const shell = install_fake_shell()
      .on("backup_latest_successful", null)
      .on("backup_select_for_restore", { token: "sel", fileName: "office.qxvbackup" })
      .on("backup_prepare_restore", { token: "prep", createdAt: "2026-01-05T10:00:00Z", documentCount: 2, passwordSource: "currentPassword" })
      .on("backup_cancel_restore", null);
    const user = userEvent.setup();
    render_with_client(<BackupsPanel />);
    await user.click(await screen.findByRole("button", { name: t("backups.validate") }));
    const check = await screen.findByRole("dialog");
    expect(check.textContent).toContain(t("backups.validateTitle"));
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    expect(await screen.findByText(t("restoreFrom.preview", { date: expect.anything(), count: 2 }).split(":")[0] ?? "", { exact: false })).toBeTruthy();
    expect(screen.queryByRole("button", { name: t("backups.restoreConfirm") })).toBeNull();
    // The panel's own buttons wait while a dialog is open.
    expect((screen.getByRole("button", { name: t("backups.createNow"), hidden: true }) as HTMLButtonElement).disabled).toBe(true);
    await user.click(screen.getByRole("button", { name: t("common.cancel") }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(shell.calls_of("backup_cancel_restore").length).toBeGreaterThanOrEqual(1);

    await user.click(screen.getByRole("button", { name: t("backups.restore") }));
    expect(await screen.findByText(t("restoreFrom.replaceWarning"))).toBeTruthy();
    await user.click(screen.getByRole("button", { name: t("restoreFrom.chooseFile") }));
    expect(await screen.findByRole("button", { name: t("backups.restoreConfirm") })).toBeTruthy();
    expect(screen.getByText(t("restoreFrom.currentPassword"))).toBeTruthy();
  });

  it("holds the card of the export of every record, blocked while a backup runs and while its check or restore dialog is open", async () => {
    const shell = install_fake_shell()
      .on("backup_latest_successful", null)
      .on("backup_create", "qaderly-2026-01-05-10-00-00-x.qxvbackup")
      .on("backup_cancel_restore", null);
    const user = userEvent.setup();
    // The export belongs to another area: the page hands the card in.
    render_with_client(<BackupsPanel exportAll={(disabled) => <button disabled={disabled}>{t("exports.allAction")}</button>} />);
    await screen.findByText(t("backups.none"));
    const export_button = () => screen.getByRole("button", { name: t("exports.allAction"), hidden: true }) as HTMLButtonElement;
    expect(export_button().disabled).toBe(false);

    shell.hold("backup_create");
    await user.click(screen.getByRole("button", { name: t("backups.createNow") }));
    await screen.findByRole("button", { name: t("backups.creating") });
    expect(export_button().disabled).toBe(true);
    shell.release("backup_create");
    await screen.findByText(t("backups.createSuccess"));
    expect(export_button().disabled).toBe(false);

    for (const opener of ["backups.validate", "backups.restore"]) {
      await user.click(screen.getByRole("button", { name: t(opener) }));
      await screen.findByRole("dialog");
      expect(export_button().disabled).toBe(true);
      await user.click(screen.getByRole("button", { name: t("common.cancel") }));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
      expect(export_button().disabled).toBe(false);
    }
  });
});
