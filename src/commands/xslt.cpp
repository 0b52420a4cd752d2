// extract_xslt: the document's embedded stylesheet together with the document text, or null.
#include "commands/commands.hpp"
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "model/json_writer.hpp"
#include "parser/xml_dom.hpp"
#include "parser/xslt_extractor.hpp"

namespace ebelge::commands {

namespace {

// {"raw_xml": …, "xslt_content": …}
std::string xslt_data_json(std::string_view raw_xml, std::string_view xslt_content) {
    std::string out;
    out.reserve(raw_xml.size() + xslt_content.size() + 64);
    out += "{\"raw_xml\":";
    append_json_string(out, raw_xml);
    out += ",\"xslt_content\":";
    append_json_string(out, xslt_content);
    out += '}';
    return out;
}

Reply xslt_of_text(const Result<std::string>& text) {
    if (!text) return Reply::failure(text.error());

    xml::Document document;
    const Result<Done> loaded = document.load(text.value());
    // The parser's message alone, without an error code.
    if (!loaded) return Reply::failure(loaded.error().message);

    return xslt_of_tree(text.value(), document);
}

}  // namespace

Reply xslt_of_tree(std::string_view text, const xml::Document& tree) {
    const std::optional<std::string> stylesheet = find_embedded_stylesheet(tree);
    if (!stylesheet) return Reply::success("null");
    return Reply::success(xslt_data_json(text, *stylesheet));
}

Reply extract_xslt(const std::string& file_path) { return xslt_of_text(read_xml_file(file_path)); }

Reply extract_xslt_bytes(std::string bytes) { return xslt_of_text(decode_document_bytes(std::move(bytes))); }

}  // namespace ebelge::commands
