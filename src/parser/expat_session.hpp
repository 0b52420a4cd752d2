#pragma once
// The one way this layer drives expat: namespace mode, UTF-8 forced, DOCTYPE refused,
// input fed in chunks. Shared by the DOM builder and the streaming root scanner so
// both refuse the same documents with the same messages.
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/host_error.hpp"
#include "parser/text_position.hpp"

namespace ebelge::xml::detail {

// Separator expat puts between namespace URI and local name. U+0001 cannot occur in
// an XML 1.0 document, so it can never be part of a URI or a name.
inline constexpr char namespace_separator = '\x01';

// Splits an expat name "uri<sep>local" (or just "local") at the last separator.
struct SplitName {
    std::string_view namespace_uri;
    std::string_view local_name;
};
SplitName split_name(std::string_view expat_name);

// Base of the user data of every handler set; handlers receive a Session* (or a
// class derived from it) as user data.
struct Session {
    XML_Parser parser = nullptr;
    std::uint64_t events = 0;  // bumped by every handler: lets the feeder see progress
    std::uint64_t chunks = 0;  // input chunks handed to expat so far
    bool refused = false;  // a handler stopped the parser with its own message:
    HostError refusal{ErrorCode::XmlParseError, {}};  // this one
    TextPosition error_position;  // where the parse stopped, once it failed

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Stops the parser; `run` then reports `what` at the current position.
    void refuse(std::string_view what);
    // The same, at the "<!DOCTYPE" that the current event belongs to.
    void refuse_doctype();

    // Feeds the whole text; returns success or the first error (an XmlParseError naming
    // its line and column, its position also in error_position).
    Result<Done> run(std::string_view text);

    // Room in expat's own buffer for `size` bytes (nullptr when it cannot be had): a text written
    // there is parsed in place by run_in_place, never copied.
    char* own_buffer(std::size_t size);
    // Parses the first `length` bytes of that buffer as the whole text.
    Result<Done> run_in_place(std::size_t length);
    const char* in_place_text() const { return in_place_; }

private:
    HostError fail_at(std::string_view what, TextPosition at);
    TextPosition current_position() const;

    std::string_view text_;
    char* in_place_ = nullptr;
    std::size_t in_place_size_ = 0;
};

}  // namespace ebelge::xml::detail
