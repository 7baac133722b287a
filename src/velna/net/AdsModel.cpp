// The cross-promotion list: its table, its fetches and its replacement on new ids.
#include "velna/net/AdsModel.h"

#include <cmath>
#include <set>

#include "velna/utils/connection/external/RequestSender.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

namespace {

// Names both the table columns and the fields read from a received record. onAnswer walks this
// array once for the INSERT text and once for the parameters, so the order may change but both
// loops must use the same array. db_id is not listed, because it is filled from the field id.
const char* kColumns[] = {"title_de",    "title_en",   "description_de", "description_en", "image_path",
                          "image_name",  "banner_path", "banner_name",   "image_width",    "image_height",
                          "link_ios",    "link_android"};

// Brings an id to one integer form so that server and table values compare equal: 7, 7.0 and "7"
// all give 7, while 7.5, "7a" and "" give nothing. The bound 9e15 lies below 2^53, where a double
// still holds each whole number exactly.
std::optional<int64_t> recordId(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() && std::fabs(v.get<double>()) < 9e15)
        return static_cast<int64_t>(v.get<double>());
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        char* end = nullptr;
        long long n = std::strtoll(s.c_str(), &end, 10);
        if (!s.empty() && *end == '\0') return n;
    }
    return std::nullopt;
}

// Values are stored as they came; objects and lists as their JSON text.
nlohmann::json storable(const nlohmann::json& v) {
    // The replace handler puts substitutes in place of broken UTF-8; with the default handler dump
    // would throw here.
    if (v.is_structured()) return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return v;
}

}  // namespace

AdsModel::AdsModel(AppContext& app, AdsPictures pictures) : MainModel(app), m_pictures(std::move(pictures)) {
    // The first fetch is scheduled only after the table has been read, so that onAnswer compares
    // the received ids with the stored ones. The model announces itself even if the query failed,
    // because read calls its continuation either way.
    read([this] {
        dispatchEvent(MODEL_WAS_INITIATED);
        schedule(kFirstFetchMs);
    });
}

AdsModel::~AdsModel() { *m_alive = false; }

void AdsModel::read(std::function<void()> then) {
    // The callback may run after the model is gone. The model holds the shared pointer and the
    // callback only a weak one, so a failed lock means that this must not be touched.
    std::weak_ptr<bool> alive = m_alive;
    app.db->query("SELECT * FROM ads ORDER BY id ASC", [this, alive, then](std::optional<Rows> rows) {
        if (!alive.lock()) return;
        // A failed query keeps the records already in memory.
        if (rows) m_ads = std::move(*rows);
        then();
    });
}

std::vector<nlohmann::json> AdsModel::getCurrentAds(int limit) const {
    // With 5 records, a limit of 3 gives the first three, and 0, -1, 5 or 9 give all five. The
    // check also keeps the iterator below from running past the end.
    if (limit <= 0 || static_cast<size_t>(limit) >= m_ads.size()) return m_ads;
    return {m_ads.begin(), m_ads.begin() + limit};
}

void AdsModel::prepareAds() {
    std::vector<std::string> addresses;
    for (const auto& ad : m_ads) {
        for (const char* key : {"image_path", "banner_path"}) {
            auto it = ad.find(key);
            if (it != ad.end() && it->is_string() && !it->get<std::string>().empty()) addresses.push_back(*it);
        }
    }
    std::weak_ptr<bool> alive = m_alive;
    auto finish = [this, alive] {
        if (alive.lock()) dispatchEvent(ADS_RELOAD_FINISH);
    };
    // Without a loader the end is announced at once, so listeners that saw the reload start are
    // not left waiting.
    if (m_pictures.load)
        m_pictures.load(addresses, finish);
    else
        finish();
}

void AdsModel::schedule(int64_t ms) {
    std::weak_ptr<bool> alive = m_alive;
    m_timer = app.loop->setTimeout(ms, [this, alive] {
        if (alive.lock()) fetch();
    });
}

void AdsModel::fetch() {
    // Drops the waiting timer when fetch is called directly, so that the scheduled fetch does not
    // run as well.
    m_timer.cancel();
    // Without a connection no answer will come to schedule the next fetch, so it is done here.
    if (!app.con) return schedule(kFetchIntervalMs);
    std::weak_ptr<bool> alive = m_alive;
    // Both flags are false: no loader and no popup for a background call. With showError set,
    // Network would show a failure instead of passing con_error to the callback, and onAnswer
    // would not schedule the next fetch.
    app.con->sendRequest(
        "devices/fetchUnserespiele", nlohmann::json::object(),
        [this, alive](const nlohmann::json& answer) {
            if (alive.lock()) onAnswer(answer);
        },
        false, false);
}

void AdsModel::onAnswer(const nlohmann::json& answer) {
    // Comes before the checks, so that the early returns below, such as the one for a con_error
    // answer, leave the chain running.
    schedule(kFetchIntervalMs);
    if (!answer.is_object() || !answer.contains("unserespiele") || !answer["unserespiele"].is_array()) return;
    const auto& received = answer["unserespiele"];
    std::set<int64_t> known;
    for (const auto& ad : m_ads)
        if (auto id = recordId(ad.value("db_id", nlohmann::json()))) known.insert(*id);
    // With 1, 2 and 3 stored, an answer of 1 and 2 changes nothing, while 1 and 4 replaces the
    // whole table. Changed texts under a known id do not count as new.
    bool somethingNew = false;
    for (const auto& r : received) {
        if (!r.is_object()) continue;
        auto id = recordId(r.value("id", nlohmann::json()));
        if (id && !known.count(*id)) somethingNew = true;
    }
    if (!somethingNew) return;

    dispatchEvent(ADS_RELOAD_STARTED);
    // Must stay ahead of the inserts in the list, or it would delete the new rows too.
    std::vector<Statement> statements{Statement("DELETE FROM ads")};
    std::string insert = "INSERT INTO ads (db_id";
    std::string marks = "?";
    // Adds one name and one mark per column: 12 here plus db_id make 13 of each.
    for (const char* c : kColumns) insert += std::string(", ") + c, marks += ", ?";
    insert += ") VALUES (" + marks + ")";
    for (const auto& r : received) {
        if (!r.is_object()) continue;
        for (const char* key : {"image_name", "banner_name"}) {
            auto it = r.find(key);
            if (it != r.end() && it->is_string() && m_pictures.remove) m_pictures.remove(*it);
        }
        Params params;
        auto id = recordId(r.value("id", nlohmann::json()));
        // A record without a usable id is still stored, with a null db_id. The id goes first,
        // matching the column order of the INSERT.
        params.push_back(id ? nlohmann::json(*id) : nlohmann::json());
        for (const char* c : kColumns) params.push_back(r.contains(c) ? storable(r[c]) : nlohmann::json());
        statements.emplace_back(insert, std::move(params));
    }
    std::weak_ptr<bool> alive = m_alive;
    app.db->transaction(std::move(statements), [this, alive] {
        if (!alive.lock()) return;
        // Reads the rows back before loading pictures, since prepareAds works on m_ads and not on
        // the answer.
        read([this] { prepareAds(); });
    });
}

}  // namespace velna
