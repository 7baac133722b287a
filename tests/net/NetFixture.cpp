// Scripted loopback server, test certificates and the networked test context.
#include "NetFixture.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "engine/net/Base64.h"

namespace velna::testing {

// Provides the network side of the tests. The scripted server listens on a thread of its own,
// records each request it handles and answers from a table of replies; one mutex guards both,
// since tests fill and read them while requests arrive. The other helpers make a TLS certificate,
// find a refusing port, wire settings model and network into an app context, and start a child
// program with its output on a pipe.
ScriptedServer::ScriptedServer(const std::string& certFile, const std::string& keyFile) {
    if (!certFile.empty()) {
        m_server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
        m_tls = true;
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        // Stays in force when the path has no scripted reply; the request is recorded all the
        // same.
        Reply reply{404, "", 0};
        {
            std::lock_guard lock(m_mutex);
            SeenRequest seen{req.method, req.path, req.body, req.get_header_value("Content-Type"), {}};
            // If a parameter is repeated, its last value wins.
            for (const auto& [k, v] : req.params) seen.params[k] = v;
            m_seen.push_back(std::move(seen));
            auto it = m_replies.find(req.path);
            if (it != m_replies.end()) reply = it->second;
        }
        // The lock is already released, so a delayed reply holds up neither other requests nor a
        // test calling script or seen.
        if (reply.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        res.status = reply.status;
        res.set_content(reply.body, "text/plain");
    };
    m_server->set_tcp_nodelay(true);
    m_server->Post(R"(/.*)", handler);
    m_server->Get(R"(/.*)", handler);
    // Binding happens here and not on the thread, so the port is known once the constructor
    // returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("scripted server cannot bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits, for about two seconds at least if need be, until the server runs, so that the
    // destructor's stop meets a running server.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedServer::~ScriptedServer() {
    // Stopping makes the listen call return. Without it the join would wait forever, and a thread
    // destroyed unjoined ends the program.
    m_server->stop();
    m_thread.join();
}

void ScriptedServer::script(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

std::string ScriptedServer::baseUrl() const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

std::vector<SeenRequest> ScriptedServer::seen() {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

std::pair<std::string, std::string> makeSelfSignedCertificate(const std::filesystem::path& dir) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Version numbers count from zero, so 2 means X.509 version 3, which the extensions below
    // require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day from now, so a small clock difference does no harm.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // Clients match an IP address against the alternative name, and CA:TRUE lets the certificate
    // act as its own trusted root.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signed last, because the signature covers every field and extension set before.
    X509_sign(cert, key, EVP_sha256());
    auto certFile = (dir / "cert.pem").string();
    auto keyFile = (dir / "key.pem").string();
    FILE* f = std::fopen(certFile.c_str(), "wb");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(keyFile.c_str(), "wb");
    // No cipher is given, so the key is written unencrypted and loads without a password.
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
    return {certFile, keyFile};
}

int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose, and getsockname then reads back which port it was.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // never listened on: connections to it are refused
    return ntohs(addr.sin_port);
}

std::string answerBody(const nlohmann::json& value) { return engine::net::Base64::encode(value.dump()); }

NetApp::NetApp(const nlohmann::json& settingsRow, const std::vector<std::string>& extraStatements) {
    createDatabase(app.shippedPath(), 6, settingsRow, extraStatements);
    auto opened = app.open();
    if (!opened.ok) throw std::runtime_error(opened.message);
    // The context holds plain pointers, while this object owns the settings model and the network.
    settings = std::make_unique<SettingsModel>(app.ctx);
    app.ctx.settingsModel = settings.get();
    network = std::make_unique<Network>(app.ctx);
    app.ctx.con = network.get();
    app.drain();
}

NetApp::~NetApp() {
    // Each pointer is cleared before its object goes, in reverse order of creation, so nothing
    // reaches a destroyed object through the context. The last drain runs what is still queued.
    app.ctx.con = nullptr;
    network.reset();
    app.ctx.settingsModel = nullptr;
    settings.reset();
    app.drain();
}

void NetApp::setServer(const std::string& baseUrl) {
    // Edits a copy of the current settings, so the other entries are kept.
    auto s = app.config.settings();
    s["server_url"] = baseUrl;
    app.config.setSettings(s);
}

ChildWithOutput spawnWithOutput(std::vector<std::string> args) {
    ChildWithOutput child;
    int fds[2];
    if (pipe(fds) != 0) return child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
        // from the test process.
        _exit(127);
    }
    // The parent must drop its write end, or reading would never see the end of the output after
    // the child exits.
    close(fds[1]);
    if (child.pid < 0) {
        close(fds[0]);
        return child;
    }
    child.out = fdopen(fds[0], "r");
    return child;
}

}  // namespace velna::testing
