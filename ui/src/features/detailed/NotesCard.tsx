// The notes card "Notlar": two notes while collapsed, all of them once expanded by the button or
// by the search reaching a note that the collapsed card hides; all of them, without the button,
// on paper.
import { useEffect, useState } from "react";
import { SectionCard } from "../../shared/primitives";
import { Highlight, useSearch } from "../search";
import { noteKey } from "./searchTexts";

const COLLAPSED_NOTES = 2;
const NOTE_MATCH = /^5-note-(\d+):/;

export function NotesCard({ notes, all = false }: { notes: string[]; all?: boolean }) {
  const [expanded, setExpanded] = useState(false);
  const { query, currentMatchId } = useSearch();
  const collapsible = !all && notes.length > COLLAPSED_NOTES;

  useEffect(() => {
    if (!collapsible || query === "" || currentMatchId === null) return;
    const match = NOTE_MATCH.exec(currentMatchId);
    if (match && Number(match[1]) >= COLLAPSED_NOTES) setExpanded(true);
  }, [collapsible, query, currentMatchId]);

  const shown = expanded || !collapsible ? notes : notes.slice(0, COLLAPSED_NOTES);
  return (
    <SectionCard title="Notlar" data-testid="notes-card">
      <ul className="dv-notes">
        {shown.map((note, i) => (
          <li key={i}>
            <Highlight text={note} sectionKey={noteKey(i)} precounted />
          </li>
        ))}
      </ul>
      {collapsible && (
        <button type="button" className="dv-notes__toggle" onClick={() => setExpanded((e) => !e)}>
          {expanded ? "Daralt" : `Tümü (${notes.length}) →`}
        </button>
      )}
    </SectionCard>
  );
}
