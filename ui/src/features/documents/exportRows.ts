// Export of list rows: the user picks the file in the native save dialog, then the host reads the
// rows' documents and writes the file (the same writer as the command line's `list`).
import type { Platform } from "../../platform/platform";
import { failureText } from "../../platform/failureText";
import type { DocumentRow } from "./rows";

export type ExportFormat = "csv" | "xlsx";

export interface ExportOutcome {
  error: boolean;
  text: string;
}

const FILTERS: Record<ExportFormat, { name: string; extensions: string[] }> = {
  xlsx: { name: "Excel Çalışma Kitabı", extensions: ["xlsx"] },
  csv: { name: "CSV (virgülle ayrılmış)", extensions: ["csv"] },
};

// null when the user cancelled the dialog.
export async function exportRows(platform: Platform, rows: DocumentRow[], format: ExportFormat): Promise<ExportOutcome | null> {
  if (!platform.exportDocumentList) {
    return { error: true, text: "Dışa aktarma bu pencerede kullanılamıyor" };
  }
  let target: string | null;
  try {
    target = await platform.saveFileDialog({ defaultName: `belgeler.${format}`, defaultFolder: "documents", filters: [FILTERS[format]] });
  } catch (failure) {
    return { error: true, text: `Kayıt penceresi açılamadı: ${failureText(failure)}` };
  }
  if (!target) return null;
  try {
    await platform.exportDocumentList(rows.map((r) => r.filePath), format, target);
  } catch (failure) {
    return { error: true, text: `Dosya yazılamadı: ${failureText(failure)}` };
  }
  return { error: false, text: `${rows.length.toLocaleString("tr-TR")} belge kaydedildi: ${target}` };
}
