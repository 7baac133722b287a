// The checks that an update must pass before any of it touches the player's data: file targets must
// stay inside the storage folder's "assets/", and every database statement must be one single
// statement that inserts, replaces, updates or deletes rows of the content tables. Statements are
// judged by SQLite itself (prepared under an authorizer, never run), not by reading their text.
//
// The authorizer is also installed while the statements run, so what runs is exactly what was judged.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sql/SqlConnection.h"

namespace velna {

class UpdateValidator {
public:
    // Lexical rule for a target: relative, not empty, no "." or ".." segment, no NUL.
    static bool isPlainTarget(const std::string& target);
    // The lexical rule, and the place storageDir/assets/target resolves to (links followed) lies inside
    // storageDir/assets.
    static bool isSafeTarget(const std::filesystem::path& storageDir, const std::string& target);

    // An authorizer for one statement: writes (INSERT, UPDATE, DELETE) and reads of the content
    // tables of the main database, sub-selects and a list of pure functions; everything else is
    // denied. sawWrite is set when the statement writes a content table.
    static std::function<bool(const platform::sql::AuthRequest&)> authorizer(bool* sawWrite);

    struct Verdict {
        bool ok = false;
        size_t index = 0;     // the first statement that failed
        std::string reason;   // what SQLite or the rules said (never the statement itself)
    };
    // Prepares every statement under the authorizer without running it.
    static Verdict check(platform::sql::SqlConnection& con, const std::vector<std::string>& statements);

    struct RunResult {
        bool refused = false;    // a statement failed the check: nothing ran
        bool committed = false;  // every statement ran and the transaction was committed
        std::string reason;
    };
    // Work of the app's own inside the transaction, after every statement ran; a non-empty answer is
    // the reason to roll the whole transaction back.
    using InTransaction = std::function<std::string(platform::sql::SqlConnection&)>;
    // Checks, then runs the statements, the extra (trusted, parameterised) statements and the app's
    // own work after them in one immediate transaction; on any failure the transaction is rolled back.
    static RunResult checkAndRun(platform::sql::SqlConnection& con, const std::vector<std::string>& statements,
                                 const std::vector<std::pair<std::string, platform::sql::Params>>& trusted,
                                 const InTransaction& beforeCommit = nullptr);
};

}  // namespace velna
