/*
 * Builds throwaway databases and app contexts on disk for tests. createDatabase writes a file from
 * the schema's statements and one settings row, openDirect opens such a file on a connection of
 * its own, and TestApp wires loop, config and DBConnection into a context over a TempDir.
 * TestApp::open pumps the loop until the answer of the asynchronous open arrives. A failed
 * statement throws std::runtime_error, while a failed TestApp::open comes back in its result for
 * the test to judge.
 */
#include "support/TestDatabase.h"

#include <random>
#include <stdexcept>

#include "velna/utils/connection/local/Schema.h"

namespace velna::testing {

TempDir::TempDir() {
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() / ("velna-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    // A destructor must not throw, so both calls report into ec, which is dropped. Owner rights
    // are added first because remove_all cannot empty a folder that a test has made read-only.
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void createDatabase(const std::filesystem::path& path, int version, const nlohmann::json& settingsOverrides,
                    const std::vector<std::string>& extraStatements, const std::string& key) {
    std::filesystem::create_directories(path.parent_path());
    platform::sql::SqlConnection con;
    auto r = con.open({path.string(), key, 1024, true});
    if (!r.ok) throw std::runtime_error("cannot create test database: " + r.error);
    for (const auto& s : schema::createStatements(version)) {
        auto x = con.execute(s);
        if (!x.ok) throw std::runtime_error("schema: " + x.error + " in " + s);
    }
    auto row = schema::freshSettingsRow(version);
    // The default argument is a JSON null, not an object, and leaves the fresh row as it is. A key
    // the row lacks becomes a further column of the INSERT.
    if (settingsOverrides.is_object())
        for (auto it = settingsOverrides.begin(); it != settingsOverrides.end(); ++it) row[it.key()] = it.value();
    std::string cols, marks;
    platform::sql::Params params;
    // One pass builds names, marks and values, so the nth ? belongs to the nth column: columns a
    // and b give "a, b" and "?, ?".
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!cols.empty()) cols += ", ", marks += ", ";
        cols += it.key();
        marks += "?";
        params.push_back(it.value());
    }
    auto ins = con.execute("INSERT INTO settings (" + cols + ") VALUES (" + marks + ")", params);
    if (!ins.ok) throw std::runtime_error("settings row: " + ins.error);
    for (const auto& s : extraStatements) {
        auto x = con.execute(s);
        if (!x.ok) throw std::runtime_error("extra statement: " + x.error + " in " + s);
    }
}

std::unique_ptr<platform::sql::SqlConnection> openDirect(const std::filesystem::path& path, const std::string& key) {
    auto con = std::make_unique<platform::sql::SqlConnection>();
    auto r = con->open({path.string(), key, 1024, false});
    if (!r.ok) throw std::runtime_error("cannot open " + path.string() + ": " + r.error);
    return con;
}

TestApp::TestApp() {
    config.appDir = dir.path() / "app";
    config.storageDir = dir.path() / "storage";
    config.setSettings({{"server_url", "http://127.0.0.1:1"}, {"db_key", kTestKey}});
    config.setClock(&clock);
    platform::device::DeviceInfo device;
    device.osText = "Linux 6.1 x86_64";
    device.manufacturer = "TestMaker";
    device.languageCode = "de-DE";
    config.setDevice(device);
    // The checks read the file through connections of their own while the game's is open.
    config.exclusiveDatabase = false;
    db = std::make_unique<DBConnection>(loop, config);
    ctx.loop = &loop;
    ctx.config = &config;
    ctx.db = db.get();
    ctx.rootEvents = &rootEvents;
}

TestApp::~TestApp() {
    // Ends the connection while ctx and rootEvents still exist; by reverse member order they would
    // go before db.
    db.reset();
}

DBConnection::OpenResult TestApp::open() {
    DBConnection::OpenResult result;
    bool done = false;
    db->open([&](const DBConnection::OpenResult& r) {
        result = r;
        done = true;
    });
    // The bound turns an open that never answers into the exception below instead of a hanging
    // test.
    for (int i = 0; i < 1000 && !done; ++i) loop.drain();
    if (!done) throw std::runtime_error("database open never completed");
    return result;
}

}  // namespace velna::testing
