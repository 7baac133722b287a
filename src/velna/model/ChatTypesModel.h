// The chat types: every row of `chat_types` in table order. Exactly one is active at a time; every
// reached node is stamped with the active type's id, so each chat screen shows only its own history.
// Making another type active writes the table and leaves the reload of the app to the caller.
//
// Owns its records; callers get pointers that stay valid for the life of the model.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "velna/model/MainModel.h"

namespace velna {

struct ChatType {
    int64_t id = 0;
    std::string name;
    std::string username_left;
    std::string username_right;
    std::string atlas;
    int64_t active = 0;
    int64_t default_type = 0;
    std::string payload;
    // The colour object: the payload's member `colors`, or the payload itself when it has none.
    nlohmann::json colors = nlohmann::json::object();

    // A colour as a number: "0x" and six hexadecimal digits (red, green, blue); fallback when the key
    // is missing or holds no number.
    uint32_t color(const std::string& key, uint32_t fallback = 0) const;
};

class ChatTypesModel : public MainModel {
public:
    explicit ChatTypesModel(AppContext& app);
    ~ChatTypesModel() override;

    bool loaded() const { return m_loaded; }
    const std::vector<ChatType>& chatTypes() const { return m_types; }

    ChatType* getActiveType();
    ChatType* getTypeById(int64_t id);
    // Id of the active type, or -1 when none is active.
    int64_t activeTypeId();

    // Makes the type with that id the only active one, in memory at once and then in the table (two
    // writes); callback runs after the second write. An id that names no type changes nothing (no
    // type would be active otherwise) but the callback still runs.
    void setTypeActive(int64_t id, std::function<void()> callback = nullptr);

private:
    std::vector<ChatType> m_types;
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
