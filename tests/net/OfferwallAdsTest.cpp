// The offerwall reward checks and the cross-promotion list against the reference server: credits
// reach the balance once, the chains of checks and fetches keep their schedule and end with their
// model, and the ads table is replaced only when the server sends an id it does not hold.
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "ServerRig.h"
#include "velna/net/AdsModel.h"
#include "velna/net/AdvertsAds.h"
#include "velna/net/AnnecyModel.h"

using namespace velna;
using namespace velna::testing;

namespace {

// The model tests set up a server and a NetApp first and create the model last, then use drain()
// to let requests finish and advance() to bring the timers forward by the models' own intervals.
// The AnnecyModel tests follow a credit from the server's store through a check into the
// premium_currency setting. The AdsModel tests go through AdsRig, which records events and picture
// calls and reads the ads table from the database. Where a model is dropped, the loop's timer
// count shows whether its chain has ended.
const char* kDevice = "00c0ffee00";

// Names and addresses are derived from the id, and later expectations rely on it: promo(7, ...)
// gives "img7", "ban7" and an address ending in /img7.png. The sizes are texts, not numbers, and
// must come out of the table as texts.
nlohmann::json promo(int id, const std::string& title) {
    std::string n = std::to_string(id);
    return {{"id", id},
            {"title_de", title},
            {"title_en", title + " (en)"},
            {"description_de", "d"},
            {"description_en", "e"},
            {"image_path", "http://127.0.0.1:1/img" + n + ".png"},
            {"image_name", "img" + n},
            {"banner_path", "http://127.0.0.1:1/ban" + n + ".png"},
            {"banner_name", "ban" + n},
            {"image_width", "180"},
            {"image_height", "180"},
            {"link_ios", "https://apps.example/" + n},
            {"link_android", "https://play.example/" + n}};
}

// The local id sets the row order and the db_id is the server's id, which is the one compared with
// a fetched list. The title is placed between the quotes as it stands, so it must not contain an
// apostrophe.
std::string adsRow(int localId, int dbId, const std::string& title) {
    return "INSERT INTO ads (id, db_id, title_de, image_name, banner_name) VALUES (" + std::to_string(localId) + ", " +
           std::to_string(dbId) + ", '" + title + "', 'img" + std::to_string(dbId) + "', 'ban" +
           std::to_string(dbId) + "')";
}

}  // namespace

TEST(AnnecyModel, CreditsEachReportedRewardOnceAndAnnouncesTheBalance) {
    ServerRig rig;
    NetApp net(nlohmann::json{{"language", "de"}, {"app_id", kDevice}, {"premium_currency", 7}});
    net.setServer(rig.url());
    net.settings->deviceSaveStart();  // the server learns the device; the start grant is not given (init 0 -> 50)
    net.app.drain();
    // Registration comes first and the balance is set again afterwards, so the sums below start
    // from a known 7 on both sides.
    net.settings->setSetting("premium_currency", 7);
    net.app.drain();

    std::vector<int64_t> popups;
    int currencyUpdates = 0, initiated = 0;
    // The returned connections are kept in variables for as long as the events are to be counted.
    auto l1 = net.app.rootEvents.addEventListener("currencyWasUpdated", [&](const nlohmann::json&) { ++currencyUpdates; });
    AnnecyModel annecy(net.ctx(), nullptr, [&](int64_t amount) { popups.push_back(amount); });
    // This listener is added after the constructor has returned and still counts one event, so the
    // model must announce itself later, from the loop, and not while it is being built.
    auto l2 = annecy.addEventListener("modelWasInitiated", [&](const nlohmann::json&) { ++initiated; });
    net.app.drain();
    EXPECT_EQ(initiated, 1);

    // The credit exists only on the server at this point; the local balance stays at 7 until a
    // check reports it.
    ASSERT_TRUE(rig.server.store().credit(kDevice, 25, 0));
    net.app.advance(AnnecyModel::kCheckIntervalMs - 1);
    EXPECT_EQ(net.settings->getInt("premium_currency"), 7) << "the first check comes after 60 s";
    // The last millisecond makes the check due: 7 + 25 = 32, with one popup carrying 25 and one
    // currency event.
    net.app.advance(1);
    EXPECT_EQ(net.settings->getInt("premium_currency"), 32);
    EXPECT_EQ(popups, (std::vector<int64_t>{25}));
    EXPECT_EQ(currencyUpdates, 1);
    auto events = rig.server.store().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "annecy_rewarded");
    // The store keeps the event's members as JSON text, so they are parsed before the comparison.
    EXPECT_EQ(nlohmann::json::parse(events[0]["members"].get<std::string>()), (nlohmann::json{{"amount", 25}}));

    // Next minute: nothing new is reported, nothing is added.
    net.app.advance(AnnecyModel::kCheckIntervalMs);
    EXPECT_EQ(net.settings->getInt("premium_currency"), 32);
    EXPECT_EQ(popups.size(), 1u);
    // An empty check must still arrange the next one, or later credits would never be noticed.
    EXPECT_TRUE(annecy.checkPending());
}

TEST(AnnecyModel, AnswersWithoutAUsableSumChangeNothingAndTheChecksGoOn) {
    ScriptedServer server;
    int refused = closedPort();
    struct Case {
        const char* name;
        ScriptedServer::Reply reply;
        bool unreachable;
    };
    // The refusal carries a reward_sum of 5 on purpose: an answer without success must not be
    // credited even if its sum is usable. The negative sum is a text, so it passes through the
    // same conversion as the valid "12" further down.
    const Case cases[] = {
        {"connection error", {}, true},
        {"refusal", {200, answerBody({{"success", false}, {"message", false}, {"reward_sum", 5}})}, false},
        {"no reward_sum", {200, answerBody({{"success", true}})}, false},
        {"zero", {200, answerBody({{"success", true}, {"reward_sum", 0}})}, false},
        {"negative", {200, answerBody({{"success", true}, {"reward_sum", "-4"}})}, false},
        {"not a number", {200, answerBody({{"success", true}, {"reward_sum", "lots"}})}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("/annecy/checkForRewards", c.reply);
        NetApp net(nlohmann::json{{"language", "de"}, {"app_id", kDevice}, {"premium_currency", 3}});
        net.setServer(c.unreachable ? "http://127.0.0.1:" + std::to_string(refused) : server.baseUrl());
        int popups = 0;
        AnnecyModel annecy(net.ctx(), nullptr, [&](int64_t) { ++popups; });
        net.app.drain();
        // Several checks fall into this span, so the test also covers the rounds that follow a bad
        // answer, not just the first.
        net.app.advance(3 * AnnecyModel::kCheckIntervalMs);
        EXPECT_EQ(net.settings->getInt("premium_currency"), 3);
        EXPECT_EQ(popups, 0);
        EXPECT_TRUE(annecy.checkPending()) << "the next check is a minute away";
    }
    // A sum given as a text holding a number counts.
    server.script("/annecy/checkForRewards", {200, answerBody({{"success", true}, {"reward_sum", "12"}})});
    NetApp net(nlohmann::json{{"language", "de"}, {"app_id", kDevice}, {"premium_currency", 3}});
    net.setServer(server.baseUrl());
    // Neither an opener nor a popup function is given here; the credit has to work without them, 3
    // + 12 = 15.
    AnnecyModel annecy(net.ctx());
    net.app.drain();
    net.app.advance(AnnecyModel::kCheckIntervalMs);
    EXPECT_EQ(net.settings->getInt("premium_currency"), 15);
}

TEST(AnnecyModel, ADroppedModelEndsItsChainAndANewOneStartsItsOwn) {
    ServerRig rig;
    NetApp net(nlohmann::json{{"language", "de"}, {"app_id", kDevice}});
    net.setServer(rig.url());
    net.settings->deviceSaveStart();
    net.app.drain();
    // The balance is read after registration, because the server may have granted a starting
    // amount; only the difference matters below.
    int before = static_cast<int>(net.settings->getInt("premium_currency"));
    auto annecy = std::make_unique<AnnecyModel>(net.ctx());
    net.app.drain();
    annecy->checkRewards();  // an answer in flight when the model goes
    // The check is already on its way, so the server may handle it before or after this credit.
    // That is why two end balances are accepted below.
    rig.server.store().credit(kDevice, 10, 0);
    annecy.reset();
    net.app.drain();
    net.app.advance(5 * AnnecyModel::kCheckIntervalMs);
    // No timer may be left: the late answer to the dropped model must not schedule another check.
    EXPECT_EQ(net.app.loop.timerCount(), 0u);

    annecy = std::make_unique<AnnecyModel>(net.ctx());
    net.app.drain();
    net.app.advance(AnnecyModel::kCheckIntervalMs);
    // The credit was reported to the dropped model's check (whose answer was never used) or to the new
    // one: reported once either way, so at most one model ever adds it.
    int after = static_cast<int>(net.settings->getInt("premium_currency"));
    EXPECT_TRUE(after == before || after == before + 10) << after;
    // Exactly one timer is the new model's next check; a second one would mean that the old chain
    // had come back.
    EXPECT_EQ(net.app.loop.timerCount(), 1u);
}

TEST(AnnecyModel, RedirectOpensTheOfferwallOfThisDevice) {
    ServerRig rig;
    NetApp net(nlohmann::json{{"language", "de"}, {"app_id", kDevice}});
    net.setServer(rig.url());
    std::vector<std::string> opened;
    // The opener is replaced by a function that only notes the address, so no browser is started.
    AnnecyModel annecy(net.ctx(), [&](const std::string& url) { opened.push_back(url); });
    annecy.redirectToAnnecy();
    // The address goes to the opener, while the click event travels to the server as a request;
    // the drain lets it arrive before the store is read.
    net.app.drain();
    EXPECT_EQ(opened, (std::vector<std::string>{rig.url() + "/annecy/redirectTo?app_id=" + kDevice}));
    auto events = rig.server.store().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "annecy_clicked");
}

namespace {

// Joins a server offering the given list with an app whose database already holds the given rows.
// Members are built in the order of their declaration, so the server exists before the app is
// given its address. The picture functions hold a pointer to the rig, so it must stay where it was
// built.
struct AdsRig {
    explicit AdsRig(const nlohmann::json& list, const std::vector<std::string>& rows)
        : server(nlohmann::json{{"unserespiele", list}}), net(nlohmann::json{{"language", "de"}}, rows) {
        net.setServer(server.url());
        pictures.load = [this](const std::vector<std::string>& addresses, std::function<void()> done) {
            loads.push_back(addresses);
            // Reporting completion at once lets a reload finish within the same call, with no
            // picture fetched. The test of prepareAds depends on this, since it reads the events
            // without a drain.
            done();
        };
        pictures.remove = [this](const std::string& name) { removed.push_back(name); };
    }
    // Creation is a separate step, so a test can act on the rig beforehand. The listeners are
    // added before the drain, which is early enough to catch modelWasInitiated.
    void make() {
        ads = std::make_unique<AdsModel>(net.ctx(), pictures);
        for (const char* e : {"modelWasInitiated", "adsReloadStarted", "adsReloadFinish"})
            listeners.push_back(ads->addEventListener(e, [this, e](const nlohmann::json&) { events.push_back(e); }));
        net.app.drain();
    }
    void serve(const nlohmann::json& list) {
        server.writeConfig({{"unserespiele", list}});
        // reloadConfig gives a false value when the new file was accepted. A failed assertion
        // leaves only this function; the calling test runs on.
        ASSERT_FALSE(server.server.reloadConfig());
    }
    std::vector<nlohmann::json> table() {
        // The rows are read over a separate connection to the database, so they show what was
        // really written and not what the model holds in memory.
        auto con = openDirect(net.app.workingPath());
        return con->execute("SELECT * FROM ads ORDER BY id").rows;
    }
    ServerRig server;
    NetApp net;
    AdsPictures pictures;
    std::unique_ptr<AdsModel> ads;
    std::vector<engine::core::Connection> listeners;
    std::vector<std::string> events, removed;
    std::vector<std::vector<std::string>> loads;
};

}  // namespace

TEST(AdsModel, TheSameIdsChangeNothing) {
    // Ids 4 and 5 match on both sides while the titles differ, so only a comparison by id leaves
    // the table alone.
    AdsRig rig({promo(4, "Vier"), promo(5, "Fünf")}, {adsRow(1, 4, "Alt"), adsRow(2, 5, "Alt")});
    rig.make();
    EXPECT_EQ(rig.ads->ads().size(), 2u);
    rig.net.app.advance(AdsModel::kFirstFetchMs);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"modelWasInitiated"}));
    EXPECT_EQ(rig.table()[0]["title_de"], "Alt") << "edited records are not taken";
    EXPECT_TRUE(rig.loads.empty());
    EXPECT_TRUE(rig.removed.empty());
    EXPECT_TRUE(rig.ads->fetchPending());
}

TEST(AdsModel, ANewIdReplacesTheTableWithTheReceivedRecordsInOrder) {
    // The table holds 4 and 5, and the server sends 7, 5, 4. The single unknown id 7 is enough to
    // replace all rows, in the order received.
    AdsRig rig({promo(7, "It's new"), promo(5, "Fünf"), promo(4, "Vier")}, {adsRow(1, 4, "Vier"), adsRow(2, 5, "Fünf")});
    rig.make();
    rig.net.app.advance(AdsModel::kFirstFetchMs - 1);
    EXPECT_EQ(rig.events.size(), 1u) << "the first fetch comes after 60 s";
    rig.net.app.advance(1);
    // The replacement is one transaction of the statement queue, which begins after its delay.
    rig.net.app.advance(rig.net.app.db->queue().transactionBeginDelay());
    EXPECT_EQ(rig.events, (std::vector<std::string>{"modelWasInitiated", "adsReloadStarted", "adsReloadFinish"}));
    auto table = rig.table();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0]["db_id"], 7);
    EXPECT_EQ(table[0]["title_de"], "It's new") << "an apostrophe is stored unchanged";
    EXPECT_EQ(table[0]["link_android"], "https://play.example/7");
    EXPECT_EQ(table[0]["image_width"], "180");
    EXPECT_EQ(table[1]["db_id"], 5);
    EXPECT_EQ(table[2]["db_id"], 4);
    EXPECT_EQ(rig.ads->ads().size(), 3u);
    EXPECT_EQ(rig.ads->ads()[0]["db_id"], 7);
    // Picture names are removed for every received record, image before banner, even for 5 and 4,
    // which were in the table before; their pictures are loaded afresh.
    EXPECT_EQ(rig.removed, (std::vector<std::string>{"img7", "ban7", "img5", "ban5", "img4", "ban4"}));
    ASSERT_EQ(rig.loads.size(), 1u);
    // Three records with an image and a banner each give six addresses, requested in one call.
    EXPECT_EQ(rig.loads[0].size(), 6u);
    EXPECT_EQ(rig.loads[0][0], "http://127.0.0.1:1/img7.png");

    // The next fetch is 15 minutes after the answer; a list that only drops a record changes nothing.
    rig.serve(nlohmann::json::array({promo(7, "It's new")}));
    rig.net.app.advance(AdsModel::kFetchIntervalMs);
    EXPECT_EQ(rig.table().size(), 3u);
    EXPECT_EQ(rig.events.size(), 3u);
}

TEST(AdsModel, GetCurrentAdsHonoursTheLimit) {
    AdsRig rig(nlohmann::json::array(), {adsRow(1, 4, "A"), adsRow(2, 5, "B"), adsRow(3, 6, "C")});
    rig.make();
    EXPECT_EQ(rig.ads->getCurrentAds(2).size(), 2u);
    EXPECT_EQ(rig.ads->getCurrentAds(2)[1]["db_id"], 5);
    // Zero and negative limits mean no limit, and a limit above the row count gives all rows.
    EXPECT_EQ(rig.ads->getCurrentAds(-1).size(), 3u);
    EXPECT_EQ(rig.ads->getCurrentAds(0).size(), 3u);
    EXPECT_EQ(rig.ads->getCurrentAds(9).size(), 3u);
    // An empty list from the server changes nothing either.
    rig.net.app.advance(AdsModel::kFirstFetchMs);
    EXPECT_EQ(rig.table().size(), 3u);

    AdsRig one(nlohmann::json::array(), {adsRow(1, 4, "A")});
    one.make();
    EXPECT_EQ(one.ads->getCurrentAds(2).size(), 1u);
    AdsRig none(nlohmann::json::array(), {});
    none.make();
    EXPECT_TRUE(none.ads->getCurrentAds(2).empty());
}

TEST(AdsModel, PrepareAdsLoadsEveryPictureThenAnnouncesTheFinish) {
    AdsRig rig(nlohmann::json::array(), {});
    rig.net.app.drain();
    rig.make();
    rig.ads->prepareAds();
    // With no ads there is nothing to load, yet the load function is still called once with an
    // empty list, and the finish is announced as usual.
    EXPECT_EQ(rig.events.back(), "adsReloadFinish");
    ASSERT_EQ(rig.loads.size(), 1u);
    EXPECT_TRUE(rig.loads[0].empty());
}

TEST(AdsModel, ADroppedModelFetchesNoMore) {
    // json::array keeps a list of one record an array; plain braces around a single json value may
    // yield the value itself, depending on the compiler.
    AdsRig rig(nlohmann::json::array({promo(9, "Neu")}), {});
    rig.make();
    rig.ads.reset();
    // The span covers the first fetch and one more. Id 9 is unknown to the empty table, so any
    // fetch that was still used would leave a row.
    rig.net.app.advance(AdsModel::kFirstFetchMs + AdsModel::kFetchIntervalMs);
    EXPECT_TRUE(rig.table().empty());
    EXPECT_EQ(rig.net.app.loop.timerCount(), 0u);
}

TEST(AdvertsAds, IsUnsupportedOnTheDesktopAndSetsNothingUp) {
    // No context, app or server is given: both flags have to be false on a bare object.
    AdvertsAds ads;
    EXPECT_FALSE(ads.supported());
    EXPECT_FALSE(ads.setUpStarted());
}
