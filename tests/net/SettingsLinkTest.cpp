// The settings model's registration, retries, events and takeover over the real dispatcher, against
// the reference server (and a scripted one where an answer must be of a particular kind).
#include <gtest/gtest.h>

#include <set>

#include "NetFixture.h"
#include "ServerRig.h"
#include "engine/net/Base64.h"

using namespace velna;
using namespace velna::testing;

namespace {

nlohmann::json field(const SeenRequest& r, const std::string& name) {
    return nlohmann::json::parse(*engine::net::Base64::decode(r.params.at(name)));
}

}  // namespace

TEST(SettingsLink, RegistrationStoresTheDeviceAndTakesOverTheServersValues) {
    ServerRig rig;
    NetApp net(nlohmann::json{{"language", "de"}, {"app_id", "null"}, {"push_id", "tok-1"}});
    net.setServer(rig.url());
    int currencyUpdates = 0;
    auto listening = net.app.rootEvents.addEventListener("currencyWasUpdated", [&](const nlohmann::json&) { ++currencyUpdates; });

    net.settings->deviceSaveStart();
    net.app.drain();

    auto appId = net.settings->getString("app_id");
    ASSERT_EQ(appId.size(), 10u);
    auto devices = rig.server.store().devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["app_id"], appId);
    EXPECT_EQ(devices[0]["os"], "win");
    EXPECT_EQ(devices[0]["language"], "de-DE") << "the device's language, not the setting";
    EXPECT_EQ(devices[0]["lang"], "de");
    EXPECT_EQ(devices[0]["device_string"], "TestMaker ; Linux 6.1 x86_64");
    EXPECT_EQ(devices[0]["push_id"], "tok-1");
    EXPECT_EQ(net.settings->getInt("premium_currency"), 50);
    EXPECT_EQ(net.settings->getInt("premium_currency_init"), 1);
    EXPECT_EQ(net.settings->getInt("skipcosts_multiplier"), 10);
    EXPECT_EQ(net.settings->getInt("skipcosts_max"), 75);
    EXPECT_EQ(currencyUpdates, 1);

    // A second registration with a new push token is sent too, and the start grant is not paid twice.
    net.settings->setSetting("premium_currency", 3);
    net.settings->savePushId("tok-2");
    net.app.drain();
    EXPECT_EQ(rig.server.store().devices()[0]["push_id"], "tok-2");
    EXPECT_EQ(net.settings->getInt("premium_currency"), 3);
    EXPECT_EQ(currencyUpdates, 1);
}

TEST(SettingsLink, TheRequestOfARegistrationAlreadyCarriesTheNewAppId) {
    ScriptedServer server;
    server.script("/devices/saveInfo", {200, answerBody({{"success", true}})});
    NetApp net(nlohmann::json{{"language", "en"}, {"app_id", "x"}});
    net.setServer(server.baseUrl());
    net.settings->deviceSaveStart();
    net.app.drain();
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    auto user = field(seen[0], "userdata");
    EXPECT_EQ(user["app_id"], net.settings->getString("app_id"));
    EXPECT_EQ(field(seen[0], "data")["app_id"], user["app_id"]);
    EXPECT_EQ(user["app_id"].get<std::string>().size(), 10u);
}

TEST(SettingsLink, ARegistrationThatMeetsAConnectionErrorIsRetriedEvery300000ms) {
    ServerRig rig;
    NetApp net(nlohmann::json{{"language", "de"}});
    net.setServer("http://127.0.0.1:" + std::to_string(closedPort()));
    net.settings->deviceSaveStart();
    net.app.drain();
    EXPECT_TRUE(rig.server.store().devices().empty());
    net.app.advance(SettingsModel::kRegistrationRetryMs);  // fails again: the server is still away
    EXPECT_TRUE(rig.server.store().devices().empty());

    // The server comes back, and a reload replaces the settings model before the next retry: the retry
    // outlives the reload and goes to the new model.
    net.setServer(rig.url());
    net.app.ctx.settingsModel = nullptr;
    net.settings = std::make_unique<SettingsModel>(net.app.ctx);
    net.app.ctx.settingsModel = net.settings.get();
    net.app.drain();
    net.app.advance(SettingsModel::kRegistrationRetryMs - 1);
    EXPECT_TRUE(rig.server.store().devices().empty());
    net.app.advance(1);
    ASSERT_EQ(rig.server.store().devices().size(), 1u);
    EXPECT_EQ(net.settings->getInt("premium_currency"), 50);
    // Answered: no further retries.
    net.app.advance(10 * SettingsModel::kRegistrationRetryMs);
    EXPECT_EQ(net.app.loop.timerCount(), 0u);
}

TEST(SettingsLink, ARefusedRegistrationChangesNothingAndIsNotRetried) {
    ScriptedServer server;
    server.script("/devices/saveInfo",
                  {200, answerBody({{"success", false}, {"message", false}, {"premium_currency_start", 20}})});
    NetApp net(nlohmann::json{{"language", "de"}});
    net.setServer(server.baseUrl());
    net.settings->deviceSaveStart();
    net.app.drain();
    net.app.advance(3 * SettingsModel::kRegistrationRetryMs);
    EXPECT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(net.settings->getInt("premium_currency"), 0);
}

TEST(SettingsLink, EveryEventOfABurstReachesTheServer) {
    ServerRig rig(nlohmann::json{{"settings", {{"skipcosts_max", 90}, {"annecy_active", 1}}}});
    NetApp net(nlohmann::json{{"language", "de"}, {"app_id", "0123456789"}});
    net.setServer(rig.url());
    const int kBurst = 120;
    for (int i = 0; i < kBurst; ++i) net.settings->saveEvent({{"kind", "waiting_skipped"}, {"node_id", i}, {"cost", 10}});
    EXPECT_EQ(net.network->pendingPaths().size(), static_cast<size_t>(kBurst));
    net.app.drain();
    EXPECT_TRUE(net.network->pendingPaths().empty());

    auto events = rig.server.store().events();
    ASSERT_EQ(events.size(), static_cast<size_t>(kBurst));
    std::set<int> ids;
    for (const auto& e : events) {
        EXPECT_EQ(e["kind"], "waiting_skipped");
        EXPECT_EQ(e["app_id"], "0123456789");
        auto members = nlohmann::json::parse(e["members"].get<std::string>());
        EXPECT_EQ(members["cost"], 10);
        ids.insert(members["node_id"].get<int>());
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kBurst));
    // Event answers carry the setting values as well.
    EXPECT_EQ(net.settings->getInt("skipcosts_max"), 90);
    EXPECT_EQ(net.settings->getInt("annecy_active"), 1);
}

TEST(SettingsLink, RegistersOverHttpsOnlyWithACertificateThatVerifies) {
    TempDir certDir;
    auto [cert, key] = makeSelfSignedCertificate(certDir.path());
    TempDir data;
    server::GameServer::Options options;
    options.dataDir = data.path();
    options.certFile = cert;
    options.keyFile = key;
    server::GameServer server(options);
    ASSERT_FALSE(server.start());
    ASSERT_EQ(server.baseUrl().rfind("https://", 0), 0u);

    NetApp net(nlohmann::json{{"language", "de"}});
    net.setServer(server.baseUrl());
    std::vector<nlohmann::json> answers;
    net.network->sendRequest("devices/fetchUnserespiele", nlohmann::json::object(),
                             [&](const nlohmann::json& a) { answers.push_back(a); }, false, false);
    net.app.drain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (nlohmann::json{{"con_error", 1561}})) << "a self-signed certificate is refused";

    auto s = net.app.config.settings();
    s["server_ca_file"] = cert;
    net.app.config.setSettings(s);
    net.settings->deviceSaveStart();
    net.app.drain();
    EXPECT_EQ(server.store().devices().size(), 1u);
    EXPECT_EQ(net.settings->getInt("premium_currency"), 50);
}
