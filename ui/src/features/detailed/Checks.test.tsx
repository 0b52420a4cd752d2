import { describe, expect, it } from "vitest";
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { CheckReport } from "../checks";
import { renderWithStore } from "../../test/renderWithStore";
import { DetailedDocument } from "./DetailedView";
import { makeInvoice, makeLine } from "./testDocuments";

function report(status: CheckReport["status"], line: number | null): CheckReport {
  const severity = status === "errors" ? "error" : "warning";
  return {
    status,
    rules: { name: "GİB UBL-TR iş kuralları (görüntüleme)", release: "20260312" },
    counts: { errors: status === "errors" ? 1 : 0, warnings: status === "warnings" ? 1 : 0, infos: 0 },
    findings: [
      {
        rule: "arith.line-amount",
        family: "arithmetic",
        severity,
        message: "m",
        text: "Satır tutarı 201.00 yazılmış; miktar × birim fiyat 200.00 ediyor.",
        where: { path: "Invoice/InvoiceLine[61]/LineExtensionAmount", line },
        declared: "201.00",
        computed: "200.00",
      },
    ],
  };
}

// The card's place against the parties: before them (in document order) or after.
function cardBeforeParties(): boolean {
  const card = screen.getByTestId("checks-card");
  const parties = document.querySelector(".dv-parties")!;
  return !!(card.compareDocumentPosition(parties) & Node.DOCUMENT_POSITION_FOLLOWING);
}

describe("the Denetim card", () => {
  it("stands above the parties when there are errors and below them otherwise", () => {
    const invoice = makeInvoice();
    const first = renderWithStore(<DetailedDocument document={invoice} checks={report("errors", null)} />);
    expect(cardBeforeParties()).toBe(true);
    first.unmount();
    renderWithStore(<DetailedDocument document={invoice} checks={report("warnings", null)} />);
    expect(cardBeforeParties()).toBe(false);
  });

  it("turns the lines' page to the line a finding is about", async () => {
    const invoice = makeInvoice({ lines: Array.from({ length: 80 }, (_, n) => makeLine(n)) });
    renderWithStore(<DetailedDocument document={invoice} checks={report("errors", 60)} />);
    expect(screen.getByTestId("lines-pager").textContent).toContain("sayfa 1/2");
    await userEvent.click(screen.getByText("61. satıra git"));
    expect(screen.getByTestId("lines-pager").textContent).toContain("sayfa 2/2");
    expect(document.querySelector('[data-line-index="60"]')).not.toBeNull();
  });
});
