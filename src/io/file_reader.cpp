// Placeholder: replaced by the real reader.
#include "io/file_reader.hpp"

namespace ebelge {
Result<std::string> read_xml_file(const std::string&) {
    return HostError{ErrorCode::IoError, "not built yet"};
}
}  // namespace ebelge
