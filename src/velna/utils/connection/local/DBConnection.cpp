#include "velna/utils/connection/local/DBConnection.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/fs/Paths.h"

namespace {

// The file is locked by another connection (another running game).
bool isLocked(const platform::sql::Result& r) {
    const int primary = r.code & 0xff;
    return primary == platform::sql::kBusy || primary == platform::sql::kLocked;
}

}  // namespace

namespace velna {

DBConnection* DBConnection::s_instance = nullptr;

DBConnection::DBConnection(engine::core::RunLoop& loop, const Config& config)
    : m_loop(loop), m_config(config), m_queue(loop) {
    if (!s_instance) s_instance = this;
}

DBConnection::~DBConnection() {
    if (s_instance == this) s_instance = nullptr;
}

void DBConnection::openEarly() {
    if (m_openingEarly) return;
    m_openingEarly = true;
    openNow([this](const OpenResult& result) {
        if (m_earlyWaiter) std::exchange(m_earlyWaiter, nullptr)(result);
        else m_earlyResult = result;
    });
}

void DBConnection::open(std::function<void(const OpenResult&)> callback) {
    if (!m_openingEarly) {
        openNow(std::move(callback));
        return;
    }
    m_openingEarly = false;  // a later open() opens anew
    if (m_earlyResult) {
        // In already: reported through the loop like every other completion.
        m_loop.post([callback = std::move(callback), result = *std::exchange(m_earlyResult, std::nullopt)] {
            callback(result);
        });
        return;
    }
    m_earlyWaiter = std::move(callback);
}

void DBConnection::openNow(std::function<void(const OpenResult&)> callback) {
    namespace stdfs = std::filesystem;
    m_workingPath = m_config.workingDatabasePath();
    auto fail = [&](std::string message, std::string advice) {
        OpenResult r{false, std::move(message), std::move(advice)};
        // Report through the loop like every other completion.
        m_loop.post([callback, r] { callback(r); });
    };

    auto dir = platform::fs::ensureWritableDir(m_workingPath.parent_path());
    if (!dir.ok) {
        fail(dir.error, "Choose another storage folder with --data-dir, or fix the folder's permissions.");
        return;
    }
    std::error_code ec;
    auto status = stdfs::symlink_status(m_workingPath, ec);
    if (stdfs::exists(status) && !stdfs::is_regular_file(stdfs::status(m_workingPath, ec))) {
        fail("The game's database " + m_workingPath.string() + " is not a regular file.",
             "Move it out of the way to start a new game.");
        return;
    }
    const bool freshCopy = !stdfs::exists(status);
    if (freshCopy) {
        auto shipped = m_config.shippedDatabasePath();
        if (!stdfs::is_regular_file(shipped, ec)) {
            fail("The shipped database " + shipped.string() + " is missing.",
                 "Build the game's content (scripts/build) or install the game again.");
            return;
        }
        auto copied = platform::fs::copyNewFile(shipped, m_workingPath);
        if (!copied.ok) {
            // Starting on an empty file would only stall the start-up; say what happened instead.
            fail(copied.error, "Free some disk space or choose another storage folder with --data-dir.");
            return;
        }
    }

    platform::sql::OpenOptions options;
    options.path = m_workingPath.string();
    options.key = m_config.dbKey();
    options.pageSize = 1024;
    options.create = false;
    auto path = m_workingPath;
    auto cannotOpen = [path](const std::string& reason) {
        return OpenResult{false, "The game's database " + path.string() + " cannot be opened: " + reason + ".",
                          "It may be damaged or made with another key; it was left untouched. Restore it "
                          "from a backup, or move it away to start a new game."};
    };
    // Pages of the file, for the cache that holds them through the start.
    const auto fileBytes = stdfs::file_size(m_workingPath, ec);
    const int64_t pages = ec ? 0 : static_cast<int64_t>(fileBytes / 1024) + 16;
    // The open and its checks run on the queue's thread as one stretch, each step right after the
    // one before, and only the outcome comes back to the main thread: an open started ahead of the
    // window (openEarly) is then done, checks and all, while the window and its driver come up,
    // instead of taking a main-thread turn between its steps.
    struct Outcome {
        bool openFailed = false;  // with the open's error (the checks were skipped)
        std::string openError;
        std::string problem;  // the file failed a check
        bool noSettings = false;
        bool inUse = false;  // another process holds the file's lock
    };
    auto outcome = std::make_shared<Outcome>();
    m_queue.open(options, [this, outcome, pages](const platform::sql::Result& result) {
        if (!result.ok) {
            outcome->inUse = isLocked(result);
            outcome->openFailed = true;
            outcome->openError = result.error;
            return;
        }
        if (pages > 0) m_startupCache = true;
    });
    const bool durable = m_config.durableDatabase;
    const bool exclusive = m_config.exclusiveDatabase;
    m_queue.withConnection(
        [outcome, pages, freshCopy, durable, exclusive](platform::sql::SqlConnection& con) {
            if (!con.isOpen()) return;  // the open failed: its completion says why
            // The game is the file's only user while it runs: the connection keeps the file's lock
            // until it closes, instead of taking and dropping locks (several fcntl calls) at every
            // transaction. The write lock is taken here, before anything is read: two processes
            // that had both read the file would otherwise each keep the other from writing.
            if (exclusive) {
                con.execute("PRAGMA locking_mode=EXCLUSIVE");
                auto locked = con.execute("BEGIN IMMEDIATE");
                if (locked.ok) locked = con.execute("COMMIT");
                if (!locked.ok) {
                    outcome->inUse = isLocked(locked);
                    outcome->problem = "it could not be locked (" + locked.error + ")";
                    return;
                }
            }
            if (pages > 0) {
                con.execute("PRAGMA cache_size = " + std::to_string(std::min(pages, kStartupCacheMaxPages)));
                // Turning the write-ahead log on empties the cache; a copy just made of the shipped
                // file (no game of the player's in it yet) gets the log before its check, so the
                // pages the check reads stay for the load. A player's file is checked before anything
                // is written to it, and is in the log's mode since its first start anyway.
                if (freshCopy) con.execute("PRAGMA journal_mode=WAL");
            }
            // Opening reads only the first page. The quick check reads every page (each one's
            // authentication code is verified as it is decrypted) and the structure of every table
            // and index, so a damaged or cut-off file is refused before the game writes to it.
            auto checked = con.execute("PRAGMA quick_check");
            if (!checked.ok || checked.rows.empty()) {
                outcome->problem = "it is damaged (the integrity check could not read it)";
                return;
            }
            // One row "ok", or a row per problem found; the column's name differs between versions.
            const auto& row = checked.rows[0];
            std::string found =
                row.empty() || !row.begin()->is_string() ? row.dump() : row.begin()->get<std::string>();
            if (found != "ok") {
                outcome->problem = "it is damaged (" + found.substr(0, found.find('\n')) + ")";
                return;
            }
            // A readable file that holds no game (no settings row) is refused the same way.
            auto settings = con.execute("SELECT count(*) AS n FROM settings");
            if (!settings.ok || settings.rows.empty() || !settings.rows[0]["n"].is_number_integer() ||
                settings.rows[0]["n"].get<int64_t>() < 1) {
                outcome->noSettings = true;
                return;
            }
            // Write-ahead log with syncs at checkpoints only: a commit appends its pages to the log
            // and returns once they are written to the file, so a killed process loses nothing that
            // was acknowledged; only a power cut can take the commits since the last checkpoint.
            // Set before anything the opener queues next.
            con.execute("PRAGMA journal_mode=WAL");
            con.execute("PRAGMA synchronous=NORMAL");
            // A throwaway game (the simulator's) does without syncs altogether.
            if (!durable) con.execute("PRAGMA synchronous = OFF");
        },
        [this, outcome, callback, path, cannotOpen] {
            if (outcome->inUse) {
                callback({false,
                          "The game's database " + path.string() + " is in use by another running game.",
                          "It was left untouched; close the other game, then start again."});
            } else if (outcome->openFailed) {
                callback(cannotOpen(outcome->openError));
            } else if (!outcome->problem.empty()) {
                callback(cannotOpen(outcome->problem));
            } else if (outcome->noSettings) {
                callback({false, "The game's database " + path.string() + " holds no game settings.",
                          "It was left untouched; move it away to start a new game."});
            } else {
                m_open = true;
                callback({true, {}, {}});
            }
        });
}

void DBConnection::endStartupCache() {
    if (!std::exchange(m_startupCache, false)) return;
    // SQLite's default: 2 000 KiB.
    m_queue.withConnection(
        [](platform::sql::SqlConnection& con) { con.execute("PRAGMA cache_size = -2000"); });
}

void DBConnection::commitTogether(std::vector<Statement> statements, std::function<void()> done) {
    m_queue.withConnection(
        [statements = std::move(statements)](platform::sql::SqlConnection& con) {
            if (!con.execute("BEGIN IMMEDIATE").ok) return;
            for (const auto& s : statements) {
                if (!con.execute(s.sql, s.params).ok) {
                    con.execute("ROLLBACK");
                    return;
                }
            }
            if (!con.execute("COMMIT").ok) con.execute("ROLLBACK");
        },
        std::move(done));
}

}  // namespace velna
