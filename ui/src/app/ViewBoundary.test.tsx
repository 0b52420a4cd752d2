// A fault while drawing one tab's view stays in that tab; a failing promotion leaves its slot empty.
import { describe, expect, it, vi } from "vitest";
import { fireEvent, screen } from "@testing-library/react";
import { renderWithStore, stateAfter } from "../test/renderWithStore";
import type { Action } from "../shared/store/types";
import type { EBelgeDocument, XsltData } from "../shared/types/model";
import { AppLayout } from "./AppLayout";
import { VIEW_FAULT_TITLE } from "./ViewBoundary";

// The detailed view fails for documents numbered "BOZUK"; the insight panel always fails.
vi.mock("../features/detailed/DetailedView", async (original) => {
  const real = await original<typeof import("../features/detailed/DetailedView")>();
  return {
    ...real,
    DetailedView: (props: Parameters<typeof real.DetailedView>[0]) => {
      if (props.entry.document?.id === "BOZUK") throw new Error("çizim hatası");
      return real.DetailedView(props);
    },
  };
});
vi.mock("../features/promo/InsightPanel", () => ({
  InsightPanel: () => {
    throw new Error("panel hatası");
  },
}));

const doc = (id: string) => ({ document_type: "Invoice", id, uuid: id, notes: ["not metni"] }) as unknown as EBelgeDocument;
const sheet: XsltData = { raw_xml: "<x/>", xslt_content: "<s/>" };
const opened = (id: string, xsltData: XsltData | null): Action[] => [
  { type: "FILE_LOADING", payload: { id, filePath: `/d/${id}.xml`, fileName: `${id}.xml` } },
  { type: "FILE_PARSED", payload: { id, document: doc(id === "bad" ? "BOZUK" : "IYI"), xsltData } },
];

describe("view boundaries", () => {
  // It draws the whole layout several times: room for a busy machine.
  it("a view that fails shows a Turkish error in its tab only, and offers the tab's other view", { timeout: 20_000 }, () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    const state = stateAfter([
      ...opened("good", null),
      ...opened("bad", sheet),
      { type: "SET_VIEW", payload: { viewMode: "structured" } },
    ]);
    const r = renderWithStore(<AppLayout />, { state });

    const fault = screen.getByTestId("view-fault");
    expect(fault.textContent).toContain(VIEW_FAULT_TITLE);
    expect(fault.textContent).toContain("çizim hatası");
    // The window around it still works: header, tabs, status strip.
    expect(screen.getByText("Dosya Aç")).toBeTruthy();
    expect(document.querySelector(".status-word")?.textContent).toBe("Hazır");

    const tabs = screen.getAllByRole("tab");
    fireEvent.click(tabs[0]);
    expect(screen.queryByTestId("view-fault")).toBeNull();
    expect(screen.getByTestId("detailed-view")).toBeTruthy();
    // The failing insight panel leaves its slot empty; the rest of the view draws.
    expect(screen.getByText("not metni")).toBeTruthy();

    fireEvent.click(tabs[1]);
    expect(screen.getByTestId("view-fault")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Resmi görünümü aç" }));
    expect(r.state().viewMode).toBe("xslt");
    expect(screen.queryByTestId("view-fault")).toBeNull();
    expect(screen.getByText("Resmi Görünüm · UBL-TR 2.1")).toBeTruthy();
    quiet.mockRestore();
  });
});
