#pragma once
// Opens a GİB envelope file as an archive is opened: its documents are written, each standalone,
// into the envelope's own subfolder of the private extraction folder.
#include <string>
#include <vector>

#include "io/zip_extractor.hpp"
#include "model/host_error.hpp"
#include "parser/envelope.hpp"

namespace ebelge {

struct OpenedEnvelope {
    EnvelopeHeader header;
    std::vector<std::string> paths;  // one per document, in the envelope's order
    std::vector<EnvelopeUserAccount> user_accounts;
};

// True when the file's root element is sh:StandardBusinessDocument (reads its first bytes only).
bool looks_like_envelope_file(const std::string& path);

// Splits the envelope (envelope.hpp) and writes each document to
// <extraction folder>/<digest of the envelope's bytes>/<position, 3 digits>-<root name>.xml:
// the same envelope always gives the same paths. An envelope larger than an archive entry may
// be is refused ("IO_ERROR" "Envelope is larger than the extraction limit").
Result<OpenedEnvelope> extract_from_envelope(const std::string& envelope_path, const ZipExtractOptions& options = {});

}  // namespace ebelge
