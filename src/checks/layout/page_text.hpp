#pragma once
// What a person reads on an official page: its visible text, and the IBANs and figures in it.
#include <string>
#include <string_view>
#include <vector>

namespace ebelge::checks::layout {

// The page's visible text: tags removed, character references decoded, and nothing from
// scripts, styles, the head or elements hidden by their own style ("display:none",
// "visibility:hidden") or the `hidden` attribute. Block boundaries become spaces.
std::string visible_text(std::string_view html);

// `text` with its character references ("&quot;", "&#123;") decoded.
std::string decode_references(std::string_view text);

// The Turkish IBANs in `text` (TR and 24 digits, spaces, no-break spaces or dashes between
// groups), each compacted ("TR660013…"), in order, without repeats.
std::vector<std::string> find_ibans(std::string_view text);

// "TR660013…" → "TR66 0013 …", as the number is usually printed.
std::string group_iban(std::string_view compact_iban);

// Whether `text` shows `amount` (a dot-decimal figure) in a usual form: 1.415,73 or 1,415.73 or
// 1415,73 or 1415.73, rounded to the cent.
bool shows_amount(std::string_view text, std::string_view amount);

// Whether `text` holds `needle`, white space and ASCII letter case ignored.
bool shows_text(std::string_view compact_text, std::string_view needle);

}  // namespace ebelge::checks::layout
