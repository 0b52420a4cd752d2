// Writes the layout fixtures (invoices whose stylesheets draw their QR codes) into a folder:
//   ebelge_layout_fixtures OUT_DIR   → OUT_DIR/layout-truthful.xml, layout-altered-payable.xml, …
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/layout_fixtures.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const auto& [name, variant] : ebelge::testing::layout_variants()) {
        const auto path = folder / (std::string(name) + ".xml");
        std::ofstream out(path, std::ios::binary);
        out << ebelge::testing::layout_invoice(variant);
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
