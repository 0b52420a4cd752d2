// The document list's host operations: its rows as JSON, and its export to a file.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "commands/document_list.hpp"
#include "lib/dispatch/dispatcher.hpp"

namespace ebelge::dispatch {

void add_document_list_operations(OperationRegistry& registry) {
    registry.add("document_list_rows", [](const Arguments& args) -> JsonReply {
        auto paths = args.strings("filePaths");
        if (!paths.ok()) return JsonReply::failure(paths.error());
        // A document that could not be parsed does not fail this call, as build_rows returns plain
        // rows without an error to check.
        return JsonReply::success(doclist::to_json(doclist::build_rows(paths.value())));
    });
    registry.add("export_document_list", [](const Arguments& args) -> JsonReply {
        auto paths = args.strings("filePaths");
        if (!paths.ok()) return JsonReply::failure(paths.error());
        auto format_name = args.string("format");
        if (!format_name.ok()) return JsonReply::failure(format_name.error());
        const auto format = doclist::format_named(format_name.value());
        // An unknown format is refused before any row is built or file written, so a misspelt name
        // leaves nothing behind.
        if (!format) return JsonReply::failure(args.refusal("format", "unknown format `" + format_name.value() + "`, expected csv or xlsx"));
        auto output = args.string("outputPath");
        if (!output.ok()) return JsonReply::failure(output.error());

        // One set of rows serves both the file and the counts below, so the reply describes
        // exactly what was handed to write_file.
        const std::vector<doclist::Row> rows = doclist::build_rows(paths.value());
        const auto written = doclist::write_file(rows, *format, output.value());
        if (!written) return JsonReply::failure(written.error());
        std::size_t failed = 0;
        // Rows that did not parse still count in "rows", and the export still succeeds: three
        // paths giving three rows, one of them unparsed, answer "rows" 3 and "failed" 1.
        for (const auto& row : rows) failed += row.parsed ? 0 : 1;

        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        w.StartObject();
        w.Key("path");
        // The path comes from write_file's result, not from the outputPath argument, so the caller
        // should use this one.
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
