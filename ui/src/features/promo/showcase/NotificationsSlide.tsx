// The "notifications" mock-up: four business notifications slide in one after another,
// their amounts glow, and the stream fades out before the cycle ends.
import type { CSSProperties } from "react";
import { AlarmClock, Banknote, PackageCheck, ShoppingCart, type LucideIcon } from "lucide-react";
import { FADE_FRAME_RATE } from "../../../shared/theme/motion";

const NOTIFICATIONS: Array<{ icon: LucideIcon; tone: string; title: string; detail: string; amount: string; time: string }> = [
  { icon: Banknote, tone: "green", title: "Tahsilat alındı", detail: "Boğaziçi Market Ltd.", amount: "₺48.250,00", time: "şimdi" },
  { icon: AlarmClock, tone: "amber", title: "Vadesi 3 gün içinde", detail: "Ege Yapı A.Ş. · 2 fatura", amount: "₺12.900,00", time: "2 dk" },
  { icon: ShoppingCart, tone: "blue", title: "Yeni sipariş", detail: "Kuzey Gıda · 24 kalem", amount: "₺7.420,00", time: "5 dk" },
  { icon: PackageCheck, tone: "violet", title: "Hedef aşıldı", detail: "Mart satışları · İzmir bölgesi", amount: "₺1,2 M", time: "12 dk" },
];

export function NotificationsSlide({ durationMs }: { durationMs: number }) {
  const timing = { "--cycle": `${durationMs}ms` } as CSSProperties;
  return (
    <div className="mock-notes" style={timing} data-paced-self={FADE_FRAME_RATE}>
      {NOTIFICATIONS.map(({ icon: Icon, tone, title, detail, amount, time }, i) => (
        <div key={title} className={`mock-note mock-note--${i}`} data-tone={tone}>
          <span className="mock-note__icon">
            <Icon size={16} strokeWidth={2} aria-hidden="true" />
          </span>
          <span className="mock-note__text">
            <span className="mock-note__title">{title}</span>
            <span className="mock-note__detail">{detail}</span>
          </span>
          <span className="mock-note__side">
            <span className="mock-note__amount" data-amount={amount} data-paced-self={FADE_FRAME_RATE}>
              {amount}
            </span>
            <span className="mock-note__time">{time}</span>
          </span>
        </div>
      ))}
    </div>
  );
}
