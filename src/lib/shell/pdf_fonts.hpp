#pragma once
// A printed PDF made lean. The engine names its TrueType fonts as subsets but embeds each
// program whole, sometimes twice. This pass reads which glyphs every page, form, pattern and
// Type 3 glyph shows, cuts each composite (Identity-encoded) TrueType program to those glyphs
// with their ids kept (so the content streams and the Unicode maps stay valid as they are),
// embeds a program that appears twice once, and writes the file again with compressed object
// streams.
#include <cstdint>
#include <string>

#include "model/host_error.hpp"

namespace ebelge::shell {

struct PdfFontsReport {
    std::uintmax_t size_before = 0;
    std::uintmax_t size_after = 0;  // equal to size_before when the file was left as it was
    int programs_cut = 0;           // font programs cut to the glyphs shown
    int programs_merged = 0;        // copies of an identical program now pointing to one
};

// Rewrites the PDF at `path` in place, atomically: afterwards it holds either the leaner file
// or exactly what it held before. A font whose glyphs cannot all be accounted for (another
// encoding, a text operator with no font set, a form a viewer may fill in) keeps its program
// whole; when the rewrite would not be smaller the file is left alone. Failures are values:
// IO_ERROR when the file cannot be read or replaced, UNSUPPORTED when it is no PDF the pass
// can read. Runs on any thread; calls on different files do not meet.
Result<PdfFontsReport> subset_pdf_fonts(const std::string& path);

}  // namespace ebelge::shell
