#pragma once
// GİB's code lists, as data: each is the comma-wrapped text GİB's own list file gives, so a new
// release is a change of data here and of `release` below. A value is in a list when ",value,"
// occurs in it, as GİB's rules test it.
#include <string_view>

namespace ebelge::checks::codes {

// The GİB release the lists (and the rules that use them) follow.
inline constexpr std::string_view release = "20260312";

struct CodeList {
    std::string_view name;    // GİB's name of the list
    std::string_view values;  // ",A,B,C,"
};

bool contains(const CodeList& list, std::string_view value);

extern const CodeList profile_ids_goruntuleme;
extern const CodeList profile_ids_despatch;
extern const CodeList invoice_type_codes;
extern const CodeList despatch_type_codes;
extern const CodeList receipt_advice_type_codes;
extern const CodeList response_codes;
extern const CodeList tax_types;
extern const CodeList withholding_tax_types;
extern const CodeList withholding_tax_types_with_percent;
extern const CodeList tax_exemption_reason_codes;
extern const CodeList istisna_exemption_reason_codes;
extern const CodeList ozel_matrah_exemption_reason_codes;
extern const CodeList ihrac_exemption_reason_codes;
extern const CodeList delivery_terms;
extern const CodeList transport_modes;
extern const CodeList party_identification_schemes;
extern const CodeList license_plate_schemes;
extern const CodeList document_descriptions;
extern const CodeList package_types;
extern const CodeList currencies;
extern const CodeList countries;
extern const CodeList units;
extern const CodeList payment_means;
extern const CodeList channels;
extern const CodeList mime_types;
extern const CodeList additional_item_identification_schemes;
extern const CodeList ihrac_kayitli_party_schemes;

}  // namespace ebelge::checks::codes
