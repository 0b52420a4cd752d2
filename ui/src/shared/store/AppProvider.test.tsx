import { describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { useEffect } from "react";
import { stubPlatform } from "../../test/renderWithStore";
import type { FileHandler } from "./fileHandler";
import { AppProvider, useAppDispatch, useAppServices, useAppState } from "./AppProvider";
import type { Dispatch } from "./types";

describe("the store's hooks outside a provider", () => {
  it.each([
    ["useAppState", useAppState],
    ["useAppDispatch", useAppDispatch],
    ["useAppServices", useAppServices],
  ] as const)("%s fails with a message naming itself", (name, hook) => {
    function Reader() {
      hook();
      return null;
    }
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Reader />)).toThrow(`${name} must be used within an AppProvider`);
    quiet.mockRestore();
  });
});

describe("the store's contexts", () => {
  it("a state change redraws the state's readers only, not those that dispatch or use the services", () => {
    const renders = { dispatchOnly: 0, servicesOnly: 0, stateReader: 0 };
    let send: Dispatch = () => {};
    function DispatchOnly() {
      renders.dispatchOnly++;
      const dispatch = useAppDispatch();
      useEffect(() => {
        send = dispatch;
      }, [dispatch]);
      return null;
    }
    function ServicesOnly() {
      renders.servicesOnly++;
      useAppServices();
      return null;
    }
    function StateReader() {
      renders.stateReader++;
      return <output>{useAppState().tabOrder.join(",")}</output>;
    }
    const fileHandler: FileHandler = { openFiles: vi.fn(async () => {}), openFilePicker: vi.fn(async () => {}) };
    const view = render(
      <AppProvider platform={stubPlatform()} fileHandler={fileHandler}>
        <DispatchOnly />
        <ServicesOnly />
        <StateReader />
      </AppProvider>,
    );
    act(() => send({ type: "FILE_LOADING", payload: { id: "a", filePath: "/a.xml", fileName: "a.xml" } }));
    act(() => send({ type: "SET_VIEW", payload: { viewMode: "structured" } }));
    act(() => send({ type: "SET_DROP_ACTIVE", payload: { isDropActive: true } }));

    expect(view.container.querySelector("output")?.textContent).toBe("a");
    expect(renders).toEqual({ dispatchOnly: 1, servicesOnly: 1, stateReader: 4 });
  });
});
