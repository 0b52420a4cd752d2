#pragma once
// Printing's portable half: the page's print_page arguments, and the PDF file written beside
// its target and put in place only once it is whole.
#include <string>

#include <rapidjson/document.h>

#include "io/atomic_file.hpp"
#include "lib/shell/backend.hpp"
#include "model/host_error.hpp"

namespace ebelge::shell {

// {action: "dialog" | "pdf", path?, html?, title?}. "pdf" needs an absolute path; html and
// title are strings or null. Anything else is refused (ErrorCode::InvalidArguments).
Result<PrintRequest> read_print_args(const rapidjson::Value& args);

// The temporary file a PDF for `target` is written to, in the same folder; refused with
// "Cannot write <target>: <reason>" when the folder takes no file or the target is no file.
Result<AtomicFile> begin_pdf(const std::string& target);

// Puts the PDF in place when the temporary file holds a whole one (its header, and its
// end-of-file mark near the end), its fonts first cut to the glyphs shown (pdf_fonts.hpp);
// otherwise removes it and says why. It reads and rewrites the whole file: call it off the
// window's main thread.
Result<bool> finish_pdf(AtomicFile& file);

// "Cannot write <target>: <reason>", the one failure text of a PDF that was not written.
HostError pdf_failure(const std::string& target, const std::string& reason);

}  // namespace ebelge::shell
