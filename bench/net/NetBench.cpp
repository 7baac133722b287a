// Measures what the server link costs the main thread: sending a burst of 200 events through the
// settings model to the reference server on loopback and taking their answers (the transfers run on
// the HTTP worker; only the posted answers run on the main thread), and decoding 1 000 typical answers.
// Prints the numbers; run it by hand: build/bin/bench_net.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "NetFixture.h"
#include "engine/net/Base64.h"
#include "velna/net/NetworkRequest.h"

using namespace velna;
using namespace velna::testing;
using Clock = std::chrono::steady_clock;

namespace {

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void burst(int events, bool takeOver) {
    TempDir data;
    server::GameServer server(data.path());
    if (auto e = server.start()) {
        std::fprintf(stderr, "server: %s\n", e->c_str());
        return;
    }
    NetApp net(nlohmann::json{{"language", "de"}, {"app_id", "0123456789"}});
    net.setServer(server.baseUrl());

    int answered = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < events; ++i) {
        net.network->sendRequest(
            "devices/saveEvent", {{"kind", "waiting_skipped"}, {"node_id", i}, {"cost", 10}, {"waittime", 360000}},
            [&](const nlohmann::json& answer) {
                ++answered;
                if (takeOver) net.settings->takeOver(answer);
            },
            false, false);
    }
    auto sendTime = Clock::now() - t0;

    // Run the main thread's part only: time spent in posted tasks, not the waiting between them.
    Clock::duration busy{};
    Clock::duration longest{};
    int tasks = 0;
    while (answered < events) {
        auto t = Clock::now();
        bool ran = net.app.loop.runPending();
        auto d = Clock::now() - t;
        if (ran) busy += d, longest = std::max(longest, d), ++tasks;
        else std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    auto wall = Clock::now() - t0;
    net.app.drain();
    std::printf("%s\n  burst of %d events: wall %.1f ms; main thread: sending %.1f us per call, answers %.1f us per answer "
                "(%d passes over the posted answers, longest pass %.1f us)\n",
                takeOver ? "answers taken over by the settings model (7 setting writes each):"
                         : "answers only decoded and delivered:",
                events, us(wall) / 1000, us(sendTime) / events, us(busy) / events, tasks, us(longest));
}

void decode(int answers) {
    nlohmann::json typical = {{"success", true},          {"message", false},     {"skipcosts_multiplier", 10},
                              {"skipcosts_max", 75},      {"reward_fbshare", 60}, {"reward_storelink", 60},
                              {"annecy_active", 0},       {"ads_interval", 0},    {"premium_currency_start", 50}};
    std::vector<std::string> bodies;
    for (int i = 0; i < answers; ++i) {
        typical["ads_interval"] = i;
        bodies.push_back(engine::net::Base64::encode(typical.dump()));
    }
    size_t ok = 0;
    auto t0 = Clock::now();
    for (const auto& b : bodies) ok += NetworkRequest::decodeAnswer(b).conError == 0;
    auto d = Clock::now() - t0;
    std::printf("decode %d typical answers (%zu bytes each): %.2f us per answer (%zu decoded)\n", answers,
                bodies[0].size(), us(d) / answers, ok);
}

}  // namespace

int main() {
    decode(1000);
    burst(200, false);
    burst(200, true);
    return 0;
}
