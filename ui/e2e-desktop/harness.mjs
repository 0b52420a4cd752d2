// Drives the real viewer (build/telvaro-ebelge) through WebKitWebDriver. Each viewer runs in a
// fresh home of its own (XDG folders, single-instance folder), so runs never meet, and every
// process of a home can be found by its runtime folder: useViewers() stops them after each test
// and fails the test if any is left.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach } from "node:test";
import { Builder, By, until } from "selenium-webdriver";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../..");
export const viewer = process.env.TELVARO_EBELGE_BIN ?? path.join(repoRoot, "build/telvaro-ebelge");
export const fixturesDir = path.join(repoRoot, "tests/fixtures");
// Real documents, when they are there: TELVARO_EBELGE_CORPUS, else ../shared/corpus beside the repository.
export const corpusDir = path.resolve(repoRoot, process.env.TELVARO_EBELGE_CORPUS ?? "../shared/corpus");
export const screenshotDir = process.env.TELVARO_SCREENSHOT_DIR ?? path.join(repoRoot, "build/desktop-screenshots");
export const WAIT = 60_000;

export { By, until };

// A private set of user folders; the same home can be reused to start the viewer again.
export function makeHome() {
  const root = mkdtempSync(path.join(tmpdir(), "telvaro-e2e-"));
  const dirs = {
    root,
    HOME: path.join(root, "home"),
    XDG_RUNTIME_DIR: path.join(root, "runtime"),
    XDG_DATA_HOME: path.join(root, "data"),
    XDG_CONFIG_HOME: path.join(root, "config"),
    XDG_CACHE_HOME: path.join(root, "cache"),
  };
  for (const [key, dir] of Object.entries(dirs)) if (key !== "root") mkdirSync(dir, { recursive: true, mode: 0o700 });
  return dirs;
}

export function viewerEnv(home, extra = {}) {
  const { root: _root, ...dirs } = home;
  return { ...process.env, GSETTINGS_BACKEND: "memory", NO_AT_BRIDGE: "1", ...dirs, ...extra };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

async function waitForPort(port, child) {
  const deadline = Date.now() + WAIT;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    const ok = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
      socket.on("error", () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// The processes started with this home: WebKitWebDriver, the viewer and its web processes, and
// the helpers the session brings up for it (D-Bus, accessibility bus). Found by the runtime folder
// named in their environment.
export function processesOf(home) {
  const marker = `\0XDG_RUNTIME_DIR=${home.XDG_RUNTIME_DIR}\0`;
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (`\0${readFileSync(`/proc/${entry}/environ`, "latin1")}`.includes(marker)) {
        found.push({ pid: Number(entry), name: readFileSync(`/proc/${entry}/comm`, "latin1").trim() });
      }
    } catch { /* gone, or not ours to read */ }
  }
  return found;
}

// The viewer, WebKitWebDriver and WebKit's own processes: what stop() must have ended.
const isViewerProcess = ({ name }) => name === "telvaro-ebelge" || name.startsWith("WebKit");

function killAll(processes, signal) {
  for (const { pid } of processes) {
    try { process.kill(pid, signal); } catch { /* already gone */ }
  }
}

// Waits up to `ms` until no process of the home passes `which`; returns those still there.
async function waitGone(home, ms, which = () => true) {
  const deadline = Date.now() + ms;
  let left = processesOf(home).filter(which);
  while (left.length > 0 && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 100));
    left = processesOf(home).filter(which);
  }
  return left;
}

// Ends everything started with the home, politely and then by force; returns what survived both.
export async function stopHome(home) {
  killAll(processesOf(home), "SIGTERM");
  killAll(await waitGone(home, 5_000), "SIGKILL");
  return waitGone(home, 5_000);
}

const describe_ = (processes) => processes.map(({ pid, name }) => `${name} (${pid})`).join(", ");

// Each test of the file stops what it started, passed or failed: the viewers, WebKitWebDriver and
// the helpers run with their homes. A viewer or WebKit process still running after stop() fails the
// test that started it, and so does anything that outlives the clean-up.
export function useViewers() {
  const started = [];
  afterEach(async () => {
    const viewers = started.splice(0);
    const problems = [];
    for (const viewer of viewers) {
      await viewer.stop();
      const left = processesOf(viewer.home).filter(isViewerProcess);
      if (left.length > 0) problems.push(`left running after stop(): ${describe_(left)}`);
    }
    for (const viewer of viewers) {
      const survivors = await stopHome(viewer.home);
      if (survivors.length > 0) problems.push(`could not be ended: ${describe_(survivors)}`);
      rmSync(viewer.home.root, { recursive: true, force: true });
    }
    if (problems.length > 0) throw new Error(problems.join("; "));
  });
  return async (options) => {
    const home = options?.home ?? makeHome();
    const viewer = await startViewer({ ...options, home }).catch(async (error) => {
      await stopHome(home);
      throw error;
    });
    started.push(viewer);
    return viewer;
  };
}

// WebKitWebDriver fails a search with "stale element" when the page replaces a node it has just
// matched; the interface redraws often while documents arrive, so a search is tried again then.
function retryWhileRedrawn(driver) {
  // findElement is left alone: callers chain on the WebElementPromise it returns.
  const find = driver.findElements.bind(driver);
  driver.findElements = async (...args) => {
    for (let attempt = 1; ; attempt++) {
      try {
        return await find(...args);
      } catch (error) {
        if (error?.name !== "StaleElementReferenceError" || attempt >= 20) throw error;
        await sleep(50);
      }
    }
  };
}

// Runs `step` (find an element, then act on it) again from the search when the page redrew the
// element in between; holding a found element across a redraw is what WebKitWebDriver calls stale.
// A click that lands while the row around the element is being laid out again (a mark arriving
// beside it on a loaded machine) is refused as "not interactable"; it is tried again as well.
const REDRAWN = new Set(["StaleElementReferenceError", "ElementNotInteractableError"]);
export async function freshly(step) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await step();
    } catch (error) {
      if (!REDRAWN.has(error?.name) || attempt >= 20) throw error;
      await sleep(error.name === "StaleElementReferenceError" ? 50 : 250);
    }
  }
}

// Starts the viewer with `args` under WebDriver. Returns { driver, home, env, stop }; stop ends the
// WebDriver session, WebKitWebDriver and the viewer, and waits until none of them is left.
export async function startViewer({ home = makeHome(), args = [], env = {} } = {}) {
  const port = await freePort();
  const fullEnv = viewerEnv(home, { TELVARO_EBELGE_AUTOMATION: "1", ...env });
  const service = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`], { env: fullEnv, stdio: ["ignore", "ignore", "inherit"] });
  try {
    await waitForPort(port, service);
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({ browserName: "telvaro-ebelge", "webkitgtk:browserOptions": { binary: viewer, args } })
      .build();
    retryWhileRedrawn(driver);
    await driver.wait(until.elementLocated(By.css("#root > *")), WAIT);
    const stop = async () => {
      await Promise.race([driver.quit().catch(() => {}), new Promise((r) => setTimeout(r, 15_000))]);
      service.kill();
      // The session's end closes the viewer; give it time on a loaded machine before anyone looks.
      await waitGone(home, 20_000, isViewerProcess);
    };
    return { driver, home, env: fullEnv, stop };
  } catch (error) {
    service.kill();
    throw error;
  }
}

// Runs a second copy of the viewer directly (no WebDriver) and returns its exit status.
export function runSecondCopy(home, args, cwd = repoRoot) {
  const result = spawnSync(viewer, args, { cwd, env: viewerEnv(home), timeout: WAIT, stdio: ["ignore", "pipe", "pipe"] });
  return { status: result.status, signal: result.signal, stderr: String(result.stderr ?? "") };
}

// The text of each tab (its title, then the amount for an invoice).
export async function tabTitles(driver) {
  return driver.executeScript(`return [...document.querySelectorAll('[role="tab"]')].map((tab) => tab.textContent)`);
}

// Waits until some tab's text contains `text`.
export async function waitForTab(driver, text) {
  await driver.wait(async () => (await tabTitles(driver)).some((t) => t.includes(text)), WAIT, `no tab showing ${text}`);
}

// Calls the host through the page's bridge; resolves with the host's reply object {ok, value}.
export async function callHost(driver, cmd, args) {
  const reply = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.telvaro.postMessage(JSON.stringify({ cmd: arguments[0], args: arguments[1] }))
       .then((text) => done({ reply: String(text) }), (error) => done({ error: String(error) }));`,
    cmd,
    args,
  );
  if (reply.error) throw new Error(reply.error);
  return JSON.parse(reply.reply);
}

// A screenshot of the whole X screen, kept for people to look at.
export function screenshot(name) {
  mkdirSync(screenshotDir, { recursive: true });
  const file = path.join(screenshotDir, `${name}.png`);
  spawnSync("import", ["-window", "root", file], { stdio: "ignore" });
  return file;
}

// A handler for https/http addresses registered through XDG folders: records each address.
export function registerUrlRecorder(home) {
  const log = path.join(home.root, "opened-urls.txt");
  const script = path.join(home.root, "record-url.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  const apps = path.join(home.XDG_DATA_HOME, "applications");
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    path.join(apps, "telvaro-url-recorder.desktop"),
    `[Desktop Entry]\nType=Application\nName=URL recorder\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n`,
  );
  const defaults =
    "[Default Applications]\nx-scheme-handler/http=telvaro-url-recorder.desktop\n" +
    "x-scheme-handler/https=telvaro-url-recorder.desktop\nx-scheme-handler/mailto=telvaro-url-recorder.desktop\n";
  writeFileSync(path.join(home.XDG_CONFIG_HOME, "mimeapps.list"), defaults);
  return log;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
