/*
 * Collects the documents that a loaded UBL document names, the status lines of a response and the
 * embedded attachments. read_relations goes through the root's children by reference kind, turns
 * matches into records with reference_of, then has describe examine each attachment. describe
 * decodes the Base64, sniffs the kind from the bytes and compares it with the declared kind. It
 * keeps only the size and kind, so attachment_bytes decodes again when the content is wanted. Both
 * number attachments through attachment_references, which is what makes an index from one valid in
 * the other for the same document.
 */
#include "parser/relations_reader.hpp"

#include <array>

#include "parser/access.hpp"
#include "parser/base64.hpp"

namespace ebelge {

namespace {

using xml::children;
using xml::first_child;
namespace ns = xml::ns;

// The invoice types that return an earlier invoice: their billing reference names it.
bool is_return_type(std::string_view code) {
    return code == "IADE" || code == "TEVKIFATIADE" || code == "YTBIADE" || code == "YTBTEVKIFATIADE";
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, whatever the locale: 'X' (88) becomes 'x' (120). Bytes of
        // multi-byte UTF-8 characters stay as they are and must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

RelatedDocument reference_of(xml::Node reference, std::string role) {
    RelatedDocument out;
    out.role = std::move(role);
    out.id = xml::required_text(reference, ns::cbc, "ID");
    out.uuid = xml::optional_text(reference, ns::cbc, "UUID");
    out.issue_date = xml::optional_text(reference, ns::cbc, "IssueDate");
    out.type_code = xml::optional_text(reference, ns::cbc, "DocumentTypeCode");
    out.type = xml::optional_text(reference, ns::cbc, "DocumentType");
    out.description = xml::optional_text(reference, ns::cbc, "DocumentDescription");
    return out;
}

void add_all(std::vector<RelatedDocument>& out, xml::Node parent, std::string_view local_name, const char* role) {
    // Appends without clearing, so the order of the add_all calls in read_relations sets the order
    // of the references. Within one call, document order is kept.
    for (xml::Node reference : children(parent, ns::cac, local_name)) out.push_back(reference_of(reference, role));
}

bool is_stylesheet_reference(xml::Node reference) {
    return equals_ignoring_case(xml::required_text(reference, ns::cbc, "DocumentType"), "XSLT");
}

xml::Node embedded_object(xml::Node reference) {
    // Without an Attachment the outer call receives a null Node, so this relies on first_child
    // accepting one. A null result is how attachment_references recognises a reference that embeds
    // nothing.
    return first_child(first_child(reference, ns::cac, "Attachment"), ns::cbc, "EmbeddedDocumentBinaryObject");
}

// The attachments in document order: every AdditionalDocumentReference with an embedded object,
// the stylesheet excepted.
std::vector<xml::Node> attachment_references(xml::Node root) {
    std::vector<xml::Node> out;
    for (xml::Node reference : children(root, ns::cac, "AdditionalDocumentReference")) {
        // Positions in this list are the attachment indexes, so changing the filter renumbers
        // them. With a plain reference, an embedded XSLT and an embedded PDF in that order, the
        // PDF is attachment 0.
        if (embedded_object(reference) && !is_stylesheet_reference(reference)) out.push_back(reference);
    }
    return out;
}

// Base64 as documents carry it: line breaks and spaces anywhere.
std::optional<std::string> decode_attachment(xml::Node object) {
    const std::string_view text = xml::element_text(object).value_or(std::string_view());
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        // White space is removed before decoding, so decode_strict sees the lines of wrapped
        // Base64 as one run. Any other stray character is passed on to it, and its nullopt goes
        // back to the caller.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
    }
    return base64::decode_strict(compact);
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return out;
}

// Input shorter than the magic yields a shorter substr, which compares unequal, so callers need no
// length check before this test.
bool starts_with(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

bool same_family(ContentKind declared, ContentKind sniffed) {
    if (declared == sniffed) return true;
    // Text that is XML, and XML declared as text, are the same thing to a viewer.
    return (declared == ContentKind::Text && sniffed == ContentKind::Xml) ||
           (declared == ContentKind::Xml && sniffed == ContentKind::Text);
}

AttachmentInfo describe(xml::Node reference, std::size_t index) {
    const xml::Node object = embedded_object(reference);
    AttachmentInfo info;
    info.index = index;
    info.file_name = std::string(xml::attribute(object, "filename").value_or(""));
    // Has to run before declared_content below, which may take the extension from this name. With
    // no filename, no mimeCode and the ID "ek.pdf", the declared kind becomes Pdf.
    if (info.file_name.empty()) info.file_name = xml::required_text(reference, ns::cbc, "ID");
    info.mime_code = std::string(xml::attribute(object, "mimeCode").value_or(""));
    info.description = xml::optional_text(reference, ns::cbc, "DocumentDescription");
    info.document_type = xml::optional_text(reference, ns::cbc, "DocumentType");
    const std::optional<std::string> bytes = decode_attachment(object);
    info.broken = !bytes;
    // When decoding fails, size stays 0 and sniffed stays Unknown, and the attachment is still
    // listed, marked as broken.
    if (bytes) {
        info.size = bytes->size();
        info.sniffed = sniff_content(*bytes);
    }
    info.declared = declared_content(info.mime_code, info.file_name);
    // Both the bytes and the declaration must agree on a known kind. A file declared
    // application/pdf whose bytes start with "MZ" is sniffed as Executable and refused, and an
    // Unknown declaration never matches a known sniffed kind.
    info.openable = !info.broken && info.sniffed != ContentKind::Unknown && info.sniffed != ContentKind::Executable &&
                    same_family(info.declared, info.sniffed);
    return info;
}

}  // namespace

std::string_view content_kind_name(ContentKind kind) {
    // There is no default label, so compilers that warn about unhandled enumerators can point here
    // when a kind is added. Unknown leaves the switch for the final return.
    switch (kind) {
        case ContentKind::Pdf: return "pdf";
        case ContentKind::Png: return "png";
        case ContentKind::Jpeg: return "jpeg";
        case ContentKind::Gif: return "gif";
        case ContentKind::Tiff: return "tiff";
        case ContentKind::Bmp: return "bmp";
        case ContentKind::Webp: return "webp";
        case ContentKind::Zip: return "zip";
        case ContentKind::OfficeLegacy: return "office";
        case ContentKind::Xml: return "xml";
        case ContentKind::Text: return "text";
        case ContentKind::Executable: return "executable";
        case ContentKind::Unknown: break;
    }
    return "unknown";
}

std::string_view extension_of(ContentKind kind) {
    switch (kind) {
        case ContentKind::Pdf: return ".pdf";
        case ContentKind::Png: return ".png";
        case ContentKind::Jpeg: return ".jpg";
        case ContentKind::Gif: return ".gif";
        case ContentKind::Tiff: return ".tif";
        case ContentKind::Bmp: return ".bmp";
        case ContentKind::Webp: return ".webp";
        // The kind does not tell an .xlsx or .docx from any other archive, so all of them get .zip
        // here. OfficeLegacy likewise gives .xls for a .doc.
        case ContentKind::Zip: return ".zip";
        case ContentKind::OfficeLegacy: return ".xls";
        case ContentKind::Xml: return ".xml";
        case ContentKind::Text: return ".txt";
        case ContentKind::Executable:
        case ContentKind::Unknown: break;
    }
    return "";
}

ContentKind sniff_content(std::string_view bytes) {
    if (starts_with(bytes, "%PDF-")) return ContentKind::Pdf;
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return ContentKind::Png;
    if (starts_with(bytes, "\xff\xd8\xff")) return ContentKind::Jpeg;
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return ContentKind::Gif;
    // The length is given explicitly because these signatures contain a zero byte. Built from a
    // plain literal, "II*\0" would end after three characters and "MM\0*" after two.
    if (starts_with(bytes, std::string_view("II*\0", 4)) || starts_with(bytes, std::string_view("MM\0*", 4))) return ContentKind::Tiff;
    // Two letters are weak evidence, so a length is required as well. A 10-byte text starting with
    // "BM" falls through to the text checks.
    if (starts_with(bytes, "BM") && bytes.size() > 14) return ContentKind::Bmp;
    if (starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return ContentKind::Webp;
    if (starts_with(bytes, "PK\x03\x04") || starts_with(bytes, "PK\x05\x06")) return ContentKind::Zip;
    if (starts_with(bytes, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1")) return ContentKind::OfficeLegacy;
    // Programs: Windows and DOS (MZ), ELF, Mach-O, Java classes, scripts with an interpreter line.
    if (starts_with(bytes, "MZ") || starts_with(bytes, "\x7f" "ELF") || starts_with(bytes, "\xfe\xed\xfa\xce") ||
        starts_with(bytes, "\xfe\xed\xfa\xcf") || starts_with(bytes, "\xce\xfa\xed\xfe") ||
        starts_with(bytes, "\xcf\xfa\xed\xfe") || starts_with(bytes, "\xca\xfe\xba\xbe") || starts_with(bytes, "#!")) {
        // This test has to precede the text check: a script starting with "#!/bin/sh" may hold no
        // control characters and would otherwise be reported as Text, which describe can mark
        // openable.
        return ContentKind::Executable;
    }
    std::string_view text = bytes;
    // A UTF-8 byte order mark would otherwise be the first non-blank content and hide the '<'
    // looked for next.
    if (starts_with(text, "\xef\xbb\xbf")) text.remove_prefix(3);
    const auto first = text.find_first_not_of(" \t\r\n");
    // Only the first non-blank character is examined and nothing is parsed, so an HTML page also
    // counts as Xml.
    if (first != std::string_view::npos && text[first] == '<') return ContentKind::Xml;
    // Plain text: no control characters but tab, line breaks and form feed in the first 4 KiB.
    const std::string_view head = text.substr(0, 4096);
    // Reached for empty input and for a byte order mark with nothing after it. Input of only
    // spaces or line breaks goes on and is Text.
    if (head.empty()) return ContentKind::Unknown;
    for (const char c : head) {
        // char may be signed. Without the cast, a UTF-8 byte such as 0xC4 could compare as -60,
        // fall below 0x20 and turn Turkish text into Unknown.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return ContentKind::Unknown;
    }
    return ContentKind::Text;
}

ContentKind declared_content(std::string_view mime_code, std::string_view file_name) {
    const std::string mime = lower_ascii(mime_code);
    if (mime == "application/pdf") return ContentKind::Pdf;
    if (mime == "image/png") return ContentKind::Png;
    if (mime == "image/jpeg" || mime == "image/jpg" || mime == "image/pjpeg") return ContentKind::Jpeg;
    if (mime == "image/gif") return ContentKind::Gif;
    if (mime == "image/tiff") return ContentKind::Tiff;
    if (mime == "image/bmp") return ContentKind::Bmp;
    if (mime == "image/webp") return ContentKind::Webp;
    if (mime == "application/zip" || mime.starts_with("application/vnd.openxmlformats-officedocument.") ||
        mime.starts_with("application/vnd.oasis.opendocument.")) {
        return ContentKind::Zip;
    }
    if (mime == "application/vnd.ms-excel" || mime == "application/msword") return ContentKind::OfficeLegacy;
    if (mime == "application/xml" || mime == "text/xml") return ContentKind::Xml;
    if (mime == "text/plain" || mime == "text/csv") return ContentKind::Text;
    // A specific but unlisted MIME type ends the search, and the file name cannot override it:
    // "image/svg+xml" with "a.xml" is Unknown. Only an empty type or application/octet-stream goes
    // on to the extension.
    if (!mime.empty() && mime != "application/octet-stream") return ContentKind::Unknown;
    const std::string name = lower_ascii(file_name);
    const auto dot = name.rfind('.');
    // The dot is kept to match the table: "Fatura.PDF" was lowered above and gives ".pdf", and
    // "a.b.zip" gives ".zip". A name without a dot gives an empty string and ends as Unknown.
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // The size is written out, so it must be raised when an entry is added; more than 19
    // initializers do not compile.
    static constexpr std::array<std::pair<std::string_view, ContentKind>, 19> kExtensions{{
        {".pdf", ContentKind::Pdf}, {".png", ContentKind::Png}, {".jpg", ContentKind::Jpeg}, {".jpeg", ContentKind::Jpeg},
        {".gif", ContentKind::Gif}, {".tif", ContentKind::Tiff}, {".tiff", ContentKind::Tiff}, {".bmp", ContentKind::Bmp},
        {".webp", ContentKind::Webp}, {".zip", ContentKind::Zip}, {".xlsx", ContentKind::Zip}, {".docx", ContentKind::Zip},
        {".ods", ContentKind::Zip}, {".xls", ContentKind::OfficeLegacy}, {".doc", ContentKind::OfficeLegacy},
        {".xml", ContentKind::Xml}, {".txt", ContentKind::Text}, {".csv", ContentKind::Text}, {".odt", ContentKind::Zip},
    }};
    for (const auto& [ext, kind] : kExtensions) {
        if (extension == ext) return kind;
    }
    return ContentKind::Unknown;
}

DocumentRelations read_relations(const xml::Document& document) {
    DocumentRelations out;
    const xml::Node root = document.root();
    if (!root) return out;
    std::vector<RelatedDocument>& refs = out.references;
    const std::string_view kind = root.local_name();

    add_all(refs, root, "OrderReference", "order");
    if (kind == "ReceiptAdvice") {
        // GİB's convention: DespatchDocumentReference/ID is the despatch's ETTN; its number comes in
        // an AdditionalDocumentReference with DocumentTypeCode "DespatchAdviceID".
        std::optional<RelatedDocument> number;
        // Searched before the despatch loop because the number may stand anywhere among the root's
        // children. The first match wins and serves every DespatchDocumentReference below.
        for (xml::Node reference : children(root, ns::cac, "AdditionalDocumentReference")) {
            if (xml::required_text(reference, ns::cbc, "DocumentTypeCode") == "DespatchAdviceID") {
                number = reference_of(reference, "answered_despatch");
                break;
            }
        }
        for (xml::Node reference : children(root, ns::cac, "DespatchDocumentReference")) {
            RelatedDocument answered = reference_of(reference, "answered_despatch");
            // reference_of put the ETTN into id, so it is copied to uuid before id is overwritten.
            // With ID "E1" and a number reference "N1" the entry becomes id "N1", uuid "E1";
            // without a number reference, id is empty.
            answered.uuid = answered.id;
            answered.id = number ? number->id : std::string();
            // The despatch reference's own date takes precedence, and the number reference only
            // fills a gap.
            if (!answered.issue_date && number) answered.issue_date = number->issue_date;
            answered.type_code.reset();
            answered.type.reset();
            refs.push_back(std::move(answered));
        }
    } else {
        add_all(refs, root, "DespatchDocumentReference", "despatch");
    }
    const std::string type_code = xml::required_text(root, ns::cbc, "InvoiceTypeCode");
    for (xml::Node billing : children(root, ns::cac, "BillingReference")) {
        for (xml::Node reference : children(billing, ns::cac, "InvoiceDocumentReference")) {
            // The role depends on the type of this invoice, not on the reference: IADE makes each
            // of its billing references "returned", SATIS makes them "billing".
            refs.push_back(reference_of(reference, is_return_type(type_code) ? "returned" : "billing"));
        }
    }
    add_all(refs, root, "ReceiptDocumentReference", "receipt");
    add_all(refs, root, "OriginatorDocumentReference", "originator");
    add_all(refs, root, "ContractDocumentReference", "contract");
    for (xml::Node reference : children(root, ns::cac, "AdditionalDocumentReference")) {
        if (is_stylesheet_reference(reference)) continue;
        // Its number has gone into the answered_despatch entries above, so listing it here would
        // name the same despatch again as "additional".
        if (kind == "ReceiptAdvice" && xml::required_text(reference, ns::cbc, "DocumentTypeCode") == "DespatchAdviceID") continue;
        // References with an embedded object are not excluded, so an attachment also shows up here
        // as a reference.
        refs.push_back(reference_of(reference, "additional"));
    }
    for (xml::Node response : children(root, ns::cac, "DocumentResponse")) {
        if (xml::Node answered = first_child(response, ns::cac, "DocumentReference")) refs.push_back(reference_of(answered, "answered"));
        for (xml::Node line : children(response, ns::cac, "LineResponse")) {
            const xml::Node status = first_child(line, ns::cac, "Response");
            // A line without a Response has no status to report and is skipped. Where a line has
            // several, first_child takes just one.
            if (!status) continue;
            ResponseLine entry;
            entry.code = xml::required_text(status, ns::cbc, "ResponseCode");
            entry.description = xml::optional_text(status, ns::cbc, "Description");
            entry.reference_id =
                xml::optional_path_text(line, {{ns::cac, "LineReference"}, {ns::cac, "DocumentReference"}, {ns::cbc, "ID"}});
            out.response_lines.push_back(std::move(entry));
        }
    }
    const std::vector<xml::Node> attachments = attachment_references(root);
    for (std::size_t i = 0; i < attachments.size(); ++i) out.attachments.push_back(describe(attachments[i], i));
    return out;
}

Result<std::string> attachment_bytes(const xml::Document& document, std::size_t index) {
    const std::vector<xml::Node> attachments = attachment_references(document.root());
    // The index counts from 0 but the message counts from 1: asking for index 2 when two
    // attachments exist reports "No attachment 3".
    if (index >= attachments.size()) return HostError{ErrorCode::NotFound, "No attachment " + std::to_string(index + 1)};
    auto bytes = decode_attachment(embedded_object(attachments[index]));
    if (!bytes) return HostError{ErrorCode::Unsupported, "Ek bozuk"};
    // Moves the decoded string into the Result, which avoids copying a large attachment.
    return std::move(*bytes);
}

}  // namespace ebelge
