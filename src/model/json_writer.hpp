#pragma once
// The host's JSON writers, used where a reply leaves the host (lib/dispatch, the CLI's output):
// the model's, the validation result's, and the one string writer. The model is written by a
// writer of its own (json_writer.cpp) that gives the bytes RapidJSON's Writer would, copying
// text in runs: keys in the records' field order, null for absent optional values (never a
// missing key), every leaf a string except `charge_indicator`. No tree is built.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "model/document.hpp"

namespace ebelge {

// One flat object: "document_type" first, then the content record's keys.
std::string to_json(const EBelgeDocument& document);

// The reply of an invoice or a credit note whose lines are written one by one as they are read,
// so that a large document's lines are never all held as records:
//   WrittenLines lines(text.size());
//   read the document, handing each line to lines.add(line), its own `lines` left empty;
//   std::string json = std::move(lines).reply(document);   // the same bytes as to_json would give
// With no line added, or for another kind of document, the reply is to_json's.
class WrittenLines {
public:
    explicit WrittenLines(std::size_t expected_bytes);  // room to reserve for the lines
    ~WrittenLines();
    WrittenLines(const WrittenLines&) = delete;
    WrittenLines& operator=(const WrittenLines&) = delete;
    void add(const InvoiceLine& line);
    std::string reply(const EBelgeDocument& document) &&;

private:
    struct Writer;
    std::size_t expected_bytes_;
    std::unique_ptr<Writer> writer_;  // made with the first line
};

// {"is_valid":…,"document_type":…,"error":…}
std::string to_json(const ValidationResult& result);

// `text` as one JSON string literal, quotes included. The host's one string writer: replies,
// failure texts, bridge events and CLI output all go through it. Bytes pass as they are;
// callers with text of unknown encoding make it UTF-8 first.
std::string json_string(std::string_view text);

// The same, appended to `out`.
void append_json_string(std::string& out, std::string_view text);

// A JSON array of strings.
std::string json_string_array(const std::vector<std::string>& items);

// A RapidJSON output stream that appends straight to a string (no buffer to copy from).
struct JsonStringSink {
    using Ch = char;
    std::string& out;
    void Put(char c) { out.push_back(c); }
    void Flush() {}
};

// Keyed values for a RapidJSON Writer (over a JsonStringSink, say): every key always written,
// null where an optional value is absent.
template <class Writer>
struct JsonFields {
    Writer& w;

    void key(std::string_view k) { w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())); }
    void text(std::string_view k, std::string_view v) {
        key(k);
        w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
    }
    void optional_text(std::string_view k, const std::optional<std::string>& v) {
        if (v) {
            text(k, *v);
        } else {
            null(k);
        }
    }
    void flag(std::string_view k, bool v) {
        key(k);
        w.Bool(v);
    }
    void optional_flag(std::string_view k, std::optional<bool> v) {
        key(k);
        if (v) {
            w.Bool(*v);
        } else {
            w.Null();
        }
    }
    void integer(std::string_view k, int v) {
        key(k);
        w.Int(v);
    }
    void null(std::string_view k) {
        key(k);
        w.Null();
    }
};

// A parsed JSON value written out again as compact text.
std::string json_text(const rapidjson::Value& value);

}  // namespace ebelge
