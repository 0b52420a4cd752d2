/*
 * Cuts an envelope into standalone documents in one expat pass, copying each document's bytes from
 * the input instead of writing them anew from a tree. Start events push a frame with the element's
 * namespace declarations; end events hand the element's trimmed text to the field it belongs to
 * and pop the frame. While a document is open, the prefixes it takes from the elements around it
 * are collected, and their declarations are put on its root when it closes. User account messages
 * are reduced to a few fields instead. A lighter probe stops at the root's start tag to tell
 * whether a text is an envelope.
 */
#include "parser/envelope.hpp"

#include <expat.h>

#include <map>
#include <memory>
#include <utility>

namespace ebelge {
namespace {

// Of Package, Elements and ElementList, only Package is checked by namespace; the other two are
// matched by local name.
constexpr std::string_view kPackageNamespace = "http://www.efatura.gov.tr/package-namespace";

struct ParserCloser {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<XML_ParserStruct, ParserCloser>;

// An unprefixed name gives an empty view, which is also the key declarations_of stores for a
// default declaration, so resolve finds the default namespace without a special case. cbc:ID gives
// cbc.
std::string_view prefix_of(std::string_view qname) {
    const auto colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view{} : qname.substr(0, colon);
}

std::string_view local_of(std::string_view qname) {
    const auto colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The namespace declarations an element's attributes make: prefix ("" for the default) → URI.
std::vector<std::pair<std::string, std::string>> declarations_of(const XML_Char** attributes) {
    std::vector<std::pair<std::string, std::string>> out;
    // expat passes name, value, name, value and a final null, hence the step of two.
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        const std::string_view name = a[0];
        if (name == "xmlns") out.emplace_back("", a[1]);
        else if (name.starts_with("xmlns:")) out.emplace_back(std::string(name.substr(6)), a[1]);
    }
    return out;
}

// One open element. The stack of frames is the path from the root to the current element, so its
// size is the depth, counted from 1.
struct Frame {
    std::string local;
    std::string namespace_uri;
    std::vector<std::pair<std::string, std::string>> declarations;
};

// Where the prefix is declared: the frame's index from the bottom and the URI; nullopt when nowhere.
std::optional<std::pair<std::size_t, std::string>> resolve(const std::vector<Frame>& frames, std::string_view prefix) {
    // Goes from the innermost frame outwards, so a nearer declaration hides an outer one of the
    // same prefix.
    for (std::size_t i = frames.size(); i-- > 0;) {
        for (const auto& [declared, uri] : frames[i].declarations) {
            if (declared == prefix) return std::make_pair(i, uri);
        }
    }
    return std::nullopt;
}

// expat hands over attribute values with their references resolved, so a URI has to be escaped
// again before it is written between double quotes.
std::string attribute_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text ends here; npos passed on to substr would throw.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The state of one pass. The handlers get this object as user data and documents are cut from
// text_ by byte offset, so the object must not move and the text must stay alive and unchanged
// until run returns. run moves the result out, so one object serves one call.
class Splitter {
public:
    explicit Splitter(std::string_view text) : text_(text) {}

    Result<SplitEnvelope> run() {
        // Without namespace processing expat reports names as written and xmlns attributes like
        // any other, which is how borrowed prefixes are found. Naming UTF-8 here overrides the
        // encoding in the XML declaration.
        Parser parser(XML_ParserCreate("UTF-8"));
        if (!parser) return HostError{ErrorCode::IoError, "Out of memory"};
        parser_ = parser.get();
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &Splitter::on_start, &Splitter::on_end);
        XML_SetCharacterDataHandler(parser_, &Splitter::on_text);
        XML_SetStartDoctypeDeclHandler(parser_, &Splitter::on_doctype);
        const int length = static_cast<int>(text_.size());
        if (text_.size() > static_cast<std::size_t>(INT32_MAX)) return HostError{ErrorCode::IoError, "Envelope too large"};
        // The text goes in as one final chunk, so byte indexes count from the start of text_. A
        // handler that stops the parser also ends up here, which is why its own reason is looked
        // at before expat's.
        if (XML_Parse(parser_, text_.data(), length, XML_TRUE) != XML_STATUS_OK) {
            if (refusal_) return std::move(*refusal_);
            if (other_root_) {
                return HostError{ErrorCode::Unsupported, "Not a GİB envelope (sh:StandardBusinessDocument)"};
            }
            return HostError{ErrorCode::XmlParseError,
                             std::string("Invalid XML: ") + XML_ErrorString(XML_GetErrorCode(parser_)) + " at line " +
                                 std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
                                 std::to_string(XML_GetCurrentColumnNumber(parser_) + 1)};
        }
        if (!is_envelope_) return HostError{ErrorCode::Unsupported, "Not a GİB envelope (sh:StandardBusinessDocument)"};
        // An envelope holding only user accounts is a success with an empty document list.
        if (result_.documents.empty() && result_.user_accounts.empty()) {
            return HostError{ErrorCode::NotFound, "No documents found in the envelope"};
        }
        return std::move(result_);
    }

private:
    static void on_doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* s = static_cast<Splitter*>(self);
        // Stored before the stop, because expat itself will only report that the parse was
        // aborted.
        s->refusal_ = HostError{ErrorCode::XmlParseError, "Invalid XML: a DOCTYPE is not allowed"};
        XML_StopParser(s->parser_, XML_FALSE);
    }

    static void on_text(void* self, const XML_Char* data, int length) {
        auto* s = static_cast<Splitter*>(self);
        // expat may deliver one text in several pieces; they are joined here and read when the
        // element ends.
        if (s->capturing_) s->text_buffer_.append(data, static_cast<std::size_t>(length));
    }

    static void on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Splitter*>(self)->start(name, attributes);
    }
    static void on_end(void* self, const XML_Char* name) { static_cast<Splitter*>(self)->end(name); }

    void start(std::string_view qname, const XML_Char** attributes) {
        Frame frame{std::string(local_of(qname)), {}, declarations_of(attributes)};
        // Pushed before the lookup, so that an element's own declarations count for its own name.
        frames_.push_back(std::move(frame));
        const auto resolved = resolve(frames_, prefix_of(qname));
        frames_.back().namespace_uri = resolved ? resolved->second : std::string();
        const std::size_t depth = frames_.size();
        // Both start and end clear the buffer: a leaf is read with its full text, an element with
        // children only with what follows the last of them.
        text_buffer_.clear();
        capturing_ = true;

        if (depth == 1) {
            is_envelope_ = frames_.back().namespace_uri == kEnvelopeNamespace && frames_.back().local == kEnvelopeRoot;
            if (!is_envelope_) {
                other_root_ = true;
                XML_StopParser(parser_, XML_FALSE);
            }
            return;
        }
        // Depth counts from 1, frames_ from 0. For a document at depth 5, frames_[3] must be
        // ElementList, frames_[2] Elements and frames_[1] Package. The test on inner_depth_ keeps
        // an ElementList inside a document from starting another one.
        if (inner_depth_ == 0 && depth >= 5 && frames_[depth - 2].local == "ElementList" &&
            frames_[depth - 3].local == "Elements" && frames_[depth - 4].local == "Package" &&
            frames_[depth - 4].namespace_uri == kPackageNamespace) {
            begin_inner(qname);
        }
        // Runs for the document's root too, as begin_inner has just set the depth.
        if (inner_depth_ != 0) note_use(qname, attributes);
        if (summarising_ && frames_.back().local == "UserAccount") {
            // The action is the message's root name; capture fills the other fields as their
            // elements end.
            result_.user_accounts.push_back({inner_root_, {}, {}, {}, {}, {}});
        }
    }

    void end(std::string_view qname) {
        const std::size_t depth = frames_.size();
        // A reference into the top frame, so the frame is popped only after capture and
        // finish_inner, which also count on this element still being on the stack.
        const std::string& local = frames_.back().local;
        const std::string value = trimmed(text_buffer_);
        text_buffer_.clear();
        capture(local, value);
        if (inner_depth_ != 0 && depth == inner_depth_) finish_inner();
        (void)qname;
        frames_.pop_back();
    }

    // A header or package field, or a field of a user account being summarised.
    void capture(const std::string& local, const std::string& value) {
        const std::size_t depth = frames_.size();
        // parent(0) is the element itself, parent(1) the one around it. Past the root the view is
        // empty and matches no name.
        auto parent = [&](std::size_t up) -> std::string_view {
            return depth > up ? std::string_view(frames_[depth - 1 - up].local) : std::string_view();
        };
        // Fields are matched by local name at any depth of the message and go to the latest
        // account; a repeated field overwrites the earlier value.
        if (summarising_ && !result_.user_accounts.empty()) {
            EnvelopeUserAccount& account = result_.user_accounts.back();
            if (local == "UserID") account.user_id = value;
            else if (local == "FormattedName") account.name = value;
            else if (local == "RoleCode") account.role_code = value;
            else if (local == "RoleName") account.role_name = value;
            else if (local == "WorkScopeCode") account.alias = value;
            return;
        }
        // Keeps a document's own elements from being read as envelope fields.
        if (inner_depth_ != 0) return;
        // Holds until the next ElementType ends, so it must come before the ElementList it
        // describes.
        if (local == "ElementType" && parent(1) == "Elements") element_type_ = value;
        if (depth < 3 || frames_[1].local != "StandardBusinessDocumentHeader") return;
        EnvelopeHeader& header = result_.header;
        if (parent(1) == "DocumentIdentification") {
            if (local == "InstanceIdentifier") header.instance_id = value;
            else if (local == "Type") header.type = value;
            else if (local == "CreationDateAndTime") header.created = value;
            else if (local == "TypeVersion") header.type_version = value;
            return;
        }
        EnvelopeParty* party = nullptr;
        if (depth >= 3 && frames_[2].local == "Sender") party = &result_.header.sender;
        if (depth >= 3 && frames_[2].local == "Receiver") party = &result_.header.receiver;
        if (party == nullptr) return;
        // Depth 4 is root, header, party, Identifier: only a direct child of the party gives the
        // alias.
        if (local == "Identifier" && depth == 4) party->alias = value;
        else if (local == "Contact") contact_ = value;
        else if (local == "ContactTypeIdentifier") contact_type_ = value;
        else if (local == "ContactInformation") {
            // Contact and its type are held until the ContactInformation around them ends, so
            // their order does not matter.
            if (contact_type_ == "UNVAN") party->title = contact_;
            else if (contact_type_ == "VKN_TCKN") party->vkn = contact_;
            // Cleared so that an entry lacking one of the two is not paired with a value from the
            // entry before.
            contact_.clear();
            contact_type_.clear();
        }
    }

    void begin_inner(std::string_view qname) {
        inner_depth_ = frames_.size();
        // The tag's offset and length can be read only while its event is current, so both are
        // kept for finish_inner.
        inner_start_ = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
        inner_start_length_ = static_cast<std::size_t>(XML_GetCurrentByteCount(parser_));
        inner_root_ = std::string(local_of(qname));
        summarising_ = inner_root_ == "ProcessUserAccount" || inner_root_ == "CancelUserAccount";
        borrowed_.clear();
        // Summarised messages count as well: a document that follows one ProcessUserAccount
        // message gets position 2.
        ++position_;
    }

    // Remembers each prefix the element uses (its name's, its prefixed attributes', an xsi:type
    // value's) that is declared outside the inner document.
    void note_use(std::string_view qname, const XML_Char** attributes) {
        borrow(prefix_of(qname));
        for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
            const std::string_view name = a[0];
            if (name == "xmlns" || name.starts_with("xmlns:")) continue;
            const std::string_view prefix = prefix_of(name);
            // An unprefixed attribute is in no namespace, so unlike an unprefixed element it
            // borrows nothing.
            if (!prefix.empty()) borrow(prefix);
            if (local_of(name) == "type" && !prefix.empty()) {
                const auto uri = resolve(frames_, prefix);
                // The value of xsi:type is itself a qualified name, and its prefix may appear
                // nowhere else. An unprefixed value borrows the default namespace.
                if (uri && uri->second == "http://www.w3.org/2001/XMLSchema-instance") borrow(prefix_of(a[1]));
            }
        }
    }

    void borrow(std::string_view prefix) {
        if (prefix == "xml") return;
        const auto found = resolve(frames_, prefix);
        // With the document's root at depth 5, its frame is index 4, and 4 + 1 >= 5 means declared
        // inside. Index 3 or lower belongs to the envelope.
        if (!found || found->first + 1 >= inner_depth_) return;  // declared inside, or nowhere
        if (prefix.empty() && found->second.empty()) return;     // xmlns="" outside: no namespace anyway
        // Repeated uses find the same outer declaration, since the frames around an open document
        // do not change. A prefix declared on the document's own root never gets this far, so no
        // declaration is written twice.
        borrowed_.emplace(std::string(prefix), found->second);
    }

    void finish_inner() {
        // In an end event these describe the end tag: one at index 500 with 10 bytes puts the end
        // at 510, one past the last byte.
        const std::size_t index = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
        const std::size_t count = static_cast<std::size_t>(XML_GetCurrentByteCount(parser_));
        // An empty-element tag has no end tag of its own: it ends where its start tag does.
        const std::size_t end = count == 0 ? inner_start_ + inner_start_length_ : index + count;
        if (!summarising_ && end > inner_start_ && end <= text_.size()) {
            std::string_view own = text_.substr(inner_start_, end - inner_start_);
            // Starts past the opening bracket. For a root written ubl:Invoice it stops at 12, and
            // the borrowed declarations go in there, ahead of the root's own attributes.
            std::size_t name_end = 1;
            while (name_end < own.size() && own[name_end] != ' ' && own[name_end] != '\t' && own[name_end] != '\r' &&
                   own[name_end] != '\n' && own[name_end] != '/' && own[name_end] != '>') {
                ++name_end;
            }
            std::string added;
            for (const auto& [prefix, uri] : borrowed_) {
                added += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
                added += attribute_escaped(uri);
                added += '"';
            }
            EnvelopeDocument document;
            document.position = position_;
            document.element_type = element_type_;
            document.root_name = inner_root_;
            // The 40 covers the 39 bytes of the XML declaration line.
            document.text.reserve(own.size() + added.size() + 40);
            document.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            document.text.append(own.substr(0, name_end));
            document.text += added;
            document.text.append(own.substr(name_end));
            result_.documents.push_back(std::move(document));
        }
        inner_depth_ = 0;
        summarising_ = false;
    }

    std::string_view text_;
    XML_Parser parser_ = nullptr;
    std::optional<HostError> refusal_;
    std::vector<Frame> frames_;
    std::string text_buffer_;
    bool capturing_ = false;
    bool is_envelope_ = false;
    bool other_root_ = false;  // stopped at a root that is no envelope
    std::string element_type_;
    std::string contact_;
    std::string contact_type_;
    std::size_t position_ = 0;
    // Depth of the open document's root; 0 between documents, which no real depth can be.
    std::size_t inner_depth_ = 0;
    std::size_t inner_start_ = 0;
    std::size_t inner_start_length_ = 0;
    std::string inner_root_;
    bool summarising_ = false;
    // Prefix to URI, sorted, so the added declarations come out in the same order each time.
    std::map<std::string, std::string> borrowed_;
    SplitEnvelope result_;
};

struct RootProbe {
    XML_Parser parser = nullptr;
    bool seen = false;
    bool envelope = false;
};

}  // namespace

bool is_envelope_text(std::string_view text) {
    Parser parser(XML_ParserCreate("UTF-8"));
    if (!parser) return false;
    RootProbe probe{parser.get()};
    XML_SetUserData(parser.get(), &probe);
    XML_SetStartElementHandler(parser.get(), [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* p = static_cast<RootProbe*>(data);
        p->seen = true;
        const std::string_view qname = name;
        std::vector<Frame> frames{Frame{std::string(local_of(qname)), {}, declarations_of(attributes)}};
        const auto uri = resolve(frames, prefix_of(qname));
        p->envelope = uri && uri->second == kEnvelopeNamespace && local_of(qname) == kEnvelopeRoot;
        XML_StopParser(p->parser, XML_FALSE);
    });
    // A DOCTYPE precedes the root, so seen stays false and the answer is no, in step with
    // split_envelope refusing such a text.
    XML_SetStartDoctypeDeclHandler(parser.get(), [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        XML_StopParser(static_cast<RootProbe*>(data)->parser, XML_FALSE);
    });
    const std::size_t length = std::min<std::size_t>(text.size(), 1 << 20);
    // The status is ignored: the deliberate stop reports an error too, and the probe holds the
    // answer. A text over 1 MiB goes in as a first, non-final piece, so its root tag must end
    // within that.
    XML_Parse(parser.get(), text.data(), static_cast<int>(length), length == text.size() ? XML_TRUE : XML_FALSE);
    return probe.seen && probe.envelope;
}

Result<SplitEnvelope> split_envelope(std::string_view text) {
    try {
        // The result owns its strings, so the text is needed only until this returns.
        return Splitter(text).run();
    } catch (const std::bad_alloc&) {
        return HostError{ErrorCode::IoError, "Out of memory"};
    }
}

}  // namespace ebelge
