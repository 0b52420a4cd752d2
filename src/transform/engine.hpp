#pragma once
// The XSLT engine: a document's own XSLT 1.0 stylesheet applied with libxslt. It runs only in
// the transform helper (helper_service.hpp); the host asks for pages through helper_pool.hpp.
//
// The stylesheet is untrusted, so the transform is locked down: it loads nothing from
// files or the network (document(), xsl:import/include, DTDs, external entities), writes
// nothing (xsl:document and the write extensions), refuses document type declarations,
// and runs within a bounded template depth and a bounded number of steps, so that a
// stylesheet that loops forever ends with an error instead of holding a worker.
#include <string>
#include <string_view>

#include "model/host_error.hpp"

namespace ebelge::transform {

// The serialised result page, or a TransformFailed error whose message is the reason as the
// page shows it ("Invalid XSLT: …", "XSLT transform failed: …", a limit's text).
using TransformResult = Result<std::string>;
inline HostError transform_failure(std::string reason) { return {ErrorCode::TransformFailed, std::move(reason)}; }

// Bounds on the work one transform may do. The largest real stylesheets use well under a
// tenth of them (a 182-line invoice: about 16 thousand instructions and 11 million XPath
// steps, a third of a second); a stylesheet that loops or recurses without end reaches one
// of them and the transform ends with an error. Zero means no bound.
struct TransformLimits {
    int max_template_depth = 3000;                   // nested template calls
    int max_template_vars = 15000;                   // variables and parameters in scope
    unsigned long max_instructions = 50'000'000;     // instructions executed
    unsigned long max_xpath_steps = 500'000'000;     // XPath operations evaluated
};

// Both texts are UTF-8; an encoding named in their XML declarations is ignored.
// The result is serialised by the stylesheet's output method, always in UTF-8.
TransformResult apply_stylesheet(std::string_view xml, std::string_view xslt,
                                 const TransformLimits& limits = {});

}  // namespace ebelge::transform
