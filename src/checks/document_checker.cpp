#include "checks/document_checker.hpp"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "checks/arithmetic.hpp"
#include "checks/code_lists.hpp"
#include "checks/context.hpp"
#include "checks/gib_rules.hpp"
#include "checks/identity.hpp"
#include "parser/access.hpp"
#include "parser/ebelge_reader.hpp"

namespace ebelge::checks {

std::string today_in_turkiye() {
    const std::time_t now = std::time(nullptr) + 3 * 3600;
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

struct DocumentChecker::State {
    CheckOptions options;
    bool drop_lines = false;
    bool decided = false;
    bool trade = false;             // an invoice or a credit note: lines are streamed and added up
    std::string_view line_name;     // the line element's local name for this kind
    std::optional<Facts> facts;
    std::size_t streamed = 0;       // lines checked as they were read
    LineSums sums;
    GeneralRules general;
    Sink sink;

    void decide(const xml::Document& tree) {
        decided = true;
        const xml::Node root = tree.root();
        const auto kind = recognise_document(root.namespace_uri(), root.local_name());
        if (!kind) return;
        switch (*kind) {
            case DocumentType::Invoice: line_name = "InvoiceLine"; trade = true; break;
            case DocumentType::CreditNote: line_name = "CreditNoteLine"; trade = true; break;
            case DocumentType::DespatchAdvice: line_name = "DespatchLine"; break;
            case DocumentType::ReceiptAdvice: line_name = "ReceiptLine"; break;
            case DocumentType::ApplicationResponse: break;
        }
    }
    const Facts& facts_of(xml::Node root) {
        if (!facts) facts = read_facts(root, options.today.empty() ? today_in_turkiye() : options.today);
        return *facts;
    }
    bool is_line(xml::Node n) const {
        return !line_name.empty() && n.local_name() == line_name && n.namespace_uri() == xml::ns::cac;
    }
    void check_line(xml::Node line, std::size_t index) { check_line_into(line, index, general, sums, sink); }
    void check_line_into(xml::Node line, std::size_t index, GeneralRules& rules, LineSums& into, Sink& to) const {
        const Facts& f = *facts;
        const std::string path = line_path(f, index, "");
        rules.check(f, line, path, index, to);
        check_gib(f, RuleScope::Line, line, path, index, to);
        if (trade) check_line_arithmetic(f, line, index, into, to);
    }
    // Lines held in a loaded tree. From 1,000 on, this thread and a second one take runs of them
    // in turn, whichever is free, each run checked into sums and findings of its own; these are
    // then added in line order, as if every line had been checked in turn. (Each thread's share
    // follows its pace: the lines read last are still in the cache, the first ones are not.) The
    // tree is only read meanwhile.
    void check_held_lines(const std::vector<xml::Node>& lines) {
        if (lines.size() < lines_shared_from) {
            for (std::size_t i = 0; i < lines.size(); ++i) check_line(lines[i], i);
            return;
        }
        struct Run {
            LineSums sums;
            Sink sink;
        };
        std::vector<Run> runs((lines.size() + lines_per_run - 1) / lines_per_run);
        std::atomic<std::size_t> next_run{0};
        const auto take_runs = [&](GeneralRules& rules) {
            for (std::size_t r = next_run++; r < runs.size(); r = next_run++) {
                const std::size_t end = std::min(lines.size(), (r + 1) * lines_per_run);
                for (std::size_t i = r * lines_per_run; i < end; ++i) check_line_into(lines[i], i, rules, runs[r].sums, runs[r].sink);
            }
        };
        GeneralRules helper_rules;
        std::exception_ptr helper_failure;
        std::optional<std::thread> helper;
        try {
            helper.emplace([&] {
                try {
                    take_runs(helper_rules);
                } catch (...) {
                    helper_failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: this one takes every run.
        }
        std::exception_ptr failure;
        try {
            take_runs(general);
        } catch (...) {
            failure = std::current_exception();
            next_run = runs.size();  // the helper stops after its run
        }
        if (helper) helper->join();
        if (failure) std::rethrow_exception(failure);
        if (helper_failure) std::rethrow_exception(helper_failure);
        for (Run& run : runs) {
            sums.add(run.sums);
            sink.append(std::move(run.sink));
        }
    }
    // Below this many lines a second thread's start costs more than it saves.
    static constexpr std::size_t lines_shared_from = 1000;
    static constexpr std::size_t lines_per_run = 128;
};

DocumentChecker::DocumentChecker(CheckOptions options, bool drop_lines) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
    state_->drop_lines = drop_lines;
}

DocumentChecker::~DocumentChecker() = default;

bool DocumentChecker::take(xml::Node element) {
    State& s = *state_;
    const xml::Document& tree = *element.document();
    if (!s.decided) s.decide(tree);
    if (!s.trade || !s.is_line(element)) return false;
    // Everything but the lines comes before them: the header the line rules need is complete.
    s.facts_of(tree.root());
    s.check_line(element, s.streamed++);
    return s.drop_lines;
}

CheckReport DocumentChecker::finish(const xml::Document& tree) {
    State& s = *state_;
    CheckReport report;
    report.rules_name = std::string(rules_name);
    report.rules_release = std::string(codes::release);
    const xml::Node root = tree.root();
    if (!root) return report;
    if (!s.decided) s.decide(tree);
    const Facts& f = s.facts_of(root);
    std::size_t index = 0;
    // An invoice's lines left in the tree are checked before the rest, as when they are checked
    // while read: the findings come in the same order either way.
    if (s.trade && s.streamed == 0) {
        std::vector<xml::Node> lines;
        for (xml::Node c = root.first_child(); c; c = c.next_sibling())
            if (c.is_element() && s.is_line(c)) lines.push_back(c);
        s.check_held_lines(lines);
    }
    for (xml::Node c = root.first_child(); c; c = c.next_sibling()) {
        if (!c.is_element()) continue;
        if (s.is_line(c)) {
            if (!s.trade) s.check_line(c, index++);
            continue;
        }
        s.general.check(f, c, f.root_name + "/" + std::string(c.local_name()), std::nullopt, s.sink);
    }
    check_gib(f, RuleScope::Document, root, f.root_name, std::nullopt, s.sink);
    if (s.trade) check_document_arithmetic(f, root, s.sums, s.sink);
    check_identities(f, root, s.sink);
    report.findings = s.sink.take();
    return report;
}

CheckReport check_tree(const xml::Document& tree, CheckOptions options) {
    DocumentChecker checker(std::move(options));
    return checker.finish(tree);
}

}  // namespace ebelge::checks
