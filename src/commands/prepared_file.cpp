// prepare_file: a document file read straight into the parser's own buffer.
#include "commands/document_reading.hpp"
#include "io/file_reader.hpp"
#include "io/posix_file.hpp"

namespace ebelge::commands {

PreparedFile prepare_file(const std::string& path, xml::Document& tree) {
    auto file = open_regular_file(path);
    if (!file) return {0, Result<std::string>(file.error())};
    const std::uint64_t size = file.value().size;
    // One spare byte tells a file that has grown since it was opened.
    char* room = size > 0 ? tree.prepare(static_cast<std::size_t>(size) + 1) : nullptr;
    if (room == nullptr) return {0, read_xml_file(path)};
    const Result<std::size_t> read = read_into(file.value().fd.get(), room, static_cast<std::size_t>(size) + 1);
    if (!read) return {0, Result<std::string>(read.error())};
    const std::size_t length = read.value();
    if (length > size) return {0, read_xml_file(path)};
    const std::string_view bytes(room, length);
    if (!is_document_text(bytes)) return {0, decode_document_bytes(std::string(bytes))};
    return {length, std::nullopt};
}

}  // namespace ebelge::commands
