// Draws the product logos (800 x 120, transparent) with headless Chromium:
//   node scripts/draw-logos.mjs      (from ui/; writes public/telvaro-ebelge-logo{,-dark}.png)
import { chromium } from "playwright-core";
import { fileURLToPath } from "node:url";
import path from "node:path";

const publicDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "public");

// The mark: a document with a folded corner and two lines, in a rounded green tile.
const mark = `
<svg width="104" height="104" viewBox="0 0 32 32" xmlns="http://www.w3.org/2000/svg">
  <rect width="32" height="32" rx="7" fill="#2f7a51"/>
  <path d="M10 7h9l5 5v13a1 1 0 0 1-1 1H10a1 1 0 0 1-1-1V8a1 1 0 0 1 1-1z" fill="#fff"/>
  <path d="M19 7v5h5" fill="#c7ddd0"/>
  <rect x="12" y="15" width="9" height="1.6" rx=".8" fill="#2f7a51"/>
  <rect x="12" y="19" width="7" height="1.6" rx=".8" fill="#2f7a51"/>
</svg>`;

function page(word, accent) {
  return `<!doctype html><html><head><style>
    html, body { margin: 0; background: transparent; }
    .logo { box-sizing: border-box; width: 800px; height: 120px; display: flex; align-items: center; gap: 26px; padding-left: 8px;
            font-family: "DejaVu Sans", "Liberation Sans", sans-serif; }
    .name { font-size: 74px; font-weight: 700; letter-spacing: -2px; color: ${word}; line-height: 1; }
    .name span { color: ${accent}; font-weight: 400; letter-spacing: -1px; }
  </style></head><body><div class="logo">${mark}<div class="name">Telvaro <span>e-Belge</span></div></div></body></html>`;
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--font-render-hinting=none"],
});
try {
  const tab = await browser.newPage({ viewport: { width: 800, height: 120 } });
  for (const [file, word, accent] of [
    ["telvaro-ebelge-logo.png", "#141714", "#2f7a51"],
    ["telvaro-ebelge-logo-dark.png", "#f6f5f1", "#9cc2ae"],
  ]) {
    await tab.setContent(page(word, accent));
    await tab.locator(".logo").screenshot({ path: path.join(publicDir, file), omitBackground: true });
    console.log("wrote", file);
  }
} finally {
  await browser.close();
}
