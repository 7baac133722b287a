// The bounds of every transfer the game makes, from the settings file (values in it override the
// defaults here): connect timeout, total timeout, low-speed abort and the largest body. Answers of
// the game server and update lists and descriptions are small; update files may be large, are
// streamed to disk and get their own cap and total timeout.
#pragma once

#include <cstdint>

#include "platform/http/HttpClient.h"
#include "velna/Config.h"

namespace velna {

struct TransferLimits {
    static constexpr int64_t kConnectTimeoutMs = 10'000;  // http_connect_timeout_ms
    static constexpr int64_t kTimeoutMs = 30'000;         // http_timeout_ms
    static constexpr int64_t kLowSpeedBytesPerSec = 64;   // http_low_speed_bytes
    static constexpr int64_t kLowSpeedTimeS = 15;         // http_low_speed_seconds
    static constexpr int64_t kMaxAnswerBytes = 1 << 20;   // http_max_answer_bytes
    static constexpr int64_t kMaxFileBytes = 50ll << 20;  // update_max_file_bytes
    static constexpr int64_t kFileTimeoutMs = 600'000;    // update_file_timeout_ms

    // Answers, update lists and descriptions.
    static void forAnswer(const Config& config, platform::http::HttpRequest& request);
    // Update files.
    static void forUpdateFile(const Config& config, platform::http::HttpRequest& request);
};

}  // namespace velna
