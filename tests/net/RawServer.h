// A loopback HTTP server on raw sockets that misbehaves on purpose: it accepts and never answers,
// drips its body a byte at a time, sends more than it should, or sends a large body produced on the
// fly (so that it holds nothing in memory itself). One thread per connection; the destructor closes
// everything and joins.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velna::testing {

class RawServer {
  public:
    enum class Mode {
        Hang,         // reads the request, then says nothing until the client goes
        Drip,         // announces a body and sends one byte every dripMs
        Huge,         // announces and sends `size` bytes
        Unannounced,  // sends `size` bytes with no length, closing at the end
        Gzip,         // a small body marked Content-Encoding: gzip
    };

    explicit RawServer(Mode mode, int64_t size = 0, int dripMs = 200)
        : m_mode(mode), m_size(size), m_dripMs(dripMs) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 16) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~RawServer() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_acceptor.join();
        ::close(m_listen);
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            threads.swap(m_threads);
        }
        for (auto& t : threads) t.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int requests() const { return m_requests; }
    // The request heads received, one text per request.
    std::vector<std::string> heads() {
        std::lock_guard lock(m_mutex);
        return m_heads;
    }

  private:
    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(m_mutex);
            m_threads.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    // Waits up to ms for the stop flag or the peer going away; true when it is time to end.
    bool idle(int fd, int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_stop && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char c;
                if (::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) return true;  // closed by the client
            }
        }
        return m_stop;
    }

    bool sendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n, size -= static_cast<size_t>(n);
        }
        return !m_stop;
    }

    void serve(int fd) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (m_stop) return;
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<size_t>(n));
        }
        {
            std::lock_guard lock(m_mutex);
            m_heads.push_back(head);
        }
        ++m_requests;
        std::string announce =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        switch (m_mode) {
            case Mode::Hang:
                while (!idle(fd, 1000)) {
                }
                return;
            case Mode::Drip: {
                std::string h = announce + "Content-Length: " + std::to_string(m_size) + "\r\n\r\n";
                if (!sendAll(fd, h.data(), h.size())) return;
                for (int64_t i = 0; i < m_size; ++i) {
                    if (!sendAll(fd, "x", 1) || idle(fd, m_dripMs)) return;
                }
                return;
            }
            case Mode::Huge:
            case Mode::Unannounced: {
                std::string h = announce;
                if (m_mode == Mode::Huge) h += "Content-Length: " + std::to_string(m_size) + "\r\n";
                h += "\r\n";
                if (!sendAll(fd, h.data(), h.size())) return;
                std::string chunk(64 * 1024, 'v');
                for (int64_t sent = 0; sent < m_size;) {
                    size_t n = static_cast<size_t>(
                        std::min<int64_t>(static_cast<int64_t>(chunk.size()), m_size - sent));
                    if (!sendAll(fd, chunk.data(), n)) return;
                    sent += static_cast<int64_t>(n);
                }
                return;
            }
            case Mode::Gzip: {
                // "hello" compressed; a client that asked for no encoding must not unpack it.
                static const unsigned char gz[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0x03, 0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x07, 0x00, 0x86,
                                                   0xa6, 0x10, 0x36, 0x05, 0x00, 0x00, 0x00};
                std::string h = announce +
                                "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(sizeof gz) +
                                "\r\n\r\n";
                if (!sendAll(fd, h.data(), h.size())) return;
                sendAll(fd, reinterpret_cast<const char*>(gz), sizeof gz);
                return;
            }
        }
    }

    Mode m_mode;
    int64_t m_size;
    int m_dripMs;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    std::vector<std::string> m_heads;
};

}  // namespace velna::testing
