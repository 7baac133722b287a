// Peak memory while the HTTP client downloads a large update file from a loopback server that makes
// the bytes on the fly: once streamed to a file (as update files are), once held in memory (as
// answers are, with the cap raised for the comparison). Prints the peak resident set (VmHWM) before
// and after each download. Run: build/bin/bench_update_download [MEGABYTES] (default 50).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "RawServer.h"
#include "platform/http/HttpClient.h"
#include "support/TestDatabase.h"

namespace {

long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Resets the peak to the current resident set (Linux 4.0+), so each download is measured alone.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

long download(int64_t bytes, const std::filesystem::path& file) {
    velna::testing::RawServer server(velna::testing::RawServer::Mode::Huge, bytes);
    engine::core::ManualClock clock;
    engine::core::RunLoop loop(clock);
    platform::http::HttpClient client(loop);
    platform::http::HttpRequest request;
    request.url = server.baseUrl() + "/file.bin";
    request.maxBytes = bytes;
    request.timeoutMs = 600'000;
    if (!file.empty()) {
        request.writeTo = file;
        request.confineTo = file.parent_path();
    }
    bool ok = false;
    size_t kept = 0;
    client.send(std::move(request), [&](platform::http::HttpResponse r) {
        ok = r.ok();
        kept = r.body.size();
        if (!ok) std::fprintf(stderr, "download failed: %s\n", r.error.c_str());
    });
    loop.drain(600'000);
    if (!ok) std::exit(1);
    std::printf("  body kept in memory: %zu bytes\n", kept);
    return peakKiB();
}

}  // namespace

int main(int argc, char** argv) {
    int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 50;
    int64_t bytes = megabytes << 20;
    velna::testing::TempDir dir;

    resetPeak();
    long base = peakKiB();
    std::printf("%lld MiB update file\n", static_cast<long long>(megabytes));
    std::printf("peak RSS before: %ld KiB\n", base);

    resetPeak();
    long before = peakKiB();
    long toFile = download(bytes, dir.path() / "file.bin");
    std::printf("streamed to a file: peak %ld KiB (+%ld KiB)\n", toFile, toFile - before);

    std::filesystem::remove(dir.path() / "file.bin");
    resetPeak();
    before = peakKiB();
    long inMemory = download(bytes, {});
    std::printf("held in memory:     peak %ld KiB (+%ld KiB)\n", inMemory, inMemory - before);
    return 0;
}
