import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { makeInvoice, manyLines, money } from "./testDocuments";
import { renderDocument } from "./renderForTest";

// Rendering pages of lines in jsdom is slow on a loaded machine.
vi.setConfig({ testTimeout: 30_000 });

function openSearch() {
  act(() => {
    document.dispatchEvent(new Event("open-search"));
  });
  return screen.getByPlaceholderText("Belge içinde ara…") as HTMLInputElement;
}

const currentMark = () => document.querySelector("mark.search-highlight-current");
const pagerText = () => screen.getByTestId("lines-pager").textContent;

describe("search in the detailed view", () => {
  it("finds a word only on page 3 and turns the table there", async () => {
    const lines = manyLines(120, (n) => (n === 100 ? { item_name: "Gizli kalem zımba" } : {}));
    renderDocument(makeInvoice({ lines }));
    const input = openSearch();
    await userEvent.type(input, "zımba");
    expect(screen.getByText("1 / 1")).toBeTruthy();
    expect(pagerText()).toContain("120 kalem · sayfa 3/3");
    expect(currentMark()!.getAttribute("data-match-id")).toBe("3-line-100-name:0");
  });

  it("counts lines on other pages in line order and a manual page turn stays", async () => {
    const lines = manyLines(120, (n) => (n === 2 || n === 60 || n === 110 ? { item_description: "Özel vida" } : {}));
    renderDocument(makeInvoice({ lines }));
    const input = openSearch();
    await userEvent.type(input, "vida");
    expect(screen.getByText("1 / 3")).toBeTruthy();
    expect(currentMark()!.getAttribute("data-match-id")).toBe("3-line-2-desc:0");
    expect(pagerText()).toContain("sayfa 1/3");
    await userEvent.keyboard("{Enter}");
    expect(screen.getByText("2 / 3")).toBeTruthy();
    expect(pagerText()).toContain("sayfa 2/3");
    await userEvent.click(screen.getByRole("button", { name: "Sonraki →" }));
    expect(pagerText()).toContain("sayfa 3/3");
    // the drawn rows of page 3 carry their marks; the current match is on page 2, not drawn now
    expect(document.querySelector('[data-match-id="3-line-110-desc:0"]')).not.toBeNull();
    expect(currentMark()).toBeNull();
    await userEvent.type(input, "{Shift>}{Enter}{/Shift}");
    expect(screen.getByText("1 / 3")).toBeTruthy();
    expect(pagerText()).toContain("sayfa 1/3");
  });

  it("expands the notes when the current match is in a hidden note, and never collapses them", async () => {
    renderDocument(makeInvoice({ notes: ["bir", "iki", "üç", "yalnız burada dört", "beş"] }));
    expect(screen.getByRole("button", { name: "Tümü (5) →" })).toBeTruthy();
    const input = openSearch();
    await userEvent.type(input, "burada");
    expect(screen.getByText("1 / 1")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Daralt" })).toBeTruthy();
    expect(currentMark()!.getAttribute("data-match-id")).toBe("5-note-3:0");
    await userEvent.clear(input);
    expect(screen.getByRole("button", { name: "Daralt" })).toBeTruthy();
  });

  it.each([
    ["15.01", 1, "0-header-date:0"],
    ["2024-01", 0, null],
    ["240,00", 2, "4-totals-inclusive:0"],
    ["240.00", 0, null],
    ["(%20)", 1, "3-line-0-ac-0:0"],
    ["ankara", 3, "1-supplier-address:0"],
  ])("query %j finds %i match(es) as displayed", async (query, count, first) => {
    renderDocument(makeInvoice({
      lines: manyLines(1, () => ({
        allowance_charges: [{ charge_indicator: false, reason: "Kampanya", multiplier_factor: "20", amount: money("1"), base_amount: null }],
      })),
    }));
    const input = openSearch();
    await userEvent.type(input, query);
    expect(screen.getByText(count ? `1 / ${count}` : "0")).toBeTruthy();
    expect(currentMark()?.getAttribute("data-match-id") ?? null).toBe(first);
  });

  it("closes on Escape and reopens empty without marks", async () => {
    renderDocument(makeInvoice());
    let input = openSearch();
    await userEvent.type(input, "Ankara");
    expect(document.querySelectorAll("mark").length).toBeGreaterThan(0);
    fireEvent.keyDown(input, { key: "Escape" });
    expect(screen.queryByPlaceholderText("Belge içinde ara…")).toBeNull();
    expect(document.querySelectorAll("mark")).toHaveLength(0);
    input = openSearch();
    expect(input.value).toBe("");
  });

  it("opens from the Ara button", async () => {
    renderDocument(makeInvoice());
    await userEvent.click(screen.getByRole("button", { name: /Ara/ }));
    expect(screen.getByPlaceholderText("Belge içinde ara…")).toBeTruthy();
  });
});
