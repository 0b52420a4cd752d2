#pragma once
// The start-up paths. The viewer's own command line and the hand-off a second copy sends to the
// running copy take one road: a working directory and a whole argument list (program path
// first), turned into paths by handoff_paths. On the wire each element travels whole, so a file
// name may hold any byte but NUL. Plain C++: no window system, no sockets.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ebelge::shell {

// Upper bound of one hand-off message. The kernel's own argument limit is 2 MiB, so a real
// command line always fits; anything larger on the socket is dropped unread.
inline constexpr std::size_t kMaxHandoffBytes = 2 * 1024 * 1024 + 64 * 1024;

struct Handoff {
    std::string working_dir;        // absolute
    std::vector<std::string> args;  // program path first
};

// "telvaro-ebelge-handoff/1", then the working directory and each argument, each followed by NUL.
std::string encode_handoff(const Handoff& handoff);

// Fails (nullopt) on anything that is not a well-formed message: a wrong header, a missing
// terminator, a relative or empty working directory, or more than kMaxHandoffBytes.
std::optional<Handoff> decode_handoff(const std::string& message);

// The paths a hand-off asks to open: arguments 1 to the end, in order. A relative path is joined
// to the sender's working directory, so it names the file the sender meant; absolute paths and
// empty arguments stay as they are.
std::vector<std::string> handoff_paths(const Handoff& handoff);

std::string resolve_against(const std::string& working_dir, const std::string& path);

}  // namespace ebelge::shell
