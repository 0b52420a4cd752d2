import { act, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { hiddenSearchSources, hiddenSearchTable } from "../detailed/searchTexts";
import { makeInvoice, manyLines } from "../detailed/testDocuments";
import { SearchProvider, useSearch, type SearchApi } from "./SearchProvider";
import { buildSourceIndex, countEachText, searchSourceIndex, SEPARATOR } from "./sourceIndex";
import { createSourceMatcher, WORKER_FROM_TEXTS, type IndexWorker } from "./sourceSearch";
import { answerIndexRequest, type IndexReply, type IndexRequest } from "./sourceSearchProtocol";
import type { SearchSource } from "./sources";

// A worker in the test's own thread: each message crosses as a structured clone, answered later.
class FakeWorker implements IndexWorker {
  static started = 0;
  onmessage: ((event: MessageEvent<IndexReply>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  private answer = answerIndexRequest();
  private ended = false;
  constructor() {
    FakeWorker.started++;
  }
  postMessage(request: IndexRequest) {
    const copy = structuredClone(request);
    setTimeout(() => {
      const reply = this.answer(copy);
      if (reply && !this.ended) this.onmessage?.({ data: structuredClone(reply) } as MessageEvent<IndexReply>);
    }, 1);
  }
  terminate() {
    this.ended = true;
  }
}

const TEXTS = [
  "ŞİŞLİ şişli", "Işık ışık IŞIK", "I i İ ı", "Straße STRASSE ß", "ſ s S", "😀X 😀x", "aaaa", "", "Ürün 100000 çeşit ğüşıöç",
  "STK-100000", "İskonto (%20)", "\u212A k K",
];
const QUERIES = ["ş", "ışık", "i", "I", "İ", "ı", "ß", "ss", "s", "ſ", "😀x", "aa", "a", "çeşit ğüşıöç", "stk-100000", "(%20)", "k", "0", "x\u0000"];

describe("the hidden texts' index", () => {
  it.each(QUERIES)("finds %j in the same texts, as often, as counting each text does", (query) => {
    const index = buildSourceIndex(TEXTS.join(SEPARATOR));
    expect(index.starts).toHaveLength(TEXTS.length);
    expect(searchSourceIndex(index, query)).toEqual(countEachText(TEXTS, query));
  });

  it("folds as each text alone would when a letter changes length (ß) or the dotless ı stays", () => {
    const texts = ["ßa", "ıa", "A"];
    expect(buildSourceIndex(texts.join(SEPARATOR)).folded).toBe(["ßA", "ıA", "A"].join(SEPARATOR));
  });
});

describe("the search worker", () => {
  const lines = manyLines(300, (n) => ({
    item_name: n % 7 === 0 ? `Vida ${n} çeşit ğüşıöç` : `Ürün ${n}`,
    sellers_item_id: `STK-${String(n).padStart(6, "0")}`,
  }));
  const invoice = makeInvoice({ lines, notes: ["Vida ve somun", "İade"] });
  const sources = hiddenSearchSources(invoice);

  it.each(["vida", "STK-000299", "çeşit ğüşıöç", "ı", "i", "yok"])("gives the hits of %j counted on the page", async (query) => {
    const onPage = createSourceMatcher(sources, () => null);
    // The view hands over the table: texts, and a source made for each text that holds a match.
    const inWorker = createSourceMatcher(() => hiddenSearchTable(invoice), () => new FakeWorker(), 0);
    const expected = onPage.find(query);
    expect(Array.isArray(expected)).toBe(true);
    const found = inWorker.find(query);
    expect(found).toBeInstanceOf(Promise);
    expect(await found).toEqual(expected);
    inWorker.dispose();
  });

  it("answers on the page when the worker fails to start or fails later", async () => {
    const onPage = createSourceMatcher(sources, () => null).find("vida");
    let broken: FakeWorker | null = null;
    const failing = createSourceMatcher(sources, () => (broken = new FakeWorker()), 0);
    const pending = failing.find("vida");
    broken!.terminate();
    broken!.onerror?.(new Event("error"));
    expect(await pending).toEqual(onPage);
    expect(failing.find("vida")).toEqual(onPage);
  });
});

describe("the search provider with the worker", () => {
  afterEach(() => vi.unstubAllGlobals());

  function Probe({ into }: { into: { current: SearchApi | null } }) {
    into.current = useSearch();
    return null;
  }

  it("builds the index once when the bar opens and shows the worker's hits, the latest query's only", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    FakeWorker.started = 0;
    const many: SearchSource[] = Array.from({ length: WORKER_FROM_TEXTS }, (_, n) => ({
      sectionKey: `3-line-${n}-name`,
      text: n === WORKER_FROM_TEXTS - 1 ? "STK-LAST" : `Ürün ${n}`,
      lineIndex: n,
    }));
    const api: { current: SearchApi | null } = { current: null };
    render(<SearchProvider sources={many}><Probe into={api} /></SearchProvider>);
    act(() => api.current!.open());
    expect(FakeWorker.started).toBe(1);
    act(() => api.current!.setQuery("ürün"));
    act(() => api.current!.setQuery("stk-last"));
    await waitFor(() => expect(api.current!.totalMatches).toBe(1));
    expect(api.current).toMatchObject({ currentMatchId: `3-line-${WORKER_FROM_TEXTS - 1}-name:0`, targetPage: 99 });
    act(() => api.current!.setQuery("ürün 1"));
    await waitFor(() => expect(api.current!.totalMatches).toBe(1111));
    expect(FakeWorker.started).toBe(1);
  });

  it("indexes a long document's texts soon after it shows, before the bar opens", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    FakeWorker.started = 0;
    const many: SearchSource[] = Array.from({ length: WORKER_FROM_TEXTS }, (_, n) => ({ sectionKey: `3-line-${n}-name`, text: `Ürün ${n}`, lineIndex: n }));
    render(<SearchProvider sources={many} indexEarly><Probe into={{ current: null }} /></SearchProvider>);
    expect(FakeWorker.started).toBe(0);
    await waitFor(() => expect(FakeWorker.started).toBe(1));
  });
});
