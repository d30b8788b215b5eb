import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import * as search from "@/lib/format/search";
import { RecordMultiPicker, RecordPicker, type PickerItem } from "./record-picker";

// jsdom lays nothing out: this stands in for the browser's layout of the
// dropdown. The box (the listbox's parent) shows `BOX_PX` pixels and scrolls
// by `scroll`; the listbox starts 4 px (the box's padding) below the box's
// top, and its options are stacked from there, each after its top margin, one
// line (32 px) tall, or two lines for a label that holds "\n". The browser's
// `scrollIntoView({ block: "nearest" })` scrolls the box as little as brings
// the option into view.
const BOX_PX = 256;
const PAD_PX = 4;
const line_px = (option: Element) => ((option.textContent ?? "").includes("\n") ? 64 : 32);
const box_rect = (top: number, height: number) => ({ top, bottom: top + height, height, left: 0, right: 0, width: 0, x: 0, y: top, toJSON: () => ({}) }) as DOMRect;

function lay_out_dropdown() {
  const layout = { scroll: 0 };
  const is_box = (element: Element) => element.querySelector(":scope > [role=listbox]") !== null;
  const option_top = (option: Element) => {
    let y = PAD_PX - layout.scroll;
    for (const child of Array.from(option.parentElement!.children) as HTMLElement[]) {
      y += Number.parseFloat(child.style.marginTop) || 0;
      if (child === option) return y;
      y += line_px(child);
    }
    return y;
  };
  const original = HTMLElement.prototype.getBoundingClientRect;
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    if (is_box(this)) return box_rect(0, BOX_PX);
    if (this.getAttribute("role") === "listbox") return box_rect(PAD_PX - layout.scroll, 0);
    if (this.getAttribute("role") === "option") return box_rect(option_top(this), line_px(this));
    return original.call(this);
  });
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return is_box(this) ? BOX_PX : 0;
  });
  const scroll_box = (to: number) => {
    layout.scroll = to;
    const box = screen.getByRole("listbox").parentElement!;
    act(() => void box.dispatchEvent(new Event("scroll")));
  };
  Element.prototype.scrollIntoView = function (this: Element) {
    const rect = this.getBoundingClientRect();
    if (rect.top < 0) layout.scroll += rect.top;
    else if (rect.bottom > BOX_PX) layout.scroll += rect.bottom - BOX_PX;
    else return;
    this.closest("[role=listbox]")!.parentElement!.dispatchEvent(new Event("scroll"));
  };
  Element.prototype.scrollBy = function (this: Element, options?: ScrollToOptions | number) {
    layout.scroll += typeof options === "object" ? (options.top ?? 0) : 0;
    this.dispatchEvent(new Event("scroll"));
  } as Element["scrollBy"];
  return { layout, scroll_box };
}

afterEach(() => {
  vi.restoreAllMocks();
  delete (Element.prototype as Partial<Element>).scrollIntoView;
  delete (Element.prototype as Partial<Element>).scrollBy;
});

const cases = (count: number, label = (i: number) => `القضية ${i + 1}`): PickerItem[] => Array.from({ length: count }, (_, i) => ({ value: `c${i + 1}`, label: label(i) }));
const options = () => Array.from(document.querySelectorAll("[role=option]"));
const drawn = () => options().map((option) => Number(option.getAttribute("aria-posinset")) - 1);
const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);

/** The option the text field names as active: it must be in the page, and the one marked selected. */
function active_option(input: HTMLElement) {
  const id = input.getAttribute("aria-activedescendant");
  expect(id).toBeTruthy();
  const option = document.getElementById(id!);
  expect(option?.getAttribute("role")).toBe("option");
  expect(option?.getAttribute("aria-selected")).toBe("true");
  expect(options().filter((o) => o.getAttribute("aria-selected") === "true")).toEqual([option]);
  return option!;
}

describe("a picker of thousands of records", () => {
  it("draws only the options in the box's view and 200 px either side, with the others' space kept", async () => {
    lay_out_dropdown();
    const user = userEvent.setup();
    render(<RecordPicker name="case" aria-label="case" items={cases(5000)} value="" onChange={() => undefined} />);
    await user.click(screen.getByLabelText("case"));
    // The box shows options 0 to 7 (256 px of 32); 200 px below reach to option 14.
    expect(drawn()).toEqual(range(0, 15));
    expect(screen.getAllByRole("option")[0]!.getAttribute("aria-setsize")).toBe("5000");
    expect(screen.getByRole("listbox").style.paddingBottom).toBe(`${32 * (5000 - 15)}px`);
    expect(active_option(screen.getByLabelText("case")).textContent).toBe("القضية 1");
  });

  it("follows the box's scroll to any option, the last included, and chooses the one clicked", async () => {
    const { scroll_box } = lay_out_dropdown();
    const change = vi.fn();
    const user = userEvent.setup();
    render(<RecordPicker name="case" aria-label="case" items={cases(5000)} value="" onChange={change} />);
    await user.click(screen.getByLabelText("case"));
    scroll_box(32 * 2500);
    // In view: options 2,500 to 2,507; 200 px (six options and a part) either side; and the active first one.
    expect(drawn()).toEqual([0, ...range(2493, 2515)]);
    expect(screen.getByRole("option", { name: "القضية 2494" }).style.marginTop).toBe(`${32 * 2493 - 32}px`);
    scroll_box(32 * 5000 + 2 * PAD_PX - BOX_PX);
    expect(drawn().at(-1)).toBe(4999);
    expect(screen.getByRole("listbox").style.paddingBottom).toBe("");
    await user.click(screen.getByRole("option", { name: "القضية 5000" }));
    expect(change).toHaveBeenLastCalledWith({ target: { name: "case", value: "c5000" }, type: "change" });
  });

  it("reaches every option with the arrows, naming a drawn one each time, and chooses the last with Enter", () => {
    lay_out_dropdown();
    const change = vi.fn();
    // Every seventh label wraps to two lines: measured once drawn, the box still follows.
    render(<RecordPicker name="case" aria-label="case" items={cases(120, (i) => (i % 7 === 3 ? `القضية ${i + 1}\nدائرة أولى` : `القضية ${i + 1}`))} value="" onChange={change} />);
    const input = screen.getByLabelText("case");
    fireEvent.focus(input);
    const reached: string[] = [active_option(input).getAttribute("aria-posinset")!];
    for (let i = 1; i < 120; i++) {
      fireEvent.keyDown(input, { key: "ArrowDown" });
      const option = active_option(input);
      reached.push(option.getAttribute("aria-posinset")!);
      // The option reached is in the box's view, and few options are in the page.
      const rect = option.getBoundingClientRect();
      expect(rect.top).toBeGreaterThanOrEqual(0);
      expect(rect.bottom).toBeLessThanOrEqual(BOX_PX);
      expect(options().length).toBeLessThan(30);
    }
    expect(reached).toEqual(range(1, 121).map(String));
    fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(active_option(input).getAttribute("aria-posinset")).toBe("120");
    for (let i = 0; i < 5; i++) fireEvent.keyDown(input, { key: "ArrowUp" });
    expect(active_option(input).getAttribute("aria-posinset")).toBe("115");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(change).toHaveBeenLastCalledWith({ target: { name: "case", value: "c115" }, type: "change" });
  });

  it("keeps the active option drawn when the box is scrolled away from it, and filters from the first again", async () => {
    const { scroll_box } = lay_out_dropdown();
    const user = userEvent.setup();
    render(<RecordPicker name="case" aria-label="case" items={cases(5000)} value="" onChange={() => undefined} />);
    const input = screen.getByLabelText("case");
    await user.click(input);
    for (let i = 0; i < 40; i++) fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(active_option(input).textContent).toBe("القضية 41");
    scroll_box(0);
    expect(drawn()).toEqual([...range(0, 15), 40]);
    expect(active_option(input).textContent).toBe("القضية 41");
    // "4999" is held by one label only; "499" by fifteen.
    await user.type(input, "499");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual([499, 1499, 2499, 3499, 4499, ...range(4990, 5000)].map((n) => `القضية ${n}`));
    expect(active_option(input).textContent).toBe("القضية 499");
    await user.type(input, "9");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["القضية 4999"]);
    await user.keyboard("{Escape}");
    expect(input.getAttribute("aria-activedescendant")).toBeNull();
  });
});

describe("the pickers' filter", () => {
  const PEOPLE: PickerItem[] = [
    { value: "", label: "—" },
    { value: "1", label: "إبراهيم آل سعيد", search: "C-0001 01001234567" },
    { value: "2", label: "مُحَمَّد مصطفى", search: "C-0002" },
    { value: "3", label: "فاطمة الزهراء", search: "C-0003 ٠١١٢٣٤٥٦٧٨٩" },
    { value: "4", label: "Sara Adel", search: "C-0004" },
    { value: "5", label: "محـمد علي", search: "C-0005", disabled: true },
  ];
  const EVERYONE = PEOPLE.slice(1).map((item) => item.label);

  it.each([
    ["", EVERYONE],
    ["ابراهيم ال", ["إبراهيم آل سعيد"]],
    ["إبراهيم", ["إبراهيم آل سعيد"]],
    ["محمد", ["مُحَمَّد مصطفى", "محـمد علي"]],
    ["مُحَمَّد", ["مُحَمَّد مصطفى", "محـمد علي"]],
    ["مصطفي", ["مُحَمَّد مصطفى"]],
    ["فاطمه", ["فاطمة الزهراء"]],
    ["SARA adel", ["Sara Adel"]],
    ["c-000", EVERYONE],
    ["0112", ["فاطمة الزهراء"]],
    ["٠١٠٠ ١٢٣", ["إبراهيم آل سعيد"]],
    ["01", ["إبراهيم آل سعيد", "فاطمة الزهراء"]],
    ["زينب", []],
  ])("%s offers the same records in the same order, in both pickers", async (query, expected) => {
    lay_out_dropdown();
    const user = userEvent.setup();
    render(
      <>
        <RecordPicker name="one" aria-label="one" items={PEOPLE} value="" onChange={() => undefined} />
        <RecordMultiPicker name="many" aria-label="many" items={PEOPLE} value={[]} onChange={() => undefined} />
      </>,
    );
    for (const name of ["one", "many"]) {
      const input = screen.getByLabelText(name);
      await user.click(input);
      if (query !== "") await user.type(input, query);
      expect(options().map((option) => option.textContent)).toEqual(expected);
      await user.keyboard("{Escape}");
    }
  });

  it("folds no label while nothing is typed: a screen's pickers open with every record offered, in order", async () => {
    lay_out_dropdown();
    const fold = vi.spyOn(search, "search_key_of");
    const user = userEvent.setup();
    const answer = [{ value: "", label: "—" }, ...cases(2000)];
    render(
      <>
        <RecordPicker name="a" aria-label="a" items={answer} value="" onChange={() => undefined} />
        <RecordMultiPicker name="b" aria-label="b" items={answer} value={["c1"]} onChange={() => undefined} />
      </>,
    );
    await user.click(screen.getByLabelText("a"));
    expect(options()[0]?.textContent).toBe("القضية 1");
    expect(options()[0]?.getAttribute("aria-setsize")).toBe("2000");
    // Spaces and marks fold to nothing: still every record.
    await user.type(screen.getByLabelText("a"), " ـ");
    expect(options()[0]?.getAttribute("aria-setsize")).toBe("2000");
    await user.click(screen.getByLabelText("b"));
    expect(options()[0]?.textContent).toBe("القضية 2");
    expect(options()[0]?.getAttribute("aria-setsize")).toBe("1999");
    expect(fold).not.toHaveBeenCalled();
    await user.type(screen.getByLabelText("b"), "5");
    expect(fold).toHaveBeenCalledTimes(2000);
  });

  it("folds a list's labels once, for every picker over it, and not again as the user types", async () => {
    lay_out_dropdown();
    const fold = vi.spyOn(search, "search_key_of");
    const user = userEvent.setup();
    const answer = cases(2000);
    const pickers = (items: PickerItem[]) => (
      <>
        <RecordPicker name="a" aria-label="a" items={items} value="" onChange={() => undefined} />
        <RecordPicker name="b" aria-label="b" items={items} value="" onChange={() => undefined} />
      </>
    );
    const { rerender } = render(pickers(answer));
    await user.click(screen.getByLabelText("a"));
    await user.type(screen.getByLabelText("a"), "القضية 19");
    const offered = () => Number(options()[0]?.getAttribute("aria-setsize") ?? 0);
    expect(offered()).toBe(111);
    expect(fold).toHaveBeenCalledTimes(2000);
    await user.click(screen.getByLabelText("b"));
    await user.type(screen.getByLabelText("b"), "١٢٣");
    expect(options().map((option) => option.textContent)).toEqual([123, 1123, ...range(1230, 1240)].map((n) => `القضية ${n}`));
    expect(fold).toHaveBeenCalledTimes(2000);

    // A new answer is a new list, folded once in its turn.
    rerender(pickers(cases(2000)));
    await user.type(screen.getByLabelText("b"), "4");
    expect(options().map((option) => option.textContent)).toEqual(["القضية 1234"]);
    expect(fold).toHaveBeenCalledTimes(4000);
  });
});
