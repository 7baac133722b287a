// Formatting and collection of the compiler's diagnostics.
#include "tools/story/Diagnostics.h"

#include <ostream>

namespace tools::story {

std::string Diagnostic::format() const {
    std::string out = pos.file.empty() ? std::string("story") : pos.file;
    if (pos.line > 0) out += ":" + std::to_string(pos.line);
    out += severity == Severity::Error ? ": error: " : ": warning: ";
    out += message;
    return out;
}

// The count moves only with errors, so StoryLoader can compare it before and after a node to learn
// whether that node is faulty.
void Diagnostics::error(const SourcePos& pos, std::string message) {
    m_items.push_back({Diagnostic::Severity::Error, pos, std::move(message)});
    ++m_errorCount;
}

void Diagnostics::warning(const SourcePos& pos, std::string message) {
    m_items.push_back({Diagnostic::Severity::Warning, pos, std::move(message)});
}

void Diagnostics::print(std::ostream& out) const {
    for (const auto& d : m_items) out << d.format() << '\n';
}

}  // namespace tools::story
