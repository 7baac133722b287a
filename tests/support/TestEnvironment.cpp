// Compiled into every test executable: gives each test the folders of this build and quiet, headless
// SDL drivers, whether it is run by ctest or by hand. Values already set in the environment win.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("VELNA_SOURCE_DIR", VELNA_TEST_SOURCE_DIR, 0);
        setenv("VELNA_APP_DIR", VELNA_TEST_APP_DIR, 0);
        setenv("VELNA_BIN_DIR", VELNA_TEST_BIN_DIR, 0);
    }
} const kTestEnvironment;
}  // namespace
