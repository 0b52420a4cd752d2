// The call-to-action rows, one per slot the interface places, and the choice of row for a slot.
import { MAKER_SITE_LABEL, MAKER_SITE_URL, PRODUCT_NAME } from "./site";

export type CtaLocation = "header-bottom" | "status-strip" | "document-end";
export type CtaIcon = "zap" | "sparkles";

export interface CtaRow {
  id: string;
  title: string;
  description: string;
  proof?: string;
  ctaText: string;
  ctaUrl: string;
  icon: CtaIcon;
  locations: readonly CtaLocation[];
  /** The row's words on a document that is not an invoice, where its own words speak of one. */
  otherDocument?: { title: string; description: string };
}

export const CTA_ROWS: readonly CtaRow[] = [
  {
    id: "telvaro-painkiller-doc",
    title: "Bu fatura görüntülemekten fazlasını anlatabilir",
    description:
      "Muhasebe verinizden tahsilat, nakit akışı ve satış panolarınız canlı olarak oluşsun; her fatura anında rakama dönüşsün.",
    proof: "120+ hazır rapor · 5 dakikada kurulum",
    ctaText: "14 gün ücretsiz deneyin",
    ctaUrl: MAKER_SITE_URL,
    icon: "zap",
    locations: ["document-end"],
    otherDocument: {
      title: "Bu belge görüntülemekten fazlasını anlatabilir",
      description:
        "Muhasebe verinizden tahsilat, nakit akışı ve satış panolarınız canlı olarak oluşsun; her belge anında rakama dönüşsün.",
    },
  },
  {
    id: "telvaro-header",
    title: PRODUCT_NAME,
    description: "Faturalarınızdan canlı iş zekâsı.",
    ctaText: "Keşfedin",
    ctaUrl: MAKER_SITE_URL,
    icon: "sparkles",
    locations: ["header-bottom"],
  },
  {
    id: "telvaro-link",
    title: MAKER_SITE_LABEL,
    description: "Verinizi karara dönüştürün.",
    ctaText: MAKER_SITE_LABEL,
    ctaUrl: MAKER_SITE_URL,
    icon: "sparkles",
    locations: ["status-strip"],
  },
];

/** The row as shown beside a document: its other-document words when the document is no invoice. */
export function rowForDocument(row: CtaRow, isInvoice: boolean): CtaRow {
  return !isInvoice && row.otherDocument ? { ...row, ...row.otherDocument } : row;
}

/** The first row for the slot whose id is not dismissed, or null. */
export function pickCtaRow(
  location: CtaLocation,
  dismissed: ReadonlySet<string>,
  rows: readonly CtaRow[] = CTA_ROWS,
): CtaRow | null {
  return rows.find((row) => row.locations.includes(location) && !dismissed.has(row.id)) ?? null;
}
