import { act, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderWithStore, stubPlatform } from "../../test/renderWithStore";
import { STYLE_BLOCK } from "./pageEdits";
import { OfficialView } from "./OfficialView";

// jsdom has no XSLT processor, so these runs take the host's road (transform_xslt).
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
    expect(platform.transformXslt).toHaveBeenCalledWith('<r n="1"/>', "<xsl:stylesheet/>");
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
});
