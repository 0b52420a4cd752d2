// The opener the promotional elements use: the host's URL opener from the platform bridge,
// then a window of the page's own (see openExternal).
import { useCallback } from "react";
import { openExternal, type HostUrlOpener } from "./openExternal";

// Until the bridge is available from the store context the page falls back to its own window.
function useHostUrlOpener(): HostUrlOpener | undefined {
  return undefined;
}

export function useOpenExternal(): (url: string) => void {
  const hostOpen = useHostUrlOpener();
  return useCallback((url: string) => void openExternal(url, hostOpen), [hostOpen]);
}
