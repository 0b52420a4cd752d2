// Renders components inside a real store, with a stub bridge and file handler; the test reads
// the store's state after each interaction.
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { vi } from "vitest";
import type { FileHandler } from "../shared/store/fileHandler";
import type { Platform } from "../platform/platform";
import { AppProvider, useAppState } from "../shared/store/AppProvider";
import { appReducer, initialState } from "../shared/store/reducer";
import type { Action, AppState } from "../shared/store/types";

export function stubPlatform(): Platform {
  return {
    validateXml: vi.fn(),
    parseEBelge: vi.fn(),
    extractXslt: vi.fn(),
    extractFromZip: vi.fn(),
    verifySignature: vi.fn(),
    transformXslt: vi.fn(),
    cancelTransform: vi.fn(async () => {}),
    settlePage: vi.fn(async () => Promise.reject("no settling here")),
    openFilePicker: vi.fn(async () => null),
    saveFileDialog: vi.fn(async () => null),
    printPage: vi.fn(async () => null),
    listenFileDrop: vi.fn(() => () => {}),
    listenOpenFiles: vi.fn(() => () => {}),
    openUrl: vi.fn(async () => {}),
    toggleMaximize: vi.fn(async () => {}),
  };
}

export function stateAfter(actions: Action[], from: AppState = initialState): AppState {
  return actions.reduce(appReducer, from);
}

export function renderWithStore(
  ui: ReactNode,
  opts: { state?: AppState; platform?: Platform; fileHandler?: Partial<FileHandler> } = {},
) {
  const platform = opts.platform ?? stubPlatform();
  const fileHandler: FileHandler = {
    openFiles: vi.fn(async () => {}),
    openFilePicker: vi.fn(async () => {}),
    ...opts.fileHandler,
  };
  const seen: { state: AppState } = { state: opts.state ?? initialState };
  function Probe() {
    seen.state = useAppState();
    return null;
  }
  const result = render(
    <AppProvider platform={platform} fileHandler={fileHandler} initial={opts.state}>
      <Probe />
      {ui}
    </AppProvider>,
  );
  return { ...result, platform, fileHandler, state: () => seen.state };
}
