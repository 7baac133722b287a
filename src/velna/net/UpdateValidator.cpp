// The checks an update passes before it runs: confined file targets and SQLite-judged statements.
#include "velna/net/UpdateValidator.h"

#include <algorithm>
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

}  // namespace

bool UpdateValidator::isPlainTarget(const std::string& target) {
    if (target.empty() || target.find('\0') != std::string::npos) return false;
    std::filesystem::path p(target);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p) {
        if (part == ".." || part == ".") return false;
    }
    return p.has_filename();
}

bool UpdateValidator::isSafeTarget(const std::filesystem::path& storageDir, const std::string& target) {
    if (!isPlainTarget(target)) return false;
    auto root = storageDir / "assets";
    return platform::http::HttpClient::resolvesInside(root / target, root);
}

std::function<bool(const platform::sql::AuthRequest&)> UpdateValidator::authorizer(bool* sawWrite) {
    return [sawWrite](const platform::sql::AuthRequest& r) {
        const int a = r.action;
        if (a == action::kInsert || a == action::kUpdate || a == action::kDelete) {
            bool ok = isContentTable(r.arg1) && (r.database.empty() || r.database == "main");
            if (ok && sawWrite) *sawWrite = true;
            return ok;
        }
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
        bool wrote = false;
        auto result = con.check(statements[i], authorizer(&wrote));
        if (!result.ok) {
            v.reason = "statement " + std::to_string(i + 1) + " refused: " + result.error;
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

UpdateValidator::RunResult UpdateValidator::checkAndRun(
    platform::sql::SqlConnection& con, const std::vector<std::string>& statements,
    const std::vector<std::pair<std::string, platform::sql::Params>>& trusted,
    const InTransaction& beforeCommit) {
    RunResult out;
    auto verdict = check(con, statements);
    if (!verdict.ok) {
        out.refused = true;
        out.reason = verdict.reason;
        return out;
    }
    auto begin = con.execute("BEGIN IMMEDIATE");
    if (!begin.ok) {
        out.reason = "cannot begin: " + begin.error;
        return out;
    }
    bool ok = true;
    con.setAuthorizer(authorizer(nullptr));
    for (size_t i = 0; ok && i < statements.size(); ++i) {
        auto r = con.execute(statements[i]);
        if (!r.ok) ok = false, out.reason = "statement " + std::to_string(i + 1) + " failed: " + r.error;
    }
    con.setAuthorizer(nullptr);
    for (size_t i = 0; ok && i < trusted.size(); ++i) {
        auto r = con.execute(trusted[i].first, trusted[i].second);
        if (!r.ok) ok = false, out.reason = r.error;
    }
    if (ok && beforeCommit) {
        auto problem = beforeCommit(con);
        if (!problem.empty()) ok = false, out.reason = std::move(problem);
    }
    if (ok) {
        auto commit = con.execute("COMMIT");
        if (!commit.ok) ok = false, out.reason = "cannot commit: " + commit.error;
    }
    if (!ok) con.execute("ROLLBACK");
    out.committed = ok;
    return out;
}

}  // namespace velna
