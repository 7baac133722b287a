// Type-safe signals with move-only connection handles. Whoever connects keeps the Connection; when it is
// destroyed the slot is removed, so a destroyed view can never be called back. Slots may connect or
// disconnect others (and themselves) while a signal is being emitted.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::core {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : m_disconnect(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : m_disconnect(std::exchange(other.m_disconnect, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            m_disconnect = std::exchange(other.m_disconnect, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (m_disconnect) std::exchange(m_disconnect, nullptr)();
    }
    bool connected() const { return static_cast<bool>(m_disconnect); }
    // Lets the slot live as long as the signal; used for process-long listeners only.
    void release() { m_disconnect = nullptr; }

private:
    std::function<void()> m_disconnect;
};

template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() : m_state(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot) {
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
        m_state->entries.push_back(entry);
        std::weak_ptr<State> weakState = m_state;
        std::weak_ptr<Entry> weakEntry = entry;
        return Connection([weakState, weakEntry] {
            auto e = weakEntry.lock();
            if (e) e->alive = false;
            if (auto s = weakState.lock(); s && s->emitting == 0) s->compact();
        });
    }

    void emit(Args... args) {
        // Work on a snapshot: slots connected during emission are called from the next emission on.
        auto state = m_state;
        auto snapshot = state->entries;
        ++state->emitting;
        for (auto& e : snapshot) {
            if (e->alive) e->slot(args...);
        }
        if (--state->emitting == 0) state->compact();
    }

    bool empty() const {
        for (auto& e : m_state->entries)
            if (e->alive) return false;
        return true;
    }

private:
    struct Entry {
        Slot slot;
        bool alive;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        int emitting = 0;
        void compact() {
            std::erase_if(entries, [](const std::shared_ptr<Entry>& e) { return !e->alive; });
        }
    };
    std::shared_ptr<State> m_state;
};

}  // namespace engine::core
