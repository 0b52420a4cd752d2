// Renders the detailed view of a model for component tests.
import { render } from "@testing-library/react";
import type { EBelgeDocument } from "../../types/model";
import { DetailedDocument } from "./DetailedView";

export function renderDocument(document: EBelgeDocument) {
  return render(<DetailedDocument document={document} />);
}
