// libxml2 + libxmlsec1 side of verification: parse under the usual hardening, find the one
// signature, check what it may reference, then let xmlsec digest and verify with the key of the
// embedded certificate. The certificate itself is OpenSSL's business (certificate.cpp).
#include "signature/verifier.hpp"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/io.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include "io/file_reader.hpp"
#include "parser/base64.hpp"
#include "signature/certificate.hpp"

namespace ebelge::signature {

namespace {

// Decides whether an XML document's embedded signature holds, and says why when it does not.
// verify_document starts xmlsec, parses the text and hands the tree to a Verification, whose run()
// selects one signature, reads what it claims, checks the certificate and finally lets xmlsec
// verify. Every stage writes into the same Verdict, and later stages use fields filled by earlier
// ones, so their order matters. Text that cannot be parsed is returned as a HostError; a signature
// that cannot be judged is a normal result with status Unverifiable. The tree must outlive the
// Verification, which keeps raw node pointers into it.
constexpr const char* kDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kExt = "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// xmlsec's last error on this thread, for the reason of an "unverifiable" verdict.
thread_local std::string last_xmlsec_error;

// Each call overwrites the text, so only the latest error survives. With func "f", subject "s" and
// msg "m" it stores "f: s: m"; a null or empty msg drops the last part. The callback has no user
// pointer, hence the thread-local variable.
void record_xmlsec_error(const char*, int, const char* func, const char*, const char* subject, int,
                         const char* msg) {
    last_xmlsec_error = std::string(func != nullptr ? func : "") + ": " + (subject != nullptr ? subject : "") +
                        (msg != nullptr && *msg != '\0' ? std::string(": ") + msg : std::string());
}

// Started once per process. xmlsec's input callbacks (file, HTTP, FTP) are removed, so no
// transform can open anything whatever a reference says.
bool start_xmlsec() {
    // The lambda returns normally even when a step fails, so call_once counts it as done: a failed
    // start is not retried and every later call returns false.
    static bool started = false;
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        if (xmlSecInit() < 0) return;
        if (xmlSecCheckVersion() != 1) return;
        if (xmlSecOpenSSLAppInit(nullptr) < 0) return;
        if (xmlSecOpenSSLInit() < 0) return;
        xmlSecIOCleanupCallbacks();
        xmlSecErrorsSetCallback(record_xmlsec_error);
        // Set last, so that any early return above leaves the library marked as not started.
        started = true;
    });
    return started;
}

// Matches on namespace URI and local name, never on the prefix, since documents may bind any
// prefix to these namespaces. An element without a namespace does not match.
bool is(const xmlNode* node, const char* ns, const char* local) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0;
}

// Compares only the first 26 characters, the length of that prefix, so any XAdES version whose
// namespace continues after it, such as "v1.3.2#", is accepted.
bool is_xades(const xmlNode* node, const char* local) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0 &&
           std::strncmp(reinterpret_cast<const char*>(node->ns->href), "http://uri.etsi.org/01903/", 26) == 0;
}

// Starts with the node itself, so passing parent->children skips leading whitespace and comments.
// Null in gives null out, which ends the callers' loops.
xmlNode* first_element(xmlNode* node) {
    for (; node != nullptr; node = node->next)
        if (node->type == XML_ELEMENT_NODE) return node;
    return nullptr;
}

xmlNode* next_element(xmlNode* node) { return node != nullptr ? first_element(node->next) : nullptr; }

// Returns the first direct child that matches, or null. A null parent is allowed, so lookups can
// be chained without testing each level; a missing element simply makes the whole chain null.
template <class Match>
xmlNode* child(xmlNode* parent, Match match) {
    if (parent == nullptr) return nullptr;
    for (xmlNode* c = first_element(parent->children); c != nullptr; c = next_element(c))
        if (match(c)) return c;
    return nullptr;
}

xmlNode* ds_child(xmlNode* parent, const char* local) {
    return child(parent, [&](xmlNode* c) { return is(c, kDsig, local); });
}
xmlNode* xades_child(xmlNode* parent, const char* local) {
    return child(parent, [&](xmlNode* c) { return is_xades(c, local); });
}

// Keeps a missing attribute (null) apart from an empty one (""). read_signed_info depends on this:
// URI="" means the whole document, while no URI at all is refused. Attributes with a namespace are
// ignored, and node must not be null.
std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (a->ns == nullptr && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
            xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
            std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            return out;
        }
    }
    return std::nullopt;
}

// Copies the content into a std::string and frees libxml2's buffer; null content becomes "".
std::string text_of(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return out;
}

// Base64 in XML is often broken into lines, so the four XML whitespace characters are removed
// before the strict decoder sees it.
std::optional<std::string> base64_content(const xmlNode* node) {
    std::string compact;
    for (char c : text_of(node))
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') compact += c;
    return base64::decode_strict(compact);
}

// Every ds:Signature element, document order. Element names live in the document's dictionary,
// so one pointer comparison rules out nearly every element of a long document.
void collect_signatures(xmlNode* node, const xmlChar* signature_name, std::vector<xmlNode*>& out) {
    // Recurses into children but loops over siblings, so stack depth follows the nesting of the
    // document and not its length. A null signature_name turns the pointer test off and leaves the
    // string comparison in is() to decide.
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if ((signature_name == nullptr || node->name == signature_name) && is(node, kDsig, "Signature")) {
            out.push_back(node);
            continue;  // a signature inside a signature is not looked for
        }
        collect_signatures(node->children, signature_name, out);
    }
}

// The signatures at ext:UBLExtensions/ext:UBLExtension/ext:ExtensionContent/ds:Signature under the root.
std::vector<xmlNode*> root_extension_signatures(xmlNode* root) {
    // Looks at exactly these levels, so a signature nested deeper, for example in a document
    // embedded in the root, is not returned. All extensions are visited, because run() has to
    // notice a second signature.
    std::vector<xmlNode*> found;
    if (root == nullptr) return found;
    const auto elements = [](xmlNode* first, auto&& each) {
        for (xmlNode* n = first; n != nullptr; n = n->next)
            if (n->type == XML_ELEMENT_NODE) each(n);
    };
    elements(root->children, [&](xmlNode* extensions) {
        if (!is(extensions, kExt, "UBLExtensions")) return;
        elements(extensions->children, [&](xmlNode* extension) {
            if (!is(extension, kExt, "UBLExtension")) return;
            elements(extension->children, [&](xmlNode* content) {
                if (!is(content, kExt, "ExtensionContent")) return;
                elements(content->children, [&](xmlNode* node) {
                    if (is(node, kDsig, "Signature")) found.push_back(node);
                });
            });
        });
    });
    return found;
}

// An exact list of accepted URIs, used both for CanonicalizationMethod and for transforms.
// Anything absent from it, XPath and XSLT included, makes the signature unverifiable before xmlsec
// processes it.
bool known_c14n(std::string_view uri) {
    return uri == "http://www.w3.org/TR/2001/REC-xml-c14n-20010315" ||
           uri == "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments" ||
           uri == "http://www.w3.org/2001/10/xml-exc-c14n#" || uri == "http://www.w3.org/2001/10/xml-exc-c14n#WithComments" ||
           uri == "http://www.w3.org/2006/12/xml-c14n11" || uri == "http://www.w3.org/2006/12/xml-c14n11#WithComments";
}

// Applies to the DigestMethod of each reference. The empty string that algorithm_of gives for a
// missing element is not listed, so a missing method is refused like an unknown one.
bool known_digest(std::string_view uri) {
    return uri == "http://www.w3.org/2000/09/xmldsig#sha1" || uri == "http://www.w3.org/2001/04/xmldsig-more#sha224" ||
           uri == "http://www.w3.org/2001/04/xmlenc#sha256" || uri == "http://www.w3.org/2001/04/xmldsig-more#sha384" ||
           uri == "http://www.w3.org/2001/04/xmlenc#sha512";
}

// Only RSA and ECDSA methods are listed. HMAC is left out: the key here comes from a certificate
// and is public, so a shared-secret method would prove nothing.
bool known_signature_method(std::string_view uri) {
    return uri == "http://www.w3.org/2000/09/xmldsig#rsa-sha1" || uri == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha224" ||
           uri == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256" ||
           uri == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha384" ||
           uri == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512" ||
           uri == "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1" ||
           uri == "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256" ||
           uri == "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384" ||
           uri == "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512";
}

// A missing element and a missing Algorithm attribute both give "", which none of the known_ lists
// accepts.
std::string algorithm_of(xmlNode* node) { return node != nullptr ? attribute(node, "Algorithm").value_or("") : ""; }

// The reference as it is written, and what makes it acceptable to verify.
struct ReferenceNode {
    // Kept so that the digest of this reference can be computed again on its own if the
    // verification as a whole fails.
    xmlNode* node = nullptr;
    ReferenceResult result;
};

// Returned in an optional by the reading steps: empty means go on, a value means stop and report
// this reason.
struct Unverifiable {
    std::string reason;
};

// The DOCTYPE refusal: the parse stops at the internal subset, before anything in it is read.
thread_local bool doctype_seen = false;
void refuse_internal_subset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    doctype_seen = true;
    // Stopping alone would look like an ordinary parse failure; the flag set before it lets
    // parse() name the DOCTYPE as the cause.
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Returns a tree only for well-formed text without a DOCTYPE. The caller must have checked that
// the size fits an int, because libxml2 takes the length as one.
Result<DocPtr> parse(std::string_view text) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) return HostError{ErrorCode::XmlParseError, "out of memory"};
    ctxt->sax->internalSubset = refuse_internal_subset;
    // The flag outlives a parse on this thread, so without the reset one refused document would
    // make the next one fail too.
    doctype_seen = false;
    // No DTD loading, no entity substitution, no network; the text is UTF-8 whatever its prolog says.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    // Forcing UTF-8 costs libxml2 a copy of the whole text; it is needed only when the prolog names
    // another encoding than the one the reader already decoded from.
    const bool declared_utf8 = sniff_declared_encoding(text.substr(0, 200)) == "UTF-8";
    DocPtr doc(xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), "document.xml",
                                 declared_utf8 ? nullptr : "UTF-8", options));
    std::string message;
    // Tested first, since a stopped parser also leaves the document unfinished and the general
    // branch would report a less useful message.
    if (doctype_seen) {
        message = "document type declaration (DOCTYPE) is not allowed";
    } else if (!doc || !ctxt->wellFormed) {
        // The error belongs to the parser context, so its text and line are copied into message
        // before the context is freed below.
        const xmlError* error = xmlCtxtGetLastError(ctxt);
        message = error != nullptr && error->message != nullptr ? error->message : "not well-formed";
        while (!message.empty() && message.back() == '\n') message.pop_back();
        if (error != nullptr) message += " (line " + std::to_string(error->line) + ")";
    }
    xmlFreeParserCtxt(ctxt);
    if (!message.empty()) return HostError{ErrorCode::XmlParseError, "Invalid XML: " + message};
    return doc;
}

// The digest of one reference on its own, for naming every changed part once xmlsec has stopped
// at the first.
std::optional<bool> reference_digest_ok(xmlNode* reference) {
    // Uses a fresh context for each call, so the outcome of one reference cannot affect another.
    // Null means the digest could not be computed, which is different from false, a computed
    // digest that does not match.
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    if (ctx == nullptr) return std::nullopt;
    ctx->operation = xmlSecTransformOperationVerify;
    // The same limit as in verify(): only "" and "#..." references are resolved.
    ctx->enabledReferenceUris = static_cast<xmlSecTransformUriType>(xmlSecTransformUriTypeEmpty |
                                                                    xmlSecTransformUriTypeSameDocument);
    std::optional<bool> ok;
    xmlSecDSigReferenceCtxPtr ref = xmlSecDSigReferenceCtxCreate(ctx, xmlSecDSigReferenceOriginSignedInfo);
    if (ref != nullptr) {
        if (xmlSecDSigReferenceCtxProcessNode(ref, reference) == 0) ok = ref->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigReferenceCtxDestroy(ref);
    }
    xmlSecDSigCtxDestroy(ctx);
    return ok;
}

// Wording for the "changed after signing" reason. The type is searched for a substring because its
// full URI varies with the XAdES version.
std::string describe_reference(const ReferenceResult& r) {
    if (r.uri.empty()) return "the document (reference \"\")";
    if (r.type && r.type->find("SignedProperties") != std::string::npos)
        return "the signed properties (reference \"" + r.uri + "\")";
    return "reference \"" + r.uri + "\"";
}

// Holds the state of one verification; run() is meant to be called once per object, since the
// steps append to the members and do not clear them.
class Verification {
public:
    explicit Verification(xmlDoc* doc) : doc_(doc) {}

    Verdict run() {
        xmlNode* root = xmlDocGetRootElement(doc_);
        // The root's own extensions first; the whole tree is searched only when they hold none.
        const std::vector<xmlNode*> in_extensions = root_extension_signatures(root);
        std::vector<xmlNode*> signatures = in_extensions;
        if (in_extensions.empty()) {
            // Looks the name up once so the search can compare pointers. If the dictionary lacks
            // it, no element has that name, and the address of "" equals no element's name
            // pointer, so nothing is found.
            const xmlChar* signature_name =
                doc_->dict != nullptr ? xmlDictExists(doc_->dict, BAD_CAST "Signature", -1) : nullptr;
            if (doc_->dict != nullptr && signature_name == nullptr) signature_name = BAD_CAST "";  // no such name at all
            collect_signatures(root, signature_name, signatures);
        }
        if (signatures.empty()) {
            verdict_.status = Status::Unsigned;
            verdict_.reason = "the document carries no signature";
            return verdict_;
        }
        // The root's own signature; a signature deeper down is part of what it signs. With none in
        // the root's extensions, the one found elsewhere is checked and the document is wrapped.
        if (in_extensions.size() > 1 || (in_extensions.empty() && signatures.size() > 1))
            return unverifiable("the document carries more than one signature");
        // Exactly one candidate remains here. One signature in the root's extensions wins even if
        // others lie deeper in the tree, since that search never ran.
        signature_ = in_extensions.empty() ? signatures.front() : in_extensions.front();
        wrapped_ = in_extensions.empty();

        // Must come first: read_signed_info compares references with the Id found here, and
        // read_certificates uses the certificate digests to pick the signer.
        read_qualifying_properties();
        if (auto u = read_signed_info()) return unverifiable(u->reason);
        if (auto u = read_certificates()) return unverifiable(u->reason);
        // Runs before the cryptographic check, so signer and chain are filled in even when the
        // signature turns out invalid.
        check_certificate();
        if (!start_xmlsec()) return unverifiable("the signature library failed to start");
        verify();
        return verdict_;
    }

private:
    // Leaves the other fields alone, so what was already learned about references and signer stays
    // in the verdict.
    Verdict& unverifiable(std::string reason) {
        verdict_.status = Status::Unverifiable;
        verdict_.reason = std::move(reason);
        return verdict_;
    }

    // xades:QualifyingProperties/xades:SignedProperties in a ds:Object of this signature: its Id
    // becomes the only ID of the document; its signing time and signing certificate are read.
    void read_qualifying_properties() {
        // Takes the first ds:Object that holds signed properties. Having none is not an error; the
        // signing time and certificate digests just stay empty.
        for (xmlNode* object = first_element(signature_->children); object != nullptr; object = next_element(object)) {
            if (!is(object, kDsig, "Object")) continue;
            xmlNode* qualifying = xades_child(object, "QualifyingProperties");
            xmlNode* signed_properties = xades_child(qualifying, "SignedProperties");
            if (signed_properties == nullptr) continue;
            signed_properties_ = signed_properties;
            break;
        }
        if (signed_properties_ == nullptr) return;
        for (xmlAttr* a = signed_properties_->properties; a != nullptr; a = a->next) {
            if (a->ns == nullptr && std::strcmp(reinterpret_cast<const char*>(a->name), "Id") == 0) {
                xmlChar* value = xmlNodeListGetString(doc_, a->children, 1);
                if (value != nullptr) {
                    signed_properties_id_ = reinterpret_cast<const char*>(value);
                    // Without a DTD, libxml2 does not know that "Id" is an identifier, so xmlsec
                    // could not resolve "#id" to this element. The lookup first avoids registering
                    // the same value twice.
                    if (xmlGetID(doc_, value) == nullptr) xmlAddID(nullptr, doc_, value, a);
                    xmlFree(value);
                }
            }
        }
        xmlNode* signature_properties = xades_child(signed_properties_, "SignedSignatureProperties");
        if (xmlNode* time = xades_child(signature_properties, "SigningTime")) signing_time_text_ = text_of(time);
        xmlNode* signing_certificate = xades_child(signature_properties, "SigningCertificate");
        if (signing_certificate == nullptr) signing_certificate = xades_child(signature_properties, "SigningCertificateV2");
        for (xmlNode* cert = first_element(signing_certificate != nullptr ? signing_certificate->children : nullptr);
             cert != nullptr; cert = next_element(cert)) {
            xmlNode* digest = xades_child(cert, "CertDigest");
            if (digest == nullptr) continue;
            xmlNode* value = ds_child(digest, "DigestValue");
            // A digest that is missing or not valid base64 is stored as "". The entry is still
            // added, so the claim counts as present and certificate_digest_ok becomes false
            // instead of staying null.
            cert_digests_.push_back({algorithm_of(ds_child(digest, "DigestMethod")),
                                     value != nullptr ? base64_content(value).value_or("") : ""});
        }
    }

    // Checks the whole of SignedInfo against what is supported before any digest is computed, and
    // fills the list of references.
    std::optional<Unverifiable> read_signed_info() {
        signed_info_ = ds_child(signature_, "SignedInfo");
        if (signed_info_ == nullptr) return Unverifiable{"the signature has no SignedInfo"};
        const std::string c14n = algorithm_of(ds_child(signed_info_, "CanonicalizationMethod"));
        if (!known_c14n(c14n)) return Unverifiable{"unsupported canonicalisation algorithm \"" + c14n + "\""};
        const std::string method = algorithm_of(ds_child(signed_info_, "SignatureMethod"));
        if (!known_signature_method(method)) return Unverifiable{"unsupported signature algorithm \"" + method + "\""};

        int whole_document = 0;
        std::optional<Unverifiable> problem;
        for (xmlNode* ref = first_element(signed_info_->children); ref != nullptr; ref = next_element(ref)) {
            if (!is(ref, kDsig, "Reference")) continue;
            ReferenceNode r;
            r.node = ref;
            const std::optional<std::string> uri = attribute(ref, "URI");
            r.result.uri = uri.value_or("");
            r.result.type = attribute(ref, "Type");
            // Recorded before the checks and even after a problem, so the verdict lists every
            // reference; their digest_ok stays null when verification stops here.
            references_.push_back(r);
            if (problem) continue;
            if (!uri) {
                problem = Unverifiable{"a reference has no URI"};
                continue;
            }
            bool enveloped = false;
            if (xmlNode* transforms = ds_child(ref, "Transforms")) {
                for (xmlNode* t = first_element(transforms->children); t != nullptr; t = next_element(t)) {
                    const std::string algorithm = algorithm_of(t);
                    if (!is(t, kDsig, "Transform") || (algorithm != kEnveloped && !known_c14n(algorithm))) {
                        problem = Unverifiable{"unsupported transform \"" + algorithm + "\" in reference \"" + *uri + "\""};
                        break;
                    }
                    if (algorithm == kEnveloped) enveloped = true;
                }
            }
            // The break above leaves only the transform loop; this keeps the first problem from
            // being replaced by a later one.
            if (problem) continue;
            const std::string digest = algorithm_of(ds_child(ref, "DigestMethod"));
            if (!known_digest(digest)) {
                problem = Unverifiable{"unsupported digest algorithm \"" + digest + "\" in reference \"" + *uri + "\""};
            } else if (uri->empty()) {
                // Counts toward the rule checked after the loop: two "" references give 2 and are
                // refused just like none. The enveloped transform is required because the
                // signature lies inside the document and its own digest value cannot be part of
                // what is digested.
                ++whole_document;
                if (!enveloped)
                    problem = Unverifiable{"the reference to the whole document lacks the enveloped-signature transform"};
            } else if ((*uri)[0] == '#') {
                // With Id "sp", only "#sp" passes. The emptiness test matters for a bare "#",
                // whose remainder "" would otherwise equal an Id that was never found.
                if (signed_properties_id_.empty() || uri->substr(1) != signed_properties_id_)
                    problem = Unverifiable{"reference \"" + *uri + "\" does not point at the signed properties"};
                else
                    covers_signed_properties_ = true;
            } else {
                problem = Unverifiable{"external reference \"" + *uri + "\" is not followed"};
            }
        }
        // Same order and length as references_, which lets verify() match the two lists by index.
        for (const ReferenceNode& r : references_) verdict_.references.push_back(r.result);
        if (problem) return problem;
        if (references_.empty()) return Unverifiable{"the signature has no reference"};
        // Without exactly one "" reference, signed parts could be moved under an unsigned root.
        if (whole_document != 1) return Unverifiable{"no single reference covers the whole document"};
        return std::nullopt;
    }

    std::optional<Unverifiable> read_certificates() {
        xmlNode* key_info = ds_child(signature_, "KeyInfo");
        std::vector<X509Ptr> certificates;
        bool unreadable = false;
        for (xmlNode* data = first_element(key_info != nullptr ? key_info->children : nullptr); data != nullptr;
             data = next_element(data)) {
            if (!is(data, kDsig, "X509Data")) continue;
            for (xmlNode* c = first_element(data->children); c != nullptr; c = next_element(c)) {
                if (!is(c, kDsig, "X509Certificate")) continue;
                // A certificate that fails to decode or parse is skipped and only noted; it stops
                // the verification only when no readable one is left.
                const std::optional<std::string> der = base64_content(c);
                X509Ptr certificate = der ? parse_certificate(*der) : nullptr;
                if (certificate) certificates.push_back(std::move(certificate));
                else unreadable = true;
            }
        }
        if (certificates.empty())
            return Unverifiable{unreadable ? "the embedded certificate cannot be read" : "the signature carries no certificate"};
        // The signer is the certificate the signed properties name; otherwise the first one.
        std::size_t signer = 0;
        // With three certificates and a digest that matches the second, signer becomes 1. Setting
        // i to the size ends the outer loop as well, so the first match wins. With no match,
        // signer stays 0.
        for (std::size_t i = 0; i < certificates.size() && !cert_digests_.empty(); ++i) {
            for (const auto& [algorithm, value] : cert_digests_) {
                if (certificate_digest_matches(certificates[i].get(), algorithm, value) == true) {
                    signer = i;
                    i = certificates.size();
                    break;
                }
            }
        }
        signer_ = std::move(certificates[signer]);
        // The move above left a null pointer in this slot; erasing it keeps others_ free of nulls
        // for check_chain.
        certificates.erase(certificates.begin() + static_cast<std::ptrdiff_t>(signer));
        others_ = std::move(certificates);
        return std::nullopt;
    }

    void check_certificate() {
        verdict_.signer = describe(signer_.get());
        if (!signing_time_text_.empty()) verdict_.signing_time = signing_time_text_;
        // Stays null when the signature names no certificate. Otherwise it can be false, because
        // read_certificates falls back to the first certificate when none matches.
        if (!cert_digests_.empty()) {
            bool ok = false;
            for (const auto& [algorithm, value] : cert_digests_)
                ok = ok || certificate_digest_matches(signer_.get(), algorithm, value) == true;
            verdict_.certificate_digest_ok = ok;
        }
        // Validity and chain are judged at the claimed signing time, not at the current time.
        // Without a readable time both are skipped: chain remains NotChecked and the detail says
        // why.
        const std::optional<std::time_t> at = parse_xml_date_time(signing_time_text_);
        if (!at) {
            verdict_.chain_detail = signing_time_text_.empty() ? "the signature carries no signing time"
                                                               : "the signing time cannot be read";
            return;
        }
        verdict_.certificate_valid_at_signing = valid_at(signer_.get(), *at);
        const ChainVerdict chain = check_chain(signer_.get(), others_, *at);
        verdict_.chain = chain.chain;
        verdict_.chain_detail = chain.detail;
    }

    void verify() {
        // Runs the cryptographic check and settles the final status. The context must be destroyed
        // on each way out, and once signKey is set it owns the key.
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        if (ctx == nullptr) {
            unverifiable("the signature library failed to start");
            return;
        }
        ctx->enabledReferenceUris = static_cast<xmlSecTransformUriType>(xmlSecTransformUriTypeEmpty |
                                                                        xmlSecTransformUriTypeSameDocument);
        // Digests listed inside a ds:Manifest are not processed; the verdict covers the references
        // of SignedInfo only.
        ctx->flags |= XMLSEC_DSIG_FLAGS_IGNORE_MANIFESTS;
        // The key of the embedded certificate; xmlsec reads nothing from KeyInfo itself.
        EVP_PKEY* key = X509_get_pubkey(signer_.get());
        // On success the key data owns the EVP_PKEY. On failure it is still ours, so the branch
        // below frees it; EVP_PKEY_free accepts null.
        xmlSecKeyDataPtr data = key != nullptr ? xmlSecOpenSSLEvpKeyAdopt(key) : nullptr;
        if (data == nullptr) {
            EVP_PKEY_free(key);
            xmlSecDSigCtxDestroy(ctx);
            unverifiable("the certificate's key is of a kind the signature library cannot use");
            return;
        }
        xmlSecKeyPtr sign_key = xmlSecKeyCreate();
        if (sign_key == nullptr || xmlSecKeySetValue(sign_key, data) < 0) {
            // Ownership of data passes to the key only when xmlSecKeySetValue succeeds, so both
            // are released separately here.
            xmlSecKeyDataDestroy(data);
            if (sign_key != nullptr) xmlSecKeyDestroy(sign_key);
            xmlSecDSigCtxDestroy(ctx);
            unverifiable("the signature library failed to take the key");
            return;
        }
        ctx->signKey = sign_key;
        // Removes text left by an earlier document on this thread, which could otherwise appear as
        // this one's reason.
        last_xmlsec_error.clear();
        const int processed = xmlSecDSigCtxVerify(ctx, signature_);
        // A return of 0 means only that processing finished; whether the signature holds is in
        // ctx->status, so both are needed.
        const bool succeeded = processed == 0 && ctx->status == xmlSecDSigStatusSucceeded;
        if (succeeded) {
            for (ReferenceResult& r : verdict_.references) r.digest_ok = true;
        } else {
            // Recomputes each reference so that all changed parts can be named. If the invoice
            // body was edited but the signed properties were not, "" gets false and "#sp" gets
            // true.
            for (std::size_t i = 0; i < references_.size(); ++i)
                verdict_.references[i].digest_ok = reference_digest_ok(references_[i].node);
        }
        xmlSecDSigCtxDestroy(ctx);

        // Sorts the results into known mismatches, collected in changed, and digests that could
        // not be computed, which clear every_digest_known.
        std::string changed;
        bool every_digest_known = true;
        for (const ReferenceResult& r : verdict_.references) {
            if (!r.digest_ok) every_digest_known = false;
            else if (!*r.digest_ok) changed += (changed.empty() ? "" : ", ") + describe_reference(r);
        }
        if (succeeded) {
            verdict_.status = Status::Valid;
            verdict_.reason.reset();
        } else if (!changed.empty()) {
            // One proven mismatch is enough for Invalid, even if another digest is unknown.
            verdict_.status = Status::Invalid;
            verdict_.reason = "changed after signing: " + changed;
        } else if (processed == 0 && every_digest_known) {
            // Every reference still matches its digest and processing finished, so the mismatch
            // lies in the signature value over SignedInfo or in the key used.
            verdict_.status = Status::Invalid;
            verdict_.reason = "the signature value does not match the signed information";
        } else {
            // Neither a mismatch nor a full check was reached, so no claim is made about the
            // document. The text may come from the recomputed references, which write to the same
            // variable.
            unverifiable("the signature could not be processed: " +
                         (last_xmlsec_error.empty() ? std::string("unknown error") : last_xmlsec_error));
        }
        // A signature found elsewhere cannot make the document valid, even when its cryptography
        // holds. An existing reason is kept after "; ", and Unverifiable is left alone because
        // nothing was decided.
        if (wrapped_ && verdict_.status != Status::Unverifiable) {
            verdict_.status = Status::Invalid;
            verdict_.reason = "the signature is not in the root element's extensions" +
                              (verdict_.reason ? "; " + *verdict_.reason : std::string());
        }
        // Comes after the wrapped_ step, so it sees the final status. covers_signed_properties_ is
        // true only when a reference names their Id.
        if (verdict_.status == Status::Valid && !covers_signed_properties_) {
            // The signing time is not signed then: do not vouch for it.
            verdict_.signing_time.reset();
            verdict_.certificate_valid_at_signing.reset();
            verdict_.chain = Chain::NotChecked;
            verdict_.chain_detail = "the signing time is not covered by the signature";
        }
    }

    xmlDoc* doc_;
    Verdict verdict_;
    // These node pointers belong to doc_ and must not be freed here.
    xmlNode* signature_ = nullptr;
    xmlNode* signed_info_ = nullptr;
    xmlNode* signed_properties_ = nullptr;
    std::string signed_properties_id_;
    std::string signing_time_text_;
    std::vector<std::pair<std::string, std::string>> cert_digests_;  // algorithm, raw digest
    std::vector<ReferenceNode> references_;
    X509Ptr signer_;
    std::vector<X509Ptr> others_;
    bool wrapped_ = false;
    bool covers_signed_properties_ = false;
};

}  // namespace

// Leaves the caller's text untouched. Starting xmlsec first means that a failed start gives
// Unverifiable for any input, even text that is not XML.
Result<Verdict> verify_document(std::string_view text) {
    if (!start_xmlsec()) {
        Verdict v;
        v.status = Status::Unverifiable;
        v.reason = "the signature library failed to start";
        return v;
    }
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return HostError{ErrorCode::XmlParseError, "Invalid XML: document too large"};
    // doc lives until run() has returned. The Verdict holds its own strings, so nothing in it
    // points into the tree.
    Result<DocPtr> doc = parse(text);
    if (!doc) return std::move(doc).take_error();
    return Verification(doc.value().get()).run();
}

// Same checks and results as the overload above, for callers that can give their text up; the
// string is empty once parsing has been attempted.
Result<Verdict> verify_document(std::string&& text) {
    if (!start_xmlsec()) {
        Verdict v;
        v.status = Status::Unverifiable;
        v.reason = "the signature library failed to start";
        return v;
    }
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return HostError{ErrorCode::XmlParseError, "Invalid XML: document too large"};
    Result<DocPtr> doc = parse(text);
    // The tree holds copies of everything: the text goes now, lowering the peak by its size.
    std::string().swap(text);
    // Tested after the text is released, which works because the error message is a string of its
    // own.
    if (!doc) return std::move(doc).take_error();
    return Verification(doc.value().get()).run();
}

}  // namespace ebelge::signature
