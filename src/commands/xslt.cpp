// extract_xslt: the document's embedded stylesheet together with the document text, or null.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "commands/commands.hpp"
#include "io/file_reader.hpp"
#include "parser/xml_dom.hpp"
#include "parser/xslt_extractor.hpp"

namespace ebelge::commands {

namespace {

// {"raw_xml": …, "xslt_content": …}
std::string xslt_data_json(std::string_view raw_xml, std::string_view xslt_content) {
    rapidjson::StringBuffer buffer;
    buffer.Reserve(raw_xml.size() + xslt_content.size() + 64);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("raw_xml");
    writer.String(raw_xml.data(), static_cast<rapidjson::SizeType>(raw_xml.size()));
    writer.Key("xslt_content");
    writer.String(xslt_content.data(), static_cast<rapidjson::SizeType>(xslt_content.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

Reply xslt_of_text(const Result<std::string>& text) {
    if (!text) return Reply::failure(text.error().text());

    xml::Document document;
    const xml::ParseResult parsed = document.load(text.value());
    // The parser's message alone, without an error code.
    if (!parsed) return Reply::failure(parsed.message);

    const std::optional<std::string> stylesheet = find_embedded_stylesheet(document);
    if (!stylesheet) return Reply::success("null");
    return Reply::success(xslt_data_json(text.value(), *stylesheet));
}

}  // namespace

Reply extract_xslt(const std::string& file_path) { return xslt_of_text(read_xml_file(file_path)); }

Reply extract_xslt_bytes(std::string bytes) { return xslt_of_text(decode_document_bytes(std::move(bytes))); }

}  // namespace ebelge::commands
