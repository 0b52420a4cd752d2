// Placeholder for the call-to-action slots; the promotions fill it.
export type CtaLocation = "header-bottom" | "status-strip" | "document-end";

export function CtaSlot(_props: { location: CtaLocation }) {
  return null;
}
