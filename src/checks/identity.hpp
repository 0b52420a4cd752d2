#pragma once
// Numbers that carry their own check: VKN and TCKN check digits, IBANs, UUIDs, and a foreign
// currency's exchange rate. GİB checks only the length of a VKN or TCKN, so these are warnings
// unless a GİB rule (reported with the GİB rules) makes them errors.
#include <string_view>

#include "checks/context.hpp"
#include "parser/xml_dom.hpp"

namespace ebelge::checks {

bool vkn_check_digit_ok(std::string_view vkn);    // 10 digits
bool tckn_checksum_ok(std::string_view tckn);     // 11 digits
bool iban_ok(std::string_view iban);              // mod-97 (and 26 characters for TR)

void check_identities(const Facts& facts, xml::Node root, Sink& sink);

}  // namespace ebelge::checks
