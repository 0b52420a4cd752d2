#pragma once
// A compact, read-only XML DOM built from expat's events in namespace mode.
//
//   xml::Document doc;
//   Result<Done> r = doc.load(text);            // text: UTF-8, must outlive `doc`
//   if (!r) return r.error();                   // XmlParseError "syntax error at line 3, column 5"
//   for (xml::Node n = doc.root().first_child(); n; n = n.next_sibling()) ...
//
// What it keeps:
//  - elements, with namespace URI + local name (prefixes are resolved away) and
//    their attributes (namespace URI + local name + value as expat delivers it);
//  - text runs: text, CDATA sections and character/entity references that follow
//    each other form ONE run of character data;
//  - comments and processing instructions, as nodes of their own;
//  - for every element, its exact byte span in the input: from the "<" of its start
//    tag to just after the ">" of its end tag (or of its empty-element tag).
//
// What it refuses: any document type declaration (DOCTYPE), so no entity from a
// DTD is ever declared or expanded. The declared encoding is ignored: the text is
// always read as UTF-8 (it has been decoded before it reaches the parser).
//
// Storage: nodes live in fixed-size blocks and refer to each other by index; plain
// text runs are views into the input, only runs that needed decoding (references,
// line-end normalisation) and attribute values are copied. Nothing in this unit
// recurses, so any nesting depth is fine. Inputs of 4 GiB and more are refused.
// A Document belongs to one thread at a time: its element lookups keep a small cache.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/host_error.hpp"
#include "parser/text_position.hpp"

namespace ebelge::xml {

using NodeId = std::uint32_t;
inline constexpr NodeId no_node = 0xFFFFFFFFu;

enum class NodeKind : std::uint8_t { Document, Element, Text, Comment, ProcessingInstruction };

// Byte span [begin, end) of an element in the input text.
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

class Document;
class Node;
struct Builder;

// An element name looked up once in a document (Document::element_name): testing a node against
// it compares one word. Valid only for the document that made it.
class ElementName {
public:
    ElementName() = default;
    explicit operator bool() const { return info_ != no_node; }  // false: no element has it
    // The same name (of the same document); a name no element has equals no other.
    bool is(ElementName other) const { return info_ != no_node && info_ == other.info_; }

private:
    friend class Document;
    friend class Node;
    explicit ElementName(std::uint32_t info) : info_(info) {}
    std::uint32_t info_ = no_node;
};

// One attribute of an element.
struct Attribute {
    std::string_view namespace_uri;  // empty when the attribute has no namespace
    std::string_view local_name;
    std::string_view value;          // as the parser delivers it (normalised, references expanded)
};

// Forward iteration over an element's attributes, in document order.
class AttributeRange {
public:
    class iterator {
    public:
        iterator(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}
        Attribute operator*() const;
        iterator& operator++();
        bool operator==(const iterator& other) const { return index_ == other.index_; }

    private:
        const Document* doc_;
        std::uint32_t index_;
    };

    AttributeRange(const Document* doc, std::uint32_t first) : doc_(doc), first_(first) {}
    iterator begin() const { return {doc_, first_}; }
    iterator end() const { return {doc_, no_node}; }

private:
    const Document* doc_;
    std::uint32_t first_;
};

// A light handle to one node; a null handle (default) stands for "no node".
// Handles stay valid as long as their Document lives (and its input text).
class Node {
public:
    Node() = default;
    Node(const Document* doc, NodeId id) : doc_(doc), id_(id) {}

    explicit operator bool() const { return doc_ != nullptr && id_ != no_node; }
    bool operator==(const Node& other) const { return doc_ == other.doc_ && id_ == other.id_; }
    NodeId id() const { return id_; }

    NodeKind kind() const;
    bool is_element() const { return *this && kind() == NodeKind::Element; }
    bool is_text() const { return *this && kind() == NodeKind::Text; }

    Node first_child() const;
    Node next_sibling() const;

    // The first child element, or the next sibling element, with this namespace URI and local
    // name (a null handle when there is none). The same as testing each node's names, faster.
    Node first_child_element(std::string_view namespace_uri, std::string_view local_name) const;
    Node next_sibling_element(std::string_view namespace_uri, std::string_view local_name) const;
    Node first_child_element(ElementName name) const;
    Node next_sibling_element(ElementName name) const;
    bool has_name(ElementName name) const;  // an element with that name
    ElementName element_name() const;       // an element's own name (false for other nodes)
    // For each of `count` names, the first child element with it (a null handle when none), in
    // one pass over the children: the same nodes as first_child_element for each name.
    void first_children(const ElementName* names, Node* found, std::size_t count) const;
    // Calls `each(element)` for this element, then every element below it in document order: one
    // pass over the records after it, which the tree keeps in document order (the elements below
    // an element are those after it that begin before it ends).
    template <class Each>
    void each_element_in_subtree(Each&& each) const;
    const Document* document() const { return doc_; }

    // Elements only (empty otherwise).
    std::string_view namespace_uri() const;  // empty when in no namespace
    std::string_view local_name() const;
    // The value of the attribute with this local name among the attributes that
    // have NO namespace; nullopt when there is none.
    std::optional<std::string_view> attribute(std::string_view local_name) const;
    AttributeRange attributes() const;
    Span span() const;  // exact byte span of the element in the input

    // The character data of the first child when that child is a text run; nothing when the
    // node has no child or its first child is an element, a comment or a PI.
    std::optional<std::string_view> leading_text() const;

    // Text runs and comments: their character data; processing instructions: the
    // data after the target. Empty for elements and the document.
    std::string_view value() const;
    std::string_view pi_target() const;  // processing instructions only

private:
    const Document* doc_ = nullptr;
    NodeId id_ = no_node;
};

// Reads the root's child elements while the document is being built, each as soon as it ends
// (while its nodes are still in the cache). An element the handler takes keeps its name,
// attributes and span but loses its content, whose room the next elements reuse: a document of
// many large, similar children (an invoice's lines) is never held whole.
class RootChildHandler {
public:
    virtual ~RootChildHandler() = default;
    // A child element of the root has ended, whole. True: drop its content from the document.
    virtual bool take(Node element) = 0;
};

class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses `text` (UTF-8) into this document, replacing what it held. The text is
    // referenced, not copied: it must outlive the document. On failure the document
    // is left empty, the error carries the parser's message and error_position() says
    // where it stopped.
    Result<Done> load(std::string_view text, RootChildHandler* handler = nullptr);

    // The same for a text written straight into the parser's own buffer, so that it is never
    // copied: prepare() gives room for `size` bytes (nullptr when there is none: use load), and
    // load_prepared() parses the first `length` of them. The document then keeps that buffer as
    // its text. Any other call in between drops the room.
    char* prepare(std::size_t size);
    Result<Done> load_prepared(std::size_t length, RootChildHandler* handler = nullptr);
    const TextPosition& error_position() const { return error_position_; }

    Node document_node() const { return {this, 0}; }
    Node root() const;  // the document element; a null handle when nothing is loaded
    std::string_view text() const { return source_; }
    std::size_t node_count() const { return node_count_; }
    std::size_t name_count() const { return names_.size(); }  // grows while a document loads
    // Names this document's content: each load (or clear) gets a new one, never reused in the
    // process, so a cache of its element names can tell it from an earlier content at the same address.
    std::uint64_t content_id() const { return content_id_; }
    ElementName element_name(std::string_view namespace_uri, std::string_view local_name) const {
        return ElementName(element_info(namespace_uri, local_name));
    }
    // The same, looked up among the names alone, without the name cache: once loaded, a tree
    // answers this from several threads at once.
    ElementName find_element_name(std::string_view namespace_uri, std::string_view local_name) const;

private:
    friend class Node;
    friend class AttributeRange::iterator;
    friend struct Builder;

    struct NodeRecord {
        NodeId next_sibling;
        NodeId first_child;
        std::uint32_t info;   // kind (3 bits) | in-arena flag (1 bit) | name id (elements)
        std::uint32_t extra;  // element: first attribute index; PI: target length
        std::uint32_t begin;  // element: span begin; others: offset of the value
        std::uint32_t end;    // element: span end; others: end of the value
    };
    struct AttributeRecord {
        std::uint32_t info;   // name id << 1 | last-of-element flag
        std::uint32_t begin;  // value in the arena
        std::uint32_t end;
    };
    struct Name {
        std::uint32_t namespace_id;
        std::string local;
    };

    static constexpr std::uint32_t kind_mask = 0x7u;  // NodeRecord::info's bits that hold the kind
    static constexpr unsigned block_bits = 14;  // 16384 records per block
    static constexpr std::uint32_t block_size = 1u << block_bits;

    const NodeRecord& node(NodeId id) const { return node_blocks_[id >> block_bits][id & (block_size - 1)]; }
    NodeRecord& node(NodeId id) { return node_blocks_[id >> block_bits][id & (block_size - 1)]; }
    const AttributeRecord& attribute_record(std::uint32_t i) const {
        return attribute_blocks_[i >> block_bits][i & (block_size - 1)];
    }
    std::string_view stored_value(const NodeRecord& r) const;
    void clear();

    // The `info` word of an element with this name (no_node when no element has it). Readers ask
    // for the same few names with the same string constants over and over: the answer is kept
    // by the constants' addresses and checked against the names before it is used.
    std::uint32_t element_info(std::string_view namespace_uri, std::string_view local_name) const;
    Node scan_for(NodeId from, std::uint32_t info) const;

    struct NameCacheEntry {
        const char* namespace_data = nullptr;
        const char* local_data = nullptr;
        std::uint32_t local_size = 0;
        std::uint32_t namespace_size = 0;
        std::uint32_t info = no_node;  // no_node: the document has no element of that name
        std::string absent;            // then: namespace URI + local name, to confirm a hit
    };
    static constexpr std::size_t name_cache_size = 512;
    mutable std::unique_ptr<NameCacheEntry[]> name_cache_;

    Result<Done> parse_with(Builder& builder, RootChildHandler* handler, std::string_view text, bool in_place);

    static std::uint64_t next_content_id();

    std::uint64_t content_id_ = next_content_id();
    std::string_view source_;
    std::unique_ptr<Builder> text_owner_;  // after load_prepared: the parser whose buffer is the text
    TextPosition error_position_;
    std::vector<std::unique_ptr<NodeRecord[]>> node_blocks_;
    std::vector<std::unique_ptr<AttributeRecord[]>> attribute_blocks_;
    std::size_t node_count_ = 0;
    std::size_t attribute_count_ = 0;
    std::string arena_;                     // decoded texts and attribute values
    std::vector<Name> names_;               // interned element and attribute names
    std::vector<std::string> namespaces_;   // interned namespace URIs; [0] is ""
};

// The walks every reader repeats, inline.
inline Node Document::scan_for(NodeId from, std::uint32_t info) const {
    for (NodeId id = from; id != no_node; id = node(id).next_sibling)
        if (node(id).info == info) return {this, id};
    return {};
}

inline Node Node::first_child_element(ElementName name) const {
    if (!*this || !name) return {};
    return doc_->scan_for(doc_->node(id_).first_child, name.info_);
}

inline Node Node::next_sibling_element(ElementName name) const {
    if (!*this || !name) return {};
    return doc_->scan_for(doc_->node(id_).next_sibling, name.info_);
}

inline bool Node::has_name(ElementName name) const { return *this && name && doc_->node(id_).info == name.info_; }

inline ElementName Node::element_name() const { return is_element() ? ElementName(doc_->node(id_).info) : ElementName(); }

inline Span Node::span() const {
    if (!is_element()) return {};
    const auto& r = doc_->node(id_);
    return {r.begin, r.end};
}

template <class Each>
void Node::each_element_in_subtree(Each&& each) const {
    if (!is_element()) return;
    const std::uint32_t end = doc_->node(id_).end;
    each(*this);
    for (std::size_t id = std::size_t(id_) + 1; id < doc_->node_count_; ++id) {
        const Document::NodeRecord& r = doc_->node(static_cast<NodeId>(id));
        if ((r.info & Document::kind_mask) != static_cast<std::uint32_t>(NodeKind::Element)) continue;
        if (r.begin >= end) return;
        each(Node(doc_, static_cast<NodeId>(id)));
    }
}

inline NodeKind Node::kind() const { return static_cast<NodeKind>(doc_->node(id_).info & Document::kind_mask); }

inline Node Node::first_child() const {
    if (!*this) return {};
    const NodeId c = doc_->node(id_).first_child;
    return c == no_node ? Node() : Node(doc_, c);
}

inline Node Node::next_sibling() const {
    if (!*this) return {};
    const NodeId s = doc_->node(id_).next_sibling;
    return s == no_node ? Node() : Node(doc_, s);
}

}  // namespace ebelge::xml
