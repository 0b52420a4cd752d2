#pragma once
// Invoices whose own stylesheets draw a QR code with a script, as issuers' stylesheets do: the
// truthful one, and ones whose page says something the data does not.
#include <string>
#include <vector>

namespace ebelge::testing {

enum class PageVariant {
    Truthful,       // the standard's QR with the data's values; the page shows the payable, number, ETTN
    AlteredPayable, // the QR's "odenecek" is 1515.73 while the data says 1415.73
    TemplateIban,   // the page prints an IBAN of its own that the data does not hold
    UuidOnly,       // the QR holds the ETTN alone
};

// The QR text the variant's stylesheet encodes.
std::string layout_qr_text(PageVariant variant);

// The variant's stylesheet (XSLT 1.0).
std::string layout_stylesheet(PageVariant variant);

// The invoice (UTF-8 XML) with its stylesheet embedded.
std::string layout_invoice(PageVariant variant);

// The QR code of `text` as rows of '0' and '1', no quiet zone; `size` gets the modules per side.
std::string qr_modules(const std::string& text, int& size);

struct NamedVariant {
    const char* name;  // file name stem, e.g. "layout-altered-payable"
    PageVariant variant;
};
const std::vector<NamedVariant>& layout_variants();

}  // namespace ebelge::testing
