// libFuzzer target: any bytes as a story source file must give diagnostics, never a crash, a hang or
// an exception out of the loader and the checks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/story/StoryLoader.h"
#include "tools/story/StoryValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tools::story::Diagnostics diag;
    tools::story::StoryLoader loader(diag);
    auto story = loader.loadSources({{"fuzz.story", std::string(reinterpret_cast<const char*>(data), size)}});
    tools::story::StoryValidator(diag).validate(story, "fuzz");
    for (const auto& n : story.nodes) (void)n.payload.dump();
    return 0;
}
