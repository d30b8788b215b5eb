import { describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useForm } from "react-hook-form";
import ar from "@/locales/ar.json";
import { FormDialog } from "./form-dialog";
import { GuardedForm } from "./guarded-form";
import { useClickGuard } from "./use-click-guard";

function NewRecordDialog({ on_close, submit = () => undefined, registered = false }: { on_close: () => void; submit?: () => unknown; registered?: boolean }) {
  const [open, set_open] = useState(true);
  const form = useForm({ defaultValues: { fullName: "" } });
  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => {
        set_open(next);
        if (!next) on_close();
      }}
      title="موكل جديد"
    >
      <GuardedForm onSubmit={form.handleSubmit(submit)} control={registered ? form.control : undefined}>
        <input aria-label="name" {...form.register("fullName")} />
        <button type="submit">save</button>
        <button type="button" data-draft-cancel>
          cancel
        </button>
      </GuardedForm>
    </FormDialog>
  );
}

async function escape() {
  await userEvent.keyboard("{Escape}");
}

describe("FormDialog guard against losing typed input", () => {
  it.each([false, true])("asks before discarding typed input (form registered: %s)", async (registered) => {
    const on_close = vi.fn();
    render(<NewRecordDialog on_close={on_close} registered={registered} />);
    await userEvent.type(screen.getByLabelText("name"), "أحمد");
    await escape();
    expect(await screen.findByText(ar.forms.discardTitle)).toBeTruthy();
    await waitFor(() => expect(document.activeElement?.textContent).toBe(ar.forms.keepEditing));
    expect(on_close).not.toHaveBeenCalled();

    await userEvent.click(screen.getByText(ar.forms.keepEditing));
    await waitFor(() => expect(screen.queryByText(ar.forms.discardTitle)).toBeNull());
    expect(screen.getByLabelText("name")).toBeTruthy();

    await userEvent.click(screen.getByText("cancel"));
    await userEvent.click(await screen.findByText(ar.forms.discard));
    await waitFor(() => expect(on_close).toHaveBeenCalledTimes(1));
  });

  it.each([false, true])("closes at once without typing or after typing back (form registered: %s)", async (registered) => {
    const on_close = vi.fn();
    const { unmount } = render(<NewRecordDialog on_close={on_close} registered={registered} />);
    await escape();
    await waitFor(() => expect(on_close).toHaveBeenCalledTimes(1));
    unmount();

    const second = vi.fn();
    render(<NewRecordDialog on_close={second} registered={registered} />);
    const input = screen.getByLabelText("name");
    await userEvent.type(input, "x");
    await userEvent.clear(input);
    await escape();
    await waitFor(() => expect(second).toHaveBeenCalledTimes(1));
    expect(screen.queryByText(ar.forms.discardTitle)).toBeNull();
  });

  it("ignores Escape while the save is running, and never closes on an outside click", async () => {
    let finish: () => void = () => undefined;
    const on_close = vi.fn();
    render(<NewRecordDialog on_close={on_close} submit={() => new Promise<void>((resolve) => (finish = resolve))} />);
    await userEvent.type(screen.getByLabelText("name"), "أحمد");
    await userEvent.click(screen.getByText("save"));
    await waitFor(() => expect(document.querySelector('form[aria-busy="true"]')).not.toBeNull());
    await escape();
    expect(screen.queryByText(ar.forms.discardTitle)).toBeNull();
    expect(on_close).not.toHaveBeenCalled();
    await act(async () => finish());
    fireEvent.pointerDown(document.body);
    fireEvent.click(document.body);
    expect(on_close).not.toHaveBeenCalled();
  });
});

// A day of a schedule: its "add" button while it is empty, the rows after the
// save, which arrive only after the dialog has closed (as a refetch does).
function DayWithDialog() {
  const [open, set_open] = useState(false);
  const [rows, set_rows] = useState<string[]>([]);
  const [pending, set_pending] = useState<string | null>(null);
  return (
    <section>
      <button type="button">before</button>
      <div>
        {rows.length === 0 && (
          <div>
            <button type="button" onClick={() => set_open(true)}>
              add
            </button>
          </div>
        )}
        {rows.map((row) => (
          <article key={row}>
            <button type="button">{`edit ${row}`}</button>
          </article>
        ))}
      </div>
      <button type="button" onClick={() => pending && set_rows([pending])}>
        answer arrives
      </button>
      <FormDialog open={open} onOpenChange={set_open} title="جلسة جديدة">
        <GuardedForm
          onSubmit={() => {
            set_pending("hearing");
            set_open(false);
          }}
        >
          <input aria-label="case" />
          <button type="submit">save</button>
        </GuardedForm>
      </FormDialog>
    </section>
  );
}

describe("FormDialog focus", () => {
  it("opens on the form's first field and, after a save that takes its opener away, leaves the focus on the new row", async () => {
    render(<DayWithDialog />);
    const add = screen.getByRole("button", { name: "add" });
    add.focus();
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText("case")));
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(add));
    // The refetched rows replace the empty day and its button.
    act(() => screen.getByRole("button", { name: "answer arrives" }).click());
    expect(add.isConnected).toBe(false);
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "edit hearing" })));
  });
});

describe("GuardedForm", () => {
  it("submits once however often it is sent, and swallows a failure", async () => {
    let finish: () => void = () => undefined;
    const submit = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(
      <GuardedForm onSubmit={submit}>
        <button type="submit">save</button>
      </GuardedForm>,
    );
    const button = screen.getByText("save");
    fireEvent.click(button);
    fireEvent.click(button);
    fireEvent.submit(button.closest("form")!);
    expect(submit).toHaveBeenCalledTimes(1);
    await act(async () => finish());

    submit.mockImplementationOnce(() => Promise.reject(new Error("failed")));
    fireEvent.click(button);
    await waitFor(() => expect(submit).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(button.closest("form")?.getAttribute("aria-busy")).toBe("false"));
  });

  it("does not let a submission reach an outer form", () => {
    const outer = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <div onSubmit={outer}>
        <GuardedForm onSubmit={() => undefined}>
          <button type="submit">save</button>
        </GuardedForm>
      </div>,
    );
    fireEvent.click(screen.getByText("save"));
    expect(outer).not.toHaveBeenCalled();
  });
});

describe("useClickGuard", () => {
  it("starts one operation for two quick clicks", async () => {
    const started = vi.fn();
    let release: () => void = () => undefined;
    function ExportButton() {
      const guard = useClickGuard();
      return (
        <button
          type="button"
          onClick={() =>
            guard((done) => {
              started();
              release = done;
            })
          }
        >
          export
        </button>
      );
    }
    render(<ExportButton />);
    await userEvent.dblClick(screen.getByText("export"));
    expect(started).toHaveBeenCalledTimes(1);
    release();
    await userEvent.click(screen.getByText("export"));
    expect(started).toHaveBeenCalledTimes(2);
  });
});
