import { describe, expect, it, vi } from "vitest";
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { makeInvoice, makeLine, manyLines, money } from "./testDocuments";
import { renderDocument } from "./renderForTest";

// Rendering pages of lines in jsdom is slow on a loaded machine.
vi.setConfig({ testTimeout: 30_000 });

const rowCells = (row: Element) => [...row.querySelectorAll("td")].map((td) => td.textContent);
const bodyRows = () => [...screen.getByTestId("lines-table").querySelectorAll("tbody tr")];

describe("lines table", () => {
  it("has the eight columns and fills a full line", () => {
    renderDocument(makeInvoice({
      document_currency_code: "USD",
      lines: [makeLine(0, {
        sellers_item_id: "STK-1",
        item_name: "Vida",
        item_description: "M8 paslanmaz",
        buyers_item_id: "ALC-7",
        quantity: "1234.5",
        unit_code: "KGM",
        price: money("1.005", "TRY"),
        allowance_charges: [
          { charge_indicator: false, reason: null, multiplier_factor: "10", amount: money("12.5"), base_amount: null },
          { charge_indicator: true, reason: "Nakliye", multiplier_factor: null, amount: money("3"), base_amount: null },
        ],
      })],
    }));
    const table = screen.getByTestId("lines-table");
    expect([...table.querySelectorAll("th")].map((th) => th.textContent)).toEqual([
      "#", "Mal / Hizmet", "Miktar", "Birim Fiyat", "İskonto", "KDV %", "KDV Tutar", "Toplam",
    ]);
    const cells = rowCells(bodyRows()[0]);
    expect(cells[0]).toBe("1");
    expect(cells[1]).toBe("STK-1VidaM8 paslanmazAlıcı Kodu ALC-7\u2212 İskonto (%10)+ Nakliye");
    expect(cells.slice(2)).toEqual(["1.234,5 kg", "1,01 USD", "12,50 USD", "%20", "40,00 USD", "200,00 USD"]);
  });

  it.each([
    ["a line with only a charge", { allowance_charges: [{ charge_indicator: true, reason: null, multiplier_factor: null, amount: money("5"), base_amount: null }] }, 4, "—", "+ Masraf"],
    ["a first allowance without amount", {
      allowance_charges: [
        { charge_indicator: false, reason: "A", multiplier_factor: null, amount: money(""), base_amount: null },
        { charge_indicator: false, reason: "B", multiplier_factor: null, amount: money("9"), base_amount: null },
      ],
    }, 4, "—", "\u2212 A"],
    ["a tax subtotal without percent", {
      tax_total: { tax_amount: money("7"), tax_subtotals: [{ tax_amount: money("7"), taxable_amount: money("1"), percent: null, tax_name: null, tax_code: null }] },
    }, 5, "—", ""],
    ["no tax total", { tax_total: null }, 6, "—", ""],
    ["a missing unit code", { unit_code: "" }, 2, "2", ""],
    ["an unknown unit code", { unit_code: "c62" }, 2, "2 c62", ""],
  ])("shows placeholders for %s", (_name, edit, column, expected, itemText) => {
    renderDocument(makeInvoice({ lines: [makeLine(0, edit)] }));
    const cells = rowCells(bodyRows()[0]);
    expect(cells[column]).toBe(expected);
    if (itemText) expect(cells[1]).toContain(itemText);
  });

  it("has one page and no pager for 50 lines", () => {
    renderDocument(makeInvoice({ lines: manyLines(50) }));
    expect(bodyRows()).toHaveLength(50);
    expect(screen.queryByTestId("lines-pager")).toBeNull();
  });

  it("pages 51 lines and turns with the pager buttons", async () => {
    renderDocument(makeInvoice({ lines: manyLines(51) }));
    const pager = screen.getByTestId("lines-pager");
    expect(pager.textContent).toContain("51 kalem · sayfa 1/2");
    const prev = within(pager).getByRole("button", { name: "← Önceki" });
    const next = within(pager).getByRole("button", { name: "Sonraki →" });
    expect((prev as HTMLButtonElement).disabled).toBe(true);
    await userEvent.click(next);
    expect(pager.textContent).toContain("51 kalem · sayfa 2/2");
    expect(bodyRows().map((r) => rowCells(r)[0])).toEqual(["51"]);
    expect((next as HTMLButtonElement).disabled).toBe(true);
    await userEvent.click(prev);
    expect(bodyRows()[0].querySelector("td")!.textContent).toBe("1");
  });

  it("is absent for an invoice without lines", () => {
    renderDocument(makeInvoice({ lines: [] }));
    expect(screen.queryByTestId("lines-table")).toBeNull();
  });
});

describe("totals card", () => {
  const totalsRows = () =>
    [...screen.getByTestId("totals-card").querySelectorAll(".dv-totals__row, .dv-totals__payable")].map((row) => [
      row.children[0].textContent,
      row.children[1].textContent,
    ]);

  it("lists the rows in order with the document currency", () => {
    renderDocument(makeInvoice({
      document_currency_code: "USD",
      tax_total: {
        tax_amount: money("30"),
        tax_subtotals: [
          { tax_amount: money("20", "TRY"), taxable_amount: money("100"), percent: "20", tax_name: "KDV", tax_code: "0015" },
          { tax_amount: money("10"), taxable_amount: money("100"), percent: null, tax_name: "ÖTV", tax_code: "0071" },
        ],
      },
      withholding_tax_total: {
        tax_amount: money("10"),
        tax_subtotals: [
          { tax_amount: money("10"), taxable_amount: money("20"), percent: "50", tax_name: null, tax_code: null },
          { tax_amount: money("1"), taxable_amount: money("2"), percent: null, tax_name: null, tax_code: null },
        ],
      },
      monetary_total: {
        line_extension_amount: money("1234.5"),
        tax_exclusive_amount: money("1"),
        tax_inclusive_amount: money("1264.5"),
        allowance_total_amount: money("15.005"),
        payable_amount: money("1254.5", "EUR"),
      },
    }));
    expect(totalsRows()).toEqual([
      ["Mal/Hizmet Toplamı", "1.234,50 USD"],
      ["Toplam İskonto", "15,01 USD"],
      ["%20 KDV", "20,00 USD"],
      ["%? KDV", "10,00 USD"],
      ["Tevkifat (%50)", "10,00 USD"],
      ["Tevkifat", "1,00 USD"],
      ["Vergiler Dahil", "1.264,50 USD"],
      ["Ödenecek", "1.254,50 USD"],
    ]);
  });

  it.each([["0.00"], ["abc"], ["-3"]])("hides the discount row for %s", (value) => {
    renderDocument(makeInvoice({ monetary_total: { ...makeInvoice().monetary_total, allowance_total_amount: money(value) } }));
    expect(totalsRows().map(([label]) => label)).not.toContain("Toplam İskonto");
  });

  it("shows '-' for the empty amounts of a missing legal monetary total", () => {
    const empty = money("", "");
    renderDocument(makeInvoice({
      tax_total: null,
      monetary_total: {
        line_extension_amount: empty,
        tax_exclusive_amount: empty,
        tax_inclusive_amount: empty,
        allowance_total_amount: null,
        payable_amount: empty,
      },
    }));
    expect(totalsRows()).toEqual([["Mal/Hizmet Toplamı", "-"], ["Vergiler Dahil", "-"], ["Ödenecek", "-"]]);
  });
});
