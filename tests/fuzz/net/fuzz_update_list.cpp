// Fuzzes the reader of the update list: any text gives a list of well-formed entries or nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "velna/net/UpdateUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto list = velna::UpdateUtil::parseUpdateList(text);
    if (list) {
        for (const auto& e : *list)
            if (std::isnan(e.app_version)) std::abort();
    }
    return 0;
}
