// The layouts of the kinds beyond invoices and despatch advices: e-MM and e-SMM receipts, receipt
// advices and application responses, each in its own words.
import { describe, expect, it, vi } from "vitest";
import { screen } from "@testing-library/react";
import type { EBelgeDocument } from "../../shared/types/model";
import {
  makeApplicationResponse,
  makeCreditNote,
  makeDespatch,
  makeReceiptAdvice,
  makeSmm,
} from "./testDocuments";
import { renderDocument } from "./renderForTest";

vi.setConfig({ testTimeout: 30_000 });

const texts = (root: ParentNode, selector: string) => [...root.querySelectorAll(selector)].map((el) => el.textContent);
const totalsRows = () => texts(screen.getByTestId("totals-card"), ".dv-totals__label");

describe("receipts", () => {
  it("e-MM: Müstahsil Makbuzu, the producer as supplier, lines, withholding rows and the net amount", () => {
    renderDocument(makeCreditNote());
    expect(texts(screen.getByTestId("heading-card"), ".eb-badge")).toEqual([
      "e-Arşiv Belge",
      "Müstahsil Makbuzu",
      "UBL-TR 2.1",
      "TRY",
    ]);
    const producer = screen.getByTestId("party-1-supplier");
    expect(producer.querySelector(".dv-party__title")!.textContent).toBe("ÜRETİCİ (MÜSTAHSİL)");
    expect(producer.textContent).toContain("Çiftçi Ali Yılmaz");
    expect(screen.getByTestId("lines-table").textContent).toContain("Buğday");
    expect(texts(screen.getByTestId("lines-table"), "th").slice(5, 7)).toEqual(["Kesinti %", "Kesinti Tutar"]);
    expect(totalsRows()).toEqual(["Brüt Tutar", "GV. STOPAJI (%2)", "Bağkur(SGK_PRIM) (%1)"]);
    expect(screen.getByTestId("totals-card").textContent).not.toContain("KDV");
    expect(screen.getByTestId("totals-card").querySelector(".dv-totals__payable-label")!.textContent).toBe("Net Tutar");
    expect(screen.getByTestId("payable-amount").textContent).toBe("97,00 TRY");
  });

  it("e-SMM: e-Arşiv Belge and Serbest Meslek Makbuzu, gross fee, VAT, stopaj and net", () => {
    renderDocument(makeSmm());
    expect(texts(screen.getByTestId("heading-card"), ".eb-badge")).toEqual([
      "e-Arşiv Belge",
      "Serbest Meslek Makbuzu",
      "UBL-TR 2.1",
      "TRY",
    ]);
    expect(totalsRows()).toEqual(["Brüt Ücret", "%20 KDV", "GV. STOPAJI (%20)", "Vergiler Dahil"]);
    expect(screen.getByTestId("payable-amount").textContent).toBe("1.000,00 TRY");
  });
});

describe("receipt advice", () => {
  it("shows the despatch it answers and received, short, rejected and oversupplied quantities", () => {
    renderDocument(makeReceiptAdvice());
    expect(texts(screen.getByTestId("heading-card"), ".eb-badge")).toEqual(["İrsaliye Yanıtı", "UBL-TR 2.1"]);
    expect(screen.getByTestId("heading-card").textContent).toContain("Sipariş No SIPNO2020");
    const answered = screen.getByTestId("despatch-reference");
    expect(answered.textContent).toContain("IRS2020000000008");
    expect(answered.textContent).toContain("21.05.2020");
    expect(texts(screen.getByTestId("receipt-lines"), "th")).toEqual([
      "#", "Mal / Hizmet", "Teslim Alınan", "Eksik", "Reddedilen", "Fazla",
    ]);
    const rows = screen.getAllByTestId("receipt-line");
    expect(texts(rows[0], "td").slice(2)).toEqual(["20 Adet", "2 Adet", "—", "—"]);
    expect(texts(rows[1], "td").slice(2)).toEqual(["7,5 kg", "—", "2,5 kg", "—"]);
    expect(rows[1].textContent).toContain("Red nedeni: Ambalaj yırtık");
    // a rejected quantity above zero is highlighted; a zero one is not
    expect(rows.map((r) => r.classList.contains("is-rejected"))).toEqual([false, true, false]);
    expect(rows[1].querySelector('[data-testid="rejected-cell"]')!.className).toContain("dv-receipt__rejected");
    expect(rows[2].querySelector('[data-testid="rejected-cell"]')!.className).not.toContain("dv-receipt__rejected");
    expect(screen.getByTestId("party-1-supplier").querySelector(".dv-party__title")!.textContent).toBe("GÖNDEREN");
    expect(screen.queryByTestId("totals-card")).toBeNull();
    expect(screen.queryByTestId("lines-table")).toBeNull();
  });
});

describe("application response", () => {
  it.each([
    ["RED", "dv-verdict--reject"],
    ["KABUL", "dv-verdict--accept"],
    ["BEKLIYOR", "dv-verdict--other"],
  ])("shows %s large in its colour, with what it answers", (code, tone) => {
    renderDocument(makeApplicationResponse(code));
    const card = screen.getByTestId("verdict-card");
    expect(screen.getByTestId("verdict").textContent).toBe(code);
    expect(card.className).toContain(tone);
    expect(card.textContent).toContain("GIB2009000000011");
    expect(card.textContent).toContain("05.01.2009");
    expect(card.textContent).toContain("a1b2c3d4-0000-4000-8000-000000000011");
    expect(texts(screen.getByTestId("heading-card"), ".eb-badge")).toEqual(["Uygulama Yanıtı", "UBL-TR 2.1"]);
    expect(screen.getByText("Fiyat anlaşmaya uygun değil.")).toBeTruthy();
    expect(screen.queryByTestId("totals-card")).toBeNull();
    expect(screen.queryByTestId("lines-table")).toBeNull();
  });
});

// Document texts aside, nothing on screen calls these documents invoices.
describe("no invoice wording", () => {
  const response = makeApplicationResponse("KABUL");
  response.document_responses[0].description = "Uygun";
  response.document_responses[0].document_reference!.document_type_code = "SATIS";
  it.each<[string, EBelgeDocument]>([
    ["e-MM", makeCreditNote()],
    ["e-SMM", makeSmm()],
    ["despatch advice", makeDespatch()],
    ["receipt advice", makeReceiptAdvice()],
    ["application response", response],
  ])("on a %s", (_, document) => {
    const { container } = renderDocument(document);
    expect(container.textContent!.toLocaleLowerCase("tr")).not.toContain("fatura");
  });
});
