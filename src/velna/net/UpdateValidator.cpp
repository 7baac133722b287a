// The checks an update passes before it runs: confined file targets and SQLite-judged statements.
#include "velna/net/UpdateValidator.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "platform/http/HttpClient.h"
#include "velna/utils/connection/local/Schema.h"

namespace velna {

namespace {

namespace action = platform::sql::action;

// Functions without side effects that content statements may reasonably use. Everything else
// (load_extension, sqlcipher_export, fts3_tokenizer, randomblob, ...) is denied.
const std::set<std::string> kPureFunctions = {
    "abs",   "char",      "coalesce", "glob",     "hex",     "ifnull",  "instr",     "length",
    "like",  "lower",     "ltrim",    "max",      "min",     "nullif",  "printf",    "quote",
    "replace", "round",   "rtrim",    "substr",   "trim",    "typeof",  "unicode",   "upper",
    "date",  "time",      "datetime", "julianday", "strftime", "count", "sum",       "total",
    "avg",   "group_concat",
};

// Table names are compared in lower case because SQLite ignores their case; "NODES" and "nodes"
// must get the same answer. The listed names have to be lower case to match.
bool isContentTable(const std::string& name) {
    const auto& tables = schema::contentTables();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(tables.begin(), tables.end(), lower) != tables.end();
}

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The folders under assets/ that content takes files into, and the kinds of file it loads.
const std::set<std::string> kAssetFolders = {"files", "graphics", "sounds", "animations", "fonts"};
// Written as path extensions come out, with the leading dot, and in lower case because the
// extension is folded before the lookup.
const std::set<std::string> kAssetKinds = {".png",  ".jpg", ".jpeg",  ".webp", ".mp3", ".ogg", ".wav",
                                           ".json", ".xml", ".atlas", ".fnt",  ".ttf", ".otf"};

// The length test comes first: without it the unsigned subtraction would wrap around for a short
// name.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Reads the first value of the first row. A failed query, no row or a non-integer gives -1, which
// no page size or count can be.
int64_t scalar(platform::sql::SqlConnection& con, const std::string& sql) {
    auto r = con.execute(sql);
    if (!r.ok || r.rows.empty() || r.rows[0].empty()) return -1;
    const auto& v = r.rows[0].begin().value();
    return v.is_number_integer() ? v.get<int64_t>() : -1;
}

}  // namespace

// Judges the text alone, without touching the disk: "files/a.png" passes, while "../a.png",
// "/a.png" and "files/" do not.
bool UpdateValidator::isPlainTarget(const std::string& target) {
    if (target.empty()) return false;
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    std::filesystem::path p(target);
    // On Windows "C:a.png" is not absolute yet names a drive, hence the separate root tests.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p) {
        if (part == ".." || part == ".") return false;
    }
    return p.has_filename();
}

bool UpdateValidator::isAllowedTarget(const std::string& target) {
    if (!isPlainTarget(target)) return false;
    std::filesystem::path p(target);
    auto first = *p.begin();
    // The second test refuses a target of one component, such as "fonts", which would name the
    // folder itself.
    if (!kAssetFolders.count(first.string()) || first == p) return false;
    // Only the last extension counts: "a.PNG" passes, "a.png.exe" does not.
    if (!kAssetKinds.count(lowerCase(p.extension().string()))) return false;
    for (const auto& part : p) {
        auto name = lowerCase(part.string());
        // Folders are tested as well as the file name, so "files/x.db/a.png" is refused despite
        // its extension. The suffixes with a hyphen are those of SQLite's companion files.
        if (name == "db" || endsWith(name, "-journal") || endsWith(name, "-wal") || endsWith(name, "-shm") ||
            endsWith(name, ".db") || endsWith(name, ".sqlite") || endsWith(name, ".sqlite3"))
            return false;
    }
    return true;
}

// The text is judged before the disk is asked. The answer holds only for the moment of the call,
// since links can change later.
bool UpdateValidator::isSafeTarget(const std::filesystem::path& storageDir, const std::string& target) {
    if (!isAllowedTarget(target)) return false;
    auto root = storageDir / "assets";
    return platform::http::HttpClient::resolvesInside(root / target, root);
}

// SQLite asks this callback about each action while it compiles a statement. sawWrite may be null;
// otherwise it must outlive the returned function.
std::function<bool(const platform::sql::AuthRequest&)> UpdateValidator::authorizer(bool* sawWrite) {
    return [sawWrite](const platform::sql::AuthRequest& r) {
        const int a = r.action;
        if (a == action::kInsert || a == action::kUpdate || a == action::kDelete) {
            bool ok = isContentTable(r.arg1) && (r.database.empty() || r.database == "main");
            if (ok && sawWrite) *sawWrite = true;
            return ok;
        }
        // Reads are confined too, or a subquery could copy rows of another table into a content
        // table.
        if (a == action::kRead) return isContentTable(r.arg1) && (r.database.empty() || r.database == "main");
        if (a == action::kSelect) return true;
        if (a == action::kFunction) return kPureFunctions.count(lowerCase(r.arg2)) != 0;
        return false;  // PRAGMA, ATTACH, DETACH, DDL, transactions, savepoints, recursive queries, ...
    };
}

UpdateValidator::Verdict UpdateValidator::check(platform::sql::SqlConnection& con,
                                                const std::vector<std::string>& statements) {
    Verdict v;
    for (size_t i = 0; i < statements.size(); ++i) {
        v.index = i;
        // Fresh for each statement, so a write in one cannot vouch for the next.
        bool wrote = false;
        auto result = con.check(statements[i], authorizer(&wrote));
        if (!result.ok) {
            v.reason = "statement " + std::to_string(i + 1) + " refused: " + result.error;
            return v;
        }
        // EXPLAIN INSERT asks for the write permission without writing, and a RETURNING clause
        // yields columns; both would pass the write test below.
        if (result.isExplain || result.columns > 0) {
            v.reason = "statement " + std::to_string(i + 1) + " is an EXPLAIN or returns rows: no row change";
            return v;
        }
        if (result.hasTail) {
            v.reason = "statement " + std::to_string(i + 1) + " holds more than one statement";
            return v;
        }
        if (!wrote) {
            v.reason = "statement " + std::to_string(i + 1) + " changes no rows of a content table";
            return v;
        }
    }
    v.ok = true;
    return v;
}

// Ends in one of three ways: committed, refused (the update itself is at fault) or neither (a
// failure that a later try may get past). UpdateUtil deletes the staged files only when refused is
// set.
UpdateValidator::RunResult UpdateValidator::checkAndRun(
    platform::sql::SqlConnection& con, const std::vector<std::string>& statements,
    const std::vector<std::pair<std::string, platform::sql::Params>>& trusted, const RunLimits& limits,
    const InTransaction& beforeCommit) {
    RunResult out;
    auto verdict = check(con, statements);
    if (!verdict.ok) {
        out.refused = true;
        out.reason = verdict.reason;
        return out;
    }
    // The growth bound: SQLite itself refuses pages beyond it (SQLITE_FULL) while the statements run.
    const int64_t pageSize = scalar(con, "PRAGMA page_size");
    const int64_t pagesBefore = scalar(con, "PRAGMA page_count");
    const int64_t maxPagesBefore = scalar(con, "PRAGMA max_page_count");
    if (pageSize <= 0 || pagesBefore < 0 || maxPagesBefore <= 0) {
        out.reason = "cannot read the size of the database";
        return out;
    }
    // Rounds down to whole pages: 100 pages of 4096 bytes with 10000 bytes of growth allow 102
    // pages.
    const int64_t allowedPages = pagesBefore + limits.maxGrowthBytes / pageSize;
    // The limit belongs to the connection and a rollback does not reset it, so every exit from
    // here on must restore it.
    auto restoreLimit = [&] { con.execute("PRAGMA max_page_count = " + std::to_string(maxPagesBefore)); };
    con.execute("PRAGMA max_page_count = " + std::to_string(std::min(allowedPages, maxPagesBefore)));

    // IMMEDIATE takes the write lock now, so a busy database fails here and not halfway through
    // the statements.
    auto begin = con.execute("BEGIN IMMEDIATE");
    if (!begin.ok) {
        restoreLimit();
        out.reason = "cannot begin: " + begin.error;
        return out;
    }
    bool ok = true;
    // Set only after BEGIN, which it would deny.
    con.setAuthorizer(authorizer(nullptr));
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline;
    // Runs about every 1000 virtual machine steps; true interrupts the statement. The deadline is
    // captured by reference and renewed below, so each statement has its own budget.
    con.setProgressHandler(1000, [&deadline] { return Clock::now() > deadline; });
    for (size_t i = 0; ok && i < statements.size(); ++i) {
        deadline = Clock::now() + std::chrono::milliseconds(limits.statementBudgetMs);
        auto r = con.execute(statements[i]);
        if (r.ok) continue;
        ok = false;
        std::string which = "statement " + std::to_string(i + 1);
        // The low byte of an extended SQLite result code is its primary code.
        if ((r.code & 0xff) == platform::sql::kInterrupt) {
            out.refused = true;
            out.reason = which + " ran longer than " + std::to_string(limits.statementBudgetMs) + " ms";
        } else if ((r.code & 0xff) == platform::sql::kFull) {
            out.refused = true;
            out.reason = which + " grows the database by more than " + std::to_string(limits.maxGrowthBytes) +
                         " bytes";
        } else {
            out.reason = which + " failed: " + r.error;
        }
    }
    con.setProgressHandler(0, nullptr);
    // The page count, the trusted statements and COMMIT would all be denied with the authorizer in
    // place.
    con.setAuthorizer(nullptr);
    if (ok && (scalar(con, "PRAGMA page_count") - pagesBefore) * pageSize > limits.maxGrowthBytes) {
        ok = false;
        out.refused = true;
        out.reason =
            "the update grows the database by more than " + std::to_string(limits.maxGrowthBytes) + " bytes";
    }
    for (size_t i = 0; ok && i < trusted.size(); ++i) {
        auto r = con.execute(trusted[i].first, trusted[i].second);
        if (!r.ok) ok = false, out.reason = r.error;
    }
    // Runs last before COMMIT because its effects outside the database, such as moved files,
    // cannot be rolled back. An empty text means success.
    if (ok && beforeCommit) {
        auto problem = beforeCommit(con);
        if (!problem.empty()) ok = false, out.reason = std::move(problem);
    }
    if (ok) {
        auto commit = con.execute("COMMIT");
        if (!commit.ok) ok = false, out.reason = "cannot commit: " + commit.error;
    }
    // SQLite may already have rolled back by itself after some errors, so the result is not looked
    // at.
    if (!ok) con.execute("ROLLBACK");
    restoreLimit();
    out.committed = ok;
    return out;
}

}  // namespace velna
