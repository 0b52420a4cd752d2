// Texts from a stranger's document are shown as text: markup in them never becomes elements.
import { describe, expect, it, vi } from "vitest";
import { screen } from "@testing-library/react";
import { TabStrip } from "../tabs/TabStrip";
import { renderWithStore, stateAfter } from "../../test/renderWithStore";
import { makeInvoice, makeLine, makeParty } from "./testDocuments";
import { renderDocument } from "./renderForTest";

vi.setConfig({ testTimeout: 30_000 });

const IMG = `<img src=x onerror="window.__pwned=1">`;
const SCRIPT = `<script>window.__pwned=1</script>`;
const BOLD = `<b>kalın</b>`;

describe("markup in document texts", () => {
  it("shows party names, notes and item names literally in the detailed view", () => {
    const { container } = renderDocument(
      makeInvoice({
        supplier: makeParty(IMG),
        customer: makeParty(SCRIPT),
        notes: [SCRIPT],
        lines: [makeLine(1, { item_name: BOLD, item_description: IMG })],
      }),
    );
    const text = container.textContent ?? "";
    for (const literal of [IMG, SCRIPT, BOLD]) expect(text).toContain(literal);
    expect(container.querySelector("img[src='x'], script, b")).toBeNull();
    expect((window as unknown as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it("shows a document number with markup literally as the tab title", () => {
    const state = stateAfter([
      { type: "FILE_LOADING", payload: { id: "t1", filePath: "/a.xml", fileName: "a.xml" } },
      { type: "FILE_PARSED", payload: { id: "t1", document: makeInvoice({ id: BOLD }), xsltData: null } },
    ]);
    const { container } = renderWithStore(<TabStrip />, { state });
    expect(screen.getByRole("tab").textContent).toContain(BOLD);
    expect(container.querySelector("b")).toBeNull();
  });
});
