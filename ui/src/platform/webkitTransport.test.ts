// The page side of the desktop bridge against a stand-in for WebKit's message handler.
import { afterEach, describe, expect, it } from "vitest";
import { createWebkitTransport } from "./webkitTransport";

type Answer = (message: { cmd: string; args: Record<string, unknown> }) => Promise<unknown>;

function installHandler(answer: Answer) {
  const posted: { cmd: string; args: Record<string, unknown> }[] = [];
  window.webkit = {
    messageHandlers: {
      telvaro: {
        postMessage: (text: string) => {
          const message = JSON.parse(text);
          posted.push(message);
          return answer(message);
        },
      },
    },
  };
  return posted;
}

const reply = (ok: boolean, value: unknown) => Promise.resolve(JSON.stringify({ ok, value }));
const hostEvent = (event: string, paths: unknown) =>
  window.dispatchEvent(new CustomEvent("telvaro-host-event", { detail: { event, paths } }));
const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => {
  delete window.webkit;
});

describe("invoke", () => {
  it("resolves with the host's value, null included", async () => {
    installHandler(({ cmd }) => reply(true, cmd === "extract_xslt" ? null : { id: "A1" }));
    const transport = createWebkitTransport();
    await expect(transport.invoke("parse_ebelge", { filePath: "/a.xml" })).resolves.toEqual({ id: "A1" });
    await expect(transport.invoke("extract_xslt", { filePath: "/a.xml" })).resolves.toBeNull();
  });

  it("rejects with the host's failure text itself, not an Error", async () => {
    installHandler(() => reply(false, "[EMPTY_FILE] File is empty"));
    const failure = await createWebkitTransport().invoke("parse_ebelge", { filePath: "/e.xml" }).catch((e) => e);
    expect(failure).toBe("[EMPTY_FILE] File is empty");
  });

  it("turns WebKit's own error into a text", async () => {
    installHandler(() => Promise.reject(new Error("handler gone")));
    await expect(createWebkitTransport().invoke("validate_xml", { filePath: "/a.xml" })).rejects.toBe("handler gone");
  });

  it("sends the command and its arguments as JSON", async () => {
    const posted = installHandler(() => reply(true, null));
    await createWebkitTransport().invoke("open_url", { url: "https://telvaro.example/" });
    expect(posted).toEqual([{ cmd: "open_url", args: { url: "https://telvaro.example/" } }]);
  });

  it("fails with a text when there is no host", async () => {
    await expect(createWebkitTransport().invoke("parse_ebelge", { filePath: "/a.xml" })).rejects.toBeTypeOf("string");
  });
});

describe("listen", () => {
  it("tells the host on the first subscription and the last unsubscription", async () => {
    const posted = installHandler(() => reply(true, null));
    const transport = createWebkitTransport();
    const offA = transport.listen("open-files", () => {});
    const offB = transport.listen("open-files", () => {});
    offA();
    offA();
    offB();
    await flush();
    expect(posted.map((m) => `${m.cmd} ${m.args.event}`)).toEqual(["listen_event open-files", "unlisten_event open-files"]);
  });

  it("hands paths to listeners of their event only, and ignores malformed payloads", () => {
    installHandler(() => reply(true, null));
    const transport = createWebkitTransport();
    const drops: string[][] = [];
    const opens: string[][] = [];
    transport.listen("file-drop", (p) => drops.push(p));
    transport.listen("open-files", (p) => opens.push(p));
    hostEvent("file-drop", ["/a.xml", "/b.zip"]);
    hostEvent("open-files", ["/c.xml"]);
    hostEvent("open-files", "not a list");
    hostEvent("open-files", [1, 2]);
    expect(drops).toEqual([["/a.xml", "/b.zip"]]);
    expect(opens).toEqual([["/c.xml"]]);
  });

  it("keeps open-files that arrive between subscriptions for the next listener, once", () => {
    installHandler(() => reply(true, null));
    const transport = createWebkitTransport();
    transport.listen("open-files", () => {})();
    hostEvent("open-files", ["/late.xml"]);
    hostEvent("file-drop", ["/dropped.xml"]);
    const first: string[][] = [];
    const second: string[][] = [];
    transport.listen("open-files", (p) => first.push(p));
    transport.listen("open-files", (p) => second.push(p));
    expect(first).toEqual([["/late.xml"]]);
    expect(second).toEqual([]);
  });
});
