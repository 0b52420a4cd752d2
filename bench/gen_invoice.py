#!/usr/bin/env python3
"""Writes a synthetic UBL-TR invoice with N lines (invented parties, KDV 20 % and 10 %).

usage: gen_invoice.py LINES OUT.xml [--stylesheet-kb K]
--stylesheet-kb embeds a Base64 stylesheet of about K kilobytes as an XSLT attachment.
"""
import argparse
import base64
import uuid
from decimal import Decimal

NS = ('xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" '
      'xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" '
      'xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" '
      'xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"')


def party(name, vkn, city):
    return f"""<cac:Party>
<cac:PartyIdentification><cbc:ID schemeID="VKN">{vkn}</cbc:ID></cac:PartyIdentification>
<cac:PartyName><cbc:Name>{name}</cbc:Name></cac:PartyName>
<cac:PostalAddress><cbc:StreetName>Atatürk Caddesi</cbc:StreetName><cbc:BuildingNumber>12</cbc:BuildingNumber>
<cbc:CitySubdivisionName>Merkez</cbc:CitySubdivisionName><cbc:CityName>{city}</cbc:CityName><cbc:PostalZone>06000</cbc:PostalZone>
<cac:Country><cbc:Name>Türkiye</cbc:Name></cac:Country></cac:PostalAddress>
<cac:PartyTaxScheme><cac:TaxScheme><cbc:Name>Örnek V.D.</cbc:Name></cac:TaxScheme></cac:PartyTaxScheme>
<cac:Contact><cbc:Telephone>0312 000 00 00</cbc:Telephone><cbc:ElectronicMail>info@ornek.test</cbc:ElectronicMail></cac:Contact>
</cac:Party>"""


def stylesheet(kb):
    body = "".join(f'<tr><td>Satır {i}</td><td><xsl:value-of select="//*[local-name()=\'ID\'][1]"/></td></tr>\n'
                   for i in range(max(1, kb * 1024 // 90)))
    xslt = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
            '<xsl:template match="/"><html><head><title>Fatura</title></head><body><table>'
            + body + '</table></body></html></xsl:template></xsl:stylesheet>')
    return base64.encodebytes(xslt.encode()).decode()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("lines", type=int)
    ap.add_argument("out")
    ap.add_argument("--stylesheet-kb", type=int, default=0)
    a = ap.parse_args()
    total = Decimal(0)
    taxes = {Decimal(20): Decimal(0), Decimal(10): Decimal(0)}
    with open(a.out, "w", encoding="utf-8") as f:
        f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<Invoice {NS}>\n')
        f.write("<cbc:UBLVersionID>2.1</cbc:UBLVersionID><cbc:CustomizationID>TR1.2</cbc:CustomizationID>\n")
        f.write(f"<cbc:ProfileID>TEMELFATURA</cbc:ProfileID><cbc:ID>GEN{a.lines:013d}</cbc:ID>\n")
        f.write(f"<cbc:CopyIndicator>false</cbc:CopyIndicator><cbc:UUID>{uuid.uuid5(uuid.NAMESPACE_URL, str(a.lines))}</cbc:UUID>\n")
        f.write("<cbc:IssueDate>2025-01-15</cbc:IssueDate><cbc:IssueTime>10:30:00</cbc:IssueTime>\n")
        f.write("<cbc:InvoiceTypeCode>SATIS</cbc:InvoiceTypeCode><cbc:Note>Sentetik test faturası</cbc:Note>\n")
        f.write(f"<cbc:DocumentCurrencyCode>TRY</cbc:DocumentCurrencyCode><cbc:LineCountNumeric>{a.lines}</cbc:LineCountNumeric>\n")
        if a.stylesheet_kb:
            f.write("<cac:AdditionalDocumentReference><cbc:ID>1</cbc:ID><cbc:IssueDate>2025-01-15</cbc:IssueDate>"
                    "<cbc:DocumentType>XSLT</cbc:DocumentType><cac:Attachment>"
                    '<cbc:EmbeddedDocumentBinaryObject characterSetCode="UTF-8" encodingCode="Base64" '
                    'filename="gen.xslt" mimeCode="application/xml">')
            f.write(stylesheet(a.stylesheet_kb))
            f.write("</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>\n")
        f.write("<cac:AccountingSupplierParty>" + party("Örnek Satıcı Ticaret A.Ş.", "1234567890", "Ankara") + "</cac:AccountingSupplierParty>\n")
        f.write("<cac:AccountingCustomerParty>" + party("Deneme Alıcı Ltd. Şti.", "9876543210", "İzmir") + "</cac:AccountingCustomerParty>\n")
        lines = []
        for i in range(1, a.lines + 1):
            qty = Decimal(i % 7 + 1)
            price = Decimal(i % 500 + 1) + Decimal("0.25")
            amount = qty * price
            rate = Decimal(20) if i % 3 else Decimal(10)
            tax = (amount * rate / 100).quantize(Decimal("0.01"))
            total += amount
            taxes[rate] += tax
            lines.append(f"""<cac:InvoiceLine><cbc:ID>{i}</cbc:ID><cbc:InvoicedQuantity unitCode="C62">{qty}</cbc:InvoicedQuantity>
<cbc:LineExtensionAmount currencyID="TRY">{amount:.2f}</cbc:LineExtensionAmount>
<cac:TaxTotal><cbc:TaxAmount currencyID="TRY">{tax:.2f}</cbc:TaxAmount><cac:TaxSubtotal>
<cbc:TaxableAmount currencyID="TRY">{amount:.2f}</cbc:TaxableAmount><cbc:TaxAmount currencyID="TRY">{tax:.2f}</cbc:TaxAmount>
<cbc:Percent>{rate}</cbc:Percent><cac:TaxCategory><cac:TaxScheme><cbc:Name>KDV</cbc:Name><cbc:TaxTypeCode>0015</cbc:TaxTypeCode></cac:TaxScheme></cac:TaxCategory>
</cac:TaxSubtotal></cac:TaxTotal>
<cac:Item><cbc:Description>Açıklama {i}</cbc:Description><cbc:Name>Ürün {i} çeşit ğüşıöç</cbc:Name>
<cac:SellersItemIdentification><cbc:ID>STK-{i:06d}</cbc:ID></cac:SellersItemIdentification></cac:Item>
<cac:Price><cbc:PriceAmount currencyID="TRY">{price:.2f}</cbc:PriceAmount></cac:Price></cac:InvoiceLine>
""")
        tax_sum = sum(taxes.values())
        f.write(f'<cac:TaxTotal><cbc:TaxAmount currencyID="TRY">{tax_sum:.2f}</cbc:TaxAmount>\n')
        for rate, tax in taxes.items():
            f.write(f'<cac:TaxSubtotal><cbc:TaxableAmount currencyID="TRY">0</cbc:TaxableAmount>'
                    f'<cbc:TaxAmount currencyID="TRY">{tax:.2f}</cbc:TaxAmount><cbc:Percent>{rate}</cbc:Percent>'
                    '<cac:TaxCategory><cac:TaxScheme><cbc:Name>KDV</cbc:Name><cbc:TaxTypeCode>0015</cbc:TaxTypeCode>'
                    '</cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>\n')
        f.write("</cac:TaxTotal>\n")
        f.write(f"""<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="TRY">{total:.2f}</cbc:LineExtensionAmount>
<cbc:TaxExclusiveAmount currencyID="TRY">{total:.2f}</cbc:TaxExclusiveAmount>
<cbc:TaxInclusiveAmount currencyID="TRY">{total + tax_sum:.2f}</cbc:TaxInclusiveAmount>
<cbc:PayableAmount currencyID="TRY">{total + tax_sum:.2f}</cbc:PayableAmount></cac:LegalMonetaryTotal>
""")
        f.writelines(lines)
        f.write("</Invoice>\n")


if __name__ == "__main__":
    main()
