import { describe, expect, it } from "vitest";
import { fireEvent, screen, waitFor } from "@testing-library/react";
import type { SearchHit } from "@/lib/commands/types";
import { i18n } from "@/lib/i18n";
import { app_error, install_fake_shell } from "@/testing/fake-shell";
import { render_at } from "@/testing/route";
import { GlobalSearch } from "./global-search";

const t = (key: string) => i18n.t(key);
const HITS: SearchHit[] = [
  { entityType: "CASE", entityId: "c1", title: "15/2026", subtitle: "أحمد" },
  { entityType: "CLIENT", entityId: "k1", title: "أحمد علي", subtitle: null },
  { entityType: "POWER_OF_ATTORNEY", entityId: "p1", title: "توكيل 3", subtitle: null },
];

function open_search(on_navigate?: () => void) {
  return render_at("/", "/*", <GlobalSearch palette onNavigate={on_navigate} />);
}

describe("GlobalSearch", () => {
  it("lists the hits in the back end's order and opens the chosen record", async () => {
    const shell = install_fake_shell().on("search_global", HITS);
    let closed = 0;
    const { user, location } = open_search(() => (closed += 1));
    await user.type(screen.getByRole("combobox"), "احمد");
    const options = await screen.findAllByRole("option");
    expect(options.map((option) => option.textContent)).toEqual([
      `${t("search.groups.case")}15/2026 — أحمد`,
      `${t("search.groups.client")}أحمد علي`,
      `${t("search.groups.power_of_attorney")}توكيل 3`,
    ]);
    expect(shell.calls_of("search_global").map((call) => call.args)).toEqual([{ query: "احمد" }]);
    await user.keyboard("{ArrowDown}{ArrowDown}{Enter}");
    expect(location()).toBe("/powers-of-attorney/p1");
    expect(closed).toBe(1);
    expect(screen.getByRole("combobox")).toHaveProperty("value", "");
  });

  it("says it is searching while the answer is out, and only then that nothing matched", async () => {
    const shell = install_fake_shell().on("search_global", []).hold("search_global");
    const { user } = open_search();
    await user.type(screen.getByRole("combobox"), "زكي");
    await waitFor(() => expect(shell.calls_of("search_global")).toHaveLength(1));
    expect(screen.getByText(t("records.loading"), { selector: "div" })).toBeTruthy();
    expect(screen.queryByText(t("search.noResults"))).toBeNull();
    shell.release("search_global");
    expect(await screen.findByText(t("search.noResults"))).toBeTruthy();
  });

  it("tells a refused search from an empty one, and asks again when the text changes", async () => {
    let busy = true;
    install_fake_shell().on("search_global", () => {
      if (busy) throw app_error("OPERATION_BUSY");
      return HITS.slice(1, 2);
    });
    const { user } = open_search();
    await user.type(screen.getByRole("combobox"), "أحمد");
    expect(await screen.findByText(t("search.unavailable"))).toBeTruthy();
    expect(screen.queryByText(t("search.noResults"))).toBeNull();
    busy = false;
    await user.type(screen.getByRole("combobox"), " ع");
    expect(await screen.findByRole("option")).toBeTruthy();
    expect(screen.queryByText(t("search.unavailable"))).toBeNull();
  });

  it("sends nothing for spaces and empties the text on Escape", async () => {
    const shell = install_fake_shell().on("search_global", HITS);
    let closed = 0;
    const { user } = open_search(() => (closed += 1));
    await user.type(screen.getByRole("combobox"), "   ");
    await waitFor(() => expect(screen.getByText(t("search.noResults"))).toBeTruthy());
    expect(shell.calls_of("search_global")).toEqual([]);
    await user.keyboard("{Escape}");
    expect(screen.getByRole("combobox")).toHaveProperty("value", "");
    expect(closed).toBe(1);
  });

  it("draws only the hits in the box's view and always the active one, which the arrow keys bring into view", async () => {
    const many: SearchHit[] = Array.from({ length: 5000 }, (_, i) => ({ entityType: "CLIENT", entityId: `k${i}`, title: `موكل ${i}`, subtitle: null }));
    install_fake_shell().on("search_global", many);
    const { user, location } = open_search();
    const input = screen.getByRole("combobox");
    await user.type(input, "م");
    await screen.findAllByRole("option");
    const box = screen.getByRole("listbox").parentElement as HTMLElement;
    Object.defineProperty(box, "clientHeight", { value: 320 });
    const drawn = () => screen.getAllByRole("option").map((option) => Number(option.getAttribute("aria-posinset")) - 1);
    const active = () => document.getElementById(input.getAttribute("aria-activedescendant") ?? "");
    expect(drawn()).toEqual(drawn().map((_, i) => i));
    expect(drawn().length).toBeLessThan(40);
    expect(screen.getAllByRole("option")[0]?.getAttribute("aria-setsize")).toBe("5000");

    await user.keyboard("{ArrowDown>30/}");
    expect(active()?.textContent).toBe(`${t("search.groups.client")}موكل 30`);
    expect(active()?.getAttribute("aria-selected")).toBe("true");
    // Row 30 ends at 31 × 36 px: the box scrolled just enough to show it whole.
    expect(box.scrollTop).toBe(31 * 36 - 320);
    expect(drawn()).toContain(30);

    // Scrolled far away by the wheel: the rows there are drawn, in order, and
    // the active hit stays drawn before them for the input to point at.
    box.scrollTop = 36 * 3000;
    fireEvent.scroll(box);
    const far = drawn();
    expect(far[0]).toBe(30);
    expect(far.slice(1)).toEqual(far.slice(1).map((_, i) => far[1]! + i));
    expect(far).toContain(3000);
    expect(active()?.textContent).toBe(`${t("search.groups.client")}موكل 30`);

    fireEvent.mouseEnter(screen.getByText("موكل 3002").closest("[role=option]") as HTMLElement);
    expect(active()?.textContent).toBe(`${t("search.groups.client")}موكل 3002`);
    await user.keyboard("{ArrowUp}{Enter}");
    expect(location()).toBe("/clients/k3001");
  });
});
