import { describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { ExportAction } from "./export-action";
import { ExportAllSection } from "./export-all-section";

const t = (key: string) => i18n.t(key);
const CASE = "22222222-2222-4222-8222-000000000001";

async function open_dialog(user: ReturnType<typeof userEvent.setup>, label: string) {
  await user.click(screen.getByRole("button", { name: label }));
  return screen.findByRole("alertdialog");
}

describe("export action", () => {
  it("exports one case after the warning, names the folder and reveals it", async () => {
    const shell = install_fake_shell()
      .on("export_create", { token: "tok-1", folderName: "Qaderly-export-2026-12-14-1803-case-12~2F2024" })
      .on("export_reveal", null);
    const user = userEvent.setup();
    render_with_client(<ExportAction caseId={CASE} />);
    const dialog = await open_dialog(user, t("exports.caseAction"));
    expect(within(dialog).getByText(t("exports.warningTitle"))).toBeTruthy();
    expect(within(dialog).getByText(t("exports.caseWarning"))).toBeTruthy();

    shell.hold("export_create");
    await user.click(within(dialog).getByRole("button", { name: t("exports.confirm") }));
    const running = await within(dialog).findByRole("button", { name: t("exports.creating") });
    // While it runs nothing starts a second export or closes the dialog.
    expect((running as HTMLButtonElement).disabled).toBe(true);
    expect((within(dialog).getByRole("button", { name: t("common.cancel") }) as HTMLButtonElement).disabled).toBe(true);
    await user.keyboard("{Escape}");
    expect(screen.getByRole("alertdialog")).toBeTruthy();
    expect((screen.getByRole("button", { name: t("exports.caseAction"), hidden: true }) as HTMLButtonElement).disabled).toBe(true);
    shell.release("export_create");

    const status = await screen.findByRole("status");
    expect(status.textContent).toBe(`${t("exports.success")} Qaderly-export-2026-12-14-1803-case-12~2F2024`);
    expect(status.querySelector("bdi")?.getAttribute("dir")).toBe("auto");
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(shell.calls_of("export_create")).toHaveLength(1);
    expect(shell.calls_of("export_create")[0]?.args).toEqual({ caseId: CASE, stamp: expect.stringMatching(/^\d{4}-\d\d-\d\d-\d{4}$/) });

    await user.click(screen.getByRole("button", { name: t("exports.reveal") }));
    await waitFor(() => expect(shell.calls_of("export_reveal")).toHaveLength(1));
    expect(shell.calls_of("export_reveal")[0]?.args).toEqual({ token: "tok-1" });
  });

  it("without a case exports everything; a closed folder dialog shows nothing", async () => {
    const shell = install_fake_shell().on("export_create", () => {
      throw app_error("OPERATION_CANCELLED");
    });
    const user = userEvent.setup();
    render_with_client(<ExportAllSection />);
    expect(screen.getByText(t("exports.description"))).toBeTruthy();
    const dialog = await open_dialog(user, t("exports.allAction"));
    expect(within(dialog).getByText(t("exports.allWarning"))).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: t("exports.confirm") }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(shell.calls_of("export_create")[0]?.args).toMatchObject({ caseId: null });
    expect((screen.getByRole("button", { name: t("exports.allAction") }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ["OPERATION_FAILED", "exports.failed"],
    ["plain text", "exports.failed"],
    ["APP_LOCKED", "errors.APP_LOCKED"],
    ["VALIDATION_FAILED", "errors.VALIDATION_FAILED"],
  ])("a failure (%s) stays in the dialog with %s, and a retry may follow", async (code, text) => {
    let attempts = 0;
    install_fake_shell().on("export_create", () => {
      attempts += 1;
      if (attempts === 1) throw code === "plain text" ? "invalid args `stamp`" : app_error(code);
      return { token: "tok-2", folderName: "Qaderly-export-2026-12-14-1804" };
    });
    const user = userEvent.setup();
    render_with_client(<ExportAction />);
    const dialog = await open_dialog(user, t("exports.allAction"));
    await user.click(within(dialog).getByRole("button", { name: t("exports.confirm") }));
    expect((await within(dialog).findByRole("alert")).textContent).toBe(t(text));
    await user.click(within(dialog).getByRole("button", { name: t("exports.confirm") }));
    expect((await screen.findByRole("status")).textContent).toContain("Qaderly-export-2026-12-14-1804");
  });

  it("a second export replaces the folder name, and a failed reveal says so under it", async () => {
    let n = 0;
    const shell = install_fake_shell()
      .on("export_create", () => {
        n += 1;
        return { token: `tok-${n}`, folderName: `Qaderly-export-2026-12-14-180${n}` };
      })
      .on("export_reveal", () => {
        throw app_error("OPERATION_FAILED");
      });
    const user = userEvent.setup();
    render_with_client(<ExportAction />);
    for (const _ of [1, 2]) {
      const dialog = await open_dialog(user, t("exports.allAction"));
      await user.click(within(dialog).getByRole("button", { name: t("exports.confirm") }));
      await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    }
    expect(screen.getByRole("status").textContent).toContain("Qaderly-export-2026-12-14-1802");
    await user.click(screen.getByRole("button", { name: t("exports.reveal") }));
    expect((await screen.findByRole("alert")).textContent).toBe(t("exports.revealFailed"));
    expect(shell.calls_of("export_reveal")[0]?.args).toEqual({ token: "tok-2" });
    // Pressing the action again clears the last outcome.
    await open_dialog(user, t("exports.allAction"));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("the host can block the action", () => {
    install_fake_shell();
    render_with_client(<ExportAction disabled />);
    expect((screen.getByRole("button", { name: t("exports.allAction") }) as HTMLButtonElement).disabled).toBe(true);
  });
});
