/*
 * Reduces an archive entry's name to a single file name and keeps such names distinct.
 * without_prefix() drops a drive or share, final_component() takes what follows the last
 * separator, and flattened_file_name() replaces control characters and limits the length.
 * FileNameAllocator then numbers repeats; it remembers the names it has given out, so one instance
 * has to serve a whole extraction.
 */
#include "io/entry_name.hpp"

namespace ebelge {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Removes one component (up to the next separator, and that separator) from the front.
std::string_view take_component(std::string_view& rest) {
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::string_view component = rest.substr(0, end);
    // The separator goes too, if there is one. At the end of the text rest becomes empty, so
    // further calls yield empty components instead of failing.
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    return component;
}

// Strips a drive or network-share prefix.
std::string_view without_prefix(std::string_view name) {
    // For example, \\srv\share\a.xml loses srv and share, and \\?\UNC\srv\share\a.xml loses ?,
    // UNC, srv and share; both leave a.xml.
    if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
        std::string_view rest = name.substr(2);
        const std::string_view first = take_component(rest);
        if (first == "?" || first == ".") {
            const std::string_view second = take_component(rest);  // "C:", "UNC", a device
            if (first == "?" && ascii_iequals(second, "UNC")) {
                take_component(rest);  // server
                take_component(rest);  // share
            }
        } else {
            take_component(rest);  // share; `first` was the server
        }
        return rest;
    }
    // No separator is needed after the colon: C:a.xml also loses its drive and becomes a.xml.
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return drive ? name.substr(2) : name;
}

// Longest file name we write, in bytes; well below the usual 255 so " (n)" always fits.
constexpr std::size_t kMaxNameBytes = 200;

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string_view cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte cut off; while it continues a character, end moves back towards
    // that character's start. Cutting the four bytes of "abç" at 3 steps back to 2 and keeps "ab".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Splits "name.ext" at its last dot.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

bool is_xml_entry_name(std::string_view entry_name) {
    return entry_name.size() >= 4 && ascii_iequals(entry_name.substr(entry_name.size() - 4), ".xml");
}

std::string_view final_component(std::string_view entry_name) {
    const std::string_view rest = without_prefix(entry_name);
    std::size_t start = rest.size();
    while (start > 0 && !is_separator(rest[start - 1])) --start;
    return rest.substr(start);
}

std::string flattened_file_name(std::string_view entry_name, std::size_t index) {
    const std::string_view component = final_component(entry_name);
    // A name that ends in a separator has an empty component, and one or two dots would name a
    // folder, so the entry's index supplies the name instead.
    if (component.empty() || component == "." || component == "..") {
        return "entry_" + std::to_string(index) + ".xml";
    }
    std::string safe;
    safe.reserve(component.size());
    for (std::size_t i = 0; i < component.size(); ++i) {
        const auto byte = static_cast<unsigned char>(component[i]);
        if (byte < 0x20 || byte == 0x7F) {
            safe += '_';
        } else if (byte == 0xC2 && i + 1 < component.size() &&
                   static_cast<unsigned char>(component[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(component[i + 1]) <= 0x9F) {
            safe += '_';  // a C1 control in UTF-8
            ++i;
        } else {
            safe += component[i];
        }
    }
    if (safe.size() > kMaxNameBytes) {
        const auto [stem, extension] = split_extension(safe);
        // With ".xml" the stem may keep 196 bytes. An extension over 16 bytes is cut as well, so
        // the stem's share is at least 184.
        const std::string_view kept_extension = cut_utf8(extension, 16);
        // Both views point into safe, so the new name is built in full before it is assigned.
        safe = std::string(cut_utf8(stem, kMaxNameBytes - kept_extension.size())) + std::string(kept_extension);
    }
    return safe;
}

std::string FileNameAllocator::claim(const std::string& name) {
    if (used_.insert(name).second) return name;
    const auto [stem, extension] = split_extension(name);
    // After "a.xml" and "a (2).xml", a second "a.xml" tries 2, finds it taken and becomes "a
    // (3).xml". The number stored is then 4, so the next repeat starts there instead of trying the
    // lower ones again.
    unsigned& number = next_number_[name];
    if (number < 2) number = 2;
    for (;; ++number) {
        std::string candidate = std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
        if (used_.insert(candidate).second) {
            ++number;
            return candidate;
        }
    }
}

}  // namespace ebelge
