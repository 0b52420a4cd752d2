/*
 * Finds the operation for a call by name, parses its argument text and runs its handler, turning
 * failures along the way into replies. The text overload only adds parsing and then hands over to
 * the value overload, where the handler runs and its exceptions are caught. Dispatching only reads
 * the registry.
 */
#include "lib/dispatch/dispatcher.hpp"

#include <exception>

#include <rapidjson/error/en.h>

namespace ebelge::dispatch {

bool OperationRegistry::add(std::string name, Handler handler, Immediacy immediacy) {
    // The first registration of a name wins, which keeps names unique and the order of the list
    // stable.
    if (find(name) != nullptr) return false;
    operations_.push_back({std::move(name), std::move(handler), immediacy});
    return true;
}

// The pointer leads into the vector, so a later add() may invalidate it.
const Operation* OperationRegistry::find(std::string_view name) const {
    for (const Operation& operation : operations_) {
        if (operation.name == name) return &operation;
    }
    return nullptr;
}

std::vector<std::string> OperationRegistry::permitted_names() const {
    std::vector<std::string> names;
    names.reserve(operations_.size());
    for (const Operation& operation : operations_) names.push_back(operation.name);
    return names;
}

Dispatcher::Dispatcher(OperationRegistry registry) : registry_(std::move(registry)) {}

JsonReply Dispatcher::dispatch(std::string_view name, std::string_view args_json) const {
    // Looked up before parsing, so an unknown command is reported as such even when its arguments
    // are malformed.
    const Operation* operation = registry_.find(name);
    if (operation == nullptr) {
        std::string text = "Command ";
        text.append(name).append(" not found");
        return JsonReply::failure(text);
    }

    // Most arguments are a path or two: their values live in a buffer on the stack, and only larger
    // ones (a page's XML) take chunks from the heap.
    char first_chunk[1024];
    // Declared before the document that allocates from it, so that it is destroyed after it.
    rapidjson::MemoryPoolAllocator<> pool(first_chunk, sizeof first_chunk);
    rapidjson::Document object(&pool);
    object.Parse(args_json.data(), args_json.size());
    // Empty text is a parse error as well: a call without arguments still has to send a JSON value
    // such as {}.
    if (object.HasParseError()) {
        std::string text = "invalid args for command `";
        text.append(operation->name)
            .append("`: not a JSON value: ")
            .append(rapidjson::GetParseError_En(object.GetParseError()))
            .append(" (at offset ")
            .append(std::to_string(object.GetErrorOffset()))
            .append(")");
        return JsonReply::failure(text);
    }

    // Any valid JSON passes this point. A bare 5 is refused only when the handler asks for a
    // member, with "invalid type: integer `5`, expected an argument object".
    return dispatch(name, static_cast<const rapidjson::Value&>(object));
}

JsonReply Dispatcher::dispatch(std::string_view name, const rapidjson::Value& args) const {
    const Operation* operation = registry_.find(name);
    if (operation == nullptr) {
        std::string text = "Command ";
        text.append(name).append(" not found");
        return JsonReply::failure(text);
    }
    // An operation is not meant to throw; should one (say, out of memory), the call still gets a reply.
    try {
        // The argument view borrows the registry's name and the caller's value, so a handler must
        // not keep it after returning.
        return operation->handler(Arguments(operation->name, args));
    } catch (const std::exception& error) {
        return JsonReply::failure(std::string("internal error in command ") + operation->name + ": " + error.what());
    } catch (...) {
        return JsonReply::failure("internal error in command " + operation->name);
    }
}

}  // namespace ebelge::dispatch
