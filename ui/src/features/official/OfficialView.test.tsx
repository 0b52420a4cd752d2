import { act, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent } from "@testing-library/react";
import { renderWithStore, stateAfter, stubPlatform } from "../../test/renderWithStore";
import type { EBelgeDocument } from "../../shared/types/model";
import { resetPrintJobs } from "../print/printJobs";
import { STYLE_BLOCK, wrapOfficialPage } from "./pageEdits";
import { frameKeyEvent, OfficialView } from "./OfficialView";

// The page always comes from the host (transform_xslt); the page's own XSLT processor is never used.
const PAGE = "<html><head></head><body><p>FATURA</p></body></html>";
const data = (n: number) => ({ raw_xml: `<r n="${n}"/>`, xslt_content: "<xsl:stylesheet/>" });

describe("OfficialView", () => {
  let made: Blob[];
  let revoked: string[];
  beforeEach(() => {
    made = [];
    revoked = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      made.push(blob);
      return `blob:page-${made.length}`;
    });
    URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
  });
  afterEach(() => vi.restoreAllMocks());

  it("shows the host's page in a frame sandboxed to same-origin only", async () => {
    const platform = stubPlatform();
    platform.transformXslt = vi.fn(async () => PAGE);
    renderWithStore(<OfficialView xsltData={data(1)} />, { platform });

    const frame = await screen.findByTitle("e-Belge Resmi Görünüm");
    expect(platform.transformXslt).toHaveBeenCalledWith('<r n="1"/>', "<xsl:stylesheet/>", expect.any(String));
    expect(frame.getAttribute("sandbox")).toBe("allow-same-origin");
    expect(frame.getAttribute("src")).toBe("blob:page-1");
    expect(made[0].type).toBe("text/html;charset=utf-8");
    expect(await made[0].text()).toBe(`<html><head>${STYLE_BLOCK}</head><body><div class="tv-center"><p>FATURA</p></div></body></html>`);
    expect(screen.getByText("Resmi Görünüm · UBL-TR 2.1")).toBeTruthy();
    expect(screen.getByRole("button", { name: /Ara/ })).toBeTruthy();
  });

  it.each([
    ["the host's message", "Invalid XML: line 1: broken", "Invalid XML: line 1: broken"],
    ["the fallback text", "", "XSLT dönüsümü basarisiz oldu"],
  ])("a failed rendering shows %s with the hint and no frame", async (_what, failure, shown) => {
    const platform = stubPlatform();
    platform.transformXslt = vi.fn(() => Promise.reject(failure));
    renderWithStore(<OfficialView xsltData={data(1)} />, { platform });

    expect((await screen.findByRole("alert")).textContent).toBe(shown + "Detayli gorünüme gecmeyi deneyin");
    expect(screen.queryByTitle("e-Belge Resmi Görünüm")).toBeNull();
    expect(screen.getByRole("button", { name: /Ara/ })).toBeTruthy();
  });

  it("holds one page address at a time", async () => {
    const platform = stubPlatform();
    platform.transformXslt = vi.fn(async () => PAGE);
    let show: (n: number) => void = () => {};
    function Switcher() {
      const [n, setN] = useState(1);
      show = setN;
      return <OfficialView xsltData={data(n)} />;
    }
    const view = renderWithStore(<Switcher />, { platform });
    await waitFor(() => expect(screen.getByTitle("e-Belge Resmi Görünüm").getAttribute("src")).toBe("blob:page-1"));

    act(() => show(2));
    await waitFor(() => expect(screen.getByTitle("e-Belge Resmi Görünüm").getAttribute("src")).toBe("blob:page-2"));
    expect(revoked).toEqual(["blob:page-1"]);

    view.unmount();
    expect(revoked).toEqual(["blob:page-1", "blob:page-2"]);
  });

  it("opens its search bar on open-search", async () => {
    const platform = stubPlatform();
    platform.transformXslt = vi.fn(async () => PAGE);
    renderWithStore(<OfficialView xsltData={data(1)} />, { platform });
    expect(screen.queryByPlaceholderText("Belge içinde ara…")).toBeNull();
    act(() => void document.dispatchEvent(new Event("open-search")));
    expect(screen.getByPlaceholderText("Belge içinde ara…")).toBeTruthy();
  });

  it("never uses the page's XSLT processor", async () => {
    const made = vi.fn();
    vi.stubGlobal("XSLTProcessor", class { constructor() { made(); } });
    const platform = stubPlatform();
    platform.transformXslt = vi.fn(async () => PAGE);
    renderWithStore(<OfficialView xsltData={data(7)} />, { platform });
    await screen.findByTitle("e-Belge Resmi Görünüm");
    expect(made).not.toHaveBeenCalled();
    expect(platform.transformXslt).toHaveBeenCalledTimes(1);
    vi.unstubAllGlobals();
  });

  it("shows the loading state until the host's page arrives; a page that comes after the view closed is kept for the document", async () => {
    const platform = stubPlatform();
    let deliver: (page: string) => void = () => {};
    platform.transformXslt = vi.fn(() => new Promise<string>((resolve) => (deliver = resolve)));
    const document8 = data(8);
    const view = renderWithStore(<OfficialView xsltData={document8} />, { platform });
    expect(screen.getByText("Resmi görünüm hazırlanıyor…").closest("[aria-busy]")).toBeTruthy();
    view.unmount();
    await act(async () => deliver(PAGE));
    // No view: no address was made for it.
    expect(made.length).toBe(0);

    // The view opened again shows the page in its first drawing, without a second transform.
    renderWithStore(<OfficialView xsltData={document8} />, { platform });
    expect(screen.getByTitle("e-Belge Resmi Görünüm").getAttribute("src")).toBe("blob:page-1");
    expect(platform.transformXslt).toHaveBeenCalledTimes(1);
  });

  const SCRIPTED = '<html><head></head><body><div id="qr"></div><script>draw()</script></body></html>';
  const SETTLED = '<html><head></head><body><div id="qr"><img src="data:image/png;base64,AA=="></div><script>draw()</script></body></html>';

  it.each([
    ["the settled markup", async () => SETTLED, SETTLED],
    ["the page without drawings when settling fails", () => Promise.reject("the page's scripts did not finish within 2 s"), SCRIPTED],
    ["the page without drawings when the answer is not text", async () => ({ html: SETTLED }) as unknown as string, SCRIPTED],
    ["the page without drawings when the answer is over the size cap", async () => "x".repeat(64 * 1024 * 1024 + 1), SCRIPTED],
  ])("a page with scripts shows %s", async (_what, settle, shown) => {
    const platform = stubPlatform();
    platform.transformXslt = vi.fn(async () => SCRIPTED);
    platform.settlePage = vi.fn(settle);
    renderWithStore(<OfficialView xsltData={data(20 + SCRIPTED.length + shown.length)} />, { platform });
    const frame = await screen.findByTitle("e-Belge Resmi Görünüm");
    expect(platform.settlePage).toHaveBeenCalledWith(SCRIPTED);
    expect(frame.getAttribute("sandbox")).toBe("allow-same-origin");
    // The settled page takes the frame's place when it comes (the store's tests show the page
    // without drawings coming first); only the address shown is held.
    await waitFor(async () => expect(await made[made.length - 1].text()).toBe(wrapOfficialPage(shown)));
    await waitFor(() => expect(frame.getAttribute("src")).toBe(`blob:page-${made.length}`));
    expect(revoked).toEqual(made.slice(0, -1).map((_, i) => `blob:page-${i + 1}`));
  });

  it("a page without scripts is not settled", async () => {
    const platform = stubPlatform();
    platform.transformXslt = vi.fn(async () => PAGE);
    renderWithStore(<OfficialView xsltData={data(30)} />, { platform });
    await screen.findByTitle("e-Belge Resmi Görünüm");
    expect(platform.settlePage).not.toHaveBeenCalled();
  });

  it.each([
    ["XSLT transform failed: CPU time limit of 10 s reached", "Sayfa hazırlanırken süre sınırı aşıldı."],
    ["XSLT transform failed: memory limit of 1 GiB reached", "Sayfa hazırlanırken bellek sınırı aşıldı."],
    ["XSLT transform failed: output limit of 256 MiB reached", "Sayfa boyut sınırını aştı."],
  ])("a transform stopped at a limit (%s) says so in Turkish and keeps the host's text", async (failure, shown) => {
    const platform = stubPlatform();
    platform.transformXslt = vi.fn(() => Promise.reject(failure));
    renderWithStore(<OfficialView xsltData={data(40 + failure.length)} />, { platform });
    await screen.findByRole("alert");
    expect(document.querySelector(".official-error-message")!.textContent).toBe(shown);
    expect(document.querySelector(".official-error-detail")!.textContent).toBe(failure);
  });

  it("prints the page as the host settled it, alone (not the view's centring), and nothing before it is there", async () => {
    const scripted = "<html><head></head><body><canvas></canvas><script>draw()</script></body></html>";
    const drawn = "<html><head></head><body><img alt='karekod' src='data:image/png;base64,AA=='></body></html>";
    const platform = stubPlatform();
    let settle!: (page: string) => void;
    platform.transformXslt = vi.fn(async () => scripted);
    platform.settlePage = vi.fn(() => new Promise<string>((resolve) => (settle = resolve)));
    const doc = { document_type: "Invoice", id: "ABC2024000000001", uuid: "u" } as EBelgeDocument;
    const state = stateAfter([
      { type: "FILE_LOADING", payload: { id: "A", filePath: "/a.xml", fileName: "a.xml" } },
      { type: "FILE_PARSED", payload: { id: "A", document: doc, xsltData: data(50) } },
    ]);
    renderWithStore(<OfficialView xsltData={data(50)} />, { platform, state });
    const print = screen.getByTitle("Yazdır (Ctrl+P)") as HTMLButtonElement;
    expect(print.disabled).toBe(true);
    await waitFor(() => expect(platform.settlePage).toHaveBeenCalled());
    await act(async () => settle(drawn));
    await waitFor(() => expect(made).toHaveLength(2));
    fireEvent.click(print);
    await waitFor(() => expect(platform.printPage).toHaveBeenCalledTimes(1));
    expect(platform.printPage).toHaveBeenCalledWith({ action: "dialog", html: drawn, title: "ABC2024000000001" });
    resetPrintJobs();
  });
});

describe("keys caught inside the official frame", () => {
  const key = (k: string, extra: Partial<KeyboardEvent> = {}) =>
    ({ key: k, ctrlKey: true, metaKey: false, shiftKey: false, altKey: false, ...extra });
  it.each([
    ["ctrl+f", key("f"), "open-search"],
    ["cmd+f", key("f", { ctrlKey: false, metaKey: true }), "open-search"],
    ["ctrl+p", key("p"), "print-request"],
    ["ctrl+shift+s", key("S", { shiftKey: true }), "save-pdf-request"],
    ["ctrl+s", key("s"), null],
    ["ctrl+alt+p", key("p", { altKey: true }), null],
    ["p alone", key("p", { ctrlKey: false }), null],
  ])("%s", (_n, press, event) => {
    expect(frameKeyEvent(press)).toBe(event);
  });
});
