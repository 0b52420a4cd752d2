/*
 * Compares an issuer's page with the document's facts and collects the differences as findings.
 * check_layout reads the file and its facts, then hands them to check_page, which works in two
 * directions. What the page states, its QR codes and IBANs, is looked up in the data; then the
 * payable amount, number and ETTN from the data are looked up on the page. Each QR text goes
 * through parse_karekod and content_findings before compare_karekod, and text with no known layout
 * is reported but not compared.
 */
#include "checks/layout/layout_check.hpp"

#include "checks/layout/figures.hpp"
#include "checks/layout/karekod.hpp"
#include "checks/layout/page_qr.hpp"
#include "checks/layout/page_text.hpp"
#include "checks/layout/qr_comparison.hpp"
#include "io/file_reader.hpp"

namespace ebelge::checks::layout {
namespace {

// A QR code's text as a finding quotes it: one line, at most 80 characters.
std::string quoted(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        out.push_back(c);
    }
    if (out.size() > 80) {
        // The 77 bytes kept and the three dots make 80. If byte 77 continues a UTF-8 letter, the
        // cut moves back to that letter's first byte, so a two-byte letter starting at 76 is
        // dropped whole and the result has 79 bytes.
        std::size_t cut = 77;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // not inside a letter
        out = out.substr(0, cut) + "...";
    }
    return out;
}

void content_findings(const KarekodContent& qr, std::string_view text, const std::string& root, std::vector<Finding>& out) {
    const std::string path = root + " (karekod)";
    // Other and PlainUuid return at once, as the note on malformed JSON has no use there.
    // GibInvoice goes on, since a code in that layout can also have needed mending.
    switch (qr.layout) {
        case QrLayout::Other:
            out.push_back(layout_finding("QrNotStandard", Severity::Info,
                                         "The QR code does not hold the Karekod standard's content: " + quoted(text),
                                         "Karekod, Karekod Standardı'ndaki içeriği taşımıyor: " + quoted(text), path));
            return;
        case QrLayout::PlainUuid:
            out.push_back(layout_finding("QrUuidOnly", Severity::Info, "The QR code holds the ETTN alone, not the Karekod standard's content",
                                         "Karekod yalnız ETTN'yi taşıyor, Karekod Standardı'ndaki içeriği değil", path));
            return;
        case QrLayout::GibInvoice:
            out.push_back(layout_finding("QrGibLayout", Severity::Info,
                                         "The QR code uses the layout of GİB's invoice stylesheet (tur/VKNTCKN/ETTN), not the Karekod standard's keys",
                                         "Karekod, Karekod Standardı'nın anahtarlarıyla değil GİB fatura görünümünün düzeniyle (tur/VKNTCKN/ETTN) yazılmış",
                                         path));
            break;
        case QrLayout::Standard: break;
    }
    if (qr.repaired) {
        out.push_back(layout_finding("QrBrokenJson", Severity::Info, "The QR code's JSON is malformed; it was compared as far as it could be read",
                                     "Karekoddaki JSON bozuk; okunabildiği kadarıyla karşılaştırıldı", path));
    }
}

// The kinds of document for which a page without a QR code is worth a finding; for other kinds its
// absence passes silently.
bool carries_qr(const DocumentFacts& facts) {
    return facts.kind == DocumentType::Invoice || facts.kind == DocumentType::CreditNote || facts.kind == DocumentType::DespatchAdvice;
}

}  // namespace

LayoutReport check_page(const DocumentFacts& facts, std::string_view page) {
    LayoutReport report;
    const std::string root(document_type_name(facts.kind));
    report.qr_texts = page_qr_texts(page);
    // A code the page would fetch from its issuer's server is not shown; what the address asks the
    // server to draw is compared like a code on the page.
    const std::vector<RemoteQr> remote = report.qr_texts.empty() ? remote_qr_images(page) : std::vector<RemoteQr>{};
    // Needs both searches to come back empty: a code that is only linked from a server gets its
    // own finding below instead of being called missing.
    if (report.qr_texts.empty() && remote.empty() && carries_qr(facts)) {
        report.findings.push_back(layout_finding("QrMissing", Severity::Info, "The official page shows no QR code",
                                                 "Resmi görünümde karekod yok", root));
    }
    for (const auto& qr : remote) {
        report.findings.push_back(layout_finding(
            "QrRemote", Severity::Info,
            "The page loads its QR code as a picture from " + qr.host + "; the viewer loads nothing from outside, so it is neither shown nor printed",
            "Karekod, sayfaya " + qr.host + " adresinden yüklenen bir resim; görüntüleyici dışarıdan bir şey yüklemediği için gösterilmiyor ve basılmıyor" +
                (qr.content.empty() ? "" : ". Adresteki içerik belgeyle karşılaştırıldı"),
            root + " (karekod)"));
        // The address held no JSON object to compare, so the finding about the remote picture is
        // all there is to say.
        if (qr.content.empty()) continue;
        KarekodContent content = parse_karekod(qr.content);
        content_findings(content, qr.content, root, report.findings);
        // Without a known layout there are no recognised keys to hold against the facts, and
        // content_findings has already reported the text.
        if (content.layout == QrLayout::Other) continue;
        for (auto& f : compare_karekod(content, facts)) report.findings.push_back(std::move(f));
    }
    for (const auto& text : report.qr_texts) {
        KarekodContent qr = parse_karekod(text);
        content_findings(qr, text, root, report.findings);
        if (qr.layout == QrLayout::Other) continue;
        for (auto& f : compare_karekod(qr, facts)) report.findings.push_back(std::move(f));
    }

    const std::string shown = visible_text(page);
    for (const auto& iban : find_ibans(shown)) {
        // An IBAN that the data also holds is no news. The search uses the form find_ibans
        // returns; the grouped form is only for the reader.
        if (facts.compact_text.find(iban) != std::string::npos) continue;
        const std::string grouped = group_iban(iban);
        Finding f = layout_finding(
            "PageIbanNotInData", Severity::Warning,
            "The IBAN " + grouped + " is shown only on the official page, not in the document's data: it comes from the issuer's template",
            "IBAN yalnız resmi görünümde var, belgenin verisinde yok: " + grouped +
                ". Bu numara düzenleyenin görünüm şablonundan geliyor; belgenin imzası şablondaki numaraya kefil olmaz.",
            root + " (resmi görünüm)");
        // `declared` carries what the page shows, while the findings on missing values below put
        // the document's own value in `computed`.
        f.declared = grouped;
        report.findings.push_back(std::move(f));
    }

    const std::string compact_shown = compact(shown);
    // Shared by the three checks below, so that they give the same severity and report the
    // document's value the same way.
    auto missing = [&](std::string rule, std::string english, std::string turkish, std::string path, std::string value) {
        Finding f = layout_finding(std::move(rule), Severity::Warning, std::move(english), std::move(turkish), std::move(path));
        f.computed = std::move(value);
        report.findings.push_back(std::move(f));
    };
    // Only trade documents are held to a payable amount. It is looked for in the visible text as
    // it stands, the number and the ETTN in the compact form.
    if (facts.is_trade() && !shows_amount(shown, facts.payable)) {
        missing("PagePayableMissing", "The payable amount " + facts.payable + " " + facts.currency + " is not on the official page",
                "Ödenecek tutar (" + turkish_amount(facts.payable) + " " + facts.currency + ") resmi görünümde yer almıyor",
                root + "/LegalMonetaryTotal/PayableAmount", facts.payable);
    }
    // An empty number is skipped, here as with the ETTN below, because there is nothing to look
    // for on the page.
    if (!facts.id.empty() && !shows_text(compact_shown, facts.id)) {
        missing("PageNumberMissing", "The document number " + facts.id + " is not on the official page",
                "Belge numarası (" + facts.id + ") resmi görünümde yer almıyor", root + "/ID", facts.id);
    }
    if (!facts.uuid.empty() && !shows_text(compact_shown, facts.uuid)) {
        missing("PageEttnMissing", "The ETTN " + facts.uuid + " is not on the official page",
                "ETTN (" + facts.uuid + ") resmi görünümde yer almıyor", root + "/UUID", facts.uuid);
    }
    return report;
}

Result<LayoutReport> check_layout(const std::string& file_path, std::string_view page) {
    auto text = read_xml_file(file_path);
    // A file that cannot be read, or facts that cannot be taken from it, end the check with that
    // step's own error, so a caller can tell a failed check from a report without findings.
    if (!text) return std::move(text).take_error();
    auto facts = read_document_facts(text.value());
    if (!facts) return std::move(facts).take_error();
    return check_page(facts.value(), page);
}

}  // namespace ebelge::checks::layout
