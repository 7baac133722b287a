// velna-story: the story compiler. Checks the story source, builds the shipped encrypted database
// from it, and writes content updates from two versions of the source. See docs/STORY-FORMAT.md.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "platform/crypto/Crypto.h"
#include "platform/fs/Paths.h"
#include "tools/story/DatabaseWriter.h"
#include "tools/story/StoryLoader.h"
#include "tools/story/StoryValidator.h"
#include "tools/story/UpdateBuilder.h"
#include "velna/net/UpdateSignature.h"

namespace fs = std::filesystem;
using namespace tools::story;

namespace {

// Goes to standard output for help and to standard error after a usage problem. The parser doesn't
// read this text: a new option also needs an entry in optionTakesValue, or run() refuses it as
// unknown.
const char* kUsage = R"(usage:
  velna-story check  --source DIR [--assets DIR]
  velna-story build  --source DIR --config FILE --out FILE [--assets DIR] [--modified "YYYY-MM-DD HH:MM:SS"]
  velna-story update --old DIR --new DIR --version N --out DIR --key FILE [--assets DIR]
                     [--datetime "YYYY-MM-DD HH:MM:SS"] [--restart] [--list FILE]
  velna-story --help

check   reads every .story file under --source and reports problems as file:line.
build   checks, then writes the encrypted database to --out (built aside, renamed into place).
        The database key is the "db_key" of the configuration file given with --config.
update  compares two versions of the story source and writes a content update folder to --out:
        update.json (the description), the entry for app_update.json, and the asset files of new
        pictures and sounds (taken from --assets, the built application's assets/ folder).
        --list adds or replaces the entry in an existing app_update.json.
        --key names the Ed25519 private key (PEM) that signs the update: update.json.sig covers the
        description and the SHA-256 of every file. The game takes only updates signed with the key
        whose public half is its setting "update_public_key" (printed after signing).
--assets DIR   also check that the pictures, sounds, calls, backgrounds and atlases the story names
               exist under DIR; a missing one is an error.
Exit status: 0 success (warnings may be printed), 1 the story or the update has errors, 2 bad usage.
)";

// Takes the current time unless SOURCE_DATE_EPOCH is set, which makes repeated runs stamp the same
// time: 86400 gives "1970-01-02 00:00:00". The result has the form isTimeStamp() accepts, so
// callers check defaults and typed values alike.
std::string utcNow() {
    std::time_t t = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) t = static_cast<std::time_t>(std::atoll(epoch));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// regex_match must cover the whole string, so a date without a time, or one with text after it, is
// refused.
bool isTimeStamp(const std::string& s) {
    static const std::regex form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    return std::regex_match(s, form);
}

// Returns the exit status for bad usage, so run() can report and leave in one statement.
int usage(const std::string& problem) {
    std::cerr << "velna-story: " << problem << "\n\n" << kUsage;
    return 2;
}

// Loads and validates one source folder; prints the diagnostics, under a heading when one is given.
bool loadChecked(const fs::path& source, const std::string& assets, Story& story, const char* heading = nullptr) {
    // Each call starts with fresh diagnostics, so errors in the old source of an update don't
    // count against the new one.
    Diagnostics diag;
    StoryLoader loader(diag);
    // The caller's story is overwritten even when errors follow; use it only if this function
    // returns true.
    story = loader.loadFolder(source);
    // Every check runs, whatever an earlier one found, so one run reports every mistake it can.
    StoryValidator validator(diag);
    validator.validate(story, source.string());
    // An empty assets string means the option was not given, and the asset files are not looked
    // for.
    if (!assets.empty()) validator.checkAssets(story, assets);
    if (heading && !diag.all().empty()) std::cerr << heading << " " << source.string() << ":\n";
    diag.print(std::cerr);
    if (diag.hasErrors())
        std::cerr << source.string() << ": " << diag.errorCount() << (diag.errorCount() == 1 ? " error" : " errors")
                  << "\n";
    return !diag.hasErrors();
}

// Returns an empty string exactly when it fails, with the reason in error. An empty "db_key"
// counts as missing, so the caller only has to test the key.
std::string readKey(const fs::path& config, std::string& error) {
    std::ifstream in(config);
    if (!in) {
        error = config.string() + ": cannot be read";
        return {};
    }
    try {
        auto j = nlohmann::json::parse(in);
        // contains() comes first because operator[] on a non-const object would insert a null
        // entry for an absent name. It is also false when the document is not an object, which
        // then ends in the message below.
        if (j.contains("db_key") && j["db_key"].is_string() && !j["db_key"].get<std::string>().empty())
            return j["db_key"].get<std::string>();
        error = config.string() + ": has no \"db_key\"";
    } catch (const std::exception& e) {
        error = config.string() + ": is no valid JSON: " + e.what();
    }
    return {};
}

}  // namespace

int run(int argc, char** argv) {
    if (argc < 2) return usage("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    // One table serves all commands; the flag says whether the next argument is the option's
    // value.
    static const std::map<std::string, bool> optionTakesValue = {
        {"--source", true},   {"--config", true}, {"--out", true}, {"--assets", true},
        {"--modified", true}, {"--old", true},    {"--new", true}, {"--version", true},
        {"--datetime", true}, {"--list", true},   {"--key", true}, {"--restart", false}};
    std::map<std::string, std::string> opt;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto it = optionTakesValue.find(a);
        if (it == optionTakesValue.end()) return usage("unknown option " + a);
        if (it->second) {
            if (i + 1 >= argc) return usage(a + " needs a value");
            // Takes the next argument whatever it looks like: "--out --restart" makes "--restart"
            // the output path and sets no restart. A repeated option keeps its last value.
            opt[a] = argv[++i];
        } else {
            // The "1" only marks presence; the option is read with count().
            opt[a] = "1";
        }
    }
    // Gives the first absent name in the order listed, or an empty string when all are there. It
    // tests with count() because opt[...] would add the name with an empty value, and it would
    // then pass as given.
    auto need = [&](std::initializer_list<const char*> names) -> std::string {
        for (const char* n : names)
            if (!opt.count(n)) return n;
        return {};
    };

    if (command == "check") {
        if (auto missing = need({"--source"}); !missing.empty()) return usage(missing + " is required");
        Story story;
        return loadChecked(opt["--source"], opt["--assets"], story) ? 0 : 1;
    }

    if (command == "build") {
        if (auto missing = need({"--source", "--config", "--out"}); !missing.empty())
            return usage(missing + " is required");
        std::string modified = opt.count("--modified") ? opt["--modified"] : utcNow();
        if (!isTimeStamp(modified)) return usage("--modified is written YYYY-MM-DD HH:MM:SS");
        std::string error;
        // Read before the story is loaded, so a bad configuration ends the run early.
        std::string key = readKey(opt["--config"], error);
        if (key.empty()) {
            std::cerr << "velna-story: " << error << "\n";
            return 1;
        }
        Story story;
        if (!loadChecked(opt["--source"], opt["--assets"], story)) return 1;
        // write() reports failure through the returned text; empty means success.
        error = DatabaseWriter(key, modified).write(story, opt["--out"]);
        if (!error.empty()) {
            std::cerr << "velna-story: " << error << "\n";
            return 1;
        }
        return 0;
    }

    if (command == "update") {
        if (auto missing = need({"--old", "--new", "--version", "--out", "--key"}); !missing.empty())
            return usage(missing + " is required");
        // At most nine digits, so the largest value, 999999999, fits a 32-bit int and std::stoi
        // below can't overflow. "0" and "007" are refused.
        static const std::regex number(R"([1-9][0-9]{0,8})");
        if (!std::regex_match(opt["--version"], number)) return usage("--version must be a whole number above 0");
        std::string datetime = opt.count("--datetime") ? opt["--datetime"] : utcNow();
        if (!isTimeStamp(datetime)) return usage("--datetime is written YYYY-MM-DD HH:MM:SS");
        auto keyPem = platform::fs::readFile(opt["--key"]);
        // Deriving the public half proves the key usable before any story is loaded; the result is
        // printed after signing.
        auto publicKey = keyPem ? platform::crypto::ed25519PublicKeyOf(*keyPem) : std::nullopt;
        if (!publicKey) {
            std::cerr << "velna-story: " << opt["--key"]
                      << (keyPem
                              ? ": is no Ed25519 private key in PEM form (openssl genpkey -algorithm ed25519)"
                              : ": cannot be read")
                      << "\n";
            return 1;
        }
        Story oldStory, newStory;
        // Both sources are loaded before either result is tested, so one run reports the problems
        // of both. The old one gets no asset check, since --assets belongs to the new version.
        const bool oldOk = loadChecked(opt["--old"], "", oldStory, "old source");
        const bool newOk = loadChecked(opt["--new"], opt["--assets"], newStory, "new source");
        if (!oldOk || !newOk) return 1;

        UpdateBuilder::Options o;
        o.version = std::stoi(opt["--version"]);
        o.datetime = datetime;
        o.restartRequired = opt.count("--restart") > 0;
        // Options that were not given arrive as empty paths, which the builder takes as no asset
        // files and, for listFile, no list entry.
        o.assetsFolder = opt["--assets"];
        o.outFolder = opt["--out"];
        o.listFile = opt["--list"];
        o.signingKeyPem = *keyPem;
        // Must outlive the builder, which keeps a reference to it. build() returns nothing, so its
        // errors are found here.
        Diagnostics diag;
        UpdateBuilder(diag).build(oldStory, newStory, o);
        diag.print(std::cerr);
        if (diag.hasErrors()) return 1;
        std::cout << "signed " << (fs::path(opt["--out"]) / "update.json").string()
                  << "; the game takes it with the setting \"update_public_key\": \""
                  << velna::UpdateSignature::encodePublicKey(*publicKey) << "\"\n";
        return 0;
    }
    // Reached only after the options parsed, so an unknown option is reported before an unknown
    // command.
    return usage("unknown command " + command);
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // Anything unforeseen ends the run with a message instead of an abort; no file is half written.
        std::cerr << "velna-story: " << e.what() << "\n";
        // The same status as for a story with errors; 2 stays reserved for bad usage.
        return 1;
    }
}
