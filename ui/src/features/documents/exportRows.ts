// Export of list rows: the user picks the file in the native save dialog, then the host reads the
// rows' documents and writes the file (the same writer as the command line's `list`).
import type { Platform } from "../../platform/platform";
import { failureText } from "../../platform/failureText";
import type { DocumentRow } from "./rows";

// A workbook holds both sheets ("Belgeler", "Kalemler"); a CSV one of them.
export type ExportFormat = "csv" | "xlsx" | "lines-csv";

export interface ExportOutcome {
  error: boolean;
  text: string;
}

const FILTERS: Record<ExportFormat, { name: string; extensions: string[] }> = {
  xlsx: { name: "Excel Çalışma Kitabı", extensions: ["xlsx"] },
  csv: { name: "CSV (virgülle ayrılmış)", extensions: ["csv"] },
  "lines-csv": { name: "CSV (virgülle ayrılmış)", extensions: ["csv"] },
};

const DEFAULT_NAMES: Record<ExportFormat, string> = { xlsx: "belgeler.xlsx", csv: "belgeler.csv", "lines-csv": "kalemler.csv" };

// null when the user cancelled the dialog.
// `own`: our VKN/TCKNs, so that the file has the direction the list shows.
export async function exportRows(
  platform: Platform, rows: DocumentRow[], format: ExportFormat, own: readonly string[] = [],
): Promise<ExportOutcome | null> {
  if (!platform.exportDocumentList) {
    return { error: true, text: "Dışa aktarma bu pencerede kullanılamıyor" };
  }
  let target: string | null;
  try {
    target = await platform.saveFileDialog({ defaultName: DEFAULT_NAMES[format], defaultFolder: "documents", filters: [FILTERS[format]] });
  } catch (failure) {
    return { error: true, text: `Kayıt penceresi açılamadı: ${failureText(failure)}` };
  }
  if (!target) return null;
  try {
    const paths = rows.map((r) => r.filePath);
    const options = { ...(own.length ? { own: [...own] } : {}), ...(format === "lines-csv" ? { sheet: "lines" as const } : {}) };
    if (Object.keys(options).length) await platform.exportDocumentList(paths, format === "xlsx" ? "xlsx" : "csv", target, options);
    else await platform.exportDocumentList(paths, format === "xlsx" ? "xlsx" : "csv", target);
  } catch (failure) {
    return { error: true, text: `Dosya yazılamadı: ${failureText(failure)}` };
  }
  return { error: false, text: `${rows.length.toLocaleString("tr-TR")} belge kaydedildi: ${target}` };
}
