#pragma once
// From an archive entry's name to the name of the file it is extracted to.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ebelge {

// True when the name, lower-cased, ends with ".xml".
bool is_xml_entry_name(std::string_view entry_name);

// The final component of the name under Windows path rules: "/" and "\" both separate,
// and a drive ("C:") or network-share prefix ("\\server\share", "\\?\UNC\server\share",
// "\\?\C:", "\\.\device") belongs to no component. Empty when there is no final component.
std::string_view final_component(std::string_view entry_name);

// The flattened, safe file name of entry `index`: its final component, or "entry_<index>.xml"
// when it has none. Control characters (C0, DEL, C1) become "_" and an overlong name is
// shortened, keeping its extension, so the result is always one harmless component.
std::string flattened_file_name(std::string_view entry_name, std::size_t index);

// Hands out file names within one extraction so that no two entries share a file:
// the first "fatura.xml" keeps its name, later ones become "fatura (2).xml", "fatura (3).xml"...
// The outcome depends only on the order of the names, so extracting again gives the same names.
class FileNameAllocator {
public:
    std::string claim(const std::string& name);

private:
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, unsigned> next_number_;
};

}  // namespace ebelge
