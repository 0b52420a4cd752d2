/*
 * Reads, multiplies, divides and prints decimal figures held as a 128-bit count of 10^-10 units,
 * so 1.5 is 15,000,000,000. Products, quotients and rounding go through divide_rounded, which
 * settles halves away from zero; parse applies the same rule to the eleventh decimal. times and
 * divided_by first try the direct 128-bit formula and split the figure into a whole and a rest
 * when that overflows, so an empty result means the split did not fit either. text rounds before
 * it prints, and plain trims what text gives.
 */
#include "checks/decimal.hpp"

#include <algorithm>
#include <cstdint>

namespace ebelge::checks {

namespace {

constexpr int128 kMax = (static_cast<int128>(1) << 120);  // far below overflow, far above any amount

int128 divide_rounded(int128 a, int128 b) {
    const bool negative = (a < 0) != (b < 0);
    const int128 ua = a < 0 ? -a : a;
    const int128 ub = b < 0 ? -b : b;
    int128 q = ua / ub;
    // The signs are taken off first, so halves move away from zero both ways: 5 / 2 gives 3 and -5
    // / 2 gives -3.
    if ((ua % ub) * 2 >= ub) ++q;
    return negative ? -q : q;
}

}  // namespace

std::optional<Decimal> Decimal::parse(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        i = 1;
    }
    const auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    // Whole digits: the first 19 in 64 bits (every amount a document carries), any further in 128.
    std::uint64_t head = 0;
    std::size_t digits = 0;
    for (; digit(i) && digits < 19; ++i, ++digits) head = head * 10 + static_cast<unsigned>(s[i] - '0');
    int128 whole = head;
    for (; digit(i); ++i, ++digits) {
        whole = whole * 10 + (s[i] - '0');
        // Checked after each digit, so `whole` cannot overflow and whole * one stays within kMax.
        if (whole > kMax / one) return std::nullopt;
    }
    std::uint64_t fraction = 0;
    int fraction_digits = 0;
    bool round_up = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; digit(i); ++i, ++digits) {
            if (fraction_digits < scale_digits) {
                fraction = fraction * 10 + static_cast<unsigned>(s[i] - '0');
                ++fraction_digits;
            } else if (fraction_digits == scale_digits) {
                // The eleventh decimal alone decides the rounding; later ones are read but change
                // nothing.
                round_up = s[i] >= '5';
                ++fraction_digits;
            }
        }
    }
    // Rejects leftover characters and figures without a digit, such as "-" or "."; ".5" and "5."
    // pass.
    if (i != s.size() || digits == 0) return std::nullopt;
    static constexpr std::uint64_t kPowers[] = {1,      10,      100,      1000,      10000,     100000,
                                                1000000, 10000000, 100000000, 1000000000, 10000000000};
    // Brings the decimals read to ten places: for "12.5" the 5 becomes 5,000,000,000.
    fraction *= kPowers[scale_digits - std::min(fraction_digits, scale_digits)];
    const int128 units = whole * one + static_cast<int128>(fraction) + (round_up ? 1 : 0);
    return from_units(negative ? -units : units);
}

std::optional<Decimal> Decimal::times(Decimal o) const {
    int128 product = 0;
    if (!__builtin_mul_overflow(units_, o.units_, &product)) {
        return from_units(divide_rounded(product, one));
    }
    // Split the larger factor into whole and fraction: a × b = whole(a) × b + fraction(a) × b / one.
    const int128 whole = units_ / one, fraction = units_ % one;
    int128 first = 0, second = 0;
    if (__builtin_mul_overflow(whole, o.units_, &first)) return std::nullopt;
    if (__builtin_mul_overflow(fraction, o.units_, &second)) return std::nullopt;
    // Both parts carry the sign of units_, so they add up without a correction.
    const int128 sum = first + divide_rounded(second, one);
    if (sum > kMax || sum < -kMax) return std::nullopt;
    return from_units(sum);
}

std::optional<Decimal> Decimal::divided_by(Decimal o) const {
    if (o.units_ == 0) return std::nullopt;
    int128 scaled = 0;
    if (!__builtin_mul_overflow(units_, one, &scaled)) return from_units(divide_rounded(scaled, o.units_));
    // a / b = (a / b whole part) plus the rest at scale.
    const int128 q = units_ / o.units_, r = units_ % o.units_;
    int128 whole = 0, rest = 0;
    if (__builtin_mul_overflow(q, one, &whole)) return std::nullopt;
    if (__builtin_mul_overflow(r, one, &rest)) return std::nullopt;
    return from_units(whole + divide_rounded(rest, o.units_));
}

Decimal Decimal::rounded(int digits) const {
    // For 2 digits the step is 10^8 units, so 1.005 becomes 1.01; from ten digits on nothing
    // changes.
    int128 step = 1;
    for (int k = digits; k < scale_digits; ++k) step *= 10;
    return from_units(divide_rounded(units_, step) * step);
}

std::string Decimal::text(int digits) const {
    const Decimal r = rounded(digits);
    int128 u = r.units_ < 0 ? -r.units_ : r.units_;
    int128 whole = u / one, fraction = u % one;
    std::string w;
    do {
        w.insert(w.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
    } while (whole > 0);
    // The sign is that of the rounded figure, so -0.001 prints as "0.00", without a minus.
    std::string out = (r.units_ < 0 ? "-" : "") + w;
    if (digits > 0) {
        std::string f(scale_digits, '0');
        for (int k = scale_digits - 1; k >= 0; --k) {
            f[k] = static_cast<char>('0' + static_cast<int>(fraction % 10));
            fraction /= 10;
        }
        out += '.';
        out += f.substr(0, digits);
    }
    return out;
}

std::string Decimal::plain(int min_digits) const {
    std::string t = text(scale_digits);
    std::size_t point = t.find('.');
    std::size_t keep = t.size();
    while (keep > point + 1 + min_digits && t[keep - 1] == '0') --keep;
    // With no decimal left the point goes too: 18 prints as "18".
    if (keep == point + 1) keep = point;
    return t.substr(0, keep);
}

Decimal sum_tolerance(std::size_t parts) {
    // 0.005 for each part: two parts reach the 0.01 floor, three allow 0.015.
    const Decimal by_parts = Decimal::from_units(static_cast<int128>(parts) * (Decimal::one / 200));
    return std::max(amount_tolerance, by_parts);
}

}  // namespace ebelge::checks
