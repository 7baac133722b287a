// One encrypted SQLCipher database connection. This is the only place that includes the SQLCipher
// header; everything above works with JSON rows and parameters. A connection belongs to one thread at
// a time (the database worker).
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sql {

using Row = nlohmann::json;       // an object keyed by column name
using Params = std::vector<nlohmann::json>;  // null, integer, float or string; bound in order

struct Result {
    bool ok = false;
    int code = 0;                 // SQLite result code of the failure
    std::string error;            // its message
    std::vector<Row> rows;        // for statements that return rows
    int64_t lastInsertId = 0;
    int changes = 0;
};

struct OpenOptions {
    std::string path;
    std::string key;              // passphrase; its UTF-8 bytes are the key material
    int pageSize = 1024;
    bool create = true;           // create the file when it is missing
};

// What the authorizer is asked: the action code and up to four names, as SQLite gives them.
struct AuthRequest {
    int action;
    std::string arg1, arg2, database, trigger;
};

// The row a statement stands on, read column by column without building a Row: for loaders that
// step many rows straight into their own records. Valid only during the call it is handed to.
class Cursor {
  public:
    explicit Cursor(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    int columns() const;
    const char* name(int column) const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    // The kind of value the column holds in this row (one look instead of several is* calls).
    enum class Kind { Null, Integer, Float, Text, Blob };
    Kind kind(int column) const;
    int64_t integer(int column) const;
    // The column as text (a BLOB's bytes as they are); valid until the next row.
    std::string_view text(int column) const;
    // The column as a Row holds it: integer, float, null or text.
    nlohmann::json value(int column) const;

  private:
    sqlite3_stmt* m_stmt;
};

class SqlConnection {
public:
    SqlConnection();
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens and keys the file, then proves the key with a first read. Fails with a readable message:
    // a wrong key or a damaged file shows up as "file is not a database" at that first read.
    Result open(const OpenOptions& options);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& path() const { return m_path; }

    // Runs one statement with bound parameters. Prepared statements are cached by their text.
    Result execute(const std::string& sql, const Params& params = {});
    // Runs one statement and hands each row to onRow as it is stepped; the result holds no rows.
    Result forEachRow(const std::string& sql, const Params& params,
                      const std::function<void(const Cursor&)>& onRow);
    // True while a transaction is open on the connection.
    bool inTransaction() const;
    // Rows changed by every statement since the open, each statement's rows counted (a row two
    // statements change counts twice).
    int64_t totalChanges() const;
    // Runs a script of several statements without parameters (schema creation, tools).
    Result executeScript(const std::string& sql);

    // Prepares sql without running it, under an optional authorizer (return true to allow). Reports
    // whether anything but white space and comments followed the first statement.
    struct PrepareCheck {
        bool ok = false;
        bool hasTail = false;
        bool isExplain = false;  // EXPLAIN or EXPLAIN QUERY PLAN
        int columns = 0;         // result columns (a plain row change has none)
        int code = 0;
        std::string error;
    };
    PrepareCheck check(const std::string& sql, const std::function<bool(const AuthRequest&)>& authorize);

    // Installs an authorizer for every following statement; nullptr removes it. The statement cache is
    // cleared so that cached statements are prepared again under the new rules.
    void setAuthorizer(std::function<bool(const AuthRequest&)> authorize);

    // Calls shouldStop about every `instructions` virtual machine steps of every statement; when it
    // returns true the running statement ends with SQLITE_INTERRUPT. nullptr removes the handler.
    void setProgressHandler(int instructions, std::function<bool()> shouldStop);

    std::string cipherVersion();
    sqlite3* handle() const { return m_db; }

private:
    sqlite3_stmt* prepared(const std::string& sql, Result& result);
    Result run(const std::string& sql, const Params& params,
               const std::function<void(sqlite3_stmt*, Result&)>& onRow);
    void clearCache();

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
    sqlite3_stmt* m_last = nullptr;  // most recently used cached statement
    std::string m_lastSql;
    std::function<bool(const AuthRequest&)> m_authorize;
    std::function<bool()> m_progress;
};

// SQLite's action codes for the authorizer, so callers need not include the SQLCipher header.
namespace action {
extern const int kInsert, kUpdate, kDelete, kRead, kSelect, kFunction, kTransaction, kPragma, kAttach,
    kDetach, kRecursive;
}
// Result codes callers tell apart.
extern const int kInterrupt, kFull, kBusy, kLocked;

}  // namespace platform::sql
