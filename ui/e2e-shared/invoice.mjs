// Test documents shared by the browser suite (ui/e2e) and the real-window suite (ui/e2e-desktop).
// Plain ES module, no dependencies: both runners import it as it is.

/** A minimal invoice numbered `id`, carrying `xslt` as its embedded stylesheet (Base64, 76-character lines). */
export function invoiceWith(xslt, id) {
  const base64 = Buffer.from(xslt, "utf8").toString("base64").replace(/(.{76})/g, "$1\n");
  return `<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:UBLVersionID>2.1</cbc:UBLVersionID>
  <cbc:ProfileID>TEMELFATURA</cbc:ProfileID>
  <cbc:ID>${id}</cbc:ID>
  <cbc:InvoiceTypeCode>SATIS</cbc:InvoiceTypeCode>
  <cac:AdditionalDocumentReference>
    <cbc:ID>1</cbc:ID>
    <cbc:DocumentType>XSLT</cbc:DocumentType>
    <cac:Attachment>
      <cbc:EmbeddedDocumentBinaryObject mimeCode="application/xml" encodingCode="Base64">${base64}</cbc:EmbeddedDocumentBinaryObject>
    </cac:Attachment>
  </cac:AdditionalDocumentReference>
</Invoice>`;
}
