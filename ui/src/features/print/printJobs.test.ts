// The print and PDF jobs over a stub bridge: what each view sends, the save dialog's offer,
// cancelling, failures, and one job at a time.
import { afterEach, describe, expect, it, vi } from "vitest";
import { stubPlatform } from "../../test/renderWithStore";
import { pdfFileName, printJobState, resetPrintJobs, runPrintJob, type PrintSource } from "./printJobs";

const PAGE = "<html><body><img alt='karekod' src='data:image/png;base64,AA=='></body></html>";
const official: PrintSource = { kind: "page", html: PAGE };

function windowSource() {
  const release = vi.fn();
  const prepare = vi.fn(async () => release);
  return { source: { kind: "window", prepare } as PrintSource, prepare, release };
}

afterEach(() => resetPrintJobs());

describe("runPrintJob", () => {
  it("prints the official page alone: its markup and the document number, through the dialog", async () => {
    const platform = stubPlatform();
    await runPrintJob(platform, { kind: "print", source: official, documentNumber: "ABC2024000000001" });
    expect(platform.printPage).toHaveBeenCalledWith({ action: "dialog", html: PAGE, title: "ABC2024000000001" });
    expect(platform.saveFileDialog).not.toHaveBeenCalled();
    expect(printJobState()).toEqual({ running: null, notice: null });
  });

  it("prints the detailed view as the window's page, with its print sheet laid out only while it prints", async () => {
    const platform = stubPlatform();
    const { source, prepare, release } = windowSource();
    platform.printPage = vi.fn(async () => {
      expect(prepare).toHaveBeenCalledTimes(1);
      expect(release).not.toHaveBeenCalled();
      return { printed: true };
    });
    await runPrintJob(platform, { kind: "print", source, documentNumber: "X1" });
    expect(platform.printPage).toHaveBeenCalledWith({ action: "dialog", title: "X1" });
    expect(release).toHaveBeenCalledTimes(1);
  });

  it("saves a PDF where the dialog says, offering <number>.pdf in the documents folder", async () => {
    const platform = stubPlatform();
    platform.saveFileDialog = vi.fn(async () => "/home/u/Belgeler/ABC2024000000001.pdf");
    await runPrintJob(platform, { kind: "pdf", source: official, documentNumber: "ABC2024000000001" });
    expect(platform.saveFileDialog).toHaveBeenCalledWith({
      defaultName: "ABC2024000000001.pdf",
      defaultFolder: "documents",
      filters: [{ name: "PDF", extensions: ["pdf"] }],
    });
    expect(platform.printPage).toHaveBeenCalledWith({
      action: "pdf", path: "/home/u/Belgeler/ABC2024000000001.pdf", html: PAGE, title: "ABC2024000000001",
    });
    expect(printJobState().notice).toEqual({ tone: "ok", message: "PDF kaydedildi: ABC2024000000001.pdf" });
  });

  it("does nothing more when the save dialog is cancelled", async () => {
    const platform = stubPlatform();
    const { source, prepare } = windowSource();
    await runPrintJob(platform, { kind: "pdf", source, documentNumber: "X1" });
    expect(platform.saveFileDialog).toHaveBeenCalledTimes(1);
    expect(prepare).not.toHaveBeenCalled();
    expect(platform.printPage).not.toHaveBeenCalled();
    expect(printJobState()).toEqual({ running: null, notice: null });
  });

  it.each([
    ["a refused PDF", "pdf", "Cannot write /ro/X1.pdf: Permission denied", "PDF kaydedilemedi."],
    ["a failed print", "print", "The print operation failed: no printer", "Belge yazdırılamadı."],
    ["a failure without words", "pdf", undefined, "PDF kaydedilemedi."],
  ] as const)("%s: says so in Turkish with the host's text under it, and the sheet is taken away", async (_n, kind, host, message) => {
    const platform = stubPlatform();
    platform.saveFileDialog = vi.fn(async () => "/ro/X1.pdf");
    platform.printPage = vi.fn(() => Promise.reject(host));
    const { source, release } = windowSource();
    await runPrintJob(platform, { kind, source, documentNumber: "X1" });
    expect(release).toHaveBeenCalledTimes(1);
    expect(printJobState()).toEqual({ running: null, notice: { tone: "error", message, ...(host ? { detail: host } : {}) } });
  });

  it("starts one job at a time: a second press while the dialog is open starts nothing", async () => {
    const platform = stubPlatform();
    let answer!: (value: { printed: boolean }) => void;
    platform.printPage = vi.fn(() => new Promise<{ printed: boolean }>((resolve) => (answer = resolve)));
    const first = runPrintJob(platform, { kind: "print", source: official, documentNumber: "X1" });
    expect(platform.printPage).toHaveBeenCalledTimes(1);
    expect(printJobState().running).toBe("print");
    await runPrintJob(platform, { kind: "print", source: official, documentNumber: "X1" });
    await runPrintJob(platform, { kind: "pdf", source: official, documentNumber: "X1" });
    expect(platform.printPage).toHaveBeenCalledTimes(1);
    expect(platform.saveFileDialog).not.toHaveBeenCalled();
    answer({ printed: false });
    await first;
    expect(printJobState().running).toBeNull();
    const again = runPrintJob(platform, { kind: "print", source: official, documentNumber: "X1" });
    expect(platform.printPage).toHaveBeenCalledTimes(2);
    answer({ printed: true });
    await again;
  });

  it("prints nothing while the official page is not there", async () => {
    const platform = stubPlatform();
    await runPrintJob(platform, { kind: "pdf", source: { kind: "page", html: null }, documentNumber: "X1" });
    expect(platform.saveFileDialog).not.toHaveBeenCalled();
    expect(platform.printPage).not.toHaveBeenCalled();
  });
});

describe("pdfFileName", () => {
  it.each([
    ["ABC2024000000001", "ABC2024000000001.pdf"],
    ["FTR/2024/17", "FTR_2024_17.pdf"],
    ["..\\gizli", "_gizli.pdf"],
    ["  ", "belge.pdf"],
    [null, "belge.pdf"],
    ["Ş-İ\u0001", "Ş-İ_.pdf"],
  ])("%j → %s", (number, name) => {
    expect(pdfFileName(number)).toBe(name);
  });
});
