import { describe, expect, it, vi } from "vitest";
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { makeDespatch, makeInvoice, makeParty } from "./testDocuments";
import { renderDocument } from "./renderForTest";

// Rendering pages of lines in jsdom is slow on a loaded machine.
vi.setConfig({ testTimeout: 30_000 });

const texts = (root: HTMLElement, selector: string) =>
  [...root.querySelectorAll(selector)].map((el) => el.textContent);

describe("heading card", () => {
  it("shows badges in order, number, UUID, date, time and the reference row", () => {
    renderDocument(makeInvoice({ order_reference: "SIP-9", despatch_reference: "IRS-3" }));
    const card = screen.getByTestId("heading-card");
    expect(texts(card, ".eb-badge")).toEqual(["Ticari Fatura", "Satis Faturasi", "UBL-TR 2.1", "TRY"]);
    expect(card.textContent).toContain("ABC2024000000001");
    expect(card.textContent).toContain("3f2a9c1e-0000-4000-8000-000000000001");
    expect(card.textContent).toContain("15.01.2024");
    expect(card.textContent).toContain("10:30:00");
    expect(card.textContent).toContain("Sipariş No SIP-9");
    expect(card.textContent).toContain("İrsaliye No IRS-3");
  });

  it("leaves out an unknown profile, shows an unknown type as its code and '-' without a date", () => {
    renderDocument(makeInvoice({ profile_id: "KAMU", invoice_type_code: "TICARIFATURA", issue_date: "", issue_time: null }));
    const card = screen.getByTestId("heading-card");
    expect(texts(card, ".eb-badge")).toEqual(["TICARIFATURA", "UBL-TR 2.1", "TRY"]);
    expect(card.querySelector(".dv-heading__date")!.textContent).toBe("-");
    expect(card.querySelector(".dv-heading__time")).toBeNull();
    expect(card.textContent).not.toContain("Sipariş No");
  });
});

describe("party cards", () => {
  it("shows the VKN as tax number and other identifications as badges", () => {
    const supplier = makeParty("Bursa Tekstil", {
      identifications: [
        { scheme_id: "MERSISNO", value: "0123000000000015" },
        { scheme_id: "VKN", value: "1111111111" },
        { scheme_id: "TCKN", value: "22222222222" },
      ],
      contact: { telephone: "0224 1", telefax: "0224 2", email: "a@b.test" },
      website: "www.bursa.test",
    });
    renderDocument(makeInvoice({ supplier }));
    const card = screen.getByTestId("party-1-supplier");
    expect(card.querySelector(".dv-party__title")!.textContent).toBe("SATICI");
    expect(card.querySelector(".dv-party__taxid")!.textContent).toBe("VKN1111111111");
    expect(texts(card, ".dv-party__id")).toEqual(["MERSISNO0123000000000015"]);
    expect(card.textContent).not.toContain("22222222222");
    expect(card.textContent).toContain("Atatürk Cad., No: 12, Çankaya, 06000, Ankara, Türkiye");
    for (const line of ["V.D. Çankaya", "Tel 0224 1", "Faks 0224 2", "a@b.test", "Web www.bursa.test"]) {
      expect(card.textContent).toContain(line);
    }
  });

  it("labels a TCKN as such", () => {
    renderDocument(makeInvoice({ customer: makeParty("Ayşe Yılmaz", { identifications: [{ scheme_id: "TCKN", value: "12345678901" }] }) }));
    expect(screen.getByTestId("party-2-customer").querySelector(".dv-party__taxid")!.textContent).toBe("TCKN12345678901");
  });
});

describe("despatch advice", () => {
  it("has the İrsaliye badge, its own parties and no lines table or totals", () => {
    renderDocument(makeDespatch());
    expect(texts(screen.getByTestId("heading-card"), ".eb-badge")).toEqual(["İrsaliye", "UBL-TR 2.1"]);
    expect(screen.getByTestId("party-1-supplier").textContent).toContain("Sevk Eden Lojistik");
    expect(screen.getByTestId("party-2-customer").textContent).toContain("Teslim Alan Market");
    expect(screen.queryByTestId("lines-table")).toBeNull();
    expect(screen.queryByTestId("totals-card")).toBeNull();
  });
});

describe("notes card", () => {
  it("shows two of three notes and toggles with Tümü (3) → / Daralt", async () => {
    renderDocument(makeInvoice({ notes: ["bir", "iki", "üç"] }));
    const card = screen.getByTestId("notes-card");
    expect(texts(card, "li")).toEqual(["bir", "iki"]);
    await userEvent.click(within(card).getByRole("button", { name: "Tümü (3) →" }));
    expect(texts(card, "li")).toEqual(["bir", "iki", "üç"]);
    await userEvent.click(within(card).getByRole("button", { name: "Daralt" }));
    expect(texts(card, "li")).toEqual(["bir", "iki"]);
  });

  it("has no button with two notes and no card without notes", () => {
    const { unmount } = renderDocument(makeInvoice({ notes: ["bir", "iki"] }));
    expect(within(screen.getByTestId("notes-card")).queryByRole("button")).toBeNull();
    unmount();
    renderDocument(makeInvoice({ notes: [] }));
    expect(screen.queryByTestId("notes-card")).toBeNull();
  });
});

describe("signature card", () => {
  it("shows only the fields that have values", () => {
    renderDocument(makeInvoice({
      signature: { signer_name: null, signing_time: "2024-01-15T10:31:00", certificate_issuer: "", serial_number: null, signer_role: null, algorithm: null },
    }));
    const card = screen.getByTestId("signature-card");
    expect(card.querySelector(".dv-sig__header")!.textContent).toBe("Dijital İmza");
    expect(texts(card, "dt")).toEqual(["İmza Tarihi"]);
    expect(texts(card, "dd")).toEqual(["2024-01-15T10:31:00"]);
  });

  it("puts the whole serial number in the hover tip", () => {
    renderDocument(makeInvoice({
      signature: { signer_name: "Ali", signing_time: null, certificate_issuer: "Kamu SM", serial_number: "7A3F00112233445566778899", signer_role: "Yetkili", algorithm: "RSA-SHA256" },
    }));
    const card = screen.getByTestId("signature-card");
    expect(texts(card, "dt")).toEqual(["İmzalayan", "Sertifika Veren", "Sertifika Seri No", "İmzalayan Rolü", "Algoritma"]);
    expect(card.querySelector(".dv-sig__serial")!.getAttribute("title")).toBe("7A3F00112233445566778899");
  });

  it("is absent without a signature", () => {
    renderDocument(makeInvoice({ signature: null }));
    expect(screen.queryByTestId("signature-card")).toBeNull();
  });
});
