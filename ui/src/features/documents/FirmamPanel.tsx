// "Firmam": our own VKN/TCKNs, one or several, which give each document its direction. Kept in
// the per-user store; Enter saves, Escape closes.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { CloseIcon } from "../../shared/theme/icons";
import { isTaxNumber, parseOwnNumbers } from "./accounting";
import { writeOwnNumbers } from "./ownNumbers";

export function FirmamPanel({ own, onClose }: { own: string[]; onClose(): void }) {
  const [text, setText] = useState(own.join(", "));
  const [problem, setProblem] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);

  const save = (e: FormEvent) => {
    e.preventDefault();
    const numbers = parseOwnNumbers(text);
    const wrong = numbers.filter((n) => !isTaxNumber(n));
    if (/[^\d\s,;]/.test(text)) {
      setProblem("Yalnızca rakam, virgül ve boşluk yazın");
      return;
    }
    if (wrong.length) {
      setProblem(`VKN 10, TCKN 11 haneli olmalı: ${wrong.join(", ")}`);
      return;
    }
    if (!writeOwnNumbers(numbers)) setProblem("Kaydedilemedi: numaralar pencere kapanana kadar geçerli");
    else onClose();
  };

  return (
    <form className="doclist-firmam" role="dialog" aria-label="Firmam" onSubmit={save}
      onKeyDown={(e) => { if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); onClose(); } }}>
      <div className="doclist-firmam-head">
        <h3>Firmam</h3>
        <button type="button" aria-label="Kapat" onClick={onClose}><CloseIcon size={12} /></button>
      </div>
      <label>
        VKN / TCKN (birden çok ise virgülle ayırın)
        <input ref={input} className="mono" value={text} inputMode="numeric" aria-label="Firmamın VKN/TCKN numaraları"
          aria-invalid={problem ? true : undefined} onChange={(e) => { setText(e.target.value); setProblem(null); }} />
      </label>
      <p className="doclist-firmam-note">
        Alıcısı (veya teslim alanı) bu numaralardan biri olan belgeler “Gelen”, satıcısı olanlar “Giden” sayılır.
      </p>
      {problem && <p className="doclist-firmam-problem" role="alert">{problem}</p>}
      <div className="doclist-firmam-actions">
        <button type="button" className="outline-button" onClick={onClose}>Vazgeç</button>
        <button type="submit" className="outline-button is-primary">Kaydet</button>
      </div>
    </form>
  );
}
