import { describe, expect, it } from "vitest";
import { CLOSED_SEARCH, currentIndexOf, searchStep, type SearchMove, type SearchState } from "./searchState";

const run = (moves: SearchMove[], from: SearchState = CLOSED_SEARCH) => moves.reduce(searchStep, from);

describe("the search bar's state machine", () => {
  it.each<[string, SearchMove[], SearchState]>([
    ["opens empty", [{ type: "open" }], { isOpen: true, query: "", position: 0 }],
    ["a new query starts at the first match", [{ type: "open" }, { type: "query", text: "a" }, { type: "next", total: 3 }, { type: "query", text: "ab" }], { isOpen: true, query: "ab", position: 0 }],
    ["next wraps after the last match", [{ type: "next", total: 3 }, { type: "next", total: 3 }, { type: "next", total: 3 }], { isOpen: false, query: "", position: 0 }],
    ["previous wraps before the first", [{ type: "prev", total: 3 }], { isOpen: false, query: "", position: 2 }],
    ["moves without matches stay at 0", [{ type: "next", total: 0 }, { type: "prev", total: 0 }], { isOpen: false, query: "", position: 0 }],
    ["restart keeps the query", [{ type: "query", text: "x" }, { type: "next", total: 5 }, { type: "restart" }], { isOpen: false, query: "x", position: 0 }],
    ["close forgets query and position", [{ type: "open" }, { type: "query", text: "x" }, { type: "next", total: 5 }, { type: "close" }], CLOSED_SEARCH],
  ])("%s", (_, moves, expected) => {
    expect(run(moves)).toEqual(expected);
  });

  it("counts a position beyond a shrunken total modulo that total, and moves on from there", () => {
    const at4 = run([{ type: "next", total: 5 }, { type: "next", total: 5 }, { type: "next", total: 5 }, { type: "next", total: 5 }]);
    expect(currentIndexOf(at4.position, 3)).toBe(1);
    expect(currentIndexOf(run([{ type: "next", total: 3 }], at4).position, 3)).toBe(2);
    expect(currentIndexOf(run([{ type: "prev", total: 3 }], at4).position, 3)).toBe(0);
    expect(currentIndexOf(7, 0)).toBe(0);
  });
});
