// The accountant's list: the direction rule on the host's own table of cases, duplicate marks,
// totals that never mix directions or kinds, and on screen: "Firmam" kept in the store, the
// direction filter, and the "KDV özeti" equal to the sums of the columns of the rows shown.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { renderWithStore, stateAfter, stubPlatform } from "../../test/renderWithStore";
import type { Action } from "../../shared/store/types";
import { AppLayout } from "../../app/AppLayout";
import { makeInvoice, money } from "../detailed/testDocuments";
import {
  DecimalSum, directionOf, groupedTotals, markDuplicates, parseOwnNumbers, vatSummary, type AccountedRow, type HostListRow,
} from "./accounting";
import { OWN_NUMBERS_KEY, writeOwnNumbers } from "./ownNumbers";

const table = JSON.parse(
  // The host's table (tests/fixtures): one rule, tested on both sides. Tests run from ui/.
  readFileSync(resolve(process.cwd(), "../tests/fixtures/document-list/directions.json"), "utf8"),
) as { cases: { name: string; own: string[]; supplier: string[]; customer: string[]; direction: string }[] };

describe("direction", () => {
  it.each(table.cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(directionOf(c.own, c.supplier, c.customer)).toBe(c.direction);
  });
  it("reads our numbers from what is typed", () => {
    expect(parseOwnNumbers(" 1234567890, 10000000146;1234567890\n")).toEqual(["1234567890", "10000000146"]);
  });
});

describe("duplicates", () => {
  const key = (ettn: string, number: string, supplierId: string, digest: string | null) => ({ ettn, number, supplierId, digest });
  it("marks the same ETTN (saying whether the texts differ) and the same number from one supplier", () => {
    const marks = markDuplicates([
      key("aa-1", "A1", "111", "d1"),
      key("AA-1", "A1", "111", "d1"), // the same ETTN in other letters, the same text
      key("bb-2", "B1", "111", "d2"),
      key("bb-2", "B1", "111", "d3"), // the same ETTN, another text
      key("cc-3", "C1", "111", "d4"),
      key("dd-4", "C1", "111", "d5"), // the same number and supplier, another ETTN
      key("ee-5", "C1", "222", "d6"), // the same number from another supplier
      null, // a file that was not read
      key("ff-6", "F1", "111", null),
      key("ff-6", "F1", "111", "d7"), // texts not all known yet
    ]);
    expect(marks.map((m) => [m.sameEttn, m.bytesDiffer, m.sameNumber])).toEqual([
      [true, false, false], [true, false, false],
      [true, true, false], [true, true, false],
      [false, false, true], [false, false, true],
      [false, false, false],
      [false, false, false],
      [true, null, false], [true, null, false],
    ]);
  });
});

function accounted(over: Partial<Omit<AccountedRow, "acc">> & { acc?: Partial<HostListRow> | null }): AccountedRow {
  const { acc, ...rest } = over;
  return {
    status: "parsed", direction: "Gelen", currency: "TRY", kindGroup: "Fatura", payable: "0", taxTotal: "0",
    ...rest,
    acc: acc === null ? null : { ...hostRow("/x.xml"), ...acc },
  };
}

describe("sums", () => {
  it("are exact to the last digit", () => {
    const sum = new DecimalSum();
    for (const t of ["0.1", "0.2", "1000000000000000.01", "-0.005"]) sum.add(t);
    expect(sum.toString()).toBe("1000000000000000.305");
  });

  it("totals keep directions and kinds apart", () => {
    const totals = groupedTotals([
      accounted({ payable: "100.00", taxTotal: "20.00" }),
      accounted({ payable: "50.00", taxTotal: "10.00" }),
      accounted({ payable: "24.50", kindGroup: "Müstahsil Makbuzu", taxTotal: null }),
      accounted({ payable: "70.00", direction: "Giden" }),
      accounted({ payable: "9.00", currency: "EUR" }),
      accounted({ payable: null, kindGroup: "" }), // a despatch advice
    ]);
    expect(totals.map((t) => [t.direction, t.kind, t.currency, t.count, t.payable])).toEqual([
      ["Gelen", "Fatura", "TRY", 2, "150.00"],
      ["Gelen", "Fatura", "EUR", 1, "9.00"],
      ["Gelen", "Müstahsil Makbuzu", "TRY", 1, "24.50"],
      ["Giden", "Fatura", "TRY", 1, "70.00"],
    ]);
  });

  it("the VAT summary adds each rate, withholding code and other tax per direction and currency", () => {
    const summary = vatSummary([
      accounted({ acc: { vat: [{ rate: "20", base: "100.10", tax: "20.02" }, { rate: "10", base: "5", tax: "0.5" }] } }),
      accounted({ acc: { vat: [{ rate: "20", base: "0.20", tax: "0.04" }], withholding: [{ code: "602", percent: "90", amount: "18.00" }] } }),
      accounted({ acc: { other_taxes: [{ code: "0071", name: "ÖTV 1. Liste", amount: "3.33" }] } }),
      accounted({ direction: "Giden", acc: { vat: [{ rate: "1", base: "10", tax: "0.10" }] } }),
    ]);
    expect(summary).toEqual([
      {
        direction: "Gelen", currency: "TRY", count: 3,
        rates: [{ rate: "10", base: "5", tax: "0.5" }, { rate: "20", base: "100.30", tax: "20.06" }],
        withholding: [{ code: "602", amount: "18.00" }],
        otherTaxes: [{ code: "0071", name: "ÖTV 1. Liste", amount: "3.33" }],
      },
      { direction: "Giden", currency: "TRY", count: 1, rates: [{ rate: "1", base: "10", tax: "0.10" }], withholding: [], otherTaxes: [] },
    ]);
  });
});

// ---- on screen

function hostRow(path: string, over: Partial<HostListRow> = {}): HostListRow {
  return {
    file_path: path, status: "parsed", uuid: null, type_label: "Satış", profile_label: "Ticari Fatura", due_date: null,
    seller_tax_office: null, buyer_tax_office: null, supplier_ids: [], customer_ids: [], exchange_rate: null,
    line_total: null, allowance_total: null, charge_total: null, vat: [], exemption_codes: [], withholding: [],
    other_taxes: [], tax_inclusive: null, reference: null, iban: null, checks: null, digest: null, ...over,
  };
}

const OURS = "1111111111";

interface Doc {
  id: string;
  seller: string;
  buyer: string;
  currency?: string;
  payable: string;
  host: Partial<HostListRow>;
}

const DOCS: Doc[] = [
  { id: "a", seller: "5555555555", buyer: OURS, payable: "120.12", host: {
    vat: [{ rate: "20", base: "100.10", tax: "20.02" }], withholding: [{ code: "602", percent: "90", amount: "18.02" }] } },
  { id: "b", seller: "6666666666", buyer: OURS, payable: "61.31", host: {
    vat: [{ rate: "20", base: "50.05", tax: "10.01" }, { rate: "10", base: "1.15", tax: "0.115" }],
    other_taxes: [{ code: "0071", name: "ÖTV 1. Liste", amount: "0.07" }] } },
  { id: "c", seller: OURS, buyer: "7777777777", payable: "36.00", host: { vat: [{ rate: "20", base: "30.00", tax: "6.00" }] } },
  { id: "d", seller: "5555555555", buyer: OURS, currency: "EUR", payable: "10.80", host: { vat: [{ rate: "8", base: "10.00", tax: "0.80" }] } },
  { id: "e", seller: "8888888888", buyer: "9999999999", payable: "1.00", host: { vat: [{ rate: "0", base: "1.00", tax: "0" }], exemption_codes: ["351"] } },
];

function docActions(d: Doc): Action[] {
  const currency = d.currency ?? "TRY";
  const party = (name: string, vkn: string) => ({
    name, identifications: [{ scheme_id: "VKN", value: vkn }], address: null, tax_office: null, contact: null, website: null,
  });
  const document = makeInvoice({
    id: `N-${d.id}`, uuid: `uuid-${d.id}`, document_currency_code: currency,
    supplier: party(`Satıcı ${d.id}`, d.seller), customer: party(`Alıcı ${d.id}`, d.buyer),
    monetary_total: {
      line_extension_amount: money(d.payable, currency), tax_exclusive_amount: money(d.payable, currency),
      tax_inclusive_amount: money(d.payable, currency), allowance_total_amount: null, payable_amount: money(d.payable, currency),
    },
  });
  return [
    { type: "FILE_LOADING", payload: { id: d.id, filePath: `/m/${d.id}.xml`, fileName: `${d.id}.xml` } },
    { type: "FILE_PARSED", payload: { id: d.id, document, xsltData: null } },
  ];
}

function renderList() {
  const platform = stubPlatform();
  const byPath = new Map(DOCS.map((d) => [`/m/${d.id}.xml`, d]));
  platform.documentListRows = vi.fn(async (paths: string[]) => paths.map((p) => {
    const d = byPath.get(p)!;
    return hostRow(p, { supplier_ids: [d.seller], customer_ids: [d.buyer], uuid: `uuid-${d.id}`, digest: d.id, ...d.host });
  }));
  const state = stateAfter([...DOCS.flatMap(docActions), { type: "SET_LIST_OPEN", payload: { isListOpen: true } }]);
  return renderWithStore(<AppLayout />, { state, platform });
}

// For each group of the summary: its figures, and the sums of the same columns over the rows shown
// in its direction and currency, read off the screen.
function summaryAgainstColumns() {
  const summary = screen.getByRole("region", { name: "KDV özeti" });
  const rows = screen.getAllByRole("row").filter((r) => r.getAttribute("aria-rowindex") !== "1" && r.hasAttribute("data-id"));
  const compared: string[] = [];
  for (const group of within(summary).getAllByRole("table")) {
    const direction = group.getAttribute("data-direction");
    const currency = group.getAttribute("data-currency");
    const mine = rows.filter((r) => (r.getAttribute("data-direction") ?? "none") === direction
      && r.querySelector('[data-column="currency"]')?.textContent === currency);
    const columnSum = (column: string) => {
      const sum = new DecimalSum();
      for (const r of mine) sum.add(r.querySelector(`[data-column="${column}"]`)?.getAttribute("data-amount") ?? null);
      return sum;
    };
    for (const figure of group.querySelectorAll("tr[data-figure]")) {
      const name = figure.getAttribute("data-figure")!;
      const cells = [...figure.querySelectorAll("td[data-amount]")].map((td) => td.getAttribute("data-amount"));
      const [kind, key] = name.split(":");
      const expected = kind === "vat" ? [columnSum(`vatBase:${key}`), columnSum(`vat:${key}`)] : [columnSum(name)];
      // Equal as numbers: the summary and the columns are both exact decimal sums.
      const same = (a: string | null, b: DecimalSum) => {
        const d = new DecimalSum();
        d.add(a);
        const negated = b.toString().startsWith("-") ? b.toString().slice(1) : `-${b.toString()}`;
        d.add(negated);
        return /^-?0(\.0*)?$/.test(d.toString());
      };
      cells.forEach((c, i) => {
        expect(same(c, expected[i]), `${direction} ${currency} ${name}: ${c} ≠ ${expected[i]}`).toBe(true);
      });
      compared.push(`${direction}|${currency}|${name}`);
    }
  }
  return compared;
}

describe("the list with Firmam", { timeout: 30_000 }, () => {
  beforeEach(() => window.localStorage.clear());
  afterEach(() => {
    window.localStorage.clear();
    writeOwnNumbers([]);
  });

  it("Firmam is kept in the store, checked, and gives the direction column and its filter", async () => {
    renderList();
    await waitFor(() => expect(document.querySelector('[data-column="vatBase:20"]')).toBeTruthy());
    expect(document.querySelector('[role="columnheader"][data-column="direction"]')).toBeNull(); // no own number yet
    expect((screen.getByRole("combobox", { name: "Yön" }) as HTMLSelectElement).disabled).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: /^Firmam/ }));
    const input = screen.getByRole("textbox", { name: "Firmamın VKN/TCKN numaraları" });
    fireEvent.change(input, { target: { value: "12345" } });
    fireEvent.submit(input.closest("form")!);
    expect(screen.getByRole("alert").textContent).toContain("VKN 10, TCKN 11 haneli olmalı: 12345");
    fireEvent.change(input, { target: { value: `${OURS}, 10000000146` } });
    await act(async () => void fireEvent.submit(input.closest("form")!));
    expect(JSON.parse(window.localStorage.getItem(OWN_NUMBERS_KEY)!)).toEqual([OURS, "10000000146"]);
    expect(screen.queryByRole("dialog", { name: "Firmam" })).toBeNull();

    const direction = (id: string) => document.querySelector(`[data-id="${id}"] [data-column="direction"]`)?.textContent;
    expect(["a", "b", "c", "d", "e"].map(direction)).toEqual(["Gelen", "Gelen", "Giden", "Gelen", "—"]);
    fireEvent.change(screen.getByRole("combobox", { name: "Yön" }), { target: { value: "Giden" } });
    expect(screen.getAllByRole("row").filter((r) => r.hasAttribute("data-id")).map((r) => r.getAttribute("data-id"))).toEqual(["c"]);
    fireEvent.change(screen.getByRole("combobox", { name: "Yön" }), { target: { value: "all" } });
  });

  it("the KDV özeti equals the column sums of the rows shown, after each filter too", async () => {
    writeOwnNumbers([OURS]);
    renderList();
    await waitFor(() => expect(document.querySelector('[data-column="vatBase:20"]')).toBeTruthy());
    const all = summaryAgainstColumns();
    expect(all).toEqual(expect.arrayContaining([
      "Gelen|TRY|vat:20", "Gelen|TRY|vat:10", "Gelen|TRY|withholding:602", "Gelen|TRY|tax:0071", "Gelen|EUR|vat:8",
      "Giden|TRY|vat:20", "—|TRY|vat:0",
    ]));
    const gelen = within(screen.getByRole("region", { name: "KDV özeti" })).getByRole("table", { name: /^Gelen · TRY/ });
    expect(within(gelen).getByRole("row", { name: /KDV %20/ }).textContent).toContain("150,15");

    fireEvent.change(screen.getByRole("combobox", { name: "Yön" }), { target: { value: "Gelen" } });
    const gelenOnly = summaryAgainstColumns();
    expect(gelenOnly.every((c) => c.startsWith("Gelen|"))).toBe(true);
    expect(gelenOnly.length).toBeGreaterThan(3);

    fireEvent.change(screen.getByRole("searchbox", { name: "Belgelerde ara" }), { target: { value: "Satıcı b" } });
    const one = summaryAgainstColumns();
    expect(one).toEqual(["Gelen|TRY|vat:10", "Gelen|TRY|vat:20", "Gelen|TRY|tax:0071"]);
    const ten = within(screen.getByRole("region", { name: "KDV özeti" })).getByRole("row", { name: /KDV %10/ });
    expect([...ten.querySelectorAll("td[data-amount]")].map((td) => td.getAttribute("data-amount"))).toEqual(["1.15", "0.115"]);

    // Totals: by direction, kind and currency.
    fireEvent.change(screen.getByRole("searchbox", { name: "Belgelerde ara" }), { target: { value: "" } });
    fireEvent.change(screen.getByRole("combobox", { name: "Yön" }), { target: { value: "all" } });
    const totals = [...document.querySelectorAll(".doclist-total")].map((t) =>
      [t.getAttribute("data-direction"), t.getAttribute("data-kind"), t.getAttribute("data-currency")].join(" "));
    expect(totals).toEqual(["Gelen Fatura TRY", "Gelen Fatura EUR", "Giden Fatura TRY", "— Fatura TRY"]);
  });

  it("export sends our numbers; the line sheet has its own button", async () => {
    writeOwnNumbers([OURS]);
    const r = renderList();
    r.platform.saveFileDialog = vi.fn(async () => "/out/kalemler.csv");
    r.platform.exportDocumentList = vi.fn(async () => ({ path: "/out/kalemler.csv", rows: 5, failed: 0 }));
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Kalemler CSV" })));
    expect(r.platform.exportDocumentList).toHaveBeenCalledWith(
      ["/m/a.xml", "/m/b.xml", "/m/c.xml", "/m/d.xml", "/m/e.xml"], "csv", "/out/kalemler.csv", { own: [OURS], sheet: "lines" });
  });
});
