// Installs the keyboard shortcuts and the drag counter on the window while the layout is shown.
import { useEffect, useRef } from "react";
import { useAppDispatch, useAppServices, useAppState } from "../../shared/store/AppProvider";
import { createDragCounter, installDragCounter } from "./dragCounter";
import { shortcutEffect } from "./shortcuts";

export function useWindowInput() {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const { fileHandler } = useAppServices();
  // The listeners are installed once; they read the latest state through this ref.
  const latest = useRef(state);
  latest.current = state;

  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      const effect = shortcutEffect(e, latest.current);
      if (effect === null) return;
      e.preventDefault();
      if (effect === "suppress") return;
      switch (effect.kind) {
        case "open-picker":
          void fileHandler.openFilePicker(dispatch);
          break;
        case "close-tab":
          dispatch({ type: "CLOSE_TAB", payload: { id: effect.id } });
          break;
        case "activate-tab":
          dispatch({ type: "SET_ACTIVE_TAB", payload: { id: effect.id } });
          break;
        case "toggle-list":
          dispatch({ type: "SET_LIST_OPEN", payload: { isListOpen: !latest.current.isListOpen } });
          break;
        case "print":
          document.dispatchEvent(new Event("print-request"));
          break;
        case "save-pdf":
          document.dispatchEvent(new Event("save-pdf-request"));
          break;
        case "open-search":
          document.dispatchEvent(new Event("open-search"));
          break;
      }
    };
    window.addEventListener("keydown", onKeyDown);
    const counter = createDragCounter((isDropActive) =>
      dispatch({ type: "SET_DROP_ACTIVE", payload: { isDropActive } }));
    const removeDrag = installDragCounter(window, counter);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      removeDrag();
    };
  }, [dispatch, fileHandler]);
}
