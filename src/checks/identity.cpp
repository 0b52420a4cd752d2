/*
 * Tests numbers by their own arithmetic and reports each mismatch to the sink as a warning.
 * check_identities walks the elements below the root with its own stack, passing over lines and
 * UBLExtensions, and picks out party identifications and payment accounts by local name. The walk
 * decides whether a value has the length or shape to be tested at all; the VKN, TCKN and IBAN
 * functions then only answer yes or no. The UUID's form and a missing exchange rate are looked at
 * after the walk, directly from the root.
 */
#include "checks/identity.hpp"

#include <string>
#include <vector>

#include "checks/dom.hpp"

namespace ebelge::checks {

using namespace dom;

// Each of the first nine digits is shifted by its position, weighted by a power of two and reduced
// modulo 9; the tenth digit must bring the sum up to a multiple of 10. In 1234567890 every shifted
// digit is (10 % 10) = 0, so the sum is 0 and the check digit is 0.
bool vkn_check_digit_ok(std::string_view v) {
    if (!digits(v, 10)) return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        const int tmp = (v[i] - '0' + 9 - i) % 10;
        int weighted = (tmp * (1 << (9 - i))) % 9;
        // A shifted digit of 9 leaves no remainder modulo 9 whatever the power of two; it has to
        // count as 9, so that it differs from a shifted digit of 0.
        if (tmp != 0 && weighted == 0) weighted = 9;
        sum += weighted;
    }
    // The outer modulo turns 10 into 0 when the sum is already a multiple of 10.
    return (10 - sum % 10) % 10 == v[9] - '0';
}

// Worked example, 10000000146: odd = 1 + 1 = 2 and even = 0, so the tenth digit is 14 % 10 = 4;
// the first ten digits add up to 6, which is the eleventh.
bool tckn_checksum_ok(std::string_view t) {
    if (!digits(t, 11) || t[0] == '0') return false;
    int d[11];
    for (int i = 0; i < 11; ++i) d[i] = t[i] - '0';
    const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
    const int even = d[1] + d[3] + d[5] + d[7];
    // odd * 7 - even can be negative, and % keeps the sign in C++: 7 - 36 = -29 gives -9, which
    // the added 10 turns into 1.
    const int tenth = ((odd * 7 - even) % 10 + 10) % 10;
    int first_ten = 0;
    for (int i = 0; i < 10; ++i) first_ten += d[i];
    return d[9] == tenth && d[10] == first_ten % 10;
}

// Expects the text without spaces and in upper case, as compact and iban_shaped leave it.
bool iban_ok(std::string_view iban) {
    if (iban.size() < 15 || iban.size() > 34) return false;
    if (iban.substr(0, 2) == "TR" && iban.size() != 26) return false;
    int remainder = 0;
    const auto feed = [&](char c) {
        if (c >= '0' && c <= '9') {
            remainder = (remainder * 10 + (c - '0')) % 97;
        } else if (c >= 'A' && c <= 'Z') {
            // A letter stands for two decimal digits (A is 10, Z is 35), hence the factor 100:
            // remainder 5 followed by A gives 510 % 97 = 25. Reducing at each step keeps the
            // number within an int.
            const int n = c - 'A' + 10;
            remainder = (remainder * 100 + n) % 97;
        } else {
            remainder = -1000;
        }
    };
    // The country code and check digits are fed last, as the mod-97 method requires; the order
    // changes the remainder.
    for (char c : iban.substr(4)) feed(c);
    for (char c : iban.substr(0, 4)) feed(c);
    return remainder == 1;
}

namespace {

// The location carries no line number because the walk never enters a line.
Finding identity_finding(std::string rule, std::string path, std::string message, std::string text, std::string declared) {
    Finding f;
    f.rule = std::move(rule);
    f.family = Family::Identity;
    f.severity = Severity::Warning;
    f.message = std::move(message);
    f.text = std::move(text);
    f.where = {std::move(path), std::nullopt};
    f.declared = std::move(declared);
    return f;
}

// Looks like an IBAN: two letters, two digits, then letters and digits. Account numbers that are
// not IBANs are left alone.
bool iban_shaped(std::string_view s) {
    // The same length limits as in iban_ok, so a shaped value can fail there only by the TR length
    // or by mod-97, the two cases the message distinguishes.
    if (s.size() < 15 || s.size() > 34) return false;
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (!upper(s[0]) || !upper(s[1]) || !digits(s.substr(2, 2), 2)) return false;
    for (char c : s.substr(4))
        if (!upper_or_digit(c)) return false;
    return true;
}

// Drops plain spaces only: "TR33 0006" becomes "TR330006", while letters keep their case.
std::string compact(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

bool is_line(const Facts& facts, Node n) {
    const std::string_view name = n.local_name();
    return name == "InvoiceLine" || name == "CreditNoteLine" || name == "DespatchLine" || name == "ReceiptLine";
    (void)facts;
}

}  // namespace

// Paths are built from local names without positions, so repeated siblings share one path. The
// last child pushed is visited first, so findings do not come in document order.
void check_identities(const Facts& facts, Node root, Sink& sink) {
    struct Frame {
        Node node;
        std::string path;
    };
    std::vector<Frame> stack;
    for (Node c = root.first_child(); c; c = c.next_sibling())
        if (c.is_element() && !is_line(facts, c) && c.local_name() != "UBLExtensions")
            stack.push_back({c, facts.root_name + "/" + std::string(c.local_name())});
    while (!stack.empty()) {
        // The frame is moved out before the pop, because pushing its children may reallocate the
        // stack.
        Frame f = std::move(stack.back());
        stack.pop_back();
        const Node n = f.node;
        const std::string_view name = n.local_name();
        if (name == "PartyIdentification") {
            const Node id = child(n, "cbc:ID");
            const std::string_view scheme = attr_or_empty(id, "schemeID");
            const std::string_view v = text_or_empty(id);
            const std::string where = f.path + "/ID";
            // The length test keeps a VKN of another length from being reported as a wrong check
            // digit, since vkn_check_digit_ok is false for it too. The TCKN test below does the
            // same with 11.
            if (scheme == "VKN" && v.size() == 10 && !vkn_check_digit_ok(v))
                sink.add(identity_finding("identity.vkn-check-digit", where,
                                          "the VKN " + std::string(v) + " fails its check digit",
                                          "VKN " + std::string(v) + " kontrol hanesini tutmuyor; numara yanlış yazılmış ya da "
                                          "örnek bir numara olabilir.", std::string(v)));
            if (scheme == "TCKN" && v.size() == 11 && !tckn_checksum_ok(v))
                sink.add(identity_finding("identity.tckn-checksum", where,
                                          "the TCKN " + std::string(v) + " fails its checksum",
                                          "TCKN " + std::string(v) + " kontrol hanelerini tutmuyor; numara yanlış yazılmış ya da "
                                          "örnek bir numara olabilir.", std::string(v)));
            continue;
        }
        if (name == "PayeeFinancialAccount" || name == "PayerFinancialAccount") {
            const std::string v = compact(text_or_empty(child(n, "cbc:ID")));
            if (iban_shaped(v) && !iban_ok(v))
                sink.add(identity_finding("identity.iban", f.path + "/ID",
                                          v.substr(0, 2) == "TR" && v.size() != 26
                                              ? "the IBAN " + v + " has " + std::to_string(v.size()) + " characters; a TR IBAN has 26"
                                              : "the IBAN " + v + " fails its mod-97 check",
                                          v.substr(0, 2) == "TR" && v.size() != 26
                                              ? "IBAN " + v + " " + std::to_string(v.size()) + " karakter; TR IBAN 26 karakterdir."
                                              : "IBAN " + v + " kontrol hanelerini (mod-97) tutmuyor.",
                                          v));
            continue;
        }
        for (Node c = n.first_child(); c; c = c.next_sibling())
            if (c.is_element()) stack.push_back({c, f.path + "/" + std::string(c.local_name())});
    }

    // Where no GİB rule covers them: the UUID's form and a foreign currency's rate.
    const bool gib_covers = facts.kind != DocumentType::CreditNote && !facts.outside_invoice_rules;
    if (!gib_covers) {
        const std::string_view uuid = value(root, {"cbc:UUID"});
        // 32 hex digits and 4 hyphens make 36 characters. The hyphens stand at 8, 13, 18 and 23,
        // and the loop ends at the first character that breaks the form.
        bool form = uuid.size() == 36;
        for (std::size_t i = 0; form && i < uuid.size(); ++i) {
            const char c = uuid[i];
            form = (i == 8 || i == 13 || i == 18 || i == 23) ? c == '-'
                                                               : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        }
        if (!uuid.empty() && !form)
            sink.add(identity_finding("identity.uuid", facts.root_name + "/UUID", "the UUID is not in the 8-4-4-4-12 form",
                                      "ETTN (UUID) 8-4-4-4-12 biçiminde değil.", std::string(uuid)));
        // The element itself must be present, so a document that states no currency is not
        // reported whatever facts.currency holds.
        if (facts.currency != "TRY" && child(root, "cbc:DocumentCurrencyCode") &&
            blank(path(root, {"cac:PricingExchangeRate", "cbc:CalculationRate"})))
            sink.add(identity_finding("identity.currency-without-rate", facts.root_name + "/PricingExchangeRate",
                                      "the document is in " + facts.currency + " but gives no exchange rate",
                                      "Belge " + facts.currency + " cinsinden ama döviz kuru (PricingExchangeRate) yazılmamış.",
                                      facts.currency));
    }
}

}  // namespace ebelge::checks
