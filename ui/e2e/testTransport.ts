// The test transport, installed in the page before its scripts run. Each invoke goes to the
// exposed binding `__telvaroHost` (answered by the harness); host failures reject with the
// failure value exactly as the host sent it. Events are emitted by the harness through
// `__telvaroEmit`. This file is only ever loaded by the browser tests.

export function installTestTransport() {
  type Callback = (paths: string[]) => void;
  const w = window as unknown as Record<string, unknown>;
  const listeners: Record<string, Set<Callback>> = { "open-files": new Set(), "file-drop": new Set() };
  type Reply = { ok: boolean; value: unknown };
  type Host = (cmd: string, args: unknown) => Promise<Reply | string>;
  // The host's replies come as the text it wrote (parsed here, as the window's transport does);
  // the harness's own answers as values.
  const host = (cmd: string, args: unknown): Promise<Reply> =>
    (w.__telvaroHost as Host)(cmd, args).then((r) => (typeof r === "string" ? (JSON.parse(r) as Reply) : r));
  w.__TELVARO_TRANSPORT__ = {
    invoke: (cmd: string, args: Record<string, unknown>) =>
      host(cmd, args).then((reply) => (reply.ok ? reply.value : Promise.reject(reply.value))),
    listen(event: string, callback: Callback) {
      listeners[event]?.add(callback);
      return () => void listeners[event]?.delete(callback);
    },
  };
  w.__telvaroEmit = (event: string, paths: string[]) => {
    for (const callback of [...(listeners[event] ?? [])]) callback(paths);
    return listeners[event]?.size ?? 0;
  };
  w.__telvaroListeners = (event: string) => listeners[event]?.size ?? 0;
}
