// Opening one of the maker's web pages: the host's URL opener first, a new browser window
// of the page's own second, and a failure of both is ignored (the page goes on as it was).

export type HostUrlOpener = (url: string) => Promise<void>;

export async function openExternal(url: string, hostOpen: HostUrlOpener | null | undefined): Promise<void> {
  if (hostOpen) {
    try {
      await hostOpen(url);
      return;
    } catch {
      // fall through to a window of the page's own
    }
  }
  try {
    window.open(url, "_blank", "noopener");
  } catch {
    // nothing else to try
  }
}
