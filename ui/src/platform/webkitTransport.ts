// Placeholder: the desktop window's transport over WebKit's script message handler.
import type { Transport } from "./transport";

export function createWebkitTransport(): Transport {
  return {
    invoke: () => Promise.reject("Bilinmeyen hata"),
    listen: () => () => {},
  };
}
