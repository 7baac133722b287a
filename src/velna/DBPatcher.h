// Brings the database of an older app version step by step to the current version before the models
// are made. Each version's patch runs as one transaction; the version column is written after it, so
// every patch is applied exactly once per database. A failed patch is rolled back and the patcher stays
// at its message: the start-up waits, and the next launch tries the same patch again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "velna/AppContext.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

class DBPatcher {
public:
    // Starts at once; callback runs exactly once, when the database is current.
    DBPatcher(AppContext& app, std::function<void()> callback);
    ~DBPatcher();

    // The statements that make the given version (2 to 6) from the one before; modifiedNow is the
    // time stamp written into new text rows.
    static std::vector<Statement> patchStatements(int version, const std::string& modifiedNow);
    // The loading-view message for making version n.
    static std::string message(int version, bool german);

    int currentVersion() const { return m_version; }

private:
    void next();
    void finish();
    bool german() const;

    AppContext& m_app;
    std::function<void()> m_callback;
    int m_version = 0;
    engine::core::Connection m_reloaded;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "YYYY-MM-DD HH:MM:SS" in UTC for a time in milliseconds.
std::string formatTimestamp(int64_t epochMs);

}  // namespace velna
