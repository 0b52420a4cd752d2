#pragma once
// What the host and its transform helper say to each other over the helper's socket.
// A request: xml length, xslt length, CPU seconds, memory bytes, output bytes, template depth,
// template variables, instructions, XPath steps; 8 little-endian bytes each. Then the texts.
// An answer: its kind, the text's length (8 bytes), the text.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ebelge::transform {

// Bounds on the helper process for one request.
struct ProcessLimits {
    unsigned cpu_seconds = 10;                        // CPU time of the helper
    std::size_t memory_bytes = std::size_t{1} << 30;  // address space of the helper (1 GiB)
    std::size_t output_bytes = std::size_t{256} << 20;  // serialised page (256 MiB)
};

namespace wire {

inline constexpr char kOk = 'O';
inline constexpr char kFailed = 'F';
inline constexpr char kOutOfMemory = 'M';
inline constexpr char kTooLarge = 'L';
inline constexpr std::size_t kHeaderFields = 9;
inline constexpr std::size_t kAnswerHead = 9;  // the kind and the text's length

inline void put_length(std::string& frame, std::uint64_t length) {
    for (int i = 0; i < 8; ++i) frame.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
}

inline std::uint64_t get_length(const char* bytes) {
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(bytes[i]);
    return length;
}

}  // namespace wire
}  // namespace ebelge::transform
