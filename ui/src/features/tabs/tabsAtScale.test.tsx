// The tab strip with many tabs: only the tabs in view are drawn, the tab menu lists and filters
// every tab, closes the others or all, and Ctrl+L / Ctrl+Tab work; the batch progress and its cancel.
import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { renderWithStore, stateAfter } from "../../test/renderWithStore";
import type { Action } from "../../shared/store/types";
import type { EBelgeDocument } from "../../shared/types/model";
import { AppLayout } from "../../app/AppLayout";
import type { BatchProgress } from "../../shared/store/fileHandler";

const load = (id: string, name = `${id}.xml`): Action => ({ type: "FILE_LOADING", payload: { id, filePath: `/d/${name}`, fileName: name } });
const parsed = (id: string, number: string): Action => ({
  type: "FILE_PARSED",
  payload: { id, document: { document_type: "DespatchAdvice", id: number, uuid: id } as EBelgeDocument, xsltData: null },
});

function manyTabs(n: number) {
  const actions: Action[] = [];
  for (let i = 0; i < n; i++) actions.push(load(`t${i}`), parsed(`t${i}`, `IRS${String(i).padStart(5, "0")}`));
  return stateAfter([{ type: "BATCH", payload: { actions } }]);
}

describe("tab strip at scale", { timeout: 30_000 }, () => {
  it("draws only the tabs in view out of 1,000", () => {
    renderWithStore(<AppLayout />, { state: { ...manyTabs(1000), activeTabId: "t0" } });
    const drawn = screen.getAllByRole("tab");
    expect(drawn.length).toBeGreaterThan(3);
    expect(drawn.length).toBeLessThan(30);
    expect(drawn[0].querySelector(".tab-title")?.textContent).toBe("IRS00000");
    // the count beside the tabs is every tab
    expect(screen.getByRole("button", { name: /Belgeler/ }).textContent).toContain("1000");
  }, 30_000);

  it("the tab menu lists every tab, filters them, and activates the one chosen by keyboard", () => {
    const r = renderWithStore(<AppLayout />, { state: manyTabs(300) });
    fireEvent.click(screen.getByRole("button", { name: "Tüm sekmeler" }));
    const menu = screen.getByRole("dialog", { name: "Açık sekmeler" });
    expect(within(menu).getByText("300 sekme")).toBeTruthy();
    const filter = within(menu).getByRole("textbox", { name: "Sekmelerde ara" });
    fireEvent.change(filter, { target: { value: "irs0012" } });
    expect(within(menu).getByText("10 / 300 sekme")).toBeTruthy();
    fireEvent.keyDown(filter, { key: "ArrowDown" });
    fireEvent.keyDown(filter, { key: "Enter" });
    expect(r.state().activeTabId).toBe("t121");
    expect(screen.queryByRole("dialog", { name: "Açık sekmeler" })).toBeNull();
  });

  it("closes the other tabs, or all of them", () => {
    const r = renderWithStore(<AppLayout />, { state: { ...manyTabs(5), activeTabId: "t2" } });
    fireEvent.click(screen.getByRole("button", { name: "Tüm sekmeler" }));
    fireEvent.click(screen.getByRole("button", { name: "Diğer sekmeleri kapat" }));
    expect(r.state().tabOrder).toEqual(["t2"]);
    expect(r.state().activeTabId).toBe("t2");
    fireEvent.click(screen.getByRole("button", { name: "Tüm sekmeler" }));
    fireEvent.click(screen.getByRole("button", { name: "Tümünü kapat" }));
    expect(r.state().tabOrder).toEqual([]);
    expect(screen.getByText("Dosyanızı sürükleyin")).toBeTruthy();
  });

  it("Ctrl+L opens and closes the document list; Ctrl+Tab still cycles and shows the chosen tab", () => {
    const r = renderWithStore(<AppLayout />, { state: manyTabs(3) });
    act(() => void fireEvent.keyDown(window, { key: "l", ctrlKey: true }));
    expect(screen.getByRole("grid", { name: "Belge listesi" })).toBeTruthy();
    act(() => void fireEvent.keyDown(window, { key: "l", ctrlKey: true }));
    expect(screen.queryByRole("grid", { name: "Belge listesi" })).toBeNull();
    act(() => void fireEvent.keyDown(window, { key: "l", ctrlKey: true }));
    act(() => void fireEvent.keyDown(window, { key: "Tab", ctrlKey: true }));
    expect(r.state().activeTabId).toBe("t0");
    expect(r.state().isListOpen).toBe(false);
  });

  it("shows the batch progress with a cancel control while a batch runs", () => {
    let progress: BatchProgress | null = { done: 312, total: 1000 };
    const listeners = new Set<() => void>();
    const cancel = vi.fn();
    const source = { get: () => progress, subscribe: (l: () => void) => (listeners.add(l), () => void listeners.delete(l)) };
    renderWithStore(<AppLayout />, { state: manyTabs(2), fileHandler: { cancel, progress: source } });
    expect(screen.getByRole("status", { name: "Açılıyor" }).textContent).toContain("312 / 1000");
    fireEvent.click(screen.getByRole("button", { name: "İptal" }));
    expect(cancel).toHaveBeenCalledTimes(1);
    act(() => {
      progress = null;
      listeners.forEach((l) => l());
    });
    expect(screen.queryByRole("status", { name: "Açılıyor" })).toBeNull();
  });
});
