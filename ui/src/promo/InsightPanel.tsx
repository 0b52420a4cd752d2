// Placeholder for the insight panel in the detailed view's sidebar.
import type { EBelgeDocument } from "../types/model";

export function InsightPanel(_props: { document: EBelgeDocument }) {
  return null;
}
