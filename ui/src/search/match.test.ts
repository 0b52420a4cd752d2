import { describe, expect, it } from "vitest";
import { findMatches, foldCase, splitMatches } from "./match";

describe("findMatches", () => {
  it.each<[string, string, number[]]>([
    ["Ankara", "a", [0, 3, 5]],
    ["aaa", "aa", [0]],
    ["Iİıi", "i", [0, 3]],
    ["Iİıi", "I", [0, 3]],
    ["Iİıi", "İ", [1]],
    ["Iİıi", "ı", [2]],
    ["ŞİŞLİ şişli", "ş", [0, 2, 6, 8]],
    ["Çağrı ÇAĞRI", "çağ", [0, 6]],
    ["İskonto (%20)", "(%20)", [8]],
    ["a.b*c", ".b*", [1]],
    ["Straße STRASSE", "ß", [4]],
    ["", "a", []],
    ["abc", "", []],
  ])("%j / %j → %j", (text, query, expected) => {
    expect(findMatches(text, query)).toEqual(expected);
  });

  it("keeps every offset of the folded text in place", () => {
    const text = "ßıİ ﬁ Ǆ x";
    expect(foldCase(text)).toHaveLength(text.length);
  });
});

describe("splitMatches", () => {
  it("cuts the text into plain runs and numbered occurrences, keeping the original letters", () => {
    expect(splitMatches("Ankara", "a")).toEqual([
      { text: "A", match: 0 },
      { text: "nk" },
      { text: "a", match: 1 },
      { text: "r" },
      { text: "a", match: 2 },
    ]);
  });

  it("returns the text whole when nothing matches", () => {
    expect(splitMatches("İstanbul", "i")).toEqual([{ text: "İstanbul" }]);
  });
});
