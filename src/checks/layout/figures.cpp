/*
 * Reads amounts, rates and dates written in different styles, so that the same figure can be
 * recognised in each, and writes them in Turkish style. parse_decimal accepts a number with at
 * most one separator; parse_amount tries it first and handles digit grouping only when that fails.
 * The comparisons build on these two, and the date functions on iso_date. Text that cannot be read
 * gives an empty optional from the parsers, and comes back unchanged from the Turkish formatters.
 */
#include "checks/layout/figures.hpp"

#include <cmath>

#include "checks/layout/document_facts.hpp"

namespace ebelge::checks::layout {

// Dot and comma both serve as the decimal separator, so "1.234" is a little over one. One digit on
// either side is enough: "12," and ",5" are read, "," is not.
std::optional<long double> parse_decimal(std::string_view text) {
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    bool negative = false;
    if (t.front() == '-' || t.front() == '+') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    long double value = 0;
    long double scale = 0;  // 0 before the separator, then 0.1, 0.01 …
    bool digits = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            digits = true;
            // scale also records whether the separator has been seen. "12,5" goes 1, 12, then
            // scale 0.1 adds 0.5; a second separator finds scale non-zero and fails, as in
            // "1.234,56".
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                value += scale * (c - '0');
                scale /= 10;
            }
        } else if ((c == '.' || c == ',') && scale == 0) {
            scale = 0.1L;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return negative ? -value : value;
}

// Worked example: "1.234.567,89" has both kinds, so the comma is the decimal separator and the dot
// groups; plain becomes "1234567.89". A lone separator never reaches the grouping code if the text
// parses as a decimal.
std::optional<long double> parse_amount(std::string_view text) {
    if (auto plain = parse_decimal(text)) return plain;
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    const std::size_t last = t.find_last_of(".,");
    if (last == std::string_view::npos) return std::nullopt;
    // The decimal separator is the last one when both kinds occur; one kind repeated groups alone.
    const bool both = t.find('.') != std::string_view::npos && t.find(',') != std::string_view::npos;
    const char group = both ? (t[last] == '.' ? ',' : '.') : t[last];
    const std::size_t decimals_at = both ? last : std::string_view::npos;
    std::string plain;
    std::size_t run = 0;  // digits since the last group separator
    bool grouped = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (i == decimals_at) {
            if (grouped && run != 3) return std::nullopt;
            plain.push_back('.');
            // The rest is copied unchecked; the final parse_decimal rejects anything but digits
            // there.
            plain.append(t.substr(i + 1));
            break;
        }
        if (c == group) {
            // The first group has one to three digits and later ones exactly three, so
            // "1234.567.890" and "12.34.567" are refused.
            if ((grouped && run != 3) || (!grouped && (run == 0 || run > 3))) return std::nullopt;
            grouped = true;
            run = 0;
            continue;
        }
        plain.push_back(c);
        if (c >= '0' && c <= '9') ++run;
    }
    // Without a decimal part the last group must be complete too: "1.234.56" is not an amount.
    if (!grouped || (decimals_at == std::string_view::npos && run != 3)) return std::nullopt;
    return parse_decimal(plain);
}

bool same_amount(std::string_view a, std::string_view b) {
    auto x = parse_amount(a);
    auto y = parse_amount(b);
    // If either side is not a number, the texts are compared without white space or ASCII case, so
    // two empty texts are equal.
    if (!x || !y) return squeeze(a) == squeeze(b);
    // Compares whole hundredths: 10.004 and 10 both give 1000, while 10.006 gives 1001. The 0.5
    // only separates equal whole numbers from different ones.
    return std::fabs(std::round(*x * 100.0L) - std::round(*y * 100.0L)) < 0.5L;
}

bool same_rate(std::string_view a, std::string_view b) {
    auto x = parse_decimal(a);
    auto y = parse_decimal(b);
    if (!x || !y) return false;
    // The tolerance absorbs the binary error of decimal fractions; "18", "18.00" and "18,0" are
    // the same rate.
    return std::fabs(*x - *y) < 1e-9L;
}

std::string turkish_amount(std::string_view amount) {
    std::string_view t = amount;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // An amount already grouped, such as "1.234,56", does not parse as a plain decimal and is
    // returned as it came.
    if (!parse_decimal(t)) return std::string(amount);
    bool negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    std::size_t sep = t.find_first_of(".,");
    std::string whole(t.substr(0, sep));
    std::string fraction = sep == std::string_view::npos ? "" : std::string(t.substr(sep + 1));
    while (whole.size() > 1 && whole.front() == '0') whole.erase(0, 1);
    if (whole.empty()) whole = "0";
    while (fraction.size() < 2) fraction.push_back('0');
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A dot goes wherever a multiple of three digits remains: in 1234567 before the 2 and the
        // 5, giving 1.234.567. The fraction is padded to two digits but never rounded.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back('.');
        grouped.push_back(whole[i]);
    }
    return (negative ? "-" : "") + grouped + "," + fraction;
}

std::optional<std::string> iso_date(std::string_view text) {
    std::string t = squeeze(text);
    auto digits = [&](std::size_t from, std::size_t n) {
        if (from + n > t.size()) return false;
        for (std::size_t i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
        }
        return true;
    };
    // Whatever follows the first ten characters, such as a time, is cut off. The size test comes
    // first because t[4] and t[7] are read directly.
    if (t.size() >= 10 && digits(0, 4) && t[4] == '-' && digits(5, 2) && t[7] == '-' && digits(8, 2)) return t.substr(0, 10);
    // The day-first form must be exactly ten characters and use one separator throughout;
    // dd.mm.yyyy becomes yyyy-mm-dd.
    if (t.size() == 10 && digits(0, 2) && (t[2] == '-' || t[2] == '.' || t[2] == '/') && digits(3, 2) && t[5] == t[2] &&
        digits(6, 4)) {
        return t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2);
    }
    return std::nullopt;
}

std::string turkish_date(std::string_view text) {
    auto iso = iso_date(text);
    if (!iso) return std::string(text);
    return iso->substr(8, 2) + "." + iso->substr(5, 2) + "." + iso->substr(0, 4);
}

// Uses the same rule as DocumentFacts::compact_text, so a squeezed text can be sought there.
std::string squeeze(std::string_view text) { return compact(text); }

}  // namespace ebelge::checks::layout
