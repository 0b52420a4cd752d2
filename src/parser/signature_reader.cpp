/*
 * Gathers what a document's signature says about its signer: algorithm, certificate, time and
 * role. read_signature finds the signature element, then follows separate paths below it; a
 * missing branch leaves its fields unset and does not stop the others. The key info is read before
 * the signed properties because the latter only fill gaps. The code only reads text and computes
 * no digest or signature value.
 */
#include "parser/access.hpp"
#include "parser/readers.hpp"

namespace ebelge::readers {

using namespace ebelge::xml;

namespace {

// The first ds:Signature that is a direct child of an extension's content.
Node find_signature(Node root) {
    const Node extensions = first_child(root, ns::ext, "UBLExtensions");
    if (!extensions) return {};
    for (const Node extension : children(extensions, ns::ext, "UBLExtension")) {
        const Node content = first_child(extension, ns::ext, "ExtensionContent");
        // An extension without content, or whose content holds no signature, is passed over and
        // the search goes on with the next.
        if (!content) continue;
        if (const Node signature = first_child(content, ns::ds, "Signature")) return signature;
    }
    return {};
}

// Follows first-child lookups along `steps`; a null handle when a step is missing.
Node descend(Node from, std::initializer_list<QName> steps) {
    Node at = from;
    for (const QName& step : steps) {
        // Takes the first match at each step and never backtracks: if the first KeyInfo lacks
        // X509Data, a second KeyInfo is not tried.
        at = first_child(at, step.namespace_uri, step.local_name);
        if (!at) return {};
    }
    return at;
}

}  // namespace

std::optional<SignatureInfo> read_signature(Node root) {
    const Node s = find_signature(root);
    // No signature gives nullopt; a signature lacking all the details below still gives a
    // SignatureInfo.
    if (!s) return std::nullopt;
    SignatureInfo info;

    if (const Node method = descend(s, {{ns::ds, "SignedInfo"}, {ns::ds, "SignatureMethod"}})) {
        // attribute() returns a view into the document's storage, so the copy lets the result
        // outlive the document.
        if (const auto algorithm = method.attribute("Algorithm")) info.algorithm = std::string(*algorithm);
    }

    if (const Node x509 = descend(s, {{ns::ds, "KeyInfo"}, {ns::ds, "X509Data"}})) {
        info.signer_name = optional_text(x509, ns::ds, "X509SubjectName");
        if (const Node issuer_serial = first_child(x509, ns::ds, "X509IssuerSerial")) {
            info.certificate_issuer = optional_text(issuer_serial, ns::ds, "X509IssuerName");
            info.serial_number = optional_text(issuer_serial, ns::ds, "X509SerialNumber");
        }
    }

    const Node p = descend(s, {{ns::ds, "Object"},
                               {ns::xades, "QualifyingProperties"},
                               {ns::xades, "SignedProperties"},
                               {ns::xades, "SignedSignatureProperties"}});
    if (p) {
        info.signing_time = optional_text(p, ns::xades, "SigningTime");
        const Node issuer_serial =
            descend(p, {{ns::xades, "SigningCertificate"}, {ns::xades, "Cert"}, {ns::xades, "IssuerSerial"}});
        // Each field is tested on its own: with an issuer but no serial number from the key info,
        // only the serial number is taken here.
        if (issuer_serial) {
            // A value found in the key info is never replaced.
            if (!info.certificate_issuer) info.certificate_issuer = optional_text(issuer_serial, ns::ds, "X509IssuerName");
            if (!info.serial_number) info.serial_number = optional_text(issuer_serial, ns::ds, "X509SerialNumber");
        }
        info.signer_role = optional_path_text(
            p, {{ns::xades, "SignerRole"}, {ns::xades, "ClaimedRoles"}, {ns::xades, "ClaimedRole"}});
    }
    return info;
}

}  // namespace ebelge::readers
