// The browser-test harness: the real host through `telvaro-ebelge-cli serve`, the built
// interface from a local http server, and Debian's Chromium driven by playwright-core.
//
//   const h = await startHarness();
//   await h.openApp();                       // page loaded, path events subscribed
//   await h.emitOpenFiles([fixture("invoice-signed.xml")]);
//   h.queueDialog(["/path/a.xml"]);           // the next open-file dialog answers this
//   await h.screenshot("name");               // ui/screenshots/name.png
//   await h.close();
//
// Environment: TELVARO_CLI (default <repo>/build/telvaro-ebelge-cli), TELVARO_UI_DIST
// (default <repo>/build/ui-dist; built with vite when missing), CHROMIUM (default /usr/bin/chromium),
// TELVARO_EBELGE_CORPUS (real documents; default <repo>/../shared/corpus, tests over it skip without it).
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { it } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ServeHost, type HostReply } from "./serveHost";
import { serveDirectory, type StaticServer } from "./staticServer";
import { installTestTransport } from "./testTransport";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const repoRoot = path.resolve(uiDir, "..");
export const corpusDir = process.env.TELVARO_EBELGE_CORPUS || path.resolve(repoRoot, "..", "shared", "corpus");
export const fixturesDir = path.join(repoRoot, "tests", "fixtures");
export const screenshotDir = path.join(uiDir, "screenshots");

export const corpus = (name: string) => path.join(corpusDir, name);
export const fixture = (name: string) => path.join(fixturesDir, name);

// Tests over the real corpus run only when it is there, and say so when they skip.
export const hasCorpus = existsSync(corpusDir) && readdirSync(corpusDir).some((n) => n.endsWith(".xml"));
export const NO_CORPUS = `no corpus of real documents at ${corpusDir} (set TELVARO_EBELGE_CORPUS to one): skipped`;
export const itWithCorpus: typeof it.skip = hasCorpus
  ? it
  : ((name: string, ...rest: unknown[]) => {
      console.warn(`${name}: ${NO_CORPUS}`);
      return (it.skip as (...args: unknown[]) => void)(name, ...rest);
    }) as typeof it.skip;

export const CHROMIUM_ARGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
];

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface Harness {
  page: Page;
  context: BrowserContext;
  baseUrl: string;
  // Every call the page made to the host, in order.
  calls: HostCall[];
  // Addresses the page asked the host to open.
  openedUrls: string[];
  maximizeToggles: number;
  openApp(viewport?: { width: number; height: number }): Promise<Page>;
  emitOpenFiles(paths: string[]): Promise<void>;
  emitFileDrop(paths: string[]): Promise<void>;
  // The answer of the next open-file dialog: a list of paths, or null for a cancel.
  queueDialog(answer: string[] | null): void;
  // The answer of the next save dialog: the chosen path, or null for a cancel.
  queueSaveDialog(answer: string | null): void;
  // While held, host commands wait (their tabs stay loading) until released.
  holdHost(): void;
  releaseHost(): void;
  screenshot(name: string): Promise<string>;
  close(): Promise<void>;
}

export function uiDist(): string {
  const dist = process.env.TELVARO_UI_DIST ?? path.join(repoRoot, "build", "ui-dist");
  if (!existsSync(path.join(dist, "index.html"))) {
    execFileSync("npx", ["vite", "build", "--outDir", dist, "--emptyOutDir"], { cwd: uiDir, stdio: "inherit" });
  }
  return dist;
}

export function cliPath(): string {
  return process.env.TELVARO_CLI ?? path.join(repoRoot, "build", "telvaro-ebelge-cli");
}

export interface HarnessOptions {
  // Further Chromium switches, e.g. "--disable-features=XSLT" for a browser without XSLTProcessor.
  chromiumArgs?: string[];
}

export async function startHarness(options: HarnessOptions = {}): Promise<Harness> {
  const cli = cliPath();
  if (!existsSync(cli)) throw new Error(`telvaro-ebelge-cli not found at ${cli}; build it or set TELVARO_CLI`);
  const host = new ServeHost(cli);
  const web: StaticServer = await serveDirectory(uiDist());
  const profile = mkdtempSync(path.join(tmpdir(), "telvaro-e2e-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: [...CHROMIUM_ARGS, ...(options.chromiumArgs ?? [])],
    headless: true,
    chromiumSandbox: false,
    viewport: { width: 1200, height: 800 },
    locale: "tr-TR",
  });

  const dialogAnswers: (string[] | null)[] = [];
  const saveAnswers: (string | null)[] = [];
  let gate: Promise<void> | null = null;
  let openGate = () => {};

  const h: Harness = {
    page: null as unknown as Page,
    context,
    baseUrl: web.url,
    calls: [],
    openedUrls: [],
    maximizeToggles: 0,

    async openApp(viewport) {
      const page = context.pages()[0] ?? (await context.newPage());
      if (viewport) await page.setViewportSize(viewport);
      await page.goto(web.url + "/");
      await page.waitForFunction(() => {
        const count = (window as unknown as { __telvaroListeners?: (e: string) => number }).__telvaroListeners;
        return !!count && count("open-files") > 0 && count("file-drop") > 0;
      });
      h.page = page;
      return page;
    },
    async emitOpenFiles(paths) {
      await h.page.evaluate((p) => (window as unknown as { __telvaroEmit: Function }).__telvaroEmit("open-files", p), paths);
    },
    async emitFileDrop(paths) {
      await h.page.evaluate((p) => (window as unknown as { __telvaroEmit: Function }).__telvaroEmit("file-drop", p), paths);
    },
    queueDialog(answer) {
      dialogAnswers.push(answer);
    },
    queueSaveDialog(answer) {
      saveAnswers.push(answer);
    },
    holdHost() {
      if (!gate) gate = new Promise<void>((resolve) => (openGate = resolve));
    },
    releaseHost() {
      openGate();
      gate = null;
    },
    async screenshot(name) {
      mkdirSync(screenshotDir, { recursive: true });
      const file = path.join(screenshotDir, `${name}.png`);
      await h.page.screenshot({ path: file });
      return file;
    },
    async close() {
      h.releaseHost();
      await context.close().catch(() => {});
      await Promise.all([web.close(), host.close()]);
      rmSync(profile, { recursive: true, force: true });
    },
  };

  await context.exposeBinding("__telvaroHost", async (_source, cmd: string, args: Record<string, unknown>): Promise<HostReply | string> => {
    h.calls.push({ cmd, args });
    switch (cmd) {
      case "open_file_dialog":
        return { ok: true, value: dialogAnswers.length ? dialogAnswers.shift()! : null };
      case "save_file_dialog":
        return { ok: true, value: saveAnswers.length ? saveAnswers.shift()! : null };
      case "open_url":
        h.openedUrls.push(String(args.url));
        return { ok: true, value: null };
      case "toggle_maximize":
        h.maximizeToggles += 1;
        return { ok: true, value: null };
      default:
        if (gate) await gate;
        return host.invokeText(cmd, args);
    }
  });
  await context.addInitScript(installTestTransport);
  return h;
}
