// Fuzzes the reader of update descriptions and the lexical target rule: no crash, and a target the
// rule lets through is never absolute and never climbs out with "..".
#include <cstdint>
#include <cstdlib>
#include <string>

#include "velna/net/UpdateUtil.h"
#include "velna/net/UpdateValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto d = velna::UpdateUtil::parseDescription(text);
    if (!d) return 0;
    for (const auto& f : d->files) {
        if (!velna::UpdateValidator::isPlainTarget(f.target)) continue;
        if (!f.target.empty() && f.target[0] == '/') std::abort();
        if (f.target == ".." || f.target.rfind("../", 0) == 0 || f.target.find("/../") != std::string::npos)
            std::abort();
    }
    return 0;
}
