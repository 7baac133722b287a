// The per-process event queue of the reference server.
#include "EventQueue.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "platform/fs/Paths.h"

namespace velna::server {

// Takes events in memory and stores them in batches from a worker thread, so push does not wait
// for the database. m_mutex guards the queue and the stop flag, while m_writeMutex lets one flush
// run at a time and is taken first. Events the store refuses go back to the front of the queue;
// stop ends the worker, tries again, and can spill the rest to a file that importSpilled loads
// later.
EventQueue::EventQueue(ServerStore& store, Options options) : m_store(store), m_options(options) {
    // With a batch of 0 the loop in flush would never advance.
    if (m_options.batch == 0) m_options.batch = 1;
}

EventQueue::~EventQueue() { stop(); }

void EventQueue::start() {
    std::lock_guard lock(m_mutex);
    // A second start while the worker exists does nothing. After stop the thread has been joined,
    // so the queue can be started again.
    if (m_thread.joinable()) return;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

bool EventQueue::push(StoredEvent event) {
    {
        std::lock_guard lock(m_mutex);
        // A full queue refuses the event and tells the caller, which keeps memory bounded while
        // the store is failing.
        if (m_queue.size() >= m_options.limit) return false;
        m_queue.push_back(std::move(event));
        // Below a full batch the worker is left asleep; its flushMs timeout picks the event up.
        if (m_queue.size() < m_options.batch) return true;
    }
    m_wake.notify_one();
    return true;
}

size_t EventQueue::pending() {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

bool EventQueue::flush() {
    // Held for the whole flush, so two callers cannot store or put back their events in mixed
    // order.
    std::lock_guard write(m_writeMutex);
    std::vector<StoredEvent> batch;
    {
        std::lock_guard lock(m_mutex);
        // The whole queue is taken out under the lock and stored after its release, so push stays
        // quick during a slow write.
        batch.assign(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
        m_queue.clear();
    }
    // With a batch of 100, 250 events go out as 0-99, 100-199 and 200-249. If the second part
    // fails, 200-249 are put back first and 100-199 then in front of them; the first part is
    // already stored and does not return.
    for (size_t start = 0; start < batch.size(); start += m_options.batch) {
        size_t end = std::min(batch.size(), start + m_options.batch);
        std::vector<StoredEvent> part(std::make_move_iterator(batch.begin() + start),
                                      std::make_move_iterator(batch.begin() + end));
        if (m_store.saveEvents(part)) continue;
        // Back to the front, before anything queued meanwhile: the order stays.
        std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.begin(), std::make_move_iterator(batch.begin() + end),
                       std::make_move_iterator(batch.end()));
        m_queue.insert(m_queue.begin(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        return false;
    }
    return true;
}

void EventQueue::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Wakes on a full batch, on stop, or after flushMs, whichever comes first. The lock is
        // released during the wait.
        m_wake.wait_for(lock, std::chrono::milliseconds(m_options.flushMs),
                        [&] { return m_stopping || m_queue.size() >= m_options.batch; });
        if (m_stopping) break;
        if (m_queue.empty()) continue;
        // flush locks m_mutex itself, and the mutex is not recursive, so holding it here would
        // deadlock.
        lock.unlock();
        bool ok = flush();
        lock.lock();
        // A failing store gets a pause before the next try.
        if (!ok) m_wake.wait_for(lock, std::chrono::seconds(1), [&] { return m_stopping; });
    }
}

// Returns how many events were lost: 0 when they were stored or spilled. The destructor calls it
// again, which is cheap because every path leaves the queue empty.
size_t EventQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // The worker must be gone before the final attempts, so that it does not take part in them.
    if (m_thread.joinable()) m_thread.join();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (flush()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::lock_guard lock(m_mutex);
    size_t lost = m_queue.size();
    if (!m_options.spillDir.empty()) {
        std::string lines;
        // One JSON object per line. The replace handler substitutes invalid UTF-8, where the
        // default would throw and lose the whole spill.
        for (const auto& e : m_queue)
            lines += nlohmann::json{{"app_id", e.appId}, {"event", e.event}, {"created", e.created}}.dump(
                         -1, ' ', false, nlohmann::json::error_handler_t::replace) +
                     "\n";
        auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // Process id and milliseconds keep files of different processes and runs apart.
        auto file = m_options.spillDir /
                    ("unsaved-events-" + std::to_string(getpid()) + "-" + std::to_string(now) + ".jsonl");
        auto written = platform::fs::writeFileAtomic(file, lines);
        if (written.ok) {
            std::cerr << "velna-server: the database refused " << lost << " events; kept in " << file.string()
                      << " for the next start" << std::endl;
            m_queue.clear();
            return 0;
        }
        std::cerr << "velna-server: cannot write " << file.string() << ": " << written.error << std::endl;
    }
    m_queue.clear();
    std::cerr << "velna-server: " << lost << " acknowledged events could not be stored" << std::endl;
    return lost;
}

// Returns an error text, or nothing on success. On failure imported stays 0, even if earlier files
// were already stored.
std::optional<std::string> EventQueue::importSpilled(const std::filesystem::path& dir, ServerStore& store,
                                                     size_t* imported) {
    namespace fs = std::filesystem;
    std::error_code ec;
    size_t count = 0;
    if (imported) *imported = 0;
    if (!fs::is_directory(dir, ec)) return std::nullopt;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        auto name = entry.path().filename().string();
        if (name.rfind("unsaved-events-", 0) == 0 && entry.path().extension() == ".jsonl") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // Renaming claims the file, so two processes starting together do not both import it. The
        // leading dot keeps a claimed file from matching the prefix test above.
        auto claimed = dir / ("." + file.filename().string() + ".importing-" + std::to_string(getpid()));
        fs::rename(file, claimed, ec);
        if (ec) continue;  // another process took it
        auto text = platform::fs::readFile(claimed);
        std::vector<StoredEvent> events;
        size_t start = 0;
        while (text && start < text->size()) {
            auto end = text->find('\n', start);
            auto line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? text->size() : end + 1;
            // Parsing without exceptions turns a broken line into a value that is not an object,
            // so it is skipped and the other lines still load.
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object() || !j.value("app_id", nlohmann::json()).is_string() ||
                !j.value("event", nlohmann::json()).is_object() || !j.value("created", nlohmann::json()).is_number())
                continue;
            events.push_back({j["app_id"].get<std::string>(), j["event"], j["created"].get<int64_t>()});
        }
        if (!text || !store.saveEvents(events)) {
            // Gives the file its old name back, so a later start can find it and try again.
            fs::rename(claimed, file, ec);
            return "cannot store the events kept in " + file.string();
        }
        fs::remove(claimed, ec);
        count += events.size();
    }
    if (imported) *imported = count;
    return std::nullopt;
}

}  // namespace velna::server
