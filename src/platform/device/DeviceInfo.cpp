/*
 * Collects the system text, maker and language with a fallback for each, so readDeviceInfo has no
 * failure result. It passes the chosen locale variable through languageFromLocale.
 */
#include "platform/device/DeviceInfo.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

namespace platform::device {

std::string languageFromLocale(const std::string& locale) {
    // Without a "." or "@" the search gives npos and the whole string is kept.
    std::string s = locale.substr(0, locale.find_first_of(".@"));
    if (s.empty() || s == "C" || s == "POSIX") return "en";
    for (auto& c : s)
        if (c == '_') c = '-';
    return s;
}

DeviceInfo readDeviceInfo() {
    DeviceInfo info;
    utsname u{};
    if (uname(&u) == 0)
        info.osText = std::string(u.sysname) + " " + u.release + " " + u.machine;
    else
        info.osText = "Linux";
    // If this file is missing, getline leaves the maker empty and "unknown" is used below.
    std::ifstream vendor("/sys/class/dmi/id/sys_vendor");
    std::getline(vendor, info.manufacturer);
    while (!info.manufacturer.empty() && std::isspace(static_cast<unsigned char>(info.manufacturer.back())))
        info.manufacturer.pop_back();
    if (info.manufacturer.empty()) info.manufacturer = "unknown";
    std::string locale;
    // The first variable that is set and not empty wins, in this order.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    info.languageCode = languageFromLocale(locale);
    return info;
}

}  // namespace platform::device
