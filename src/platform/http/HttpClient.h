// HTTP transfers for the game: form POSTs to the game server and binary GETs of update files.
//
// Every transfer is bounded: a connect timeout, a total timeout, an abort when the data comes in
// slower than a floor for some seconds, and a cap on the body's size (checked against the announced
// length and again as the bytes arrive). Compressed answers are not asked for, so the cap holds for
// what is kept. Bodies with writeTo are streamed to a temporary file beside it and never held in
// memory.
//
// The client owns one worker thread that drives every transfer through a curl multi handle, so any
// number of transfers run at once and the main thread never waits on the network. Each answer is
// posted back to the main thread through RunLoop::post as soon as its transfer ends, so answers arrive
// in the order they came in. Every transfer holds a WorkToken of the loop until its answer has run, so
// manual-clock runs wait for it. Certificates are always verified; nothing is logged.
//
// The client is owned by whoever makes it (the process in the game, the test otherwise). Destroying it
// aborts the transfers still running; their answers are never delivered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RunLoop.h"

namespace platform::http {

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    std::string body;                  // POST only
    std::string contentType;           // POST only, e.g. application/x-www-form-urlencoded
    std::string caFile;                // extra trusted certificate authority (PEM); empty for the system's
    // When set, a successful body is written atomically to this file on the worker instead of being
    // handed back; the write is refused if the file would not resolve to a place inside confineTo.
    std::filesystem::path writeTo;
    std::filesystem::path confineTo;

    // Bounds; the defaults suit a small answer of the game server.
    int64_t connectTimeoutMs = 10'000;
    int64_t timeoutMs = 30'000;        // the whole transfer
    int64_t lowSpeedBytesPerSec = 64;  // slower than this ...
    int64_t lowSpeedTimeS = 15;        // ... for this long aborts the transfer
    int64_t maxBytes = 1 << 20;        // the largest body taken
};

struct HttpResponse {
    enum class Failure {
        None,      // the server answered with a 2xx status
        Transfer,  // no connection, server unreachable, timeout, a 4xx/5xx status, a broken transfer
        Security,  // refused for security: a certificate that does not verify, TLS problems
        Write,     // writeTo could not be written or lies outside confineTo
        TooLarge,  // the body exceeded maxBytes; nothing of it is kept
    };
    Failure failure = Failure::None;
    long status = 0;       // HTTP status when one arrived
    std::string body;      // empty when written to a file
    std::string sha256;    // of the body written to writeTo (hex), when one was written
    std::string error;     // what went wrong, for tools and tests (never holds the payload)
    bool ok() const { return failure == Failure::None; }
};

class HttpClient {
public:
    using Callback = std::function<void(HttpResponse)>;

    explicit HttpClient(engine::core::RunLoop& loop);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a transfer; never blocks. done runs on the main thread.
    void send(HttpRequest request, Callback done);

    // Transfers started and not yet answered (main-thread view).
    int inFlight() const { return m_inFlight; }

    // True when path (or the folder it would be created in) resolves, links followed, inside root.
    static bool resolvesInside(const std::filesystem::path& path, const std::filesystem::path& root);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    engine::core::RunLoop& m_loop;
    int m_inFlight = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace platform::http
