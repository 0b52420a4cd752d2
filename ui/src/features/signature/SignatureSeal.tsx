// The small seal that shows a document's signature verdict: in its tab and above both views.
import type { SignatureCheck } from "../../shared/store/types";
import { verdictWords } from "./verdict";
import "./signature.css";

export function SignatureSeal({ check, label = false }: { check: SignatureCheck; label?: boolean }) {
  const words = verdictWords(check);
  const title = words.detail ? `${words.title}. ${words.detail}` : words.title;
  return (
    <span
      className={`sig-seal sig-seal--${words.tone}${label ? " sig-seal--label" : ""}`}
      data-testid="signature-seal"
      data-tone={words.tone}
      title={title}
      aria-label={title}
      role="img"
    >
      <svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true">
        <path d="M8 1 2.5 3.2v4.1c0 3.4 2.3 6.3 5.5 7.2 3.2-.9 5.5-3.8 5.5-7.2V3.2z" fill="currentColor" />
        {words.tone === "green" && <path d="m5.3 8 1.9 1.9 3.6-3.8" stroke="#fff" strokeWidth="1.6" fill="none" />}
        {words.tone === "red" && <path d="m5.8 5.8 4.4 4.4m0-4.4-4.4 4.4" stroke="#fff" strokeWidth="1.6" />}
        {words.tone === "amber" && <path d="M8 4.6v4M8 10.4v1" stroke="#fff" strokeWidth="1.6" />}
      </svg>
      {label && <span className="sig-seal__text">{words.short}</span>}
    </span>
  );
}
