/*
 * Turns the command line into one Options value and holds the help text that describes it. The
 * parser walks the arguments once from left to right, setting a flag or taking the following
 * argument as a value, and stops at the first one it cannot accept. Problems come back as text in
 * the error field and not as exceptions, so a caller has to look at that field before using the
 * rest. The help text is a separate literal, so a new or changed option has to be edited in both
 * places.
 */
#include "main/Options.h"

namespace velna::app {

// The arguments must come without the program's name, because element 0 is already matched as an
// option. A repeated option overwrites its earlier value. Asking for help or the version does not
// end the walk, so "--help --bogus" sets both help and error.
Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the current option and moves i onto it, so the loop's own ++i
        // then steps past the value. A missing or empty value sets the error and leaves target
        // unset, which is why the callers that convert text test v first. The value is taken as it
        // stands, even when it begins with dashes: "--config --check" names a file "--check".
        auto value = [&](std::optional<std::filesystem::path>& target) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                o.error = a + " needs a value";
                return;
            }
            target = args[++i];
        };
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--headless" || a == "--driver")
            o.headless = true;
        else if (a == "--offline")
            o.offline = true;
        else if (a == "--recorder")
            o.recorder = true;
        else if (a == "--gl")
            o.gl = true;
        else if (a == "--sound-device")
            o.soundDevice = true;
        else if (a == "--check")
            o.check = true;
        else if (a == "--exit-when-ready")
            o.exitWhenReady = true;
        else if (a == "--window") {
            std::optional<std::filesystem::path> v;
            value(v);
            if (v) {
                auto text = v->string();
                auto x = text.find('x');
                try {
                    // With "800x600" x is 3, so the width is read from "800" and the height from
                    // "600". The throws here join those of stoi (no digits, out of range) in the
                    // one catch below, which gives them all the same message.
                    if (x == std::string::npos) throw std::invalid_argument("no x");
                    o.windowWidth = std::stoi(text.substr(0, x));
                    o.windowHeight = std::stoi(text.substr(x + 1));
                    // Both sizes are already stored when this check fails, so after "50x50" they
                    // hold 50 beside the error.
                    if (o.windowWidth < 100 || o.windowHeight < 100) throw std::invalid_argument("small");
                } catch (const std::exception&) {
                    o.error = "--window needs WIDTHxHEIGHT in pixels (at least 100x100)";
                }
            }
        } else if (a == "--screenshot")
            value(o.screenshot);
        else if (a == "--after") {
            std::optional<std::filesystem::path> v;
            value(v);
            if (v) {
                try {
                    o.screenshotAfterMs = std::stoll(v->string());
                } catch (const std::exception&) {
                    o.error = "--after needs milliseconds";
                }
            }
        }
        else if (a == "--start-time") {
            std::optional<std::filesystem::path> v;
            value(v);
            if (v) {
                try {
                    // A minus sign is accepted here, unlike for the seed, and means a time before
                    // 1970.
                    o.startTime = std::stoll(v->string());
                } catch (const std::exception&) {
                    o.error = "--start-time needs milliseconds since 1970";
                }
            }
        }
        else if (a == "--seed") {
            std::optional<std::filesystem::path> v;
            value(v);
            if (v) {
                const std::string text = v->string();
                try {
                    // stoull alone would take "-1" and wrap it to the largest value, and would
                    // read "12abc" as 12, so anything but digits is refused first. A number too
                    // large for it throws and ends in the same message.
                    if (text.find_first_not_of("0123456789") != std::string::npos) throw std::invalid_argument("digits");
                    o.seed = std::stoull(text);
                } catch (const std::exception&) {
                    o.error = "--seed needs a whole number from 0";
                }
            }
        }
        else if (a == "--data-dir")
            value(o.dataDir);
        else if (a == "--app-dir")
            value(o.appDir);
        else if (a == "--config")
            value(o.configFile);
        else if (a == "--server-url") {
            std::optional<std::filesystem::path> v;
            value(v);
            if (v) {
                auto url = v->string();
                if (!url.starts_with("http://") && !url.starts_with("https://"))
                    o.error = "--server-url needs an address that starts with http:// or https://";
                else
                    o.serverUrl = url;
            }
        }
        else
            o.error = "unknown option " + a;
        // Stopping here keeps the first error from being overwritten by a later one; options read
        // before it keep their values.
        if (!o.error.empty()) break;
    }
    return o;
}

// The defaults named in the text, such as 3000 and 640x1136, are plain characters, so they must be
// changed by hand together with the code that applies them.
std::string usage() {
    return "Usage: velna [options]\n"
           "\n"
           "Starts the game in a window.\n"
           "\n"
           "Options:\n"
           "  --driver          run without a window on a manual clock, reading commands as JSON lines\n"
           "                    on stdin and writing events as JSON lines (see docs/DRIVER.md)\n"
           "  --headless        the same as --driver\n"
           "  --gl              with --driver: draw with an off-screen GL context, so that the\n"
           "                    \"screenshot\" command works\n"
           "  --sound-device    with --driver: play the sounds on SDL's audio device (SDL_AUDIODRIVER)\n"
           "                    as the windowed game does, in real time, instead of silently on the\n"
           "                    manual clock (for measuring a scripted session's memory)\n"
           "  --recorder        with --driver: no drawn views, only the recorder of what they would\n"
           "                    show (faster; taps by name only, no stage points or pictures)\n"
           "  --start-time MS   with --driver: where the manual clock starts (default: now)\n"
           "  --seed N          with --driver: seeds the game's random draws (read delays, text\n"
           "                    pools), so that the same commands give the same run\n"
           "  --offline         send nothing to the game server\n"
           "  --check           open and update the database, print where it lives, and end\n"
           "  --window WxH      window size in pixels (default: the design size fitted to the screen;\n"
           "                    with --driver: the stage size, default 640x1136)\n"
           "  --screenshot FILE save a PNG of the window after a while (see --after) and end\n"
           "  --after MS        with --screenshot: how long to wait before the picture (default 3000)\n"
           "  --exit-when-ready end after the first frame that shows the chat ready (history replayed),\n"
           "                    printing \"ready after N ms\" (from the start of the process) to stdout\n"
           "  --data-dir DIR    storage folder for the game's database and downloads\n"
           "                    (default: $XDG_DATA_HOME/velna or ~/.local/share/velna)\n"
           "  --app-dir DIR     application folder with assets/ and config/ (default: beside the binary)\n"
           "  --config FILE     settings file (default: APP_DIR/config/velna.json, or $VELNA_CONFIG)\n"
           "  --server-url URL  the game server to talk to (default: server_url of the settings file)\n"
           "  --version         print the version and exit\n"
           "  --help            print this help and exit\n";
}

}  // namespace velna::app
