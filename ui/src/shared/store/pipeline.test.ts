// The document parser and the file handler against a fake bridge that records every call.
import { describe, expect, it } from "vitest";
import { appReducer, initialState } from "./reducer";
import type { Action } from "./types";
import type { EBelgeDocument, EnvelopeInfo, EnvelopeOpening, SignatureVerdict, ValidationResult, XsltData } from "../types/model";
import { createDocumentParser } from "../../platform/documentParser";
import { DIALOG_FILTERS, createFileHandler } from "./fileHandler";
import type { Platform } from "../../platform/platform";
import type { CheckReport } from "../types/checks";

type Reply = unknown | { reject: unknown };
const reject = (value: unknown) => ({ reject: value });
const valid: ValidationResult = { is_valid: true, document_type: "Invoice", error: null };
const invoice = (uuid: string, id = "INV" + uuid) =>
  ({ document_type: "Invoice", id, uuid }) as EBelgeDocument;
const sheet: XsltData = { raw_xml: "<x/>", xslt_content: "<s/>" };
const verdict = (status: SignatureVerdict["status"]): SignatureVerdict => ({
  status, reason: null, references: [], signer: null, signing_time: null, certificate_digest_ok: null,
  certificate_valid_at_signing: null, chain: "not_checked", chain_detail: null,
});
const unsigned = verdict("unsigned");

interface FakeFile {
  validate?: Reply;
  parse?: Reply;
  xslt?: Reply;
  zip?: Reply;
  verify?: Reply;
  envelope?: Reply;
  // check_document's answer, after read_document left the checks for it.
  checks?: Reply;
}

// Each command answers from the file table after `delay` turns of the event loop.
function fakeBridge(
  files: Record<string, FakeFile>,
  opts: { delay?: (path: string) => number; picker?: Reply; oneCall?: boolean } = {},
) {
  const calls: string[] = [];
  const answer = async (cmd: string, path: string, reply: Reply) => {
    calls.push(`${cmd} ${path}`);
    for (let i = 0; i < (opts.delay?.(path) ?? 0); i++) await Promise.resolve();
    if (reply && typeof reply === "object" && "reject" in reply) throw (reply as { reject: unknown }).reject;
    return reply;
  };
  const file = (p: string) => files[p] ?? {};
  const platform: Platform = {
    validateXml: (p) => answer("validate", p, file(p).validate ?? valid) as Promise<ValidationResult>,
    parseEBelge: (p) => answer("parse", p, file(p).parse) as Promise<EBelgeDocument>,
    extractXslt: (p) => answer("xslt", p, file(p).xslt ?? null) as Promise<XsltData | null>,
    extractFromZip: (p) => answer("zip", p, file(p).zip) as Promise<string[]>,
    openEnvelope: (p) => answer("envelope", p, file(p).envelope) as Promise<EnvelopeOpening>,
    verifySignature: (p) => answer("verify", p, file(p).verify ?? unsigned) as Promise<SignatureVerdict>,
    transformXslt: () => Promise.reject("not used by the pipeline"),
    cancelTransform: () => Promise.reject("not used by the pipeline"),
    settlePage: () => Promise.reject("not used by the pipeline"),
    openFilePicker: (filters) => {
      calls.push(`picker ${JSON.stringify(filters)}`);
      return answer("dialog", "", opts.picker ?? null) as Promise<string[] | null>;
    },
    saveFileDialog: () => Promise.reject("not used by the pipeline"),
    printPage: () => Promise.reject("not used by the pipeline"),
    listenFileDrop: () => () => {},
    listenOpenFiles: () => () => {},
    openUrl: async () => {},
    toggleMaximize: async () => {},
  };
  if (opts.oneCall) {
    // The host's read_document: the three answers of one file in one reply.
    // Asked with the checks in the reply ("in-reply"), it answers with check_document's report,
    // or null where that fails.
    platform.readDocument = async (p, when = "later") => {
      const f = file(p);
      const validation = (await answer(when === "later" ? "read" : "read+checks", p, f.validate ?? valid)) as ValidationResult;
      if (!validation.is_valid) return { validation, document: null, document_error: null, xslt: null };
      const parse = f.parse;
      const failed = parse && typeof parse === "object" && "reject" in parse;
      const xslt = f.xslt && typeof f.xslt === "object" && "reject" in f.xslt ? null : ((f.xslt ?? null) as XsltData | null);
      const checks = when === "later" || failed || (f.checks && typeof f.checks === "object" && "reject" in f.checks)
        ? null : ((f.checks ?? null) as CheckReport | null);
      return {
        validation,
        document: failed ? null : (parse as EBelgeDocument),
        document_error: failed ? (parse as { reject: unknown }).reject : null,
        xslt,
        ...(when === "later" ? {} : { checks }),
      };
    };
    platform.checkDocument = (p) => answer("check", p, file(p).checks ?? reject("[IO_ERROR] gone")) as Promise<CheckReport>;
  }
  return { platform, calls };
}

function harness(files: Record<string, FakeFile>, opts?: Parameters<typeof fakeBridge>[1]) {
  const { platform, calls } = fakeBridge(files, opts);
  let n = 0;
  const handler = createFileHandler(platform, createDocumentParser(platform), () => `id${++n}`);
  const actions: Action[] = [];
  // A frame's actions arrive as one BATCH; the log lists them one by one. BATCHES_ENDED is kept
  // apart, as the index in `actions` it followed.
  const ends: number[] = [];
  const take = (a: Action) => void (a.type === "BATCHES_ENDED" ? ends.push(actions.length) : actions.push(a));
  const dispatch = (a: Action) => (a.type === "BATCH" ? a.payload.actions.forEach(take) : take(a));
  // A compact log: "TYPE id detail".
  const log = () =>
    actions.map((a) => {
      const p = a.payload as Record<string, unknown>;
      const detail = a.type === "FILE_LOADING" ? p.fileName : a.type === "FILE_ERROR" ? p.error : "";
      return `${a.type} ${p.id}${detail ? " " + detail : ""}`;
    });
  return { handler, calls, actions, ends, dispatch, log };
}

const failures: [string, FakeFile, string, string[]][] = [
    ["invalid with the host's reason", { validate: { is_valid: false, document_type: null, error: "Invalid XML: bad" } },
      "Invalid XML: bad", ["validate /a.xml"]],
    ["invalid without a reason", { validate: { is_valid: false, document_type: null, error: null } },
      "Gecersiz XML dosyasi", ["validate /a.xml"]],
    ["validate fails with the host's text", { validate: reject("[IO_ERROR] Failed to read file: x") },
      "[IO_ERROR] Failed to read file: x", ["validate /a.xml"]],
    // The stylesheet is asked for alongside the document; a failed parse still decides the result.
    ["parse fails with the host's text", { parse: reject("[UNSUPPORTED] nope"), xslt: sheet },
      "[UNSUPPORTED] nope", ["validate /a.xml", "parse /a.xml", "xslt /a.xml"]],
    ["parse fails inside the interface", { parse: reject(new TypeError("broken reply")) },
      "broken reply", ["validate /a.xml", "parse /a.xml", "xslt /a.xml"]],
    ["parse fails with neither text nor exception", { parse: reject({ code: 1 }) },
      "Bilinmeyen hata", ["validate /a.xml", "parse /a.xml", "xslt /a.xml"]],
    ["parse fails with an empty text", { parse: reject("") },
      "Bilinmeyen hata", ["validate /a.xml", "parse /a.xml", "xslt /a.xml"]],
];

describe("parseFile", () => {
  const run = async (f: FakeFile) => {
    const { platform, calls } = fakeBridge({ "/a.xml": f });
    const result = await createDocumentParser(platform).parseFile("/a.xml");
    return { result, calls };
  };

  it("calls validate, parse and extract in that order and returns document and stylesheet", async () => {
    const { result, calls } = await run({ parse: invoice("u"), xslt: sheet });
    expect(calls).toEqual(["validate /a.xml", "parse /a.xml", "xslt /a.xml"]);
    expect(result).toEqual({ document: invoice("u"), xsltData: sheet, error: null });
  });

  it.each(failures)("%s", async (_name, f, error, calls) => {
    const out = await run(f);
    expect(out.result).toEqual({ document: null, xsltData: null, error });
    expect(out.calls).toEqual(calls);
  });

  it("ignores a failed stylesheet extraction", async () => {
    const { result } = await run({ parse: invoice("u"), xslt: reject("[XML_PARSE_ERROR] x") });
    expect(result).toEqual({ document: invoice("u"), xsltData: null, error: null });
  });
});

describe("parseFile in one host call", () => {
  const run = async (f: FakeFile) => {
    const { platform, calls } = fakeBridge({ "/a.xml": f }, { oneCall: true });
    const { checksLater, ...result } = await createDocumentParser(platform).parseFile("/a.xml");
    return { result, calls, checksLater };
  };

  it("reads document and stylesheet with one call, and asks for the checks it left", async () => {
    const { result, calls, checksLater } = await run({ parse: invoice("u"), xslt: sheet, checks: { status: "ok" } });
    expect(calls).toEqual(["read /a.xml", "check /a.xml"]);
    expect(result).toEqual({ document: invoice("u"), xsltData: sheet, error: null });
    expect(await checksLater).toEqual({ status: "ok" });
  });

  it.each(failures)("%s: the same outcome as three calls", async (_name, f, error) => {
    const out = await run(f);
    expect(out.result).toEqual({ document: null, xsltData: null, error });
    expect(out.calls).toEqual(["read /a.xml"]);
  });

  it("ignores a failed stylesheet extraction", async () => {
    const { result } = await run({ parse: invoice("u"), xslt: reject("[XML_PARSE_ERROR] x") });
    expect(result).toEqual({ document: invoice("u"), xsltData: null, error: null });
  });
});

describe("openFiles: the document checks", () => {
  const report = (errors: number, warnings: number): CheckReport => ({
    status: errors ? "errors" : warnings ? "warnings" : "ok", rules: { name: "GİB", release: "20260312" },
    counts: { errors, warnings, infos: 0 },
    findings: [
      ...Array.from({ length: errors }, (_, i) => ({ rule: `E${i}`, family: "gib", severity: "error" })),
      ...Array.from({ length: warnings }, (_, i) => ({ rule: `W${i}`, family: "identity", severity: "warning" })),
    ].map((f) => ({ ...f, message: f.rule, text: f.rule, where: { path: "Invoice", line: null }, declared: null, computed: null })),
  } as CheckReport);

  it("shows the batch's first document before its checks; the later ones come with theirs, in one call each", async () => {
    const h = harness({
      "/a.xml": { parse: invoice("1"), checks: report(2, 1) },
      "/b.xml": { parse: invoice("2"), checks: report(0, 0) },
      "/c.xml": { parse: invoice("3") }, // its checks fail: the document stays, without them
    }, { oneCall: true, delay: (p) => (p === "/b.xml" ? 5 : 1) });
    await h.handler.openFiles(["/a.xml", "/b.xml", "/c.xml"], h.dispatch);
    const count = (type: Action["type"]) => h.actions.filter((a) => a.type === type).length;
    for (let i = 0; i < 100 && (count("DOCUMENT_CHECKED") < 1 || count("SIGNATURE_CHECKED") < 3); i++) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    // The first file: one read and its check right behind it. The later ones: one read each,
    // their checks in its reply, none asked again where they failed.
    expect(h.calls.filter((c) => c.endsWith(" /a.xml"))).toEqual(["read /a.xml", "check /a.xml", "verify /a.xml"]);
    for (const p of ["/b.xml", "/c.xml"]) {
      expect(h.calls.filter((c) => c.endsWith(" " + p))).toEqual([`read+checks ${p}`, `verify ${p}`]);
    }
    const order = h.log().filter((l) => !l.startsWith("SIGNATURE"));
    expect(order.indexOf("FILE_PARSED id1")).toBeGreaterThanOrEqual(0);
    expect(order.indexOf("FILE_PARSED id1")).toBeLessThan(order.indexOf("DOCUMENT_CHECKED id1"));
    expect(order.filter((l) => l.startsWith("DOCUMENT_CHECKED"))).toEqual(["DOCUMENT_CHECKED id1"]);
    // The first parsed document carries no checks, the second carries its own; the store ends
    // with the right counts.
    const parsed = h.actions.filter((a) => a.type === "FILE_PARSED").map((a) => a.payload);
    expect(parsed[0]).toEqual({ id: "id1", document: invoice("1"), xsltData: null });
    expect(parsed[1]).toEqual({ id: "id2", document: invoice("2"), xsltData: null, checks: report(0, 0) });
    expect(parsed[2]).toEqual({ id: "id3", document: invoice("3"), xsltData: null });
    const state = h.actions.reduce(appReducer, initialState);
    expect(state.files.id1.checks?.counts).toEqual({ errors: 2, warnings: 1, infos: 0 });
    expect(state.files.id2.checks?.status).toBe("ok");
    expect(state.files.id3.status).toBe("parsed");
    expect(state.files.id3.checks).toBeUndefined();
  });

  it("gives the page's findings that came first to the checks that follow", () => {
    const layout: Action = {
      type: "LAYOUT_CHECKED",
      payload: { id: "id1", findings: [{ ...report(1, 0).findings[0], rule: "QrPayable", family: "layout" }] },
    };
    const state = [
      { type: "FILE_LOADING", payload: { id: "id1", filePath: "/a.xml", fileName: "a.xml" } },
      { type: "FILE_PARSED", payload: { id: "id1", document: invoice("1"), xsltData: sheet } },
      layout,
      { type: "DOCUMENT_CHECKED", payload: { id: "id1", checks: report(0, 2) } },
    ].reduce((s, a) => appReducer(s, a as Action), initialState);
    expect(state.files.id1.checks?.counts).toEqual({ errors: 1, warnings: 2, infos: 0 });
    expect(state.files.id1.checks?.status).toBe("errors");
  });
});

describe("openFiles", () => {
  it("asks the host ahead but dispatches one document after another, in path order", async () => {
    const h = harness({ "/a.xml": { parse: invoice("1") }, "/b.xml": { parse: invoice("2") } }, { delay: () => 3 });
    await h.handler.openFiles(["/a.xml", "/b.xml"], h.dispatch);
    // b is read while a is still answering...
    expect(h.calls.indexOf("validate /b.xml")).toBeLessThan(h.calls.indexOf("xslt /a.xml"));
    // ...yet the store sees exactly the one-by-one sequence.
    expect(h.log()).toEqual(["FILE_LOADING id1 a.xml", "FILE_PARSED id1", "FILE_LOADING id2 b.xml", "FILE_PARSED id2"]);
    expect(h.actions[1].payload).toEqual({ id: "id1", document: invoice("1"), xsltData: null });
  });

  it("checks each parsed document's signature after it is shown, without holding the batch", async () => {
    const h = harness({
      "/a.xml": { parse: invoice("1"), verify: verdict("valid") },
      "/bad.xml": { validate: { is_valid: false, document_type: null, error: "Invalid XML: x" } },
      "/c.xml": { parse: invoice("3"), verify: reject("[XML_PARSE_ERROR] Invalid XML: y") },
    });
    await h.handler.openFiles(["/a.xml", "/bad.xml", "/c.xml"], h.dispatch);
    // The whole batch is shown before any check starts.
    expect(h.calls.some((c) => c.startsWith("verify"))).toBe(false);
    // The checks' answers reach the store with the next frame's flush.
    for (let i = 0; i < 100 && h.actions.filter((a) => a.type === "SIGNATURE_CHECKED").length < 2; i++) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    expect(h.calls.filter((c) => c.startsWith("verify"))).toEqual(["verify /a.xml", "verify /c.xml"]);
    const checks = h.actions.filter((a) => a.type === "SIGNATURE_CHECKED").map((a) => a.payload);
    expect(checks).toEqual([
      { id: "id1", signature: { phase: "done", verdict: verdict("valid") } },
      { id: "id3", signature: { phase: "failed", error: "[XML_PARSE_ERROR] Invalid XML: y" } },
    ]);
  });

  it("names files after the last slash or backslash", async () => {
    const h = harness({});
    await h.handler.openFiles(["C:\\belge\\x.xml", "/tmp/dir/y.xml", "plain.xml", "mixed\\a/b\\z.xml"], h.dispatch);
    const names = h.actions.filter((a) => a.type === "FILE_LOADING").map((a) => (a.payload as { fileName: string }).fileName);
    expect(names).toEqual(["x.xml", "y.xml", "plain.xml", "z.xml"]);
  });

  it("reports each failure on its own tab and goes on with the batch", async () => {
    const h = harness({
      "/bad.xml": { validate: { is_valid: false, document_type: null, error: "Invalid XML: x" } },
      "/none.xml": { parse: null },
      "/ok.xml": { parse: invoice("1") },
    });
    await h.handler.openFiles(["/bad.xml", "/none.xml", "/ok.xml"], h.dispatch);
    expect(h.log()).toEqual([
      "FILE_LOADING id1 bad.xml", "FILE_ERROR id1 Invalid XML: x",
      "FILE_LOADING id2 none.xml", "FILE_ERROR id2 Belge ayristirilamadi",
      "FILE_LOADING id3 ok.xml", "FILE_PARSED id3",
    ]);
  });

  it("folds a repeated uuid within one batch but not across batches", async () => {
    const h = harness({ "/a.xml": { parse: invoice("same") }, "/b.xml": { parse: invoice("same") } });
    await h.handler.openFiles(["/a.xml", "/b.xml"], h.dispatch);
    expect(h.log()).toEqual(["FILE_LOADING id1 a.xml", "FILE_PARSED id1", "FILE_LOADING id2 b.xml", "CLOSE_TAB id2"]);
    await h.handler.openFiles(["/a.xml"], h.dispatch);
    expect(h.log().slice(4)).toEqual(["FILE_LOADING id3 a.xml", "FILE_PARSED id3"]);
  });

  it("never folds documents whose uuid is empty", async () => {
    const h = harness({ "/a.xml": { parse: invoice("", "A1") }, "/b.xml": { parse: invoice("", "B1") } });
    await h.handler.openFiles(["/a.xml", "/b.xml"], h.dispatch);
    expect(h.log()).toEqual(["FILE_LOADING id1 a.xml", "FILE_PARSED id1", "FILE_LOADING id2 b.xml", "FILE_PARSED id2"]);
  });

  it("expands archives in place, in any case of the extension, each with its own seen set", async () => {
    const h = harness({
      "/p.ZIP": { zip: ["/x/1.xml", "/x/2.xml", "/x/inner.Zip"] },
      "/x/inner.Zip": { zip: ["/y/3.xml"] },
      "/x/1.xml": { parse: invoice("dup") },
      "/x/2.xml": { parse: invoice("dup") },
      "/y/3.xml": { parse: invoice("dup") },
      "/loose.xml": { parse: invoice("dup") },
      "/after.xml": { parse: invoice("z") },
    });
    await h.handler.openFiles(["/loose.xml", "/p.ZIP", "/after.xml"], h.dispatch);
    expect(h.log()).toEqual([
      "FILE_LOADING id1 loose.xml", "FILE_PARSED id1",
      // the archive's documents are compared among themselves only
      "FILE_LOADING id2 1.xml", "FILE_PARSED id2",
      "FILE_LOADING id3 2.xml", "CLOSE_TAB id3",
      "FILE_LOADING id4 3.xml", "FILE_PARSED id4",
      "FILE_LOADING id5 after.xml", "FILE_PARSED id5",
    ]);
    expect(h.calls.filter((c) => c.startsWith("zip"))).toEqual(["zip /p.ZIP", "zip /x/inner.Zip"]);
  });

  it.each([
    ["a host failure shows the archive text", reject("[ZIP_ERROR] Failed to open archive"), "ZIP dosyasi acilamadi"],
    ["an interface exception shows its message", reject(new Error("cannot unpack")), "cannot unpack"],
    ["a reply that is no list counts as a failed archive", null, "ZIP dosyasi acilamadi"],
  ])("a failed archive gets one tab named after it: %s", async (_n, zip, error) => {
    const h = harness({ "C:\\in\\arsiv.zip": { zip }, "/next.xml": { parse: invoice("1") } });
    await h.handler.openFiles(["C:\\in\\arsiv.zip", "/next.xml"], h.dispatch);
    expect(h.log().slice(0, 2)).toEqual(["FILE_LOADING id1 arsiv.zip", `FILE_ERROR id1 ${error}`]);
    expect(h.actions[0].payload).toMatchObject({ filePath: "C:\\in\\arsiv.zip" });
    expect(h.log().slice(2)).toEqual(["FILE_LOADING id2 next.xml", "FILE_PARSED id2"]);
  });

  it("lets two batches interleave, each strictly in its own order", async () => {
    const files: Record<string, FakeFile> = {};
    for (const p of ["/a1.xml", "/a2.xml", "/b1.xml", "/b2.xml"]) files[p] = { parse: invoice("same") };
    // The first batch's host answers slowly, the second's quickly.
    const h = harness(files, { delay: (p) => (p.startsWith("/a") ? 5 : 1) });
    await Promise.all([
      h.handler.openFiles(["/a1.xml", "/a2.xml"], h.dispatch),
      h.handler.openFiles(["/b1.xml", "/b2.xml"], h.dispatch),
    ]);
    const of = (prefix: string) =>
      h.actions.filter((a) => {
        const id = (a.payload as { id: string }).id;
        const start = h.actions.find((x) => x.type === "FILE_LOADING" && (x.payload as { id: string }).id === id)!;
        return (start.payload as { fileName: string }).fileName.startsWith(prefix);
      }).map((a) => a.type);
    // Same uuid everywhere: each batch keeps its first document and folds its second.
    expect(of("a")).toEqual(["FILE_LOADING", "FILE_PARSED", "FILE_LOADING", "CLOSE_TAB"]);
    expect(of("b")).toEqual(["FILE_LOADING", "FILE_PARSED", "FILE_LOADING", "CLOSE_TAB"]);
    // ...and they really did interleave.
    expect(h.log()[1]).toBe("FILE_LOADING id2 b1.xml");
  });
});

describe("openFiles: which tab shows", () => {
  it("shows each batch's first document; the others load behind it and the batches' last shows once all end", async () => {
    const h = harness({
      "/a.xml": { parse: invoice("1"), xslt: sheet },
      "/arsiv.zip": { zip: ["/z/b.xml", "/z/c.xml", "/z/tekrar.xml"] },
      "/z/b.xml": { parse: invoice("2") },
      "/z/c.xml": { parse: invoice("3"), xslt: sheet },
      "/z/tekrar.xml": { parse: invoice("3") },
      "/bozuk.zip": { zip: reject("[ZIP_ERROR] x") },
      "/d.xml": { parse: invoice("4") },
    }, { delay: (p) => (p === "/d.xml" ? 0 : 2) });
    await Promise.all([
      h.handler.openFiles(["/a.xml", "/arsiv.zip", "/bozuk.zip"], h.dispatch),
      h.handler.openFiles(["/d.xml"], h.dispatch),
    ]);
    const loads = h.actions.filter((a) => a.type === "FILE_LOADING").map((a) => a.payload as { fileName: string; background: boolean });
    expect(Object.fromEntries(loads.map((p) => [p.fileName, p.background]))).toEqual({
      "a.xml": false, "d.xml": false, "b.xml": true, "c.xml": true, "tekrar.xml": true, "bozuk.zip": true,
    });
    // Once, after the last document of both batches.
    const documentActions = h.actions.filter((a) => a.type !== "SIGNATURE_CHECKED").length;
    expect(h.ends).toHaveLength(1);
    expect(h.ends[0]).toBeGreaterThanOrEqual(documentActions);
    // The store ends as if each document had shown as it started.
    const shown = [...h.actions.slice(0, h.ends[0]), { type: "BATCHES_ENDED", payload: {} } as Action].reduce(appReducer, initialState);
    const each = h.actions.slice(0, h.ends[0]).map((a): Action => (a.type === "FILE_LOADING"
      ? { ...a, payload: { ...a.payload, background: false } } : a)).reduce(appReducer, initialState);
    expect(shown.activeTabId).toBe(each.activeTabId);
    expect(shown.viewMode).toBe(each.viewMode);
    expect(shown.tabOrder).toEqual(each.tabOrder);
    expect(shown.files[shown.activeTabId!].fileName).toBe("bozuk.zip");
  });
});

describe("openFilePicker", () => {
  it("passes the three filters and opens one or several chosen files", async () => {
    for (const chosen of [["/one.xml"], ["/one.xml", "/two.xml"]]) {
      const h = harness({}, { picker: chosen });
      await h.handler.openFilePicker(h.dispatch);
      expect(h.calls[0]).toBe(`picker ${JSON.stringify(DIALOG_FILTERS)}`);
      expect(h.actions.filter((a) => a.type === "FILE_LOADING")).toHaveLength(chosen.length);
    }
    expect(DIALOG_FILTERS).toEqual([
      { name: "e-Belge Dosyaları", extensions: ["xml", "zip"] },
      { name: "XML Dosyalari", extensions: ["xml"] },
      { name: "ZIP Arsivleri", extensions: ["zip"] },
    ]);
  });

  it.each([["cancel", null], ["an empty list", []], ["a failing dialog", reject("[IO_ERROR] x")]])(
    "does nothing on %s", async (_n, picker) => {
      const h = harness({}, { picker });
      await h.handler.openFilePicker(h.dispatch);
      expect(h.actions).toEqual([]);
    });
});

describe("openFiles: GİB envelopes", () => {
  const header: EnvelopeInfo = {
    type: "SENDERENVELOPE", instance_id: "e-1", created: "2026-01-02T10:00:00", type_version: "1.2",
    sender: { alias: "urn:mail:gb@a", title: "A A.Ş.", vkn: "1234567890" },
    receiver: { alias: "urn:mail:pk@b", title: "", vkn: "9876543210" },
    user_accounts: [],
  };
  const isEnvelope: ValidationResult = { is_valid: false, document_type: null, error: "envelope", envelope: true };

  it.each([false, true])("opens the documents in order, each tab knowing its envelope (one call: %s)", async (oneCall) => {
    const h = harness({
      "/zarf.xml": { validate: isEnvelope, envelope: { envelope: header, documents: ["/e/001-Invoice.xml", "/e/002-Invoice.xml", "/e/003-Invoice.xml"] } },
      "/e/001-Invoice.xml": { parse: invoice("a") },
      "/e/002-Invoice.xml": { parse: invoice("b") },
      "/e/003-Invoice.xml": { parse: invoice("a") },
      "/after.xml": { parse: invoice("a") },
    }, { oneCall });
    await h.handler.openFiles(["/zarf.xml", "/after.xml"], h.dispatch);
    expect(h.log()).toEqual([
      "FILE_LOADING id1 zarf.xml", "CLOSE_TAB id1",
      "FILE_LOADING id2 001-Invoice.xml", "FILE_PARSED id2",
      "FILE_LOADING id3 002-Invoice.xml", "FILE_PARSED id3",
      // the envelope's documents are folded among themselves, as an archive's are
      "FILE_LOADING id4 003-Invoice.xml", "CLOSE_TAB id4",
      "FILE_LOADING id5 after.xml", "FILE_PARSED id5",
    ]);
    const loading = h.actions.filter((a) => a.type === "FILE_LOADING").map((a) => (a.payload as { envelope?: EnvelopeInfo }).envelope);
    expect(loading).toEqual([undefined, header, header, header, undefined]);
    // The state: three tabs in order, each with the "Zarf" data; the envelope's own tab is gone.
    const state = h.actions.reduce(appReducer, initialState);
    expect(state.tabOrder).toEqual(["id2", "id3", "id5"]);
    expect(state.files.id2.envelope).toEqual(header);
    expect(state.files.id5.envelope).toBeUndefined();
  });

  it("shows a user envelope as one tab, not as an error", async () => {
    const users = { ...header, type: "USERENVELOPE", user_accounts: [
      { action: "ProcessUserAccount", user_id: "1234567890", name: "A A.Ş.", role_code: "PK", role_name: "Posta Kutusu", alias: "urn:mail:pk@a" },
    ] };
    const h = harness({ "/kullanici.xml": { validate: isEnvelope, envelope: { envelope: users, documents: [] } } });
    await h.handler.openFiles(["/kullanici.xml"], h.dispatch);
    const state = h.actions.reduce(appReducer, initialState);
    expect(state.tabOrder).toEqual(["id1"]);
    expect(state.files.id1).toMatchObject({ status: "parsed", document: null, error: null, envelope: users });
  });

  it("names a failed envelope on its own tab", async () => {
    const h = harness({ "/zarf.xml": { validate: isEnvelope, envelope: reject("[NOT_FOUND] No documents found in the envelope") } });
    await h.handler.openFiles(["/zarf.xml"], h.dispatch);
    expect(h.log()).toEqual(["FILE_LOADING id1 zarf.xml", "FILE_ERROR id1 Zarf açılamadı: [NOT_FOUND] No documents found in the envelope"]);
  });
});
