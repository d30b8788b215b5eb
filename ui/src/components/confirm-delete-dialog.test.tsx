import { describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useMutation } from "@tanstack/react-query";
import ar from "@/locales/ar.json";
import { render_with_client } from "@/testing/render";
import { ConfirmDeleteDialog, type ConfirmDeleteDialogProps } from "./confirm-delete-dialog";

interface Deferred {
  resolve: () => void;
  reject: (error: unknown) => void;
}

/** A record list with one row whose removal is asked first; each write waits for the test to answer it. */
function Harness({ failure, on_done, on_error }: { failure: ConfirmDeleteDialogProps<string>["failure"]; on_done: () => void; on_error: (e: unknown) => void }) {
  const [target, set_target] = useState<string | null>("r-1");
  const write = useMutation({ mutationFn: (id: string) => new Promise<void>((resolve, reject) => calls.push({ id, resolve, reject })) });
  return (
    <>
      <button onClick={() => set_target("r-1")}>ask</button>
      <ConfirmDeleteDialog target={target} onClose={() => set_target(null)} write={write} title="حذف السجل" description="لا رجعة فيه" failure={failure} onDone={on_done} onError={on_error} />
    </>
  );
}

let calls: (Deferred & { id: string })[] = [];

function setup(failure: ConfirmDeleteDialogProps<string>["failure"] = "تعذر الحذف") {
  calls = [];
  const on_done = vi.fn();
  const on_error = vi.fn();
  render_with_client(<Harness failure={failure} on_done={on_done} on_error={on_error} />);
  return { on_done, on_error };
}

const confirm_button = () => screen.getAllByRole("button", { name: "حذف السجل" })[0]!;
const cancel_button = () => screen.getByRole("button", { name: ar.common.cancel });

describe("ConfirmDeleteDialog", () => {
  it("runs the write once for its target however often it is pressed, then closes", async () => {
    const { on_done } = setup();
    const dialog = await screen.findByRole("alertdialog", { name: "حذف السجل" });
    expect(dialog.textContent).toContain("لا رجعة فيه");
    fireEvent.click(confirm_button());
    fireEvent.click(confirm_button());
    await waitFor(() => expect((confirm_button() as HTMLButtonElement).disabled).toBe(true));
    expect((cancel_button() as HTMLButtonElement).disabled).toBe(true);
    expect(calls.map((call) => call.id)).toEqual(["r-1"]);

    calls[0]!.resolve();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(on_done).toHaveBeenCalledTimes(1);
  });

  it.each([
    { wording: "a fixed text", failure: "تعذر الحذف", shown: "تعذر الحذف" },
    { wording: "a text from the failure", failure: (error: unknown) => `تعذر: ${String(error)}`, shown: "تعذر: busy" },
  ])("shows $wording when the write fails, stays open and can try again", async ({ failure, shown }) => {
    const { on_done, on_error } = setup(failure);
    await screen.findByRole("alertdialog");
    await userEvent.click(confirm_button());
    calls[0]!.reject("busy");
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(on_error).toHaveBeenCalledWith("busy");
    expect(on_done).not.toHaveBeenCalled();

    await userEvent.click(confirm_button());
    expect(calls).toHaveLength(2);
    calls[1]!.resolve();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(on_done).toHaveBeenCalledTimes(1);
  });

  it("closes on cancel without writing", async () => {
    const { on_done } = setup();
    await screen.findByRole("alertdialog");
    await userEvent.click(cancel_button());
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(calls).toEqual([]);
    expect(on_done).not.toHaveBeenCalled();
  });
});
