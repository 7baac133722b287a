/*
 * Checks the settings model on three sides: the row it keeps in memory, the columns it writes to
 * the database, and the requests whose answers flow back into the row. A change is visible in
 * memory at once but reaches its column only when the loop runs, so tests drain before they look
 * at the table or count update events. Requests go to a fake sender that keeps each callback, and
 * the test plays the server by calling it. Time-dependent retries run on the manual clock.
 */
#include <gtest/gtest.h>

#include "support/TestDatabase.h"
#include "velna/model/SettingsModel.h"
#include "velna/utils/connection/external/RequestSender.h"

using namespace velna;
using namespace velna::testing;

namespace {

// Records requests and answers them with whatever the test queued.
struct FakeSender : RequestSender {
    struct Sent {
        std::string path;
        nlohmann::json data;
        Callback callback;
    };
    std::vector<Sent> sent;
    // Nothing is answered from here. The request stays pending until the test calls the stored
    // callback, which lets it choose both the answer and the moment.
    void sendRequest(const std::string& path, const nlohmann::json& data, Callback cb, bool, bool) override {
        sent.push_back({path, data, std::move(cb)});
    }
};

struct SettingsFixture : ::testing::Test {
    // The sender is put into the context before the model exists, and the drain completes the
    // first read, so tests begin with a loaded row.
    void start(nlohmann::json overrides = {}) {
        createDatabase(app.shippedPath(), 6, overrides);
        ASSERT_TRUE(app.open().ok);
        app.ctx.con = &sender;
        model = std::make_unique<SettingsModel>(app.ctx);
        app.ctx.settingsModel = model.get();
        app.drain();
        ASSERT_TRUE(model->loaded());
    }
    // Reads the table past the model, which shows what was stored and not what the memory holds.
    // The column must exist, as the result is used without a check.
    nlohmann::json stored(const std::string& column) {
        std::optional<Rows> rows;
        app.db->query("SELECT " + column + " AS v FROM settings", [&](std::optional<Rows> r) { rows = std::move(r); });
        app.drain();
        return (*rows)[0]["v"];
    }
    TestApp app;
    FakeSender sender;
    std::unique_ptr<SettingsModel> model;
};

}  // namespace

TEST_F(SettingsFixture, AnnouncesInitiationAndReadsValues) {
    createDatabase(app.shippedPath(), 6, {{"language", "en"}});
    ASSERT_TRUE(app.open().ok);
    // A model of its own instead of start(), because the test needs the moment before the row is
    // loaded.
    SettingsModel m(app.ctx);
    int initiated = 0;
    auto c = m.addEventListener(MainModel::MODEL_WAS_INITIATED, [&](const nlohmann::json&) { ++initiated; });
    EXPECT_TRUE(m.getSetting("language").is_null()) << "null while the row is not loaded";
    app.drain();
    EXPECT_EQ(initiated, 1);
    EXPECT_EQ(m.getSetting("language"), "en");
    EXPECT_TRUE(m.getSetting("no_such_column").is_null());
    m.reloadSettings();
    app.drain();
    EXPECT_EQ(initiated, 2);
}

TEST_F(SettingsFixture, EachSetSettingWritesItsColumnInCallOrder) {
    start();
    int updates = 0;
    auto c = model->addEventListener(MainModel::MODEL_WAS_UPDATED, [&](const nlohmann::json&) { ++updates; });
    model->setSetting("sound", 0);
    model->setSetting("music", 0);
    model->setSetting("not_a_column", 5);  // in memory only, announced in its turn
    app.drain();
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(stored("sound"), 0);
    EXPECT_EQ(stored("music"), 0);
    EXPECT_EQ(model->getSetting("not_a_column"), 5);
    EXPECT_EQ(stored("version_original"), 3) << "version_original is never written";
}

TEST_F(SettingsFixture, AColumnWhoseWriteFailedIsWrittenAgainWithTheNextChange) {
    start();
    const nlohmann::json before = stored("sound");
    // If the column already held 0, a refused write of 0 could not be told from a successful one.
    ASSERT_NE(before, 0);
    // The trigger fires for an UPDATE that names the sound column and aborts the statement, while
    // updates of other columns still pass.
    app.db->exec(
        "CREATE TRIGGER refuse_sound BEFORE UPDATE OF sound ON settings"
        " BEGIN SELECT RAISE(ABORT, 'no'); END");
    int updates = 0;
    auto c = model->addEventListener(MainModel::MODEL_WAS_UPDATED, [&](const nlohmann::json&) { ++updates; });
    model->setSetting("sound", 0);
    app.drain();
    EXPECT_EQ(updates, 1) << "a failed write is announced too";
    EXPECT_EQ(model->getSetting("sound"), 0) << "the memory keeps the change";
    EXPECT_EQ(stored("sound"), before);

    app.db->exec("DROP TRIGGER refuse_sound");
    model->setSetting("music", 0);
    app.drain();
    EXPECT_EQ(stored("music"), 0);
    EXPECT_EQ(stored("sound"), 0) << "the next write carries the column that was not stored";

    // Written once, the column is not carried any more.
    app.db->exec("UPDATE settings SET sound = 7");
    model->setSetting("music", 1);
    app.drain();
    EXPECT_EQ(stored("sound"), 7);
}

TEST_F(SettingsFixture, LanguageIsSettledOnlyWhenUnset) {
    // Empty, null and "0" count as unset. The device's language then decides: "de-DE" and "de"
    // give "de", while "en-US" and "fr" give "en". A stored "en" stays, even on a German device.
    struct Case {
        nlohmann::json stored;
        std::string deviceLang;
        std::string expected;
    } cases[] = {
        {"", "de-DE", "de"}, {"", "en-US", "en"}, {nullptr, "de", "de"}, {"0", "fr", "en"}, {"en", "de-DE", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump() + " " + c.deviceLang);
        TestApp a;
        createDatabase(a.shippedPath(), 6, {{"language", c.stored}});
        ASSERT_TRUE(a.open().ok);
        auto dev = a.config.device();
        dev.languageCode = c.deviceLang;
        a.config.setDevice(dev);
        SettingsModel m(a.ctx);
        a.drain();
        m.checkLanguage();
        a.drain();
        EXPECT_EQ(m.getSetting("language"), c.expected);
    }
}

TEST_F(SettingsFixture, DelayBonus) {
    start({{"delay_bonus", 1}});
    EXPECT_DOUBLE_EQ(model->getDelayBonus(), 0.9);
    // No drain is needed before the next check, as the bonus is computed from the value in memory.
    model->setSetting("delay_bonus", 0);
    EXPECT_DOUBLE_EQ(model->getDelayBonus(), 1.0);
}

TEST(SettingsAppId, IdIsTenLowerHexCharactersAndReplacementRule) {
    // Time and number are both passed in, so the same pair must give the same id, and a number one
    // higher a different one.
    auto id = SettingsModel::makeAppId(1'767'225'600'123, 4711);
    EXPECT_EQ(id.size(), 10u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(id, SettingsModel::makeAppId(1'767'225'600'123, 4711));
    EXPECT_NE(id, SettingsModel::makeAppId(1'767'225'600'123, 4712));
    EXPECT_EQ(SettingsModel::makeAppId(1'767'225'600'123, 5).size(), 10u) << "odd digit count";
    // A single character is still replaced while "ab" below is kept, so two characters are enough
    // to count as an id.
    for (nlohmann::json bad : {nlohmann::json(nullptr), nlohmann::json("null"), nlohmann::json("x"), nlohmann::json("")})
        EXPECT_TRUE(SettingsModel::appIdNeedsReplacing(bad)) << bad.dump();
    EXPECT_FALSE(SettingsModel::appIdNeedsReplacing("ab"));
}

TEST_F(SettingsFixture, RegistrationReplacesABadIdBeforeSendingAndRetriesOnConnectionErrors) {
    // The id is the four-letter text "null", not an SQL null, and must be recognised as bad all
    // the same.
    start({{"app_id", "null"}, {"push_id", "tok"}});
    model->deviceSaveStart();
    ASSERT_EQ(sender.sent.size(), 1u);
    // A copy, because the retry appends to the vector and may move its elements, which would leave
    // a reference dangling.
    const auto data = sender.sent[0].data;
    EXPECT_EQ(sender.sent[0].path, "devices/saveInfo");
    EXPECT_EQ(data["app_id"].get<std::string>().size(), 10u);
    EXPECT_EQ(data["app_id"], model->getSetting("app_id"));
    EXPECT_EQ(data["os"], "win");
    EXPECT_EQ(data["language"], "de-DE") << "the device's language, not the setting";
    EXPECT_EQ(data["push_id"], "tok");
    EXPECT_EQ(app.ctx.latestAppStart, app.clock.nowMs());

    sender.sent[0].callback({{"con_error", 1}});
    // Stopping one millisecond short and then adding it pins the retry to the exact delay.
    app.advance(SettingsModel::kRegistrationRetryMs - 1);
    EXPECT_EQ(sender.sent.size(), 1u);
    app.advance(1);
    ASSERT_EQ(sender.sent.size(), 2u) << "retried after 300 000 ms";
    EXPECT_EQ(sender.sent[1].data["app_id"], data["app_id"]) << "the id is kept";

    // The server was reached and said no. Unlike a connection error this ends the registration,
    // and the value sent along must not reach the row.
    sender.sent[1].callback({{"success", false}, {"skipcosts_max", 3}});
    app.advance(10 * SettingsModel::kRegistrationRetryMs);
    EXPECT_EQ(sender.sent.size(), 2u) << "a refusal is not retried";
    EXPECT_EQ(model->getSetting("skipcosts_max"), 75) << "and takes nothing over";
}

TEST_F(SettingsFixture, RetryOutlivesAReloadAndGoesToTheNewModel) {
    start({{"app_id", "abcdef0123"}});
    model->deviceSaveStart();
    sender.sent[0].callback({{"con_error", 7}});
    auto fresh = std::make_unique<SettingsModel>(app.ctx);
    // The old model is destroyed while the retry is pending, so the retry has to reach whichever
    // model the context names when it fires.
    model.reset();
    app.ctx.settingsModel = fresh.get();
    // Lets the new model load its row before the retry is due.
    app.drain();
    app.advance(SettingsModel::kRegistrationRetryMs);
    ASSERT_EQ(sender.sent.size(), 2u);
    sender.sent[1].callback({{"success", true}, {"reward_fbshare", 80}});
    EXPECT_EQ(fresh->getSetting("reward_fbshare"), 80);
}

TEST_F(SettingsFixture, StartingBalanceIsGrantedOnceAndAnnounced) {
    start();
    int announced = 0;
    auto c = app.rootEvents.addEventListener("currencyWasUpdated", [&](const nlohmann::json&) { ++announced; });
    model->takeOver({{"success", true}, {"premium_currency_start", 20}, {"skipcosts_multiplier", "12"}});
    // The first answer sets the balance to 20 and premium_currency_init to 1. With that flag set,
    // the 50 offered here is ignored and nothing is announced.
    model->takeOver({{"success", true}, {"premium_currency_start", 50}});
    model->takeOver({{"con_error", 3}});
    app.drain();
    EXPECT_EQ(model->getSetting("premium_currency"), 20);
    EXPECT_EQ(stored("premium_currency"), 20);
    EXPECT_EQ(stored("premium_currency_init"), 1);
    EXPECT_EQ(model->getSetting("skipcosts_multiplier"), "12") << "stored as it came";
    EXPECT_EQ(announced, 1);
}

TEST_F(SettingsFixture, EventsGoToTheirPathAndTheirAnswersAreTakenOver) {
    start();
    model->saveEvent({{"kind", "vote_clicked"}});
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].path, "devices/saveEvent");
    EXPECT_EQ(sender.sent[0].data["kind"], "vote_clicked");
    // The answer to an event is taken over like the answer to a registration, so any event can
    // change settings.
    sender.sent[0].callback({{"success", true}, {"annecy_active", 1}});
    EXPECT_EQ(model->getSetting("annecy_active"), 1);
}
