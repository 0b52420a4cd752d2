// The shortcut decisions and the drag counter, as plain functions.
import { describe, expect, it } from "vitest";
import { appReducer, initialState } from "../../shared/store/reducer";
import type { Action, AppState } from "../../shared/store/types";
import type { EBelgeDocument } from "../../shared/types/model";
import { createDragCounter } from "./dragCounter";
import { shortcutEffect, type KeyPress } from "./shortcuts";

const load = (id: string): Action => ({ type: "FILE_LOADING", payload: { id, filePath: id, fileName: id } });
const abc = [load("A"), load("B"), load("C")].reduce(appReducer, initialState);
const withActive = (s: AppState, id: string | null) => ({ ...s, activeTabId: id });
const press = (key: string, extra: Partial<KeyPress> = {}): KeyPress =>
  ({ key, ctrlKey: true, metaKey: false, shiftKey: false, ...extra });

describe("shortcutEffect", () => {
  it.each<[string, KeyPress, AppState, ReturnType<typeof shortcutEffect>]>([
    ["ctrl+o opens the dialog", press("o"), initialState, { kind: "open-picker" }],
    ["cmd+o opens the dialog", press("o", { ctrlKey: false, metaKey: true }), initialState, { kind: "open-picker" }],
    ["ctrl+shift+o (key O) is left alone", press("O", { shiftKey: true }), initialState, null],
    ["o without a modifier is left alone", press("o", { ctrlKey: false }), initialState, null],
    ["ctrl+w closes the active tab", press("w"), withActive(abc, "B"), { kind: "close-tab", id: "B" }],
    ["ctrl+w with no tab does nothing", press("w"), initialState, "suppress"],
    ["ctrl+tab from the last wraps to the first", press("Tab"), abc, { kind: "activate-tab", id: "A" }],
    ["ctrl+shift+tab from the last goes back", press("Tab", { shiftKey: true }), abc, { kind: "activate-tab", id: "B" }],
    ["ctrl+shift+tab from the first wraps to the last", press("Tab", { shiftKey: true }), withActive(abc, "A"),
      { kind: "activate-tab", id: "C" }],
    ["ctrl+tab from the middle goes right", press("Tab"), withActive(abc, "B"), { kind: "activate-tab", id: "C" }],
    ["ctrl+tab with one tab does nothing", press("Tab"), [load("A")].reduce(appReducer, initialState), "suppress"],
    ["ctrl+tab with none active does nothing", press("Tab"), withActive(abc, null), "suppress"],
    ["ctrl+tab with no tab does nothing", press("Tab"), initialState, "suppress"],
    ["ctrl+f on a loading tab is left alone", press("f"), abc, null],
  ])("%s", (_name, key, state, effect) => {
    expect(shortcutEffect(key, state)).toEqual(effect);
  });

  it("ctrl+f opens the search only on a parsed tab with a document", () => {
    const doc = { document_type: "Invoice", id: "X", uuid: "u" } as EBelgeDocument;
    const parsed = appReducer(abc, { type: "FILE_PARSED", payload: { id: "C", document: doc, xsltData: null } });
    expect(shortcutEffect(press("f"), parsed)).toEqual({ kind: "open-search" });
    const failed = appReducer(abc, { type: "FILE_ERROR", payload: { id: "C", error: "x" } });
    expect(shortcutEffect(press("f"), failed)).toBeNull();
  });
});

describe("print shortcuts", () => {
  const doc = { document_type: "Invoice", id: "X", uuid: "u" } as EBelgeDocument;
  const parsed = appReducer(abc, { type: "FILE_PARSED", payload: { id: "C", document: doc, xsltData: null } });
  const listOpen = { ...parsed, isListOpen: true };
  it.each<[string, KeyPress, AppState, ReturnType<typeof shortcutEffect>]>([
    ["ctrl+p prints the shown document", press("p"), parsed, { kind: "print" }],
    ["cmd+p prints too", press("p", { ctrlKey: false, metaKey: true }), parsed, { kind: "print" }],
    ["ctrl+shift+s saves a PDF", press("S", { shiftKey: true }), parsed, { kind: "save-pdf" }],
    ["ctrl+shift+s under caps lock saves a PDF", press("s", { shiftKey: true }), parsed, { kind: "save-pdf" }],
    ["ctrl+s alone is left alone", press("s"), parsed, null],
    ["ctrl+shift+p (key P) is left alone", press("P", { shiftKey: true }), parsed, null],
    ["ctrl+p on a loading tab prints nothing, nor lets the engine print", press("p"), abc, "suppress"],
    ["ctrl+shift+s with no tab saves nothing", press("S", { shiftKey: true }), initialState, "suppress"],
    ["ctrl+p over the document list prints nothing", press("p"), listOpen, "suppress"],
  ])("%s", (_name, key, state, effect) => {
    expect(shortcutEffect(key, state)).toEqual(effect);
  });
});

describe("drag counter", () => {
  function counter() {
    const shown: boolean[] = [];
    return { c: createDragCounter((v) => shown.push(v)), shown };
  }

  it("stays on across child elements and goes off only when the window is left", () => {
    const { c, shown } = counter();
    c.enter(); // window
    c.enter(); // child
    c.leave(); // child left
    c.enter(); // another child
    c.leave();
    expect(shown).toEqual([true]);
    c.leave(); // window left
    expect(shown).toEqual([true, false]);
  });

  it("a drop resets the counter, so the next drag shows the overlay again", () => {
    const { c, shown } = counter();
    c.enter();
    c.enter();
    c.drop();
    expect(shown).toEqual([true, false]);
    c.enter();
    expect(shown).toEqual([true, false, true]);
  });

  it("a drop of nothing outside any drag still reports the overlay off", () => {
    const { c, shown } = counter();
    c.drop();
    expect(shown).toEqual([false]);
  });
});
