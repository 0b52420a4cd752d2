/*
 * Holds the table that ties each command-line verb to the function that runs it, and offers two
 * ways to read it. One hands out the whole table in its written order, the other looks up a single
 * entry by name. An entry carries the name, the operand pattern, a description and a function
 * pointer, so a caller can go from a typed word to a handler without a separate switch. The table
 * is constant and lives as long as the program, so spans and pointers into it stay valid and need
 * no locking.
 */
#include "cli/verbs.hpp"

#include <array>

namespace ebelge::cli {

namespace {

// The array takes its length from the entries, so adding a verb means adding one entry with a
// handler of the same signature as the rest. The texts are plain strings that are not checked
// against what a handler parses, so a change to a verb's options has to be made in both places.
// Names must be unique, because the lookup stops at the first match.
constexpr std::array kVerbs{
    Verb{"invoke", "<command> ['<args-json>']",
         "run one host command and print its reply as JSON (exit 1 on a failure reply)", &run_invoke},
    Verb{"serve", "",
         "answer JSON lines {\"id\",\"cmd\",\"args\"} from stdin with {\"id\",\"ok\",\"value\"} lines", &run_serve},
    Verb{"parse", "FILE|ENVELOPE...", "print each document's model as one JSON line (an envelope's documents one by one)",
         &run_parse},
    Verb{"validate", "FILE...", "say for each file whether it is a readable, supported e-document", &run_validate},
    Verb{"xslt", "FILE [-o OUT]", "write the document's embedded stylesheet to OUT or stdout", &run_xslt},
    Verb{"render", "FILE [-o OUT]",
         "write the document's official view (its own stylesheet applied) as a standalone HTML page; "
         "the page's scripts are not run, so what they draw (QR codes) is missing",
         &run_render},
    Verb{"list", "FILE|ARCHIVE|ENVELOPE... [--csv | --xlsx OUT | --json] [--own VKN[,VKN...]] [--lines]",
         "the document list: one row per document (number, parties, direction seen from --own, VAT by rate, "
         "withholding, other taxes, amounts, duplicates, status) as CSV, XLSX (with a line sheet) or JSON lines; "
         "--lines gives one row per document line instead",
         &run_list},
    Verb{"unzip", "ARCHIVE|ENVELOPE",
         "extract the XML files of a ZIP archive, or the documents of a GİB envelope, and list their paths", &run_unzip},
    Verb{"verify", "[--json] FILE|ARCHIVE|ENVELOPE...",
         "check each document's signature: valid, invalid, unsigned or unverifiable (exit 0 only if all valid)",
         &run_verify},
    Verb{"check", "[--json] [--layout] [--report OUT.pdf] FILE|ARCHIVE|ENVELOPE...",
         "check each document against GİB's business rules, its arithmetic and its identity numbers: a line of counts "
         "per document, then one line per finding (--json: one record per document); --report also writes a printable "
         "Turkish report of all findings (\"Denetim raporu\", one section per document) through the viewer's web engine, "
         "as pdf does; exit 1 when any has an error, 2 when the report cannot be written",
         &run_check},
    Verb{"pdf", "FILE|ARCHIVE|ENVELOPE... -o DIR [--view official|detailed] [--jobs N] [--timeout SECONDS]",
         "one PDF per document in DIR, named <document number>.pdf (-2, -3... when two share a number): the official "
         "view when the document has a stylesheet, else the detailed view; made by the viewer's web engine as the "
         "window saves it, several at once (--jobs, one per core by default), each within --timeout (60 s). Needs a "
         "display: without DISPLAY it starts a private Xvfb, or says to run it under xvfb-run -a. Exit 1 when any failed",
         &run_pdf},
    Verb{"attachments", "FILE|ARCHIVE|ENVELOPE... -o DIR [--list]",
         "write each document's attachments (PDFs, images, sheets; not its stylesheet) into DIR, or list them "
         "(document, number, name, type, size, description); a broken one (\"Ek bozuk\") writes nothing and exits 1",
         &run_attachments},
    Verb{"layout", "[--json] FILE|ARCHIVE|ENVELOPE... [--jobs N] [--timeout SECONDS]",
         "does the official page tell the truth? each document's page made by the viewer's web engine as the window "
         "shows it, its QR codes and text compared with the document's data; one line per document and per finding "
         "(exit 1 when a page disagrees with its data). Needs a display, as pdf does",
         &run_layout},
};

}  // namespace

// A view of the table, not a copy; the order is the one written above.
std::span<const Verb> verbs() { return kVerbs; }

// The returned pointer refers to the table entry itself, so the caller must not free it.
const Verb* find_verb(std::string_view name) {
    for (const Verb& verb : kVerbs) {
        // The whole name has to match, including case: "List" or "lis" does not find "list".
        if (verb.name == name) return &verb;
    }
    // An unknown or empty name gives null, which the caller must test before using the entry.
    return nullptr;
}

}  // namespace ebelge::cli
