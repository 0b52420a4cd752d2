#pragma once
// Exact decimal figures for the arithmetic checks: a signed count of 10^-10 units. A document's
// amounts have at most a few decimals; anything finer is rounded half away from zero on reading.
// Products and quotients that would overflow are not guessed at: they come back empty.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ebelge::checks {

__extension__ using int128 = __int128;

class Decimal {
public:
    static constexpr int scale_digits = 10;
    static constexpr int128 one = 10'000'000'000;  // 10^scale_digits

    constexpr Decimal() = default;
    static constexpr Decimal from_units(int128 units) {
        Decimal d;
        d.units_ = units;
        return d;
    }
    static constexpr Decimal integer(long long n) { return from_units(static_cast<int128>(n) * one); }
    // Hundredths: cents(1) is 0.01.
    static constexpr Decimal cents(long long n) { return from_units(static_cast<int128>(n) * (one / 100)); }

    // "1234.5", "-0.005", "+3", " 12.00 " (trimmed by the caller). Nothing for anything else:
    // thousands separators, exponents, a comma as the decimal mark.
    static std::optional<Decimal> parse(std::string_view text);

    int128 units() const { return units_; }
    bool is_zero() const { return units_ == 0; }
    bool negative() const { return units_ < 0; }

    Decimal operator+(Decimal o) const { return from_units(units_ + o.units_); }
    Decimal operator-(Decimal o) const { return from_units(units_ - o.units_); }
    Decimal& operator+=(Decimal o) { units_ += o.units_; return *this; }
    Decimal& operator-=(Decimal o) { units_ -= o.units_; return *this; }
    Decimal operator-() const { return from_units(-units_); }
    bool operator==(const Decimal& o) const = default;
    auto operator<=>(const Decimal& o) const = default;
    Decimal abs() const { return units_ < 0 ? from_units(-units_) : *this; }

    std::optional<Decimal> times(Decimal o) const;
    std::optional<Decimal> divided_by(Decimal o) const;
    Decimal rounded(int digits) const;  // half away from zero

    // With exactly `digits` decimals ("9716.46"); the figure shown to a reader.
    std::string text(int digits = 2) const;
    // As few decimals as it needs, at least `min_digits` ("0.5", "18").
    std::string plain(int min_digits = 0) const;

    // |a - b| <= tolerance
    static bool close(Decimal a, Decimal b, Decimal tolerance) { return (a - b).abs() <= tolerance; }

private:
    int128 units_ = 0;
};

// max(0.01, 0.005 × n): how far a sum of n rounded parts may drift.
Decimal sum_tolerance(std::size_t parts);
inline constexpr Decimal amount_tolerance = Decimal::cents(1);

}  // namespace ebelge::checks
