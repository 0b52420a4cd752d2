/*
 * Recomputes an invoice's or credit note's amounts from the other figures it declares and reports
 * the differences beyond a rounding tolerance. A difference that fits a known way of laying the
 * figures out becomes a convention finding (Info or Warning); one that fits none becomes a slip
 * (Error). check_line_arithmetic takes one line at a time and also tallies its figures in a
 * LineSums; tallies made apart are joined with LineSums::add. check_document_arithmetic has to
 * come after the lines, because it holds the tax totals and monetary totals against that tally.
 * When a figure that a comparison rests on cannot be read, the comparison is generally left out
 * instead of being made with zero.
 */
#include "checks/arithmetic.hpp"

#include <optional>
#include <vector>

#include "checks/dom.hpp"

namespace ebelge::checks {

using namespace dom;

namespace {

// An empty element gives nullopt just as one without text does, so callers can tell a figure that
// is not there from a written zero and leave out the comparison that needs it.
std::optional<Decimal> figure(Node n) {
    const auto t = text(n);
    if (!t || t->empty()) return std::nullopt;
    return Decimal::parse(*t);
}

// A percent as GİB writes it ("18", "18.0", "18.00") in one form, for grouping.
std::string percent_key(Node percent) {
    // Zeros are stripped from the end only when there is a point, or "20" would turn into "2".
    // "018.00" becomes "018.", then "018", then "18"; "0.50" becomes "0.5" and keeps the zero
    // before its point; "0.00" ends as "0", because the last character is never removed from the
    // front.
    std::string_view t = text_or_empty(percent);
    if (t.find('.') != std::string_view::npos) {
        while (!t.empty() && t.back() == '0') t.remove_suffix(1);
        if (!t.empty() && t.back() == '.') t.remove_suffix(1);
    }
    while (t.size() > 1 && t.front() == '0' && t[1] != '.') t.remove_prefix(1);
    return std::string(t);
}

// Code and percent in one string, such as "0015|18"; without a percent it is "0015|". Line and
// document subtotals are matched by this key, so both sides must build it here, and the
// tax-vs-lines check splits it again at the '|'.
std::string tax_key(std::string_view code, Node percent) {
    std::string key;
    key.reserve(12);
    key += code;
    key += '|';
    key += percent_key(percent);
    return key;
}

std::string_view code_of(Node subtotal) { return value(subtotal, {"cac:TaxCategory", "cac:TaxScheme", "cbc:TaxTypeCode"}); }

// Compares text, not numbers: "-1.0" would not count as informational.
bool informational(Node subtotal) { return value(subtotal, {"cbc:CalculationSequenceNumeric"}) == "-1"; }

// The part that slip and convention share. It leaves declared and computed unset for them to fill,
// and line stays empty for a finding about the document as a whole.
Finding figure_finding(std::string rule, Severity severity, std::string path, std::optional<std::size_t> line,
                       std::string message, std::string text) {
    Finding f;
    f.rule = std::move(rule);
    f.family = Family::Arithmetic;
    f.severity = severity;
    f.message = std::move(message);
    f.text = std::move(text);
    f.where = {std::move(path), line};
    return f;
}

// A slip: the declared figure against the one the document's own figures give.
void slip(Sink& sink, std::string rule, std::string path, std::optional<std::size_t> line, std::string_view what_en,
          std::string_view what_tr, std::string_view declared_text, Decimal computed, std::string_view how_en,
          std::string_view how_tr) {
    // The messages are put together from fragments: what_en is followed by "is" and the declared
    // text, how_en by "give" and the computed figure, so a caller's how_en has to read as the
    // subject of "give". The declared figure is quoted as the document writes it; only the
    // computed one is formatted.
    const std::string c = computed.text(2);
    Finding f = figure_finding(std::move(rule), Severity::Error, std::move(path), line,
                               std::string(what_en) + " is " + std::string(declared_text) + " but " + std::string(how_en) +
                                   " give " + c,
                               std::string(what_tr) + " " + std::string(declared_text) + " yazılmış; " + std::string(how_tr) +
                                   " " + c + " ediyor.");
    f.declared = std::string(declared_text);
    f.computed = c;
    sink.add(std::move(f));
}

// For figures that differ from the strict sum in a recognised way. The caller picks the severity,
// and gives declared and computed only where one written figure stands against one computed
// figure; findings that describe a habit of many lines leave them out.
void convention(Sink& sink, std::string rule, Severity severity, std::string path, std::optional<std::size_t> line,
                std::string message, std::string text, std::optional<std::string> declared = {},
                std::optional<Decimal> computed = {}) {
    Finding f = figure_finding(std::move(rule), severity, std::move(path), line, std::move(message), std::move(text));
    f.declared = std::move(declared);
    if (computed) f.computed = computed->text(2);
    sink.add(std::move(f));
}

// What one TaxTotal's subtotals add up to. vat and stopaj are shares of counted, not additions to
// it, and informational subtotals enter none of the amounts. With VAT of 200 and a 9015 subtotal
// of 180, counted is 20, vat 200, withheld 180 and counted_parts 2.
struct SubtotalSums {
    Decimal counted;          // subtotals that count towards the TaxTotal (a 9015 withholding counts against it)
    // Subtotals with a readable amount behind counted, the 9015 ones included. Zero means there is
    // nothing to hold the declared total against; otherwise it sets how much rounding the
    // comparison allows.
    std::size_t counted_parts = 0;
    Decimal vat;              // of them, VAT (0015)
    Decimal stopaj;           // of them, income/corporate tax withholding (0003, 0011)
    Decimal withheld;         // VAT withheld inside the TaxTotal (9015)
    bool any_informational = false;
};

// Some producers put the VAT withholding in the TaxTotal as a 9015 ("KDV tevkifatı") subtotal and
// give the TaxTotal net of it.
constexpr std::string_view kWithholdingInTaxTotal = "9015";

// Each subtotal of one TaxTotal against its base and rate (or per-unit amount and quantity).
template <class Where>
SubtotalSums check_subtotals(Node total, const Where& where, std::optional<std::size_t> line,
                             std::optional<Decimal> line_quantity, Sink& sink, LineSums* sums,
                             const LineSums* parts_from_lines = nullptr) {
    // Serves both levels. A line passes sums, so that its subtotals join the tally; the document
    // passes parts_from_lines instead, which only widens tolerances. line chooses between the two
    // rule names. where is a callable so that the path is put together only when a slip is
    // reported.
    SubtotalSums out;
    std::size_t index = 0;
    each(total, "cac:TaxSubtotal", [&](Node sub) {
        ++index;
        const auto here = [&] { return where() + "/TaxSubtotal[" + std::to_string(index) + "]"; };
        const auto amount = figure(child(sub, "cbc:TaxAmount"));
        const std::string_view code = code_of(sub);
        // Tested before the code, so that an informational VAT subtotal never reaches counted or
        // vat. It does not leave the function: the subtotal's own amount is still checked against
        // its base and rate below.
        if (informational(sub)) {
            out.any_informational = true;
        } else if (amount && code == kWithholdingInTaxTotal) {
            out.counted -= *amount;
            out.withheld += *amount;
            ++out.counted_parts;
        } else if (amount) {
            out.counted += *amount;
            ++out.counted_parts;
            if (code == "0015") out.vat += *amount;
            if (code == "0003" || code == "0011") out.stopaj += *amount;
        }
        if (!amount) return;
        // Informational subtotals stay out because the document's side of the tax-vs-lines
        // comparison skips them too. A 9015 subtotal goes in with its amount as written, under its
        // own key, and not negated as it is in counted.
        if (sums && !informational(sub)) {
            auto& part = sums->tax_by_code_and_percent[tax_key(code, child(sub, "cbc:Percent"))];
            part.amount += *amount;
            ++part.count;
        }
        std::optional<Decimal> expected;
        std::string_view how_en, how_tr;
        const auto per_unit = figure(child(sub, "cbc:PerUnitAmount"));
        // Tells whether the rate elements are present, not whether they can be read. It settles
        // the case of a per-unit amount of 0 written beside a rate: for 18% of 100 the expected
        // tax is then 18 by the rate, not 0 by the unit.
        const bool by_rate = child(sub, "cbc:Percent") && child(sub, "cbc:TaxableAmount");
        if (per_unit && !(by_rate && per_unit->is_zero())) {
            auto quantity = figure(child(sub, "cbc:BaseUnitMeasure"));
            // A subtotal without its own base measure takes the line's quantity. The document
            // level has none to offer, so expected stays empty there and the amount is not
            // checked.
            if (!quantity) quantity = line_quantity;
            if (quantity) expected = per_unit->times(*quantity);
            how_en = "the per-unit amount times the quantity";
            how_tr = "birim başına vergi × miktar";
        } else {
            const auto base = figure(child(sub, "cbc:TaxableAmount"));
            const auto percent = figure(child(sub, "cbc:Percent"));
            // 100 × 18 is 1800, divided by 100 gives 18. When the product or the quotient has no
            // value, expected stays empty and nothing is reported.
            if (base && percent) {
                if (const auto product = base->times(*percent)) expected = product->divided_by(Decimal::integer(100));
            }
            how_en = "the taxable amount times the percent";
            how_tr = "matrah × oran";
        }
        // A document subtotal is usually the sum of the lines' rounded subtotals.
        Decimal tolerance = amount_tolerance;
        // Three lines of 10.03 at 18% give 1.8054 each, written 1.81, and sum to 5.43, while the
        // document's base of 30.09 gives 5.4162. The gap grows with the number of line subtotals
        // under the same key, so their count sets the tolerance; a key that no line has keeps the
        // plain one.
        if (parts_from_lines) {
            const auto it = parts_from_lines->tax_by_code_and_percent.find(tax_key(code, child(sub, "cbc:Percent")));
            if (it != parts_from_lines->tax_by_code_and_percent.end()) tolerance = sum_tolerance(it->second.count);
        }
        if (expected && !Decimal::close(*amount, *expected, tolerance))
            slip(sink, line ? "arith.line-tax-subtotal" : "arith.tax-subtotal", here() + "/TaxAmount", line,
                 "the tax amount", "Vergi tutarı", text_or_empty(child(sub, "cbc:TaxAmount")), *expected, how_en, how_tr);
    });
    return out;
}

// A WithholdingTaxTotal: each subtotal at its percent of its base, the base the VAT it withholds
// (when that is known and there is one subtotal), the total the sum of its subtotals.
Decimal check_withholding(Node total, const std::string& where, std::optional<std::size_t> line,
                          std::optional<Decimal> vat_base, std::optional<Decimal> alternative_base, Sink& sink) {
    // Returns the declared total where it can be read and otherwise the sum of the subtotals, so
    // later comparisons work with the figure the document states even when a slip has been
    // reported on it here.
    Decimal sum;
    std::size_t parts = 0, index = 0;
    const std::size_t subtotals = count(total, "cac:TaxSubtotal");
    each(total, "cac:TaxSubtotal", [&](Node sub) {
        ++index;
        const std::string here = where + "/TaxSubtotal[" + std::to_string(index) + "]";
        const auto amount = figure(child(sub, "cbc:TaxAmount"));
        if (amount) {
            sum += *amount;
            ++parts;
        }
        const auto percent = figure(child(sub, "cbc:Percent"));
        auto base = figure(child(sub, "cbc:TaxableAmount"));
        if (base && subtotals == 1 && vat_base && !Decimal::close(*base, *vat_base, amount_tolerance) &&
            !(alternative_base && Decimal::close(*base, *alternative_base, amount_tolerance)))
            slip(sink, "arith.withholding-base", here + "/TaxableAmount", line, "the withholding's base", "Tevkifat matrahı",
                 text_or_empty(child(sub, "cbc:TaxableAmount")), *vat_base, "the VAT it withholds", "tevkif edilen KDV");
        // Comes after the base check, so a missing base is filled in and not reported: VAT of 200
        // at 90% then gives an expected 180. A base that is written but wrong is kept, so the
        // amount is judged against it and the same error is not reported twice.
        if (!base && subtotals == 1) base = vat_base;
        if (!amount || !percent || !base) return;
        const auto product = base->times(*percent);
        const auto expected = product ? product->divided_by(Decimal::integer(100)) : std::nullopt;
        if (expected && !Decimal::close(*amount, *expected, amount_tolerance))
            slip(sink, "arith.withholding-subtotal", here + "/TaxAmount", line, "the withheld amount", "Tevkifat tutarı",
                 text_or_empty(child(sub, "cbc:TaxAmount")), *expected, "the base times the percent", "matrah × tevkifat oranı");
    });
    const auto declared = figure(child(total, "cbc:TaxAmount"));
    // Without a readable subtotal the sum is zero and would contradict any declared total, hence
    // the test on parts.
    if (declared && parts > 0 && !Decimal::close(*declared, sum, sum_tolerance(parts)))
        slip(sink, "arith.withholding-total", where + "/TaxAmount", line, "the withholding total", "Tevkifat toplamı",
             text_or_empty(child(total, "cbc:TaxAmount")), sum, "its subtotals", "alt toplamları");
    return declared.value_or(sum);
}

}  // namespace

// Joins another tally to this one. Counts and amounts add up, amounts_readable holds only if it
// held on both sides, and the seen_ flags hold if either side saw the case, so the order of
// joining does not matter. A field that check_line_arithmetic fills but this leaves out would make
// the document be compared with only some of its lines.
void LineSums::add(const LineSums& other) {
    lines += other.lines;
    amounts_readable = amounts_readable && other.amounts_readable;
    line_extension += other.line_extension;
    allowances += other.allowances;
    charges += other.charges;
    taxed_lines += other.taxed_lines;
    for (const auto& [key, part] : other.tax_by_code_and_percent) {
        // Creates the entry when this tally has not met the key yet, so a tax found only in the
        // other one is carried over.
        Part& mine = tax_by_code_and_percent[key];
        mine.amount += part.amount;
        mine.count += part.count;
    }
    withheld_lines += other.withheld_lines;
    withheld_lines_vat += other.withheld_lines_vat;
    line_withholding += other.line_withholding;
    gross_lines += other.gross_lines;
    seen_sequence_minus_one = seen_sequence_minus_one || other.seen_sequence_minus_one;
    seen_withholding_subtotal = seen_withholding_subtotal || other.seen_withholding_subtotal;
    seen_line_net_of_withholding = seen_line_net_of_withholding || other.seen_line_net_of_withholding;
}

// The line goes into sums with its figures as written, even when a slip is reported on it, so the
// document is later compared with what its lines declare. The steps depend on each other: the
// subtotals give the VAT that the withholding is checked against, and the withholding gives the
// net figure that the line's tax total may show.
void check_line_arithmetic(const Facts& facts, Node line, std::size_t index, LineSums& sums, Sink& sink) {
    ++sums.lines;
    const bool credit = facts.kind == DocumentType::CreditNote;
    const auto quantity = figure(credit ? child(line, "cbc:CreditedQuantity") : child(line, "cbc:InvoicedQuantity"));
    const Node amount_node = child(line, "cbc:LineExtensionAmount");
    const auto amount = figure(amount_node);
    if (amount) sums.line_extension += *amount;
    else sums.amounts_readable = false;

    Decimal allowances, charges;
    std::size_t adjustments = 0;
    bool adjustments_readable = true;
    each(line, "cac:AllowanceCharge", [&](Node ac) {
        const auto a = figure(child(ac, "cbc:Amount"));
        // An adjustment that cannot be read leaves the net amount unknown, so the line amount is
        // not checked; the adjustments that can be read still reach the tally.
        if (!a) {
            adjustments_readable = false;
            return;
        }
        ++adjustments;
        // Any indicator other than the text "true", a missing one included, makes the amount an
        // allowance.
        if (value(ac, {"cbc:ChargeIndicator"}) == "true") charges += *a;
        else allowances += *a;
    });
    sums.allowances += allowances;
    sums.charges += charges;

    // quantity × price ÷ base quantity − allowances + charges
    const Node price_node = child(line, "cac:Price");
    const auto price = figure(child(price_node, "cbc:PriceAmount"));
    auto base_quantity = figure(child(price_node, "cbc:BaseQuantity"));
    // The price may be for several units: 300 pieces at 50 per 100 give 300 × 50 ÷ 100 = 150. A
    // missing or zero base quantity counts as 1, which also keeps zero out of the division.
    if (!base_quantity || base_quantity->is_zero()) base_quantity = Decimal::integer(1);
    if (amount && quantity && price && adjustments_readable) {
        const auto gross = quantity->times(*price);
        const auto per_base = gross ? gross->divided_by(*base_quantity) : std::nullopt;
        if (per_base) {
            const Decimal expected = *per_base - allowances + charges;
            // Ten pieces at 10 with a discount of 10 should give 90. A line that says 100 has left
            // its discount beside the amount, so it is only counted here and reported once for the
            // document. Any other difference is a slip, with one share of tolerance for the
            // product and one for each adjustment.
            const bool gross = adjustments > 0 && !allowances.is_zero() && Decimal::close(*amount, *per_base, amount_tolerance);
            if (gross) ++sums.gross_lines;
            else if (!Decimal::close(*amount, expected, sum_tolerance(1 + adjustments)))
                slip(sink, "arith.line-amount", line_path(facts, index, "LineExtensionAmount"), index, "the line amount",
                     "Satır tutarı", text_or_empty(amount_node), expected,
                     adjustments ? "quantity × price, less allowances, plus charges," : "quantity × price",
                     adjustments ? "miktar × birim fiyat − iskonto + artırım" : "miktar × birim fiyat");
        }
    }

    // The line's withholding first: a line TaxTotal may be net of it.
    std::optional<Decimal> line_withholding;
    const Node withholding = child(line, "cac:WithholdingTaxTotal");

    const Node total = child(line, "cac:TaxTotal");
    SubtotalSums subtotals;
    if (total) {
        ++sums.taxed_lines;
        subtotals = check_subtotals(total, [&] { return line_path(facts, index, "TaxTotal"); }, index, quantity, sink, &sums);
        if (subtotals.any_informational) sums.seen_sequence_minus_one = true;
        if (!subtotals.withheld.is_zero()) sums.seen_withholding_subtotal = true;
    }
    if (withholding) {
        ++sums.withheld_lines;
        sums.withheld_lines_vat += subtotals.vat;
        // Without a TaxTotal the VAT is unknown, not zero, so no base is passed and the
        // withholding's own base goes unchecked.
        line_withholding = check_withholding(withholding, line_path(facts, index, "WithholdingTaxTotal"), index,
                                             total ? std::optional<Decimal>(subtotals.vat) : std::nullopt, std::nullopt, sink);
        sums.line_withholding += *line_withholding;
    }
    if (total && subtotals.counted_parts > 0) {
        const Node declared_node = child(total, "cbc:TaxAmount");
        const auto declared = figure(declared_node);
        const Decimal tolerance = sum_tolerance(subtotals.counted_parts);
        if (declared && !Decimal::close(*declared, subtotals.counted, tolerance)) {
            // With VAT of 200 and 180 withheld, a declared 20 fits 200 − 180. The flag lets the
            // document report this once instead of line by line.
            if (line_withholding && Decimal::close(*declared, subtotals.counted - *line_withholding, tolerance)) {
                sums.seen_line_net_of_withholding = true;
            } else {
                slip(sink, "arith.line-tax-total", line_path(facts, index, "TaxTotal/TaxAmount"), index, "the line's tax total",
                     "Satırın vergi toplamı", text_or_empty(declared_node), subtotals.counted, "its subtotals", "alt toplamları");
            }
        }
    }
}

// Works down the chain from the tax totals to the payable amount. Each step starts from the
// figures declared in the step before, not from recomputed ones, so an error in one total is not
// repeated in those that follow. What is recognised on the way (withheld, net_of_withholding,
// stopaj_outside, rounding_in_inclusive) changes what later steps expect, so their order matters.
void check_document_arithmetic(const Facts& facts, Node root, const LineSums& sums, Sink& sink) {
    const std::string& r = facts.root_name;
    const bool credit = facts.kind == DocumentType::CreditNote;
    if (sums.seen_sequence_minus_one)
        convention(sink, "convention.calculation-sequence-minus-one", Severity::Info, r + "/InvoiceLine/TaxTotal/TaxSubtotal", {},
                   "VAT subtotals with CalculationSequenceNumeric -1 are shown for information and left out of the totals "
                   "(GİB's convention for exempt investment-incentive lines)",
                   "CalculationSequenceNumeric değeri -1 olan KDV alt toplamları bilgi içindir, toplamlara katılmaz (GİB'in "
                   "yatırım teşvik istisnası için kuralı).");
    if (sums.gross_lines > 0)
        convention(sink, "convention.gross-line-amount", Severity::Warning, r + "/InvoiceLine/LineExtensionAmount", {},
                   std::to_string(sums.gross_lines) + " line(s) give their amount before their own discounts (quantity × "
                   "price), the discounts being listed beside it; strict UBL gives a line's amount after them",
                   std::to_string(sums.gross_lines) + " satırın tutarı kendi iskontolarından önceki tutar (miktar × fiyat) "
                   "olarak yazılmış, iskontolar yanında listelenmiş; UBL'ye göre satır tutarı iskonto sonrası tutardır.");
    if (sums.seen_line_net_of_withholding)
        convention(sink, "convention.tax-total-net-of-withholding", Severity::Info, r + "/InvoiceLine/TaxTotal/TaxAmount", {},
                   "line tax totals are net of the withheld VAT (GİB's convention for withholding invoices)",
                   "Satırların vergi toplamı tevkif edilen KDV düşülerek yazılmış (GİB'in tevkifatlı fatura kuralı).");

    // The document's withholding.
    const Node withholding = child(root, "cac:WithholdingTaxTotal");
    // Stays empty when neither the document nor a line withholds. Later sums then take zero for
    // it, and the payable message leaves the withholding out.
    std::optional<Decimal> withheld;

    // The document's tax totals. A credit note (e-Müstahsil) may repeat the same TaxTotal: the first counts.
    Decimal tax_declared, tax_counted, vat_declared_subtotals, stopaj;
    // tax_readable turns false when a TaxTotal has no readable amount; tax_declared is then
    // incomplete and the checks built on it are skipped. With no TaxTotal at all it stays true and
    // the tax is zero.
    bool tax_readable = true, net_of_withholding = false, stopaj_outside = false;
    std::size_t totals = 0;
    std::vector<Node> tax_totals;
    each(root, "cac:TaxTotal", [&](Node t) { tax_totals.push_back(t); });
    if (credit && tax_totals.size() > 1) tax_totals.resize(1);
    std::vector<SubtotalSums> subtotal_sums;
    // A first pass that only gathers: the VAT of all the totals must be known before the
    // withholding can be checked, and the withholding before a declared total can be judged.
    // subtotal_sums keeps the order of tax_totals, as the second pass pairs them by index.
    for (Node t : tax_totals) {
        ++totals;
        const std::string where = r + "/TaxTotal" + (tax_totals.size() > 1 ? "[" + std::to_string(totals) + "]" : "");
        // No tally is passed to add to, since the document's subtotals would otherwise be mixed
        // with the lines' and then be compared with themselves.
        subtotal_sums.push_back(check_subtotals(t, [&] { return where; }, std::nullopt, std::nullopt, sink, nullptr, &sums));
        vat_declared_subtotals += subtotal_sums.back().vat;
        tax_counted += subtotal_sums.back().counted;
        stopaj += subtotal_sums.back().stopaj;
    }
    bool withholding_subtotal = sums.seen_withholding_subtotal;
    for (const SubtotalSums& t : subtotal_sums) withholding_subtotal = withholding_subtotal || !t.withheld.is_zero();
    if (withholding_subtotal)
        convention(sink, "convention.withholding-in-tax-total", Severity::Info, r + "/TaxTotal/TaxSubtotal", {},
                   "the withheld VAT is a 9015 subtotal inside the TaxTotal, which is net of it",
                   "Tevkif edilen KDV, vergi toplamında 9015 kodlu alt toplam olarak yer alıyor; vergi toplamı bundan "
                   "sonraki net tutar.");
    if (withholding) {
        // Its base: the whole VAT, or with line withholdings only the VAT of the withheld lines.
        const std::optional<Decimal> alternative =
            sums.withheld_lines > 0 ? std::optional<Decimal>(sums.withheld_lines_vat) : std::nullopt;
        withheld = check_withholding(withholding, r + "/WithholdingTaxTotal", std::nullopt,
                                     tax_totals.empty() ? std::nullopt : std::optional<Decimal>(vat_declared_subtotals),
                                     alternative, sink);
    } else if (sums.withheld_lines > 0) {
        // With no withholding of its own the document is taken to withhold what its lines do
        // together.
        withheld = sums.line_withholding;
    }
    for (std::size_t i = 0; i < tax_totals.size(); ++i) {
        const Node t = tax_totals[i];
        const SubtotalSums& s = subtotal_sums[i];
        const Node declared_node = child(t, "cbc:TaxAmount");
        const auto declared = figure(declared_node);
        if (!declared) {
            tax_readable = false;
            continue;
        }
        tax_declared += *declared;
        // A total without counted subtotals has nothing to be compared with, but its amount has
        // already gone into tax_declared and counts in the later steps.
        if (s.counted_parts == 0) continue;
        const Decimal tolerance = sum_tolerance(s.counted_parts);
        if (Decimal::close(*declared, s.counted, tolerance)) continue;
        const std::string where = r + "/TaxTotal" + (tax_totals.size() > 1 ? "[" + std::to_string(i + 1) + "]" : "") + "/TaxAmount";
        // The readings are tried in order and the first that fits is named. Subtotals of 200 with
        // 180 withheld and 20 declared are net of withholding. VAT of 200 and stopaj of 100 with
        // 200 declared leave the stopaj out, since 300 − 100 = 200. Whatever fits neither is a
        // slip.
        if (withheld && Decimal::close(*declared, s.counted - *withheld, tolerance)) {
            net_of_withholding = true;
            convention(sink, "convention.tax-total-net-of-withholding", Severity::Info, where, {},
                       "the TaxTotal is net of the withheld VAT: " + s.counted.text(2) + " less " + withheld->text(2) +
                           " (GİB's convention for withholding invoices; TaxInclusiveAmount keeps the whole VAT)",
                       "Vergi toplamı tevkif edilen KDV düşülerek yazılmış: " + s.counted.text(2) + " − " + withheld->text(2) +
                           " (GİB'in tevkifatlı fatura kuralı; vergiler dahil tutar KDV'nin tamamını içerir).",
                       std::string(text_or_empty(declared_node)), s.counted);
        } else if (!s.stopaj.is_zero() && Decimal::close(*declared, s.counted - s.stopaj, tolerance)) {
            stopaj_outside = true;
            convention(sink, "convention.stopaj-outside-tax-total", Severity::Warning, where, {},
                       "the income-tax withholding (stopaj) subtotal is listed but not counted in the TaxTotal; producers "
                       "lay stopaj out in several ways",
                       "Stopaj alt toplamı listelenmiş ama vergi toplamına katılmamış; üreticiler stopajı farklı biçimlerde "
                       "gösteriyor.",
                       std::string(text_or_empty(declared_node)), s.counted);
        } else {
            slip(sink, "arith.tax-total", where, std::nullopt, "the tax total", "Vergi toplamı", text_or_empty(declared_node),
                 s.counted, "its subtotals", "alt toplamları");
        }
    }

    // The document's subtotals against the lines', by tax code and percent, when every line is
    // taxed and no document-level allowance or charge moves the base.
    if (!tax_totals.empty() && sums.lines > 0 && sums.taxed_lines == sums.lines && !child(root, "cac:AllowanceCharge")) {
        // Amounts are summed by key first, since one code and percent may stand in several
        // subtotals: two of 10 and 8 under "0015|18" are compared as 18. declared_text keeps the
        // last text for a key, and it is quoted only when the key had a single subtotal.
        std::map<std::string, LineSums::Part, std::less<>> document_parts;
        std::map<std::string, std::string, std::less<>> declared_text;
        for (Node t : tax_totals) {
            each(t, "cac:TaxSubtotal", [&](Node sub) {
                if (informational(sub)) return;
                const auto a = figure(child(sub, "cbc:TaxAmount"));
                if (!a) return;
                const std::string key = tax_key(code_of(sub), child(sub, "cbc:Percent"));
                auto& part = document_parts[key];
                part.amount += *a;
                ++part.count;
                declared_text[key] = std::string(text_or_empty(child(sub, "cbc:TaxAmount")));
            });
        }
        for (const auto& [key, part] : document_parts) {
            const auto lines = sums.tax_by_code_and_percent.find(key);
            // A tax that the lines do not list under the same code and percent has no counterpart
            // and passes without a finding.
            if (lines == sums.tax_by_code_and_percent.end()) continue;
            if (Decimal::close(part.amount, lines->second.amount, sum_tolerance(lines->second.count))) continue;
            // "0015|18" splits into "0015" and "18". For "0015|" the percent is empty and the
            // labels leave it out.
            const std::string code = key.substr(0, key.find('|'));
            const std::string percent = key.substr(key.find('|') + 1);
            const std::string label_en = "the document's tax " + code + (percent.empty() ? "" : " at " + percent + "%");
            const std::string label_tr = "Belgenin " + code + " vergisi" + (percent.empty() ? "" : " (%" + percent + ")");
            slip(sink, "arith.tax-vs-lines", r + "/TaxTotal/TaxSubtotal", std::nullopt, label_en, label_tr,
                 part.count == 1 ? declared_text[key] : part.amount.text(2), lines->second.amount, "the lines' subtotals",
                 "satırların alt toplamları");
        }
    }

    // The monetary totals.
    const Node totals_node = child(root, "cac:LegalMonetaryTotal");
    if (!totals_node) return;
    const auto amount = [&](Step step) { return figure(child(totals_node, step)); };
    const auto written = [&](Step step) { return text_or_empty(child(totals_node, step)); };
    const auto lea = amount("cbc:LineExtensionAmount");
    const auto tax_exclusive = amount("cbc:TaxExclusiveAmount");
    const auto tax_inclusive = amount("cbc:TaxInclusiveAmount");
    const auto payable = amount("cbc:PayableAmount");
    // The four amounts above stay optional, and a check that needs one is skipped without it.
    // These are additions or deductions a document may leave out, so one that is absent or
    // unreadable counts as zero.
    const Decimal allowance_total = amount("cbc:AllowanceTotalAmount").value_or(Decimal());
    const Decimal charge_total = amount("cbc:ChargeTotalAmount").value_or(Decimal());
    const Decimal prepaid = amount("cbc:PrepaidAmount").value_or(Decimal());
    const Decimal rounding = amount("cbc:PayableRoundingAmount").value_or(Decimal());
    const std::string m = r + "/LegalMonetaryTotal/";
    bool rounding_in_inclusive = false;

    if (lea && sums.lines > 0 && sums.amounts_readable && !Decimal::close(*lea, sums.line_extension, sum_tolerance(sums.lines))) {
        // Lines of 90 net after discounts of 10 have a gross sum of 100. A LineExtensionAmount of
        // 100 is a convention only if AllowanceTotalAmount covers those 10, because the discount
        // would otherwise be taken off nowhere; without that it is a slip.
        const Decimal gross = sums.line_extension + sums.allowances - sums.charges;
        // (the line discounts then being in AllowanceTotalAmount)
        if (!sums.allowances.is_zero() && Decimal::close(*lea, gross, sum_tolerance(sums.lines)) &&
            allowance_total + amount_tolerance >= sums.allowances)
            convention(sink, "convention.gross-line-extension", Severity::Warning, m + "LineExtensionAmount", {},
                       "LineExtensionAmount is the lines' sum before their discounts (" + gross.text(2) +
                           "), the discounts being in AllowanceTotalAmount; GİB's own sample does this, strict UBL would "
                           "give the lines' net sum " + sums.line_extension.text(2),
                       "Mal/hizmet toplamı satır iskontolarından önceki toplam olarak yazılmış (" + gross.text(2) +
                           "), iskontolar toplam iskontoda; GİB'in örneği de böyle, UBL'ye göre satırların net toplamı " +
                           sums.line_extension.text(2) + " olmalı.",
                       std::string(written("cbc:LineExtensionAmount")), sums.line_extension);
        else
            slip(sink, "arith.line-extension-total", m + "LineExtensionAmount", std::nullopt, "LineExtensionAmount",
                 "Mal/hizmet toplam tutarı", written("cbc:LineExtensionAmount"), sums.line_extension, "the lines",
                 "satırların toplamı");
    }

    if (credit) {
        // e-Müstahsil and the like: what is paid is the lines less the deductions in the TaxTotal.
        // Producers fill TaxExclusive and TaxInclusive differently; the payable amount is the figure.
        if (lea && payable && tax_readable && !tax_totals.empty()) {
            // Lines of 1000 with deductions of 40 should pay 960. A payable amount equal to the
            // lines' 1000 passes without a finding as well.
            const Decimal expected = *lea - tax_declared;
            if (!Decimal::close(*payable, expected, sum_tolerance(2)) && !Decimal::close(*payable, *lea, amount_tolerance))
                slip(sink, "arith.payable", m + "PayableAmount", std::nullopt, "PayableAmount", "Ödenecek tutar",
                     written("cbc:PayableAmount"), expected, "the lines less the deductions", "satırlar − kesintiler");
        }
        // Leaves before the invoice checks below, so TaxExclusiveAmount and TaxInclusiveAmount of
        // a credit note are not judged.
        return;
    }

    if (lea && tax_exclusive) {
        const Decimal expected = *lea - allowance_total + charge_total;
        // 1000 less allowances of 100 plus charges of 20 should give 920. On a mismatch the known
        // layouts are tried in order and the first fit is named. For repeated line discounts:
        // LineExtensionAmount 90, already less 10, with AllowanceTotalAmount 10 gives an expected
        // 80, but a TaxExclusiveAmount of 90 shows that the 10 was not taken off twice.
        if (!Decimal::close(*tax_exclusive, expected, sum_tolerance(3))) {
            if (!stopaj.is_zero() && Decimal::close(*tax_exclusive, expected - stopaj, sum_tolerance(3)))
                convention(sink, "convention.stopaj-outside-tax-total", Severity::Warning, m + "TaxExclusiveAmount", {},
                           "TaxExclusiveAmount has the income-tax withholding (stopaj) taken off; producers lay stopaj "
                           "out in several ways",
                           "Vergiler hariç tutardan stopaj düşülmüş; üreticiler stopajı farklı biçimlerde gösteriyor.",
                           std::string(written("cbc:TaxExclusiveAmount")), expected);
            else if (facts.type == "OZELMATRAH" && tax_readable &&
                     Decimal::close(*tax_exclusive, expected - tax_declared, sum_tolerance(3)))
                convention(sink, "convention.special-base-vat", Severity::Warning, m + "TaxExclusiveAmount", {},
                           "the line amounts include the VAT on the special base (" + tax_declared.text(2) +
                               "): TaxExclusiveAmount is LineExtensionAmount less it; producers lay the special-base "
                               "VAT out in several ways",
                           "Satır tutarları özel matrah üzerinden hesaplanan KDV'yi (" + tax_declared.text(2) +
                               ") içeriyor; vergiler hariç tutar bundan düşülerek yazılmış. Üreticiler özel matrah KDV'sini "
                               "farklı biçimlerde gösteriyor.",
                           std::string(written("cbc:TaxExclusiveAmount")), expected);
            else if (!allowance_total.is_zero() && Decimal::close(*tax_exclusive, *lea, amount_tolerance) &&
                     Decimal::close(allowance_total, sums.allowances, sum_tolerance(sums.lines)))
                convention(sink, "convention.line-discounts-in-allowance-total", Severity::Warning,
                           m + "AllowanceTotalAmount", {},
                           "AllowanceTotalAmount repeats the line discounts already taken off LineExtensionAmount; it is "
                           "not subtracted again",
                           "Toplam iskonto, mal/hizmet tutarından zaten düşülmüş satır iskontolarını tekrarlıyor; yeniden "
                           "düşülmemiş.",
                           std::string(written("cbc:AllowanceTotalAmount")), std::nullopt);
            else
                slip(sink, "arith.tax-exclusive", m + "TaxExclusiveAmount", std::nullopt, "TaxExclusiveAmount",
                     "Vergiler hariç tutar", written("cbc:TaxExclusiveAmount"), expected,
                     "LineExtensionAmount less allowances plus charges", "mal/hizmet tutarı − iskonto + artırım");
        }
    }

    if (tax_exclusive && tax_inclusive && tax_readable) {
        // The whole tax: a TaxTotal net of withholding gets the withheld VAT back; stopaj left out of it stays out.
        const Decimal taxes = tax_declared + (net_of_withholding && withheld ? *withheld : Decimal());
        const Decimal expected = *tax_exclusive + taxes;
        // One share for TaxExclusiveAmount and one for each TaxTotal, with at least one counted
        // for tax even when the document has none.
        const Decimal tolerance = sum_tolerance(1 + std::max<std::size_t>(totals, 1));
        // A TaxTotal already called a slip is not held against TaxInclusiveAmount a second time.
        const Decimal by_subtotals = *tax_exclusive + tax_counted + (net_of_withholding && withheld ? *withheld : Decimal());
        // If the subtotals give 200 but the TaxTotal says 210, then 1000 before tax leads to an
        // expected 1210. A TaxInclusiveAmount of 1200 agrees with the subtotals, so the error lies
        // in the TaxTotal, which has its own slip already.
        const bool slip_already_named = !Decimal::close(*tax_inclusive, expected, tolerance) &&
                                        Decimal::close(*tax_inclusive, by_subtotals, tolerance);
        if (slip_already_named) {
            // nothing more to say
        } else if (!rounding.is_zero() && Decimal::close(*tax_inclusive, expected + rounding, tolerance) && payable &&
                   Decimal::close(*payable, *tax_inclusive - withheld.value_or(Decimal()) - prepaid, sum_tolerance(3))) {
            // With 1200 expected and a rounding of 0.40, a TaxInclusiveAmount of 1200.40 fits only
            // if PayableAmount follows from it without the 0.40 again. The flag keeps the payable
            // check below from adding the rounding a second time.
            rounding_in_inclusive = true;
            convention(sink, "convention.rounding-in-tax-inclusive", Severity::Warning, m + "TaxInclusiveAmount", {},
                       "the rounding amount (" + rounding.plain(2) + ") is already in TaxInclusiveAmount and not applied "
                       "again to PayableAmount; UBL applies it to PayableAmount only",
                       "Yuvarlama tutarı (" + rounding.plain(2) + ") vergiler dahil tutara katılmış, ödenecek tutara yeniden "
                       "uygulanmamış; UBL'de yalnız ödenecek tutara uygulanır.",
                       std::string(written("cbc:TaxInclusiveAmount")), expected);
        } else if (!Decimal::close(*tax_inclusive, expected, tolerance)) {
            // Limited to this invoice type, since an equal TaxInclusiveAmount and
            // TaxExclusiveAmount beside a declared tax would be a slip on any other.
            const bool special_base = facts.type == "OZELMATRAH" && Decimal::close(*tax_inclusive, *tax_exclusive, tolerance);
            // The stopaj comes off twice because expected has added it as a tax: 1000 with VAT of
            // 200 and stopaj of 100 gives 1300, while deducting the stopaj gives 1000 + 200 − 100
            // = 1100, which is 1300 − 100 − 100. When the TaxTotal leaves stopaj out, expected
            // never held it and this reading does not apply.
            const bool stopaj_deducted = !stopaj.is_zero() && !stopaj_outside &&
                                         Decimal::close(*tax_inclusive, expected - stopaj - stopaj, tolerance);
            if (special_base)
                convention(sink, "convention.special-base-vat", Severity::Warning, m + "TaxInclusiveAmount", {},
                           "the VAT on the special base (" + taxes.text(2) +
                               ") is not added to TaxInclusiveAmount; GİB's own OZELMATRAH sample does this, other "
                               "producers add it (" + expected.text(2) + ")",
                           "Özel matrah üzerinden hesaplanan KDV (" + taxes.text(2) +
                               ") vergiler dahil tutara eklenmemiş; GİB'in OZELMATRAH örneği böyle, başka üreticiler ekliyor (" +
                               expected.text(2) + ").",
                           std::string(written("cbc:TaxInclusiveAmount")), expected);
            else if (stopaj_deducted)
                convention(sink, "convention.stopaj-outside-tax-total", Severity::Warning, m + "TaxInclusiveAmount", {},
                           "TaxInclusiveAmount is TaxExclusiveAmount plus VAT less the stopaj counted in the TaxTotal",
                           "Vergiler dahil tutar, vergi toplamındaki stopaj düşülerek hesaplanmış.",
                           std::string(written("cbc:TaxInclusiveAmount")), expected);
            else
                slip(sink, "arith.tax-inclusive", m + "TaxInclusiveAmount", std::nullopt, "TaxInclusiveAmount",
                     "Vergiler dahil tutar", written("cbc:TaxInclusiveAmount"), expected,
                     "TaxExclusiveAmount and the taxes", "vergiler hariç tutar ile vergiler");
        }
    }

    if (tax_inclusive && payable) {
        // A TaxInclusiveAmount of 1200 with 180 withheld and 20 prepaid leaves 1000 to pay, plus
        // any rounding not already included.
        const Decimal expected = *tax_inclusive - withheld.value_or(Decimal()) - prepaid + (rounding_in_inclusive ? Decimal() : rounding);
        if (!Decimal::close(*payable, expected, sum_tolerance(3))) {
            // A TaxInclusiveAmount of 1100 with ChargeTotalAmount 50 and PayableAmount 1050 fits
            // here: the 50 listed as a charge has been taken off at the end. The test needs a
            // charge above or below zero, or it would only repeat the comparison that has just
            // failed.
            if (!charge_total.is_zero() && Decimal::close(*payable, expected - charge_total, sum_tolerance(3)))
                convention(sink, "convention.deductions-as-charges", Severity::Warning, m + "PayableAmount", {},
                           "the deductions reported as ChargeTotalAmount are taken off PayableAmount only (the layout of "
                           "GİB's HKS commission sample)",
                           "Kesintiler artırım toplamı olarak bildirilmiş ve yalnız ödenecek tutardan düşülmüş (GİB'in HKS "
                           "komisyoncu örneğindeki düzen).",
                           std::string(written("cbc:PayableAmount")), expected);
            else
                slip(sink, "arith.payable", m + "PayableAmount", std::nullopt, "PayableAmount", "Ödenecek tutar",
                     written("cbc:PayableAmount"), expected,
                     withheld ? "TaxInclusiveAmount less the withholding, prepaid and rounding amounts"
                              : "TaxInclusiveAmount less prepaid plus rounding amounts",
                     withheld ? "vergiler dahil tutar − tevkifat − ön ödeme + yuvarlama" : "vergiler dahil tutar − ön ödeme + yuvarlama");
        }
    }
}

}  // namespace ebelge::checks
