/*
 * Fills the limits of an HTTP request from the settings, falling back to the constants of the
 * header for keys that are not set.
 */
#include "velna/net/TransferLimits.h"

namespace velna {

void TransferLimits::forAnswer(const Config& config, platform::http::HttpRequest& request) {
    request.connectTimeoutMs = config.integer("http_connect_timeout_ms", kConnectTimeoutMs);
    request.timeoutMs = config.integer("http_timeout_ms", kTimeoutMs);
    request.lowSpeedBytesPerSec = config.integer("http_low_speed_bytes", kLowSpeedBytesPerSec);
    request.lowSpeedTimeS = config.integer("http_low_speed_seconds", kLowSpeedTimeS);
    request.maxBytes = config.integer("http_max_answer_bytes", kMaxAnswerBytes);
}

void TransferLimits::forUpdateFile(const Config& config, platform::http::HttpRequest& request) {
    // Sets all five limits first; the two lines after it then replace the total timeout and the
    // size cap, so this call must stay in front.
    forAnswer(config, request);
    request.timeoutMs = config.integer("update_file_timeout_ms", kFileTimeoutMs);
    request.maxBytes = config.integer("update_max_file_bytes", kMaxFileBytes);
}

}  // namespace velna
