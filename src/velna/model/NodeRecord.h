// One node of the story graph as the engine holds it: a row of the table `nodes` plus its payload,
// parsed once when the record is loaded or refreshed. The node model owns every record; everybody
// else holds plain pointers, which stay valid for the life of the model (records are never removed).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace velna {

// Node statuses as stored in the table.
namespace status {
inline constexpr const char* kClosed = "closed";
inline constexpr const char* kOpen = "open";
inline constexpr const char* kWaiting = "waiting";
inline constexpr const char* kFinished = "finished";
inline constexpr const char* kChosen = "chosen";
}  // namespace status

struct NodeRecord {
    int64_t id = 0;
    int64_t chapter_id = 1;
    int64_t chat_type_id = -1;
    std::string type;
    std::string payload;
    std::string status = "-1";  // the schema default; treated like "closed"
    int64_t sort = 0;
    int64_t date_start = -1;
    int64_t date_delay = -1;
    int64_t read = 0;
    std::string modified;

    nlohmann::json nodePayload = nlohmann::json::object();

    bool isOpenOrWaiting() const { return status == status::kOpen || status == status::kWaiting; }
    // The record as a row keyed by column name (for tools and the replay of rows).
    nlohmann::json toRow() const;
};

}  // namespace velna
