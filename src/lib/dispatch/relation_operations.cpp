// A document's references and attachments as host operations: document_relations {filePath} and
// save_attachment {filePath, index, outputPath}.
#include "commands/commands.hpp"
#include "commands/relations.hpp"
#include "lib/dispatch/dispatcher.hpp"

namespace ebelge::dispatch {

void add_relation_operations(OperationRegistry& registry) {
    registry.add("document_relations", [](const Arguments& args) -> JsonReply {
        auto path = args.string("filePath");
        if (!path.ok()) return JsonReply::failure(path.error());
        const auto relations = commands::document_relations(path.value());
        if (!relations) return JsonReply::failure(relations.error());
        // References and attachments travel in one reply, and the whole call fails if
        // document_relations does.
        return JsonReply::success(to_json(relations.value()));
    });
    registry.add("save_attachment", [](const Arguments& args) -> JsonReply {
        auto path = args.string("filePath");
        if (!path.ok()) return JsonReply::failure(path.error());
        // Arguments are checked in the order filePath, outputPath, index, and the first bad one
        // ends the call, so nothing is written until all three have passed.
        auto output = args.string("outputPath");
        if (!output.ok()) return JsonReply::failure(output.error());
        const rapidjson::Value& object = args.object();
        const auto index = object.IsObject() ? object.FindMember("index") : object.MemberEnd();
        // IsUint takes whole numbers from 0 to 4294967295. A missing index, -1, 1.5 or the text
        // "2" gets the same refusal, and so does 2.0, which is parsed as a double.
        if (!object.IsObject() || index == object.MemberEnd() || !index->value.IsUint()) {
            return JsonReply::failure(args.refusal("index", "expected a non-negative integer"));
        }
        // Only the index's type has been checked by now; nothing here compares it with the number
        // of attachments, so a failure has to come back through the result.
        const auto saved = save_attachment(path.value(), index->value.GetUint(), output.value());
        // The saved file is the outcome, so success carries just a JSON null.
        return saved ? JsonReply::success("null") : JsonReply::failure(saved.error());
    });
    // An image attachment's bytes as Base64, to be shown inline: {"kind", "base64"}.
    registry.add("attachment_image", [](const Arguments& args) -> JsonReply {
        auto path = args.string("filePath");
        if (!path.ok()) return JsonReply::failure(path.error());
        const rapidjson::Value& object = args.object();
        const auto index = object.IsObject() ? object.FindMember("index") : object.MemberEnd();
        if (!object.IsObject() || index == object.MemberEnd() || !index->value.IsUint()) {
            return JsonReply::failure(args.refusal("index", "expected a non-negative integer"));
        }
        const auto image = attachment_image(path.value(), index->value.GetUint());
        if (!image) return JsonReply::failure(image.error());
        // The value goes out unchanged, so attachment_image must return finished JSON; a bare
        // Base64 text here would break the reply.
        return JsonReply::success(image.value());
    });
}

}  // namespace ebelge::dispatch
