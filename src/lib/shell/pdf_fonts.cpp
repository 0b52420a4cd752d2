/*
 * Shrinks the embedded TrueType fonts of a PDF and replaces the file only when the result is
 * smaller. GlyphCensus reads the pages, annotation appearances, forms, patterns and Type 3 glyphs,
 * using one Walk per content to track the font in effect and record the glyphs shown. The census
 * must finish before programs are merged and cut, because a missed glyph would vanish from the
 * page. Content that cannot be followed throws Unaccountable and ends the pass before the file is
 * touched; a font shown in a way that cannot be resolved is merely kept whole.
 */
#include "lib/shell/pdf_fonts.hpp"

#include <hb-subset.h>
#include <hb.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFWriter.hh>

#include "io/atomic_file.hpp"

namespace ebelge::shell {
namespace {

using Handle = QPDFObjectHandle;

// Thrown inside the walk when a glyph could be shown that the pass cannot name; caught at the
// top, where it leaves the file as it was.
struct Unaccountable {
    std::string why;
};

// One embedded TrueType program and the glyphs shown from it.
struct Program {
    Handle stream;
    std::vector<Handle> descriptors;  // the font descriptors naming it
    // Glyph ids in the font program, after any CIDToGIDMap has been applied to the codes.
    std::set<unsigned> glyphs;
    bool shown = false;
    bool keep_whole = false;  // some font shows it in a way the pass cannot follow
};

// How a font's codes reach glyphs. Only a composite font with a two-byte Identity encoding
// over a TrueType program (CIDFontType2) can be cut.
struct FontPlan {
    QPDFObjGen program;
    // False when the font embeds no TrueType program; text shown in it is then ignored, as there
    // is nothing to cut.
    bool has_program = false;
    bool cuttable = false;
    bool identity_map = true;
    // Two bytes per entry, high byte first, indexed by the character id.
    std::string cid_to_gid;  // the CIDToGIDMap stream's bytes, when not the identity
};

// One deleter serves all the HarfBuzz handle types used here: overload resolution picks the
// matching destroy call, which gives up one reference.
struct HbDeleter {
    void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
    void operator()(hb_face_t* p) const { hb_face_destroy(p); }
    void operator()(hb_font_t* p) const { hb_font_destroy(p); }
    void operator()(hb_set_t* p) const { hb_set_destroy(p); }
    void operator()(hb_subset_input_t* p) const { hb_subset_input_destroy(p); }
};
template <class T>
using HbPtr = std::unique_ptr<T, HbDeleter>;

// The program cut to `glyphs` (and .notdef) with every glyph id kept; nullopt when HarfBuzz
// refuses it or it is no TrueType outline font.
std::optional<std::string> cut_program(const std::string& program, const std::set<unsigned>& glyphs) {
    // Read-only mode makes the blob refer to the bytes of program without copying them, so program
    // must outlive the HarfBuzz objects made here.
    HbPtr<hb_blob_t> blob(hb_blob_create(program.data(), static_cast<unsigned>(program.size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr));
    HbPtr<hb_face_t> face(hb_face_create(blob.get(), 0));
    const unsigned count = hb_face_get_glyph_count(face.get());
    HbPtr<hb_blob_t> glyf(hb_face_reference_table(face.get(), HB_TAG('g', 'l', 'y', 'f')));
    // Data that HarfBuzz cannot read as a font yields a face with no glyphs, and a font with CFF
    // outlines has no glyf table; both are left alone.
    if (count == 0 || hb_blob_get_length(glyf.get()) == 0) return std::nullopt;

    HbPtr<hb_subset_input_t> input(hb_subset_input_create_or_fail());
    if (!input) return std::nullopt;
    hb_set_t* kept = hb_subset_input_glyph_set(input.get());
    hb_set_add(kept, 0);
    for (unsigned glyph : glyphs) {
        if (glyph < count) hb_set_add(kept, glyph);
    }
    // The character map keeps the characters of the glyphs kept, for viewers that read it.
    HbPtr<hb_font_t> font(hb_font_create(face.get()));
    HbPtr<hb_set_t> characters(hb_set_create());
    hb_face_collect_unicodes(face.get(), characters.get());
    hb_set_t* mapped = hb_subset_input_unicode_set(input.get());
    // Starting from HB_SET_VALUE_INVALID makes hb_set_next yield the smallest member first.
    // Characters of other glyphs are left out because a character in the input set would pull its
    // glyph back into the subset.
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(characters.get(), &c);) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font.get(), c, &glyph) && glyphs.count(glyph)) hb_set_add(mapped, c);
    }
    // A PDF places every glyph itself: the layout tables are never read, nor their closure needed.
    hb_set_clear(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));
    // The DSIG signature goes along with the layout tables, since it covers the original bytes and
    // could not match the cut ones.
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                               HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
                               HB_TAG('M', 'A', 'T', 'H'), HB_TAG('D', 'S', 'I', 'G')}) {
        hb_set_add(dropped, tag);
    }
    // .notdef keeps its box: a character missing from the font shows as it did.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    // Page content and CIDToGIDMap streams refer to glyphs by number, so the ids retained by the
    // flags above are what lets them stay unchanged after the cut.
    HbPtr<hb_face_t> cut(hb_subset_or_fail(face.get(), input.get()));
    if (!cut) return std::nullopt;
    HbPtr<hb_blob_t> bytes(hb_face_reference_blob(cut.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(bytes.get(), &length);
    if (data == nullptr || length == 0) return std::nullopt;
    // Every glyph shown must still be there, under its own id.
    HbPtr<hb_face_t> check(hb_face_create(bytes.get(), 0));
    // count - 1 cannot wrap, since a count of zero has already returned. With glyphs {3, 40} in a
    // font of 50, highest is 40 and the cut must report at least 41 glyphs.
    const unsigned highest = glyphs.empty() ? 0 : std::min(*glyphs.rbegin(), count - 1);
    if (hb_face_get_glyph_count(check.get()) <= highest) return std::nullopt;
    return std::string(data, length);
}

std::string decoded(Handle stream);
std::optional<std::string> try_decoded(Handle stream);
std::string stored_form(Handle stream);

// Reads every content stream of the document and records, per embedded TrueType program,
// the glyphs shown from it.
class GlyphCensus {
public:
    explicit GlyphCensus(QPDF& pdf) : pdf_(pdf) {}

    // Pages are walked first, so that a form is read with the resources and font its caller passes
    // down; the sweep over all objects then picks up what no page led to.
    void take() {
        Handle root = pdf_.getRoot();
        // A form a viewer may fill in draws its fields' text itself, from the form's fonts.
        if (root.hasKey("/AcroForm")) throw Unaccountable{"the document holds a fillable form"};
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf_).getAllPages()) {
            // getAttribute also looks up the page tree, so resources inherited from a parent node
            // are found. The false asks for the shared object itself, not a copy.
            Handle resources = page.getAttribute("/Resources", false);
            walk_page(page, resources);
            for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations()) {
                Handle appearances = annotation.getObjectHandle().getKey("/AP");
                if (!appearances.isDictionary()) continue;
                // An appearance is either one stream or a dictionary of streams by state. All the
                // states are read, since a viewer may switch to one that is not showing now.
                for (auto [kind, entry] : appearances.ditems()) {
                    if (entry.isStream()) {
                        walk_form(entry, resources, {});
                    } else if (entry.isDictionary()) {
                        for (auto [state, stream] : entry.ditems()) {
                            if (stream.isStream()) walk_form(stream, resources, {});
                        }
                    }
                }
            }
        }
        // Whatever else can draw: forms and patterns not reached from a page, Type 3 glyphs, and
        // every font, so each program knows all the descriptors that name it.
        for (Handle object : pdf_.getAllObjects()) {
            if (object.isStream()) {
                Handle dict = object.getDict();
                const bool form = dict.getKey("/Subtype").isNameAndEquals("/Form");
                const bool pattern = dict.getKey("/PatternType").isInteger() && dict.getKey("/PatternType").getIntValue() == 1;
                // With no caller there are no inherited resources and no font in effect. An
                // unreached form that relies on either makes the walk throw, which leaves the file
                // as it was.
                if ((form || pattern) && !walked_.count(object.getObjGen())) walk_form(object, Handle(), {});
            } else if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Font")) {
                // Called for its side effects: it registers the font's program and descriptor, and
                // reads the glyph procedures of a Type 3 font.
                plan_for(object);
            } else if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/FontDescriptor")) {
                // Descriptors that no font led to must be known too, or merging would leave them
                // pointing at a copy of the program.
                note_descriptor(object);
            }
        }
    }

    std::map<QPDFObjGen, Program>& programs() { return programs_; }

private:
    struct Walk;

    void walk_page(QPDFPageObjectHelper& page, Handle resources);
    void walk_form(Handle form, Handle inherited, std::optional<Handle> font);

    // Registers the descriptor's program, if it embeds a TrueType one.
    Program* note_descriptor(Handle descriptor) {
        Handle stream = descriptor.getKey("/FontFile2");
        if (!stream.isStream()) return nullptr;
        // Keyed by the stream's object id, so fonts sharing one program share one glyph set. Map
        // entries do not move, which keeps the returned pointer valid while more programs are
        // added.
        Program& program = programs_[stream.getObjGen()];
        program.stream = stream;
        // Several fonts may share a descriptor; it is listed once.
        for (Handle known : program.descriptors) {
            if (known.isSameObjectAs(descriptor)) return &program;
        }
        program.descriptors.push_back(descriptor);
        return &program;
    }

    // Works out how a font's codes reach glyphs. The plan of an indirect font is cached by its
    // object id; a direct font has no id to look up, so each call builds a new plan for it.
    const FontPlan& plan_for(Handle font) {
        const QPDFObjGen id = font.getObjGen();
        if (id.isIndirect()) {
            const auto known = plans_.find(id);
            if (known != plans_.end()) return known->second;
        }
        FontPlan plan;
        Handle subtype = font.getKey("/Subtype");
        Handle descriptor;
        bool composite_truetype = false;
        if (subtype.isNameAndEquals("/Type0")) {
            Handle descendants = font.getKey("/DescendantFonts");
            Handle descendant = descendants.isArray() && descendants.getArrayNItems() == 1 ? descendants.getArrayItem(0) : Handle();
            if (descendant.isDictionary()) {
                descriptor = descendant.getKey("/FontDescriptor");
                Handle encoding = font.getKey("/Encoding");
                composite_truetype = descendant.getKey("/Subtype").isNameAndEquals("/CIDFontType2") &&
                                     (encoding.isNameAndEquals("/Identity-H") || encoding.isNameAndEquals("/Identity-V"));
                Handle map = descendant.getKey("/CIDToGIDMap");
                if (map.isStream()) {
                    plan.identity_map = false;
                    plan.cid_to_gid = decoded(map);
                } else if (!map.isNull() && !map.isNameAndEquals("/Identity")) {
                    // With a map of unknown form the codes cannot be turned into glyph ids, so the
                    // font is not cuttable and any text in it keeps the program whole.
                    composite_truetype = false;
                }
            }
        } else if (subtype.isNameAndEquals("/Type3")) {
            walk_type3(font);
        } else {
            // A simple font's program is registered although it cannot be cut: text in it marks
            // the program as kept whole, even when a composite font shares the same program.
            descriptor = font.getKey("/FontDescriptor");
        }
        if (descriptor.isDictionary()) {
            if (Program* program = note_descriptor(descriptor)) {
                plan.has_program = true;
                plan.program = program->stream.getObjGen();
                plan.cuttable = composite_truetype;
            }
        }
        if (!id.isIndirect()) {
            direct_plans_.push_back(std::move(plan));
            return direct_plans_.back();
        }
        // A Type 3 glyph may select its own font, so a nested call may already have stored a plan
        // under this id. emplace then keeps that entry and returns it.
        return plans_.emplace(id, std::move(plan)).first->second;
    }

    // Type 3 glyphs are content streams and may show text in other fonts. The font is marked
    // before its glyphs are read, so one that uses its own font does not recurse without end.
    void walk_type3(Handle font) {
        if (font.getObjGen().isIndirect() && !type3_walked_.insert(font.getObjGen()).second) return;
        Handle procs = font.getKey("/CharProcs");
        if (!procs.isDictionary()) return;
        for (auto [name, proc] : procs.ditems()) {
            if (proc.isStream()) walk_stream(proc, font.getKey("/Resources"), {});
        }
    }

    // Text shown in `font`: each two-byte code names a glyph.
    void shown(Handle font, std::string_view codes) {
        const FontPlan& plan = plan_for(font);
        if (!plan.has_program) return;
        Program& program = programs_[plan.program];
        program.shown = true;
        // Codes that are not two-byte Identity codes, or a string of odd length, cannot be split
        // into glyph ids. Keeping the program whole is the fallback, and the flag is not cleared
        // again.
        if (!plan.cuttable || codes.size() % 2 != 0) {
            program.keep_whole = true;
            return;
        }
        for (std::size_t i = 0; i + 1 < codes.size(); i += 2) {
            // The high byte comes first: bytes 0x01 0x2C give 300. With a map stream, entry 300
            // sits at bytes 600 and 601, and those two bytes hold the glyph id.
            unsigned glyph = (static_cast<unsigned char>(codes[i]) << 8) | static_cast<unsigned char>(codes[i + 1]);
            if (!plan.identity_map) {
                const std::size_t at = std::size_t{glyph} * 2;
                // A code past the end of the map shows glyph 0, .notdef, which every cut keeps.
                glyph = at + 1 < plan.cid_to_gid.size() ? (static_cast<unsigned char>(plan.cid_to_gid[at]) << 8) |
                                                              static_cast<unsigned char>(plan.cid_to_gid[at + 1])
                                                        : 0;
            }
            program.glyphs.insert(glyph);
        }
    }

    void walk_stream(Handle stream, Handle resources, std::optional<Handle> font);

    QPDF& pdf_;
    std::map<QPDFObjGen, Program> programs_;
    std::map<QPDFObjGen, FontPlan> plans_;
    std::deque<FontPlan> direct_plans_;  // a deque: the plans handed out stay where they are
    std::set<QPDFObjGen> walked_;        // forms and patterns read at least once
    std::set<QPDFObjGen> type3_walked_;
    std::set<std::pair<QPDFObjGen, QPDFObjGen>> form_visits_;  // (form, font in effect) with their own resources
    std::vector<QPDFObjGen> open_forms_;                       // the forms being read, to stop a cycle
};

// One content stream read token by token (far cheaper than building an object per operand),
// with the font in effect kept through q/Q.
struct GlyphCensus::Walk {
    // What the operators below read of their operands.
    struct Operand {
        // An array or dictionary is represented by the type of its opening token.
        QPDFTokenizer::token_type_e type;
        std::string value;                 // a name's or a string's
        std::vector<std::string> strings;  // an array's strings, for TJ
    };

    Walk(GlyphCensus& census, Handle resources, std::optional<Handle> font)
        : census(census), resources(std::move(resources)), font(std::move(font)) {}

    void read(const std::string& content) {
        const auto input = std::make_shared<BufferInputSource>("content stream", content);
        QPDFTokenizer tokenizer;
        // allowEOF makes the end of the content arrive as a tt_eof token. The true passed to
        // readToken below returns malformed input as tt_bad, so both cases are handled in the
        // switch.
        tokenizer.allowEOF();
        int depth = 0;  // within arrays and dictionaries
        for (;;) {
            QPDFTokenizer::Token token = tokenizer.readToken(input, "content stream", true);
            switch (token.getType()) {
            case QPDFTokenizer::tt_eof:
                return;
            case QPDFTokenizer::tt_bad:
                throw Unaccountable{"a content stream that cannot be read: " + token.getErrorMessage()};
            case QPDFTokenizer::tt_array_open:
            case QPDFTokenizer::tt_dict_open:
                // Only the outermost array or dictionary becomes an operand. For "[(A) -20 (B)]
                // TJ" there is a single operand with the strings A and B; the number is skipped.
                if (depth++ == 0) operands.push_back({token.getType(), {}, {}});
                break;
            case QPDFTokenizer::tt_array_close:
            case QPDFTokenizer::tt_dict_close:
                // A stray closing bracket is ignored, so depth cannot go below zero.
                if (depth > 0) --depth;
                break;
            case QPDFTokenizer::tt_string:
                if (depth == 0) {
                    operands.push_back({token.getType(), token.getValue(), {}});
                } else if (operands.back().type == QPDFTokenizer::tt_array_open) {
                    operands.back().strings.push_back(token.getValue());
                }
                break;
            case QPDFTokenizer::tt_word:
                if (depth != 0) throw Unaccountable{"an operator within an array"};
                if (token.getValue() == "ID") {
                    // An inline image's data, up to its EI: one byte of white space, then data.
                    char space = 0;
                    input->read(&space, 1);
                    // Makes the tokenizer take everything up to EI as one token, so that binary
                    // image data is not read as operators.
                    tokenizer.expectInlineImage(input);
                    if (tokenizer.readToken(input, "content stream", true).getType() == QPDFTokenizer::tt_bad) {
                        throw Unaccountable{"an inline image without its end"};
                    }
                } else {
                    operate(token.getValue());
                }
                // Operands belong to the operator that follows them, so they are dropped even when
                // operate ignores that operator.
                operands.clear();
                break;
            default:
                if (depth == 0) operands.push_back({token.getType(), token.getValue(), {}});
                break;
            }
        }
    }

    // The last operand if it is of `type`.
    const Operand* last(QPDFTokenizer::token_type_e type, std::size_t back = 1) const {
        if (operands.size() < back) return nullptr;
        const Operand& operand = operands[operands.size() - back];
        return operand.type == type ? &operand : nullptr;
    }

    // Follows the operators that change the font, show text or draw a form. Others cannot affect
    // which glyphs are used and fall through.
    void operate(const std::string& op) {
        if (op == "q") {
            // The font is part of the graphics state, so q saves it and Q restores it, including
            // the state where none is set. A Q without a matching q changes nothing.
            saved.push_back(font);
        } else if (op == "Q") {
            if (!saved.empty()) {
                font = saved.back();
                saved.pop_back();
            }
        } else if (op == "Tf") {
            // In "/F1 12 Tf" the size is the last operand and the name the one before it. The name
            // keeps its slash, as resource keys do.
            const Operand* name = last(QPDFTokenizer::tt_name, 2);
            if (name == nullptr) throw Unaccountable{"a malformed Tf"};
            font = resource("/Font", name->value);
            if (!font->isDictionary()) throw Unaccountable{"a font missing from its resources"};
            // A font written directly into its resources is not an object of its own, so the sweep
            // in take would not meet it; it is registered here.
            census.plan_for(*font);
        } else if (op == "gs") {
            if (const Operand* name = last(QPDFTokenizer::tt_name)) {
                Handle state = resource("/ExtGState", name->value);
                Handle set = state.isDictionary() ? state.getKey("/Font") : Handle::newNull();
                // A graphics state may set the font too, as an array of font and size. Missing
                // this would credit later text to the wrong program.
                if (set.isArray() && set.getArrayNItems() >= 1) {
                    font = set.getArrayItem(0);
                    if (!font->isDictionary()) throw Unaccountable{"a graphics state naming no font"};
                    census.plan_for(*font);
                }
            }
        } else if (op == "Tj" || op == "'" || op == "\"") {
            // The string is the last operand of all three operators; the two spacing numbers of
            // the double-quote operator come before it.
            if (const Operand* text = last(QPDFTokenizer::tt_string)) show(text->value);
        } else if (op == "TJ") {
            if (const Operand* array = last(QPDFTokenizer::tt_array_open)) {
                for (const std::string& text : array->strings) show(text);
            }
        } else if (op == "Do") {
            if (const Operand* name = last(QPDFTokenizer::tt_name)) {
                Handle drawn = resource("/XObject", name->value);
                // Other XObjects, such as images, show no text.
                if (drawn.isStream() && drawn.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
                    // The form starts with the font in effect here. It is read by a Walk of its
                    // own, so its font changes do not leak back to the caller.
                    census.walk_form(drawn, resources, font);
                }
            }
        }
    }

    Handle resource(const char* category, const std::string& name) {
        if (!resources.isDictionary()) return Handle::newNull();
        Handle group = resources.getKey(category);
        return group.isDictionary() ? group.getKey(name) : Handle::newNull();
    }

    void show(const std::string& codes) {
        if (!font) throw Unaccountable{"text shown with no font set"};
        census.shown(*font, codes);
    }

    GlyphCensus& census;
    Handle resources;
    std::optional<Handle> font;
    std::vector<std::optional<Handle>> saved;
    std::vector<Operand> operands;
};

std::optional<std::string> try_decoded(Handle stream) {
    std::string bytes;
    Pl_String sink("stream data", nullptr, bytes);
    bool filtered = false;
    // filtered stays false when a filter cannot be undone at this decode level. The collected
    // bytes would then still be encoded, and reading them as content or as a font would give
    // nonsense.
    if (!stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true) || !filtered) return std::nullopt;
    return bytes;
}

std::string decoded(Handle stream) {
    std::optional<std::string> bytes = try_decoded(stream);
    if (!bytes) throw Unaccountable{"a stream that cannot be decoded"};
    return std::move(*bytes);
}

// Copies of one program are alike byte for byte as stored, filters included: no need to decode
// every copy to find them.
std::string stored_form(Handle stream) {
    const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
    Handle dict = stream.getDict();
    // The filter entries are part of the key because equal raw bytes under different filters
    // decode to different data.
    return dict.getKey("/Filter").unparse() + dict.getKey("/DecodeParms").unparse() + "\n" +
           std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
}

void GlyphCensus::walk_page(QPDFPageObjectHelper& page, Handle resources) {
    std::string content;
    // The streams of a page form one sequence: a font set in one is still in effect in the next,
    // so a single Walk reads them joined. The line break keeps the last token of one from running
    // into the first of the next.
    for (Handle stream : page.getPageContents()) content += decoded(stream) + "\n";
    Walk(*this, resources, std::nullopt).read(content);
}

void GlyphCensus::walk_stream(Handle stream, Handle resources, std::optional<Handle> font) {
    Walk(*this, resources, std::move(font)).read(decoded(stream));
}

// Reads a form, pattern or appearance with its own resources, or with the caller's when it has
// none, and guards against cycles and repeated work.
void GlyphCensus::walk_form(Handle form, Handle inherited, std::optional<Handle> font) {
    const QPDFObjGen id = form.getObjGen();
    for (const QPDFObjGen& open : open_forms_) {
        if (open == id) throw Unaccountable{"a form that draws itself"};
    }
    // Up to 65 forms can be open at once; the next one is refused, which bounds the recursion.
    if (open_forms_.size() > 64) throw Unaccountable{"forms nested too deep"};
    Handle own = form.getDict().getKey("/Resources");
    Handle resources = own.isDictionary() ? own : inherited;
    // A form with its own resources reads the same each time the same font is in effect.
    if (own.isDictionary() && (!font || font->getObjGen().isIndirect())) {
        // An empty id stands for no font. A form without its own resources depends on its caller,
        // and a direct font has no id to compare, so in those cases the form is read again each
        // time.
        const QPDFObjGen in_effect = font ? font->getObjGen() : QPDFObjGen();
        if (!form_visits_.insert({id, in_effect}).second) return;
    }
    walked_.insert(id);
    open_forms_.push_back(id);
    walk_stream(form, resources, font);
    open_forms_.pop_back();
}

}  // namespace

// Runs the whole pass on one file. Errors up to and including the in-memory write return before
// the path is touched, so the caller still has the original PDF.
Result<PdfFontsReport> subset_pdf_fonts(const std::string& path) {
    PdfFontsReport report;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return HostError{ErrorCode::IoError, "Cannot read " + path + ": " + os_error_text(errno)};
    // Both sizes start equal, so returning without a replacement reports no saving, though the
    // merge and cut counts may be above zero.
    report.size_before = report.size_after = static_cast<std::uintmax_t>(st.st_size);
    // Declared outside the try block so the finished bytes outlive the QPDF object, which reads
    // from the original file while it exists.
    std::shared_ptr<Buffer> written;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        if (pdf.isEncrypted()) return HostError{ErrorCode::Unsupported, "the PDF is encrypted"};
        GlyphCensus census(pdf);
        census.take();

        // Identical programs embedded more than once become one, shown with all their glyphs.
        std::map<std::string, std::vector<Program*>> copies;
        for (auto& [id, program] : census.programs()) copies[stored_form(program.stream)].push_back(&program);
        for (auto& [stored, group] : copies) {
            Program& kept = *group.front();
            for (std::size_t i = 1; i < group.size(); ++i) {
                // The kept program must satisfy every copy's text: the glyph sets are united, and
                // one copy that must stay whole keeps the merged program whole.
                kept.glyphs.insert(group[i]->glyphs.begin(), group[i]->glyphs.end());
                kept.shown = kept.shown || group[i]->shown;
                kept.keep_whole = kept.keep_whole || group[i]->keep_whole;
                // With every known descriptor pointing at the kept stream, nothing refers to the
                // copy through them any more, and the writer leaves out objects that cannot be
                // reached.
                for (Handle& descriptor : group[i]->descriptors) descriptor.replaceKey("/FontFile2", kept.stream);
                ++report.programs_merged;
            }
            // The merge above still counts when the cut is skipped. A program with no recorded
            // text is not cut either, as there is no glyph set to go by.
            if (kept.keep_whole || !kept.shown) continue;
            const std::optional<std::string> bytes = try_decoded(kept.stream);
            if (!bytes) continue;
            const std::optional<std::string> cut = cut_program(*bytes, kept.glyphs);
            if (!cut || cut->size() >= bytes->size()) continue;
            // The new bytes are not compressed, so the old filter entries are replaced with null;
            // the writer compresses the stream again.
            kept.stream.replaceStreamData(*cut, Handle::newNull(), Handle::newNull());
            // Length1 gives the decoded size of a TrueType program and has to follow the cut.
            kept.stream.getDict().replaceKey("/Length1", Handle::newInteger(static_cast<long long>(cut->size())));
            ++report.programs_cut;
        }

        // Set once, before any file is written, whichever thread writes first.
        static const bool level_set = (Pl_Flate::setCompressionLevel(9), true);
        (void)level_set;
        QPDFWriter writer(pdf);
        // Writing to memory leaves the source file readable while objects are still being copied
        // from it, and gives the final size before deciding on a replacement.
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
        writer.setDecodeLevel(qpdf_dl_generalized);
        // Derives the file's ID from its content instead of the time, so it does not change
        // between runs on the same input.
        writer.setDeterministicID(true);
        writer.write();
        written = writer.getBufferSharedPointer();
    } catch (const Unaccountable& unaccountable) {
        return HostError{ErrorCode::Unsupported, "fonts kept whole: " + unaccountable.why};
    } catch (const std::exception& error) {
        return HostError{ErrorCode::Unsupported, std::string("the PDF could not be read again: ") + error.what()};
    }
    // An equal or larger result is discarded and the original file stays.
    if (!written || written->getSize() >= report.size_before) return report;

    Result<AtomicFile> replacement = AtomicFile::create(path);
    if (!replacement) return replacement.error();
    const std::string_view bytes(reinterpret_cast<const char*>(written->getBuffer()), written->getSize());
    if (auto done = replacement.value().write(bytes); !done) return done.error();
    // The new size is recorded only after commit succeeds.
    if (auto done = replacement.value().commit(); !done) return done.error();
    report.size_after = bytes.size();
    return report;
}

}  // namespace ebelge::shell
