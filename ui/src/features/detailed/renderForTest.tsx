// Renders the detailed view of a model inside a real store, as the app layout shows it.
import type { EBelgeDocument } from "../../shared/types/model";
import { renderWithStore } from "../../test/renderWithStore";
import { DetailedDocument } from "./DetailedView";

export function renderDocument(document: EBelgeDocument) {
  return renderWithStore(<DetailedDocument document={document} />);
}
