// The insight rules: a few facts of the open document turned into one-line observations
// that invite the user to the maker's product. Pure functions; derived anew per document.
import { documentKind, formatAmount, formatDate, readNumber, type DocumentKind } from "../../shared/format";
import type {
  ApplicationResponseDocument,
  DespatchAdviceDocument,
  EBelgeDocument,
  MoneyAmount,
  ReceiptAdviceDocument,
  TradeDocument,
} from "../../shared/types/model";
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

// Invoices and the receipts (e-SMM, e-MM), each named as what it is.
function tradeInsights(doc: TradeDocument, kind: DocumentKind): Insight[] {
  const insights: Insight[] = [];
  const inThis = kind.inThis;
  const InThis = inThis.charAt(0).toLocaleUpperCase("tr") + inThis.slice(1);
  const currency = doc.document_currency_code;
  const payable = doc.monetary_total?.payable_amount;
  const hasPayable = isPresent(payable);

  const customer = trimmedName(doc.customer?.name);
  if (customer && hasPayable) {
    insights.push({
      text: `${customer} ${inThis} ${formatAmount(payable.value, currency)} ödeyecek. ${PRODUCT_NAME} AI bu müşteriye özel risk skoru ve tahsilat tahmini çıkarsın.`,
      action: "Müşteri panosunu aç",
      icon: "users",
      accent: "blue",
    });
  }

  const discount = doc.monetary_total?.allowance_total_amount?.value;
  if (readNumber(discount) > 0 && hasPayable) {
    insights.push({
      text: `${InThis} ${formatAmount(discount, currency)} iskonto var. Son 90 günün iskonto sapmalarını tek bir soruyla görün.`,
      action: "İskonto trendini gör",
      icon: "percent",
      accent: "amber",
    });
  }

  const lineCount = Array.isArray(doc.lines) ? doc.lines.length : 0;
  if (lineCount >= MANY_LINES) {
    insights.push({
      text: `${InThis} ${lineCount} kalem var. Kârınızı düşüren ürünü tek cümleyle söyleyelim.`,
      action: "Kâr kırılımı",
      icon: "package",
      accent: "purple",
    });
  }

  // An e-MM's tax totals are its withholdings (stopaj, SGK), not VAT.
  const vatTotal = doc.document_type === "Invoice" ? doc.tax_total : null;
  const taxSum = (vatTotal?.tax_subtotals ?? []).reduce(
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

  if (kind.id === "invoice" && typeof doc.issue_date === "string" && doc.issue_date !== "") {
    insights.push({
      text: `${formatDate(doc.issue_date)} tarihli bu fatura için benzer ödeme vadeli faturalara erken uyarı kuralları ${PRODUCT_NAME} içinde hazır.`,
      action: "Benzer faturalar",
      icon: "calendar",
      accent: "red",
    });
  }
  return insights;
}

/** The supplier card offered on a despatch advice and on the answer to one. */
function supplierCard(text: string): Insight {
  return { text, action: "Tedarikçi kartı", icon: "users", accent: "blue" };
}

function despatchInsights(doc: DespatchAdviceDocument): Insight[] {
  const supplier = trimmedName(doc.despatch_supplier?.name);
  if (!supplier) return [];
  return [supplierCard(`${supplier} sevkiyatı: teslim sürelerini ve stok etkisini tek bakışta özetleyelim.`)];
}

function receiptAdviceInsights(doc: ReceiptAdviceDocument): Insight[] {
  const insights: Insight[] = [];
  const lines = Array.isArray(doc.lines) ? doc.lines : [];
  const missing = lines.filter((l) => readNumber(l?.short_quantity?.value) > 0 || readNumber(l?.rejected_quantity?.value) > 0);
  if (missing.length > 0) {
    insights.push({
      text: `Bu yanıtta ${missing.length} kalemde eksik ya da reddedilen miktar var. Tedarikçi bazında teslim sapmalarını tek panoda izleyin.`,
      action: "Teslim sapmaları",
      icon: "package",
      accent: "amber",
    });
  }
  const supplier = trimmedName(doc.despatch_supplier?.name);
  if (supplier) {
    insights.push(supplierCard(`${supplier} sevkiyatına verilen yanıt: teslim sürelerini ve stok etkisini tek bakışta özetleyelim.`));
  }
  return insights;
}

function applicationResponseInsights(doc: ApplicationResponseDocument): Insight[] {
  const sender = trimmedName(doc.sender?.name);
  const code = doc.document_responses?.[0]?.response_code?.trim();
  if (!sender || (code !== "KABUL" && code !== "RED")) return [];
  const verb = code === "RED" ? "reddetti" : "kabul etti";
  return [
    {
      text: `${sender} yanıtladığı belgeyi ${verb}. Kabul ve red oranlarını müşteri bazında ${PRODUCT_NAME} ile izleyin.`,
      action: "Yanıt panosu",
      icon: "users",
      accent: code === "RED" ? "red" : "green",
    },
  ];
}

function kindInsights(doc: EBelgeDocument): Insight[] {
  switch (doc.document_type) {
    case "Invoice":
    case "CreditNote":
      return tradeInsights(doc, documentKind(doc));
    case "DespatchAdvice":
      return despatchInsights(doc);
    case "ReceiptAdvice":
      return receiptAdviceInsights(doc);
    case "ApplicationResponse":
      return applicationResponseInsights(doc);
    default:
      return [];
  }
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
  const insights = kindInsights(doc);
  return insights.length > 0 ? insights : [GENERAL_INSIGHT];
}
