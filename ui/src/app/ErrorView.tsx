// The main area for a file that could not be read: its name, "Dosya okunamadı" and the message.
import { AlertIcon } from "../shared/theme/icons";
import "./app.css";

export const SUPPORT_EMAIL = "destek@telvaro.example";

export function ErrorView({ error, fileName }: { error: string; fileName: string }) {
  return (
    <div className="error-view">
      <div className="error-card" role="alert">
        <div className="error-head">
          <span className="error-tile"><AlertIcon size={20} /></span>
          <span className="error-head-text">
            <span className="error-file mono" title={fileName}>{fileName}</span>
            <span className="error-title">Dosya okunamadı</span>
          </span>
        </div>
        <p className="error-message">{error}</p>
        <p className="error-help">
          Başka bir dosya deneyin. Sorun devam ederse{" "}
          <a href={`mailto:${SUPPORT_EMAIL}`}>{SUPPORT_EMAIL}</a> adresine ulaşın.
        </p>
      </div>
    </div>
  );
}
