// The "dashboard" mock-up: a browser window with three key figures counting up, the province
// map filling in under a live badge, and two small ranked tables.
import { useRef } from "react";
import { DRAIN_AT, TurkeyMap } from "./TurkeyMap";
import { clamp01, sortedMarks, stepMarks, useCycleProgress } from "./useCycleProgress";
import { PROVINCES } from "./provinces";
import { MAKER_SITE_LABEL } from "../site";
import { FADE_FRAME_RATE } from "../../../shared/theme/motion";
import { type PulseShape, usePulse } from "../../../shared/theme/pulse";

const COUNT_STEPS = 12;
const COUNT_FROM = 0.04;
const COUNT_UNTIL = 0.4;
const FALL_BACK_AT = 0.92;

const FIGURES = [
  { label: "Ciro", value: 2_486_750, prefix: "₺", delta: "+18,4%" },
  { label: "Müşteri", value: 1_284, prefix: "", delta: "+6,2%" },
  { label: "Sipariş", value: 3_917, prefix: "", delta: "+11,9%" },
];

const TOP_PRODUCTS = [
  ["Zeytinyağı 5 L", "₺412.900"],
  ["Çay 1 kg", "₺298.450"],
  ["Fındık 500 g", "₺187.320"],
];
const TOP_CITIES = [
  ["İstanbul", "%31"],
  ["Ankara", "%14"],
  ["İzmir", "%11"],
];

// Where the drawing changes: each step of the count, each province's fill, the drain, the fall back.
const MARKS = sortedMarks(
  stepMarks(COUNT_FROM, COUNT_UNTIL, COUNT_STEPS),
  PROVINCES.map((province) => province.weight / 100),
  [DRAIN_AT, FALL_BACK_AT],
);

const number = new Intl.NumberFormat("tr-TR");

function countedValue(target: number, progress: number): number {
  if (progress >= FALL_BACK_AT) return 0;
  const step = Math.floor(clamp01((progress - COUNT_FROM) / (COUNT_UNTIL - COUNT_FROM)) * COUNT_STEPS);
  return Math.round((target * step) / COUNT_STEPS);
}

// The live badge's ring swells from the dot and fades, then rests as long again, in step with
// the status strip's live dot.
const LIVE_BADGE_PULSE: PulseShape = {
  from: { scale: 0.385, opacity: 1 },
  to: { scale: 1, opacity: 0 },
  activeMs: 900,
  periodMs: 1800,
};

function LiveBadge() {
  const ring = useRef<HTMLSpanElement>(null);
  usePulse(ring, LIVE_BADGE_PULSE);
  return (
    <span className="mock-live">
      <span className="mock-live__dot">
        <span ref={ring} className="mock-live__ring" />
      </span>
      Canlı
    </span>
  );
}

function RankedTable({ title, rows }: { title: string; rows: string[][] }) {
  return (
    <div className="mock-dash__table">
      <div className="mock-dash__table-title">{title}</div>
      {rows.map(([name, value], i) => (
        <div key={name} className="mock-dash__row">
          <span className="mock-dash__rank">{i + 1}</span>
          <span className="mock-dash__name">{name}</span>
          <span className="mock-dash__value">{value}</span>
        </div>
      ))}
    </div>
  );
}

export function DashboardSlide({ durationMs, still }: { durationMs: number; still: boolean }) {
  const progress = useCycleProgress(durationMs, still, 0.6, MARKS);
  return (
    <div className="mock-dash" data-paced-self={FADE_FRAME_RATE}>
      <div className="mock-dash__bar">
        <span className="mock-dash__lights" aria-hidden="true">
          <i />
          <i />
          <i />
        </span>
        <span className="mock-dash__url">app.{MAKER_SITE_LABEL}/pano</span>
      </div>
      <div className="mock-dash__body">
        <div className="mock-dash__figures">
          {FIGURES.map((figure) => (
            <div key={figure.label} className="mock-dash__figure">
              <span className="mock-dash__figure-label">{figure.label}</span>
              <span className="mock-dash__figure-value">
                {figure.prefix}
                {number.format(countedValue(figure.value, progress))}
              </span>
              <span className="mock-dash__figure-delta">{figure.delta}</span>
            </div>
          ))}
        </div>
        <div className="mock-dash__map-card">
          <div className="mock-dash__map-head">
            <span>İllere göre satış</span>
            <LiveBadge />
          </div>
          <TurkeyMap progress={progress} />
        </div>
        <div className="mock-dash__tables">
          <RankedTable title="En çok satan ürünler" rows={TOP_PRODUCTS} />
          <RankedTable title="En güçlü iller" rows={TOP_CITIES} />
        </div>
      </div>
    </div>
  );
}
