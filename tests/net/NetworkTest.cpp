// The request dispatcher against a scripted loopback server: the form it posts, every receiving step
// and error code, the loader and popup hooks, the pending list and the order in which answers arrive.
#include <gtest/gtest.h>

#include <optional>

#include "NetFixture.h"
#include "engine/net/Base64.h"
#include "velna/net/NetworkRequest.h"

using namespace velna;
using namespace velna::testing;

namespace {

// Each test starts a scripted server, points a NetApp at it, queues calls with sendRequest and
// runs app.drain() before it looks at what was delivered. Hook calls and answers are gathered in a
// Recorder or in local lambdas, while server.seen() shows what went over the wire. The large table
// sends every case twice through one dispatcher, quiet and then loud, so the callback, popup and
// loader rules are checked side by side. The pending list is also read before drain, while the
// calls are still open.
nlohmann::json decodeField(const std::string& v) {
    auto bytes = engine::net::Base64::decode(v);
    EXPECT_TRUE(bytes) << v;
    return bytes ? nlohmann::json::parse(*bytes) : nlohmann::json();
}

struct Recorder {
    std::vector<nlohmann::json> answers;
    std::vector<std::string> popups;
    int loaderShown = 0, loaderHidden = 0;
    // The hooks and the callback hold a pointer to this Recorder, so it has to stay in place until
    // drain has delivered everything that was sent with it.
    void attach(Network& n) {
        // Key and suffix are joined before they are stored, so a test compares the whole text,
        // such as "con_error_1571 (1521)", and does not notice where the dispatcher splits it.
        n.setHooks({[this] { ++loaderShown; }, [this] { ++loaderHidden; },
                    [this](const std::string& key, const std::string& suffix) { popups.push_back(key + suffix); }});
    }
    RequestSender::Callback callback() {
        return [this](const nlohmann::json& a) { answers.push_back(a); };
    }
};

}  // namespace

TEST(Network, PostsTheUserDataAndDataAsBase64OfJsonInAForm) {
    ScriptedServer server;
    server.script("/devices/saveEvent", {200, answerBody({{"success", true}})});
    NetApp net(nlohmann::json{{"language", "en"}, {"app_id", ""}});
    net.setServer(server.baseUrl());
    // The path is passed without the leading slash that the server's script uses. The non-ASCII
    // name checks that UTF-8 survives JSON, Base64 and the form encoding.
    net.network->sendRequest("devices/saveEvent", {{"kind", "vote_clicked"}, {"name", "Zoë"}}, nullptr, false, false);
    net.network->sendRequest("devices/saveEvent", nullptr, nullptr, false, false);
    net.app.drain();

    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    // The two calls travel side by side: the server may see them in either order.
    const auto& withData = seen[0].params.count("data") ? seen[0] : seen[1];
    // Both choices test seen[0], so the two references name different requests whichever of them
    // arrived first.
    const auto& without = seen[0].params.count("data") ? seen[1] : seen[0];
    EXPECT_EQ(withData.method, "POST");
    EXPECT_EQ(withData.contentType, "application/x-www-form-urlencoded");
    // The whole object is compared, so a member added to userdata fails here too. The lang value
    // comes from the "language" setting.
    nlohmann::json expectedUser = {{"env", "prod"}, {"os", "win"}, {"lang", "en"}, {"app_id", ""}};
    EXPECT_EQ(decodeField(withData.params.at("userdata")), expectedUser) << "before registration app_id is empty";
    EXPECT_EQ(decodeField(withData.params.at("data")), (nlohmann::json{{"kind", "vote_clicked"}, {"name", "Zoë"}}));
    EXPECT_EQ(without.params.count("data"), 0u) << "a call without data sends only userdata";
    EXPECT_EQ(without.params.count("userdata"), 1u);
}

TEST(Network, ReceivingStepsAndErrorCodes) {
    TempDir certDir;
    auto [cert, key] = makeSelfSignedCertificate(certDir.path());
    ScriptedServer plain;
    ScriptedServer tls(cert, key);
    tls.script("/any", {200, answerBody({{"success", true}})});
    int refused = closedPort();

    struct Case {
        const char* name;
        std::string base;  // server address; empty for the plain scripted server
        ScriptedServer::Reply reply;
        // An empty optional means that the callback must not run at all, which differs from
        // running with a JSON null.
        std::optional<nlohmann::json> quietCallback;  // showError false: what the callback gets
        std::optional<nlohmann::json> loudCallback;   // showError true
        std::vector<std::string> loudPopups;
    };
    const nlohmann::json ok = {{"success", true}, {"n", 1}};
    const nlohmann::json refusal = {{"success", false}, {"message", false}};
    const nlohmann::json refusalWithText = {{"success", false}, {"message", "server_busy"}};
    auto err = [](int code) { return nlohmann::json{{"con_error", code}}; };
    // Undecodable or unparsable bodies give 1521, a JSON null 1551, a failed certificate check
    // 1561, and an HTTP error or refused connection 1571. The popup key is con_error_1571 for all
    // of them; the real code stands in the parentheses. A refusal reaches the callback only in a
    // quiet call, and an answer without a success member never does.
    const Case cases[] = {
        {"success", "", {200, answerBody(ok)}, ok, ok, {}},
        {"refusal without message", "", {200, answerBody(refusal)}, refusal, std::nullopt, {}},
        {"refusal with message", "", {200, answerBody(refusalWithText)}, refusalWithText, std::nullopt, {"server_busy"}},
        {"no success member", "", {200, answerBody({{"message", "x"}})}, std::nullopt, std::nullopt, {"x"}},
        {"a JSON array", "", {200, answerBody({1, 2})}, std::nullopt, std::nullopt, {}},
        {"plain JSON body", "", {200, ok.dump()}, err(1521), std::nullopt, {"con_error_1571 (1521)"}},
        {"Base64 of broken JSON", "", {200, engine::net::Base64::encode("{\"success\":")}, err(1521), std::nullopt,
         {"con_error_1571 (1521)"}},
        {"JSON null", "", {200, engine::net::Base64::encode("null")}, err(1551), std::nullopt, {"con_error_1571 (1551)"}},
        {"HTTP 500", "", {500, answerBody(ok)}, err(1571), std::nullopt, {"con_error_1571 (1571)"}},
        {"refused connection", "http://127.0.0.1:" + std::to_string(refused), {}, err(1571), std::nullopt,
         {"con_error_1571 (1571)"}},
        {"certificate that does not verify", tls.baseUrl(), {}, err(1561), std::nullopt, {"con_error_1571 (1561)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases with an address of their own do not contact the plain server, so the reply
        // scripted here has no effect on them.
        plain.script("/any", c.reply);
        NetApp net(nlohmann::json{{"language", "de"}});
        net.setServer(c.base.empty() ? plain.baseUrl() : c.base);
        for (bool loud : {false, true}) {
            Recorder rec;
            rec.attach(*net.network);
            // One flag drives both trailing arguments, so loader and error popup are switched on
            // or off together in this table.
            net.network->sendRequest("any", nlohmann::json::object(), rec.callback(), loud, loud);
            net.app.drain();
            const auto& expected = loud ? c.loudCallback : c.quietCallback;
            if (expected) {
                ASSERT_EQ(rec.answers.size(), 1u) << "loud " << loud;
                EXPECT_EQ(rec.answers[0], *expected);
            } else {
                EXPECT_TRUE(rec.answers.empty()) << "loud " << loud << ": " << nlohmann::json(rec.answers).dump();
            }
            EXPECT_EQ(rec.popups, loud ? c.loudPopups : std::vector<std::string>{}) << "loud " << loud;
            // The loader is shown once per loud call; it is hidden unless the call succeeded (then the
            // callback hides it). Quiet calls never touch it.
            EXPECT_EQ(rec.loaderShown, loud ? 1 : 0);
            // The contains test must come first: reading a missing key of a const json is
            // undefined, and an error answer such as {"con_error": 1571} has no success member. A
            // loud refusal expects no callback, so succeeded is false and the loader must be
            // hidden once.
            bool succeeded = expected && expected->contains("success") && (*expected)["success"] == true;
            EXPECT_EQ(rec.loaderHidden, loud && !succeeded ? 1 : 0) << "loud " << loud;
            EXPECT_TRUE(net.network->pendingPaths().empty());
        }
    }
}

TEST(Network, TrustsAnExtraCertificateAuthorityWhenConfigured) {
    TempDir certDir;
    auto [cert, key] = makeSelfSignedCertificate(certDir.path());
    ScriptedServer tls(cert, key);
    tls.script("/any", {200, answerBody({{"success", true}})});
    NetApp net;
    // The settings are read, changed and written back as a whole, so the other defaults stay as
    // they were.
    auto s = net.app.config.settings();
    s["server_url"] = tls.baseUrl();
    // A self-signed certificate is its own issuer, so the same file serves as the authority.
    // Without this setting such a server ends in 1561, as the table above shows.
    s["server_ca_file"] = cert;
    net.app.config.setSettings(s);
    Recorder rec;
    net.network->sendRequest("any", nullptr, rec.callback(), false, false);
    net.app.drain();
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], (nlohmann::json{{"success", true}}));
}

TEST(Network, KeepsPendingPathsAndDeliversAnswersInArrivalOrder) {
    ScriptedServer server;
    // The third member holds this reply back. It must outlast both fast answers, or the expected
    // order no longer follows.
    server.script("/slow", {200, answerBody({{"success", true}, {"who", "slow"}}), 300});
    server.script("/fast", {200, answerBody({{"success", true}, {"who", "fast"}})});
    NetApp net;
    net.setServer(server.baseUrl());
    std::vector<std::string> order;
    // An answer without "who", such as a connection error, is noted as "?" and so shows up in the
    // order comparison.
    auto cb = [&](const nlohmann::json& a) { order.push_back(a.value("who", "?")); };
    net.network->sendRequest("slow", nullptr, cb, false, false);
    net.network->sendRequest("fast", nullptr, cb, false, false);
    net.network->sendRequest("fast", nullptr, cb, false, false);
    EXPECT_EQ(net.network->pendingPaths(), (std::vector<std::string>{"slow", "fast", "fast"}))
        << "a second call to a pending path is sent too";
    EXPECT_TRUE(net.network->isPending("slow"));
    net.app.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "fast", "slow"}));
    EXPECT_TRUE(net.network->pendingPaths().empty());
    EXPECT_EQ(server.seen().size(), 3u);
}

TEST(Network, AnswersOfADroppedDispatcherAreNeverDelivered) {
    ScriptedServer server;
    server.script("/slow", {200, answerBody({{"success", true}}), 200});
    NetApp net;
    net.setServer(server.baseUrl());
    bool called = false;
    net.network->sendRequest("slow", nullptr, [&](const nlohmann::json&) { called = true; }, false, false);
    // The context's reference is cleared before the dispatcher goes, so nothing reached through
    // the context still points to it.
    net.app.ctx.con = nullptr;
    net.network.reset();
    // The delayed answer comes in during this drain, when its dispatcher no longer exists. The
    // flag outlives the drain, so a wrong delivery would be seen.
    net.app.drain();
    EXPECT_FALSE(called);
}

TEST(Network, WithoutLoaderHooksTheContextsLoadingViewIsUsed) {
    struct Loading : LoadingSink {
        int started = 0, stopped = 0;
        void startLoading() override { ++started; }
        void setLoadingProgress(const std::string&, double) override {}
        void stopLoading() override { ++stopped; }
    } loading;
    ScriptedServer server;
    server.script("/x", {500, ""});
    NetApp net;
    net.setServer(server.baseUrl());
    // No hooks are set in this test, so the counts below can only come from this view.
    net.app.ctx.loading = &loading;
    // The HTTP 500 makes the call fail, so the dispatcher itself has to stop the loader; after a
    // success that would be left to the callback.
    net.network->sendRequest("x", nullptr, nullptr);  // loader and error popup by default
    net.app.drain();
    EXPECT_EQ(loading.started, 1);
    EXPECT_EQ(loading.stopped, 1);
}
