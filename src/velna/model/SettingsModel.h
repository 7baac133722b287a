// The single settings row in memory: hands out and changes its values (every change writes its
// column, and any column whose last write failed), settles the language, registers the device with
// the game server, reports events, and takes over the setting values that the server sends back.
//
// Made anew on every run of the start-up sequence; registration retries are detached timers that go
// through the context to whichever settings model exists when they fire, so they outlive a reload.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Signal.h"
#include "velna/model/MainModel.h"

namespace velna {

class SettingsModel : public MainModel {
public:
    static constexpr int64_t kRegistrationRetryMs = 300'000;

    // Reads the whole table; the first row becomes the in-memory row; then announces
    // "modelWasInitiated".
    explicit SettingsModel(AppContext& app);
    ~SettingsModel() override;

    void reloadSettings();
    const nlohmann::json& settings() const { return m_row; }
    bool loaded() const { return m_loaded; }

    // The column's value; null when the row is not loaded, the name is no column, or the value is null.
    nlohmann::json getSetting(const std::string& name) const;
    // Integer reading of a setting (numbers or texts holding numbers); fallback when unusable.
    int64_t getInt(const std::string& name, int64_t fallback = 0) const;
    std::string getString(const std::string& name) const;

    // Sets the in-memory value, then writes its column (with the columns whose last write failed, so
    // the stored row catches up with the one in memory at the next write that succeeds); announces
    // "modelWasUpdated" when written. A name that is no column of the table changes the memory only,
    // and is announced in its turn all the same.
    void setSetting(const std::string& name, nlohmann::json value);

    // Changes only the in-memory row; for values written by a statement of their own (the version).
    void setLocal(const std::string& name, nlohmann::json value) { m_row[name] = std::move(value); }

    void checkLanguage();
    double getDelayBonus() const;

    void deviceSaveStart();
    void savePushId(const std::string& id);
    void saveEvent(const nlohmann::json& event);
    void startUpdate(std::function<void(const nlohmann::json&)> callback, const nlohmann::json& data,
                     const std::string& path = "devices/saveInfo", bool showLoader = false,
                     bool showError = false);

    // Applies the setting members of a server answer (registration or event).
    void takeOver(const nlohmann::json& answer);
    // After a takeover: the header re-checks whether it shows the currency display.
    engine::core::Signal<> answerTakenOver;

    // The new app id for a registration: MD5 of the digits (time, then a random number) read two at a
    // time as hexadecimal bytes, cut to 10 lower-case hex characters. An odd digit count gets a leading 0.
    static std::string makeAppId(int64_t nowMs, int64_t random);
    static bool appIdNeedsReplacing(const nlohmann::json& appId);

private:
    void read(bool announce);

    nlohmann::json m_row = nlohmann::json::object();
    std::vector<std::string> m_columns;  // columns of the table, as read
    std::set<std::string> m_unwritten;   // columns whose last write failed
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
