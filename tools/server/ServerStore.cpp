// Choosing and opening the reference server's store.
#include "ServerStore.h"

#include "PgStore.h"
#include "SqliteStore.h"

namespace velna::server {

std::string storedText(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ServerStore::isPostgresUrl(const std::string& url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::string ServerStore::redactUrl(const std::string& url) {
    // scheme://user:password@host/... : the password goes.
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    auto start = scheme + 3;
    auto at = url.find('@', start);
    auto slash = url.find('/', start);
    std::string out = url;
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        auto colon = url.find(':', start);
        if (colon != std::string::npos && colon < at) out = url.substr(0, colon + 1) + "***" + url.substr(at);
    }
    // ...?password=... in the query as well.
    auto q = out.find('?');
    if (q == std::string::npos) return out;
    std::string query = out.substr(q + 1), result = out.substr(0, q + 1);
    size_t pos = 0;
    bool first = true;
    while (pos <= query.size()) {
        auto amp = query.find('&', pos);
        std::string pair = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        if (pair.rfind("password=", 0) == 0) pair = "password=***";
        result += (first ? "" : "&") + pair;
        first = false;
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    return result;
}

std::unique_ptr<ServerStore> ServerStore::open(const std::filesystem::path& dataDir, const std::string& dbUrl,
                                               std::string& error, int connections) {
    if (!dbUrl.empty()) {
        if (!isPostgresUrl(dbUrl)) {
            error = "the database address must start with postgresql:// (got " + redactUrl(dbUrl) + ")";
            return nullptr;
        }
        auto store = std::make_unique<PgStore>();
        if (auto e = store->open(dbUrl, connections)) {
            error = *e;
            return nullptr;
        }
        return store;
    }
    auto store = std::make_unique<SqliteStore>();
    if (auto e = store->open(dataDir)) {
        error = *e;
        return nullptr;
    }
    return store;
}

}  // namespace velna::server
