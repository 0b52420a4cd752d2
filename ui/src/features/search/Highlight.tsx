// The highlight piece: draws one searchable text with its occurrences of the query marked, and
// registers its match count under its section key.
import { memo, useEffect, useMemo, useRef } from "react";
import { splitMatches } from "./match";
import { useHighlight } from "./SearchProvider";
import "./search.css";

export interface HighlightProps {
  text: string;
  sectionKey: string;
  lineIndex?: number | null;
  /**
   * The text is one of the provider's `sources`, already counted there whether drawn or not;
   * the piece then only draws its marks.
   */
  precounted?: boolean;
}

export const Highlight = memo(function Highlight({ text, sectionKey, lineIndex = null, precounted = false }: HighlightProps) {
  const { query, currentMatchId, registerMatches, unregisterMatches } = useHighlight();
  const pieces = useMemo(() => splitMatches(text, query), [text, query]);
  const count = useMemo(() => pieces.filter((p) => p.match !== undefined).length, [pieces]);

  useEffect(() => {
    if (precounted) return;
    registerMatches(sectionKey, count, lineIndex);
  }, [precounted, registerMatches, sectionKey, count, lineIndex]);

  useEffect(() => {
    if (precounted) return;
    return () => unregisterMatches(sectionKey);
  }, [precounted, unregisterMatches, sectionKey]);

  const prefix = `${sectionKey}:`;
  const holdsCurrent = count > 0 && currentMatchId !== null && currentMatchId.startsWith(prefix);
  const wrapper = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (!holdsCurrent) return;
    const mark = wrapper.current?.querySelector<HTMLElement>("mark.search-highlight-current");
    mark?.scrollIntoView?.({ block: "nearest", inline: "nearest", behavior: "smooth" });
  }, [holdsCurrent, currentMatchId]);

  if (count === 0) return <>{text}</>;
  return (
    <span ref={wrapper}>
      {pieces.map((piece, i) => {
        if (piece.match === undefined) return piece.text;
        const id = prefix + piece.match;
        return (
          <mark
            key={i}
            data-match-id={id}
            className={id === currentMatchId ? "search-highlight-current" : "search-highlight"}
          >
            {piece.text}
          </mark>
        );
      })}
    </span>
  );
});
