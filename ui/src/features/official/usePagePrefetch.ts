// The official pages kept per document follow the tabs: the page of the document shown (in
// either view) is made at once, so that "Resmi" finds it ready; a transform still running for a
// document no longer shown is cancelled, and the pages of closed documents are let go.
import { useEffect, useLayoutEffect } from "react";
import { useAppServices } from "../../shared/store/AppProvider";
import type { FileEntry } from "../../shared/store/types";
import type { XsltData } from "../../shared/types/model";
import { officialPagesFor } from "./renderer";

export function useOfficialPagePrefetch(shown: XsltData | null) {
  const { platform } = useAppServices();
  useLayoutEffect(() => {
    const pages = officialPagesFor(platform);
    if (shown) pages.request(shown);
    pages.focus(shown);
  }, [platform, shown]);
}

export function useOpenOfficialPages(files: Record<string, FileEntry>) {
  const { platform } = useAppServices();
  useEffect(() => {
    const open: XsltData[] = [];
    for (const entry of Object.values(files)) if (entry.xsltData) open.push(entry.xsltData);
    officialPagesFor(platform).keepOnly(open);
  }, [platform, files]);
}
