// Batches with several documents asked of the host at once: the store must see exactly the
// one-by-one sequence, at most `concurrency` documents are in flight, cancel stops starting new
// ones, progress counts documents, and actions reach the store once per frame.
import { describe, expect, it } from "vitest";
import type { Action } from "./types";
import type { EBelgeDocument, ValidationResult } from "../types/model";
import { createDocumentParser } from "../../platform/documentParser";
import { createFileHandler, type BatchProgress } from "./fileHandler";
import { createFrameDispatch } from "./frameBatch";
import type { DocumentReading, DocumentReadingEntry, Platform } from "../../platform/platform";

interface Doc {
  uuid?: string;
  invalid?: boolean;
  zip?: string[];
  fails?: string; // the host's failure text for this document's read
  turns: number; // event-loop turns the host takes to answer each call
}

// A bridge over a table of documents that records how many documents are in flight.
function bridge(table: Record<string, Doc>) {
  let inFlight = 0;
  let maxInFlight = 0;
  const open = new Map<string, number>();
  const enter = (p: string) => {
    const n = (open.get(p) ?? 0) + 1;
    open.set(p, n);
    if (n === 1) maxInFlight = Math.max(maxInFlight, ++inFlight);
  };
  const leave = (p: string) => {
    const n = open.get(p)! - 1;
    open.set(p, n);
    if (n === 0) inFlight--;
  };
  const call = async <T>(p: string, value: () => T): Promise<T> => {
    enter(p);
    try {
      for (let i = 0; i < table[p].turns; i++) await new Promise((r) => setTimeout(r, 0));
      return value();
    } finally {
      leave(p);
    }
  };
  const valid: ValidationResult = { is_valid: true, document_type: "Invoice", error: null };
  const platform = {
    validateXml: (p: string) =>
      call(p, () => (table[p].invalid ? { is_valid: false, document_type: null, error: "Invalid XML: x" } : valid)),
    parseEBelge: (p: string) =>
      call(p, () => ({ document_type: "Invoice", id: p, uuid: table[p].uuid ?? p }) as EBelgeDocument),
    extractXslt: (p: string) => call(p, () => null),
    extractFromZip: (p: string) => call(p, () => table[p].zip!),
  } as unknown as Platform;
  return { platform, maxInFlight: () => maxInFlight };
}

function run(table: Record<string, Doc>, concurrency: number, schedule?: (flush: () => void) => void) {
  const { platform, maxInFlight } = bridge(table);
  let n = 0;
  const handler = createFileHandler(platform, createDocumentParser(platform), { newId: () => `id${++n}`, concurrency, schedule });
  const actions: Action[] = [];
  // Signature checks answer on their own time, after their document: not part of the sequence.
  const log = () =>
    actions.filter((a) => a.type !== "SIGNATURE_CHECKED").map((a) => `${a.type} ${(a.payload as { id: string }).id}`);
  const dispatch = (a: Action) => void (a.type === "BATCH" ? actions.push(...a.payload.actions) : actions.push(a));
  return { handler, actions, log, maxInFlight, dispatch };
}

// 30 documents, later ones answering faster; repeated uuids, broken files and an archive in between.
function mixedBatch() {
  const table: Record<string, Doc> = {};
  const paths: string[] = [];
  for (let i = 0; i < 30; i++) {
    const p = `/d/${i}.xml`;
    table[p] = { uuid: `u${i % 11}`, invalid: i % 9 === 4, turns: 30 - i };
    paths.push(p);
    if (i === 12) {
      table["/d/a.zip"] = { turns: 2, zip: ["/z/1.xml", "/z/2.xml", "/z/3.xml"] };
      for (const [j, q] of ["/z/1.xml", "/z/2.xml", "/z/3.xml"].entries()) table[q] = { uuid: j === 2 ? "u1" : "zz", turns: 1 + j };
      paths.push("/d/a.zip");
    }
  }
  return { table, paths };
}

describe("batches with documents in flight", () => {
  it("gives the store exactly the one-at-a-time sequence, with at most `concurrency` documents in flight", async () => {
    const { table, paths } = mixedBatch();
    const serial = run(table, 1);
    await serial.handler.openFiles(paths, serial.dispatch);
    const parallel = run(table, 4);
    await parallel.handler.openFiles(paths, parallel.dispatch);

    expect(parallel.log()).toEqual(serial.log());
    expect(serial.maxInFlight()).toBe(1);
    expect(parallel.maxInFlight()).toBe(4);
    // The mix really holds repeats and broken files, so the rule and the order were exercised.
    const count = (type: string) => parallel.actions.filter((a) => a.type === type).length;
    expect(count("CLOSE_TAB")).toBe(17); // 27 good loose files, 11 uuids; in the archive one repeat
    expect(count("FILE_ERROR")).toBe(3);
    expect(count("FILE_PARSED")).toBe(13);
  }, 30_000);

  it("cancel starts no further document; the finished ones stay and no tab is left loading", async () => {
    const table: Record<string, Doc> = {};
    const paths = Array.from({ length: 20 }, (_, i) => `/c/${i}.xml`);
    for (const p of paths) table[p] = { turns: 2 };
    const r = run(table, 3, (flush) => flush()); // each action reaches the store at once
    let parsed = 0;
    const dispatch = (a: Action) => {
      r.dispatch(a);
      if (a.type === "FILE_PARSED" && ++parsed === 5) r.handler.cancel!();
    };
    await r.handler.openFiles(paths, dispatch);
    const log = r.log();
    expect(log.filter((l) => l.startsWith("FILE_PARSED"))).toHaveLength(5);
    // every tab that started loading was finished or removed
    const loading = log.filter((l) => l.startsWith("FILE_LOADING")).map((l) => l.split(" ")[1]);
    for (const id of loading) expect(log.some((l) => l !== `FILE_LOADING ${id}` && l.endsWith(` ${id}`))).toBe(true);
    expect(loading.length).toBeLessThanOrEqual(6);
    expect(r.handler.progress!.get()).toBeNull();
  });

  it("counts progress in documents, an archive by its entries, and reports none once done", async () => {
    const table: Record<string, Doc> = {
      "/p/1.xml": { turns: 1 },
      "/p/a.zip": { turns: 1, zip: ["/p/x.xml", "/p/y.xml", "/p/z.xml"] },
    };
    for (const q of ["/p/x.xml", "/p/y.xml", "/p/z.xml"]) table[q] = { turns: 1 };
    const { platform } = bridge(table);
    const handler = createFileHandler(platform, createDocumentParser(platform), { concurrency: 2, schedule: (f) => f() });
    const seen: (BatchProgress | null)[] = [];
    handler.progress!.subscribe(() => seen.push(handler.progress!.get()));
    await handler.openFiles(["/p/1.xml", "/p/a.zip"], () => {});
    expect(seen[0]).toEqual({ done: 0, total: 2 });
    expect(seen).toContainEqual({ done: 1, total: 4 });
    expect(seen.at(-2)).toEqual({ done: 4, total: 4 });
    expect(seen.at(-1)).toBeNull();
  });
});

// A host with read_document and, when `bound` is given, read_documents answering at most `bound`
// entries a call. Records every read call and the calls in flight (a group counts once).
function readingBridge(table: Record<string, Doc>, bound?: number) {
  const calls: { cmd: string; paths: string[] }[] = [];
  let inFlight = 0;
  let maxInFlight = 0;
  let cancelledAt = -1;
  const valid: ValidationResult = { is_valid: true, document_type: "Invoice", error: null };
  const reading = (p: string): DocumentReading => {
    if (table[p].fails) throw table[p].fails;
    if (table[p].invalid) return { validation: { is_valid: false, document_type: null, error: "Invalid XML: x" }, document: null, document_error: null, xslt: null };
    return { validation: valid, document: { document_type: "Invoice", id: p, uuid: table[p].uuid ?? p } as EBelgeDocument, document_error: null, xslt: null, checks: null };
  };
  const call = async <T>(cmd: string, paths: string[], value: () => T): Promise<T> => {
    calls.push({ cmd, paths });
    maxInFlight = Math.max(maxInFlight, ++inFlight);
    try {
      const turns = Math.max(...paths.map((p) => table[p].turns));
      for (let i = 0; i < turns; i++) await new Promise((r) => setTimeout(r, 0));
      return value();
    } finally {
      inFlight--;
    }
  };
  const platform = {
    readDocument: (p: string, when = "later") => call(`read_document ${when}`, [p], () => reading(p)),
    extractFromZip: (p: string) => call("extract_from_zip", [p], () => table[p].zip!),
    verifySignature: async () => ({ status: "unsigned" }),
  } as unknown as Platform;
  if (bound) {
    platform.readDocuments = (paths) =>
      call("read_documents", paths, () =>
        paths.slice(0, bound).map((p): DocumentReadingEntry => {
          try {
            return { ok: true, value: reading(p) };
          } catch (failure) {
            return { ok: false, value: failure };
          }
        }));
  }
  return { platform, calls, maxInFlight: () => maxInFlight, markCancel: () => void (cancelledAt = calls.length), callsAfterCancel: () => calls.slice(cancelledAt) };
}

function runReading(table: Record<string, Doc>, concurrency: number, bound?: number) {
  const host = readingBridge(table, bound);
  let n = 0;
  const handler = createFileHandler(host.platform, createDocumentParser(host.platform), {
    newId: () => `id${++n}`, concurrency, schedule: (flush) => flush(),
  });
  const actions: Action[] = [];
  const dispatch = (a: Action) => void (a.type === "BATCH" ? actions.push(...a.payload.actions) : actions.push(a));
  const sequence = () => actions.filter((a) => a.type !== "SIGNATURE_CHECKED");
  return { handler, host, actions, dispatch, sequence };
}

describe("batches read in groups", () => {
  it("give the store the very actions of one read a document, in the same order, with failed documents among them", async () => {
    const { table, paths } = mixedBatch();
    table["/d/7.xml"].fails = "[IO_ERROR] Failed to read file: /d/7.xml"; // the host fails this one alone
    for (let i = 30; i < 75; i++) {
      table[`/d/${i}.xml`] = { uuid: `v${i}`, turns: 1 + (i % 4), ...(i === 50 ? { fails: "internal error in command read_document" } : {}) };
      paths.push(`/d/${i}.xml`);
    }
    const single = runReading(table, 1);
    await single.handler.openFiles(paths, single.dispatch);
    const grouped = runReading(table, 3, 5);
    await grouped.handler.openFiles(paths, grouped.dispatch);

    expect(grouped.sequence()).toEqual(single.sequence());
    expect(grouped.actions.filter((a) => a.type === "FILE_ERROR").map((a) => (a.payload as { error: string }).error)).toEqual([
      "Invalid XML: x", "[IO_ERROR] Failed to read file: /d/7.xml", "Invalid XML: x", "Invalid XML: x",
      "internal error in command read_document",
    ]);
    // The first document alone, at once, its checks left for later; every other document of the
    // batch once, in groups of at most 16, the host's bound of 5 asked again for the rest.
    const calls = grouped.host.calls;
    expect(calls[0]).toEqual({ cmd: "read_document later", paths: ["/d/0.xml"] });
    expect(calls.filter((c) => c.cmd.startsWith("read_document "))).toHaveLength(1);
    const groups = calls.filter((c) => c.cmd === "read_documents");
    expect(Math.max(...groups.map((c) => c.paths.length))).toBe(16);
    const read = groups.flatMap((c) => c.paths.slice(0, 5));
    expect([calls[0].paths[0], ...read].sort()).toEqual(paths.filter((p) => !p.endsWith(".zip")).concat("/z/1.xml", "/z/2.xml", "/z/3.xml").sort());
    expect(grouped.host.maxInFlight()).toBeLessThanOrEqual(3);
    expect(groups.length).toBeLessThan(read.length / 3);
  }, 30_000);

  it("read a failed group's documents one call each", async () => {
    const table: Record<string, Doc> = {};
    const paths = Array.from({ length: 6 }, (_, i) => `/f/${i}.xml`);
    for (const p of paths) table[p] = { turns: 1, invalid: p === "/f/3.xml" };
    const single = runReading(table, 1);
    await single.handler.openFiles(paths, single.dispatch);
    const r = runReading(table, 2, 32);
    r.host.platform.readDocuments = () => Promise.reject("Command read_documents not found");
    await r.handler.openFiles(paths, r.dispatch);
    expect(r.sequence()).toEqual(single.sequence());
    expect(r.host.calls.map((c) => c.cmd)).toEqual(["read_document later", ...Array(5).fill("read_document in-reply")]);
  });

  it("start no further call once cancelled; the finished documents stay and no tab is left loading", async () => {
    const table: Record<string, Doc> = {};
    const paths = Array.from({ length: 80 }, (_, i) => `/c/${i}.xml`);
    for (const p of paths) table[p] = { turns: 2 };
    const r = runReading(table, 2, 4);
    let parsed = 0;
    const dispatch = (a: Action) => {
      r.dispatch(a);
      if (a.type === "FILE_PARSED" && ++parsed === 7) {
        r.handler.cancel!();
        r.host.markCancel();
      }
    };
    await r.handler.openFiles(paths, dispatch);
    await new Promise((resolve) => setTimeout(resolve, 20));
    const log = r.sequence().map((a) => `${a.type} ${(a.payload as { id: string }).id}`);
    expect(log.filter((l) => l.startsWith("FILE_PARSED"))).toHaveLength(7);
    const loading = log.filter((l) => l.startsWith("FILE_LOADING")).map((l) => l.split(" ")[1]);
    for (const id of loading) expect(log.some((l) => l !== `FILE_LOADING ${id}` && l.endsWith(` ${id}`))).toBe(true);
    expect(r.host.callsAfterCancel()).toEqual([]);
    expect(r.handler.progress!.get()).toBeNull();
  });
});

describe("signature checks beside a batch", () => {
  it("start only once no batch is reading, then check every parsed document", async () => {
    const table: Record<string, Doc> = {};
    const paths = Array.from({ length: 8 }, (_, i) => `/d${i}.xml`);
    for (const p of paths) table[p] = { turns: 2 };
    const { platform } = bridge(table);
    const events: string[] = [];
    const read = platform.parseEBelge.bind(platform);
    platform.parseEBelge = (p) => read(p).then((d) => (events.push(`read ${p}`), d));
    platform.verifySignature = async (p) => {
      events.push(`verify ${p}`);
      return { status: "unsigned" } as Awaited<ReturnType<Platform["verifySignature"]>>;
    };
    const handler = createFileHandler(platform, createDocumentParser(platform), { concurrency: 1, schedule: (f) => f() });
    const checked: string[] = [];
    await handler.openFiles(paths, (a) => {
      for (const x of a.type === "BATCH" ? a.payload.actions : [a]) if (x.type === "SIGNATURE_CHECKED") checked.push(x.payload.id);
    });
    for (let i = 0; i < 50 && checked.length < paths.length; i++) await new Promise((r) => setTimeout(r, 5));
    const lastRead = events.map((e) => e.startsWith("read")).lastIndexOf(true);
    const firstVerify = events.findIndex((e) => e.startsWith("verify"));
    expect(lastRead).toBe(paths.length - 1);
    expect(firstVerify).toBeGreaterThan(lastRead);
    expect(checked).toHaveLength(paths.length);
  });
});

describe("frame dispatch", () => {
  it("holds actions until the frame and then applies them all, in order, from one scheduled frame", () => {
    const frames: (() => void)[] = [];
    const applied: string[] = [];
    const received: Action[] = [];
    const frame = createFrameDispatch((a) => {
      received.push(a);
      for (const one of a.type === "BATCH" ? a.payload.actions : [a]) applied.push((one.payload as { id: string }).id);
    }, (f) => void frames.push(f));
    for (const id of ["a", "b", "c"]) frame.dispatch({ type: "CLOSE_TAB", payload: { id } });
    expect(applied).toEqual([]);
    expect(frames).toHaveLength(1);
    frames[0]();
    expect(applied).toEqual(["a", "b", "c"]);
    expect(received.map((a) => a.type)).toEqual(["BATCH"]); // one store update for the frame
    frame.dispatch({ type: "CLOSE_TAB", payload: { id: "d" } });
    frame.flush(); // the end of a batch applies at once
    expect(applied).toEqual(["a", "b", "c", "d"]);
    frames[1](); // a frame after a flush applies nothing twice
    expect(applied).toEqual(["a", "b", "c", "d"]);
  });
});
