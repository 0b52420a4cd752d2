// The row above both document views: the view switch ("Resmi" / "Detaylı"), the signature seal
// (so the issuer's own page never hides that a document was changed) and the search button.
import { useActiveEntry, useAppDispatch, useAppState } from "../../store/AppProvider";
import type { ViewMode } from "../../store/types";
import { SearchIcon } from "../../theme/icons";
import { SignatureSeal } from "../signature/SignatureSeal";
import { SegmentedControl } from "./SegmentedControl";
import "./toolbar.css";

export interface ViewToolbarProps {
  // Opens the search bar of the view that shows this toolbar.
  onSearch: () => void;
}

export function ViewToolbar({ onSearch }: ViewToolbarProps) {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const entry = useActiveEntry();
  const options = [
    { value: "xslt" as ViewMode, label: "Resmi", disabled: !entry?.xsltData },
    { value: "structured" as ViewMode, label: "Detaylı" },
  ];
  return (
    <div className="view-toolbar">
      <SegmentedControl
        ariaLabel="Görünüm"
        options={options}
        value={state.viewMode}
        onChange={(viewMode) => dispatch({ type: "SET_VIEW", payload: { viewMode } })}
      />
      {entry && entry.status === "parsed" && <SignatureSeal check={entry.signature} label />}
      <button type="button" className="outline-button toolbar-search" title="Ara (Ctrl+F)" onClick={onSearch}>
        <SearchIcon size={16} />
        <span className="from-sm">Ara</span>
        <kbd className="toolbar-kbd from-md">⌃F</kbd>
      </button>
    </div>
  );
}
