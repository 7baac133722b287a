// Fuzzes the decoder of the game server's answers: any body gives a value or one of the protocol's
// error codes, never a crash, and Base64 that decodes re-encodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/net/Base64.h"
#include "velna/net/NetworkRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    auto decoded = velna::NetworkRequest::decodeAnswer(body);
    if (decoded.conError != 0 && decoded.conError != velna::NetworkRequest::kNotBase64Json &&
        decoded.conError != velna::NetworkRequest::kUnreadable)
        std::abort();
    if (decoded.conError == 0 && decoded.answer.is_null()) std::abort();
    if (auto bytes = engine::net::Base64::decode(body)) {
        if (engine::net::Base64::decode(engine::net::Base64::encode(*bytes)) != bytes) std::abort();
    }
    return 0;
}
