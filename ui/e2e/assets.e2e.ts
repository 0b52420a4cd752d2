// The built interface as the host packages it: the file set, the page's head and the logos.
import { describe, expect, it } from "vitest";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { uiDist } from "./harness";

function pngSize(file: string) {
  const bytes = readFileSync(file);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

describe("packaged assets", () => {
  const dist = uiDist();

  it("holds the entry page, one hashed script, the search worker's script and one hashed stylesheet, the icon and both logos", () => {
    expect(readdirSync(dist).sort()).toEqual([
      "assets", "favicon.svg", "index.html", "telvaro-ebelge-logo-dark.png", "telvaro-ebelge-logo.png",
    ]);
    const assets = readdirSync(path.join(dist, "assets")).sort();
    expect(assets).toHaveLength(3);
    expect(assets[0]).toMatch(/^index-[\w-]{8}\.js$/);
    expect(assets[1]).toMatch(/^sourceSearch\.worker-[\w-]{8}\.js$/);
    expect(assets[2]).toMatch(/^[\w-]+-[\w-]{8}\.css$/);
    expect(pngSize(path.join(dist, "telvaro-ebelge-logo.png"))).toEqual({ width: 800, height: 120 });
    expect(pngSize(path.join(dist, "telvaro-ebelge-logo-dark.png"))).toEqual({ width: 800, height: 120 });
  });

  it("declares the language, the title and the content security policy", () => {
    const html = readFileSync(path.join(dist, "index.html"), "utf8");
    expect(html).toContain('<html lang="tr">');
    expect(html).toContain("<title>Telvaro e-Belge Görüntüleyici</title>");
    expect(html).toContain(
      `content="default-src 'self'; frame-src blob:; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:"`,
    );
  });

  it("leaves the browser tests' transport out of the production script", () => {
    const script = readdirSync(path.join(dist, "assets")).find((f) => f.startsWith("index-"))!;
    const text = readFileSync(path.join(dist, "assets", script), "utf8");
    expect(text).not.toContain("__telvaroHost");
    expect(text).not.toContain("__telvaroEmit");
  });
});
