// What the operating system tells about this device: its system text, maker and language code.
#pragma once

#include <string>

namespace platform::device {

struct DeviceInfo {
    std::string osText;        // e.g. "Linux 6.1.0-18-amd64 x86_64"
    std::string manufacturer;  // e.g. "LENOVO"; "unknown" when the system does not say
    std::string languageCode;  // e.g. "de-DE" or "en"; from LC_ALL / LC_MESSAGES / LANG
    bool desktop = true;       // this build always runs on a desktop computer
};

DeviceInfo readDeviceInfo();

// "de_DE.UTF-8" -> "de-DE", "C" / "POSIX" / empty -> "en".
std::string languageFromLocale(const std::string& locale);

}  // namespace platform::device
