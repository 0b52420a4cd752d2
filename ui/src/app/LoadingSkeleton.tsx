// The main area while a file loads: pulsing bars in the shape of an invoice's detailed view.
import { SectionCard } from "../shared/primitives";
import "./app.css";

function Bar({ h, w, style }: { h: number; w: number; style?: React.CSSProperties }) {
  return <span className="skeleton-bar" style={{ height: h, width: w, ...style }} />;
}

function Card({ children, className }: { children: React.ReactNode; className?: string }) {
  return <SectionCard bodyClassName={className}>{children}</SectionCard>;
}

const RIGHT_HEAD = [64, 80, 64, 64, 64, 80];
const RIGHT_ROW = [48, 64, 48, 40, 56, 64];

function PartyCard() {
  return (
    <Card className="skeleton-stack">
      <Bar h={16} w={64} />
      <Bar h={20} w={192} />
      <span className="skeleton-row" style={{ marginTop: 4 }}><Bar h={20} w={48} /><Bar h={16} w={128} /></span>
      <Bar h={12} w={256} style={{ marginTop: 8 }} />
      <Bar h={12} w={192} />
    </Card>
  );
}

export function LoadingSkeleton() {
  return (
    <div className="skeleton" aria-busy="true" aria-label="Yükleniyor…" data-testid="loading-skeleton">
      <Card className="skeleton-heading">
        <span className="skeleton-stack">
          <span className="skeleton-row"><Bar h={20} w={80} /><Bar h={20} w={64} /></span>
          <Bar h={24} w={192} />
          <Bar h={16} w={256} />
        </span>
        <span className="skeleton-stack skeleton-right" style={{ gap: 4 }}>
          <Bar h={16} w={96} />
          <Bar h={12} w={64} />
        </span>
      </Card>
      <div className="skeleton-parties">
        <PartyCard />
        <PartyCard />
      </div>
      <Card>
        <Bar h={16} w={80} style={{ marginBottom: 12 }} />
        <div className="skeleton-table-row skeleton-table-head">
          <Bar h={12} w={32} /><Bar h={12} w={64} /><Bar h={12} w={128} />
          <span className="skeleton-push">{RIGHT_HEAD.map((w, i) => <Bar key={i} h={12} w={w} />)}</span>
        </div>
        {[0, 1, 2, 3, 4].map((row) => (
          <div key={row} className={`skeleton-table-row${row % 2 === 0 ? " is-shaded" : ""}`}>
            <Bar h={12} w={24} /><Bar h={12} w={56} /><Bar h={12} w={row % 2 === 0 ? 160 : 128} />
            <span className="skeleton-push">{RIGHT_ROW.map((w, i) => <Bar key={i} h={12} w={w} />)}</span>
          </div>
        ))}
      </Card>
      <Card>
        <Bar h={16} w={64} style={{ marginBottom: 12 }} />
        <div className="skeleton-totals">
          {[0, 1, 2, 3].map((i) => (
            <span key={i} className="skeleton-between"><Bar h={12} w={128} /><Bar h={12} w={80} /></span>
          ))}
          <span className="skeleton-divider" />
          <span className="skeleton-between"><Bar h={16} w={112} /><Bar h={20} w={96} /></span>
        </div>
      </Card>
    </div>
  );
}
