/*
 * Turns the text of a QR code into normalised fields, per-rate figures and a layout. parse_karekod
 * trims the text, takes a bare UUID as it is, and otherwise has read_members scan it into raw
 * key/value pairs, mending broken JSON on the way. Keys are normalised and sorted into fields,
 * bases, vats or the currency only after that scan, because telling GİB's layout from the
 * standard's depends on the keys' original case. One `repaired` flag is passed by reference
 * through the scan and is only ever raised, so a single mend marks the whole content.
 */
#include "checks/layout/karekod.hpp"

#include <cctype>

namespace ebelge::checks::layout {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    // A no-break space (U+00A0) from an HTML page counts as space too.
    while (text.size() >= 2 && text.substr(0, 2) == "\xC2\xA0") text.remove_prefix(2);
    while (text.size() >= 2 && text.substr(text.size() - 2) == "\xC2\xA0") text.remove_suffix(2);
    return text;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Reads a quoted JSON string starting after its opening quote; `at` ends past the closing quote
// (or at the end when there is none, which counts as a repair).
std::string read_string(std::string_view text, std::size_t& at, bool& repaired) {
    std::string out;
    while (at < text.size()) {
        char c = text[at++];
        if (c == '"') return out;
        // A backslash that is the last character of the text has nothing to escape, so it is kept
        // as an ordinary character.
        if (c != '\\' || at >= text.size()) {
            out.push_back(c);
            continue;
        }
        char e = text[at++];
        switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'u': {
                unsigned code = 0;
                std::size_t digits = 0;
                while (digits < 4 && at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
                    char h = text[at++];
                    code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                    ++digits;
                }
                if (code < 0x80) {
                    out.push_back(static_cast<char>(code));
                } else if (code < 0x800) {
                    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                } else {
                    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
                break;
            }
            // Covers the quote, the backslash and the slash, which stand for themselves; an
            // unknown escape just loses its backslash.
            default: out.push_back(e);
        }
    }
    repaired = true;
    return out;
}

void skip_space(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_space(text[at])) ++at;
}

// The object's members, read leniently. False when `text` is no object at all.
bool read_members(std::string_view text, std::vector<std::pair<std::string, std::string>>& raw, bool& repaired) {
    std::size_t at = 0;
    skip_space(text, at);
    if (at >= text.size() || text[at] != '{') return false;
    ++at;
    std::string pending_key;  // a key recovered from a value that swallowed it
    while (true) {
        skip_space(text, at);
        // A run of commas counts as one separator. No comma is required either: the loop simply
        // goes on to the next key, which the mends further down rely on.
        while (at < text.size() && text[at] == ',') {
            ++at;
            skip_space(text, at);
        }
        // The object was never closed. The members gathered so far are kept and the result is
        // still true.
        if (at >= text.size()) {
            repaired = true;
            break;
        }
        if (text[at] == '}') break;
        std::string key;
        if (!pending_key.empty()) {
            key = std::move(pending_key);
            pending_key.clear();
        } else if (text[at] == '"') {
            ++at;
            key = read_string(text, at, repaired);
        } else {
            std::size_t end = text.find_first_of(":,}", at);
            if (end == std::string_view::npos) end = text.size();
            key = std::string(trim(text.substr(at, end - at)));
            // A key with only its closing quote, `b"`, is what remains when the value before it
            // lost its own closing quote.
            if (!key.empty() && key.back() == '"') key.pop_back();
            at = end;
            repaired = true;
        }
        skip_space(text, at);
        if (at >= text.size() || text[at] != ':') {
            // A key with no value: skip to the next member.
            repaired = true;
            std::size_t end = text.find_first_of(",}", at);
            at = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        ++at;
        skip_space(text, at);
        std::string value;
        if (at < text.size() && text[at] == '"') {
            ++at;
            value = read_string(text, at, repaired);
            std::size_t next = at;
            skip_space(text, next);
            // A colon straight after a value means that its text took in the next key. With
            // `"a":"1,b":"2"` the value reads as `1,b`; cutting at the last comma gives a = 1 and
            // the key b, whose value 2 is then read here, so that both members are stored in
            // order.
            if (next < text.size() && text[next] == ':') {
                // The value was never closed and ran into the next key: `"a":"1,"b":"2"`.
                std::size_t comma = value.rfind(',');
                if (comma != std::string::npos) {
                    pending_key = value.substr(comma + 1);
                    value.resize(comma);
                    at = next;
                    ++at;  // past the ':' of the recovered key
                    repaired = true;
                    raw.emplace_back(std::move(key), std::string(trim(value)));
                    // Read the recovered key's value next.
                    skip_space(text, at);
                    std::string recovered_value;
                    if (at < text.size() && text[at] == '"') {
                        ++at;
                        recovered_value = read_string(text, at, repaired);
                    } else {
                        std::size_t end = text.find_first_of(",}", at);
                        if (end == std::string_view::npos) end = text.size();
                        recovered_value = std::string(trim(text.substr(at, end - at)));
                        at = end;
                    }
                    raw.emplace_back(std::move(pending_key), std::string(trim(recovered_value)));
                    pending_key.clear();
                    continue;
                }
            }
            if (next < text.size() && text[next] == '"') repaired = true;  // two members with no comma
            // `"a":"1,"b":…`: the value's closing quote missing, its comma inside.
            if (!value.empty() && value.back() == ',' && next < text.size() && text[next] != ',' && text[next] != '}') {
                // With `"a":"1,"b":"2"` the string ends at the quote before b and reads as `1,`.
                // Dropping the comma leaves 1, and the next round reads `b"` as an unquoted key.
                value.pop_back();
                repaired = true;
            }
        } else {
            // An unquoted value runs to the next comma or brace, so numbers, true and null come
            // through as their text.
            std::size_t end = text.find_first_of(",}", at);
            if (end == std::string_view::npos) {
                end = text.size();
                repaired = true;
            }
            std::string_view bare = trim(text.substr(at, end - at));
            // `"borsatescilucreti":92.00"`: a closing quote with no opening one.
            if (!bare.empty() && bare.back() == '"') {
                bare.remove_suffix(1);
                repaired = true;
            }
            value = std::string(bare);
            at = end;
        }
        // Repeated keys are not merged; each member is stored in the order written.
        raw.emplace_back(std::move(key), std::string(trim(value)));
    }
    return true;
}

bool is_gib_invoice_key(std::string_view raw_key) {
    // Compared in the original spelling: "ETTN" points to GİB's layout while "ettn" is the
    // standard's key, and normalise_key would make them equal.
    return raw_key == "tur" || raw_key == "VKNTCKN" || raw_key == "ETTN" || raw_key == "AVKNTCKN" ||
           starts_with(raw_key, "malHizmet");
}

// "name(inner)" → inner; nothing without the parentheses.
std::optional<std::string> inside_parentheses(std::string_view key, std::string_view name) {
    if (!starts_with(key, name)) return std::nullopt;
    // The search starts after `name`, so other letters may stand before the parenthesis:
    // "hesaplanankdv(8)" matches the name "hesaplanan" and gives "8". In "kdvmatrah(8)" the
    // parenthesis is at 9 of 12 characters, so one character from position 10 is taken.
    std::size_t open = key.find('(', name.size());
    if (open == std::string_view::npos || key.back() != ')') return std::nullopt;
    return std::string(key.substr(open + 1, key.size() - open - 2));
}

}  // namespace

std::string normalise_key(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (is_space(c)) continue;
        // Only ASCII letters change, so the bytes of Turkish letters in UTF-8 pass through
        // whatever the locale.
        out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

bool is_uuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at these four positions, and 32 digits
        // with 4 dashes make the 36 characters checked above.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// Looks through the fields in order, so the first of repeated keys wins. The key must already be
// normalised. The view points into `fields` and holds only while this object lives and its fields
// stay unchanged.
std::optional<std::string_view> KarekodContent::get(std::string_view key) const {
    for (const auto& [k, v] : fields) {
        if (k == key) return std::string_view(v);
    }
    return std::nullopt;
}

KarekodContent parse_karekod(std::string_view text) {
    KarekodContent content;
    std::string_view body = trim(text);
    if (is_uuid(body)) {
        content.layout = QrLayout::PlainUuid;
        content.fields.emplace_back("ettn", std::string(body));
        return content;
    }
    std::vector<std::pair<std::string, std::string>> raw;
    // Text that is no object leaves here with the default layout, Other, and no fields.
    if (!read_members(body, raw, content.repaired)) return content;

    bool gib = false;
    for (auto& [raw_key, value] : raw) {
        if (is_gib_invoice_key(raw_key)) gib = true;
        std::string key = normalise_key(raw_key);
        if (auto rate = inside_parentheses(key, "kdvmatrah")) {
            // The total has to be kept out of this branch because its key begins with the same
            // letters as the per-rate keys, such as "malhizmetkdv(20)".
            content.bases.push_back({*rate, value});
        } else if (key != "malhizmettoplam" && starts_with(key, "malhizmet") && key.find('(') != std::string::npos) {
            if (auto r = inside_parentheses(key, "malhizmet")) content.bases.push_back({*r, value});
        } else if (auto vat = inside_parentheses(key, "hesaplanan")) {
            content.vats.push_back({*vat, value});
        } else if (auto payable_currency = inside_parentheses(key, "odenecek")) {
            std::string currency = *payable_currency;
            // normalise_key lower-cased the code along with the key, so "odenecek(TRY)" arrives as
            // "try" and is raised again. The amount itself goes under plain "odenecek", where a
            // lookup finds it whichever way the key was written.
            for (char& c : currency) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            content.currency_in_key = std::move(currency);
            content.fields.emplace_back("odenecek", value);
        } else if (key == "malhizmet") {
            content.fields.emplace_back("malhizmettoplam", value);
        } else {
            content.fields.emplace_back(std::move(key), value);
        }
    }
    // Tested first because "ETTN" and "VKNTCKN" normalise to the standard's own keys, so a GİB
    // code would pass the second test as well.
    if (gib) {
        content.layout = QrLayout::GibInvoice;
    } else if (content.get("vkntckn") || content.get("ettn") || content.get("no")) {
        content.layout = QrLayout::Standard;
    }
    return content;
}

}  // namespace ebelge::checks::layout
