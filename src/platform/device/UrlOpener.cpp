/*
 * Checks a web address and hands it to an opener program as a separate process. openUrl calls
 * isOpenableUrl first, so a refused address starts nothing; success means only that the process
 * started.
 */
#include "platform/device/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform::device {

bool isOpenableUrl(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t rest;
    if (lower.rfind("https://", 0) == 0)
        rest = 8;
    else if (lower.rfind("http://", 0) == 0)
        rest = 7;
    else
        return false;
    if (url.size() <= rest) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool openUrl(const std::string& url, std::string* error) {
    if (!isOpenableUrl(url)) {
        if (error) *error = "only http and https addresses are opened";
        return false;
    }
    const char* opener = std::getenv("VELNA_URL_OPENER");
    std::string program = opener && *opener ? opener : "xdg-open";
    std::string arg = url;
    // argv needs writable strings, hence the local copies program and arg.
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawnp returns the error number itself, so rc, not errno, is given to strerror.
    if (rc != 0) {
        if (error) *error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    // Reap the opener in the background so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace platform::device
