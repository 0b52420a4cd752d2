#pragma once
// The one error record of all host code, and the text form in which it leaves the host.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ebelge {

// InvalidArguments: a call refused before it ran (a missing or mistyped argument, a command
// the page may not call); such a refusal reaches the page as its bare message.
// TransformFailed: a document's stylesheet could not make its page; the page reads the bare
// message too.
enum class ErrorCode { IoError, ZipError, XmlParseError, EmptyFile, Unsupported, NotFound, InvalidArguments, TransformFailed };

std::string_view error_code_name(ErrorCode code);  // "IO_ERROR", ...

struct HostError {
    ErrorCode code;
    std::string message;

    // "[", code, "] ", message -- nothing more.
    std::string text() const;
};

// The value of a Result that has nothing to return.
struct Done {};

// A value or a host error. Failures are values: no exception crosses a unit boundary.
template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(HostError error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const HostError& error() const { return std::get<1>(v_); }
    HostError&& take_error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, HostError> v_;
};

}  // namespace ebelge
