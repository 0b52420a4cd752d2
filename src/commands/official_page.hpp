#pragma once
// The official view's page: the stylesheet's output placed in a centred column on a
// light grey background. The interface makes the same edits in ui/src/views/official/
// pageEdits.ts; both are tested against tests/fixtures/official/page_edits.json.
#include <string>
#include <string_view>

#include "commands/transform.hpp"

namespace ebelge::commands {

// The style block put before the first "</head>" (or at the very start without one).
extern const std::string_view kOfficialStyleBlock;

// Inserts the style block, opens `<div class="tv-center">` right after the first opening
// body tag (letter case ignored) and closes it before the first "</body>" (lower case).
std::string wrap_official_page(std::string_view page);

// Reads a document, finds its embedded stylesheet, applies it on the host and wraps the
// result: the standalone page that `telvaro-ebelge-cli render` writes.
TransformResult render_official_page(const std::string& file_path);

}  // namespace ebelge::commands
