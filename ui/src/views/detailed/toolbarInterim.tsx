// Interim stand-ins for the shared view toolbar and search bar, used until the shared ones land.
import { useEffect, useRef } from "react";

export function ViewToolbar({ onSearch }: { onSearch: () => void }) {
  return (
    <div className="dv-interim-toolbar">
      <button type="button" title="Ara (Ctrl+F)" onClick={onSearch}>
        Ara
      </button>
    </div>
  );
}

export interface SearchBarProps {
  isOpen: boolean;
  query: string;
  totalMatches: number;
  currentIndex: number;
  onQueryChange: (text: string) => void;
  onNext: () => void;
  onPrev: () => void;
  onClose: () => void;
}

export function SearchBar(props: SearchBarProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (props.isOpen) input.current?.select();
  }, [props.isOpen]);
  if (!props.isOpen) return null;
  return (
    <div className="dv-interim-searchbar" role="search">
      <input
        ref={input}
        placeholder="Belge içinde ara…"
        value={props.query}
        onChange={(e) => props.onQueryChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            props.onClose();
          } else if (e.key === "Enter") {
            e.preventDefault();
            if (e.shiftKey) props.onPrev();
            else props.onNext();
          }
        }}
      />
      {props.query && (
        <span data-testid="search-counter">
          {props.totalMatches > 0 ? `${props.currentIndex + 1} / ${props.totalMatches}` : "0"}
        </span>
      )}
      <button type="button" title="Önceki (Shift+Enter)" disabled={props.totalMatches === 0} onClick={props.onPrev}>↑</button>
      <button type="button" title="Sonraki (Enter)" disabled={props.totalMatches === 0} onClick={props.onNext}>↓</button>
      <button type="button" title="Kapat (Esc)" onClick={props.onClose}>×</button>
    </div>
  );
}
