// The asset store's fetcher for web addresses over the platform HTTP client (pictures of the
// cross-promotion entries). The client delivers its answers on the main thread, as the store expects.
#pragma once

#include "engine/assets/AssetManager.h"
#include "platform/http/HttpClient.h"

namespace engine::assets {

class HttpFetcher final : public Fetcher {
public:
    explicit HttpFetcher(platform::http::HttpClient& http) : m_http(http) {}
    void fetch(const std::string& url, Done done) override;

private:
    platform::http::HttpClient& m_http;
};

}  // namespace engine::assets
