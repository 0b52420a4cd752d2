#pragma once
// What a check says about a document: one finding per fault, with the figures it compared.
#include <optional>
#include <string>
#include <vector>

namespace ebelge::checks {

enum class Family { Gib, Arithmetic, Identity, Layout };
enum class Severity { Error, Warning, Info };

struct Where {
    std::string path;                 // a readable path, e.g. "Invoice/LegalMonetaryTotal/PayableAmount"
    std::optional<std::size_t> line;  // the document line's index (0-based) when the finding is about one line
};

struct Finding {
    std::string rule;     // GİB's own rule name where the rule is GİB's ("InvoiceIDCheck"), our stable id otherwise
    Family family = Family::Gib;
    Severity severity = Severity::Error;
    std::string message;  // English
    std::string text;     // the Turkish sentence the user reads
    Where where;
    std::optional<std::string> declared;  // the document's figure, as written
    std::optional<std::string> computed;  // what it should be
};

// The verdict over all findings: "ok", "warnings" or "errors".
enum class Status { Ok, Warnings, Errors };

struct CheckReport {
    std::string rules_name;    // the rule set's name
    std::string rules_release; // the GİB release it follows, e.g. "20260312"
    std::vector<Finding> findings;

    Status status() const {
        Status s = Status::Ok;
        for (const auto& f : findings) {
            if (f.severity == Severity::Error) return Status::Errors;
            if (f.severity == Severity::Warning) s = Status::Warnings;
        }
        return s;
    }
};

}  // namespace ebelge::checks
