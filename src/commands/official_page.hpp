#pragma once
// The official view's page: the stylesheet's output placed in a centred column on a
// light grey background. The interface makes the same edits in ui/src/features/official/
// pageEdits.ts; both are tested against tests/fixtures/official/page_edits.json.
#include <string>
#include <cstddef>
#include <string_view>


namespace ebelge::commands {

// The style block put before the first "</head>" (or at the very start without one).
extern const std::string_view kOfficialStyleBlock;

// Inserts the style block, opens `<div class="tv-center">` right after the first opening
// body tag (letter case ignored) and closes it before the first "</body>" (lower case).
std::string wrap_official_page(std::string_view page);

}  // namespace ebelge::commands

namespace ebelge::commands {

// The policy a page runs under while its scripts draw: inline scripts and styles, data images,
// and no fetch, frame, form or navigation of any kind.
extern const std::string_view kSettlePolicy;

// The page with the policy as a meta element ahead of everything else, so it governs the
// whole page (the parser puts it in the head).
std::string with_settle_policy(std::string_view page);

// Run in the settled page, in a script world of its own: turns each canvas into an image of
// what it shows and returns the document's markup.
extern const std::string_view kSettleSerializer;

// The largest settled page accepted back.
inline constexpr std::size_t kMaxSettledBytes = std::size_t{64} << 20;

}  // namespace ebelge::commands
