import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { badgeText, ChecksBadge, ChecksCard, groupBySeverity, shortText, sortKey, type CheckReport } from "./index";

const report: CheckReport = {
  status: "errors",
  rules: { name: "GİB UBL-TR iş kuralları (görüntüleme)", release: "20260312" },
  counts: { errors: 3, warnings: 1, infos: 1 },
  findings: [
    { rule: "identity.vkn-check-digit", family: "identity", severity: "warning", message: "m", text: "VKN kontrol hanesini tutmuyor.", where: { path: "Invoice/AccountingSupplierParty", line: null }, declared: "1234567891", computed: null },
    { rule: "InvoiceIDCheck", family: "gib", severity: "error", message: "m", text: "Belge numarası 16 karakter olmalıdır.", where: { path: "Invoice/ID", line: null }, declared: null, computed: null },
    { rule: "arith.line-amount", family: "arithmetic", severity: "error", message: "m", text: "Satır tutarı 201.00 yazılmış.", where: { path: "Invoice/InvoiceLine[3]/LineExtensionAmount", line: 2 }, declared: "201.00", computed: "200.00" },
    { rule: "QrPayable", family: "layout", severity: "error", message: "m", text: "Karekoddaki ödenecek tutar 1.515,73 TRY, belgede 1.415,73 TRY", where: { path: "(karekod)", line: null }, declared: "1515.73", computed: "1415.73" },
    { rule: "convention.tax-total-net-of-withholding", family: "arithmetic", severity: "info", message: "m", text: "Net.", where: { path: "Invoice/TaxTotal", line: null }, declared: null, computed: null },
  ],
};

describe("checks", () => {
  it("says the counts in the badge's words", () => {
    expect(badgeText(report)).toBe("Denetim: 3 hata, 1 uyarı");
    const clean = { ...report, status: "ok" as const, counts: { errors: 0, warnings: 0, infos: 3 } };
    expect(badgeText(clean)).toBe("Denetim temiz");
    expect(shortText(clean)).toBe("Temiz");
    expect(sortKey(report)).toBeGreaterThan(sortKey(clean));
    expect(groupBySeverity(report.findings).map((g) => g.severity)).toEqual(["error", "warning", "info"]);
  });

  it("groups the card by severity, names GİB's rule, shows both figures (the page's too) and goes to the line", () => {
    const onShowLine = vi.fn();
    render(<ChecksCard report={report} onShowLine={onShowLine} />);
    const card = screen.getByTestId("checks-card");
    const titles = [...card.querySelectorAll(".checks-group__title")].map((h) => h.textContent);
    expect(titles).toEqual(["Hatalar (3)", "Uyarılar (1)", "Bilgiler (1)"]);
    expect(card.textContent).toContain("InvoiceIDCheck");
    expect(card.textContent).toContain("Belgede: 201.00 · Hesaplanan: 200.00");
    // A page's finding: what the page shows against what the data holds.
    expect(card.textContent).toContain("Sayfada: 1515.73 · Belgede: 1415.73");
    fireEvent.click(screen.getByText("3. satıra git"));
    expect(onShowLine).toHaveBeenCalledWith(2);
  });

  it("draws the badge with its status", () => {
    render(<ChecksBadge report={report} />);
    const badge = screen.getByTestId("checks-badge");
    expect(badge.textContent).toBe("Denetim: 3 hata, 1 uyarı");
    expect(badge.className).toContain("checks-badge--errors");
  });
});
