#pragma once
// Unpacks the XML entries of a ZIP archive into the private extraction folder.
#include <cstdint>
#include <string>
#include <vector>

#include "model/host_error.hpp"

namespace ebelge {

// Bounds that keep a small hostile archive from filling the disk.
struct ExtractionLimits {
    std::uint64_t max_entry_bytes = std::uint64_t{1} << 30;  // 1 GiB per entry
    std::uint64_t max_ratio = 1000;                           // uncompressed : compressed
    std::uint64_t ratio_floor = std::uint64_t{1} << 20;       // the ratio applies above 1 MiB
};

struct ZipExtractOptions {
    std::string folder;  // empty: ExtractionFolder::default_path()
    ExtractionLimits limits;
};

// Extracts every entry whose name ends in ".xml" (any case) into the archive's own subfolder of
// the extraction folder (named from a digest of the archive's bytes: the same archive always
// gives the same paths, two archives never share a file) and returns the written paths in
// central-directory order. Every entry is opened first, so an encrypted or unsupported entry
// fails the whole archive even when it would have been skipped. Each entry is streamed to a
// temporary file and renamed into place only after its CRC-32 matched; a failed entry leaves
// no file. Names are flattened to their final component; names that collide within the
// archive get " (2)", " (3)"... before the extension.
// Errors: "IO_ERROR" (files, folder, entry data, "Invalid checksum"), "ZIP_ERROR"
// ("invalid Zip archive: ...", "unsupported Zip archive: ...", "i/o error: ...", limits),
// "NOT_FOUND" ("No XML files found in the ZIP archive").
Result<std::vector<std::string>> extract_from_zip(const std::string& archive_path, const ZipExtractOptions& options = {});

}  // namespace ebelge
