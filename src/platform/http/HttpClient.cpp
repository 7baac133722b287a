// The curl multi worker behind HttpClient: starts transfers, maps curl results to failures, writes
// downloads to their files and posts each answer back to the main thread.
#include "platform/http/HttpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/crypto/Crypto.h"
#include "platform/fs/Paths.h"

namespace platform::http {

namespace {

std::once_flag g_curlInit;
// How long the worker sleeps with no transfer running (a day; curl_multi_wakeup ends it early).
constexpr int kIdleWaitMs = 24 * 3600 * 1000;

struct Job {
    HttpRequest request;
    HttpClient::Callback done;
    engine::core::WorkToken token;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Streaming to writeTo: the temporary file beside it, its digest and how much arrived.
    std::FILE* part = nullptr;
    std::filesystem::path partPath;
    std::unique_ptr<platform::crypto::Sha256> digest;
    int64_t received = 0;
    bool tooLarge = false;
    bool writeFailed = false;

    ~Job() { dropPart(); }
    void dropPart() {
        if (part) std::fclose(part);
        part = nullptr;
        if (!partPath.empty()) {
            std::error_code ec;
            std::filesystem::remove(partPath, ec);
            partPath.clear();
        }
    }
};

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    size_t n = size * count;
    if (job->received + static_cast<int64_t>(n) > job->request.maxBytes) {
        job->tooLarge = true;
        return 0;  // aborts the transfer
    }
    job->received += static_cast<int64_t>(n);
    if (job->part) {
        if (std::fwrite(data, 1, n, job->part) != n) {
            job->writeFailed = true;
            return 0;
        }
        job->digest->update(data, n);
    } else {
        job->response.body.append(data, n);
    }
    return n;
}

bool isSecurityFailure(CURLcode code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
        case CURLE_UNSUPPORTED_PROTOCOL:  // a scheme other than http or https is never fetched
            return true;
        default:
            return false;
    }
}

}  // namespace

struct HttpClient::Impl {
    Impl(engine::core::RunLoop& loop, std::shared_ptr<std::function<void(Callback, HttpResponse)>> hook)
        : loop(loop), deliverHook(std::move(hook)) {
        std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        // Like a browser: a burst of calls shares a few connections to the server instead of opening
        // one each; the rest wait in curl's queue.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        worker = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        curl_multi_wakeup(multi);
        worker.join();
        curl_multi_cleanup(multi);
    }

    void enqueue(std::unique_ptr<Job> job) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(job));
        }
        curl_multi_wakeup(multi);
    }

    // Opens the temporary file a streamed body goes to; false (with the answer set) when it cannot.
    static bool openPart(Job& job) {
        auto& r = job.response;
        const auto& target = job.request.writeTo;
        if (!job.request.confineTo.empty() && !HttpClient::resolvesInside(target, job.request.confineTo)) {
            r.failure = HttpResponse::Failure::Write;
            r.error = "refused to write outside " + job.request.confineTo.string();
            return false;
        }
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        job.partPath = target.parent_path() / ("." + target.filename().string() + ".part");
        job.part = std::fopen(job.partPath.c_str(), "wb");
        if (!job.part) {
            job.partPath.clear();
            r.failure = HttpResponse::Failure::Write;
            r.error = "cannot write " + target.string();
            return false;
        }
        job.digest = std::make_unique<platform::crypto::Sha256>();
        return true;
    }

    void start(std::unique_ptr<Job> job) {
        if (!job->request.writeTo.empty() && !openPart(*job)) return deliver(std::move(job));
        CURL* easy = curl_easy_init();
        const auto& rq = job->request;
        curl_easy_setopt(easy, CURLOPT_URL, rq.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!rq.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, rq.caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        // No Accept-Encoding: a small compressed answer could unpack to any size.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::max<int64_t>(1, rq.connectTimeoutMs)));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, rq.timeoutMs)));
        if (rq.lowSpeedBytesPerSec > 0 && rq.lowSpeedTimeS > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(rq.lowSpeedBytesPerSec));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(rq.lowSpeedTimeS));
        }
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::max<int64_t>(0, rq.maxBytes)));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
        if (rq.method == HttpRequest::Method::Post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, rq.body.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.body.size()));
            if (!rq.contentType.empty())
                job->headers = curl_slist_append(job->headers, ("Content-Type: " + rq.contentType).c_str());
            // No "Expect: 100-continue" round trip for larger forms.
            job->headers = curl_slist_append(job->headers, "Expect:");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);
        }
        job->easy = easy;
        curl_multi_add_handle(multi, easy);
        running.push_back(std::move(job));
    }

    void finish(CURL* easy, CURLcode code) {
        Job* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        std::unique_ptr<Job> job;
        for (auto it = running.begin(); it != running.end(); ++it) {
            if (it->get() == raw) {
                job = std::move(*it);
                running.erase(it);
                break;
            }
        }
        curl_multi_remove_handle(multi, easy);
        if (!job) {
            curl_easy_cleanup(easy);
            return;
        }
        auto& r = job->response;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        if (job->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.failure = HttpResponse::Failure::TooLarge;
            r.error = "the answer is larger than " + std::to_string(job->request.maxBytes) + " bytes";
            r.body.clear();
        } else if (job->writeFailed) {
            r.failure = HttpResponse::Failure::Write;
            r.error = "writing " + job->request.writeTo.string() + " failed";
        } else if (code != CURLE_OK) {
            r.failure = isSecurityFailure(code) ? HttpResponse::Failure::Security : HttpResponse::Failure::Transfer;
            r.error = job->errorBuffer[0] ? job->errorBuffer : curl_easy_strerror(code);
            r.body.clear();
        } else if (r.status < 200 || r.status >= 300) {
            r.failure = HttpResponse::Failure::Transfer;
            r.error = "HTTP status " + std::to_string(r.status);
            r.body.clear();
        } else if (!job->request.writeTo.empty()) {
            writeBody(*job);
        }
        curl_easy_cleanup(easy);
        curl_slist_free_all(job->headers);
        job->easy = nullptr;
        job->headers = nullptr;
        job->dropPart();  // whatever was not moved into place
        deliver(std::move(job));
    }

    // Closes the streamed file and moves it into place (the place is judged again: a link may have
    // appeared on the way meanwhile). On any failure the temporary file goes.
    static void writeBody(Job& job) {
        auto& r = job.response;
        const auto& target = job.request.writeTo;
        bool ok = job.part && std::fflush(job.part) == 0 && ::fsync(fileno(job.part)) == 0;
        if (job.part && std::fclose(job.part) != 0) ok = false;
        job.part = nullptr;
        std::error_code ec;
        if (!ok) {
            r.failure = HttpResponse::Failure::Write;
            r.error = "writing " + target.string() + " failed";
        } else if (!job.request.confineTo.empty() &&
                   !HttpClient::resolvesInside(target, job.request.confineTo)) {
            r.failure = HttpResponse::Failure::Write;
            r.error = "refused to write outside " + job.request.confineTo.string();
        } else {
            std::filesystem::rename(job.partPath, target, ec);
            if (ec) {
                r.failure = HttpResponse::Failure::Write;
                r.error = "cannot put " + target.string() + " in place: " + ec.message();
            } else {
                job.partPath.clear();
                r.sha256 = job.digest->hexDigest();
            }
        }
        job.dropPart();
        r.body.clear();
    }

    void deliver(std::unique_ptr<Job> job) {
        job->dropPart();
        std::shared_ptr<Job> shared(std::move(job));
        auto hook = deliverHook;  // outlives this worker: the post may run after the client is gone
        loop.post([shared, hook] {
            // The job (and with it its WorkToken) dies after its answer ran.
            (*hook)(std::move(shared->done), std::move(shared->response));
        });
    }

    void run() {
        for (;;) {
            std::deque<std::unique_ptr<Job>> fresh;
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                fresh.swap(incoming);
            }
            for (auto& job : fresh) start(std::move(job));
            int still = 0;
            curl_multi_perform(multi, &still);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            // With transfers running, curl's own timers (timeouts, the low-speed check) shorten the
            // wait. With none, nothing but a new job or the end (both call curl_multi_wakeup) can
            // give the worker anything to do, so it sleeps until then instead of waking every second.
            curl_multi_poll(multi, nullptr, 0, running.empty() ? kIdleWaitMs : 1000, nullptr);
        }
        for (auto& job : running) {
            curl_multi_remove_handle(multi, job->easy);
            curl_easy_cleanup(job->easy);
            curl_slist_free_all(job->headers);
        }
        running.clear();
        std::lock_guard lock(mutex);
        incoming.clear();
    }

    engine::core::RunLoop& loop;
    std::shared_ptr<std::function<void(Callback, HttpResponse)>> deliverHook;
    CURLM* multi = nullptr;
    std::thread worker;
    std::mutex mutex;
    std::deque<std::unique_ptr<Job>> incoming;
    bool stop = false;
    std::vector<std::unique_ptr<Job>> running;  // worker only
};

HttpClient::HttpClient(engine::core::RunLoop& loop) : m_loop(loop) {
    std::weak_ptr<bool> alive = m_alive;
    auto hook = std::make_shared<std::function<void(Callback, HttpResponse)>>(
        [this, alive](Callback done, HttpResponse response) {
            if (!alive.lock()) return;
            --m_inFlight;
            if (done) done(std::move(response));
        });
    m_impl = std::make_unique<Impl>(loop, std::move(hook));
}

HttpClient::~HttpClient() {
    *m_alive = false;
    m_impl.reset();
}

void HttpClient::send(HttpRequest request, Callback done) {
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    job->done = std::move(done);
    job->token = m_loop.beginWork();
    ++m_inFlight;
    m_impl->enqueue(std::move(job));
}

bool HttpClient::resolvesInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    std::error_code ec;
    // A dangling link on the way counts as leaving: nobody can tell where it will point later.
    std::filesystem::path prefix;
    for (const auto& part : path) {
        prefix /= part;
        auto st = std::filesystem::symlink_status(prefix, ec);
        if (std::filesystem::is_symlink(st) && !std::filesystem::exists(prefix, ec)) return false;
    }
    auto realRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    auto realPath = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    auto rel = realPath.lexically_relative(realRoot);
    if (rel.empty() || rel == ".") return false;
    for (const auto& part : rel)
        if (part == "..") return false;
    return true;
}

}  // namespace platform::http
