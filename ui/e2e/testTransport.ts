// The test transport, installed in the page before its scripts run. Each invoke goes to the
// exposed binding `__telvaroHost` (answered by the harness); host failures reject with the
// failure value exactly as the host sent it. Events are emitted by the harness through
// `__telvaroEmit`. This file is only ever loaded by the browser tests.

export function installTestTransport() {
  type Callback = (paths: string[]) => void;
  const w = window as unknown as Record<string, unknown>;
  const listeners: Record<string, Set<Callback>> = { "open-files": new Set(), "file-drop": new Set() };
  type Host = (cmd: string, args: unknown) => Promise<{ ok: boolean; value: unknown }>;
  const host: Host = (cmd, args) => (w.__telvaroHost as Host)(cmd, args);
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
