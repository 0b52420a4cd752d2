import { describe, expect, it } from "vitest";
import { appReducer, initialState } from "./reducer";
import type { Action, AppState } from "./types";
import type { CheckFinding, CheckReport } from "../types/checks";
import type { EBelgeDocument, XsltData } from "../types/model";

const doc = { document_type: "Invoice", id: "ABC2024000000001", uuid: "u-1" } as EBelgeDocument;
const xslt: XsltData = { raw_xml: "<Invoice/>", xslt_content: "<xsl:stylesheet/>" };

const loading = (id: string): Action => ({
  type: "FILE_LOADING",
  payload: { id, filePath: `/d/${id}.xml`, fileName: `${id}.xml` },
});
const parsed = (id: string, xsltData: XsltData | null): Action => ({
  type: "FILE_PARSED",
  payload: { id, document: doc, xsltData },
});
const behind = (id: string): Action => ({
  type: "FILE_LOADING",
  payload: { id, filePath: `/d/${id}.xml`, fileName: `${id}.xml`, background: true },
});
const ended: Action = { type: "BATCHES_ENDED", payload: {} };
const close = (id: string): Action => ({ type: "CLOSE_TAB", payload: { id } });
const activate = (id: string): Action => ({ type: "SET_ACTIVE_TAB", payload: { id } });

function run(actions: Action[], from: AppState = initialState): AppState {
  return actions.reduce(appReducer, from);
}
const abc = run([loading("A"), loading("B"), loading("C")]);

describe("appReducer", () => {
  it("opens a batch in order and activates each tab as it starts loading", () => {
    expect(abc.tabOrder).toEqual(["A", "B", "C"]);
    expect(abc.activeTabId).toBe("C");
    expect(abc.files.B).toEqual({
      id: "B", filePath: "/d/B.xml", fileName: "B.xml", status: "loading", document: null, xsltData: null, error: null,
      signature: { phase: "pending" },
    });
  });

  it("SIGNATURE_CHECKED sets that entry's verdict only, and is dropped for a closed tab", () => {
    const signature = { phase: "failed" as const, error: "[IO_ERROR] gone" };
    const s = appReducer(abc, { type: "SIGNATURE_CHECKED", payload: { id: "B", signature } });
    expect(s.files.B.signature).toEqual(signature);
    expect(s.files.A).toBe(abc.files.A);
    expect(s.files.A.signature).toEqual({ phase: "pending" });
    const closed = run([close("B")], abc);
    expect(appReducer(closed, { type: "SIGNATURE_CHECKED", payload: { id: "B", signature } })).toBe(closed);
  });

  it("LAYOUT_CHECKED puts the page's findings in the checks: counts and status follow, a second report replaces the first", () => {
    const finding = (family: CheckFinding["family"], severity: CheckFinding["severity"], rule: string): CheckFinding => ({
      rule, family, severity, message: rule, text: rule, where: { path: "Invoice", line: null }, declared: null, computed: null,
    });
    const checks: CheckReport = {
      status: "warnings", rules: { name: "GİB", release: "20260312" }, counts: { errors: 0, warnings: 1, infos: 0 },
      findings: [finding("identity", "warning", "identity.vkn-check-digit")],
    };
    const withChecks = run([{ type: "FILE_PARSED", payload: { id: "B", document: doc, xsltData: xslt, checks } }], abc);
    const layout = (findings: CheckFinding[]): Action => ({ type: "LAYOUT_CHECKED", payload: { id: "B", findings } });

    const altered = appReducer(withChecks, layout([finding("layout", "error", "QrPayable"), finding("layout", "warning", "PageIban")]));
    expect(altered.files.B.checks?.status).toBe("errors");
    expect(altered.files.B.checks?.counts).toEqual({ errors: 1, warnings: 2, infos: 0 });
    expect(altered.files.B.checks?.findings.map((f) => f.rule)).toEqual(["identity.vkn-check-digit", "QrPayable", "PageIban"]);
    // The settled page's report replaces the first page's; the same report again changes nothing.
    const settled = appReducer(altered, layout([finding("layout", "info", "QrNotStandard")]));
    expect(settled.files.B.checks?.status).toBe("warnings");
    expect(settled.files.B.checks?.counts).toEqual({ errors: 0, warnings: 1, infos: 1 });
    expect(appReducer(settled, layout([finding("layout", "info", "QrNotStandard")]))).toBe(settled);
    // A closed tab: nothing changes.
    expect(appReducer(run([close("B")], withChecks), layout([]))).toEqual(run([close("B")], withChecks));

    // The document's checks come after the page's findings, or after them again: those join
    // them, the counts and status follow; the report without them when the page had none.
    const checked = (report: CheckReport): Action => ({ type: "DOCUMENT_CHECKED", payload: { id: "B", checks: report } });
    const parsed = run([{ type: "FILE_PARSED", payload: { id: "B", document: doc, xsltData: xslt } }], abc);
    const pageFirst = appReducer(parsed, layout([finding("layout", "error", "QrPayable")]));
    expect(pageFirst.files.B.checks).toBeUndefined();
    const joined = appReducer(pageFirst, checked(checks));
    expect(joined.files.B.checks?.status).toBe("errors");
    expect(joined.files.B.checks?.counts).toEqual({ errors: 1, warnings: 1, infos: 0 });
    expect(joined.files.B.checks?.findings.map((f) => f.rule)).toEqual(["identity.vkn-check-digit", "QrPayable"]);
    expect(joined.files.B.layoutFindings).toBeUndefined();
    expect(appReducer(joined, checked(checks)).files.B.checks).toEqual(joined.files.B.checks);
    expect(appReducer(parsed, checked(checks)).files.B.checks).toBe(checks);
    expect(appReducer(run([close("B")], parsed), checked(checks))).toEqual(run([close("B")], parsed));
  });

  it.each([
    ["the active middle tab activates its right neighbour", "B", "B", ["A", "C"], "C"],
    ["the active last tab activates the new last tab", "C", "C", ["A", "B"], "B"],
    ["the active first tab activates its right neighbour", "A", "A", ["B", "C"], "B"],
    ["an inactive tab leaves the active tab alone", "C", "A", ["B", "C"], "C"],
  ])("CLOSE_TAB: %s", (_name, active, closed, order, nextActive) => {
    const s = run([activate(active), close(closed)], abc);
    expect(s.tabOrder).toEqual(order);
    expect(Object.keys(s.files).sort()).toEqual([...order].sort());
    expect(s.activeTabId).toBe(nextActive);
  });

  it("closing the only tab leaves no active tab; null stays null for an inactive close", () => {
    expect(run([loading("A"), close("A")]).activeTabId).toBeNull();
    const noneActive = { ...abc, activeTabId: null };
    expect(appReducer(noneActive, close("B")).activeTabId).toBeNull();
  });

  it.each<[string, Action]>([
    ["CLOSE_TAB of an id that is not open", close("Z")],
    ["FILE_PARSED for a closed tab", parsed("Z", xslt)],
    ["FILE_ERROR for a closed tab", { type: "FILE_ERROR", payload: { id: "Z", error: "x" } }],
    ["an unknown action", { type: "NOPE", payload: {} } as unknown as Action],
  ])("%s changes nothing", (_name, action) => {
    expect(appReducer(abc, action)).toBe(abc);
  });

  it.each([
    ["active, with stylesheet", "C", xslt, "structured", "xslt"],
    ["active, without stylesheet", "C", null, "xslt", "structured"],
    ["in the background, with stylesheet", "A", xslt, "structured", "structured"],
    ["in the background, without stylesheet", "A", null, "xslt", "xslt"],
  ] as const)("FILE_PARSED %s sets viewMode as the rule says", (_n, id, data, before, after) => {
    const s = appReducer({ ...abc, viewMode: before }, parsed(id, data));
    expect(s.viewMode).toBe(after);
    expect(s.files[id]).toMatchObject({ status: "parsed", document: doc, xsltData: data, error: null });
  });

  it("FILE_ERROR keeps the tab, its place and the view mode", () => {
    const s = appReducer({ ...abc, viewMode: "structured" }, { type: "FILE_ERROR", payload: { id: "B", error: "boom" } });
    expect(s.files.B).toMatchObject({ status: "error", error: "boom", document: null, xsltData: null });
    expect(s.tabOrder).toEqual(abc.tabOrder);
    expect(s.activeTabId).toBe("C");
    expect(s.viewMode).toBe("structured");
  });

  it("switching tabs and closing tabs never touch viewMode", () => {
    const s = run([{ type: "SET_VIEW", payload: { viewMode: "structured" } }, activate("A"), close("A")], abc);
    expect(s.viewMode).toBe("structured");
  });

  it("shares unchanged entries and leaves the previous state untouched", () => {
    const before = JSON.stringify(abc);
    const s = appReducer(abc, parsed("B", null));
    expect(JSON.stringify(abc)).toBe(before);
    expect(s.files.A).toBe(abc.files.A);
    expect(s.files.B).not.toBe(abc.files.B);
  });

  it("a repeated FILE_LOADING id replaces its entry without a second tab", () => {
    const s = run([parsed("A", null), loading("A")], abc);
    expect(s.tabOrder).toEqual(["A", "B", "C"]);
    expect(s.files.A.status).toBe("loading");
    expect(s.activeTabId).toBe("A");
  });

  it("SET_DROP_ACTIVE sets the flag", () => {
    expect(appReducer(initialState, { type: "SET_DROP_ACTIVE", payload: { isDropActive: true } }).isDropActive).toBe(true);
  });

  it("CLOSE_OTHER_TABS keeps one tab active; CLOSE_ALL_TABS empties the window and closes the list", () => {
    const others = appReducer(abc, { type: "CLOSE_OTHER_TABS", payload: { id: "B" } });
    expect(others.tabOrder).toEqual(["B"]);
    expect(Object.keys(others.files)).toEqual(["B"]);
    expect(others.activeTabId).toBe("B");
    expect(appReducer(abc, { type: "CLOSE_OTHER_TABS", payload: { id: "Z" } })).toBe(abc);
    const listed = appReducer(abc, { type: "SET_LIST_OPEN", payload: { isListOpen: true } });
    const none = appReducer(listed, { type: "CLOSE_ALL_TABS", payload: {} });
    expect(none).toMatchObject({ files: {}, tabOrder: [], activeTabId: null, isListOpen: false });
  });

  it("the document list: opens only with tabs, a chosen tab closes it, loading does not, the last close does", () => {
    expect(appReducer(initialState, { type: "SET_LIST_OPEN", payload: { isListOpen: true } }).isListOpen).toBe(false);
    const listed = appReducer(abc, { type: "SET_LIST_OPEN", payload: { isListOpen: true } });
    expect(listed.isListOpen).toBe(true);
    expect(appReducer(listed, loading("D")).isListOpen).toBe(true);
    expect(appReducer(listed, activate("A")).isListOpen).toBe(false);
    expect(run([close("A"), close("B")], listed).isListOpen).toBe(true);
    expect(run([close("A"), close("B"), close("C")], listed).isListOpen).toBe(false);
  });

  it("BATCH gives the same state as its actions one after another", () => {
    // A seeded mix of the file handler's and the user's actions over a few ids.
    let seed = 7;
    const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    const ids = ["A", "B", "C", "D", "E", "F"];
    for (let round = 0; round < 40; round++) {
      const actions: Action[] = [];
      for (let k = 0; k < 30; k++) {
        const id = ids[next(ids.length)];
        const pick = next(8);
        if (pick < 2) actions.push(next(3) ? behind(id) : loading(id));
        else if (pick === 2) actions.push(next(4) ? { type: "SET_VIEW", payload: { viewMode: next(2) ? "xslt" : "structured" } } : ended);
        else if (pick === 3) actions.push(parsed(id, next(2) ? xslt : null));
        else if (pick === 4) actions.push({ type: "FILE_ERROR", payload: { id, error: "e" } });
        else if (pick === 5) actions.push(close(id));
        else if (pick === 6) actions.push(activate(id));
        else actions.push({ type: "SET_LIST_OPEN", payload: { isListOpen: true } });
      }
      const start = run(actions.slice(0, 10));
      const rest = actions.slice(10);
      expect(appReducer(start, { type: "BATCH", payload: { actions: rest } })).toEqual(run(rest, start));
    }
  });

  describe("documents loading in the background", () => {
    // The handler's own actions, seeded: loads (some in the background), results, duplicates closed.
    function handlerActions(seed: number, background: boolean): Action[] {
      // The generator's high bits: its low ones repeat with a short period.
      const next = (n: number) => Math.floor((seed = (seed * 1103515245 + 12345) % 2147483648) / 65536) % n;
      const actions: Action[] = [];
      const open: string[] = [];
      for (let k = 0; k < 40; k++) {
        const pick = next(6);
        if (pick < 2 || open.length === 0) {
          const id = `D${k}`;
          open.push(id);
          const later = next(4) > 0 && actions.length > 0; // drawn either way: both runs see the same sequence
          actions.push(background && later ? behind(id) : loading(id));
        } else {
          const id = open[next(open.length)];
          if (pick < 4) actions.push(parsed(id, next(2) ? xslt : null));
          else if (pick === 4) actions.push({ type: "FILE_ERROR", payload: { id, error: "e" } });
          else actions.push(close(id));
        }
      }
      return actions;
    }

    it("end with the tab and view mode that showing each document as it starts gives", () => {
      for (let seed = 1; seed <= 30; seed++) {
        for (const from of [initialState, run([loading("X"), parsed("X", xslt)])]) {
          const shown = run([...handlerActions(seed, true), ended], from);
          const each = run(handlerActions(seed, false), from);
          expect(shown.deferred).toBeNull();
          expect({ ...shown, deferred: null }).toEqual({ ...each, deferred: null });
        }
      }
    });

    it("leave the tab shown alone until the batches end; a tab the user chose stays", () => {
      const start = run([loading("A"), parsed("A", xslt), { type: "SET_VIEW", payload: { viewMode: "structured" } }]);
      const during = run([behind("B"), parsed("B", null), behind("C"), parsed("C", xslt), behind("D")], start);
      expect(during.activeTabId).toBe("A");
      expect(during.viewMode).toBe("structured");
      expect(during.tabOrder).toEqual(["A", "B", "C", "D"]);
      // D failed: C's view mode stays, D is shown.
      const done = run([{ type: "FILE_ERROR", payload: { id: "D", error: "e" } }, ended], during);
      expect(done).toMatchObject({ activeTabId: "D", viewMode: "xslt", deferred: null });
      // The user chose B meanwhile: B stays, with the view mode as it was.
      const chosen = run([activate("B"), behind("E"), parsed("E", xslt), ended], during);
      expect(chosen).toMatchObject({ activeTabId: "B", viewMode: "structured", deferred: null });
      // With no tab shown, the first document shows at once.
      expect(run([behind("A")]).activeTabId).toBe("A");
      // A closed duplicate gives way to its neighbour, as a shown one would.
      expect(run([behind("E"), close("E"), ended], during).activeTabId).toBe("D");
    });
  });
});
