import { describe, expect, it } from "vitest";
import { GENERAL_INSIGHT, deriveInsights, effectiveVatRate } from "./insights";
import { invoiceLine, party, sampleDespatch, sampleInvoice } from "./testDocuments";
import { makeApplicationResponse, makeCreditNote, makeReceiptAdvice, makeSmm } from "../detailed/testDocuments";

const kinds = (doc: Parameters<typeof deriveInsights>[0]) => deriveInsights(doc).map((i) => i.icon);

describe("invoice insight rules", () => {
  it("gives customer, effective VAT (R = 18) and issue date for the worked example", () => {
    const insights = deriveInsights(sampleInvoice());
    expect(insights.map((i) => i.icon)).toEqual(["users", "pie-chart", "calendar"]);
    expect(insights.map((i) => i.accent)).toEqual(["blue", "green", "red"]);
    expect(insights[0].text).toContain("Boğaziçi Market Ltd.");
    expect(insights[0].text).toContain("1.180,00 TRY");
    expect(insights[1].text).toContain("%18");
    expect(insights[2].text).toContain("15.03.2024");
  });

  it("keeps all five rules in order when all hold", () => {
    const doc = sampleInvoice({ lines: Array.from({ length: 12 }, (_, n) => invoiceLine(n + 1)) });
    doc.monetary_total.allowance_total_amount = { value: "50.00", currency: "TRY" };
    const insights = deriveInsights(doc);
    expect(insights.map((i) => i.icon)).toEqual(["users", "percent", "package", "pie-chart", "calendar"]);
    expect(insights[1].text).toContain("50,00 TRY");
    expect(insights[2].text).toContain("12 kalem");
  });

  it.each([
    [9, false],
    [10, true],
  ])("with %i lines the lines insight is %s", (count, shown) => {
    const doc = sampleInvoice({ lines: Array.from({ length: count }, (_, n) => invoiceLine(n + 1)) });
    expect(kinds(doc).includes("package")).toBe(shown);
  });

  it("needs a customer name that is not blank and a payable amount for the customer rule", () => {
    expect(kinds(sampleInvoice({ customer: party("   ") }))).not.toContain("users");
    const noPayable = sampleInvoice();
    (noPayable as { monetary_total: unknown }).monetary_total = undefined;
    expect(kinds(noPayable)).toEqual(["calendar"]);
  });

  it("reads a zero or unreadable discount as no discount", () => {
    for (const value of ["0.00", "abc", ""]) {
      const doc = sampleInvoice();
      doc.monetary_total.allowance_total_amount = { value, currency: "TRY" };
      expect(kinds(doc)).not.toContain("percent");
    }
  });

  it("gives the general insight alone when no rule holds", () => {
    const doc = sampleInvoice({ customer: party(""), issue_date: "", tax_total: null });
    expect(deriveInsights(doc)).toEqual([GENERAL_INSIGHT]);
  });
});

describe("effective VAT without a usable base", () => {
  it.each([
    ["payable equals the tax sum", "180.00"],
    ["payable below the tax sum", "100.00"],
    ["payable unreadable", "abc"],
  ])("leaves the VAT insight out when %s", (_case, payable) => {
    const doc = sampleInvoice();
    doc.monetary_total.payable_amount = { value: payable, currency: "TRY" };
    const insights = deriveInsights(doc);
    expect(insights.map((i) => i.icon)).not.toContain("pie-chart");
    for (const { text } of insights) expect(text).not.toMatch(/NaN|Infinity/);
  });

  it("rounds halves upward", () => {
    expect(effectiveVatRate(1185, 185)).toBe(19); // 18.5 %
    expect(effectiveVatRate(1184.9, 184.9)).toBe(18); // 18.49 %
    expect(effectiveVatRate(100, 100)).toBeNull();
  });
});

describe("despatch advice rule", () => {
  it("gives exactly the supplier insight", () => {
    const insights = deriveInsights(sampleDespatch());
    expect(insights).toHaveLength(1);
    expect(insights[0]).toMatchObject({ icon: "users", accent: "blue" });
    expect(insights[0].text).toContain("Ege Lojistik A.Ş.");
  });

  it("falls back to the general insight without a supplier name", () => {
    expect(deriveInsights(sampleDespatch({ despatch_supplier: party(" ") }))).toEqual([GENERAL_INSIGHT]);
  });
});

describe("the other kinds", () => {
  it("an e-SMM keeps the customer and VAT rules in receipt words, and no invoice date rule", () => {
    const insights = deriveInsights(makeSmm());
    expect(insights.map((i) => i.icon)).toEqual(["users", "pie-chart"]);
    expect(insights[0].text).toContain("Ankara Gıda Ltd. bu makbuzda 1.000,00 TRY ödeyecek.");
    for (const { text, action } of insights) expect(`${text} ${action}`).not.toMatch(/fatura/i);
  });

  it("an e-MM's withholdings are not VAT: no effective VAT rate", () => {
    const insights = deriveInsights(makeCreditNote());
    expect(insights.map((i) => i.icon)).toEqual(["users"]);
    expect(insights[0].text).toContain("Toptancı Hal Ltd. bu makbuzda 97,00 TRY ödeyecek.");
  });

  it("a receipt advice counts its lines with short or rejected quantities", () => {
    const insights = deriveInsights(makeReceiptAdvice());
    expect(insights.map((i) => i.icon)).toEqual(["package", "users"]);
    expect(insights[0].text).toContain("Bu yanıtta 2 kalemde");
    const complete = makeReceiptAdvice();
    complete.lines = complete.lines.map((l) => ({ ...l, short_quantity: null, rejected_quantity: null }));
    expect(deriveInsights(complete).map((i) => i.icon)).toEqual(["users"]);
  });

  it.each([
    ["RED", "reddetti", "red"],
    ["KABUL", "kabul etti", "green"],
  ])("an application response with %s says the sender %s", (code, verb, accent) => {
    const [insight] = deriveInsights(makeApplicationResponse(code));
    expect(insight.text).toContain(`BBB Anonim Şirketi yanıtladığı belgeyi ${verb}.`);
    expect(insight.accent).toBe(accent);
  });

  it("an application response without a known verdict gets the general insight", () => {
    expect(deriveInsights(makeApplicationResponse("BEKLIYOR"))).toEqual([GENERAL_INSIGHT]);
  });
});
