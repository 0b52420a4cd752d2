/*
 * Builds an invented invoice whose embedded stylesheet paints a QR code with a script. The variant
 * passes from layout_invoice to layout_stylesheet, which gets the text from layout_qr_text and its
 * matrix from qr_modules and writes both into the page; the invoice then carries that stylesheet
 * as base64. The invoice's own data is the same for every variant, so a mismatch between page and
 * data comes from the stylesheet alone. The amounts are literals repeated in the QR text and the
 * invoice, and have to be changed together.
 */
#include "support/layout_fixtures.hpp"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include "parser/base64.hpp"

namespace ebelge::testing {
namespace {

// Number and UUID go into both the QR text and the invoice, so the two agree on them.
constexpr const char* kNumber = "LAY2025000000042";
constexpr const char* kUuid = "5c1f8a3e-7d2b-4c9e-a1f0-3b6d8e2c4a71";
// The first IBAN is the invoice's data. The second appears nowhere but in the TemplateIban page,
// so finding it in a rendering shows it came from the stylesheet.
constexpr const char* kDataIban = "TR74 0006 2005 1978 6457 8413 26";
constexpr const char* kTemplateIban = "TR36 0001 0001 2345 6789 0123 45";

// Only the payable varies. The other figures add up: 500.00 + 721.44 = 1221.44, and with the taxes
// 50.00 + 144.29 that makes 1415.73, the truthful payable.
std::string standard_qr(const char* payable) {
    return std::string("{\"vkntckn\":\"9876543210\",\"avkntckn\":\"1122334455\",\"senaryo\":\"TEMELFATURA\",\"tip\":\"SATIS\",") +
           "\"tarih\":\"2025-06-12\",\"no\":\"" + kNumber + "\",\"ettn\":\"" + kUuid + "\",\"parabirimi\":\"TRY\"," +
           "\"malhizmettoplam\":\"1221.44\",\"kdvmatrah(10)\":\"500.00\",\"hesaplanankdv(10)\":\"50.00\"," +
           "\"kdvmatrah(20)\":\"721.44\",\"hesaplanankdv(20)\":\"144.29\",\"vergidahil\":\"1415.73\",\"odenecek\":\"" + payable + "\"}";
}

}  // namespace

// The stylesheet: the invoice's figures as the page shows them, a hidden qrvalue block as real
// stylesheets have, and a canvas the script paints module by module (140 px, so a module is
// 2 to 5 pixels wide and rarely a whole number of them).
std::string layout_stylesheet(PageVariant variant) {
    int size = 0;
    const std::string text = layout_qr_text(variant);
    // Fills `size` as well, which the script below needs to cut the string into rows.
    const std::string modules = qr_modules(text, size);
    std::string escaped;
    for (char c : text) {
        // The text becomes element content in XML, where these two characters would start an
        // entity or a tag. Quotes may stay as they are.
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else {
            escaped.push_back(c);
        }
    }
    const bool template_iban = variant == PageVariant::TemplateIban;
    // The ~ in the raw string's delimiter is needed because the stylesheet itself holds )" after
    // format-number, which would end a plain raw string. The script writes its comparisons as &lt;
    // since it sits inside XML; the html output method puts them out as plain signs. Each module
    // is drawn between rounded edges it shares with its neighbours, so no gaps appear: with 45
    // modules, edges fall at 0, 3, 6, 9, 12 and 16, giving widths 3, 3, 3, 3 and 4.
    return std::string(R"~(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:inv="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:decimal-format name="tr" decimal-separator="," grouping-separator="."/>
<xsl:template match="/inv:Invoice">
<html><head><title>e-Fatura</title></head>
<body style="font-family:sans-serif">
<table width="800"><tr>
<td><h2>e-FATURA</h2>
<p>Fatura No: <xsl:value-of select="cbc:ID"/></p>
<p>Fatura Tarihi: <xsl:value-of select="cbc:IssueDate"/></p>
<p>ETTN: <xsl:value-of select="cbc:UUID"/></p>
<p>Satıcı: <xsl:value-of select="cac:AccountingSupplierParty/cac:Party/cac:PartyName/cbc:Name"/></p>
</td>
<td align="right"><canvas id="qrcode" width="140" height="140"></canvas>
<div id="qrvalue" style="display:none">)~") +
           escaped + R"~(</div></td></tr></table>
<table border="1">
<tr><td>Mal Hizmet Toplam Tutarı</td><td><xsl:value-of select="format-number(cac:LegalMonetaryTotal/cbc:LineExtensionAmount, '#.##0,00', 'tr')"/> TL</td></tr>
<xsl:for-each select="cac:TaxTotal/cac:TaxSubtotal">
<tr><td>Hesaplanan KDV (%<xsl:value-of select="cbc:Percent"/>)</td><td><xsl:value-of select="format-number(cbc:TaxAmount, '#.##0,00', 'tr')"/> TL</td></tr>
</xsl:for-each>
<tr><td>Vergiler Dahil Toplam Tutar</td><td><xsl:value-of select="format-number(cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount, '#.##0,00', 'tr')"/> TL</td></tr>
<tr><td>Ödenecek Tutar</td><td><xsl:value-of select="format-number(cac:LegalMonetaryTotal/cbc:PayableAmount, '#.##0,00', 'tr')"/> TL</td></tr>
</table>
<p>IBAN: )~" + (template_iban ? std::string(kTemplateIban)
                                 : std::string("<xsl:value-of select=\"cac:PaymentMeans/cac:PayeeFinancialAccount/cbc:ID\"/>")) +
           R"~(</p>
<script type="text/javascript">(function () {
  var n = )~" + std::to_string(size) + R"~(, m = ")~" + modules + R"~(";
  var c = document.getElementById("qrcode"), x = c.getContext("2d"), s = c.width / n;
  x.fillStyle = "#ffffff"; x.fillRect(0, 0, c.width, c.height); x.fillStyle = "#000000";
  for (var i = 0; i &lt; n; i++) for (var j = 0; j &lt; n; j++)
    if (m.charAt(i * n + j) == "1") x.fillRect(Math.round(j * s), Math.round(i * s), Math.round((j + 1) * s) - Math.round(j * s), Math.round((i + 1) * s) - Math.round(i * s));
})();</script>
</body></html>
</xsl:template>
</xsl:stylesheet>
)~";
}

std::string layout_qr_text(PageVariant variant) {
    switch (variant) {
        case PageVariant::AlteredPayable: return standard_qr("1515.73");
        case PageVariant::UuidOnly: return kUuid;
        // Truthful and TemplateIban share this text: in the latter it is the printed IBAN that
        // departs from the data, not the code.
        default: return standard_qr("1415.73");
    }
}

std::string qr_modules(const std::string& text, int& size) {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(0);
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    // Width and height 0 ask for the smallest matrix, one cell to a module, and with no margin its
    // width is exactly the number of modules per side.
    const ZXing::BitMatrix matrix = writer.encode(text, 0, 0);
    size = matrix.width();
    std::string out;
    // The cast makes the product a size_t multiplication instead of an int one.
    out.reserve(static_cast<std::size_t>(size) * size);
    // Row by row, so module (x, y) is at y * size + x; the page's script reads it back with the
    // same formula.
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) out.push_back(matrix.get(x, y) ? '1' : '0');
    }
    return out;
}

std::string layout_invoice(PageVariant variant) {
    std::string base64 = base64::encode(layout_stylesheet(variant));
    std::string wrapped;
    // Breaks the base64 into lines of 76; substr shortens the last one by itself, so 200
    // characters give 76, 76 and 48. Whoever decodes the attachment has to skip the newlines.
    for (std::size_t i = 0; i < base64.size(); i += 76) wrapped += base64.substr(i, 76) + "\n";
    // These helpers insert their arguments unescaped, so the values passed must already be valid
    // XML text.
    auto subtotal = [](const char* base, const char* tax, const char* percent) {
        return std::string("<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"TRY\">") + base +
               "</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"TRY\">" + tax + "</cbc:TaxAmount><cbc:Percent>" + percent +
               "</cbc:Percent><cac:TaxCategory><cac:TaxScheme><cbc:Name>KDV</cbc:Name><cbc:TaxTypeCode>0015</cbc:TaxTypeCode>"
               "</cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>\n";
    };
    // The quantity is fixed at 1, which is why one amount serves as line total, taxable base and
    // unit price.
    auto line = [&](const char* id, const char* name, const char* amount, const char* tax, const char* percent) {
        return std::string("<cac:InvoiceLine><cbc:ID>") + id + "</cbc:ID><cbc:InvoicedQuantity unitCode=\"C62\">1</cbc:InvoicedQuantity>"
               "<cbc:LineExtensionAmount currencyID=\"TRY\">" + amount + "</cbc:LineExtensionAmount><cac:TaxTotal>"
               "<cbc:TaxAmount currencyID=\"TRY\">" + tax + "</cbc:TaxAmount>" + subtotal(amount, tax, percent) +
               "</cac:TaxTotal><cac:Item><cbc:Name>" + name + "</cbc:Name></cac:Item><cac:Price><cbc:PriceAmount currencyID=\"TRY\">" +
               amount + "</cbc:PriceAmount></cac:Price></cac:InvoiceLine>\n";
    };
    // `wrapper` names both the opening and the closing tag, so seller and buyer differ in nothing
    // but role, number and name.
    auto party = [](const char* wrapper, const char* vkn, const char* name) {
        return std::string("<cac:") + wrapper + "><cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"VKN\">" + vkn +
               "</cbc:ID></cac:PartyIdentification><cac:PartyName><cbc:Name>" + name +
               "</cbc:Name></cac:PartyName><cac:PostalAddress><cbc:CityName>Ankara</cbc:CityName><cac:Country><cbc:Name>Türkiye"
               "</cbc:Name></cac:Country></cac:PostalAddress><cac:PartyTaxScheme><cac:TaxScheme><cbc:Name>Çankaya</cbc:Name>"
               "</cac:TaxScheme></cac:PartyTaxScheme></cac:Party></cac:" + wrapper + ">\n";
    };
    // The parts must stay consistent: the two subtotals repeat the taxes of the two lines, 50.00 +
    // 144.29 = 194.29, and 1221.44 + 194.29 = 1415.73 is both the inclusive and the payable
    // amount. An inconsistency here would add a mismatch that no variant intends.
    return std::string(R"~(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
<!-- An invented invoice whose stylesheet draws its QR code with a script: no real company. -->
<cbc:UBLVersionID>2.1</cbc:UBLVersionID>
<cbc:CustomizationID>TR1.2</cbc:CustomizationID>
<cbc:ProfileID>TEMELFATURA</cbc:ProfileID>
<cbc:ID>)~") + kNumber + R"~(</cbc:ID>
<cbc:CopyIndicator>false</cbc:CopyIndicator>
<cbc:UUID>)~" + kUuid + R"~(</cbc:UUID>
<cbc:IssueDate>2025-06-12</cbc:IssueDate>
<cbc:InvoiceTypeCode>SATIS</cbc:InvoiceTypeCode>
<cbc:DocumentCurrencyCode>TRY</cbc:DocumentCurrencyCode>
<cbc:LineCountNumeric>2</cbc:LineCountNumeric>
<cac:AdditionalDocumentReference><cbc:ID>)~" + kNumber + R"~(</cbc:ID><cbc:IssueDate>2025-06-12</cbc:IssueDate><cbc:DocumentType>XSLT</cbc:DocumentType>
<cac:Attachment><cbc:EmbeddedDocumentBinaryObject characterSetCode="UTF-8" encodingCode="Base64" filename="layout.xslt" mimeCode="application/xml">)~" +
           wrapped + R"~(</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>
)~" + party("AccountingSupplierParty", "9876543210", "Örnek Satıcı Ticaret A.Ş.") +
           party("AccountingCustomerParty", "1122334455", "Deneme Alıcı Ltd. Şti.") +
           "<cac:PaymentMeans><cbc:PaymentMeansCode>42</cbc:PaymentMeansCode><cac:PayeeFinancialAccount><cbc:ID>" + kDataIban +
           "</cbc:ID></cac:PayeeFinancialAccount></cac:PaymentMeans>\n"
           "<cac:TaxTotal><cbc:TaxAmount currencyID=\"TRY\">194.29</cbc:TaxAmount>\n" +
           subtotal("500.00", "50.00", "10") + subtotal("721.44", "144.29", "20") +
           "</cac:TaxTotal>\n<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID=\"TRY\">1221.44</cbc:LineExtensionAmount>"
           "<cbc:TaxExclusiveAmount currencyID=\"TRY\">1221.44</cbc:TaxExclusiveAmount>"
           "<cbc:TaxInclusiveAmount currencyID=\"TRY\">1415.73</cbc:TaxInclusiveAmount>"
           "<cbc:PayableAmount currencyID=\"TRY\">1415.73</cbc:PayableAmount></cac:LegalMonetaryTotal>\n" +
           line("1", "Danışmanlık hizmeti", "500.00", "50.00", "10") + line("2", "Yazılım lisansı", "721.44", "144.29", "20") +
           "</Invoice>\n";
}

const std::vector<NamedVariant>& layout_variants() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A new variant must be listed here by hand to reach callers that walk the list.
    static const std::vector<NamedVariant> variants{{"layout-truthful", PageVariant::Truthful},
                                                    {"layout-altered-payable", PageVariant::AlteredPayable},
                                                    {"layout-template-iban", PageVariant::TemplateIban},
                                                    {"layout-uuid-only", PageVariant::UuidOnly}};
    return variants;
}

}  // namespace ebelge::testing
