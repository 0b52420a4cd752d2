// The native save dialog, through the page's bridge, in the real window under Xvfb.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";
import { WAIT, makeHome, screenshot, sleep, startViewer } from "./harness.mjs";

const running = [];
after(async () => {
  for (const viewer of running) await viewer.stop();
});

// A home whose documents folder (XDG_DOCUMENTS_DIR) is ~/Belgeler, already holding `existing`.
function homeWithDocuments(existing) {
  const home = makeHome();
  const documents = path.join(home.HOME, "Belgeler");
  mkdirSync(documents);
  writeFileSync(path.join(documents, existing), "old");
  writeFileSync(path.join(home.XDG_CONFIG_HOME, "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Belgeler"\n');
  return { home, documents };
}

// Posts the call without waiting; window.__saveReply holds "pending" until the host answers.
async function askToSave(driver, args) {
  await driver.executeScript(`window.__saveReply = "pending";
    window.webkit.messageHandlers.telvaro.postMessage(JSON.stringify({ cmd: "save_file_dialog", args: arguments[0] }))
      .then((text) => { window.__saveReply = String(text); });`, args);
}

const reply = (driver) => driver.executeScript("return window.__saveReply");
const dialogWindow = () =>
  spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^Kaydet$"], { encoding: "utf8" }).stdout.trim().split("\n")[0];
const keys = (...args) => spawnSync("xdotool", ["key", "--delay", "50", ...args]);

describe("save dialog", () => {
  test("opens in the documents folder with the name, asks before replacing, and answers the chosen path", async () => {
    const { home, documents } = homeWithDocuments("Fatura A1.pdf");
    const viewer = await startViewer({ home });
    running.push(viewer);
    const { driver } = viewer;
    await askToSave(driver, { defaultName: "Fatura A1.pdf", defaultFolder: "documents", filters: [{ name: "PDF", extensions: ["pdf"] }] });
    await driver.wait(() => dialogWindow() !== "", WAIT, "no save dialog appeared");
    await sleep(800);
    screenshot("save-dialog");
    spawnSync("xdotool", ["windowfocus", "--sync", dialogWindow()]);
    keys("Return"); // the offered name exists: GTK asks first
    await sleep(1500);
    screenshot("save-dialog-replace");
    assert.equal(await reply(driver), "pending", "the dialog answered without asking before replacing");
    keys("Escape"); // keep the file; back in the dialog
    await sleep(800);
    keys("ctrl+a");
    spawnSync("xdotool", ["type", "--delay", "50", "Yeni.pdf"]);
    keys("Return");
    await driver.wait(async () => (await reply(driver)) !== "pending", WAIT, "the dialog never answered");
    assert.deepEqual(JSON.parse(await reply(driver)), { ok: true, value: path.join(documents, "Yeni.pdf") });
    await viewer.stop();
  });

  test("answers null when closed with Escape, and refuses a name with a folder in it", async () => {
    const viewer = await startViewer();
    running.push(viewer);
    const { driver } = viewer;
    await askToSave(driver, { defaultName: "../a.pdf" });
    await driver.wait(async () => (await reply(driver)) !== "pending", WAIT);
    const refused = JSON.parse(await reply(driver));
    assert.equal(refused.ok, false);
    assert.match(refused.value, /defaultName/);
    await askToSave(driver, { defaultName: "a.xlsx", defaultFolder: null, filters: [] });
    await driver.wait(() => dialogWindow() !== "", WAIT, "no save dialog appeared");
    await sleep(500);
    spawnSync("xdotool", ["windowfocus", "--sync", dialogWindow()]);
    keys("Escape");
    await driver.wait(async () => (await reply(driver)) !== "pending", WAIT);
    assert.deepEqual(JSON.parse(await reply(driver)), { ok: true, value: null });
    await viewer.stop();
  });
});
