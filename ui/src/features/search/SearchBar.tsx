// The floating search bar shared by both document views. It holds no search state: the view
// hands it its search (the query, the match counts and the moves). It floats 12px below the top of its
// nearest positioned ancestor, so a view places it inside its own `position: relative` area.
import { useEffect, useRef, type KeyboardEvent } from "react";
import { ChevronDownIcon, ChevronUpIcon, CloseIcon, SearchIcon } from "../../shared/theme/icons";
import type { ViewSearch } from "./viewSearch";
import "./searchBar.css";

export interface SearchBarProps {
  search: ViewSearch;
}

// "current / total", or "0" when nothing matches.
export function searchCounterText(currentIndex: number, totalMatches: number): string {
  return totalMatches > 0 ? `${currentIndex + 1} / ${totalMatches}` : "0";
}

export function SearchBar({ search }: SearchBarProps) {
  const { isOpen, query, totalMatches, currentIndex, setQuery, nextMatch, prevMatch, close } = search;
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (isOpen && input.current) {
      input.current.focus();
      input.current.select();
    }
  }, [isOpen]);

  if (!isOpen) return null;

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Escape") {
      e.preventDefault();
      close();
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (e.shiftKey) prevMatch();
      else nextMatch();
    }
  };
  const noMatches = totalMatches === 0;

  return (
    <div className="search-bar-layer">
      <div className="search-bar" role="search">
        <SearchIcon size={14} className="search-bar-icon" />
        <input
          ref={input}
          className="search-bar-input"
          type="text"
          placeholder="Belge içinde ara…"
          aria-label="Belge içinde ara"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={onKeyDown}
          spellCheck={false}
        />
        {query !== "" && (
          <span className="search-bar-counter mono tabular" aria-live="polite">
            {searchCounterText(currentIndex, totalMatches)}
          </span>
        )}
        <span className="search-bar-divider" />
        <button type="button" className="search-bar-button" title="Önceki (Shift+Enter)" aria-label="Önceki"
          disabled={noMatches} onClick={prevMatch}>
          <ChevronUpIcon size={14} />
        </button>
        <button type="button" className="search-bar-button" title="Sonraki (Enter)" aria-label="Sonraki"
          disabled={noMatches} onClick={nextMatch}>
          <ChevronDownIcon size={14} />
        </button>
        <button type="button" className="search-bar-button" title="Kapat (Esc)" aria-label="Kapat" onClick={close}>
          <CloseIcon size={14} />
        </button>
      </div>
    </div>
  );
}
