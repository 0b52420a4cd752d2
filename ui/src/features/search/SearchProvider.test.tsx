import { describe, expect, it, vi } from "vitest";
import { act, render, renderHook, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { Highlight } from "./Highlight";
import { SearchProvider, useHighlight, useSearch, type SearchApi } from "./SearchProvider";
import type { SearchSource } from "./sources";

function Probe({ onApi }: { onApi: (api: SearchApi) => void }) {
  onApi(useSearch());
  return null;
}

function setup(children: ReactNode, sources?: SearchSource[]) {
  const ref: { api: SearchApi } = { api: null as unknown as SearchApi };
  const utils = render(
    <SearchProvider sources={sources}>
      <Probe onApi={(api) => (ref.api = api)} />
      {children}
    </SearchProvider>,
  );
  return { ...utils, search: () => ref.api };
}

const marks = () => [...document.querySelectorAll("mark")].map((m) => [m.getAttribute("data-match-id"), m.className]);

describe("the search hooks outside a provider", () => {
  it.each([
    ["useSearch", useSearch],
    ["useHighlight", useHighlight],
  ] as const)("%s fails with a message naming itself", (name, hook) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => hook())).toThrow(`${name} must be used within a SearchProvider`);
    vi.restoreAllMocks();
  });
});

describe("SearchProvider with highlight pieces", () => {
  const texts = (
    <>
      <p><Highlight text="Ankara Ltd." sectionKey="2-customer-name" /></p>
      <p><Highlight text="Bursa Tarım" sectionKey="1-supplier-name" /></p>
      <p><Highlight text="1.234,50 TRY" sectionKey="4-totals-payable" /></p>
    </>
  );

  it("orders matches by key and marks the first one as current", () => {
    const { search } = setup(texts);
    act(() => search().setQuery("a"));
    expect(search().totalMatches).toBe(5);
    expect(marks()).toEqual([
      ["2-customer-name:0", "search-highlight"],
      ["2-customer-name:1", "search-highlight"],
      ["2-customer-name:2", "search-highlight"],
      ["1-supplier-name:0", "search-highlight-current"],
      ["1-supplier-name:1", "search-highlight"],
    ]);
    expect(search().currentMatchId).toBe("1-supplier-name:0");
    expect(document.querySelector("mark")!.textContent).toBe("A");
  });

  it("wraps next after the last match and previous before the first", () => {
    const { search } = setup(texts);
    act(() => search().setQuery("a"));
    act(() => search().prevMatch());
    expect(search().currentIndex).toBe(4);
    expect(search().currentMatchId).toBe("2-customer-name:2");
    act(() => search().nextMatch());
    expect(search().currentMatchId).toBe("1-supplier-name:0");
  });

  it("searches amounts as displayed and literally", () => {
    const { search } = setup(texts);
    act(() => search().setQuery("1.234,50"));
    expect(search().totalMatches).toBe(1);
    act(() => search().setQuery("1234.50"));
    expect(search().totalMatches).toBe(0);
    act(() => search().nextMatch());
    expect(search().currentIndex).toBe(0);
    expect(search().currentMatchId).toBeNull();
  });

  it("does not match across two texts", () => {
    const { search } = setup(texts);
    act(() => search().setQuery("Ltd.Bursa"));
    expect(search().totalMatches).toBe(0);
  });

  it("close empties query, position and marks; reopening starts empty", () => {
    const { search } = setup(texts);
    act(() => {
      search().open();
      search().setQuery("a");
    });
    act(() => search().nextMatch());
    act(() => search().close());
    expect(search()).toMatchObject({ isOpen: false, query: "", totalMatches: 0, currentIndex: 0 });
    expect(marks()).toEqual([]);
    act(() => search().open());
    expect(search()).toMatchObject({ isOpen: true, query: "" });
  });

  it("removes a text's entry when it leaves the screen", () => {
    function Toggle({ show }: { show: boolean }) {
      return show ? <Highlight text="Ankara" sectionKey="2-customer-name" /> : null;
    }
    const ref: { api: SearchApi } = { api: null as unknown as SearchApi };
    const tree = (show: boolean) => (
      <SearchProvider>
        <Probe onApi={(api) => (ref.api = api)} />
        <Highlight text="Bursa Tarım" sectionKey="1-supplier-name" />
        <Toggle show={show} />
      </SearchProvider>
    );
    const { rerender } = render(tree(true));
    act(() => ref.api.setQuery("a"));
    act(() => ref.api.nextMatch());
    act(() => ref.api.nextMatch());
    act(() => ref.api.nextMatch());
    expect(ref.api).toMatchObject({ totalMatches: 5, currentMatchId: "2-customer-name:1" });
    rerender(tree(false));
    // position 3 stays; its remainder by the new count (2) is 1
    expect(ref.api).toMatchObject({ totalMatches: 2, currentIndex: 1, currentMatchId: "1-supplier-name:1" });
  });

  it("registering the same count again changes nothing", () => {
    const { search } = setup(null);
    act(() => search().registerMatches("0-header-id", 2, null));
    const before = search();
    act(() => search().registerMatches("0-header-id", 2, null));
    expect(search()).toBe(before);
    act(() => search().registerMatches("0-header-id", 0, null));
    expect(search().totalMatches).toBe(0);
  });
});

describe("sources counted without drawing", () => {
  const sources: SearchSource[] = Array.from({ length: 120 }, (_, n) => ({
    sectionKey: `3-line-${n}-name`,
    text: n === 100 ? "Özel vida" : n === 2 || n === 10 ? "vida" : `Ürün ${n}`,
    lineIndex: n,
  }));

  it("counts hidden texts, orders them by line number and gives the target page", () => {
    const { search } = setup(<Highlight text="Vida sepeti" sectionKey="0-header-id" />, sources);
    act(() => search().setQuery("vida"));
    expect(search().totalMatches).toBe(4);
    expect(search().currentMatchId).toBe("0-header-id:0");
    expect(search().targetPage).toBeNull();
    act(() => search().nextMatch());
    expect(search()).toMatchObject({ currentMatchId: "3-line-2-name:0", targetPage: 0 });
    act(() => search().nextMatch());
    expect(search()).toMatchObject({ currentMatchId: "3-line-10-name:0", targetPage: 0 });
    act(() => search().nextMatch());
    expect(search()).toMatchObject({ currentMatchId: "3-line-100-name:0", targetPage: 2 });
  });

  it("draws marks of a source text without registering it twice", () => {
    const { search } = setup(
      <Highlight text={sources[2].text} sectionKey="3-line-2-name" lineIndex={2} precounted />,
      sources,
    );
    act(() => search().setQuery("vida"));
    expect(search().totalMatches).toBe(3);
    expect(screen.getByText("vida").getAttribute("data-match-id")).toBe("3-line-2-name:0");
  });
});
