// The one small interface between the bridge and whatever carries calls to the host.
// The desktop window supplies a WebKit transport; browser tests install their own
// (see e2e/) as window.__TELVARO_TRANSPORT__ before the page's scripts run.

export type HostEvent = "open-files" | "file-drop";

export interface Transport {
  // Resolves with the host's JSON value; rejects with the host's failure value
  // (a plain string for host errors, exactly as the host sent it).
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  // Subscribes to a host event carrying a list of paths; returns the unsubscribe operation.
  listen(event: HostEvent, callback: (paths: string[]) => void): () => void;
}

declare global {
  interface Window {
    __TELVARO_TRANSPORT__?: Transport;
  }
}
