// The real viewer window, end to end: WebKitWebDriver drives build/telvaro-ebelge under Xvfb.
// Run by scripts/ci/40-desktop-e2e.sh (xvfb-run -a, GSETTINGS_BACKEND=memory).
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import {
  By, WAIT, callHost, fixturesDir, makeHome, registerUrlRecorder, repoRoot, runSecondCopy, screenshot, sleep,
  tabTitles, until, useViewers, viewer, viewerEnv, waitForTab,
} from "./harness.mjs";

// The project's own fixtures: a signed invoice with its stylesheet, and a despatch advice.
const invoice = path.join(fixturesDir, "invoice-signed.xml");
const invoiceNumber = "TST2025000000003";
const despatchFile = "despatch-advice.xml";
const despatchNumber = "TSI2025000000001";

const officialPageText = `const f = document.querySelector("iframe");
  return (f && f.contentDocument && f.contentDocument.body && f.contentDocument.body.textContent.trim()) || "";`;

// Every test stops what it started, whether it passes or fails.
const start = useViewers();

describe("start-up", () => {
  test("an invoice given on the command line opens in its tab with its number", async () => {
    const { driver, stop } = await start({ args: [invoice] });
    await waitForTab(driver, invoiceNumber);
    assert.equal((await tabTitles(driver)).length, 1);
    assert.equal(await driver.getTitle(), "Telvaro e-Belge Görüntüleyici");
    // The official view's in-memory page loads in its frame (the page rules let blob: frames in).
    await driver.wait(() => driver.executeScript(officialPageText), WAIT, "the official page stayed empty");
    assert.match(await driver.executeScript(officialPageText), new RegExp(invoiceNumber));
    await sleep(1000); // let it paint before the picture
    screenshot("invoice-open");
    await stop();
  });

  test("no arguments shows the empty state and opens nothing", async () => {
    const { driver, stop } = await start();
    await driver.wait(until.elementLocated(By.css(".empty-state")), WAIT);
    await sleep(1500); // the start-up forwarding would have fired by now
    assert.deepEqual(await tabTitles(driver), []);
    screenshot("empty-state");
    await stop();
  });

  test("an option-like argument is a path like any other and fails in its own tab", async () => {
    const { driver, stop } = await start({ args: ["--help"] });
    await waitForTab(driver, "--help");
    await stop();
  });
});

// The showcase draws every move of a slide change (the fade, the dots, the new slide's entrance)
// at the showcase's paced rate (15 frames a second, long fades 10), not at the display's: each frame costs a repaint.
describe("showcase frame rate", () => {
  test("a slide change's animations ask for the paced rate once they run", async () => {
    const { driver, stop } = await start();
    await driver.wait(until.elementLocated(By.css(".showcase")), WAIT);
    const seen = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const seen = new Map();
      const sample = () => {
        for (const animation of document.getAnimations()) {
          const target = animation.effect && animation.effect.target;
          if (!target || !target.closest(".showcase") || animation.playState !== "running") continue;
          const name = (animation.animationName || animation.transitionProperty) + " on " + target.className;
          seen.set(name, [...(seen.get(name) || []), String(animation.frameRate)]);
        }
      };
      document.querySelector('.showcase__dot:nth-child(3)').click();
      // Past the fade (300 ms) the new slide stands; its entrance and the dot's growth run.
      for (const ms of [150, 450, 550, 700]) setTimeout(sample, ms);
      setTimeout(() => done(Object.fromEntries(seen)), 800);`);
    const names = Object.keys(seen);
    assert.ok(names.some((n) => n.startsWith("opacity on showcase__stage")), `no fade seen: ${names}`);
    assert.ok(names.some((n) => n.startsWith("showcase-dot-grow")), `no dot growth seen: ${names}`);
    assert.ok(names.some((n) => n.startsWith("mock-chat")), `no entrance of the new slide seen: ${names}`);
    for (const [name, rates] of Object.entries(seen)) {
      for (const rate of rates) assert.ok(Number(rate) > 0 && Number(rate) <= 15, `${name} at ${rate} frames a second`);
    }
    await stop();
  });
});

describe("failures at start", () => {
  test("without a display the program ends with a readable message", () => {
    const home = makeHome();
    const env = viewerEnv(home);
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const result = spawnSync(viewer, [invoice], { env, encoding: "utf8", timeout: WAIT });
    assert.equal(result.status, 1);
    assert.match(result.stderr, /cannot open the window: no graphical display/);
  });
});

describe("single instance", () => {
  test("a second copy hands its file to the first and exits 0 without a window", async () => {
    const { driver, home, stop } = await start({ args: [invoice] });
    await waitForTab(driver, invoiceNumber);
    const second = runSecondCopy(home, [path.join(fixturesDir, despatchFile)]);
    assert.equal(second.status, 0, second.stderr);
    await waitForTab(driver, despatchNumber);
    assert.equal((await tabTitles(driver)).length, 2);
    const windows = spawnSync("xdotool", ["search", "--onlyvisible", "--name", "Telvaro e-Belge"], { encoding: "utf8" });
    assert.equal(windows.stdout.trim().split("\n").filter(Boolean).length, 1, "only one viewer window");
    await stop();
  });

  test("a relative path from another folder opens the file the sender meant", async () => {
    const { driver, home, stop } = await start();
    await driver.wait(until.elementLocated(By.css(".empty-state")), WAIT);
    const second = runSecondCopy(home, [despatchFile], fixturesDir);
    assert.equal(second.status, 0, second.stderr);
    await waitForTab(driver, despatchNumber);
    await stop();
  });

  test("a second copy with no file exits 0 and the first opens nothing", async () => {
    const { driver, home, stop } = await start();
    await driver.wait(until.elementLocated(By.css(".empty-state")), WAIT);
    assert.equal(runSecondCopy(home, []).status, 0);
    await sleep(1000);
    assert.deepEqual(await tabTitles(driver), []);
    await stop();
  });

  test("garbage and oversized messages on the socket are ignored and the window lives on", async () => {
    const { driver, home, stop } = await start();
    await driver.wait(until.elementLocated(By.css(".empty-state")), WAIT);
    const socket = path.join(home.XDG_RUNTIME_DIR, "telvaro-ebelge", "com.telvaro.ebelge.sock");
    const send = (script) =>
      spawnSync("python3", ["-c", script, socket], { encoding: "utf8", timeout: WAIT });
    // Not a hand-off at all; a hand-off with a relative working directory; 8 MiB of bytes.
    send("import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(b'|/tmp|x|a.xml'); s.close()");
    send("import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(b'telvaro-ebelge-handoff/1\\0tmp\\0x\\0a.xml\\0'); s.close()");
    send("import socket,sys\ns=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])\ntry:\n  s.sendall(b'telvaro-ebelge-handoff/1\\0/\\0x\\0' + b'a'*(8<<20) + b'\\0')\nexcept OSError: pass\ns.close()");
    // After all that, a real hand-off still opens its file.
    assert.equal(runSecondCopy(home, [path.join(fixturesDir, despatchFile)]).status, 0);
    await waitForTab(driver, despatchNumber);
    assert.equal((await tabTitles(driver)).length, 1);
    await stop();
  });
});

describe("page rules", () => {
  test("an inline script injected into the page does not run, and responses carry the policy", async () => {
    const { driver, stop } = await start();
    const ran = await driver.executeAsyncScript(`const done = arguments[0];
      const s = document.createElement("script");
      s.textContent = "document.documentElement.dataset.inlineRan = 'yes'";
      document.head.appendChild(s);
      setTimeout(() => done(document.documentElement.dataset.inlineRan ?? "no"), 300);`);
    assert.equal(ran, "no");
    const policy = await driver.executeAsyncScript(`const done = arguments[0];
      fetch("/index.html").then((r) => done(r.headers.get("content-security-policy")), (e) => done(String(e)));`);
    assert.equal(policy, "default-src 'self'; frame-src blob:; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:");
    await stop();
  });

  test("the page cannot navigate away from its own origin", async () => {
    const { driver, stop } = await start();
    const before = await driver.getCurrentUrl();
    await driver.executeScript(`location.href = "https://example.org/"; `);
    await sleep(1500);
    assert.equal(await driver.getCurrentUrl(), before);
    await driver.executeScript(`location.href = "file:///etc/passwd"; `);
    await sleep(1000);
    assert.equal(await driver.getCurrentUrl(), before);
    assert.ok(before.startsWith("app://main/"));
    await stop();
  });

  test("localStorage outlives the window", async () => {
    const home = makeHome();
    let viewer = await start({ home });
    await viewer.driver.executeScript(`localStorage.setItem("telvaro-e2e-probe", "kept")`);
    await viewer.stop();
    await sleep(1000);
    viewer = await start({ home });
    assert.equal(await viewer.driver.executeScript(`return localStorage.getItem("telvaro-e2e-probe")`), "kept");
    await viewer.stop();
  });
});

describe("bridge", () => {
  test("host failures arrive as the host's own text, unknown operations are refused", async () => {
    const { driver, stop } = await start();
    const missing = await callHost(driver, "parse_ebelge", { filePath: "/nonexistent/fatura.xml" });
    assert.equal(missing.ok, false);
    assert.equal(typeof missing.value, "string");
    assert.match(missing.value, /^\[IO_ERROR\] .* \(os error 2\)$/);
    assert.deepEqual(await callHost(driver, "read_file", { path: "/etc/passwd" }), {
      ok: false,
      value: "Command read_file not found",
    });
    const noArg = await callHost(driver, "parse_ebelge", {});
    assert.equal(noArg.value, "invalid args `filePath` for command `parse_ebelge`: command parse_ebelge missing required key filePath");
    const parsed = await callHost(driver, "parse_ebelge", { filePath: invoice });
    assert.equal(parsed.ok, true);
    assert.equal(parsed.value.id, invoiceNumber);
    await stop();
  });

  test("the URL opener takes only http, https, mailto and tel", async () => {
    const home = makeHome();
    const log = registerUrlRecorder(home);
    const { driver, stop } = await start({ home });
    for (const url of ["file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/x", "app://main/index.html"]) {
      const reply = await callHost(driver, "open_url", { url });
      assert.equal(reply.ok, false, url);
    }
    await sleep(500);
    assert.equal(existsSync(log), false, "nothing was opened");
    await stop();
  });

  test("a target=_blank https link goes to the system opener", async () => {
    const home = makeHome();
    const log = registerUrlRecorder(home);
    const { driver, stop } = await start({ home });
    const url = "https://telvaro.example/e2e?from=link";
    await driver.executeScript(`const a = document.createElement("a");
      a.id = "e2e-link"; a.href = arguments[0]; a.target = "_blank"; a.textContent = "outside link";
      a.style.cssText = "position:fixed;top:300px;left:300px;z-index:99999;font-size:24px;background:#fff";
      document.body.appendChild(a);`, url);
    const before = await driver.getCurrentUrl();
    await driver.findElement(By.id("e2e-link")).click();
    await driver.wait(() => existsSync(log) && readFileSync(log, "utf8").includes(url), WAIT, "the opener got nothing");
    assert.equal(readFileSync(log, "utf8").trim(), url);
    assert.equal(await driver.getCurrentUrl(), before);
    await stop();
  });
});

describe("window input", () => {
  test("the open dialog answers null when closed with Escape", async () => {
    const { driver, stop } = await start();
    await driver.executeScript(`window.__dialogReply = "pending";
      window.webkit.messageHandlers.telvaro.postMessage(JSON.stringify({ cmd: "open_file_dialog",
        args: { filters: [{ name: "e-Belge Dosyaları", extensions: ["xml", "zip"] }], multiple: true } }))
        .then((text) => { window.__dialogReply = String(text); });`);
    const dialog = () => spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^Dosya Aç$"], { encoding: "utf8" }).stdout.trim();
    await driver.wait(() => dialog() !== "", WAIT, "no dialog appeared");
    await sleep(500);
    screenshot("open-dialog");
    spawnSync("xdotool", ["windowfocus", "--sync", dialog().split("\n")[0]]);
    spawnSync("xdotool", ["key", "Escape"]);
    await driver.wait(async () => (await driver.executeScript("return window.__dialogReply")) !== "pending", WAIT);
    assert.deepEqual(JSON.parse(await driver.executeScript("return window.__dialogReply")), { ok: true, value: null });
    await stop();
  });

  test("Ctrl+F with the focus inside the official view's frame opens the search bar", async () => {
    const { driver, stop } = await start({ args: [invoice] });
    await waitForTab(driver, invoiceNumber);
    const frame = await driver.wait(until.elementLocated(By.css("iframe")), WAIT);
    await driver.wait(until.elementIsVisible(frame), WAIT);
    await sleep(1500);
    assert.equal((await driver.findElements(By.css('[role="search"]'))).length, 0);
    // A real click into the frame and real keys, through GTK, as a person would press them.
    const box = await frame.getRect();
    const window = spawnSync("xdotool", ["search", "--onlyvisible", "--name", "Telvaro e-Belge"], { encoding: "utf8" }).stdout.trim().split("\n")[0];
    spawnSync("xdotool", ["mousemove", "--window", window, String(Math.round(box.x + box.width / 2)), String(Math.round(box.y + 200))]);
    spawnSync("xdotool", ["click", "1"]);
    await driver.wait(async () => (await driver.executeScript("return document.activeElement && document.activeElement.localName")) === "iframe", WAIT, "the frame did not take the focus");
    await driver.executeScript(`window.__openSearchCount = 0;
      document.addEventListener("open-search", () => { window.__openSearchCount += 1; });`);
    spawnSync("xdotool", ["key", "ctrl+f"]);
    await driver.wait(until.elementLocated(By.css('[role="search"]')), WAIT, "no search bar");
    await sleep(500);
    // The frame's own handler may also send the event (WebKitGTK 2.50 lets it); opening is
    // idempotent, so there is still one search bar.
    assert.ok((await driver.executeScript("return window.__openSearchCount")) >= 1);
    assert.equal((await driver.findElements(By.css('[role="search"]'))).length, 1);
    screenshot("official-search");
    await stop();
  });
});

describe("file drop", () => {
  test("a file dragged from another program and dropped opens in a tab", async () => {
    const { driver, env, stop } = await start();
    await driver.wait(until.elementLocated(By.css(".empty-state")), WAIT);
    const source = spawn(path.join(repoRoot, "build/ebelge_drag_source"), ["1300", "100", invoice], { env, stdio: "ignore" });
    try {
      await driver.wait(
        () => spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^drag-source$"], { encoding: "utf8" }).stdout.trim() !== "",
        WAIT,
      );
      await sleep(500);
      const xdo = (...args) => spawnSync("xdotool", args, { stdio: "ignore" });
      xdo("mousemove", "1400", "200");
      xdo("mousedown", "1");
      for (let x = 1380; x >= 600; x -= 40) {
        xdo("mousemove", String(x), "400");
        await sleep(30);
      }
      xdo("mousemove", "600", "420");
      await sleep(300);
      screenshot("drop-overlay");
      xdo("mouseup", "1");
      await waitForTab(driver, invoiceNumber);
      assert.equal((await tabTitles(driver)).length, 1, "one drop, one tab");
      assert.ok((await driver.getCurrentUrl()).startsWith("app://main/"), "WebKit did not navigate to the file");
      await sleep(1000);
      screenshot("after-drop");
    } finally {
      source.kill();
      await stop();
    }
  });
});
