#pragma once
// The official view's page: the stylesheet's output placed in a centred column on a
// light grey background. The interface makes the same edits in ui/src/views/official/
// pageEdits.ts; both are tested against tests/fixtures/official/page_edits.json.
#include <string>
#include <string_view>


namespace ebelge::commands {

// The style block put before the first "</head>" (or at the very start without one).
extern const std::string_view kOfficialStyleBlock;

// Inserts the style block, opens `<div class="tv-center">` right after the first opening
// body tag (letter case ignored) and closes it before the first "</body>" (lower case).
std::string wrap_official_page(std::string_view page);

}  // namespace ebelge::commands
