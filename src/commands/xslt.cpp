// extract_xslt: the document's embedded stylesheet together with the document text, or none.
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/xml_dom.hpp"
#include "parser/xslt_extractor.hpp"

namespace ebelge::commands {

namespace {

Result<std::optional<XsltData>> xslt_of_text(Result<std::string> text) {
    if (!text) return std::move(text).take_error();

    std::optional<std::string> stylesheet;
    {
        // The tree lives only in this block: it is gone before text is moved into the result,
        // while the stylesheet survives as a string of its own.
        xml::Document document;
        const Result<Done> loaded = document.load(text.value());
        if (!loaded) return loaded.error();
        stylesheet = find_embedded_stylesheet(document);
    }
    // A document without a stylesheet is a success holding an empty optional, which callers can
    // tell from a failed read or parse.
    if (!stylesheet) return std::optional<XsltData>();
    return std::optional<XsltData>(XsltData{std::move(text).value(), std::move(*stylesheet)});
}

}  // namespace

std::string xslt_data_json(std::string_view raw_xml, std::string_view xslt_content) {
    std::string out;
    // The keys and punctuation take 28 characters and the quotes four more, so 64 leaves some room
    // for escapes; heavier escaping merely makes the string grow.
    out.reserve(raw_xml.size() + xslt_content.size() + 64);
    out += "{\"raw_xml\":";
    append_json_string(out, raw_xml);
    out += ",\"xslt_content\":";
    append_json_string(out, xslt_content);
    out += '}';
    return out;
}

// Uses a tree the caller has already loaded, which saves a second parse. The text is not compared
// with the tree, so the caller must pass the text that tree came from.
std::string xslt_json_of_tree(std::string_view text, const xml::Document& tree) {
    const std::optional<std::string> stylesheet = find_embedded_stylesheet(tree);
    return stylesheet ? xslt_data_json(text, *stylesheet) : std::string("null");
}

Result<std::optional<XsltData>> extract_xslt(const std::string& file_path) { return xslt_of_text(read_xml_file(file_path)); }

Result<std::optional<XsltData>> extract_xslt_bytes(std::string bytes) {
    return xslt_of_text(decode_document_bytes(std::move(bytes)));
}

}  // namespace ebelge::commands
