/*
 * Runs SQL on one SQLite handle, encrypted when a key is given. execute() and forEachRow() both go
 * through run(), which takes a compiled statement from prepared(), binds the parameters, steps
 * through the rows and resets the statement for its next use. The compiled statements stay in
 * m_cache, keyed by their text, until clearCache() finalizes them. check() compiles a statement
 * without running it, under an authorizer of its own. open() has to succeed before statements can
 * run.
 */
#include "platform/sql/SqlConnection.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

// sqlite3_key is declared only by SQLCipher's header, so building against plain SQLite fails here;
// linking plain SQLite is caught at run time by the cipher_version check in open().

namespace platform::sql {

namespace action {
const int kInsert = SQLITE_INSERT, kUpdate = SQLITE_UPDATE, kDelete = SQLITE_DELETE, kRead = SQLITE_READ,
          kSelect = SQLITE_SELECT, kFunction = SQLITE_FUNCTION, kTransaction = SQLITE_TRANSACTION,
          kPragma = SQLITE_PRAGMA, kAttach = SQLITE_ATTACH, kDetach = SQLITE_DETACH,
          kRecursive = SQLITE_RECURSIVE;
}
const int kInterrupt = SQLITE_INTERRUPT, kFull = SQLITE_FULL, kBusy = SQLITE_BUSY, kLocked = SQLITE_LOCKED;

namespace {

// sqlite3_errmsg describes the latest call on the handle, so this must run before the handle is
// closed or used again. Without a handle the general text for the code is used.
Result failure(sqlite3* db, int code) {
    Result r;
    r.ok = false;
    r.code = code;
    r.error = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return r;
}

// SQLite hands back the pointer it was registered with, so the std::function behind it must
// outlive the registration. Arguments that an action does not use arrive as null and become empty
// strings. A false answer makes the compilation fail.
int authorizerTrampoline(void* user, int actionCode, const char* a1, const char* a2, const char* a3,
                         const char* a4) {
    auto* fn = static_cast<std::function<bool(const AuthRequest&)>*>(user);
    AuthRequest req{actionCode, a1 ? a1 : "", a2 ? a2 : "", a3 ? a3 : "", a4 ? a4 : ""};
    return (*fn)(req) ? SQLITE_OK : SQLITE_DENY;
}

// The number of values must match the statement exactly: "a = ? AND b = ?" with one value returns
// false before anything is bound. SQLite counts parameters from 1, so params[0] goes to index 1.
bool bindAll(sqlite3_stmt* stmt, const Params& params) {
    int n = sqlite3_bind_parameter_count(stmt);
    if (static_cast<int>(params.size()) != n) return false;
    for (int i = 0; i < n; ++i) {
        const auto& v = params[i];
        int rc;
        if (v.is_null())
            rc = sqlite3_bind_null(stmt, i + 1);
        else if (v.is_boolean())
            rc = sqlite3_bind_int64(stmt, i + 1, v.get<bool>() ? 1 : 0);
        else if (v.is_number_integer())
            rc = sqlite3_bind_int64(stmt, i + 1, v.get<int64_t>());
        else if (v.is_number_float())
            rc = sqlite3_bind_double(stmt, i + 1, v.get<double>());
        else if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            rc = sqlite3_bind_text(stmt, i + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        } else {
            // Arrays and objects are stored as their JSON text. The string dies at the end of this
            // block, so SQLITE_TRANSIENT is needed to make SQLite take its own copy.
            auto s = v.dump();
            rc = sqlite3_bind_text(stmt, i + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

// Builds an object keyed by column name, so of two columns with the same name the later wins:
// "SELECT 1 AS n, 2 AS n" gives n = 2. Give joined columns distinct aliases.
Row readRow(sqlite3_stmt* stmt) {
    Row row = Row::object();
    int cols = sqlite3_column_count(stmt);
    for (int c = 0; c < cols; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: row[name] = static_cast<int64_t>(sqlite3_column_int64(stmt, c)); break;
            case SQLITE_FLOAT: row[name] = sqlite3_column_double(stmt, c); break;
            case SQLITE_NULL: row[name] = nullptr; break;
            default: {
                // Text and blobs both end up here as strings. The byte count is asked for after
                // the text, because fetching the text may convert the value and change its length.
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row[name] = std::string(text ? text : "", sqlite3_column_bytes(stmt, c));
            }
        }
    }
    return row;
}

}  // namespace

SqlConnection::SqlConnection() = default;
SqlConnection::~SqlConnection() { close(); }

// m_last points at one of the cached statements, so it is cleared with them; otherwise prepared()
// could return a finalized statement.
void SqlConnection::clearCache() {
    for (auto& [sql, stmt] : m_cache) sqlite3_finalize(stmt);
    m_cache.clear();
    m_last = nullptr;
    m_lastSql.clear();
}

void SqlConnection::close() {
    // sqlite3_close refuses to close a handle that still has unfinalized statements, so the cache
    // goes first.
    clearCache();
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

Result SqlConnection::open(const OpenOptions& options) {
    close();
    // A connection is used by one thread at a time (the database worker), so SQLite's own lock around
    // every call on it is not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(options.path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails. The message is read from it
        // before close() releases it.
        Result r = failure(m_db, rc);
        close();
        return r;
    }
    m_path = options.path;
    // An empty key opens a plain, unencrypted file (the reference server's store); the game always
    // passes its 16-byte key.
    if (!options.key.empty()) {
        // The key has to be set before anything is read from the file. Success here does not mean
        // that the key is right.
        rc = sqlite3_key(m_db, options.key.data(), static_cast<int>(options.key.size()));
        if (rc != SQLITE_OK) {
            Result r = failure(m_db, rc);
            close();
            return r;
        }
        if (cipherVersion().empty()) {
            Result r;
            r.code = SQLITE_MISUSE;
            r.error = "the SQLite library in use does not encrypt (PRAGMA cipher_version gave no row)";
            close();
            return r;
        }
        // SQLCipher needs the page size after the key and before the first read, since it decides
        // how the pages are decrypted.
        Result r = executeScript("PRAGMA cipher_page_size = " + std::to_string(options.pageSize) +
                                 "; PRAGMA auto_vacuum = NONE;");
        if (!r.ok) {
            close();
            return r;
        }
    }
    Result r;
    // The key is only checked when the first page is read.
    r = execute("SELECT count(*) AS n FROM sqlite_master");
    if (!r.ok) {
        close();
        return r;
    }
    return r;
}

std::string SqlConnection::cipherVersion() {
    if (!m_db) return {};
    sqlite3_stmt* stmt = nullptr;
    std::string version;
    if (sqlite3_prepare_v2(m_db, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK) {
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (t) version = t;
        }
    }
    sqlite3_finalize(stmt);
    return version;
}

// The returned statement belongs to m_cache: callers reset it but must not finalize it. Each
// distinct text adds an entry that stays until clearCache(), so varying values belong in
// parameters rather than in the text. On failure it returns null and fills in result.
sqlite3_stmt* SqlConnection::prepared(const std::string& sql, Result& result) {
    // Runs of the same statement are common (loading, bulk writes): check the last one first.
    if (m_last && m_lastSql == sql) return m_last;
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        m_last = it->second;
        m_lastSql = sql;
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK || !stmt) {
        // Blank or comment-only text compiles to SQLITE_OK with no statement. It is turned into a
        // misuse error with its own message, as SQLite has no error to report.
        result = failure(m_db, rc == SQLITE_OK ? SQLITE_MISUSE : rc);
        if (rc == SQLITE_OK) result.error = "empty statement";
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // One statement per call: a second one hidden in the text would otherwise be dropped silently.
    while (tail && *tail && std::strchr(" \t\r\n;", *tail)) ++tail;
    // "SELECT 1; " leaves nothing after the skipped characters and passes, while "SELECT 1; SELECT
    // 2" stops at the second S and is refused. A comment after the semicolon is refused too,
    // although check() accepts one.
    if (tail && *tail) {
        sqlite3_finalize(stmt);
        result = Result{};
        result.code = SQLITE_MISUSE;
        result.error = "more than one statement in one call";
        return nullptr;
    }
    m_cache.emplace(sql, stmt);
    m_last = stmt;
    m_lastSql = sql;
    return stmt;
}

// A Cursor borrows the running statement at its current row, so it must not be kept after the
// onRow call that received it.
int Cursor::columns() const {
    return sqlite3_column_count(m_stmt);
}
const char* Cursor::name(int column) const {
    return sqlite3_column_name(m_stmt, column);
}
bool Cursor::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
bool Cursor::isInteger(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}
Cursor::Kind Cursor::kind(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_NULL:
            return Kind::Null;
        case SQLITE_INTEGER:
            return Kind::Integer;
        case SQLITE_FLOAT:
            return Kind::Float;
        case SQLITE_BLOB:
            return Kind::Blob;
        default:
            return Kind::Text;
    }
}
// SQLite converts other types here: NULL gives 0 and the text "12abc" gives 12. Use kind() or
// isNull() first where the difference matters.
int64_t Cursor::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

// The view points into SQLite's own memory and ends with the next step or reset, or when the
// column is converted to another type. Copy the text to keep it. NULL gives an empty view.
std::string_view Cursor::text(int column) const {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                : std::string_view();
}

// Follows the same type mapping as readRow(), with blobs and text both returned as strings. The
// text is copied, so the value may outlive the row.
nlohmann::json Cursor::value(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(m_stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, column);
        case SQLITE_NULL:
            return nullptr;
        default:
            return std::string(text(column));
    }
}

// Autocommit is off between BEGIN and the end of the transaction. SQLite can roll back by itself
// after some errors, such as a full disk, so ask again after a failure.
bool SqlConnection::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

int64_t SqlConnection::totalChanges() const {
    return m_db ? sqlite3_total_changes(m_db) : 0;
}

// Collects the whole result in memory; forEachRow() handles one row at a time and suits large
// results better.
Result SqlConnection::execute(const std::string& sql, const Params& params) {
    return run(sql, params, [](sqlite3_stmt* stmt, Result& result) { result.rows.push_back(readRow(stmt)); });
}

Result SqlConnection::forEachRow(const std::string& sql, const Params& params,
                                 const std::function<void(const Cursor&)>& onRow) {
    return run(sql, params, [&onRow](sqlite3_stmt* stmt, Result&) { onRow(Cursor(stmt)); });
}

Result SqlConnection::run(const std::string& sql, const Params& params,
                          const std::function<void(sqlite3_stmt*, Result&)>& onRow) {
    Result result;
    if (!m_db) {
        result.code = SQLITE_MISUSE;
        result.error = "database is not open";
        return result;
    }
    sqlite3_stmt* stmt = prepared(sql, result);
    if (!stmt) return result;
    if (!bindAll(stmt, params)) {
        result.code = SQLITE_RANGE;
        result.error = "wrong number or kind of parameters";
        sqlite3_reset(stmt);
        return result;
    }
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            try {
                onRow(stmt, result);
            } catch (...) {
                sqlite3_reset(stmt);  // the cached statement must not stay in the middle of its rows
                sqlite3_clear_bindings(stmt);
                throw;
            }
        } else if (rc == SQLITE_DONE) {
            break;
        } else {
            // Replacing result discards the rows gathered so far, so a failed execute() returns
            // none. The message is fetched before the reset.
            result = failure(m_db, rc);
            sqlite3_reset(stmt);
            return result;
        }
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    result.ok = true;
    // A statement that inserts or changes nothing, such as a SELECT, leaves both of these counters
    // at the values of an earlier statement.
    result.lastInsertId = sqlite3_last_insert_rowid(m_db);
    result.changes = sqlite3_changes(m_db);
    return result;
}

// Runs several statements in turn, without parameters or caching, and drops any rows. It stops at
// the first error; what ran before it stays in effect unless the script opened a transaction.
Result SqlConnection::executeScript(const std::string& sql) {
    Result result;
    if (!m_db) {
        result.code = SQLITE_MISUSE;
        result.error = "database is not open";
        return result;
    }
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        result.code = rc;
        result.error = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return result;
    }
    result.ok = true;
    result.lastInsertId = sqlite3_last_insert_rowid(m_db);
    return result;
}

namespace {
// True when the first word after white space and comments is EXPLAIN (this SQLite has no
// sqlite3_stmt_isexplain).
bool startsWithExplain(const std::string& sql) {
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
        if (sql.compare(i, 2, "--") == 0) {
            i = sql.find('\n', i);
            if (i == std::string::npos) return false;
        } else if (sql.compare(i, 2, "/*") == 0) {
            i = sql.find("*/", i + 2);
            if (i == std::string::npos) return false;
            i += 2;
        } else {
            break;
        }
    }
    static const char* word = "explain";
    for (size_t k = 0; k < 7; ++k)
        if (i + k >= sql.size() || std::tolower(static_cast<unsigned char>(sql[i + k])) != word[k])
            return false;
    // The word must end here: "EXPLAIN SELECT 1" matches, "explainer" does not.
    return i + 7 == sql.size() ||
           !(std::isalnum(static_cast<unsigned char>(sql[i + 7])) || sql[i + 7] == '_');
}
}  // namespace

SqlConnection::PrepareCheck SqlConnection::check(const std::string& sql,
                                                 const std::function<bool(const AuthRequest&)>& authorize) {
    PrepareCheck out;
    if (!m_db) {
        out.error = "database is not open";
        return out;
    }
    // SQLite stops reading at a NUL; what follows it would go unjudged.
    if (sql.find('\0') != std::string::npos) {
        out.error = "the statement holds a NUL byte";
        return out;
    }
    // SQLite keeps the address of fn, a local copy, so the registration has to be replaced before
    // this method returns.
    std::function<bool(const AuthRequest&)> fn = authorize;
    if (fn) sqlite3_set_authorizer(m_db, authorizerTrampoline, &fn);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
    if (fn) {
        // The connection's own rule goes back at once, because SQLite may recompile a cached
        // statement while running it and would consult whichever authorizer is set then.
        if (m_authorize)
            sqlite3_set_authorizer(m_db, authorizerTrampoline, &m_authorize);
        else
            sqlite3_set_authorizer(m_db, nullptr, nullptr);
    }
    out.code = rc;
    if (rc != SQLITE_OK) {
        out.error = sqlite3_errmsg(m_db);
    } else if (!stmt) {
        out.error = "empty statement";
    } else {
        out.ok = true;
        out.isExplain = startsWithExplain(sql);
        out.columns = sqlite3_column_count(stmt);
    }
    if (tail) {
        // Any further statement, even one that SQLite would treat as empty, counts as a tail except
        // plain white space, semicolons and comments.
        std::string rest(tail);
        sqlite3_stmt* next = nullptr;
        const char* t2 = nullptr;
        size_t i = rest.find_first_not_of(" \t\r\n;");
        if (i != std::string::npos) {
            // The rest is compiled just to see whether it holds anything. "SELECT 1; -- note"
            // yields no second statement and sets no tail; "SELECT 1; SELECT 2" yields one, and
            // "SELECT 1; nonsense" fails to compile, so both set it.
            if (sqlite3_prepare_v2(m_db, rest.c_str() + i, -1, &next, &t2) != SQLITE_OK || next)
                out.hasTail = true;
            sqlite3_finalize(next);
        }
    }
    sqlite3_finalize(stmt);
    return out;
}

namespace {
// A nonzero return makes SQLite abort the running statement with SQLITE_INTERRUPT, which run()
// passes on as a failed result.
int progressTrampoline(void* user) {
    return (*static_cast<std::function<bool()>*>(user))() ? 1 : 0;
}
}  // namespace

// SQLite calls shouldStop about once per the given number of its virtual machine instructions, so
// a smaller number reacts sooner but costs more. An empty function removes the handler. Without an
// open database the function is merely stored.
void SqlConnection::setProgressHandler(int instructions, std::function<bool()> shouldStop) {
    m_progress = std::move(shouldStop);
    if (!m_db) return;
    if (m_progress)
        sqlite3_progress_handler(m_db, instructions, progressTrampoline, &m_progress);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

void SqlConnection::setAuthorizer(std::function<bool(const AuthRequest&)> authorize) {
    // Authorizers judge a statement when it is compiled, so statements cached under the old rule
    // must be compiled again to meet the new one.
    clearCache();
    m_authorize = std::move(authorize);
    if (!m_db) return;
    if (m_authorize)
        sqlite3_set_authorizer(m_db, authorizerTrampoline, &m_authorize);
    else
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

}  // namespace platform::sql
