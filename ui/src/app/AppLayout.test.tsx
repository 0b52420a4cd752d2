// The layout's choice of main area, the chrome's texts and its wiring to the path events.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { renderWithStore, stateAfter, stubPlatform } from "../test/renderWithStore";
import type { Action } from "../shared/store/types";
import type { EBelgeDocument, XsltData } from "../shared/types/model";
import { AppLayout } from "./AppLayout";
import { AHEAD_PAGE_LIMIT } from "../features/official/OfficialView";
import {
  makeApplicationResponse,
  makeCreditNote,
  makeDespatch,
  makeInvoice,
  makeReceiptAdvice,
  makeSmm,
} from "../features/detailed/testDocuments";

const invoice = {
  document_type: "Invoice", id: "ABC2024000000001", uuid: "u",
  monetary_total: { payable_amount: { value: "1234.5", currency: "TRY" } },
} as unknown as EBelgeDocument;
const despatch = { document_type: "DespatchAdvice", id: "", uuid: "d" } as EBelgeDocument;
const sheet: XsltData = { raw_xml: "<x/>", xslt_content: "<s/>" };
const load = (id: string): Action => ({ type: "FILE_LOADING", payload: { id, filePath: `/d/${id}.xml`, fileName: `${id}.xml` } });

describe("AppLayout", () => {
  it("with no file shows the empty state, no tab strip, and the supported-files hint", () => {
    renderWithStore(<AppLayout />);
    expect(screen.getByText("Dosyanızı sürükleyin")).toBeTruthy();
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(document.querySelector(".status-word")?.textContent).toBe("Hazır");
    expect(document.querySelector(".status-hint")?.textContent).toBe(".xml ve .zip dosyaları desteklenir");
  });

  it("shows loading, error and parsed tabs each with their main area", () => {
    const state = stateAfter([
      load("L"), load("E"), load("P"), load("D"),
      { type: "FILE_ERROR", payload: { id: "E", error: "Invalid XML: nope" } },
      { type: "FILE_PARSED", payload: { id: "P", document: invoice, xsltData: sheet } },
      { type: "FILE_PARSED", payload: { id: "D", document: despatch, xsltData: null } },
      { type: "SET_VIEW", payload: { viewMode: "xslt" } },
    ]);
    const r = renderWithStore(<AppLayout />, { state });
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((t) => t.querySelector(".tab-title")?.textContent)).toEqual(["L.xml", "E.xml", "ABC2024000000001", "D.xml"]);
    expect(tabs[2].querySelector(".tab-amount")?.textContent).toBe("1.234,50 TRY");
    expect(tabs[3].querySelector(".tab-amount")).toBeNull();

    // D (despatch, no stylesheet) is active: the detailed view although viewMode is "xslt".
    expect(screen.getByTestId("detailed-view")).toBeTruthy();
    expect(document.querySelector(".status-type")?.textContent).toBe("UBL-TR 2.1 · İrsaliye");

    fireEvent.click(tabs[2]);
    expect(screen.getByText("Resmi Görünüm · UBL-TR 2.1")).toBeTruthy();
    expect(document.querySelector(".status-type")?.textContent).toBe("UBL-TR 2.1 · Fatura");

    fireEvent.click(tabs[1]);
    expect(screen.getByText("Dosya okunamadı")).toBeTruthy();
    expect(screen.getByText("Invalid XML: nope")).toBeTruthy();
    expect(document.querySelector(".status-word")?.textContent).toBe("Hata");

    fireEvent.click(tabs[0]);
    expect(screen.getByTestId("loading-skeleton")).toBeTruthy();
    expect(document.querySelector(".status-word")?.textContent).toBe("Yükleniyor…");
    expect(r.state().viewMode).toBe("xslt");
  });

  it.each<[string, EBelgeDocument, string | null]>([
    ["Fatura", makeInvoice(), "240,00 TRY"],
    ["Serbest Meslek Makbuzu", makeSmm(), "1.000,00 TRY"],
    ["Müstahsil Makbuzu", makeCreditNote(), "97,00 TRY"],
    ["İrsaliye", makeDespatch(), null],
    ["İrsaliye Yanıtı", makeReceiptAdvice(), null],
    ["Uygulama Yanıtı", makeApplicationResponse(), null],
  ])("names a %s in the status strip, with its amount on the tab where it has one", (label, document, amount) => {
    const state = stateAfter([load("K"), { type: "FILE_PARSED", payload: { id: "K", document, xsltData: null } }]);
    renderWithStore(<AppLayout />, { state });
    const [tab] = screen.getAllByRole("tab");
    expect(tab.querySelector(".tab-title")?.textContent).toBe(document.id);
    expect(tab.querySelector(".tab-amount")?.textContent ?? null).toBe(amount);
    expect(window.document.querySelector(".status-type")?.textContent).toBe(`UBL-TR 2.1 · ${label}`);
  });

  it("the close button closes its tab without activating it; closing the last brings back the empty state", () => {
    const r = renderWithStore(<AppLayout />, { state: stateAfter([load("A"), load("B")]) });
    fireEvent.click(screen.getAllByTitle("Sekmeyi kapat")[0]);
    expect(r.state().tabOrder).toEqual(["B"]);
    expect(r.state().activeTabId).toBe("B");
    fireEvent.click(screen.getByTitle("Sekmeyi kapat"));
    expect(screen.getByText("Dosyanızı sürükleyin")).toBeTruthy();
  });

  it("subscribes to drops then open-files, hands their paths to openFiles, and unsubscribes on unmount", () => {
    const platform = stubPlatform();
    const off = { drop: vi.fn(), open: vi.fn() };
    const cbs: Record<string, (p: string[]) => void> = {};
    platform.listenFileDrop = vi.fn((cb) => ((cbs.drop = cb), off.drop));
    platform.listenOpenFiles = vi.fn((cb) => ((cbs.open = cb), off.open));
    const r = renderWithStore(<AppLayout />, { platform });
    cbs.drop(["/x.xml"]);
    cbs.open(["/y.zip"]);
    expect(vi.mocked(r.fileHandler.openFiles).mock.calls.map((c) => c[0])).toEqual([["/x.xml"], ["/y.zip"]]);
    r.unmount();
    expect(off.drop).toHaveBeenCalled();
    expect(off.open).toHaveBeenCalled();
  });

  it("keyboard: ctrl+w closes, ctrl+o opens the dialog, ctrl+f sends open-search on a parsed tab", () => {
    const state = stateAfter([load("A"), load("B"), { type: "FILE_PARSED", payload: { id: "B", document: invoice, xsltData: null } }]);
    const r = renderWithStore(<AppLayout />, { state });
    const searches = vi.fn();
    document.addEventListener("open-search", searches);
    act(() => void fireEvent.keyDown(window, { key: "f", ctrlKey: true }));
    expect(searches).toHaveBeenCalledTimes(1);
    act(() => void fireEvent.keyDown(window, { key: "o", metaKey: true }));
    expect(r.fileHandler.openFilePicker).toHaveBeenCalledTimes(1);
    act(() => void fireEvent.keyDown(window, { key: "w", ctrlKey: true }));
    expect(r.state().tabOrder).toEqual(["A"]);
    document.removeEventListener("open-search", searches);
  });

  it("drag events over the window drive the drop overlay", () => {
    renderWithStore(<AppLayout />);
    const overlay = () => screen.queryByText("Dosyaları buraya bırakın");
    act(() => void fireEvent.dragEnter(window));
    act(() => void fireEvent.dragEnter(document.body));
    act(() => void fireEvent.dragLeave(document.body));
    expect(overlay()).toBeTruthy();
    act(() => void fireEvent.drop(window));
    expect(overlay()).toBeNull();
  });

  it("a double click on the header surface toggles maximise; on the button it does not", () => {
    const r = renderWithStore(<AppLayout />);
    const header = document.querySelector("header")!;
    fireEvent.doubleClick(header);
    fireEvent.doubleClick(header.querySelector("button")!);
    fireEvent.doubleClick(header.querySelector("img")!);
    expect(r.platform.toggleMaximize).toHaveBeenCalledTimes(1);
  });

  describe("the official view kept behind Detaylı", () => {
    const FRAME_TITLE = "e-Belge Resmi Görünüm";
    const PAGE = "<html><head></head><body><p>FATURA</p></body></html>";
    const pageOf = (n: number): XsltData => ({ raw_xml: `<r n="${n}"/>`, xslt_content: "<s/>" });
    const parsed = (id: string, n: number): Action[] => [
      load(id),
      { type: "FILE_PARSED", payload: { id, document: makeInvoice(), xsltData: pageOf(n) } },
    ];
    const frames = () => [...document.querySelectorAll<HTMLIFrameElement>(`iframe[title="${FRAME_TITLE}"]`)];
    const searchInputs = () => document.querySelectorAll(".search-bar-input").length;
    const view = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

    let urls = 0;
    beforeEach(() => {
      urls = 0;
      URL.createObjectURL = vi.fn(() => `blob:page-${++urls}`);
      URL.revokeObjectURL = vi.fn();
    });
    afterEach(() => vi.restoreAllMocks());

    it("loads the shown document's page hidden; Resmi shows that same frame, and search and print stay with the view shown", async () => {
      const platform = stubPlatform();
      platform.transformXslt = vi.fn(async () => PAGE);
      const state = stateAfter([...parsed("A", 1), { type: "SET_VIEW", payload: { viewMode: "structured" } }]);
      renderWithStore(<AppLayout />, { state, platform });
      expect(screen.getByTestId("detailed-view")).toBeTruthy();
      // Not at once (a batch passes through many documents), but a moment later.
      expect(frames()).toHaveLength(0);
      await waitFor(() => expect(frames()).toHaveLength(1));
      const [frame] = frames();
      const slot = frame.closest(".official-slot")!;
      expect(slot.classList.contains("official-slot-kept")).toBe(true);
      expect(slot.hasAttribute("inert")).toBe(true);
      expect(frame.getAttribute("sandbox")).toBe("allow-same-origin");
      // One toolbar (the detailed view's): one view switch, one search, one print target.
      expect(screen.getAllByRole("button", { name: "Resmi" })).toHaveLength(1);
      expect(screen.getAllByRole("button", { name: /Ara/ })).toHaveLength(1);
      act(() => void document.dispatchEvent(new Event("open-search")));
      expect(searchInputs()).toBe(1);
      expect(screen.getByTestId("detailed-view").querySelector(".search-bar-input")).toBeTruthy();

      view("Resmi");
      expect(screen.queryByTestId("detailed-view")).toBeNull();
      expect(frames()).toEqual([frame]);
      expect(slot.classList.contains("official-slot-kept")).toBe(false);
      expect(slot.hasAttribute("inert")).toBe(false);
      expect(screen.getByText("Resmi Görünüm · UBL-TR 2.1")).toBeTruthy();
      expect(platform.transformXslt).toHaveBeenCalledTimes(1);
      expect(URL.createObjectURL).toHaveBeenCalledTimes(1);
      // The detailed view's search went with it; the official view's was never opened.
      expect(searchInputs()).toBe(0);
      act(() => void document.dispatchEvent(new Event("open-search")));
      expect(searchInputs()).toBe(1);

      // Back behind the detailed view: the same frame, its search closed.
      view("Detaylı");
      expect(frames()).toEqual([frame]);
      expect(slot.classList.contains("official-slot-kept")).toBe(true);
      expect(searchInputs()).toBe(0);
      expect(screen.getAllByRole("button", { name: "Resmi" })).toHaveLength(1);
    });

    it("keeps a page that was shown at once, however soon Detaylı is chosen", async () => {
      const platform = stubPlatform();
      platform.transformXslt = vi.fn(async () => PAGE);
      renderWithStore(<AppLayout />, { state: stateAfter(parsed("A", 1)), platform });
      const frame = await screen.findByTitle(FRAME_TITLE);
      view("Detaylı");
      expect(frames()).toEqual([frame]);
      expect(frame.closest(".official-slot-kept")).toBeTruthy();
    });

    it("loads a page of more than a megabyte only once it is shown, then keeps it", async () => {
      const platform = stubPlatform();
      platform.transformXslt = vi.fn(async () => `<html><body><p>${"x".repeat(AHEAD_PAGE_LIMIT)}</p></body></html>`);
      const state = stateAfter([...parsed("A", 1), { type: "SET_VIEW", payload: { viewMode: "structured" } }]);
      renderWithStore(<AppLayout />, { state, platform });
      await waitFor(() => expect(platform.transformXslt).toHaveBeenCalledTimes(1));
      await new Promise((r) => setTimeout(r, 400));
      expect(frames()).toHaveLength(0);
      view("Resmi");
      const frame = await screen.findByTitle(FRAME_TITLE);
      view("Detaylı");
      expect(frames()).toEqual([frame]);
    });

    it("keeps only the shown document's page, and nothing for a page that failed", async () => {
      const platform = stubPlatform();
      platform.transformXslt = vi.fn(async (xml: string) => (xml.includes('n="3"') ? Promise.reject("XSLT transform failed: broken") : PAGE));
      const state = stateAfter([...parsed("A", 1), ...parsed("B", 2), ...parsed("C", 3), { type: "SET_VIEW", payload: { viewMode: "structured" } }]);
      renderWithStore(<AppLayout />, { state, platform });
      // C, the last opened, is shown: its page failed, and nothing of it is kept.
      const tabs = screen.getAllByRole("tab");
      await waitFor(() => expect(platform.transformXslt).toHaveBeenCalledTimes(1));
      await new Promise((r) => setTimeout(r, 400));
      expect(frames()).toHaveLength(0);
      expect(screen.queryByRole("alert")).toBeNull();
      expect(screen.getByTestId("detailed-view")).toBeTruthy();
      view("Resmi");
      expect(screen.getByRole("alert").textContent).toContain("XSLT transform failed: broken");
      view("Detaylı");
      expect(screen.queryByRole("alert")).toBeNull();

      fireEvent.click(tabs[0]);
      await waitFor(() => expect(frames().map((f) => f.getAttribute("src"))).toEqual(["blob:page-1"]));
      fireEvent.click(tabs[1]);
      await waitFor(() => expect(frames().map((f) => f.getAttribute("src"))).toEqual(["blob:page-2"]));
      expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:page-1");
    });
  });
});
