import { describe, expect, it, vi } from "vitest";
import { render, renderHook, screen, waitFor } from "@testing-library/react";
import type { Finding, LayoutReport } from "../../shared/types/layout";
import { LayoutMark, layoutVerdict, useLayoutCheck } from ".";

const finding = (severity: Finding["severity"], text: string): Finding => ({
  rule: "R",
  family: "layout",
  severity,
  message: text,
  text,
  where: { path: "Invoice", line: null },
  declared: null,
  computed: null,
});
const report = (...findings: Finding[]): LayoutReport => ({ status: "ok", qr: [], findings });

describe("layout mark", () => {
  it("is red for a differing value, amber for a warning, absent for infos alone", () => {
    const altered = finding("error", "Karekoddaki ödenecek tutar 1.515,73 TRY, belgede 1.415,73 TRY");
    const iban = finding("warning", "IBAN yalnız resmi görünümde var, belgenin verisinde yok: TR36 …");
    expect(layoutVerdict(report(iban, altered))).toEqual({ level: "error", label: "Sayfa veriyle uyuşmuyor", findings: [altered, iban] });
    expect(layoutVerdict(report(iban))?.level).toBe("warning");
    expect(layoutVerdict(report(finding("info", "Karekod yalnız ETTN'yi taşıyor")))).toBeNull();
    expect(layoutVerdict(null)).toBeNull();
  });

  it("lists the findings and says when the signature is not valid", () => {
    const { container, rerender } = render(
      <LayoutMark report={report(finding("error", "Karekoddaki ödenecek tutar 1.515,73 TRY, belgede 1.415,73 TRY"))} signatureStatus="valid" />,
    );
    expect(screen.getByTestId("layout-mark").className).toContain("layout-mark-error");
    expect(screen.getByText("Karekoddaki ödenecek tutar 1.515,73 TRY, belgede 1.415,73 TRY")).toBeTruthy();
    expect(container.textContent).not.toContain("İmza geçerli değil");
    rerender(<LayoutMark report={report(finding("warning", "IBAN …"))} signatureStatus="invalid" />);
    expect(container.textContent).toContain("İmza geçerli değil");
    rerender(<LayoutMark report={report(finding("warning", "IBAN …"))} signatureStatus="unsigned" />);
    expect(container.textContent).toContain("Belge imzasız");
    rerender(<LayoutMark report={report()} signatureStatus="invalid" />);
    expect(container.textContent).toBe("");
  });
});

describe("useLayoutCheck", () => {
  it("checks each page once and drops a late answer for a page no longer shown", async () => {
    const answers: Record<string, (r: LayoutReport) => void> = {};
    const check = vi.fn((_path: string, page: string) => new Promise<LayoutReport>((resolve) => (answers[page] = resolve)));
    const { result, rerender } = renderHook(({ page }) => useLayoutCheck(check, "/d/a.xml", page), {
      initialProps: { page: "<p>first</p>" },
    });
    rerender({ page: "<p>settled</p>" });
    answers["<p>settled</p>"](report(finding("error", "settled")));
    await waitFor(() => expect(result.current?.findings[0].text).toBe("settled"));
    answers["<p>first</p>"](report(finding("error", "first")));
    await new Promise((r) => setTimeout(r, 0));
    expect(result.current?.findings[0].text).toBe("settled");
    rerender({ page: "<p>settled</p>" });
    expect(check).toHaveBeenCalledTimes(2);
  });
});
