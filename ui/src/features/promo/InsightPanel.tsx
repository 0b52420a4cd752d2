// The insight panel in the detailed view's sidebar: one observation drawn from the open
// document at a time, rotating through them, with an invitation to the maker's product.
import { useMemo, useState, type MouseEvent } from "react";
import {
  ArrowRight,
  Calendar,
  ChartPie,
  Lock,
  Package,
  Percent,
  Sparkles,
  TrendingUp,
  Users,
  X,
  type LucideIcon,
} from "lucide-react";
import type { EBelgeDocument } from "../../shared/types/model";
import { documentKind } from "../../shared/format";
import { dismissalStore } from "./dismissalStore";
import { deriveInsights, type InsightIcon } from "./insights";
import { MAKER_SITE_URL, PRODUCT_NAME } from "./site";
import { useOpenExternal } from "./useOpenExternal";
import "./insightPanel.css";

/** The dismissal id of the panel. */
export const INSIGHT_PANEL_ID = "ai-suggestion-sidebar";

const ICONS: Record<InsightIcon, LucideIcon> = {
  users: Users,
  percent: Percent,
  package: Package,
  "pie-chart": ChartPie,
  calendar: Calendar,
  "trending-up": TrendingUp,
};

export function InsightPanel({ document }: { document: EBelgeDocument }) {
  const [dismissed, setDismissed] = useState(() => dismissalStore.isDismissed(INSIGHT_PANEL_ID));
  const [counter, setCounter] = useState(0);
  const insights = useMemo(() => deriveInsights(document), [document]);
  const kind = documentKind(document);
  const openUrl = useOpenExternal();
  if (dismissed) return null;

  const index = counter % insights.length;
  const insight = insights[index];
  const Icon = ICONS[insight.icon];
  const several = insights.length > 1;

  const openSite = () => openUrl(MAKER_SITE_URL);
  const stop = (event: MouseEvent) => event.stopPropagation();

  return (
    <section
      className="insight-panel"
      data-accent={insight.accent}
      aria-label={`${PRODUCT_NAME} AI önerisi`}
      onClick={openSite}
    >
      <span className="insight-panel__glow insight-panel__glow--violet" aria-hidden="true" />
      <span className="insight-panel__glow insight-panel__glow--green" aria-hidden="true" />
      <button
        type="button"
        className="insight-panel__close"
        aria-label="Kapat"
        title="Kapat"
        onClick={(event) => {
          stop(event);
          dismissalStore.dismiss(INSIGHT_PANEL_ID);
          setDismissed(true);
        }}
      >
        <X size={12} strokeWidth={2.25} aria-hidden="true" />
      </button>

      <div className="insight-panel__top">
        <span className="insight-panel__brand">
          <Sparkles size={11} strokeWidth={2.25} aria-hidden="true" />
          <span className="insight-panel__brand-text">{PRODUCT_NAME} AI</span>
        </span>
        <span className="insight-panel__preview">
          <Lock size={10} strokeWidth={2.25} aria-hidden="true" />
          Önizleme
        </span>
      </div>

      <div className="insight-panel__insight" key={`${index}:${insight.text}`}>
        <span className="insight-panel__tile">
          <Icon size={14} strokeWidth={2.1} aria-hidden="true" />
        </span>
        <div className="insight-panel__body">
          <span className="insight-panel__chip">
            <span className="insight-panel__dot" aria-hidden="true" />
            {kind.this}
          </span>
          <p className="insight-panel__text" data-testid="insight-text">
            {insight.text}
          </p>
        </div>
      </div>

      <p className="insight-panel__note">
        Bu öneri yalnızca {kind.fromThis} çıkarıldı; gerçek zamanlı sürümü {PRODUCT_NAME} panonuzda canlı çalışır.
      </p>

      <div className="insight-panel__buttons">
        <button
          type="button"
          className="insight-panel__primary"
          onClick={(event) => {
            stop(event);
            openSite();
          }}
        >
          Ücretsiz deneyin
          <ArrowRight size={13} strokeWidth={2.25} aria-hidden="true" />
        </button>
        {several ? (
          <button
            type="button"
            className="insight-panel__secondary"
            onClick={(event) => {
              stop(event);
              setCounter((c) => c + 1);
            }}
          >
            {insight.action}
          </button>
        ) : null}
      </div>

      {several ? (
        <div className="insight-panel__marks">
          <div className="insight-panel__mark-row" aria-hidden="true">
            {insights.map((_, i) => (
              <span key={i} className={i === index ? "insight-panel__mark is-current" : "insight-panel__mark"} />
            ))}
          </div>
          <span className="insight-panel__count" data-testid="insight-count">
            {index + 1}/{insights.length}
          </span>
        </div>
      ) : null}
    </section>
  );
}
