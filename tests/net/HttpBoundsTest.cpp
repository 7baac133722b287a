// The HTTP client's bounds against a loopback server that misbehaves: one that never answers, one that
// drips its answer, one that sends far more than the cap (announced or not), and one that sends a
// compressed answer nobody asked for. Each transfer ends by its bound, keeps nothing of a body over
// the cap, and leaves no file behind; a large body written to a file is streamed there.
#include <gtest/gtest.h>

#include <thread>

#include "RawServer.h"
#include "platform/crypto/Crypto.h"
#include "platform/fs/Paths.h"
#include "platform/http/HttpClient.h"
#include "support/TestDatabase.h"

using namespace velna::testing;
using platform::http::HttpClient;
using platform::http::HttpRequest;
using platform::http::HttpResponse;

namespace {

HttpResponse fetch(HttpRequest request) {
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    HttpClient client(loop);
    HttpResponse out;
    bool done = false;
    client.send(std::move(request), [&](HttpResponse r) {
        out = std::move(r);
        done = true;
    });
    loop.drain(120'000);
    EXPECT_TRUE(done);
    return out;
}

}  // namespace

TEST(HttpBounds, EveryMisbehavingServerIsCutOffByItsBound) {
    using Mode = RawServer::Mode;
    using Failure = HttpResponse::Failure;
    struct Case {
        const char* name;
        Mode mode;
        int64_t size;
        bool toFile;
        int64_t lowSpeed;  // bytes per second below which one second aborts; 0: only the total timeout
        Failure failure;
        const char* error;  // part of the error text
    };
    const Case cases[] = {
        {"never answers", Mode::Hang, 0, false, 0, Failure::Transfer, "imed out"},
        {"never answers a download", Mode::Hang, 0, true, 0, Failure::Transfer, "imed out"},
        {"never answers, low-speed floor", Mode::Hang, 0, false, 1000, Failure::Transfer, "too slow"},
        {"drips", Mode::Drip, 100'000, false, 1000, Failure::Transfer, "too slow"},
        {"drips into a file", Mode::Drip, 100'000, true, 1000, Failure::Transfer, "too slow"},
        {"drips under the total timeout", Mode::Drip, 100'000, false, 0, Failure::Transfer, "imed out"},
        {"announces too much", Mode::Huge, 5 << 20, false, 0, Failure::TooLarge, "larger than"},
        {"sends too much unannounced", Mode::Unannounced, 5 << 20, false, 0, Failure::TooLarge,
         "larger than"},
        {"sends too much into a file", Mode::Unannounced, 5 << 20, true, 0, Failure::TooLarge, "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.mode, c.size);
        TempDir dir;
        HttpRequest request;
        request.url = server.baseUrl() + "/x";
        request.timeoutMs = 1500;
        request.lowSpeedBytesPerSec = c.lowSpeed;
        request.lowSpeedTimeS = 1;
        request.maxBytes = 1 << 20;
        if (c.toFile) {
            request.writeTo = dir.path() / "sub" / "x.png";
            request.confineTo = dir.path();
        }
        auto r = fetch(request);
        EXPECT_EQ(r.failure, c.failure) << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_TRUE(r.body.empty());
        EXPECT_EQ(server.requests(), 1);
        if (c.toFile) {
            EXPECT_FALSE(std::filesystem::exists(request.writeTo));
            EXPECT_TRUE(!std::filesystem::exists(dir.path() / "sub") ||
                        std::filesystem::is_empty(dir.path() / "sub"))
                << "no partial file is left";
        }
    }
}

TEST(HttpBounds, AsksForNoCompressionAndDoesNotUnpackOne) {
    RawServer server(RawServer::Mode::Gzip);
    HttpRequest request;
    request.url = server.baseUrl() + "/x";
    auto r = fetch(request);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body.size(), 25u) << "the compressed bytes as they came";
    ASSERT_EQ(server.heads().size(), 1u);
    EXPECT_EQ(server.heads()[0].find("Accept-Encoding"), std::string::npos) << server.heads()[0];
}

// With nothing to fetch the worker sleeps until it is given a job: requests that come after a quiet
// spell (the first, and one after another's answer) still go out at once and are answered.
TEST(HttpBounds, RequestsAfterAQuietSpellWakeTheWorker) {
    RawServer server(RawServer::Mode::Gzip);
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    HttpClient client(loop);
    for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker is asleep by now
        bool done = false;
        HttpRequest request;
        request.url = server.baseUrl() + "/x";
        client.send(std::move(request), [&](HttpResponse r) {
            EXPECT_TRUE(r.ok()) << r.error;
            done = true;
        });
        EXPECT_TRUE(loop.drain(20'000)) << "request " << i << " was not answered";
        EXPECT_TRUE(done) << "request " << i;
    }
}

TEST(HttpBounds, ALargeDownloadIsStreamedToItsFileWithItsDigest) {
    const int64_t size = 3 << 20;
    RawServer server(RawServer::Mode::Huge, size);
    TempDir dir;
    HttpRequest request;
    request.url = server.baseUrl() + "/big";
    request.writeTo = dir.path() / "big.bin";
    request.confineTo = dir.path();
    request.maxBytes = size;  // exactly at the cap still passes
    auto r = fetch(request);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(std::filesystem::file_size(request.writeTo), static_cast<uintmax_t>(size));
    EXPECT_EQ(r.sha256, platform::crypto::sha256FileHex(request.writeTo));
    EXPECT_EQ(r.sha256, platform::crypto::sha256Hex(std::string(size, 'v')));
}
