import { describe, expect, it } from "vitest";
import { findMatches, foldCase, splitMatches } from "./match";

describe("findMatches", () => {
  // The one rule of both views' search.
  it.each<[string, string, string[]]>([
    ["Ankara", "a", ["A", "a", "a"]],
    ["aaa", "aa", ["aa"]],
    ["aaaa", "aa", ["aa", "aa"]],
    ["FATURA Fatura fatura", "fatura", ["FATURA", "Fatura", "fatura"]],
    // Turkish letters: ş/Ş, ç/Ç, ğ/Ğ fold together; the dotless ı and the dotted İ only match themselves.
    ["ŞİŞLİ şişli", "ş", ["Ş", "Ş", "ş", "ş"]],
    ["ŞİRKET Şirket şirket", "şirket", ["Şirket", "şirket"]],
    ["Çağrı ÇAĞRI", "çağ", ["Çağ", "ÇAĞ"]],
    ["I i İ ı", "i", ["I", "i"]],
    ["I i İ ı", "I", ["I", "i"]],
    ["I i İ ı", "İ", ["İ"]],
    ["I i İ ı", "ı", ["ı"]],
    // Nor does any other non-ASCII character match an ASCII one: the long s, the Kelvin sign.
    ["ſ s S", "s", ["s", "S"]],
    ["ſ s S", "ſ", ["ſ"]],
    ["\u212A k K", "k", ["k", "K"]],
    // No character has a special meaning.
    ["İskonto (%20)", "(%20)", ["(%20)"]],
    ["Toplam (KDV) ve kdv", "(kdv)", ["(KDV)"]],
    ["1.5 ve 105 ve 1,5", "1.5", ["1.5"]],
    ["aaa a* A*", "a*", ["a*", "A*"]],
    // Letters whose upper case is longer match only themselves; characters beyond the BMP fold too.
    ["Straße STRASSE", "ß", ["ß"]],
    ["😀X 😀x", "😀x", ["😀X", "😀x"]],
    ["", "a", []],
    ["abc", "", []],
  ])("%j / %j → %j", (text, query, expected) => {
    expect(findMatches(text, query).map((at) => text.slice(at, at + query.length))).toEqual(expected);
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
