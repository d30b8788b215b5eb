import { describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { FormatProvider, make_format_context } from "@/lib/format/format-context";
import { DateInput } from "./date-input";
import { RecordMultiPicker, RecordPicker, type PickerItem } from "./record-picker";
import { TimeInput } from "./time-input";

function Controlled({ kind, on_value, format = "dd/MM/yyyy" }: { kind: "date" | "time"; on_value: (v: string) => void; format?: "dd/MM/yyyy" | "yyyy-MM-dd" }) {
  const [value, set_value] = useState("");
  const change = (event: { target: { name: string; value: string } }) => {
    set_value(event.target.value);
    on_value(event.target.value);
  };
  return (
    <FormatProvider value={make_format_context("ar", { weekStartsOn: 6, dateFormat: format })}>
      {kind === "date" ? <DateInput name="due" aria-label="due" value={value} onChange={change} /> : <TimeInput name="at" aria-label="at" value={value} onChange={change} />}
    </FormatProvider>
  );
}

describe("DateInput", () => {
  it("reports the ISO date while typing a day-first date and redraws it", async () => {
    const on_value = vi.fn();
    render(<Controlled kind="date" on_value={on_value} />);
    const input = screen.getByLabelText("due") as HTMLInputElement;
    await userEvent.type(input, "٣/١٠/٢٠٢٦");
    expect(on_value).toHaveBeenLastCalledWith("2026-10-03");
    expect(input.value).toBe("03/10/2026");
  });

  it("accepts a loose year-first date only on leaving the field", async () => {
    const on_value = vi.fn();
    render(<Controlled kind="date" on_value={on_value} />);
    const input = screen.getByLabelText("due") as HTMLInputElement;
    await userEvent.type(input, "2026-4-3");
    expect(on_value).toHaveBeenLastCalledWith("2026-4-3");
    fireEvent.blur(input);
    expect(on_value).toHaveBeenLastCalledWith("2026-04-03");
    expect(input.value).toBe("03/04/2026");
  });
});

describe("TimeInput", () => {
  it("reports the typed text while focused and HH:MM on leaving", async () => {
    const on_value = vi.fn();
    render(<Controlled kind="time" on_value={on_value} />);
    const input = screen.getByLabelText("at") as HTMLInputElement;
    await userEvent.type(input, "3");
    expect(on_value).toHaveBeenLastCalledWith("3");
    fireEvent.blur(input);
    expect(on_value).toHaveBeenLastCalledWith("15:00");
    expect(input.value).toMatch(/^3:00/);
  });
});

const CLIENTS: PickerItem[] = [
  { value: "1", label: "أحمد علي", search: "C-1 01001234567" },
  { value: "2", label: "مدرسة النور", search: "C-2" },
  { value: "3", label: "سارة", search: "C-3", disabled: true },
  { value: "", label: "بلا رقم" },
];

describe("record pickers", () => {
  it("filters with folded Arabic and phone digits and reports the choice", async () => {
    const change = vi.fn();
    render(<RecordPicker name="client" aria-label="client" items={CLIENTS} value="" onChange={change} />);
    const input = screen.getByLabelText("client");
    await userEvent.type(input, "احمد");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["أحمد علي"]);
    await userEvent.clear(input);
    await userEvent.type(input, "0100 123");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["أحمد علي"]);
    await userEvent.click(screen.getByRole("option"));
    expect(change).toHaveBeenLastCalledWith({ target: { name: "client", value: "1" }, type: "change" });
  });

  it("keeps choice and text on Escape", async () => {
    const change = vi.fn();
    render(<RecordPicker name="client" aria-label="client" items={CLIENTS} value="2" onChange={change} required />);
    const input = screen.getByLabelText("client") as HTMLInputElement;
    expect(input.value).toBe("مدرسة النور");
    await userEvent.type(input, "x");
    await userEvent.keyboard("{Escape}");
    expect(input.value).toBe("مدرسة النور");
    expect(change).not.toHaveBeenCalled();
  });

  it("adds chips, removes them by name and hands typed text to create", async () => {
    const change = vi.fn();
    const create = vi.fn();
    render(<RecordMultiPicker name="clients" aria-label="clients" items={CLIENTS} value={["3", "zz"]} onChange={change} onCreate={create} />);
    expect(screen.getByText("zz")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "إزالة سارة" }));
    expect(change).toHaveBeenLastCalledWith({ target: { name: "clients", value: ["zz"] }, type: "change" });
    await userEvent.type(screen.getByLabelText("clients"), "  منى  ");
    await userEvent.click(screen.getAllByText(/«منى»/)[0]!);
    expect(create).toHaveBeenCalledWith("منى");
  });
});
