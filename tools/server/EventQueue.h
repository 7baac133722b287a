// The events a server process has acknowledged but not written yet. Requests only queue their event;
// a writer thread stores the queue in one transaction when it holds `batch` events or `flushMs` after
// the last write, so the database sees one write per batch instead of one per request. stop() writes
// what is left, so a clean stop loses nothing that was acknowledged. A store that fails keeps the
// events queued (retried after a pause); a queue at its limit refuses more, so a request is never
// acknowledged for an event that has no room. Events the store still refuses at the stop are written
// to a file in the spill folder (unsaved-events-*.jsonl) and stored by the next start.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <optional>
#include <mutex>
#include <thread>

#include "ServerStore.h"

namespace velna::server {

class EventQueue {
public:
    struct Options {
        size_t batch = 200;     // a batch this large is written at once
        int flushMs = 100;      // longest time an event waits
        size_t limit = 50000;   // queued events at most
        std::filesystem::path spillDir;  // where events go that the store refuses at the stop
    };

    EventQueue(ServerStore& store, Options options);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    void start();
    // Queues an event; false when the queue is full.
    bool push(StoredEvent event);
    // Writes every event queued so far, in order. False when the store failed (they stay queued).
    bool flush();
    // Ends the writer and writes what is left, trying a few times. The number of events that could
    // not be written (reported on the error stream).
    size_t stop();
    size_t pending();

    // Stores the events of spill files in dir, and removes each file whose events are stored. Every
    // file is claimed by renaming it first, so processes starting together store it once. The
    // number of events stored, or an error message.
    static std::optional<std::string> importSpilled(const std::filesystem::path& dir, ServerStore& store,
                                                    size_t* imported = nullptr);

private:
    void run();

    ServerStore& m_store;
    Options m_options;
    std::mutex m_mutex;       // the queue
    std::mutex m_writeMutex;  // one writer at a time, so batches keep their order
    std::condition_variable m_wake;
    std::deque<StoredEvent> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace velna::server
