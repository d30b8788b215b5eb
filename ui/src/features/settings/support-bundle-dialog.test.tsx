import { describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { render_with_client } from "@/testing/render";
import { SUPPORT_BUNDLE_INCLUDES, SupportBundleDialog } from "./support-bundle-dialog";

const t = (key: string) => i18n.t(key);
const S = (key: string) => t(`settings.supportBundle.${key}`);

async function open_dialog() {
  const user = userEvent.setup();
  render_with_client(<SupportBundleDialog />);
  await user.click(screen.getByRole("button", { name: S("create") }));
  const dialog = await screen.findByRole("alertdialog");
  return { user, dialog };
}

const main_button = (dialog: HTMLElement, label = S("chooseDestination")) => within(dialog).getByRole("button", { name: label });

describe("the support-bundle dialog", () => {
  it("lists what the bundle holds, saves with the filter label of the page's language and says so", async () => {
    const shell = install_fake_shell().on("support_bundle_save", null);
    const { user, dialog } = await open_dialog();
    expect(dialog.getAttribute("dir")).toBe("rtl");
    const items = within(dialog).getAllByRole("listitem").map((li) => li.textContent);
    expect(items).toEqual(SUPPORT_BUNDLE_INCLUDES.map((item) => S(`includes.${item}`)));
    expect(SUPPORT_BUNDLE_INCLUDES).toEqual(["system", "settings", "schema", "codes", "logs", "readme"]);
    for (const key of ["excludes", "freshFile"]) expect(within(dialog).getByText(S(key))).toBeTruthy();

    await user.click(main_button(dialog));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(shell.calls_of("support_bundle_save").map((c) => c.args)).toEqual([{ filterLabel: "حزمة دعم ZIP" }]);
    expect(screen.getByRole("status").textContent).toBe(S("success"));

    // Opening again hides the earlier success until the next one.
    await user.click(screen.getByRole("button", { name: S("create") }));
    await screen.findByRole("alertdialog");
    expect(screen.queryByRole("status")).toBeNull();
  }, 15_000);

  it("sends the English label in English", async () => {
    await i18n.changeLanguage("en");
    try {
      const shell = install_fake_shell().on("support_bundle_save", null);
      const { user, dialog } = await open_dialog();
      expect(dialog.getAttribute("dir")).toBe("ltr");
      await user.click(main_button(dialog));
      await waitFor(() => expect(shell.calls_of("support_bundle_save")).toHaveLength(1));
      expect(shell.calls_of("support_bundle_save")[0]?.args).toEqual({ filterLabel: "Support bundle ZIP" });
    } finally {
      await i18n.changeLanguage("ar");
    }
  });

  it("while saving: one save, both buttons disabled, and Escape or cancel closes nothing", async () => {
    const shell = install_fake_shell().on("support_bundle_save", null).hold("support_bundle_save");
    const { user, dialog } = await open_dialog();
    await user.click(main_button(dialog));
    const saving = await waitFor(() => main_button(dialog, S("saving")));
    expect((saving as HTMLButtonElement).disabled).toBe(true);
    expect((within(dialog).getByRole("button", { name: t("common.cancel") }) as HTMLButtonElement).disabled).toBe(true);
    expect(dialog.getAttribute("aria-busy")).toBe("true");
    await user.keyboard("{Escape}");
    expect(screen.getByRole("alertdialog")).toBe(dialog);
    await user.click(saving);
    expect(shell.calls_of("support_bundle_save")).toHaveLength(1);
    shell.release("support_bundle_save");
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });

  it("a cancelled save dialog shows nothing and keeps the dialog ready", async () => {
    install_fake_shell().on("support_bundle_save", () => {
      throw app_error("OPERATION_CANCELLED");
    });
    const { user, dialog } = await open_dialog();
    await user.click(main_button(dialog));
    await waitFor(() => expect((main_button(dialog) as HTMLButtonElement).disabled).toBe(false));
    expect(within(dialog).queryByRole("alert")).toBeNull();
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByRole("alertdialog")).toBe(dialog);
  });

  it.each([
    ["OPERATION_FAILED", app_error("OPERATION_FAILED"), () => S("error")],
    ["a plain argument text", "invalid args `filterLabel` for command `support_bundle_save`", () => S("error")],
    ["VALIDATION_FAILED (inside the vault)", app_error("VALIDATION_FAILED"), () => t("errors.VALIDATION_FAILED")],
    ["APP_LOCKED", app_error("APP_LOCKED"), () => t("errors.APP_LOCKED")],
    ["OPERATION_BUSY", app_error("OPERATION_BUSY"), () => t("errors.OPERATION_BUSY")],
  ])("%s shows its text and keeps the dialog open", async (_name, error, text) => {
    install_fake_shell().on("support_bundle_save", () => {
      throw error;
    });
    const { user, dialog } = await open_dialog();
    await user.click(main_button(dialog));
    expect((await within(dialog).findByRole("alert")).textContent).toBe(text());
    expect((main_button(dialog) as HTMLButtonElement).disabled).toBe(false);
    // Cancel closes; the error is gone with the dialog.
    await user.click(within(dialog).getByRole("button", { name: t("common.cancel") }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });
});
