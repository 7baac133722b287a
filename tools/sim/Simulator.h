// The story simulator: a player of the real game. Each run starts the game in process under the
// automation driver with the recorder presentation on a manual clock, and acts only through the
// driver's commands (choose, type, popup, tap, background, foreground, restart), with a seeded policy
// for answers, trips to the background and kills. The game's own controller and node model pace the
// story. Each run works on a fresh copy of the database and yields a transcript and what the writers
// need to know: coverage, chapters, story time, long waits, dead ends and nodes no run reached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velna::sim {

struct Options {
    std::filesystem::path database;  // the shipped story database (copied, never written)
    std::string key;                 // its key
    uint64_t seed = 1;
    int runs = 1;
    std::vector<int> choices;   // answer indexes (on-screen order) used first; then drawn by seed
    std::string name = "Mia";   // what the player types into inputs
    std::string language;       // "de" or "en", the player's language; empty: as the database holds it
    std::set<int64_t> killAtSteps;
    double killChance = 0;      // chance per step of a kill and restart
    std::set<int64_t> backgroundAtSteps;
    double backgroundChance = 0;
    int64_t backgroundMs = -1;  // time spent in the background; -1: drawn between 1 min and 12 h
    int64_t maxSteps = 200'000;
    int64_t maxVirtualMs = 400LL * 24 * 3'600'000;  // 400 days
    int64_t startMs = 1'767'254'400'000;             // 2026-01-01 08:00 UTC
    bool durableDatabase = false;  // the run's throwaway copy syncs every commit to the disk
};

struct TranscriptLine {
    int64_t atMs;  // virtual time since the start of the run
    std::string text;
    int64_t nodeId = -1;  // the node shown, for entries of the chat
};

struct LongWait {
    int64_t nodeId;
    int64_t ms;
};

struct RunResult {
    uint64_t seed = 0;
    std::vector<TranscriptLine> transcript;
    std::vector<int64_t> chapters;  // chapter_reached events in order
    std::set<int64_t> reached;      // nodes that are no longer closed at the end
    std::set<int64_t> neverReached;
    size_t totalNodes = 0;
    int64_t virtualMs = 0;
    std::vector<LongWait> longWaits;  // busy waits over an hour
    int64_t steps = 0;
    int kills = 0;
    int backgrounds = 0;
    bool ended = false;          // the story reached its end (a chapter end without children, a game over)
    std::string end;             // how the run ended, in words
    std::optional<int64_t> deadEnd;  // the node the story rests on without an end
    std::vector<std::string> errors;

    // What the run cost this process (one run at a time), all of the first start: the database's
    // open (openMs: the key's derivation and the first read), the load after it up to every model of
    // the story in (loadMs: settings, patches, texts, nodes and the rest), both in wall time; and the
    // playthrough after the load (the chat's start included) in wall time, CPU time of the main
    // thread and CPU time of all threads (the database worker included); heroineLines counts the
    // messages of the left party.
    struct Cost {
        double loadMs = 0;
        double openMs = 0;
        double playWallMs = 0, playMainCpuMs = 0, playAllCpuMs = 0;
        int64_t heroineLines = 0;
    } cost;

    bool ok() const { return ended && errors.empty() && !deadEnd; }
    // The transcript without times: what the player read and chose, in order.
    std::vector<std::string> lines() const;
};

// Plays one run with the given seed (options.seed is ignored).
RunResult simulate(const Options& options, uint64_t seed);

// Plays options.runs runs with the seeds options.seed, options.seed + 1, ...; with jobs > 1 that many
// runs at a time, each in a process of its own (the game is one per process). The results come in
// seed order, the same whatever jobs is.
std::vector<RunResult> simulateAll(const Options& options, int jobs = 1);

// A readable report of several runs.
std::string report(const std::vector<RunResult>& runs);

}  // namespace velna::sim
