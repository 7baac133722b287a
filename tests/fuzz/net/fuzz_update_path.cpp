// Fuzzes the update path as a whole, in the order the updater takes it: the update list, the
// description, its signature file, the file targets and the statements. The input is up to three
// texts separated by a line "--8<--": list, description, signature file.
//
// The fuzzer cannot forge a signature, so besides the input's own signature file the description is
// also signed with a key of this target and taken further, as a trusted publisher's update would be.
// What must hold: nothing crashes; a target that passes lies in an asset folder and never names the
// database or a SQLite side file; statements that pass change nothing outside the content tables
// (settings and the schema stay as they were) and run within their limits.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/crypto/Crypto.h"
#include "platform/sql/SqlConnection.h"
#include "velna/net/UpdateSignature.h"
#include "velna/net/UpdateUtil.h"
#include "velna/net/UpdateValidator.h"
#include "velna/utils/connection/local/Schema.h"

namespace {

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    const std::string cut = "\n--8<--\n";
    size_t start = 0;
    while (parts.size() < 2) {
        size_t at = text.find(cut, start);
        if (at == std::string::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + cut.size();
    }
    parts.push_back(text.substr(start));
    parts.resize(3);
    return parts;
}

const platform::crypto::Ed25519KeyPair& key() {
    static const auto pair = *platform::crypto::generateEd25519();
    return pair;
}

// A storage folder of this process, removed at its end.
struct Storage {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velna-fuzz-update-" + std::to_string(::getpid()));
    Storage() { std::filesystem::create_directories(dir / "assets" / "files"); }
    ~Storage() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::filesystem::path& storage() {
    static const Storage s;
    return s.dir;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void checkTarget(const std::string& target) {
    if (!velna::UpdateValidator::isSafeTarget(storage(), target)) return;
    static const char* folders[] = {"files/", "graphics/", "sounds/", "animations/", "fonts/"};
    bool inFolder = false;
    for (const char* f : folders) inFolder = inFolder || target.rfind(f, 0) == 0;
    if (!inFolder) std::abort();
    auto t = lower(target);
    for (const char* bad : {"-journal", "-wal", "-shm", ".db", "\\", "/../", "/./"})
        if (t.find(bad) != std::string::npos) std::abort();
    if (t.rfind("db/", 0) == 0 || t.find("/db/") != std::string::npos) std::abort();
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f) std::abort();
}

std::string snapshot(platform::sql::SqlConnection& con) {
    auto settings = con.execute("SELECT * FROM settings");
    auto schema = con.execute("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    nlohmann::json s = settings.rows;
    for (auto& row : s) row.erase("version");
    return s.dump() + nlohmann::json(schema.rows).dump();
}

void checkStatements(const std::vector<std::string>& statements) {
    platform::sql::SqlConnection con;
    if (!con.open({":memory:", "", 1024, true}).ok) std::abort();
    for (const auto& s : velna::schema::createStatements(velna::schema::kCurrentVersion))
        if (!con.execute(s).ok) std::abort();
    con.execute("INSERT INTO settings (id, version, premium_currency) VALUES (1, 6, 5)");
    con.execute("INSERT INTO nodes (id, type, payload, status) VALUES (1, 'start', '{}', 'open')");
    const auto before = snapshot(con);
    velna::UpdateValidator::RunLimits limits;
    limits.statementBudgetMs = 200;
    limits.maxGrowthBytes = 1 << 20;
    auto result = velna::UpdateValidator::checkAndRun(con, statements,
                                                      {{"UPDATE settings SET version = ?", {7}}}, limits);
    if (snapshot(con) != before) std::abort();
    auto version = con.execute("SELECT version FROM settings");
    if (!version.ok || version.rows.empty()) std::abort();
    if (version.rows[0]["version"] != (result.committed ? 7 : 6)) std::abort();
    if (result.committed && result.refused) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parts = split(std::string(reinterpret_cast<const char*>(data), size));
    const auto& listText = parts[0];
    const auto& descriptionText = parts[1];
    const auto& signatureText = parts[2];

    if (auto list = velna::UpdateUtil::parseUpdateList(listText)) {
        for (const auto& e : *list)
            if (std::isnan(e.app_version)) std::abort();
    }
    auto description = velna::UpdateUtil::parseDescription(descriptionText);
    if (!description) return 0;

    const std::string publicKey = velna::UpdateSignature::encodePublicKey(key().publicKey);
    // The input's own signature file: it can only fail, unless it is one this target made.
    velna::UpdateSignature::verify(publicKey, descriptionText, signatureText);

    std::map<std::string, std::string> hashes;
    for (const auto& f : description->files) hashes[f.path] = platform::crypto::sha256Hex(f.path);
    std::string error;
    auto signature = velna::UpdateSignature::sign(key().privatePem, descriptionText, hashes, error);
    if (!signature) std::abort();
    auto verified = velna::UpdateSignature::verify(publicKey, descriptionText, *signature);
    if (!verified.ok || verified.files != hashes) std::abort();
    if (velna::UpdateSignature::verify(publicKey, descriptionText + " ", *signature).ok) std::abort();

    for (const auto& f : description->files) {
        checkTarget(f.target);
        checkTarget(f.path);
    }
    if (description->wellFormed && description->database.size() <= 16) checkStatements(description->database);
    return 0;
}
