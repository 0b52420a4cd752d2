#pragma once
// The text of an e-document's QR code read by GİB's Karekod Standardı: one flat JSON object whose
// keys name the document's fields. Also read: the layout GİB's own invoice stylesheet writes
// ("tur", "VKNTCKN", "ETTN", unquoted numbers), a code holding only the ETTN, and the slightly
// broken JSON some stylesheets produce (missing quotes, doubled commas, an object never closed).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ebelge::checks::layout {

enum class QrLayout {
    Standard,   // the standard's keys (vkntckn, avkntckn, ettn, …)
    GibInvoice, // GİB's invoice stylesheet: tur, VKNTCKN, ETTN, malHizmetKDV(20) …
    PlainUuid,  // the ETTN alone
    Other,      // anything else: a web address, free text, JSON without the standard's keys
};

// A per-rate figure: `kdvmatrah(8)` / `malHizmetKDV(8)` (base) or `hesaplanankdv(8)` (VAT).
struct RateFigure {
    std::string rate;   // as written inside the parentheses
    std::string value;  // as written
};

struct KarekodContent {
    QrLayout layout = QrLayout::Other;
    bool repaired = false;  // the JSON needed mending to be read
    // Keys lower-cased with spaces removed, values trimmed, in the order written.
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<RateFigure> bases;
    std::vector<RateFigure> vats;
    std::optional<std::string> currency_in_key;  // "odenecek(TRY)"

    // The value of a normalised key, or nothing.
    std::optional<std::string_view> get(std::string_view key) const;
};

// "Vergi Dahil" → "vergidahil", "hesaplanankdv (8)" → "hesaplanankdv(8)".
std::string normalise_key(std::string_view key);

// Reads a QR code's text; never fails (text it cannot read is QrLayout::Other).
KarekodContent parse_karekod(std::string_view text);

// True for 8-4-4-4-12 hexadecimal digits.
bool is_uuid(std::string_view text);

}  // namespace ebelge::checks::layout
