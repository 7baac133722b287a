// The game's fixed constants, its settings file and the screen metrics every view places itself by.
//
// One Config exists per process (getInstance()); the stage fills the metrics on every resize. Values
// that differ between installations (server address, database key, store and web addresses, ad and
// push identifiers) come from the settings file shipped in the application folder, never from code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "platform/device/DeviceInfo.h"

namespace velna {

class Config {
public:
    static constexpr int VERSION = 6;
    static constexpr const char* ENV = "prod";
    static constexpr const char* DB_ENV = "prod";
    static constexpr const char* DB_PROD = "VelnaDB.db";
    static constexpr const char* DB_DEBUG = "VelnaDBDebug.db";
    static constexpr double WAITING_MULTIPLIER = 0.2;
    static constexpr double RATIO_THESHOLD = 1.9;
    static constexpr int defaultWidth = 640;
    static constexpr int defaultHeight = 1136;
    static constexpr const char* PACKAGE_VERSION = "1.2.21";

    Config();

    static Config& getInstance();

    // Reads the settings file. Returns an error message, or nothing on success. A missing key or a
    // database key that is not 16 characters long is an error: the game cannot run without them.
    std::optional<std::string> loadSettings(const std::filesystem::path& file);
    void setSettings(nlohmann::json settings) { m_settings = std::move(settings); }
    const nlohmann::json& settings() const { return m_settings; }
    std::string setting(const std::string& name) const;
    // A whole-number setting of at least 0; fallback when it is missing or anything else.
    int64_t integer(const std::string& name, int64_t fallback) const;

    void setClock(const engine::core::Clock* clock) { m_clock = clock; }
    void setDevice(platform::device::DeviceInfo device) { m_device = std::move(device); }
    const platform::device::DeviceInfo& device() const { return m_device; }

    // Folders: read-only application folder and private storage folder.
    std::filesystem::path appDir;
    std::filesystem::path storageDir;
    std::filesystem::path shippedDatabasePath() const;
    std::filesystem::path workingDatabasePath() const;
    // False lets the working database skip its syncs to the disk (SQLite's synchronous = OFF): only for
    // throwaway copies in a temporary folder (the story simulator), never for a player's game.
    bool durableDatabase = true;
    // True: the game's connection keeps the working database's lock from its first read until it
    // closes, so a second process cannot open the file meanwhile. False leaves the file readable and
    // writable beside the game (tests check what it wrote through connections of their own).
    bool exclusiveDatabase = true;

    std::string os() const;
    std::string device_string() const;
    std::string device_lang() const { return m_device.languageCode; }
    std::string url() const { return setting("server_url"); }
    std::string dbKey() const { return setting("db_key"); }
    std::string admobAdunitId() const;
    std::string admobBannerAdunitId() const;

    // Screen metrics.
    int stageWidth = 640;
    int stageHeight = 960;
    double aspectratio = 1;
    double stageScaleX = 1;
    double stageScaleY = 1;
    void updateMetrics(int width, int height);
    double getSafeSpace() const;

    static std::string capitaliseWords(const std::string& text);
    int64_t getNumberOfDay(int64_t dateMs) const;
    int64_t now() const;

    // The operating-system rule, exposed for tests: desktop builds always count as "win".
    static std::string osFromPlatformText(const std::string& osText, bool desktop);

private:
    nlohmann::json m_settings = nlohmann::json::object();
    const engine::core::Clock* m_clock = nullptr;
    platform::device::DeviceInfo m_device;
};

}  // namespace velna
