#pragma once
// The one JSON serialiser of the model: keys in the records' field order, null for
// absent optional values (never a missing key), every leaf a string except
// `charge_indicator`. Streams with RapidJSON's Writer; no tree is built.
#include <string>

#include "model/document.hpp"

namespace ebelge {

// One flat object: "document_type" first, then the content record's keys.
std::string to_json(const EBelgeDocument& document);

// {"is_valid":…,"document_type":…,"error":…}
std::string to_json(const ValidationResult& result);

}  // namespace ebelge
