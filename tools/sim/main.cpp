// velna-sim: plays a story database headless and reports what a writer needs to know. Exit status 0
// when every run reached the end of the story, 1 on a dead end or an engine error, 2 on bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/sim/Simulator.h"

namespace {

const char* kUsage =
    "usage: velna-sim [options]\n"
    "  --db FILE              story database (default: $VELNA_APP_DIR/assets/db/VelnaDB.db)\n"
    "  --key KEY              its key (default: db_key of $VELNA_APP_DIR/config/velna.json)\n"
    "  --config FILE          settings file to take the key from\n"
    "  --seed N               seed of the first run (default 1)\n"
    "  --runs N               number of runs, seeds N, N+1, ... (default 1)\n"
    "  --choices I,J,...      answer indexes to take first (then drawn by seed)\n"
    "  --name NAME            what the player types (default Mia)\n"
    "  --language de|en       the player's language (default: the database's, German when unset)\n"
    "  --kill-at S,T,...      kill and restart the app at these steps\n"
    "  --kill-chance P        chance per step of a kill and restart\n"
    "  --background-at S,...  send the app to the background at these steps\n"
    "  --background-chance P  chance per step of a trip to the background\n"
    "  --background-ms MS     how long a trip lasts (default: drawn from 1 min to 12 h)\n"
    "  --max-steps N          give up after N steps (default 200000)\n"
    "  --transcript           print what the player reads and chooses\n"
    "  --timing               print what each run cost (load, playthrough, CPU per message) to stderr\n";

template <typename T>
std::vector<T> numbers(const std::string& list) {
    std::vector<T> out;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty()) out.push_back(static_cast<T>(std::stoll(item)));
    return out;
}

std::string keyFrom(const std::filesystem::path& config) {
    std::ifstream in(config);
    if (!in) return {};
    auto parsed = nlohmann::json::parse(in, nullptr, false);
    return parsed.is_object() ? parsed.value("db_key", "") : "";
}

std::string language(const std::string& value) {
    if (value != "de" && value != "en") throw std::invalid_argument("--language is de or en");
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    velna::sim::Options options;
    bool transcript = false, timing = false;
    std::filesystem::path config;
    const char* appDirEnv = std::getenv("VELNA_APP_DIR");
    std::filesystem::path appDir = appDirEnv ? appDirEnv : VELNA_DEFAULT_APP_DIR;
    options.database = appDir / "assets" / "db" / "VelnaDB.db";
    config = appDir / "config" / "velna.json";
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            if (a == "--db") options.database = value();
            else if (a == "--key") options.key = value();
            else if (a == "--config") config = value();
            else if (a == "--seed") options.seed = std::stoull(value());
            else if (a == "--runs") options.runs = std::stoi(value());
            else if (a == "--choices") options.choices = numbers<int>(value());
            else if (a == "--name") options.name = value();
            else if (a == "--language") options.language = language(value());
            else if (a == "--kill-at") for (auto s : numbers<int64_t>(value())) options.killAtSteps.insert(s);
            else if (a == "--kill-chance") options.killChance = std::stod(value());
            else if (a == "--background-at") for (auto s : numbers<int64_t>(value())) options.backgroundAtSteps.insert(s);
            else if (a == "--background-chance") options.backgroundChance = std::stod(value());
            else if (a == "--background-ms") options.backgroundMs = std::stoll(value());
            else if (a == "--max-steps") options.maxSteps = std::stoll(value());
            else if (a == "--transcript") transcript = true;
            else if (a == "--timing")
                timing = true;
            else if (a == "--help" || a == "-h") {
                std::cout << kUsage;
                return 0;
            } else throw std::invalid_argument("unknown option " + a);
        }
    } catch (const std::exception& e) {
        std::cerr << "velna-sim: " << e.what() << "\n" << kUsage;
        return 2;
    }
    if (options.key.empty()) options.key = keyFrom(config);
    if (!std::filesystem::is_regular_file(options.database)) {
        std::cerr << "velna-sim: no story database at " << options.database << " (build the content, or pass --db)\n";
        return 2;
    }
    if (options.key.empty()) {
        std::cerr << "velna-sim: no database key (pass --key or --config)\n";
        return 2;
    }
    std::vector<velna::sim::RunResult> runs;
    bool ok = true;
    for (int r = 0; r < std::max(1, options.runs); ++r) {
        runs.push_back(velna::sim::simulate(options, options.seed + static_cast<uint64_t>(r)));
        const auto& run = runs.back();
        if (transcript) {
            std::cout << "== run with seed " << run.seed << "\n";
            for (const auto& line : run.transcript) {
                const int64_t s = line.atMs / 1000;
                std::printf("%4lldd %02lld:%02lld:%02lld  %s\n", static_cast<long long>(s / 86400),
                            static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60),
                            static_cast<long long>(s % 60), line.text.c_str());
            }
            std::fflush(stdout);
        }
        if (timing) {
            const auto& c = run.cost;
            const double lines = static_cast<double>(std::max<int64_t>(1, c.heroineLines));
            std::fprintf(
                stderr,
                "timing seed %llu: open %.1f ms, load %.1f ms, playthrough %.1f ms wall, %.1f ms main "
                "thread, %.1f ms all threads, %lld heroine lines: %.2f us main, %.2f us all per line\n",
                static_cast<unsigned long long>(run.seed), c.openMs, c.loadMs, c.playWallMs, c.playMainCpuMs,
                c.playAllCpuMs, static_cast<long long>(c.heroineLines), c.playMainCpuMs * 1000 / lines,
                c.playAllCpuMs * 1000 / lines);
        }
        ok = ok && run.ok();
    }
    std::cout << velna::sim::report(runs);
    return ok ? 0 : 1;
}
