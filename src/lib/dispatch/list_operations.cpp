// The document list's host operations: its rows as JSON, and its export to a file.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "commands/document_list.hpp"
#include "lib/dispatch/dispatcher.hpp"

namespace ebelge::dispatch {

namespace {

bool has(const Arguments& args, const char* key) {
    return args.object().IsObject() && args.object().HasMember(key) && !args.object()[key].IsNull();
}

// `own`: our VKN/TCKNs ("Firmam"), optional; each row then has its direction.
Result<std::vector<std::string>> own_numbers(const Arguments& args) {
    if (!has(args, "own")) return std::vector<std::string>{};
    auto own = args.strings("own");
    if (!own.ok()) return own.error();
    std::string list;
    for (const auto& number : own.value()) list += number + ",";
    return doclist::own_numbers(list);
}

}  // namespace

void add_document_list_operations(OperationRegistry& registry) {
    registry.add("document_list_rows", [](const Arguments& args) -> JsonReply {
        auto paths = args.strings("filePaths");
        if (!paths.ok()) return JsonReply::failure(paths.error());
        auto own = own_numbers(args);
        if (!own.ok()) return JsonReply::failure(own.error());
        doclist::Options options;
        options.own = std::move(own.value());
        // `signatures: false`: rows without verdicts, for a window that has checked them itself.
        if (has(args, "signatures")) {
            const auto& flag = args.object()["signatures"];
            if (!flag.IsBool()) return JsonReply::failure(args.refusal("signatures", "invalid type: " + describe_json_type(flag) + ", expected a boolean"));
            options.signatures = flag.GetBool();
        }
        return JsonReply::success(doclist::to_json(doclist::build_rows(paths.value(), 0, {}, options)));
    });
    registry.add("export_document_list", [](const Arguments& args) -> JsonReply {
        auto paths = args.strings("filePaths");
        if (!paths.ok()) return JsonReply::failure(paths.error());
        auto format_name = args.string("format");
        if (!format_name.ok()) return JsonReply::failure(format_name.error());
        const auto format = doclist::format_named(format_name.value());
        if (!format) return JsonReply::failure(args.refusal("format", "unknown format `" + format_name.value() + "`, expected csv or xlsx"));
        auto output = args.string("outputPath");
        if (!output.ok()) return JsonReply::failure(output.error());
        auto own = own_numbers(args);
        if (!own.ok()) return JsonReply::failure(own.error());
        // `sheet`: which sheet a CSV holds, "documents" (the default) or "lines"; a workbook has both.
        doclist::Sheet sheet = doclist::Sheet::Documents;
        if (has(args, "sheet")) {
            auto name = args.string("sheet");
            if (!name.ok()) return JsonReply::failure(name.error());
            if (name.value() == "lines") {
                sheet = doclist::Sheet::Lines;
            } else if (name.value() != "documents") {
                return JsonReply::failure(args.refusal("sheet", "unknown sheet `" + name.value() + "`, expected documents or lines"));
            }
        }
        doclist::Options options;
        options.own = std::move(own.value());
        options.lines = *format == doclist::Format::Xlsx || sheet == doclist::Sheet::Lines;

        const std::vector<doclist::Row> rows = doclist::build_rows(paths.value(), 0, {}, options);
        const auto written = doclist::write_file(rows, *format, output.value(), sheet);
        if (!written) return JsonReply::failure(written.error());
        std::size_t failed = 0;
        for (const auto& row : rows) failed += row.parsed ? 0 : 1;

        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        w.StartObject();
        w.Key("path");
        w.String(written.value().data(), static_cast<rapidjson::SizeType>(written.value().size()));
        w.Key("rows");
        w.Uint64(rows.size());
        w.Key("failed");
        w.Uint64(failed);
        w.EndObject();
        return JsonReply::success(std::string(buffer.GetString(), buffer.GetSize()));
    });
}

}  // namespace ebelge::dispatch
