// GİB envelopes and attachments in the real viewer window: an envelope with three invoices gives
// three tabs in the envelope's order, each with its "Zarf" card; the "Ekler" card of a document
// with a PNG attachment shows it and "Aç" hands the file to the system's image application.
// Run by scripts/ci/40-desktop-e2e.sh (xvfb-run -a, GSETTINGS_BACKEND=memory).
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";
import { By, WAIT, corpusDir, freshly, makeHome, screenshot, sleep, startViewer, tabTitles, until, waitForTab } from "./harness.mjs";

const invoices = path.join(corpusDir, "gib", "invoice");
const INNER = [
  { number: "SRM2012000086985", file: path.join(invoices, "TEVKIFAT.xml") },
  { number: "GIB2023000000001", file: path.join(invoices, "SARJ.xml") },
  // Three UUIDs: GİB's samples share one, and a batch folds repeats of a UUID.
  { number: "GIB2016000000016", file: path.join(invoices, "IHRACAT.xml") },
];
const WITH_IMAGE = { number: "GIB20090000000001", file: path.join(invoices, "BasicInvoiceValidAdditionalDocument.xml") };
const haveCorpus = existsSync(invoices);
if (!haveCorpus) console.log(`# no corpus at ${invoices}: envelopes are not tried in the window`);

const running = [];
after(async () => {
  for (const viewer of running) await viewer.stop();
});

// The document's root element and all after it, without its XML declaration.
function rootOf(file) {
  const text = readFileSync(file, "utf8");
  return text.slice(text.search(/<[A-Za-z]/));
}

function envelopeOf(files) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<sh:StandardBusinessDocument xmlns:sh="http://www.unece.org/cefact/namespaces/StandardBusinessDocumentHeader" xmlns:ef="http://www.efatura.gov.tr/package-namespace">
<sh:StandardBusinessDocumentHeader><sh:HeaderVersion>1.2</sh:HeaderVersion>
<sh:Sender><sh:Identifier>urn:mail:defaultgb@ornek.com.tr</sh:Identifier>
<sh:ContactInformation><sh:Contact>Örnek Ticaret A.Ş.</sh:Contact><sh:ContactTypeIdentifier>UNVAN</sh:ContactTypeIdentifier></sh:ContactInformation>
<sh:ContactInformation><sh:Contact>1234567890</sh:Contact><sh:ContactTypeIdentifier>VKN_TCKN</sh:ContactTypeIdentifier></sh:ContactInformation></sh:Sender>
<sh:Receiver><sh:Identifier>urn:mail:defaultpk@alici.com.tr</sh:Identifier>
<sh:ContactInformation><sh:Contact>9876543210</sh:Contact><sh:ContactTypeIdentifier>VKN_TCKN</sh:ContactTypeIdentifier></sh:ContactInformation></sh:Receiver>
<sh:DocumentIdentification><sh:Standard>UBLTR</sh:Standard><sh:TypeVersion>1.2</sh:TypeVersion>
<sh:InstanceIdentifier>7d0e2c1a-5b3f-4e6d-9a8b-1c2d3e4f5a6b</sh:InstanceIdentifier><sh:Type>SENDERENVELOPE</sh:Type>
<sh:CreationDateAndTime>2026-01-02T10:11:12</sh:CreationDateAndTime></sh:DocumentIdentification></sh:StandardBusinessDocumentHeader>
<ef:Package><Elements><ElementType>INVOICE</ElementType><ElementCount>${files.length}</ElementCount><ElementList>
${files.map(rootOf).join("\n")}
</ElementList></Elements></ef:Package></sh:StandardBusinessDocument>
`;
}

// The system's image application, as this home sees it: a script that records what it is given.
function registerImageRecorder(home) {
  const log = path.join(home.root, "opened-files.txt");
  const script = path.join(home.root, "record-file.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  const apps = path.join(home.XDG_DATA_HOME, "applications");
  mkdirSync(apps, { recursive: true });
  writeFileSync(path.join(apps, "telvaro-image-recorder.desktop"),
    `[Desktop Entry]\nType=Application\nName=Image recorder\nExec=${script} %f\nMimeType=image/png;\nNoDisplay=true\n`);
  writeFileSync(path.join(home.XDG_CONFIG_HOME, "mimeapps.list"), "[Default Applications]\nimage/png=telvaro-image-recorder.desktop\n");
  return log;
}

async function showTab(driver, number) {
  const tabPath = By.xpath(`//*[@role="tab"][.//*[contains(text(), "${number}")]]`);
  // A tab beyond the strip's edge is scrolled into view first.
  await freshly(async () => {
    const tab = await driver.findElement(tabPath);
    await driver.executeScript("arguments[0].scrollIntoView({ block: 'nearest', inline: 'center' })", tab);
    await tab.click();
  });
  await driver.wait(() => freshly(async () => (await driver.findElement(tabPath).getAttribute("aria-selected")) === "true"), WAIT);
}

async function showDetailed(driver) {
  const buttonPath = By.xpath(`//button[normalize-space()="Detaylı"]`);
  await driver.wait(until.elementLocated(buttonPath), WAIT);
  await freshly(async () => {
    const button = await driver.findElement(buttonPath);
    if ((await button.getAttribute("aria-pressed")) !== "true") await button.click();
  });
}

const textOf = (driver, selector) =>
  driver.executeScript(`const e = document.querySelector(${JSON.stringify(selector)}); return e ? e.textContent : null`);

describe("envelopes and attachments in the window", { skip: !haveCorpus && "no corpus" }, () => {
  test("three documents of an envelope open as three tabs in order; Ekler opens an image", async () => {
    const home = makeHome();
    const opened = registerImageRecorder(home);
    const envelope = path.join(home.root, "zarf-uc-fatura.xml");
    writeFileSync(envelope, envelopeOf(INNER.map((d) => d.file)));
    const viewer = await startViewer({ home, args: [envelope, WITH_IMAGE.file] });
    running.push(viewer);
    const { driver } = viewer;
    for (const { number } of [...INNER, WITH_IMAGE]) await waitForTab(driver, number);
    const titles = await tabTitles(driver);
    const at = [...INNER, WITH_IMAGE].map(({ number }) => titles.findIndex((t) => t.includes(number)));
    assert.deepEqual(at, [0, 1, 2, 3], JSON.stringify(titles));

    // Each of the envelope's tabs carries its "Zarf" card.
    for (const { number } of INNER) {
      await showTab(driver, number);
      await showDetailed(driver);
      await driver.wait(async () => String(await textOf(driver, '[data-testid="envelope-card"]')).includes("7d0e2c1a-5b3f-4e6d-9a8b-1c2d3e4f5a6b"),
        WAIT, `no Zarf card on ${number}`);
    }
    await showTab(driver, INNER[0].number);
    await sleep(800);
    screenshot("envelope-three-tabs");

    // The attachment: listed, shown inline, and opened by the system's image application.
    await showTab(driver, WITH_IMAGE.number);
    await showDetailed(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="attachment-image"]')), WAIT, "the image did not show");
    assert.match(String(await textOf(driver, '[data-testid="attachments"]')), /1\.png.*image\/png/);
    await driver.executeScript(`document.querySelector('[data-testid="attachments"]').scrollIntoView({ block: "center" })`);
    await freshly(async () => (await driver.findElement(By.css('[data-testid="attachment-open"]'))).click());
    await driver.wait(() => existsSync(opened) && readFileSync(opened, "utf8").includes("ek-1-1.png"), WAIT, "Aç handed nothing over");
    const file = readFileSync(opened, "utf8").trim().split("\n").pop();
    assert.equal(statSync(file).mode & 0o777, 0o600);
    assert.deepEqual([...readFileSync(file).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
    await sleep(500);
    screenshot("attachments-card");
  });
});
