/*
 * Writes the documents of an envelope file to disk, one file each, and returns their paths with
 * the header and the user accounts. The size check, the folder name, the reading and the splitting
 * all come before the extraction folder is opened, so a refused envelope does not get that far.
 * The first error ends the work and is passed on to the caller.
 */
#include "parser/envelope_extraction.hpp"

#include <cstdio>

#include "io/entry_name.hpp"
#include "io/extraction_folder.hpp"
#include "io/file_reader.hpp"
#include "io/posix_file.hpp"
#include "io/private_file.hpp"

namespace ebelge {

bool looks_like_envelope_file(const std::string& path) {
    auto file = open_regular_file(path);
    if (!file) return false;
    // The root's start tag must end within these 64 KiB to be recognised. A file that cannot be
    // opened, read or decoded counts as no envelope.
    std::string head(64 * 1024, '\0');
    auto got = read_into(file.value().fd.get(), head.data(), head.size());
    if (!got || got.value() == 0) return false;
    head.resize(got.value());
    auto text = decode_document_bytes(std::move(head));
    return text && is_envelope_text(text.value());
}

Result<OpenedEnvelope> extract_from_envelope(const std::string& envelope_path, const ZipExtractOptions& options) {
    auto file = open_regular_file(envelope_path);
    if (!file) return std::move(file).take_error();
    if (file.value().size > options.limits.max_entry_bytes) {
        return HostError{ErrorCode::IoError, "Envelope is larger than the extraction limit"};
    }
    auto folder_name = archive_folder_name(file.value().fd.get());
    if (!folder_name) return std::move(folder_name).take_error();
    auto text = read_xml_file(envelope_path);
    if (!text) return std::move(text).take_error();
    auto split = split_envelope(text.value());
    if (!split) return std::move(split).take_error();

    OpenedEnvelope opened{std::move(split.value().header), {}, std::move(split.value().user_accounts)};
    // An envelope with only user accounts succeeds with no paths and opens no folder.
    if (split.value().documents.empty()) return opened;
    auto private_folder = ExtractionFolder::open(options.folder.empty() ? ExtractionFolder::default_path() : options.folder);
    if (!private_folder) return std::move(private_folder).take_error();
    auto folder = private_folder.value().open_subfolder(folder_name.value());
    if (!folder) return std::move(folder).take_error();
    for (const EnvelopeDocument& document : split.value().documents) {
        char number[24];
        // Position 7 gives 007- and 1000 gives 1000-. Positions differ within an envelope, so
        // documents with the same root name get different prefixes.
        std::snprintf(number, sizeof number, "%03zu-", document.position);
        const std::string name = flattened_file_name(number + document.root_name + ".xml", document.position);
        auto written = write_private_file(folder.value().fd(), name, document.text);
        if (!written) return std::move(written).take_error();
        opened.paths.push_back(folder.value().path() + "/" + name);
    }
    return opened;
}

}  // namespace ebelge
