#pragma once
// What a document refers to and carries besides its own content: the documents it names (orders,
// despatches, the invoice a return answers, other references), the status lines of a response,
// and its attachments other than the stylesheet.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/document.hpp"
#include "model/host_error.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge {

// Why a document is named:
//   "order", "despatch", "billing", "returned" (the invoice an IADE kind returns), "contract",
//   "receipt", "originator", "additional" (an AdditionalDocumentReference, with its type code),
//   "answered_despatch" (the despatch a receipt advice answers: `id` its number, `uuid` its ETTN),
//   "answered" (the document an application response answers).
struct RelatedDocument {
    std::string role;
    std::string id;
    OptionalText uuid;
    OptionalText issue_date;
    OptionalText type_code;
    OptionalText type;
    OptionalText description;
};

// One cac:LineResponse/cac:Response of an application response (a system response's status code).
struct ResponseLine {
    std::string code;
    OptionalText description;
    OptionalText reference_id;  // LineReference/DocumentReference/ID: the envelope it answers
};

// An attachment's bytes, told apart by their first bytes.
enum class ContentKind { Unknown, Pdf, Png, Jpeg, Gif, Tiff, Bmp, Webp, Zip, OfficeLegacy, Xml, Text, Executable };
std::string_view content_kind_name(ContentKind kind);  // "pdf", "png", …, "executable", "unknown"
ContentKind sniff_content(std::string_view bytes);
// The kind the declared MIME type or, without one, the file name's extension says; Unknown when neither does.
ContentKind declared_content(std::string_view mime_code, std::string_view file_name);
// The extension a file of this kind is written with (".pdf"); empty for Unknown and Executable.
std::string_view extension_of(ContentKind kind);

struct AttachmentInfo {
    std::size_t index = 0;  // among the document's attachments, for open/save
    std::string file_name;  // the filename attribute, else the reference's ID
    std::string mime_code;
    std::size_t size = 0;   // decoded bytes; 0 when broken
    OptionalText description;
    OptionalText document_type;
    bool broken = false;    // not Base64: "Ek bozuk"
    ContentKind sniffed = ContentKind::Unknown;
    ContentKind declared = ContentKind::Unknown;
    // The bytes are of a kind a viewer may hand to the system's default application, and the
    // kind they were declared as: only then does the interface offer "Aç".
    bool openable = false;
};

struct DocumentRelations {
    std::vector<RelatedDocument> references;
    std::vector<ResponseLine> response_lines;
    std::vector<AttachmentInfo> attachments;
};

// Reads a loaded UBL-TR document (any of the five kinds). Never fails on a well-formed document.
DocumentRelations read_relations(const xml::Document& document);

// The decoded bytes of attachment `index` (as read_relations numbers them).
// Errors: "NOT_FOUND" (no such attachment), "UNSUPPORTED" ("Ek bozuk": not Base64).
Result<std::string> attachment_bytes(const xml::Document& document, std::size_t index);

}  // namespace ebelge
