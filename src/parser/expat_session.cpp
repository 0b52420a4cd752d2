#include "parser/expat_session.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

namespace ebelge::xml {

std::string describe_position(std::string_view what, std::uint64_t line, std::uint64_t column) {
    std::string out(what);
    out += " at line ";
    out += std::to_string(line);
    out += ", column ";
    out += std::to_string(column);
    return out;
}

}  // namespace ebelge::xml

namespace ebelge::xml::detail {
namespace {

void XMLCALL on_doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<Session*>(user)->refuse_doctype();
}

// Entity declarations can only appear inside a DOCTYPE, which is refused at its
// start; this is a second lock on the same door.
void XMLCALL on_entity_declaration(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<Session*>(user)->refuse_doctype();
}

}  // namespace

TextPosition Session::current_position() const {
    TextPosition at;
    at.line = XML_GetCurrentLineNumber(parser);
    at.column = XML_GetCurrentColumnNumber(parser) + 1;
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    at.offset = index < 0 ? 0 : static_cast<std::uint64_t>(index);
    return at;
}

HostError Session::fail_at(std::string_view what, TextPosition at) {
    error_position = at;
    return HostError{ErrorCode::XmlParseError, describe_position(what, at.line, at.column)};
}

SplitName split_name(std::string_view expat_name) {
    const auto cut = expat_name.rfind(namespace_separator);
    if (cut == std::string_view::npos) return {{}, expat_name};
    return {expat_name.substr(0, cut), expat_name.substr(cut + 1)};
}

Session::Session() {
    parser = XML_ParserCreateNS("UTF-8", namespace_separator);
    if (parser == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser, this);
    XML_SetStartDoctypeDeclHandler(parser, on_doctype);
    XML_SetEntityDeclHandler(parser, on_entity_declaration);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

Session::~Session() { XML_ParserFree(parser); }

void Session::refuse(std::string_view what) {
    if (refused) return;
    refused = true;
    refusal = fail_at(what, current_position());
    XML_StopParser(parser, XML_FALSE);
}

void Session::refuse_doctype() {
    if (refused) return;
    // expat reports the declaration once its name is read; point at its "<!" instead.
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    const std::size_t at = index < 0 ? 0 : static_cast<std::size_t>(index);
    const std::size_t start = text_.rfind("<!DOCTYPE", at);
    if (start == std::string_view::npos) {
        refuse(doctype_refused);
        return;
    }
    // Line and column as expat counts them: CR, LF and CRLF end a line; columns
    // count characters (UTF-8 lead bytes). Only the prolog lies before a DOCTYPE.
    std::uint64_t line = 1, column = 0;
    for (std::size_t i = 0; i < start; ++i) {
        const auto c = static_cast<unsigned char>(text_[i]);
        if (c == '\n' || (c == '\r' && (i + 1 >= start || text_[i + 1] != '\n'))) {
            ++line;
            column = 0;
        } else if (c != '\r' && (c & 0xC0) != 0x80) {
            ++column;
        }
    }
    refused = true;
    refusal = fail_at(doctype_refused, {start, line, column + 1});
    XML_StopParser(parser, XML_FALSE);
}

char* Session::own_buffer(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
    in_place_ = static_cast<char*>(XML_GetBuffer(parser, static_cast<int>(size)));
    in_place_size_ = in_place_ != nullptr ? size : 0;
    return in_place_;
}

Result<Done> Session::run_in_place(std::size_t length) {
    if (in_place_ == nullptr || length > in_place_size_)
        return HostError{ErrorCode::XmlParseError, "the text does not fit the parser's buffer"};
    text_ = std::string_view(in_place_, length);
    ++chunks;
    if (XML_ParseBuffer(parser, static_cast<int>(length), XML_TRUE) != XML_STATUS_OK) {
        if (refused) return refusal;
        return fail_at(XML_ErrorString(XML_GetErrorCode(parser)), current_position());
    }
    return Done{};
}

Result<Done> Session::run(std::string_view text) {
    text_ = text;
    // One call for the whole text up to 256 MiB: expat copies its input either way, and
    // after every call that is not the last it re-counts lines and columns over all it
    // read, which profiling showed costs as much as building the tree. Larger inputs go in
    // chunks to bound that copy. A chunk that completes no token (a huge tag, comment or
    // attribute) doubles the next one, so expat never rescans a long token more than a
    // few times.
    constexpr std::size_t base_chunk = std::size_t{1} << 28;
    std::size_t chunk = base_chunk;
    std::size_t pos = 0;
    do {
        const std::size_t take = std::min(chunk, text.size() - pos);
        const bool last = pos + take == text.size();
        const std::uint64_t events_before = events;
        ++chunks;
        const XML_Status status = XML_Parse(parser, text.data() + pos, static_cast<int>(take), last ? XML_TRUE : XML_FALSE);
        pos += take;
        if (status != XML_STATUS_OK) {
            if (refused) return refusal;
            return fail_at(XML_ErrorString(XML_GetErrorCode(parser)), current_position());
        }
        if (events == events_before) {
            if (chunk < (std::size_t{1} << 30)) chunk *= 2;
        } else {
            chunk = base_chunk;
        }
    } while (pos < text.size());
    return Done{};
}

}  // namespace ebelge::xml::detail
