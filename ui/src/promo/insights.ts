// The insight rules: a few facts of the open document turned into one-line observations
// that invite the user to the maker's product. Pure functions; derived anew per document.
import { formatAmount, formatDate, readNumber } from "../format";
import type { DespatchAdviceDocument, EBelgeDocument, InvoiceDocument, MoneyAmount } from "../types/model";
import { PRODUCT_NAME } from "./site";

export type InsightAccent = "green" | "blue" | "amber" | "purple" | "red";
export type InsightIcon = "users" | "percent" | "package" | "pie-chart" | "calendar" | "trending-up";

export interface Insight {
  text: string;
  action: string;
  icon: InsightIcon;
  accent: InsightAccent;
}

/** An invoice with this many lines or more gets the lines insight. */
export const MANY_LINES = 10;

/** Rounds to the nearest whole number, halves upward; absorbs binary noise such as 18.4999999999. */
function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5 + 1e-9);
}

/**
 * The effective VAT rate in whole percent: T / (P − T) × 100, rounded. When the base P − T is
 * not above 0 (P equals T, P is below T, or P cannot be read and counts as 0) there is no rate
 * worth showing, and the answer is null.
 */
export function effectiveVatRate(payable: number, taxSum: number): number | null {
  const base = payable - taxSum;
  if (!(base > 0)) return null;
  const rate = roundHalfUp((taxSum / base) * 100);
  return Number.isFinite(rate) ? rate : null;
}

function isPresent(amount: MoneyAmount | null | undefined): amount is MoneyAmount {
  return amount != null && typeof amount.value === "string" && amount.value.trim() !== "";
}

function trimmedName(name: string | null | undefined): string {
  return typeof name === "string" ? name.trim() : "";
}

function invoiceInsights(doc: InvoiceDocument): Insight[] {
  const insights: Insight[] = [];
  const currency = doc.document_currency_code;
  const payable = doc.monetary_total?.payable_amount;
  const hasPayable = isPresent(payable);

  const customer = trimmedName(doc.customer?.name);
  if (customer && hasPayable) {
    insights.push({
      text: `${customer} bu faturada ${formatAmount(payable.value, currency)} ödeyecek. ${PRODUCT_NAME} AI bu müşteriye özel risk skoru ve tahsilat tahmini çıkarsın.`,
      action: "Müşteri panosunu aç",
      icon: "users",
      accent: "blue",
    });
  }

  const discount = doc.monetary_total?.allowance_total_amount?.value;
  if (readNumber(discount) > 0 && hasPayable) {
    insights.push({
      text: `Bu faturada ${formatAmount(discount, currency)} iskonto var. Son 90 günün iskonto sapmalarını tek bir soruyla görün.`,
      action: "İskonto trendini gör",
      icon: "percent",
      accent: "amber",
    });
  }

  const lineCount = Array.isArray(doc.lines) ? doc.lines.length : 0;
  if (lineCount >= MANY_LINES) {
    insights.push({
      text: `Bu faturada ${lineCount} kalem var. Kârınızı düşüren ürünü tek cümleyle söyleyelim.`,
      action: "Kâr kırılımı",
      icon: "package",
      accent: "purple",
    });
  }

  const taxSum = (doc.tax_total?.tax_subtotals ?? []).reduce(
    (sum, subtotal) => sum + readNumber(subtotal?.tax_amount?.value),
    0,
  );
  const rate = hasPayable && taxSum > 0 ? effectiveVatRate(readNumber(payable.value), taxSum) : null;
  if (rate !== null) {
    insights.push({
      text: `Efektif KDV oranı %${rate}. Aylık KDV matrahı ve tevkifat etkisi panosu dakikalar içinde hazır.`,
      action: "KDV panosu",
      icon: "pie-chart",
      accent: "green",
    });
  }

  if (typeof doc.issue_date === "string" && doc.issue_date !== "") {
    insights.push({
      text: `${formatDate(doc.issue_date)} tarihli bu fatura için benzer ödeme vadeli faturalara erken uyarı kuralları ${PRODUCT_NAME} içinde hazır.`,
      action: "Benzer faturalar",
      icon: "calendar",
      accent: "red",
    });
  }
  return insights;
}

function despatchInsights(doc: DespatchAdviceDocument): Insight[] {
  const supplier = trimmedName(doc.despatch_supplier?.name);
  if (!supplier) return [];
  return [
    {
      text: `${supplier} sevkiyatı: teslim sürelerini ve stok etkisini tek bakışta özetleyelim.`,
      action: "Tedarikçi kartı",
      icon: "users",
      accent: "blue",
    },
  ];
}

/** Shown alone when no rule holds for the document. */
export const GENERAL_INSIGHT: Insight = {
  text: `Bu belgeyi ${PRODUCT_NAME} ile tahsilat, kârlılık ve nakit akışı analizine dönüştürün.`,
  action: "Panoya gönder",
  icon: "trending-up",
  accent: "green",
};

/** The insights of a document, in rule order; never empty. */
export function deriveInsights(doc: EBelgeDocument): Insight[] {
  const insights = doc.document_type === "DespatchAdvice" ? despatchInsights(doc) : invoiceInsights(doc);
  return insights.length > 0 ? insights : [GENERAL_INSIGHT];
}
