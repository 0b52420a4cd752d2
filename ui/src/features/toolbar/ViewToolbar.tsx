// The row above both document views: the view switch ("Resmi" / "Detaylı"), the signature seal
// (so the issuer's own page never hides that a document was changed), print, save as PDF and
// the search button.
import type { ReactNode } from "react";
import { useActiveEntry, useAppDispatch, useAppState } from "../../shared/store/AppProvider";
import type { ViewMode } from "../../shared/store/types";
import { FileDownIcon, PrinterIcon, SearchIcon, SpinnerIcon } from "../../shared/theme/icons";
import { type PrintJobKind, type PrintSource, usePrintActions } from "../print";
import { ChecksBadge } from "../checks";
import { SignatureSeal } from "../signature";
import { SegmentedControl } from "../../shared/primitives/SegmentedControl";
import "./toolbar.css";

export interface ViewToolbarProps {
  // Opens the search bar of the view that shows this toolbar.
  onSearch: () => void;
  // What "Yazdır" and "PDF olarak kaydet" print for this view.
  print: PrintSource;
  // Shown beside the signature seal: the official view's mark when its page disagrees with the data.
  mark?: ReactNode;
}

interface JobButtonText {
  job: PrintJobKind;
  title: string;
  label: string;
  busyLabel: string;
  icon: ReactNode;
  // The narrowest window that still shows the label.
  labelFrom: "from-sm" | "from-md";
}

interface JobButtonProps extends JobButtonText {
  running: PrintJobKind | null;
  disabled: boolean;
  onClick: () => void;
}

const JOB_BUTTONS: JobButtonText[] = [
  { job: "print", title: "Yazdır (Ctrl+P)", label: "Yazdır", busyLabel: "Yazdırılıyor…", icon: <PrinterIcon size={16} />, labelFrom: "from-sm" },
  {
    job: "pdf",
    title: "PDF olarak kaydet (Ctrl+Shift+S)",
    label: "PDF olarak kaydet",
    busyLabel: "Kaydediliyor…",
    icon: <FileDownIcon size={16} />,
    labelFrom: "from-md",
  },
];

// A print job's button: its icon and label, or a spinner and the busy label while its job runs.
function JobButton({ job, running, disabled, onClick, title, label, busyLabel, icon, labelFrom }: JobButtonProps) {
  const busy = running === job;
  return (
    <button
      type="button"
      className={`outline-button toolbar-action toolbar-${job}`}
      title={title}
      disabled={disabled}
      aria-busy={busy}
      onClick={onClick}
    >
      {busy ? <SpinnerIcon size={16} className="toolbar-spin" /> : icon}
      <span className={labelFrom}>{busy ? busyLabel : label}</span>
    </button>
  );
}

export function ViewToolbar({ onSearch, print, mark }: ViewToolbarProps) {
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
      {entry && entry.status === "parsed" && (
        <ChecksBadge
          report={entry.checks}
          onOpen={() => {
            // The findings are in the detailed view's "Denetim" card.
            if (state.viewMode !== "structured") dispatch({ type: "SET_VIEW", payload: { viewMode: "structured" } });
            requestAnimationFrame(() =>
              window.document.querySelector('[data-testid="checks-card"]')?.scrollIntoView?.({ block: "start", behavior: "smooth" }),
            );
          }}
        />
      )}
      {mark}
      <div className="toolbar-actions">
        {JOB_BUTTONS.map((button) => (
          <JobButton
            key={button.job}
            {...button}
            running={actions.running}
            disabled={!idle}
            onClick={button.job === "print" ? actions.print : actions.savePdf}
          />
        ))}
        <button type="button" className="outline-button toolbar-search" title="Ara (Ctrl+F)" onClick={onSearch}>
          <SearchIcon size={16} />
          <span className="from-sm">Ara</span>
          <kbd className="toolbar-kbd from-md">⌃F</kbd>
        </button>
      </div>
    </div>
  );
}
