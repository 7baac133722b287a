// Opens a web address in the desktop's browser. Only http and https addresses are opened; the
// address goes to the opener program as one argument, never through a shell.
#pragma once

#include <string>

namespace platform::device {

// True for an absolute http or https address without blanks or control characters.
bool isOpenableUrl(const std::string& url);

// Starts the opener (xdg-open, or the program named by $VELNA_URL_OPENER) with the address and does
// not wait for it. Returns false with a reason when the address is refused or nothing could start.
bool openUrl(const std::string& url, std::string* error = nullptr);

}  // namespace platform::device
