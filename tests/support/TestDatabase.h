// Test fixtures for code that stands on the database: a temporary storage folder, an encrypted
// database of a chosen version built from the schema, and a context with a manual clock and the
// statement queue on its worker thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/RunLoop.h"
#include "platform/sql/SqlConnection.h"
#include "velna/AppContext.h"
#include "velna/Config.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna::testing {

inline constexpr const char* kTestKey = "0123456789abcdef";

// A folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Writes an encrypted database at path with the tables of the given version and a fresh settings row
// (settings values may be overridden), then runs the extra statements.
void createDatabase(const std::filesystem::path& path, int version, const nlohmann::json& settingsOverrides = {},
                    const std::vector<std::string>& extraStatements = {}, const std::string& key = kTestKey);

// Opens a database directly (not through the queue) for checks after the fact.
std::unique_ptr<platform::sql::SqlConnection> openDirect(const std::filesystem::path& path,
                                                         const std::string& key = kTestKey);

// A whole context: manual clock, run loop, config pointing at a temporary app folder and storage
// folder, and a DBConnection. Call open() after placing the shipped database (shippedPath()).
struct TestApp {
    TestApp();
    ~TestApp();

    std::filesystem::path shippedPath() const { return config.shippedDatabasePath(); }
    std::filesystem::path workingPath() const { return config.workingDatabasePath(); }

    // Opens the database and waits until it is open; returns the open result.
    DBConnection::OpenResult open();
    // Lets the worker finish and runs what it posted.
    void drain() { loop.drain(); }
    void advance(int64_t ms) { loop.advance(clock, ms); }

    TempDir dir;
    engine::core::ManualClock clock;
    engine::core::RunLoop loop{clock};
    Config config;
    std::unique_ptr<DBConnection> db;
    engine::core::EventDispatcher rootEvents;
    AppContext ctx;
};

}  // namespace velna::testing
