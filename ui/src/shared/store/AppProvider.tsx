// The interface store's provider: one state, its dispatch, and the services (file handler and
// host bridge), each in a context of its own. A component that only dispatches or only calls the
// host reads `useAppDispatch` or `useAppServices` and is not drawn again when the state changes.
import { createContext, useContext, useMemo, useReducer, type ReactNode } from "react";
import type { Platform } from "../../platform/platform";
import type { FileHandler } from "./fileHandler";
import { appReducer, initialState } from "./reducer";
import type { AppState, Dispatch } from "./types";

export interface AppServices {
  fileHandler: FileHandler;
  platform: Platform;
}

const StateContext = createContext<AppState | null>(null);
const DispatchContext = createContext<Dispatch | null>(null);
const ServicesContext = createContext<AppServices | null>(null);

export function AppProvider(props: {
  fileHandler: FileHandler;
  platform: Platform;
  initial?: AppState;
  children: ReactNode;
}) {
  const { fileHandler, platform, initial, children } = props;
  const [state, dispatch] = useReducer(appReducer, initial ?? initialState);
  const services = useMemo(() => ({ fileHandler, platform }), [fileHandler, platform]);
  return (
    <ServicesContext.Provider value={services}>
      <DispatchContext.Provider value={dispatch}>
        <StateContext.Provider value={state}>{children}</StateContext.Provider>
      </DispatchContext.Provider>
    </ServicesContext.Provider>
  );
}

function required<T>(value: T | null, hook: string): T {
  if (value === null) throw new Error(`${hook} must be used within an AppProvider`);
  return value;
}

export function useAppState(): AppState {
  return required(useContext(StateContext), "useAppState");
}

export function useAppDispatch(): Dispatch {
  return required(useContext(DispatchContext), "useAppDispatch");
}

export function useAppServices(): AppServices {
  return required(useContext(ServicesContext), "useAppServices");
}

// The active file entry, if any.
export function useActiveEntry() {
  const state = useAppState();
  return state.activeTabId ? state.files[state.activeTabId] ?? null : null;
}
