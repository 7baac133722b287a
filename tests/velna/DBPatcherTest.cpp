/*
 * Runs the patcher on real databases created at a chosen version and checks the rows it leaves,
 * the progress messages it sends and how often it calls back. A PatchRun creates the database,
 * opens it, loads the settings row, builds the patcher and moves the clock on until the
 * transactions are through. The tests then compare the recorded messages and counters, and read
 * the tables with plain SQL to see what was really stored. A second launch on the same database
 * shows what carries over from one run to the next.
 */
#include <gtest/gtest.h>

#include "support/TestDatabase.h"
#include "velna/DBPatcher.h"
#include "velna/model/SettingsModel.h"

using namespace velna;
using namespace velna::testing;

namespace {

struct RecordingLoading : LoadingSink {
    std::vector<std::string> log;
    bool shown = false;
    void startLoading() override { shown = true; }
    void setLoadingProgress(const std::string& text, double) override { log.push_back(text); }
    // Hiding leaves a marker in the same log as the messages, so one comparison also proves that
    // the view was closed, and closed last.
    void stopLoading() override {
        shown = false;
        log.push_back("<hidden>");
    }
};

// Members are destroyed in reverse order, so the patcher and the settings model go before the app
// whose context they were given.
struct PatchRun {
    TestApp app;
    RecordingLoading loading;
    std::unique_ptr<SettingsModel> settings;
    std::unique_ptr<DBPatcher> patcher;
    int callbacks = 0;
    int settingsReads = 0;
    engine::core::Connection readCounter;

    // The layout is clamped to 1 to 6 while the row keeps the number asked for: 0 becomes layout 1
    // with version 0, and 12 becomes layout 6 with version 12.
    void start(int version, nlohmann::json overrides = {}, std::vector<std::string> extra = {}) {
        overrides["version"] = version;
        createDatabase(app.shippedPath(), std::clamp(version, 1, 6), overrides, extra);
        launch();
    }
    // A failed assertion in here returns from this function only; the test that called it runs on.
    void launch() {
        ASSERT_TRUE(app.open().ok);
        app.ctx.loading = &loading;
        settings = std::make_unique<SettingsModel>(app.ctx);
        app.ctx.settingsModel = settings.get();
        // The first read of the row must finish before the listener below is attached, so that
        // settingsReads counts only the reads that come later.
        app.drain();
        readCounter = settings->addEventListener(MainModel::MODEL_WAS_INITIATED,
                                                 [this](const nlohmann::json&) { ++settingsReads; });
        patcher = std::make_unique<DBPatcher>(app.ctx, [this] { ++callbacks; });
        app.advance(10'000);  // passes every transaction's begin delay
    }
    // Keeps the database as the previous run left it, because createDatabase is not called again.
    // The users of the connection are destroyed before the connection itself. Callbacks and
    // messages start from nothing, while settingsReads runs on.
    void relaunch() {
        patcher.reset();
        settings.reset();
        app.db.reset();
        app.db = std::make_unique<DBConnection>(app.loop, app.config);
        app.ctx.db = app.db.get();
        callbacks = 0;
        loading.log.clear();
        launch();
    }
    // The callback writes into a local variable, so the loop is drained before returning. Without
    // a result the value is null instead of an array of rows.
    nlohmann::json query(const std::string& sql) {
        std::optional<Rows> rows;
        app.db->query(sql, [&](std::optional<Rows> r) { rows = std::move(r); });
        app.drain();
        return rows ? nlohmann::json(*rows) : nlohmann::json(nullptr);
    }
};

}  // namespace

TEST(DBPatcher, VersionThreeGetsFourFiveAndSixThenRereadsTheSettings) {
    PatchRun run;
    run.start(3, {{"language", "de"}});
    EXPECT_EQ(run.callbacks, 1);
    EXPECT_EQ(run.loading.log, (std::vector<std::string>{"Update wird ausgeführt (4/6)...",
                                                         "Update wird ausgeführt (5/6)...",
                                                         "Update wird ausgeführt (6/6)...", "<hidden>"}));
    EXPECT_EQ(run.settingsReads, 1) << "the row is read again before calling back";
    EXPECT_EQ(run.settings->getSetting("version"), 6);
    EXPECT_EQ(run.settings->getSetting("reward_fbshare"), 60);
    EXPECT_EQ(run.settings->getSetting("version_original"), 3);
    EXPECT_EQ(run.settings->getSetting("ads_start"), 0);
    EXPECT_EQ(run.query("SELECT count(*) AS n FROM ads")[0]["n"], 2);
    EXPECT_EQ(run.query("SELECT language FROM texts WHERE identifier = 'Unsere Apps (Ads)' ORDER BY language"),
              nlohmann::json::parse(R"([{"language":"de"},{"language":"en"}])"));
    EXPECT_EQ(run.query("SELECT identifier FROM texts WHERE id = 11944")[0]["identifier"], "fb_share_title");
}

TEST(DBPatcher, VersionOnePassesTwoWithoutStatementsThenGetsTheRest) {
    PatchRun run;
    // The two extra rows give the patches old data to change: a text that has to be replaced and a
    // chat type whose payload has no colors yet.
    run.start(1, {{"language", "en"}},
              {"INSERT INTO texts (id, identifier, language, text) VALUES (229, 'busy', 'de', 'alt')",
               "INSERT INTO chat_types (id, name, active, default_type, payload) VALUES (1, 'velna', 1, 1, '{}')"});
    EXPECT_EQ(run.callbacks, 1);
    // Five messages for patches 2 to 6 plus the hidden marker make six entries, so index 4 is the
    // last patch.
    ASSERT_EQ(run.loading.log.size(), 6u);
    EXPECT_EQ(run.loading.log[0], "Applying patch (2/6)...");
    EXPECT_EQ(run.loading.log[4], "Applying patch (6/6)...");
    EXPECT_EQ(run.settings->getSetting("skipcosts_max"), 75);
    EXPECT_EQ(run.settings->getSetting("skipcosts_multiplier"), 10);
    EXPECT_NE(run.query("SELECT text FROM texts WHERE id = 229")[0]["text"], "alt");
    // The column holds JSON as text, so it has to be parsed a second time.
    auto payload = nlohmann::json::parse(run.query("SELECT payload FROM chat_types WHERE id = 1")[0]["payload"].get<std::string>());
    EXPECT_TRUE(payload["colors"].contains("message_left"));
    EXPECT_EQ(run.query("SELECT count(*) AS n FROM texts WHERE id BETWEEN 11915 AND 11926")[0]["n"], 12);
    EXPECT_FALSE(run.query("SELECT modified FROM texts WHERE id = 11915")[0]["modified"].is_null());
}

TEST(DBPatcher, CurrentOrNewerDatabasesAreNotTouched) {
    // 6 is the last patch, while 7 and 12 lie above it; the clamp builds all three on layout 6.
    for (int version : {6, 7, 12}) {
        SCOPED_TRACE(version);
        PatchRun run;
        run.start(version);
        EXPECT_EQ(run.callbacks, 1);
        EXPECT_TRUE(run.loading.log.empty()) << "no loading view for a current database";
        EXPECT_EQ(run.settings->getSetting("version"), version);
        EXPECT_EQ(run.settingsReads, 0);
    }
}

TEST(DBPatcher, MessagesFollowTheDeviceWhenTheLanguageIsUnset) {
    for (auto [lang, expected] : {std::pair{"", "Update wird ausgeführt (6/6)..."}, std::pair{"en", "Applying patch (6/6)..."}}) {
        PatchRun run;  // the test device speaks German
        // From version 5 only one patch is left, so the first message is already 6/6.
        run.start(5, {{"language", lang}});
        ASSERT_FALSE(run.loading.log.empty());
        EXPECT_EQ(run.loading.log[0], expected);
    }
}

TEST(DBPatcher, AFailingPatchIsRolledBackAndStaysAtItsMessageAcrossLaunches) {
    PatchRun run;
    // A version-3 database that already has one of patch 4's columns: its ALTER fails.
    run.start(3, {{"language", "en"}}, {"ALTER TABLE settings ADD COLUMN storelink_rewarded INTEGER DEFAULT 0"});
    // No callback and a loading view that is still up mean that the start does not go on after a
    // failed patch.
    EXPECT_EQ(run.callbacks, 0);
    EXPECT_EQ(run.loading.log, (std::vector<std::string>{"Applying patch (4/6)..."}));
    EXPECT_TRUE(run.loading.shown);
    EXPECT_EQ(run.query("SELECT version FROM settings")[0]["version"], 3);
    EXPECT_TRUE(run.query("SELECT name FROM sqlite_master WHERE name = 'ads'").empty()) << "nothing of patch 4 stays";

    run.relaunch();
    EXPECT_EQ(run.callbacks, 0);
    // The log was cleared by the relaunch, so this single entry comes from a second attempt at
    // patch 4.
    EXPECT_EQ(run.loading.log, (std::vector<std::string>{"Applying patch (4/6)..."}));
}

TEST(DBPatcher, UnsetVersionIsLeftAsItIs) {
    PatchRun run;
    run.start(0);
    EXPECT_EQ(run.callbacks, 1);
    EXPECT_EQ(run.loading.log.back(), "<hidden>");
    EXPECT_EQ(run.query("SELECT version FROM settings")[0]["version"], 0);
}

TEST(DBPatcher, EveryPatchIsAppliedOncePerDatabase) {
    PatchRun run;
    run.start(4);
    ASSERT_EQ(run.callbacks, 1);
    run.relaunch();
    // The counter was set back by the relaunch, so this call belongs to the second launch, which
    // found nothing to patch.
    EXPECT_EQ(run.callbacks, 1);
    EXPECT_TRUE(run.loading.log.empty());
    EXPECT_EQ(run.query("SELECT count(*) AS n FROM texts WHERE identifier = 'Unsere Apps (Ads)'")[0]["n"], 2);
}
