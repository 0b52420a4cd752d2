// document_relations, save_attachment and stage_attachment: what a document refers to and carries,
// and its attachments written out.
#include <unistd.h>

#include <memory>

#include <rapidjson/writer.h>

#include "commands/relations.hpp"

#include "commands/commands.hpp"
#include "io/atomic_file.hpp"
#include "io/entry_name.hpp"
#include "io/extraction_folder.hpp"
#include "io/file_reader.hpp"
#include "io/posix_file.hpp"
#include "io/private_file.hpp"
#include "io/zip_extractor.hpp"
#include "model/json_writer.hpp"
#include "parser/base64.hpp"
#include "parser/relations_reader.hpp"

namespace ebelge {

namespace {

// A document's tree with the text it was read from: the tree's texts are views of that text.
struct LoadedDocument {
    // Held by pointer so that moving a LoadedDocument leaves the characters where they are; a
    // short std::string moved by value would take its characters along and leave the tree's views
    // dangling. Declared before the tree, so it is destroyed after it.
    std::unique_ptr<std::string> text;
    xml::Document tree;
};

Result<LoadedDocument> load_document(const std::string& path) {
    auto read = read_xml_file(path);
    if (!read) return std::move(read).take_error();
    LoadedDocument loaded{std::make_unique<std::string>(std::move(read).value()), {}};
    // The text must already be in its final place on the heap when it is loaded, since the tree
    // points into it from here on.
    if (auto parsed = loaded.tree.load(*loaded.text); !parsed) return std::move(parsed).take_error();
    return loaded;
}

// The limit for one archive entry applies to attachments too; a size exactly at the limit passes.
bool over_limit(std::size_t size) { return size > ExtractionLimits{}.max_entry_bytes; }

}  // namespace

// The three arrays are written even when empty, so a reader finds "references", "response_lines"
// and "attachments" in every reply.
std::string to_json(const DocumentRelations& relations) {
    using Writer = rapidjson::Writer<JsonStringSink>;
    std::string out;
    JsonStringSink sink{out};
    Writer w(sink);
    JsonFields<Writer> f{w};
    w.StartObject();
    f.key("references");
    w.StartArray();
    for (const RelatedDocument& r : relations.references) {
        w.StartObject();
        f.text("role", r.role);
        f.text("id", r.id);
        f.optional_text("uuid", r.uuid);
        f.optional_text("issue_date", r.issue_date);
        f.optional_text("type_code", r.type_code);
        f.optional_text("type", r.type);
        f.optional_text("description", r.description);
        w.EndObject();
    }
    w.EndArray();
    f.key("response_lines");
    w.StartArray();
    for (const ResponseLine& l : relations.response_lines) {
        w.StartObject();
        f.text("code", l.code);
        f.optional_text("description", l.description);
        f.optional_text("reference_id", l.reference_id);
        w.EndObject();
    }
    w.EndArray();
    f.key("attachments");
    w.StartArray();
    for (const AttachmentInfo& a : relations.attachments) {
        w.StartObject();
        f.key("index");
        w.Uint64(a.index);
        f.text("file_name", a.file_name);
        f.text("mime_code", a.mime_code);
        f.key("size");
        w.Uint64(a.size);
        f.optional_text("description", a.description);
        f.optional_text("document_type", a.document_type);
        f.flag("broken", a.broken);
        f.text("sniffed", content_kind_name(a.sniffed));
        f.text("declared", content_kind_name(a.declared));
        f.flag("openable", a.openable);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return out;
}

// Loads, decodes and checks the size before the output is created, so a bad index, broken data or
// an oversized attachment ends the call before output_path is involved.
Result<Done> save_attachment(const std::string& document_path, std::size_t index, const std::string& output_path) {
    auto loaded = load_document(document_path);
    if (!loaded) return std::move(loaded).take_error();
    const xml::Document& tree = loaded.value().tree;
    auto bytes = attachment_bytes(tree, index);
    if (!bytes) return std::move(bytes).take_error();  // "Ek bozuk": nothing is written
    // Measures the decoded bytes, which are what would be written, not their longer base64 text.
    if (over_limit(bytes.value().size())) return HostError{ErrorCode::IoError, "Attachment is larger than the extraction limit"};
    auto file = AtomicFile::create(output_path);
    if (!file) return std::move(file).take_error();
    if (auto written = file.value().write(bytes.value()); !written) return std::move(written).take_error();
    // Comes last, after the whole write has succeeded; a failed write returns without committing.
    if (auto committed = file.value().commit(); !committed) return std::move(committed).take_error();
    return Done{};
}

// Writes an attachment into a subfolder chosen for its document and returns the path of the new
// file. All the checks on the attachment come first, so a refused one creates no folder.
Result<std::string> stage_attachment(const std::string& document_path, std::size_t index, const std::string& folder) {
    auto loaded = load_document(document_path);
    if (!loaded) return std::move(loaded).take_error();
    const xml::Document& tree = loaded.value().tree;
    const DocumentRelations relations = read_relations(tree);
    // index counts from 0 but the message counts from 1: index 2 in a document with two
    // attachments reports "No attachment 3".
    if (index >= relations.attachments.size()) return HostError{ErrorCode::NotFound, "No attachment " + std::to_string(index + 1)};
    const AttachmentInfo& info = relations.attachments[index];
    // Tested before openable, so that damaged data gets its own message rather than the one about
    // a mismatched kind.
    if (info.broken) return HostError{ErrorCode::Unsupported, "Ek bozuk"};
    if (!info.openable) {
        return HostError{ErrorCode::Unsupported, "The attachment's bytes are not what it is declared as; it is not opened"};
    }
    auto bytes = attachment_bytes(tree, index);
    if (!bytes) return std::move(bytes).take_error();
    if (over_limit(bytes.value().size())) return HostError{ErrorCode::IoError, "Attachment is larger than the extraction limit"};

    // The document is opened again because the subfolder's name is derived from an open
    // descriptor, and load_document keeps none.
    auto document = open_regular_file(document_path);
    if (!document) return std::move(document).take_error();
    auto subfolder_name = archive_folder_name(document.value().fd.get());
    if (!subfolder_name) return std::move(subfolder_name).take_error();
    // An empty folder argument means the default extraction folder.
    auto private_folder = ExtractionFolder::open(folder.empty() ? ExtractionFolder::default_path() : folder);
    if (!private_folder) return std::move(private_folder).take_error();
    auto subfolder = private_folder.value().open_subfolder(subfolder_name.value());
    if (!subfolder) return std::move(subfolder).take_error();
    // Named by what the bytes are, so the system picks its application by their kind.
    std::string name = flattened_file_name(info.file_name, index);
    const auto dot = name.rfind('.');
    // Cuts only the last extension: "rapor.tar.gz" becomes "rapor.tar". A name whose only dot
    // comes first is kept whole, as cutting there would leave nothing.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    // The number keeps attachments with the same name apart: two called "rapor" start with
    // "ek-1-rapor" and "ek-2-rapor". The ending comes from the sniffed kind, not from the name the
    // document gives.
    name = "ek-" + std::to_string(index + 1) + "-" + name + std::string(extension_of(info.sniffed));
    // Written relative to the subfolder's descriptor, while the path returned below is built from
    // the same subfolder and name.
    auto written = write_private_file(subfolder.value().fd(), name, bytes.value());
    if (!written) return std::move(written).take_error();
    return subfolder.value().path() + "/" + name;
}

// Returns {"kind", "base64"} for an attachment that can be shown as a picture. Nothing is written
// to disk, and bytes are encoded only after the kind and size checks pass.
Result<std::string> attachment_image(const std::string& document_path, std::size_t index) {
    auto loaded = load_document(document_path);
    if (!loaded) return std::move(loaded).take_error();
    const xml::Document& tree = loaded.value().tree;
    const DocumentRelations relations = read_relations(tree);
    if (index >= relations.attachments.size()) return HostError{ErrorCode::NotFound, "No attachment " + std::to_string(index + 1)};
    const AttachmentInfo& info = relations.attachments[index];
    if (info.broken) return HostError{ErrorCode::Unsupported, "Ek bozuk"};
    // Judged by the sniffed kind, so a file merely named or declared as a picture does not count.
    const bool image = info.sniffed == ContentKind::Png || info.sniffed == ContentKind::Jpeg || info.sniffed == ContentKind::Gif ||
                       info.sniffed == ContentKind::Webp || info.sniffed == ContentKind::Bmp;
    if (!image || !info.openable) return HostError{ErrorCode::Unsupported, "The attachment is not an image"};
    // 16 MiB, and exactly that much still passes. The size comes from the attachment's record, so
    // a larger image is refused before it is decoded here. Base64 adds a third, so the reply can
    // reach about 21.3 MiB.
    if (info.size > (std::size_t{16} << 20)) return HostError{ErrorCode::Unsupported, "The image is too large to show"};
    auto bytes = attachment_bytes(tree, index);
    if (!bytes) return std::move(bytes).take_error();
    std::string out = "{\"kind\":";
    append_json_string(out, content_kind_name(info.sniffed));
    out += ",\"base64\":";
    // The base64 text goes through the same JSON string writer as the kind, which supplies the
    // quotes the literals around it leave out.
    append_json_string(out, base64::encode(bytes.value()));
    out += '}';
    return out;
}

namespace commands {

Result<DocumentRelations> document_relations(const std::string& file_path) {
    auto loaded = load_document(file_path);
    if (!loaded) return std::move(loaded).take_error();
    // The tree and its text are destroyed when this returns, so the relations handed back have to
    // own their strings rather than view the tree's.
    return read_relations(loaded.value().tree);
}

}  // namespace commands
}  // namespace ebelge
