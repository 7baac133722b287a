// The checks that an update must pass before any of it touches the player's data: file targets must
// lie in one of the asset folders content uses, be of an asset kind and stay inside the storage
// folder's "assets/" (never the database folder, the database or one of SQLite's side files), and
// every database statement must be one single statement that inserts, replaces, updates or deletes
// rows of the content tables. Statements are judged by SQLite itself (prepared under an authorizer,
// never run), not by reading their text.
//
// The authorizer is also installed while the statements run, so what runs is exactly what was judged;
// each statement runs under a time budget, and the database may grow by a bounded amount only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sql/SqlConnection.h"

namespace velna {

class UpdateValidator {
public:
  // Lexical rule for a target (and a file's path in the update folder): relative, not empty, no "."
  // or ".." segment, no backslash, no control character.
  static bool isPlainTarget(const std::string& target);
  // The allow-list: the first folder is one content loads assets from (files, graphics, sounds,
  // animations, fonts), the file is of an asset kind (pictures, sounds, atlases, skeletons, fonts),
  // and no part of it names the database folder, a database or a SQLite side file.
  static bool isAllowedTarget(const std::string& target);
  // Both rules, and the place storageDir/assets/target resolves to (links followed) lies inside
  // storageDir/assets.
  static bool isSafeTarget(const std::filesystem::path& storageDir, const std::string& target);

  // An authorizer for one statement: writes (INSERT, UPDATE, DELETE) and reads of the content
  // tables of the main database, sub-selects and a list of pure functions; everything else is
  // denied. sawWrite is set when the statement writes a content table.
  static std::function<bool(const platform::sql::AuthRequest&)> authorizer(bool* sawWrite);

  struct Verdict {
      bool ok = false;
      size_t index = 0;    // the first statement that failed
      std::string reason;  // what SQLite or the rules said (never the statement itself)
    };
    // Prepares every statement under the authorizer without running it.
    static Verdict check(platform::sql::SqlConnection& con, const std::vector<std::string>& statements);

    struct RunLimits {
        int64_t statementBudgetMs = 2'000;    // a statement running longer is interrupted
        int64_t maxGrowthBytes = 64ll << 20;  // the database may grow by this much at most
    };
    struct RunResult {
        bool refused = false;    // the update broke a rule (check, time budget, growth): nothing stays
        bool committed = false;  // every statement ran and the transaction was committed
        std::string reason;
    };
    // Work of the app's own inside the transaction, after every statement ran within the limits and
    // just before the commit; a non-empty answer is the reason to roll the whole transaction back.
    using InTransaction = std::function<std::string(platform::sql::SqlConnection&)>;
    // Checks, then runs the statements, the extra (trusted, parameterised) statements and the app's
    // own work after them in one immediate transaction; on any failure the transaction is rolled back.
    static RunResult checkAndRun(platform::sql::SqlConnection& con,
                                 const std::vector<std::string>& statements,
                                 const std::vector<std::pair<std::string, platform::sql::Params>>& trusted,
                                 const RunLimits& limits, const InTransaction& beforeCommit = {});
    static RunResult checkAndRun(platform::sql::SqlConnection& con,
                                 const std::vector<std::string>& statements,
                                 const std::vector<std::pair<std::string, platform::sql::Params>>& trusted) {
        return checkAndRun(con, statements, trusted, RunLimits());
    }
};

}  // namespace velna
