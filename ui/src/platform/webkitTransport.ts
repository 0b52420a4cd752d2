// The desktop window's transport: calls go to the host through WebKit's script message handler
// "telvaro" as a JSON text {cmd, args}; the host always answers with a JSON text {ok, value}, so
// a host failure rejects with the host's own failure value (a plain string), never with
// WebKit's error object. Host events arrive as the window event "telvaro-host-event".
import type { HostEvent, Transport } from "./transport";

interface ScriptMessageHandler {
  postMessage(message: string): Promise<unknown>;
}

interface HostReply {
  ok: boolean;
  value: unknown;
}

interface HostEventDetail {
  event: HostEvent;
  paths: unknown;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ScriptMessageHandler | undefined> };
  }
}

const HOST_EVENT = "telvaro-host-event";
const UNREACHABLE = "Host bridge is not available";

function handler(): ScriptMessageHandler | undefined {
  return window.webkit?.messageHandlers?.telvaro;
}

function isPathList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === "string");
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function createWebkitTransport(): Transport {
  const listeners = new Map<HostEvent, Set<(paths: string[]) => void>>();
  // "open-files" that came while nobody listened (a brief gap between unsubscribe and
  // subscribe, as when the layout remounts) wait for the next listener: each path once.
  const waitingOpenFiles: string[][] = [];

  async function invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    const bridge = handler();
    if (!bridge) throw UNREACHABLE;
    let raw: unknown;
    try {
      raw = await bridge.postMessage(JSON.stringify({ cmd: command, args }));
    } catch (error) {
      throw failureText(error);
    }
    let reply: HostReply;
    try {
      reply = JSON.parse(String(raw)) as HostReply;
    } catch {
      throw "Invalid reply from host";
    }
    if (reply.ok) return reply.value;
    throw reply.value;
  }

  function tellHost(command: "listen_event" | "unlisten_event", event: HostEvent) {
    invoke(command, { event }).catch(() => {});
  }

  window.addEventListener(HOST_EVENT, (raw) => {
    const { event, paths } = (raw as CustomEvent<HostEventDetail>).detail ?? {};
    if ((event !== "open-files" && event !== "file-drop") || !isPathList(paths)) return;
    const current = listeners.get(event);
    if (!current || current.size === 0) {
      if (event === "open-files") waitingOpenFiles.push(paths);
      return;
    }
    for (const callback of [...current]) callback(paths);
  });

  function listen(event: HostEvent, callback: (paths: string[]) => void): () => void {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const first = set.size === 0;
    set.add(callback);
    if (first) tellHost("listen_event", event);
    if (event === "open-files") {
      for (const paths of waitingOpenFiles.splice(0)) callback(paths);
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      const current = listeners.get(event);
      if (!current) return;
      current.delete(callback);
      if (current.size === 0) tellHost("unlisten_event", event);
    };
  }

  return { invoke, listen };
}
