// Placeholder until the official view lands.
import type { XsltData } from "../../types/model";

export function OfficialView({ xsltData }: { xsltData: XsltData }) {
  return <div data-testid="official-placeholder">{xsltData.raw_xml.length}</div>;
}
