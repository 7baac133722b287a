#include "engine/assets/HttpFetcher.h"

namespace engine::assets {

void HttpFetcher::fetch(const std::string& url, Done done) {
    platform::http::HttpRequest request;
    request.url = url;
    // Pictures are held in memory: a promotion picture of a few megabytes at most.
    request.maxBytes = 8 << 20;
    m_http.send(std::move(request), [done = std::move(done)](const platform::http::HttpResponse& response) {
        if (response.failure != platform::http::HttpResponse::Failure::None) {
            done(std::nullopt, response.error.empty() ? "download failed" : response.error);
            return;
        }
        done(std::vector<uint8_t>(response.body.begin(), response.body.end()), {});
    });
}

}  // namespace engine::assets
