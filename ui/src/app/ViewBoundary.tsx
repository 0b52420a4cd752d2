// The error boundary around the view of one tab: a fault while drawing the view shows an error
// in its place, and the header, the tab strip and the other tabs stay usable. The layout keys it
// by tab and view, so another tab or view starts afresh.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { AlertIcon } from "../shared/theme/icons";
import "./app.css";

export const VIEW_FAULT_TITLE = "Bu görünüm gösterilemedi";
const VIEW_FAULT_HINT = "Diğer sekmeler açık kalır.";
const TRY_OTHER_VIEW = "Belgeyi diğer görünümde açmayı deneyin.";
const TRY_REOPENING = "Belgeyi yeniden açmayı deneyin.";

interface Props {
  children: ReactNode;
  /** Shows nothing in place of a failed part (a slot's promotion), instead of the error. */
  quiet?: boolean;
  /** A way out offered beside the error, for example the tab's other view. */
  action?: { label: string; run: () => void };
}

export class ViewBoundary extends Component<Props, { error: unknown }> {
  state = { error: null as unknown };

  static getDerivedStateFromError(error: unknown) {
    return { error: error ?? new Error() };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("view failed to draw", error, info.componentStack);
  }

  render() {
    if (this.state.error === null) return this.props.children;
    if (this.props.quiet) return null;
    const { error } = this.state;
    const detail = error instanceof Error ? error.message : String(error);
    const { action } = this.props;
    return (
      <div className="error-view" data-testid="view-fault">
        <div className="error-card" role="alert">
          <div className="error-head">
            <span className="error-tile"><AlertIcon size={20} /></span>
            <span className="error-head-text">
              <span className="error-title">{VIEW_FAULT_TITLE}</span>
            </span>
          </div>
          {detail && <p className="error-message">{detail}</p>}
          <p className="error-help">{VIEW_FAULT_HINT} {action ? TRY_OTHER_VIEW : TRY_REOPENING}</p>
          {action && (
            <button type="button" className="view-fault-action" onClick={action.run}>
              {action.label}
            </button>
          )}
        </div>
      </div>
    );
  }
}
