import { describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { useAppContext } from "./AppProvider";

function Reader() {
  useAppContext();
  return null;
}

describe("useAppContext", () => {
  it("fails outside a provider with the exact message", () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Reader />)).toThrow("useAppContext must be used within an AppProvider");
    quiet.mockRestore();
  });
});
