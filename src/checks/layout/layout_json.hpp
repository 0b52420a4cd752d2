#pragma once
// The layout check's record as JSON, written only at the edge (the page's operation, the CLI).
#include <string>

#include "checks/finding.hpp"
#include "checks/layout/layout_check.hpp"

namespace ebelge::checks::layout {

// {"status":"ok"|"warnings"|"errors","qr":[texts],"findings":[{rule,family,severity,message,text,
//  where:{path,line},declared,computed}]}
std::string to_json(const LayoutReport& report);

// One finding as the document checks write it.
std::string finding_json(const Finding& finding);

}  // namespace ebelge::checks::layout
