// Errors and warnings of one compiler run, each tied to a file and line of the story source. The
// compiler collects all of them before it stops, so a writer sees every problem of a run at once.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tools::story {

struct SourcePos {
    std::string file;  // path as given to the compiler, relative to the source folder where possible
    int line = 0;      // 1-based; 0 when the problem belongs to the file or the story as a whole
};

struct Diagnostic {
    enum class Severity { Error, Warning };
    Severity severity = Severity::Error;
    SourcePos pos;
    std::string message;

    // "file:line: error: message", the form editors and build logs recognise.
    std::string format() const;
};

class Diagnostics {
public:
    void error(const SourcePos& pos, std::string message);
    void warning(const SourcePos& pos, std::string message);

    bool hasErrors() const { return m_errorCount > 0; }
    int errorCount() const { return m_errorCount; }
    const std::vector<Diagnostic>& all() const { return m_items; }

    // Writes every diagnostic, in the order found, one per line.
    void print(std::ostream& out) const;

private:
    std::vector<Diagnostic> m_items;
    int m_errorCount = 0;
};

}  // namespace tools::story
