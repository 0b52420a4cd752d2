#pragma once
// Numbers, dates and identifiers as the QR code and the document write them.
#include <optional>
#include <string>
#include <string_view>

namespace ebelge::checks::layout {

// A decimal figure ("1515.73", "1515,73", "-0.5", " 1754.38596"); nothing when it is none.
std::optional<long double> parse_decimal(std::string_view text);

// An amount as a page or a QR code may write it: a plain decimal, or grouped in thousands
// ("4.448.299,21", "4,448,299.21").
std::optional<long double> parse_amount(std::string_view text);

// Whether two amounts agree to the cent (one may be written with more decimals than the other).
bool same_amount(std::string_view a, std::string_view b);

// Whether two rates are the same number ("18", "18.0", "18.00").
bool same_rate(std::string_view a, std::string_view b);

// "1515.73" → "1.515,73" (at least two decimals, as many as written beyond that); the text as it
// is when it is no number.
std::string turkish_amount(std::string_view amount);

// A date as YYYY-MM-DD from YYYY-MM-DD, DD-MM-YYYY, DD.MM.YYYY or DD/MM/YYYY; nothing otherwise.
std::optional<std::string> iso_date(std::string_view text);

// "2024-03-05" → "05.03.2024"; the text as it is otherwise.
std::string turkish_date(std::string_view text);

// Upper case and no white space: for identifiers, codes and plates.
std::string squeeze(std::string_view text);

}  // namespace ebelge::checks::layout
