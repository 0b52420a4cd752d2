import { describe, expect, it } from "vitest";
import type { Address } from "../types/model";
import {
  INVOICE_TYPE_LABELS,
  PROFILE_LABELS,
  UNIT_LABELS,
  formatAddress,
  formatAmount,
  formatDate,
  formatQuantity,
  invoiceTypeLabel,
  isPositiveDecimal,
  readNumber,
  profileLabel,
  unitLabel,
} from ".";

describe("formatAmount", () => {
  it.each([
    ["1234.5", "TRY", "1.234,50 TRY"],
    ["0", undefined, "0,00"],
    ["1234567.891", "EUR", "1.234.567,89 EUR"],
    ["-15", undefined, "-15,00"],
    ["0.125", "TRY", "0,13 TRY"],
    ["999.995", undefined, "1.000,00"],
    ["12.5abc", undefined, "12,50"],
    ["abc", "TRY", "abc"],
    ["", "TRY", "-"],
    [undefined, "TRY", "-"],
    [null, undefined, "-"],
    // the value as written decides, not its nearest double
    ["1.005", undefined, "1,01"],
    ["1.015", undefined, "1,02"],
    ["-1.005", undefined, "-1,01"],
    ["-0.001", undefined, "0,00"],
    ["2.675", "TRY", "2,68 TRY"],
    ["1234", undefined, "1.234,00"],
    ["123", undefined, "123,00"],
    ["1234,50", undefined, "1.234,00"],
    ["  42.1", undefined, "42,10"],
    ["+7", undefined, "7,00"],
    [".5", undefined, "0,50"],
    ["5.", undefined, "5,00"],
    ["1.5e3", undefined, "1.500,00"],
    ["12e-3", undefined, "0,01"],
    ["2e", undefined, "2,00"],
    ["12345678901234567890.125", undefined, "12.345.678.901.234.567.890,13"],
    ["1e99999999", undefined, "1e99999999"],
    ["1e-99999999", undefined, "0,00"],
    ["-", undefined, "-"],
    [".", "TRY", "."],
    ["100", "", "100,00"],
  ])("%j %j → %j", (value, currency, expected) => {
    expect(formatAmount(value, currency)).toBe(expected);
  });
});

describe("formatDate", () => {
  it.each([
    ["2024-01-15", "15.01.2024"],
    ["2024-01-15T10:30:00", "15.01.2024"],
    ["2024-1-5", "5.1.2024"],
    ["2024-01", "2024-01"],
    ["15/01/2024", "15/01/2024"],
    ["", "-"],
    [undefined, "-"],
    ["2024-01-15-01", "2024-01-15-01"],
  ])("%j → %j", (value, expected) => {
    expect(formatDate(value)).toBe(expected);
  });
});

describe("formatQuantity", () => {
  it.each([
    ["10", "10"],
    ["2.50", "2,5"],
    ["1234.56789", "1.234,5679"],
    ["1000", "1.000"],
    ["0.00001", "0"],
    ["", "-"],
    [undefined, "-"],
    ["çok", "çok"],
    ["0.00005", "0,0001"],
    ["-3.25000", "-3,25"],
    ["9999.99995", "10.000"],
  ])("%j → %j", (value, expected) => {
    expect(formatQuantity(value)).toBe(expected);
  });
});

describe("formatAddress", () => {
  const empty: Address = {
    street_name: null,
    building_name: null,
    building_number: null,
    city_subdivision: null,
    city_name: null,
    postal_zone: null,
    country: null,
  };

  it.each<[string, Address | null | undefined, string]>([
    ["missing", null, ""],
    ["all parts empty", { ...empty, street_name: "", country: "" }, ""],
    ["only the building number", { ...empty, building_number: "7" }, "No: 7"],
    [
      "street, number, district, postal zone, city, country",
      {
        ...empty,
        street_name: "Atatürk Cad.",
        building_number: "12",
        city_subdivision: "Kadıköy",
        postal_zone: "34710",
        city_name: "İstanbul",
        country: "Türkiye",
      },
      "Atatürk Cad., No: 12, Kadıköy, 34710, İstanbul, Türkiye",
    ],
    [
      "building name between street and number",
      { ...empty, street_name: "Cad.", building_name: "Plaza", building_number: "3", city_name: "Ankara" },
      "Cad., Plaza, No: 3, Ankara",
    ],
  ])("%s", (_name, address, expected) => {
    expect(formatAddress(address)).toBe(expected);
  });
});

describe("code labels", () => {
  it.each([
    ["TICARIFATURA", "Ticari Fatura"],
    ["TEMELFATURA", "Temel Fatura"],
    ["EARSIVFATURA", "e-Arsiv Fatura"],
    ["IHRACAT", "Ihracat Faturasi"],
    ["YOLCUBERABERFATURA", "Yolcu Beraber Fatura"],
    ["HKS", "HKS"],
    ["EARSIVBELGE", "e-Arşiv Belge"],
  ])("profile %s → %s", (code, label) => {
    expect(profileLabel(code)).toBe(label);
  });

  it("has no profile label for unknown, lower-case or prototype codes", () => {
    expect(profileLabel("ticarifatura")).toBeUndefined();
    expect(profileLabel("KAMU")).toBeUndefined();
    expect(profileLabel("constructor")).toBeUndefined();
    expect(profileLabel(null)).toBeUndefined();
    expect(Object.keys(PROFILE_LABELS)).toHaveLength(7);
  });

  it.each([
    ["SATIS", "Satis Faturasi"],
    ["IADE", "Iade Faturasi"],
    ["TEVKIFAT", "Tevkifat Faturasi"],
    ["ISTISNA", "Istisna Faturasi"],
    ["OZELMATRAH", "Ozel Matrah Faturasi"],
    ["IHRACKAYITLI", "Ihrac Kayitli Fatura"],
    ["SGK", "SGK Faturasi"],
    ["KOMISYONCU", "Komisyoncu Faturasi"],
    ["HKSSATIS", "HKS Satis Faturasi"],
    ["HKSKOMISYONCU", "HKS Komisyoncu Faturasi"],
    ["SERBESTMESLEKMAKBUZU", "Serbest Meslek Makbuzu"],
    ["MUSTAHSILMAKBUZ", "Müstahsil Makbuzu"],
    // a profile code in the type field, and prototype names, are shown as the code itself
    ["TICARIFATURA", "TICARIFATURA"],
    ["toString", "toString"],
  ])("invoice type %s → %s", (code, label) => {
    expect(invoiceTypeLabel(code)).toBe(label);
  });

  it.each([
    ["C62", "Adet"], ["KGM", "kg"], ["GRM", "g"], ["LTR", "lt"], ["MTR", "m"], ["MTK", "m²"],
    ["MTQ", "m³"], ["KWH", "kWh"], ["DAY", "Gun"], ["HUR", "Saat"], ["MON", "Ay"], ["ANN", "Yil"],
    ["SET", "Takim"], ["PR", "Cift"], ["BX", "Kutu"], ["CT", "Karton"], ["TNE", "Ton"],
    ["CMT", "cm"], ["CMK", "cm²"], ["PA", "Paket"], ["KT", "Kit"], ["MMT", "mm"],
    ["NT", "Net Ton"], ["GT", "Gross Ton"], ["NIU", "Adet"], ["EA", "Adet"],
    ["c62", "c62"], ["XYZ", "XYZ"], ["", ""],
  ])("unit %j → %j", (code, label) => {
    expect(unitLabel(code)).toBe(label);
  });

  it("has exactly the listed codes", () => {
    expect(Object.keys(INVOICE_TYPE_LABELS)).toHaveLength(12);
    expect(Object.keys(UNIT_LABELS)).toHaveLength(26);
    expect(unitLabel(null)).toBe("");
  });
});

describe("readNumber", () => {
  it.each([
    ["1180.00", 1180],
    ["  12.5abc", 12.5],
    ["1234,50", 1234],
    ["-3", -3],
    ["+.5", 0.5],
    ["1e2", 100],
    ["2.5E-1", 0.25],
    ["1e400", 0],
    ["9".repeat(320), 0],
    ["abc", 0],
    [".", 0],
    ["", 0],
    [null, 0],
  ])("reads %j as %d", (text, value) => {
    expect(readNumber(text)).toBe(value);
  });
});

describe("isPositiveDecimal", () => {
  it.each([
    ["0.00", false], ["0", false], ["-5", false], ["abc", false], [null, false],
    ["0.01", true], ["12", true], ["1e-5", true],
  ])("%j → %j", (value, expected) => {
    expect(isPositiveDecimal(value)).toBe(expected);
  });
});
