// The opener the promotional elements use: the host's URL opener from the platform bridge,
// then a window of the page's own (see openExternal).
import { useCallback } from "react";
import { useAppServices } from "../../shared/store/AppProvider";
import { openExternal } from "./openExternal";

export function useOpenExternal(): (url: string) => void {
  const { platform } = useAppServices();
  return useCallback((url: string) => void openExternal(url, (u) => platform.openUrl(u)), [platform]);
}
