// "Ekler": a document's attachments (not its stylesheet) with name, type, size and description.
// "Aç" hands one to the system's default application (the host writes it to the private folder
// first and never runs it); "Kaydet" asks where with the native save dialog. Bytes that are not
// what they are declared as are warned about and offered only to "Kaydet"; images show inline.
import { useEffect, useState } from "react";
import type { AttachmentInfo } from "../../shared/types/model";
import { useAppServices } from "../../shared/store/AppProvider";
import { SectionCard } from "../../shared/primitives";
import "./attachments.css";

export const BROKEN_ATTACHMENT = "Ek bozuk";
export const MISMATCH_WARNING = "Dosyanın içeriği bildirilen türüyle uyuşmuyor; güvenlik için açılmaz, yalnızca kaydedilebilir.";

const IMAGE_KINDS = new Set(["png", "jpeg", "gif", "webp", "bmp"]);
const MIME_OF: Record<string, string> = { png: "image/png", jpeg: "image/jpeg", gif: "image/gif", webp: "image/webp", bmp: "image/bmp" };

/** "1,5 MB", "12 KB", "830 bayt". */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} bayt`;
  const units = ["KB", "MB", "GB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value.toLocaleString("tr-TR", { maximumFractionDigits: value < 10 ? 1 : 0 })} ${units[unit]}`;
}

function InlineImage({ filePath, attachment }: { filePath: string; attachment: AttachmentInfo }) {
  const { platform } = useAppServices();
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    platform.attachmentImage?.(filePath, attachment.index).then(
      (image) => live && image?.base64 && setSrc(`data:${MIME_OF[image.kind] ?? "image/png"};base64,${image.base64}`),
      () => undefined,
    );
    return () => void (live = false);
  }, [platform, filePath, attachment.index]);
  if (!src) return null;
  return <img className="att-image" src={src} alt={attachment.file_name} data-testid="attachment-image" />;
}

function AttachmentRow({ filePath, attachment }: { filePath: string; attachment: AttachmentInfo }) {
  const { platform } = useAppServices();
  const [message, setMessage] = useState<string | null>(null);
  const mismatch = !attachment.broken && !attachment.openable;
  const open = async () => {
    setMessage(null);
    try {
      await platform.openAttachment?.(filePath, attachment.index);
    } catch (failure) {
      setMessage(typeof failure === "string" ? failure : "Ek açılamadı");
    }
  };
  const save = async () => {
    setMessage(null);
    try {
      const target = await platform.saveFileDialog({ defaultName: attachment.file_name, defaultFolder: "documents" });
      if (!target) return;
      await platform.saveAttachment?.(filePath, attachment.index, target);
      setMessage(`Kaydedildi: ${target}`);
    } catch (failure) {
      setMessage(typeof failure === "string" ? failure : "Ek kaydedilemedi");
    }
  };
  return (
    <li className="att-item" data-testid="attachment" data-broken={attachment.broken || undefined}>
      <div className="att-head">
        <span className="att-name">{attachment.file_name || "(adsız)"}</span>
        <span className="att-meta">
          {[attachment.mime_code || attachment.document_type, attachment.broken ? null : sizeText(attachment.size)]
            .filter(Boolean)
            .join(" · ")}
        </span>
        <span className="att-actions">
          {attachment.broken ? (
            <span className="att-broken" data-testid="attachment-broken">{BROKEN_ATTACHMENT}</span>
          ) : (
            <>
              {attachment.openable && (
                <button type="button" className="att-button" onClick={open} data-testid="attachment-open">Aç</button>
              )}
              <button type="button" className="att-button" onClick={save} data-testid="attachment-save">Kaydet</button>
            </>
          )}
        </span>
      </div>
      {attachment.description && <div className="att-desc">{attachment.description}</div>}
      {mismatch && (
        <div className="att-warning" role="alert" data-testid="attachment-warning">{MISMATCH_WARNING}</div>
      )}
      {message && <div className="att-message">{message}</div>}
      {attachment.openable && IMAGE_KINDS.has(attachment.sniffed) && <InlineImage filePath={filePath} attachment={attachment} />}
    </li>
  );
}

export function AttachmentsCard({ filePath, attachments }: { filePath: string; attachments: AttachmentInfo[] }) {
  if (attachments.length === 0) return null;
  return (
    <SectionCard title="Ekler" data-testid="attachments">
      <ul className="att-list">
        {attachments.map((a) => (
          <AttachmentRow key={a.index} filePath={filePath} attachment={a} />
        ))}
      </ul>
    </SectionCard>
  );
}
