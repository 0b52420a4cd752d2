// The row above both document views: the view switch ("Resmi" / "Detaylı"), the signature seal
// (so the issuer's own page never hides that a document was changed), print, save as PDF and
// the search button.
import { useActiveEntry, useAppDispatch, useAppState } from "../../store/AppProvider";
import type { ViewMode } from "../../store/types";
import { FileDownIcon, PrinterIcon, SearchIcon, SpinnerIcon } from "../../theme/icons";
import type { PrintSource } from "../print/printJobs";
import { usePrintActions } from "../print/usePrintActions";
import { SignatureSeal } from "../signature/SignatureSeal";
import { SegmentedControl } from "./SegmentedControl";
import "./toolbar.css";

export interface ViewToolbarProps {
  // Opens the search bar of the view that shows this toolbar.
  onSearch: () => void;
  // What "Yazdır" and "PDF olarak kaydet" print for this view.
  print: PrintSource;
}

export function ViewToolbar({ onSearch, print }: ViewToolbarProps) {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const entry = useActiveEntry();
  const document = entry?.status === "parsed" ? entry.document : null;
  const actions = usePrintActions(print, document?.id);
  const options = [
    { value: "xslt" as ViewMode, label: "Resmi", disabled: !entry?.xsltData },
    { value: "structured" as ViewMode, label: "Detaylı" },
  ];
  const idle = actions.ready && !!document && actions.running === null;
  return (
    <div className="view-toolbar">
      <SegmentedControl
        ariaLabel="Görünüm"
        options={options}
        value={state.viewMode}
        onChange={(viewMode) => dispatch({ type: "SET_VIEW", payload: { viewMode } })}
      />
      {entry && entry.status === "parsed" && <SignatureSeal check={entry.signature} label />}
      <div className="toolbar-actions">
        <button
          type="button"
          className="outline-button toolbar-action toolbar-print"
          title="Yazdır (Ctrl+P)"
          disabled={!idle}
          aria-busy={actions.running === "print"}
          onClick={actions.print}
        >
          {actions.running === "print" ? <SpinnerIcon size={16} className="toolbar-spin" /> : <PrinterIcon size={16} />}
          <span className="from-sm">{actions.running === "print" ? "Yazdırılıyor…" : "Yazdır"}</span>
        </button>
        <button
          type="button"
          className="outline-button toolbar-action toolbar-pdf"
          title="PDF olarak kaydet (Ctrl+Shift+S)"
          disabled={!idle}
          aria-busy={actions.running === "pdf"}
          onClick={actions.savePdf}
        >
          {actions.running === "pdf" ? <SpinnerIcon size={16} className="toolbar-spin" /> : <FileDownIcon size={16} />}
          <span className="from-md">{actions.running === "pdf" ? "Kaydediliyor…" : "PDF olarak kaydet"}</span>
        </button>
        <button type="button" className="outline-button toolbar-search" title="Ara (Ctrl+F)" onClick={onSearch}>
          <SearchIcon size={16} />
          <span className="from-sm">Ara</span>
          <kbd className="toolbar-kbd from-md">⌃F</kbd>
        </button>
      </div>
    </div>
  );
}
