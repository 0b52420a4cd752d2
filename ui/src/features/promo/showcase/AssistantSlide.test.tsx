import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { AssistantSlide, caretOn } from "./AssistantSlide";

describe("the assistant's question", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] }));
  afterEach(() => vi.useRealTimers());

  it("blinks its caret on and off every 400 ms of the cycle", () => {
    const cases: Array<[number, boolean]> = [[0, true], [399, true], [400, false], [799, false], [800, true], [1200, false]];
    expect(cases.map(([ms]) => caretOn(ms / 12_000, 12_000))).toEqual(cases.map(([, on]) => on));
  });

  it("blinks the caret with its own clock while it types, then drops it", () => {
    const { container } = render(<AssistantSlide durationMs={12_000} still={false} />);
    const caret = () => container.querySelector(".mock-chat__caret");
    const seen: string[] = [];
    for (let ms = 200; ms < 1_000; ms += 400) {
      act(() => vi.advanceTimersByTime(ms === 200 ? 200 : 400));
      seen.push(caret()?.className ?? "none");
    }
    expect(seen).toEqual(["mock-chat__caret", "mock-chat__caret is-off"]);
    act(() => vi.advanceTimersByTime(0.26 * 12_000));
    expect(caret()).toBeNull();
    expect(container.querySelector(".mock-chat__question")?.textContent).toBe("Geçen ay en kârlı 5 müşterim kimdi?");
  });
});
