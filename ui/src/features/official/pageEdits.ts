// The text edits that put the stylesheet's output in a centred column on a light grey
// background. The host's `wrap_official_page` (src/commands/official_page.cpp) makes the
// same edits for the CLI; both are tested against tests/fixtures/official/page_edits.json.

export const STYLE_BLOCK =
  "<style>.tv-center{display:flex;flex-direction:column;align-items:center;min-height:100vh;" +
  "background:#f7f7f7;}body{margin:0 !important;padding:0 !important;" +
  "background:#f7f7f7 !important;}</style>";

const WRAPPER_OPEN = '<div class="tv-center">';
const FIRST_BODY_TAG = /<body[^>]*>/i;

export function wrapOfficialPage(page: string): string {
  // Index arithmetic rather than String.replace, whose replacement text gives "$&" and
  // friends a meaning a page may well contain.
  const headEnd = page.indexOf("</head>");
  let text = headEnd < 0 ? STYLE_BLOCK + page : insertAt(page, headEnd, STYLE_BLOCK);

  const bodyTag = FIRST_BODY_TAG.exec(text);
  if (bodyTag) text = insertAt(text, bodyTag.index + bodyTag[0].length, WRAPPER_OPEN);
  const bodyClose = text.indexOf("</body>");
  if (bodyClose >= 0) text = insertAt(text, bodyClose, "</div>");
  return text;
}

function insertAt(text: string, at: number, insert: string): string {
  return text.slice(0, at) + insert + text.slice(at);
}
