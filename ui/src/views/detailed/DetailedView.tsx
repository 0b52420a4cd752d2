// Placeholder until the detailed view lands: shows the document's number and type.
import type { FileEntry } from "../../store/types";

export function DetailedView({ entry }: { entry: FileEntry }) {
  const doc = entry.document;
  if (!doc) return null;
  return (
    <div data-testid="detailed-placeholder" style={{ padding: 24 }}>
      <div>{doc.document_type}</div>
      <div>{doc.id}</div>
    </div>
  );
}
