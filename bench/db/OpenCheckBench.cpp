// What the integrity check at open costs: opens a game database as the game does (key, page size,
// first read) and then runs PRAGMA quick_check, RUNS times, and prints the medians of both steps.
//   bench_db_open_check DATABASE KEY [RUNS]
// bench/db/open-check.sh runs it on the shipped database and on one with a long history.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sql/SqlConnection.h"

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_db_open_check DATABASE KEY [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string key = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    std::vector<double> opens, checks;
    for (int i = 0; i < runs; ++i) {
        platform::sql::SqlConnection con;
        auto t0 = std::chrono::steady_clock::now();
        auto r = con.open({path, key, 1024, false});
        if (!r.ok) {
            std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), r.error.c_str());
            return 1;
        }
        opens.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        auto c = con.execute("PRAGMA quick_check");
        checks.push_back(msSince(t0));
        if (!c.ok || c.rows.empty() || c.rows[0].empty() || *c.rows[0].begin() != "ok") {
            std::fprintf(stderr, "quick_check did not pass on %s\n", path.c_str());
            return 1;
        }
    }
    auto bytes = std::filesystem::file_size(path);
    std::printf("%-40s %7.1f KiB  open %6.2f ms  quick_check %6.2f ms  (medians of %d)\n",
                std::filesystem::path(path).filename().c_str(), bytes / 1024.0, median(opens), median(checks), runs);
    return 0;
}
