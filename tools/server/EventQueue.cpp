// The per-process event queue of the reference server.
#include "EventQueue.h"

#include <chrono>
#include <iostream>

namespace velna::server {

EventQueue::EventQueue(ServerStore& store, Options options) : m_store(store), m_options(options) {
    if (m_options.batch == 0) m_options.batch = 1;
}

EventQueue::~EventQueue() { stop(); }

void EventQueue::start() {
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) return;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

bool EventQueue::push(StoredEvent event) {
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_options.limit) return false;
        m_queue.push_back(std::move(event));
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
    std::lock_guard write(m_writeMutex);
    std::vector<StoredEvent> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.assign(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
        m_queue.clear();
    }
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
        m_wake.wait_for(lock, std::chrono::milliseconds(m_options.flushMs),
                        [&] { return m_stopping || m_queue.size() >= m_options.batch; });
        if (m_stopping) break;
        if (m_queue.empty()) continue;
        lock.unlock();
        bool ok = flush();
        lock.lock();
        // A failing store gets a pause before the next try.
        if (!ok) m_wake.wait_for(lock, std::chrono::seconds(1), [&] { return m_stopping; });
    }
}

size_t EventQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (flush()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::lock_guard lock(m_mutex);
    size_t lost = m_queue.size();
    m_queue.clear();
    std::cerr << "velna-server: " << lost << " acknowledged events could not be stored" << std::endl;
    return lost;
}

}  // namespace velna::server
