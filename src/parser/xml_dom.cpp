#include "parser/xml_dom.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

#include "parser/expat_session.hpp"

namespace ebelge::xml {
namespace {

constexpr std::uint32_t kind_mask = 0x7u;
constexpr std::uint32_t in_arena_flag = 0x8u;
constexpr unsigned name_shift = 4;

// Names are looked up once per start tag and attribute, as "<namespace URI>\x1f<local name>":
// long, with the same long prefix. Hashing the length and the last 16 bytes tells them apart
// at a fraction of the cost of hashing every byte; equal hashes are still compared in full.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = 0xcbf29ce484222325ull ^ s.size();
        const std::size_t from = s.size() > 16 ? s.size() - 16 : 0;
        for (std::size_t i = from; i < s.size(); ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001b3ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Equal bytes, compared a word at a time in line: names are some tens of bytes, and a call
// to memcmp for each start tag showed in the profile. The last word overlaps the one before it
// rather than ending in a loop over single bytes.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
    const auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    if (n < 8) {
        std::uint64_t diff = 0;
        for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
        return diff == 0;
    }
    std::uint64_t diff = word(a + n - 8) ^ word(b + n - 8);
    std::size_t i = 0;
    for (; i + 16 < n; i += 16) diff |= (word(a + i) ^ word(b + i)) | (word(a + i + 8) ^ word(b + i + 8));
    if (i + 8 < n) diff |= word(a + i) ^ word(b + i);
    return diff == 0;
}

}  // namespace

// Builds a Document from expat's events. Open elements are kept on an explicit
// stack (no recursion), each with its last child so siblings link in O(1).
struct Builder : detail::Session {
    struct Open {
        NodeId node;
        NodeId last_child;
        std::uint32_t attribute_mark = 0;  // the attribute count and arena size after the
        std::uint32_t arena_mark = 0;      // element's own attributes
    };

    Document& doc;
    RootChildHandler* handler = nullptr;
    std::vector<Open> open;
    std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> name_ids;
    std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> namespace_ids;
    bool text_run_open = false;  // the last child of the open element is a growing text run
    std::uintptr_t input_copy = 0;  // the address of input byte 0 in expat's copy of the chunk
    bool input_copy_known = false;
    std::uint64_t input_copy_chunk = 0;

    explicit Builder(Document& d) : doc(d) {
        XML_SetElementHandler(parser, on_start, on_end);
        XML_SetCharacterDataHandler(parser, on_text);
        XML_SetCommentHandler(parser, on_comment);
        XML_SetProcessingInstructionHandler(parser, on_pi);
        doc.namespaces_.emplace_back();
        namespace_ids.emplace(std::string(), 0);
    }

    // Recently seen names by a cheap hash of their length and two 8-byte windows; a hit is
    // confirmed against the whole name. Misses go to the map.
    struct RecentName {
        std::uint32_t id = no_node;
        std::uint32_t size = 0;
    };
    static constexpr std::size_t recent_size = 512;
    RecentName recent[recent_size];
    std::vector<std::string> full_names;  // by name id, as expat gives them

    static std::size_t quick_hash(std::string_view key) {
        std::uint64_t tail = 0, middle = 0;
        if (key.size() >= 8) {
            std::memcpy(&tail, key.data() + key.size() - 8, 8);
            std::memcpy(&middle, key.data() + key.size() / 2 - 4, 8);
        } else {
            std::memcpy(&tail, key.data(), key.size());
        }
        const std::uint64_t h = (tail * 0x9E3779B97F4A7C15ull) ^ (middle * 0xC2B2AE3D27D4EB4Full) ^ key.size();
        return static_cast<std::size_t>(h ^ (h >> 32)) & (recent_size - 1);
    }

    std::uint32_t intern_name(const char* expat_name) {
        const std::string_view key(expat_name);
        RecentName& slot = recent[quick_hash(key)];
        if (slot.id != no_node && slot.size == key.size() && same_bytes(full_names[slot.id].data(), key.data(), key.size()))
            return slot.id;
        if (auto it = name_ids.find(key); it != name_ids.end()) {
            slot = {it->second, static_cast<std::uint32_t>(key.size())};
            return it->second;
        }
        const auto parts = detail::split_name(key);
        std::uint32_t ns_id;
        if (auto it = namespace_ids.find(parts.namespace_uri); it != namespace_ids.end()) {
            ns_id = it->second;
        } else {
            ns_id = static_cast<std::uint32_t>(doc.namespaces_.size());
            doc.namespaces_.emplace_back(parts.namespace_uri);
            namespace_ids.emplace(std::string(parts.namespace_uri), ns_id);
        }
        const auto id = static_cast<std::uint32_t>(doc.names_.size());
        doc.names_.push_back({ns_id, std::string(parts.local_name)});
        doc.name_cache_.reset();  // it may remember the name as absent (a handler looks names up mid-load)
        name_ids.emplace(std::string(key), id);
        full_names.emplace_back(key);
        slot = {id, static_cast<std::uint32_t>(key.size())};
        return id;
    }

    std::size_t node_room = 0;  // records the blocks hold (never past the last valid id)

    NodeId new_node() {
        const std::size_t id = doc.node_count_;
        if (id >= node_room && !add_node_block()) return no_node;
        ++doc.node_count_;
        Document::NodeRecord& r = doc.node(static_cast<NodeId>(id));
        r = {no_node, no_node, 0, no_node, 0, 0};
        return static_cast<NodeId>(id);
    }

    [[gnu::noinline]] bool add_node_block() {
        if (doc.node_count_ >= no_node) {
            refuse("too many nodes");
            return false;
        }
        // Each record is written whole when it is made: a new block needs no zeroing.
        doc.node_blocks_.push_back(std::make_unique_for_overwrite<Document::NodeRecord[]>(Document::block_size));
        node_room = std::min<std::size_t>(doc.node_blocks_.size() * Document::block_size, no_node);
        return true;
    }

    void append_child(NodeId child) {
        Open& top = open.back();
        if (top.last_child == no_node) {
            doc.node(top.node).first_child = child;
        } else {
            doc.node(top.last_child).next_sibling = child;
        }
        top.last_child = child;
        text_run_open = false;
    }

    std::uint32_t current_offset() const {
        const XML_Index index = XML_GetCurrentByteIndex(parser);
        return index < 0 ? 0 : static_cast<std::uint32_t>(index);
    }

    std::uint32_t store(const char* data, std::size_t len) {
        const auto at = static_cast<std::uint32_t>(doc.arena_.size());
        doc.arena_.append(data, len);
        return at;
    }

    void add_attribute(std::uint32_t name_id, const char* value, bool last) {
        const std::size_t index = doc.attribute_count_;
        if ((index >> Document::block_bits) >= doc.attribute_blocks_.size())
            doc.attribute_blocks_.push_back(std::make_unique_for_overwrite<Document::AttributeRecord[]>(Document::block_size));
        ++doc.attribute_count_;
        const std::size_t len = std::strlen(value);
        const std::uint32_t begin = store(value, len);
        doc.attribute_blocks_[index >> Document::block_bits][index & (Document::block_size - 1)] = {
            (name_id << 1) | (last ? 1u : 0u), begin, static_cast<std::uint32_t>(begin + len)};
    }

    static void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** atts) {
        auto& b = *static_cast<Builder*>(user);
        ++b.events;
        if (b.refused) return;
        const NodeId id = b.new_node();
        if (id == no_node) return;
        std::uint32_t first_attribute = no_node;
        if (atts[0] != nullptr) {
            first_attribute = static_cast<std::uint32_t>(b.doc.attribute_count_);
            for (std::size_t i = 0; atts[i] != nullptr; i += 2)
                b.add_attribute(b.intern_name(atts[i]), atts[i + 1], atts[i + 2] == nullptr);
        }
        auto& r = b.doc.node(id);
        r.info = static_cast<std::uint32_t>(NodeKind::Element) | (b.intern_name(name) << name_shift);
        r.extra = first_attribute;
        r.begin = b.current_offset();
        b.append_child(id);
        b.open.push_back({id, no_node, static_cast<std::uint32_t>(b.doc.attribute_count_),
                          static_cast<std::uint32_t>(b.doc.arena_.size())});
    }

    static void XMLCALL on_end(void* user, const XML_Char*) {
        auto& b = *static_cast<Builder*>(user);
        ++b.events;
        if (b.refused) return;
        const Open closed = b.open.back();
        b.doc.node(closed.node).end = b.current_offset() + static_cast<std::uint32_t>(XML_GetCurrentByteCount(b.parser));
        b.open.pop_back();
        b.text_run_open = false;
        // [document, root]: a child of the root has ended.
        if (b.handler != nullptr && b.open.size() == 2 && b.handler->take(Node(&b.doc, closed.node))) {
            b.doc.node(closed.node).first_child = no_node;
            b.doc.node_count_ = closed.node + 1;
            b.doc.attribute_count_ = closed.attribute_mark;
            b.doc.arena_.resize(closed.arena_mark);
        }
    }

    static void XMLCALL on_text(void* user, const XML_Char* data, int len) {
        auto& b = *static_cast<Builder*>(user);
        ++b.events;
        if (b.refused) return;
        if (len <= 0) return;
        const auto n = static_cast<std::size_t>(len);
        // Is this piece the input's own bytes at the current event? Then the run can be a view
        // of the input. Plain text is handed over inside expat's copy of the input; a reference
        // or a normalised line end is not, though its bytes may still match the input's there
        // (then the view is right too: a run only grows in place when the next piece is
        // contiguous with it).
        const std::uint32_t at = b.current_offset();
        if (!b.input_copy_known || b.input_copy_chunk != b.chunks) {  // expat's copy moves between chunks
            int ctx_offset = 0, ctx_size = 0;
            const char* ctx = XML_GetInputContext(b.parser, &ctx_offset, &ctx_size);
            b.input_copy_known = ctx != nullptr;
            if (ctx != nullptr) b.input_copy = reinterpret_cast<std::uintptr_t>(ctx + ctx_offset) - at;
            b.input_copy_chunk = b.chunks;
        }
        // A decoded piece is never longer than the bytes it came from, so the copy holds n bytes
        // at the event. It is the place to compare short pieces with: expat has just read it.
        const char* copy_at = b.input_copy_known ? reinterpret_cast<const char*>(b.input_copy + at) : nullptr;
        bool raw = copy_at != nullptr && (data == copy_at || (n <= 8 && same_bytes(data, copy_at, n)));
        if (!raw && n > 8 && at + n <= b.doc.source_.size())
            raw = std::memcmp(data, b.doc.source_.data() + at, n) == 0;
        if (b.text_run_open) {
            auto& r = b.doc.node(b.open.back().last_child);
            if (!(r.info & in_arena_flag)) {
                if (raw && at == r.end) {  // still a contiguous slice of the input
                    r.end += static_cast<std::uint32_t>(n);
                    return;
                }
                const std::uint32_t begin = b.store(b.doc.source_.data() + r.begin, r.end - r.begin);
                r.info |= in_arena_flag;
                r.begin = begin;
            }
            b.doc.arena_.append(data, n);  // an open run is always the arena's tail
            r.end = static_cast<std::uint32_t>(b.doc.arena_.size());
            return;
        }
        const NodeId id = b.new_node();
        if (id == no_node) return;
        auto& r = b.doc.node(id);
        r.info = static_cast<std::uint32_t>(NodeKind::Text);
        if (raw) {
            r.begin = at;
            r.end = at + static_cast<std::uint32_t>(n);
        } else {
            r.info |= in_arena_flag;
            r.begin = b.store(data, n);
            r.end = r.begin + static_cast<std::uint32_t>(n);
        }
        b.append_child(id);
        b.text_run_open = true;
    }

    static void XMLCALL on_comment(void* user, const XML_Char* data) {
        auto& b = *static_cast<Builder*>(user);
        ++b.events;
        if (b.refused) return;
        const NodeId id = b.new_node();
        if (id == no_node) return;
        const std::size_t len = std::strlen(data);
        auto& r = b.doc.node(id);
        r.info = static_cast<std::uint32_t>(NodeKind::Comment) | in_arena_flag;
        r.begin = b.store(data, len);
        r.end = r.begin + static_cast<std::uint32_t>(len);
        b.append_child(id);
    }

    static void XMLCALL on_pi(void* user, const XML_Char* target, const XML_Char* data) {
        auto& b = *static_cast<Builder*>(user);
        ++b.events;
        if (b.refused) return;
        const NodeId id = b.new_node();
        if (id == no_node) return;
        const std::size_t target_len = std::strlen(target);
        const std::size_t data_len = std::strlen(data);
        auto& r = b.doc.node(id);
        r.info = static_cast<std::uint32_t>(NodeKind::ProcessingInstruction) | in_arena_flag;
        r.extra = static_cast<std::uint32_t>(target_len);
        r.begin = b.store(target, target_len);
        b.store(data, data_len);
        r.end = r.begin + static_cast<std::uint32_t>(target_len + data_len);
        b.append_child(id);
    }
};

Document::Document() = default;
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

std::uint64_t Document::next_content_id() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Document::clear() {
    content_id_ = next_content_id();
    source_ = {};
    text_owner_.reset();
    node_blocks_.clear();
    attribute_blocks_.clear();
    node_count_ = 0;
    attribute_count_ = 0;
    arena_.clear();
    arena_.shrink_to_fit();
    names_.clear();
    name_cache_.reset();
    namespaces_.clear();
}

Result<Done> Document::load(std::string_view text, RootChildHandler* handler) {
    clear();
    error_position_ = {};
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        return HostError{ErrorCode::XmlParseError, "document is too large (4 GiB or more)"};
    Builder builder(*this);
    return parse_with(builder, handler, text, false);
}

char* Document::prepare(std::size_t size) {
    clear();
    error_position_ = {};
    if (size >= std::numeric_limits<std::uint32_t>::max()) return nullptr;
    auto builder = std::make_unique<Builder>(*this);
    char* room = builder->own_buffer(size);
    if (room == nullptr) {
        clear();
        return nullptr;
    }
    text_owner_ = std::move(builder);
    return room;
}

Result<Done> Document::load_prepared(std::size_t length, RootChildHandler* handler) {
    if (!text_owner_) return HostError{ErrorCode::XmlParseError, "no text was prepared"};
    std::unique_ptr<Builder> builder = std::move(text_owner_);
    const std::string_view text(builder->in_place_text(), length);
    Result<Done> result = parse_with(*builder, handler, text, true);
    if (result) text_owner_ = std::move(builder);
    return result;
}

Result<Done> Document::parse_with(Builder& builder, RootChildHandler* handler, std::string_view text, bool in_place) {
    source_ = text;
    builder.handler = handler;
    const NodeId document_id = builder.new_node();
    node(document_id).info = static_cast<std::uint32_t>(NodeKind::Document);
    builder.open.push_back({document_id, no_node});
    Result<Done> result = in_place ? builder.run_in_place(text.size()) : builder.run(text);
    builder.handler = nullptr;
    if (!result) {
        error_position_ = builder.error_position;
        clear();
    }
    return result;
}

Node Document::root() const {
    if (node_count_ == 0) return {};
    for (Node n = document_node().first_child(); n; n = n.next_sibling())
        if (n.kind() == NodeKind::Element) return n;
    return {};
}

std::string_view Document::stored_value(const NodeRecord& r) const {
    const std::string_view store = (r.info & in_arena_flag) ? std::string_view(arena_) : source_;
    return store.substr(r.begin, r.end - r.begin);
}

std::uint32_t Document::element_info(std::string_view namespace_uri, std::string_view local_name) const {
    if (!name_cache_) name_cache_ = std::make_unique<NameCacheEntry[]>(name_cache_size);
    const auto key = reinterpret_cast<std::uintptr_t>(local_name.data()) ^
                     (reinterpret_cast<std::uintptr_t>(namespace_uri.data()) >> 3);
    const std::uint64_t mixed = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    NameCacheEntry& slot = name_cache_[(mixed >> 40) & (name_cache_size - 1)];
    if (slot.namespace_data == namespace_uri.data() && slot.local_data == local_name.data() &&
        slot.local_size == local_name.size() && slot.namespace_size == namespace_uri.size()) {
        // Same addresses: confirm the texts there are still the ones asked about before.
        if (slot.info != no_node) {
            const Name& name = names_[slot.info >> name_shift];
            if (std::memcmp(name.local.data(), local_name.data(), local_name.size()) == 0 &&
                std::memcmp(namespaces_[name.namespace_id].data(), namespace_uri.data(), namespace_uri.size()) == 0)
                return slot.info;
        } else if (slot.absent.size() == namespace_uri.size() + local_name.size() &&
                   std::memcmp(slot.absent.data(), namespace_uri.data(), namespace_uri.size()) == 0 &&
                   std::memcmp(slot.absent.data() + namespace_uri.size(), local_name.data(), local_name.size()) == 0) {
            return no_node;
        }
    }
    const std::uint32_t info = find_element_name(namespace_uri, local_name).info_;
    slot = {namespace_uri.data(), local_name.data(), static_cast<std::uint32_t>(local_name.size()),
            static_cast<std::uint32_t>(namespace_uri.size()), info, {}};
    if (info == no_node) slot.absent.append(namespace_uri).append(local_name);  // absent names are remembered too
    return info;
}

ElementName Document::find_element_name(std::string_view namespace_uri, std::string_view local_name) const {
    for (std::size_t id = 0; id < names_.size(); ++id) {
        if (names_[id].local == local_name && namespaces_[names_[id].namespace_id] == namespace_uri)
            return ElementName(static_cast<std::uint32_t>(NodeKind::Element) | static_cast<std::uint32_t>(id << name_shift));
    }
    return ElementName(no_node);
}

Node Node::first_child_element(std::string_view namespace_uri, std::string_view local_name) const {
    if (!*this) return {};
    const std::uint32_t info = doc_->element_info(namespace_uri, local_name);
    if (info == no_node) return {};
    return doc_->scan_for(doc_->node(id_).first_child, info);
}

Node Node::next_sibling_element(std::string_view namespace_uri, std::string_view local_name) const {
    if (!*this) return {};
    const std::uint32_t info = doc_->element_info(namespace_uri, local_name);
    if (info == no_node) return {};
    return doc_->scan_for(doc_->node(id_).next_sibling, info);
}

void Node::first_children(const ElementName* names, Node* found, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) found[i] = {};
    if (!*this) return;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < count; ++i) missing += names[i] ? 1 : 0;
    for (NodeId id = doc_->node(id_).first_child; id != no_node && missing > 0;) {
        const auto& r = doc_->node(id);
        // Text runs, comments and PIs match no element name; an element's name is looked for once.
        if ((r.info & kind_mask) == static_cast<std::uint32_t>(NodeKind::Element)) {
            for (std::size_t i = 0; i < count; ++i) {
                if (r.info != names[i].info_) continue;
                for (std::size_t j = i; j < count; ++j) {  // the same name may be asked for twice
                    if (names[j].info_ == r.info && !found[j]) {
                        found[j] = {doc_, id};
                        --missing;
                    }
                }
                break;
            }
        }
        id = r.next_sibling;
    }
}

std::string_view Node::namespace_uri() const {
    if (!is_element()) return {};
    const auto& name = doc_->names_[doc_->node(id_).info >> name_shift];
    return doc_->namespaces_[name.namespace_id];
}

std::string_view Node::local_name() const {
    if (!is_element()) return {};
    return doc_->names_[doc_->node(id_).info >> name_shift].local;
}

AttributeRange Node::attributes() const {
    if (!is_element()) return {doc_, no_node};
    return {doc_, doc_->node(id_).extra};
}

std::optional<std::string_view> Node::attribute(std::string_view local) const {
    if (!is_element()) return std::nullopt;
    // Straight over the records: amounts and quantities ask this of every element they read.
    for (std::uint32_t i = doc_->node(id_).extra; i != no_node;) {
        const auto& a = doc_->attribute_record(i);
        const Document::Name& name = doc_->names_[a.info >> 1];
        if (name.namespace_id == 0 && name.local.size() == local.size() &&
            same_bytes(name.local.data(), local.data(), local.size()))
            return std::string_view(doc_->arena_).substr(a.begin, a.end - a.begin);
        i = (a.info & 1u) ? no_node : i + 1;
    }
    return std::nullopt;
}

std::optional<std::string_view> Node::leading_text() const {
    if (!*this) return std::nullopt;
    const NodeId first = doc_->node(id_).first_child;
    if (first == no_node) return std::nullopt;
    const auto& r = doc_->node(first);
    if ((r.info & kind_mask) != static_cast<std::uint32_t>(NodeKind::Text)) return std::nullopt;
    return doc_->stored_value(r);
}

std::string_view Node::value() const {
    if (!*this) return {};
    const auto& r = doc_->node(id_);
    switch (kind()) {
        case NodeKind::Text:
        case NodeKind::Comment: return doc_->stored_value(r);
        case NodeKind::ProcessingInstruction: return doc_->stored_value(r).substr(r.extra);
        default: return {};
    }
}

std::string_view Node::pi_target() const {
    if (!*this || kind() != NodeKind::ProcessingInstruction) return {};
    const auto& r = doc_->node(id_);
    return doc_->stored_value(r).substr(0, r.extra);
}

Attribute AttributeRange::iterator::operator*() const {
    const auto& a = doc_->attribute_record(index_);
    const auto& name = doc_->names_[a.info >> 1];
    return {doc_->namespaces_[name.namespace_id], name.local,
            std::string_view(doc_->arena_).substr(a.begin, a.end - a.begin)};
}

AttributeRange::iterator& AttributeRange::iterator::operator++() {
    index_ = (doc_->attribute_record(index_).info & 1u) ? no_node : index_ + 1;
    return *this;
}

}  // namespace ebelge::xml
