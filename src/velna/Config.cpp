/*
 * Checks and keeps the installation's settings, and derives paths, platform name, ad unit ids and
 * scale factors from them, the device description and the window size. Settings have to be loaded
 * or set before the getters can find anything; a name they cannot use yields an empty text or the
 * caller's fallback, not an error. Time is stricter: now() throws until setClock has supplied a
 * clock, and getNumberOfDay() depends on it.
 */
#include "velna/Config.h"

#include <cmath>
#include <stdexcept>

#include "platform/fs/Paths.h"

namespace velna {

Config::Config() = default;

Config& Config::getInstance() {
    static Config instance;
    return instance;
}

std::optional<std::string> Config::loadSettings(const std::filesystem::path& file) {
    auto text = platform::fs::readFile(file);
    if (!text) return "cannot read the settings file " + file.string();
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check catches together with valid JSON of another shape, such as an array.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return "the settings file " + file.string() + " is not a JSON object";
    for (const char* required : {"server_url", "db_key"}) {
        if (!parsed.contains(required) || !parsed[required].is_string())
            return std::string("the settings file ") + file.string() + " lacks the text \"" + required + "\"";
    }
    // The key is 16 characters whose UTF-8 bytes are the 16-byte key.
    if (parsed["db_key"].get<std::string>().size() != 16)
        return "the database key in " + file.string() + " must be 16 bytes long";
    // Stored only after every check, so a failed load leaves the earlier settings in place.
    m_settings = std::move(parsed);
    return std::nullopt;
}

std::string Config::setting(const std::string& name) const {
    auto it = m_settings.find(name);
    if (it == m_settings.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

int64_t Config::integer(const std::string& name, int64_t fallback) const {
    auto it = m_settings.find(name);
    if (it == m_settings.end()) return fallback;
    // Tested first because is_number_integer() is also true for unsigned numbers, and one above
    // INT64_MAX would turn negative when read as int64_t. A fraction such as 3.0 matches neither
    // test and gives the fallback.
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        return v > static_cast<uint64_t>(INT64_MAX) ? fallback : static_cast<int64_t>(v);
    }
    if (it->is_number_integer()) {
        auto v = it->get<int64_t>();
        return v < 0 ? fallback : v;
    }
    return fallback;
}

std::filesystem::path Config::shippedDatabasePath() const { return appDir / "assets" / "db" / DB_PROD; }

std::filesystem::path Config::workingDatabasePath() const {
    return storageDir / "assets" / "db" / (std::string(DB_ENV) == "prod" ? DB_PROD : DB_DEBUG);
}

std::string Config::osFromPlatformText(const std::string& osText, bool desktop) {
    if (osText.find("Windows") != std::string::npos) return "win";
    if (osText.find("Mac") != std::string::npos) return "win";
    if (osText.find("iPhone") != std::string::npos || osText.find("iPad") != std::string::npos) return "ios";
    // Linux desktops are desktops too and must skip the phone services.
    return desktop ? "win" : "android";
}

std::string Config::os() const { return osFromPlatformText(m_device.osText, m_device.desktop); }

std::string Config::device_string() const { return m_device.manufacturer + " ; " + m_device.osText; }

// The desktop answer "win" matches neither branch, so desktop builds get an empty id.
std::string Config::admobAdunitId() const {
    auto o = os();
    if (o == "ios") return setting("admob_adunit_ios");
    if (o == "android") return setting("admob_adunit_android");
    return {};
}

std::string Config::admobBannerAdunitId() const {
    auto o = os();
    if (o == "ios") return setting("admob_banner_ios");
    if (o == "android") return setting("admob_banner_android");
    return {};
}

void Config::updateMetrics(int width, int height) {
    if (width <= 0 || height <= 0) return;
    stageWidth = width;
    stageHeight = height;
    stageScaleX = static_cast<double>(width) / defaultWidth;
    aspectratio = static_cast<double>(height) / width;
    // Up to the threshold the height scales by itself; taller screens reuse the width's scale so
    // that nothing is stretched. 640 x 1136 has ratio 1.775 and both scales are 1; 640 x 1400 has
    // 2.1875, so this stays 1 instead of about 1.23.
    stageScaleY = aspectratio <= RATIO_THESHOLD ? static_cast<double>(height) / defaultHeight : stageScaleX;
}

// For 1280 x 2800 the ratio is 2.1875 and the scale 2, which gives 80.
double Config::getSafeSpace() const { return aspectratio >= RATIO_THESHOLD ? 40 * stageScaleY : 0; }

std::string Config::capitaliseWords(const std::string& text) {
    std::string out;
    size_t start = 0;
    for (;;) {
        // Two blanks in a row give an empty piece that adds only its blank, so the spacing of the
        // text is kept.
        size_t blank = text.find(' ', start);
        std::string piece = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!piece.empty()) {
            unsigned char c0 = static_cast<unsigned char>(piece[0]);
            if (c0 < 0x80) {
                piece[0] = static_cast<char>(std::toupper(c0));
            } else if (piece.size() >= 2 && c0 == 0xC3) {
                // Latin-1 supplement lower-case letters (ä ö ü à é ...) sit 0x20 above their capitals.
                unsigned char c1 = static_cast<unsigned char>(piece[1]);
                // é is C3 A9 and becomes C3 89, É. B7 is the division sign, not a letter, and BF
                // (ÿ) has its capital outside this block, so both stay.
                if (c1 >= 0xA0 && c1 <= 0xBE && c1 != 0xB7) piece[1] = static_cast<char>(c1 - 0x20);
            }
        }
        out += piece;
        if (blank == std::string::npos) break;
        out += ' ';
        start = blank + 1;
    }
    return out;
}

int64_t Config::now() const {
    if (!m_clock) throw std::logic_error("Config has no clock");
    return m_clock->nowMs();
}

int64_t Config::getNumberOfDay(int64_t dateMs) const {
    // Rounds up: 1 ms ahead counts as 1 day, 25 hours ahead as 2, and 12 hours ago as 0.
    return static_cast<int64_t>(std::ceil(static_cast<double>(dateMs - now()) / 86'400'000.0));
}

}  // namespace velna
