// The hidden texts' search, seen from the page: the texts go to the search worker once per
// document, where they are folded and indexed off the main thread; each query is answered from
// that index. A few texts (a small document), or a page that cannot start the worker, are
// counted here at once, as before.
import { buildSourceIndex, searchSourceIndex, SEPARATOR, type SourceHits, type SourceIndex } from "./sourceIndex";
import type { IndexReply, IndexRequest } from "./sourceSearchProtocol";
import type { MatchEntry, SearchSource, SearchSources, SearchSourceTable } from "./sources";

/** Below this many texts the search stays on the page: the worker's round trip would cost more. */
export const WORKER_FROM_TEXTS = 5000;

export interface IndexWorker {
  postMessage(request: IndexRequest): void;
  onmessage: ((event: MessageEvent<IndexReply>) => void) | null;
  onerror: ((event: Event) => void) | null;
  terminate(): void;
}

export interface SourceMatcher {
  /** Sends the texts to be indexed now (the search bar opened), ahead of the first query. */
  prepare(): void;
  /** The entries holding `query`: at once on the page, or a promise of them from the worker. */
  find(query: string): readonly MatchEntry[] | Promise<readonly MatchEntry[]>;
  dispose(): void;
}

function startIndexWorker(): IndexWorker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./sourceSearch.worker.ts", import.meta.url), { type: "module" }) as IndexWorker;
  } catch {
    return null;
  }
}

const NO_ENTRIES: readonly MatchEntry[] = [];

function tableOf(sources: SearchSources): SearchSourceTable {
  const made = typeof sources === "function" ? sources() : sources;
  if (!Array.isArray(made)) return made as SearchSourceTable;
  const list = made as readonly SearchSource[];
  return { texts: list.map((s) => s.text), at: (i) => list[i] };
}

function entriesOf(table: SearchSourceTable, hits: SourceHits): readonly MatchEntry[] {
  if (hits.sources.length === 0) return NO_ENTRIES;
  const entries: MatchEntry[] = new Array(hits.sources.length);
  for (let k = 0; k < hits.sources.length; k++) {
    const s = table.at(hits.sources[k]);
    entries[k] = { sectionKey: s.sectionKey, count: hits.counts[k], lineIndex: s.lineIndex };
  }
  return entries;
}

export function createSourceMatcher(
  sources: SearchSources,
  startWorker: () => IndexWorker | null = startIndexWorker,
  workerFrom = WORKER_FROM_TEXTS,
): SourceMatcher {
  let table: SearchSourceTable | null = null;
  let local: SourceIndex | null = null;
  let worker: IndexWorker | null = null;
  let nextId = 0;
  const waiting = new Map<number, { query: string; resolve: (entries: readonly MatchEntry[]) => void }>();

  const texts = () => (table ??= tableOf(sources));
  const joined = () => texts().texts.join(SEPARATOR);
  const findHere = (query: string) => {
    local ??= buildSourceIndex(joined());
    return entriesOf(texts(), searchSourceIndex(local, query));
  };

  // The worker could not be started or failed: what it was asked is answered here.
  function withoutWorker() {
    worker?.terminate();
    worker = null;
    for (const [, { query, resolve }] of waiting) resolve(findHere(query));
    waiting.clear();
  }

  let started = false;
  function start() {
    if (started) return;
    started = true;
    if (texts().texts.length < workerFrom) return;
    worker = startWorker();
    if (!worker) return;
    worker.onmessage = ({ data }) => {
      const asked = waiting.get(data.id);
      if (!asked) return;
      waiting.delete(data.id);
      asked.resolve(data.type === "hits" ? entriesOf(texts(), data) : findHere(asked.query));
    };
    worker.onerror = withoutWorker;
    worker.postMessage({ type: "texts", joined: joined() });
  }

  return {
    prepare: start,
    find(query) {
      if (query === "") return NO_ENTRIES;
      start();
      if (!worker) return findHere(query);
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, { query, resolve });
        worker!.postMessage({ type: "query", id, query });
      });
    },
    dispose() {
      worker?.terminate();
      worker = null;
      waiting.clear();
    },
  };
}
