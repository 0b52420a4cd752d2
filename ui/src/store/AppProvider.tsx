// The interface store's provider: one state, its dispatch, the file handler and the host bridge.
import { createContext, useContext, useMemo, useReducer, type ReactNode } from "react";
import type { Platform } from "../platform/platform";
import type { FileHandler } from "../platform/fileHandler";
import { appReducer, initialState } from "./reducer";
import type { AppState, Dispatch } from "./types";

export interface AppContextValue {
  state: AppState;
  dispatch: Dispatch;
  fileHandler: FileHandler;
  platform: Platform;
}

const AppContext = createContext<AppContextValue | null>(null);

export function AppProvider(props: {
  fileHandler: FileHandler;
  platform: Platform;
  initial?: AppState;
  children: ReactNode;
}) {
  const { fileHandler, platform, initial, children } = props;
  const [state, dispatch] = useReducer(appReducer, initial ?? initialState);
  const value = useMemo(() => ({ state, dispatch, fileHandler, platform }), [state, fileHandler, platform]);
  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}

export function useAppContext(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error("useAppContext must be used within an AppProvider");
  return value;
}

// The active file entry, if any.
export function useActiveEntry() {
  const { state } = useAppContext();
  return state.activeTabId ? state.files[state.activeTabId] ?? null : null;
}
