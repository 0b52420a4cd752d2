// How a failure becomes the text a tab shows. Host failures arrive as texts (the host's error
// text, "[CODE] message"); exceptions raised inside the interface arrive as Error objects.

export const UNKNOWN_ERROR = "Bilinmeyen hata";

export function isInterfaceException(failure: unknown): failure is Error {
  return failure instanceof Error;
}

// The message of an interface exception, the text of a host failure, else "Bilinmeyen hata".
export function failureText(failure: unknown): string {
  if (isInterfaceException(failure)) return failure.message || UNKNOWN_ERROR;
  if (typeof failure === "string" && failure !== "") return failure;
  return UNKNOWN_ERROR;
}

// The last component of a path: the text after the last "/" or "\\", the whole path if none.
export function fileNameOf(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? path : path.slice(cut + 1);
}
