// The bridge's dialogs against a transport that records each call.
import { describe, expect, it } from "vitest";
import { createPlatform } from "./platform";
import type { Transport } from "./transport";

function recording(answer: (command: string) => Promise<unknown>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const transport: Transport = {
    invoke: (command, args) => {
      calls.push({ command, args });
      return answer(command);
    },
    listen: () => () => {},
  };
  return { platform: createPlatform(transport), calls };
}

describe("saveFileDialog", () => {
  it("asks the host with every member present and returns the chosen path", async () => {
    const { platform, calls } = recording(async () => "/home/u/Belgeler/Fatura A1.pdf");
    const filters = [{ name: "PDF", extensions: ["pdf"] }];
    await expect(platform.saveFileDialog({ defaultName: "Fatura A1.pdf", defaultFolder: "documents", filters })).resolves.toBe(
      "/home/u/Belgeler/Fatura A1.pdf",
    );
    await platform.saveFileDialog({});
    expect(calls).toEqual([
      { command: "save_file_dialog", args: { defaultName: "Fatura A1.pdf", defaultFolder: "documents", filters } },
      { command: "save_file_dialog", args: { defaultName: null, defaultFolder: null, filters: [] } },
    ]);
  });

  it("answers null when the user cancels", async () => {
    const { platform } = recording(async () => null);
    await expect(platform.saveFileDialog({ defaultName: "a.xlsx" })).resolves.toBeNull();
  });

  it("rejects with the host's refusal text", async () => {
    const refusal = "invalid args `defaultName` for command `save_file_dialog`: a file name without a folder is expected";
    const { platform } = recording(() => Promise.reject(refusal));
    await expect(platform.saveFileDialog({ defaultName: "../a.pdf" })).rejects.toBe(refusal);
  });
});

describe("readDocument", () => {
  it("leaves the checks for check_document unless they are asked for in the reply", async () => {
    const { platform, calls } = recording(async () => ({}));
    await platform.readDocument!("/a.xml");
    await platform.readDocument!("/b.xml", "in-reply");
    expect(calls).toEqual([
      { command: "read_document", args: { filePath: "/a.xml", checks: "later" } },
      { command: "read_document", args: { filePath: "/b.xml" } },
    ]);
  });
});
