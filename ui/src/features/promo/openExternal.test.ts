import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { openExternal } from "./openExternal";

describe("openExternal", () => {
  let open: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    open = vi.fn(() => null);
    vi.stubGlobal("open", open);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("asks the host and opens no window of its own when the host succeeds", async () => {
    const host = vi.fn(async () => {});
    await openExternal("https://a.example/", host);
    expect(host).toHaveBeenCalledWith("https://a.example/");
    expect(open).not.toHaveBeenCalled();
  });

  it("falls back to a new window when the host fails", async () => {
    await openExternal("https://a.example/", () => Promise.reject("[IO_ERROR] no browser"));
    expect(open).toHaveBeenCalledWith("https://a.example/", "_blank", "noopener");
  });

  it("ignores a failure of the fallback as well", async () => {
    open.mockImplementation(() => {
      throw new Error("blocked");
    });
    await expect(openExternal("https://a.example/", () => Promise.reject("x"))).resolves.toBeUndefined();
  });
});
