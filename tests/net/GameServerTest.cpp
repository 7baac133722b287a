// The reference game server on its own: the envelope it accepts and answers, offerwall credits reported
// once, the static updates, its command line, and the program started as a child process. The cases
// that touch the store run once per store (SQLite file, PostgreSQL).
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "NetFixture.h"
#include "ServerCli.h"
#include "ServerRig.h"
#include "StoreCases.h"
#include "engine/net/Base64.h"
#include "engine/net/FormEncoding.h"

using namespace velna;
using namespace velna::testing;
using velna::server::GameServer;
using velna::server::ServerCli;

namespace {

// Drives the game server over real HTTP and, beside it, its command line on the same data folder,
// so that what one side writes is read back through the other. Requests go through a helper that
// wraps JSON in the protocol's envelope and unwraps the answer into a status and a JSON value.
// Commands mostly run inside the test process and are judged by exit code and printed text. The
// last case starts the real executable instead and follows it from its first output line to its
// exit code.
struct Posted {
    int status = 0;
    nlohmann::json answer;
};

// Each JSON value is dumped, Base64-encoded and sent as one form field. A null value leaves its
// field out, which is how a test sends an incomplete envelope, while an empty object is still
// sent.
Posted post(const std::string& url, const std::string& path, const nlohmann::json& user, const nlohmann::json& data) {
    httplib::Client client(url);
    std::vector<std::pair<std::string, std::string>> fields;
    if (!user.is_null()) fields.emplace_back("userdata", engine::net::Base64::encode(user.dump()));
    if (!data.is_null()) fields.emplace_back("data", engine::net::Base64::encode(data.dump()));
    auto res = client.Post(path.c_str(), engine::net::FormEncoding::encode(fields), "application/x-www-form-urlencoded");
    Posted out;
    // Without any HTTP response the status stays 0, so a comparison with a real status fails
    // instead of the test crashing.
    if (!res) return out;
    out.status = res->status;
    // A body that does not decode leaves the answer null, and the status is still reported.
    if (auto d = GameServer::decodeField(res->body)) out.answer = *d;
    return out;
}

nlohmann::json user(const std::string& appId) {
    return {{"env", "prod"}, {"os", "win"}, {"lang", "de"}, {"app_id", appId}};
}

// Returns the exit code and replaces the text in out with standard output followed by error
// output, so a check for a message need not know which stream carried it.
int cli(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::ostringstream o, e;
    int rc = ServerCli::run(args, o, e);
    if (out) *out = o.str() + e.str();
    return rc;
}

class GameServerStores : public OnEachStore {};
INSTANTIATE_TEST_SUITE_P(Stores, GameServerStores, ::testing::ValuesIn(kStoreKinds), storeName);

}  // namespace

TEST_P(GameServerStores, AnswersEveryCallInTheEnvelope) {
    // The configuration given here is what fetchUnserespiele has to hand back further down.
    ServerRig rig(nlohmann::json{{"unserespiele", {{{"id", 4}, {"title_de", "Spiel"}}}}}, db);
    const std::string id = "0a1b2c3d4e";
    auto info = post(rig.url(), "/devices/saveInfo", user(id),
                     {{"app_id", id}, {"os", "win"}, {"language", "de-DE"}, {"device_string", "x"}, {"push_id", ""}});
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.answer["success"], true);
    EXPECT_EQ(info.answer["message"], false);
    for (const char* member : {"skipcosts_multiplier", "skipcosts_max", "reward_fbshare", "reward_storelink",
                               "annecy_active", "ads_interval", "premium_currency_start"})
        EXPECT_TRUE(info.answer.contains(member)) << member;

    auto event = post(rig.url(), "/devices/saveEvent", user(id), {{"kind", "ad_link_clicked"}, {"id", 4}, {"title", "Spiel"}});
    EXPECT_EQ(event.answer["success"], true);
    EXPECT_TRUE(event.answer.contains("premium_currency_start"));
    auto stored = rig.server.store().events();
    // Exactly one event: the saveInfo call before it must not be stored as one.
    ASSERT_EQ(stored.size(), 1u);
    // The kind is kept apart from the other members, so the stored JSON holds only id and title.
    EXPECT_EQ(nlohmann::json::parse(stored[0]["members"].get<std::string>()), (nlohmann::json{{"id", 4}, {"title", "Spiel"}}));

    std::string listing;
    // Only the data folder is passed, so the command has to find the rig's store from the folder
    // alone, whichever kind of store is in use.
    EXPECT_EQ(cli({"events", "--data", rig.dir.path().string()}, &listing), 0);
    // The tabs around the id and the kind pin whole columns. The members are compared as text,
    // which works because nlohmann::json writes object keys in sorted order.
    EXPECT_NE(listing.find("\t" + id + "\tad_link_clicked\t{\"id\":4,\"title\":\"Spiel\"}"), std::string::npos) << listing;

    auto promo = post(rig.url(), "/devices/fetchUnserespiele", user(id), nlohmann::json::object());
    EXPECT_EQ(promo.answer["unserespiele"][0]["title_de"], "Spiel");

    // Refusals and broken envelopes.
    EXPECT_EQ(post(rig.url(), "/devices/saveInfo", user(""), {{"app_id", "not-hex"}}).answer["success"], false);
    // A readable envelope with unusable content is answered with success false, whereas an
    // envelope that cannot be read gets status 400, as the next checks show.
    EXPECT_EQ(post(rig.url(), "/devices/saveEvent", user(id), {{"no_kind", 1}}).answer["success"], false);
    EXPECT_EQ(post(rig.url(), "/devices/saveEvent", nullptr, {{"kind", "x"}}).status, 400);
    httplib::Client client(rig.url());
    // Sent without the helper, which would encode the field properly: the value here is the bare
    // JSON text {} with no Base64 around it.
    EXPECT_EQ(client.Post("/devices/saveEvent", "userdata=%7B%7D", "application/x-www-form-urlencoded")->status, 400);
}

TEST(GameServer, TheDefaultPromotionListServesItsPicturesFromTheDataFolder) {
    ServerRig rig;  // a fresh data folder: the default server.json
    auto promo = post(rig.url(), "/devices/fetchUnserespiele", user("0a1b2c3d4e"), nlohmann::json::object());
    const auto& list = promo.answer["unserespiele"];
    ASSERT_EQ(list.size(), 2u) << promo.answer.dump();
    EXPECT_EQ(list[0]["id"], 1) << "the ids of the records the game ships";
    EXPECT_EQ(list[1]["id"], 2);
    httplib::Client client(rig.url());
    for (const auto& r : list)
        for (const char* kind : {"image", "banner"}) {
            // The kind picks the pair of members, for example image_path and image_name.
            std::string path = r[std::string(kind) + "_path"];
            std::string name = r[std::string(kind) + "_name"];
            EXPECT_EQ(path, rig.url() + "/promo/" + name + ".png") << "relative to the server's own address";
            // The address has been checked by now. Only the download depends on picture files that
            // may be absent where the tests run.
            if (!std::filesystem::exists(GameServer::defaultPromoPictures() / (name + ".png")))
                continue;  // no assets
            // The client already knows host and port, so the server's address is cut off and only
            // the path is requested.
            auto got = client.Get(path.substr(rig.url().size()).c_str());
            ASSERT_TRUE(got);
            EXPECT_EQ(got->status, 200) << path;
            // These four bytes open the PNG signature, so an error page sent with status 200 would
            // not pass.
            EXPECT_EQ(got->body.substr(0, 4), "\x89PNG") << path;
            // The picture must also lie in the data folder itself, not just in the folder of
            // default pictures.
            EXPECT_TRUE(std::filesystem::exists(rig.dir.path() / "promo" / (name + ".png")));
        }

    // An address with a scheme is the operator's and stays as written.
    rig.writeConfig({{"unserespiele", {{{"id", 5}, {"image_path", "https://cdn.example/p.png"}}}}});
    // A true result would mean that the reload failed. The server keeps running, and the next
    // request must already see the new list.
    ASSERT_FALSE(rig.server.reloadConfig());
    promo = post(rig.url(), "/devices/fetchUnserespiele", user("0a1b2c3d4e"), nlohmann::json::object());
    EXPECT_EQ(promo.answer["unserespiele"][0]["image_path"], "https://cdn.example/p.png");
}

TEST_P(GameServerStores, ReportsEveryOfferwallCreditExactlyOnce) {
    ServerRig rig(nullptr, db);
    const std::string id = "00000000ff";
    // The device has to be known before it can be credited; the refusal of an unknown one is
    // checked below.
    post(rig.url(), "/devices/saveInfo", user(id), {{"app_id", id}});
    EXPECT_EQ(cli({"credit", id, "25", "--data", rig.dir.path().string()}), 0);
    EXPECT_EQ(cli({"credit", id, "5", "--data", rig.dir.path().string()}), 0);
    // Another device asks first. It gets 0, and its question must not use up the credits waiting
    // for this one.
    EXPECT_EQ(post(rig.url(), "/annecy/checkForRewards", user("ffffffffff"), nlohmann::json::object()).answer["reward_sum"], 0);
    // Both credits arrive as one sum, 25 + 5 = 30, and this answer marks them as reported, so the
    // same question right after gives 0.
    EXPECT_EQ(post(rig.url(), "/annecy/checkForRewards", user(id), nlohmann::json::object()).answer["reward_sum"], 30);
    EXPECT_EQ(post(rig.url(), "/annecy/checkForRewards", user(id), nlohmann::json::object()).answer["reward_sum"], 0);

    std::string out;
    EXPECT_EQ(cli({"devices", "--data", rig.dir.path().string()}, &out), 0);
    EXPECT_NE(out.find(id), std::string::npos);
    // Listed after the credits were reported: the 30 is still shown, and the column after it has
    // gone to 0.
    EXPECT_NE(out.find("\t30\t0"), std::string::npos) << out;

    // Credits need a known device and a positive whole amount.
    EXPECT_EQ(cli({"credit", "1111111111", "5", "--data", rig.dir.path().string()}, &out), 1);
    EXPECT_NE(out.find("no device"), std::string::npos);
    // A malformed amount is a usage mistake with exit code 2, while the well-formed credit for an
    // unknown device above gives 1. The amount "5x" must not be read as 5.
    EXPECT_EQ(cli({"credit", id, "-5", "--data", rig.dir.path().string()}), 2);
    EXPECT_EQ(cli({"credit", id, "5x", "--data", rig.dir.path().string()}), 2);
}

TEST(GameServer, OffersTheOfferwallPageForADevice) {
    ServerRig rig;
    httplib::Client client(rig.url());
    auto ok = client.Get("/annecy/redirectTo?app_id=0a1b2c3d4e");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_NE(ok->body.find("0a1b2c3d4e"), std::string::npos);
    // The parameter decodes to a script tag. The refusal must not repeat it as markup in its page.
    auto bad = client.Get("/annecy/redirectTo?app_id=%3Cscript%3E");
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(bad->body.find("<script>"), std::string::npos);
}

TEST_P(GameServerStores, PublishesUpdateFoldersAndServesThem) {
    ServerRig rig(nullptr, db);
    TempDir source;
    auto folder = source.path() / "chapter3";
    std::filesystem::create_directories(folder);
    // The version number 7 matters for the rest of the case, since each later publication is
    // measured against the versions already listed.
    nlohmann::json description = {{"app_version", 7},
                                  {"datetime", "2026-02-01 10:00:00"},
                                  {"files", {{{"path", "a.png"}, {"target", "files/a.png"}}}},
                                  {"database", {"DELETE FROM texts WHERE id = 1"}}};
    platform::fs::writeFileAtomic(folder / "update_7.json", description.dump());
    platform::fs::writeFileAtomic(folder / "a.png", "PNG");
    auto data = rig.dir.path().string();
    httplib::Client client(rig.url());
    auto empty = client.Get("/updates/prod/app_update.json");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200) << "a fresh server has published nothing yet";
    EXPECT_EQ(nlohmann::json::parse(empty->body), nlohmann::json::array());

    // No name is given, so the update takes the name of its folder, chapter3, as its path in the
    // list. The restart option becomes restart_required in the entry.
    EXPECT_EQ(cli({"publish", folder.string(), "--data", data, "--restart"}), 0);
    std::string out;
    // The other name rules out a clash of folders as the reason: version 7 is refused because 7 is
    // already published.
    EXPECT_EQ(cli({"publish", folder.string(), "--data", data, "--name", "again"}, &out), 1) << "version not above";
    EXPECT_NE(out.find("not above"), std::string::npos) << out;

    auto list = client.Get("/updates/prod/app_update.json");
    ASSERT_TRUE(list);
    EXPECT_EQ(nlohmann::json::parse(list->body),
              (nlohmann::json{{{"app_version", 7}, {"update_path", "chapter3"}, {"update_config", "update_7.json"},
                               {"restart_required", true}}}));
    // The running server serves the new files without a restart or reload.
    EXPECT_EQ(client.Get("/updates/prod/chapter3/a.png")->body, "PNG");
    EXPECT_EQ(client.Get("/updates/prod/chapter3/update_7.json")->status, 200);
    // The path climbs out of the published folder, and any status other than 200 will do.
    EXPECT_NE(client.Get("/updates/prod/../server.db")->status, 200);

    // What velna-story writes (the description and its list entry beside it) is published as it is;
    // the entry's restart flag is kept.
    auto built = source.path() / "update-8";
    std::filesystem::create_directories(built / "files");
    platform::fs::writeFileAtomic(
        built / "update.json", nlohmann::json{{"app_version", 8}, {"files", nlohmann::json::array()}}.dump());
    // The folder now holds two JSON files, and publishing has to tell the description from the
    // list entry.
    platform::fs::writeFileAtomic(built / "app_update_entry.json",
                                  nlohmann::json{{"app_version", 8},
                                                 {"update_path", "update-8"},
                                                 {"update_config", "update.json"},
                                                 {"restart_required", true}}
                                      .dump());
    // No restart option is passed here, so the true value expected below can only come from the
    // entry file.
    EXPECT_EQ(cli({"publish", built.string(), "--data", data}, &out), 0) << out;
    auto listed = nlohmann::json::parse(client.Get("/updates/prod/app_update.json")->body);
    ASSERT_EQ(listed.size(), 2u);
    // The new entry is appended behind version 7, which stays in the list.
    EXPECT_EQ(listed[1], (nlohmann::json{{"app_version", 8},
                                         {"update_path", "update-8"},
                                         {"update_config", "update.json"},
                                         {"restart_required", true}}));

    // Broken update folders are refused with a reason.
    auto broken = source.path() / "broken";
    std::filesystem::create_directories(broken);
    // Version 8 is already published, so exit code 1 alone would not prove that the path was
    // refused. The message check below settles the reason.
    platform::fs::writeFileAtomic(broken / "u.json",
                                  nlohmann::json{{"app_version", 8}, {"files", {{{"path", "../x"}, {"target", "a"}}}}}.dump());
    EXPECT_EQ(cli({"publish", broken.string(), "--data", data}, &out), 1);
    EXPECT_NE(out.find("leaves the update folder"), std::string::npos) << out;
}

TEST(GameServer, TellsItsNameVersionAndDataFolder) {
    // Parsing without exceptions turns a broken body into a discarded value, and no response gives
    // null, so the checks fail instead of the test aborting.
    auto identity = [](const ServerRig& rig) {
        httplib::Client client(rig.url());
        auto res = client.Get("/identity");
        EXPECT_TRUE(res && res->status == 200);
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    };
    // Declared outside the block so that it outlives the first data folder and can be compared
    // with the id of another one.
    std::string first;
    {
        ServerRig rig;
        auto id = identity(rig);
        EXPECT_EQ(id["name"], "velna-server");
        EXPECT_EQ(id["version"], "1.2.21");
        ASSERT_TRUE(id["data_id"].is_string());
        first = id["data_id"];
        EXPECT_EQ(first.size(), 16u);
        // The id is the folder's own: it lies in server-id, and a later start of the same folder keeps it.
        std::ifstream in(rig.dir.path() / "server-id");
        std::string stored;
        std::getline(in, stored);
        EXPECT_EQ(stored, first);
        // The mask keeps just the nine permission bits, which must equal read and write for the
        // owner, octal 600.
        EXPECT_EQ(std::filesystem::status(rig.dir.path() / "server-id").permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << "only the owner reads the id";
        // The first server lets go of the folder before a second one is started on it.
        rig.server.stop();
        // Built directly instead of through a second rig, because it has to use the same folder.
        server::GameServer again(rig.dir.path());
        ASSERT_FALSE(again.start());
        httplib::Client client(again.baseUrl());
        auto res = client.Get("/identity");
        ASSERT_TRUE(res);
        EXPECT_EQ(nlohmann::json::parse(res->body)["data_id"], first);
        again.stop();
    }
    ServerRig another;
    EXPECT_NE(identity(another)["data_id"], first) << "another data folder, another id";
}

TEST(GameServer, CommandLineHelpAndMistakes) {
    std::string out;
    EXPECT_EQ(cli({"--help"}, &out), 0);
    for (const char* command : {"serve", "credit", "devices", "events", "publish"})
        EXPECT_NE(out.find(command), std::string::npos) << command;
    // Exit code 2 stands for a command line that cannot be understood: no command, an unknown one,
    // an unknown option or a value out of range.
    EXPECT_EQ(cli({}), 2);
    EXPECT_EQ(cli({"frobnicate"}, &out), 2);
    EXPECT_EQ(cli({"serve", "--port", "seventy"}), 2);
    EXPECT_EQ(cli({"devices", "--bogus"}), 2);
    EXPECT_EQ(cli({"serve", "--threads", "0"}), 2);
    TempDir data;
    // The command line itself is well formed, so the unsupported database scheme gives 1, and the
    // message has to name a scheme that is accepted.
    EXPECT_EQ(cli({"serve", "--data", data.path().string(), "--db", "mysql://db/velna"}, &out), 1);
    EXPECT_NE(out.find("postgresql://"), std::string::npos) << out;
}

TEST_P(GameServerStores, RunsAsAProgramOnAFreePortAndStopsOnSigterm) {
    TempDir data;
    // With port 0 the system picks a free port, so the test must learn the address from the
    // program's output.
    std::vector<std::string> args = {VELNA_SERVER_EXE, "serve", "--port", "0", "--data", data.path().string()};
    for (const auto& a : dbArgs()) args.push_back(a);
    const auto [pid, out] = spawnWithOutput(args);
    ASSERT_NE(out, nullptr);
    char line[512] = {};
    // Blocks until the program prints its first line, which also serves as the wait for its start.
    ASSERT_NE(fgets(line, sizeof line, out), nullptr);
    std::string text = line;
    auto at = text.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << text;
    // Takes the address up to the next space. If no space follows, the count is larger than the
    // text and substr takes the rest.
    std::string url = text.substr(at, text.find(' ', at) - at);

    const std::string id = "abcdefabcd";
    auto info = post(url, "/devices/saveInfo", user(id), {{"app_id", id}});
    EXPECT_EQ(info.answer["success"], true);
    kill(pid, SIGTERM);
    int status = 0;
    // Waiting first makes the status valid. WIFEXITED then tells a program that handled the signal
    // and returned from one that the signal killed.
    waitpid(pid, &status, 0);
    // Closed only after the child has ended, since writing to a pipe without a reader would raise
    // SIGPIPE in it.
    fclose(out);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> devices = {"devices", "--data", data.path().string()};
    for (const auto& a : dbArgs()) devices.push_back(a);
    std::string listing;
    // The process is gone by now, so the device can only come from what it stored. The same store
    // options are passed again to reach that store.
    cli(devices, &listing);
    EXPECT_NE(listing.find(id), std::string::npos);
}
