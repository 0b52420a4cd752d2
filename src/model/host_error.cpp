/*
 * Gives each error code its fixed upper-case name and joins it with the message, as in
 * "[NOT_FOUND] no such file".
 */
#include "model/host_error.hpp"

namespace ebelge {

std::string_view error_code_name(ErrorCode code) {
    switch (code) {
        case ErrorCode::IoError: return "IO_ERROR";
        case ErrorCode::ZipError: return "ZIP_ERROR";
        case ErrorCode::XmlParseError: return "XML_PARSE_ERROR";
        case ErrorCode::EmptyFile: return "EMPTY_FILE";
        case ErrorCode::Unsupported: return "UNSUPPORTED";
        case ErrorCode::NotFound: return "NOT_FOUND";
        case ErrorCode::InvalidArguments: return "INVALID_ARGUMENTS";
        case ErrorCode::TransformFailed: return "TRANSFORM_FAILED";
    }
    // Reached only by a value outside the enumerators.
    return "IO_ERROR";
}

std::string HostError::text() const {
    std::string out;
    // 20 is the brackets and space (3) plus the longest name, INVALID_ARGUMENTS (17), so the
    // appends never reallocate.
    out.reserve(message.size() + 20);
    out += '[';
    out += error_code_name(code);
    out += "] ";
    out += message;
    return out;
}

}  // namespace ebelge
