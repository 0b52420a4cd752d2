/*
 * Copies a UBL party element, and the header fields that document kinds share, into model records.
 * read_wrapped_party finds the cac:Party below a wrapper and hands it to read_party, while
 * read_header fills the caller's DocumentHeader in place and takes the signature from
 * read_signature.
 */
#include "parser/access.hpp"
#include "parser/readers.hpp"

namespace ebelge::readers {

using namespace ebelge::xml;

Party read_party(Node p) {
    Party party;
    if (const Node party_name = first_child(p, ns::cac, "PartyName"))
        party.name = required_text(party_name, ns::cbc, "Name");

    for (const Node identification : children(p, ns::cac, "PartyIdentification")) {
        const Node id = first_child(identification, ns::cbc, "ID");
        // An identification without cbc:ID is dropped, but one whose ID lacks a schemeID or text
        // is kept with an empty string in that place. The text is trimmed, the scheme is not:
        // schemeID "VKN" around " 123 " gives {"VKN", "123"}.
        if (!id) continue;
        const auto scheme = id.attribute("schemeID");
        const auto text = element_text(id);
        party.identifications.push_back({scheme ? std::string(*scheme) : std::string(),
                                         text ? std::string(trim_white_space(*text)) : std::string()});
    }

    if (const Node a = first_child(p, ns::cac, "PostalAddress")) {
        // Values are matched to Address by position, so their order must follow its field
        // declarations. Two swapped lines would still compile and fill the wrong fields.
        party.address = Address{
            optional_text(a, ns::cbc, "StreetName"),
            optional_text(a, ns::cbc, "BuildingName"),
            optional_text(a, ns::cbc, "BuildingNumber"),
            optional_text(a, ns::cbc, "CitySubdivisionName"),
            optional_text(a, ns::cbc, "CityName"),
            optional_text(a, ns::cbc, "PostalZone"),
            optional_path_text(a, {{ns::cac, "Country"}, {ns::cbc, "Name"}}),
        };
    }

    party.tax_office = optional_path_text(p, {{ns::cac, "PartyTaxScheme"}, {ns::cac, "TaxScheme"}, {ns::cbc, "Name"}});

    if (const Node c = first_child(p, ns::cac, "Contact")) {
        party.contact = Contact{
            optional_text(c, ns::cbc, "Telephone"),
            optional_text(c, ns::cbc, "Telefax"),
            optional_text(c, ns::cbc, "ElectronicMail"),
        };
    }

    party.website = optional_text(p, ns::cbc, "WebsiteURI");
    return party;
}

Party read_wrapped_party(Node root, std::string_view wrapper_local_name) {
    const Node wrapper = first_child(root, ns::cac, wrapper_local_name);
    const Node party = wrapper ? first_child(wrapper, ns::cac, "Party") : Node();
    return party ? read_party(party) : Party{};
}

void read_header(Node root, DocumentHeader& header) {
    header.id = required_text(root, ns::cbc, "ID");
    header.uuid = required_text(root, ns::cbc, "UUID");
    header.issue_date = required_text(root, ns::cbc, "IssueDate");
    header.issue_time = optional_text(root, ns::cbc, "IssueTime");
    // Notes are appended, whereas the other fields are assigned, so a header read into twice would
    // hold its notes twice.
    for (const Node note : children(root, ns::cbc, "Note")) {
        if (const auto text = element_text(note)) header.notes.emplace_back(trim_white_space(*text));
    }
    header.signature = read_signature(root);
}

}  // namespace ebelge::readers
