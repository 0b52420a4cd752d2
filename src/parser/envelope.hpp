#pragma once
// GİB envelopes (sh:StandardBusinessDocument): the header, and each document of the package's
// ElementLists cut out as a standalone document of its own.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/host_error.hpp"

namespace ebelge {

inline constexpr std::string_view kEnvelopeNamespace = "http://www.unece.org/cefact/namespaces/StandardBusinessDocumentHeader";
inline constexpr std::string_view kEnvelopeRoot = "StandardBusinessDocument";

// The sender or receiver of an envelope: its alias (sh:Identifier) and its contacts by type.
struct EnvelopeParty {
    std::string alias;
    std::string title;  // ContactTypeIdentifier UNVAN
    std::string vkn;    // ContactTypeIdentifier VKN_TCKN
};

struct EnvelopeHeader {
    std::string type;  // SENDERENVELOPE, POSTBOXENVELOPE, SYSTEMENVELOPE, USERENVELOPE, as written
    EnvelopeParty sender;
    EnvelopeParty receiver;
    std::string instance_id;
    std::string created;  // sh:CreationDateAndTime, as written
    std::string type_version;
};

// One account of a user envelope (HR-XML UserAccount): what a summary names.
struct EnvelopeUserAccount {
    std::string action;  // the message: ProcessUserAccount (opening) or CancelUserAccount (closing)
    std::string user_id;
    std::string name;
    std::string role_code;
    std::string role_name;
    std::string alias;  // AuthorizedWorkScope/WorkScopeCode
};

// One document of an ElementList, standalone: an XML declaration, then the document's own bytes
// from its start tag to its end tag, with declarations added on its root for the namespaces it
// uses that were declared only on the envelope's elements around it. A document that declares
// what it uses itself (every signed one) keeps its bytes exactly.
struct EnvelopeDocument {
    std::size_t position = 0;  // 1-based, over all ElementLists in order
    std::string element_type;  // the ElementType of its list
    std::string root_name;     // its root element's local name
    std::string text;
};

struct SplitEnvelope {
    EnvelopeHeader header;
    std::vector<EnvelopeDocument> documents;      // the e-documents, in order
    std::vector<EnvelopeUserAccount> user_accounts;  // a user envelope's account messages, summarised
};

// True when the root element of `text` is sh:StandardBusinessDocument. Reads only as far as the
// root's start tag.
bool is_envelope_text(std::string_view text);

// Splits an envelope given as UTF-8 text (as read_xml_file gives it). ProcessUserAccount and
// CancelUserAccount messages are summarised, not returned as documents.
// Errors: "XML_PARSE_ERROR" (not well-formed, a DOCTYPE), "UNSUPPORTED" (not an envelope),
// "NOT_FOUND" ("No documents found in the envelope").
Result<SplitEnvelope> split_envelope(std::string_view text);

}  // namespace ebelge
