// SHA-256 and Ed25519 over OpenSSL 3's EVP interface.
#include "platform/crypto/Crypto.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>

namespace platform::crypto {

namespace {

std::string hex(const unsigned char* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High nibble first, so the byte 0x2f becomes "2f".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Frees the key on every return path, so the functions below can leave early without cleaning up.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Parses PEM text into an owned key. Unparsable text and keys of another type both come back null,
// so callers need one check only.
Key readPrivate(const std::string& pem) {
    // The BIO reads pem's own memory instead of copying it, so it is freed before this function
    // returns.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    Key key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    // PEM parsing accepts other key types, such as RSA; those are dropped here and freed by Key.
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

}  // namespace

struct Sha256::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : m_impl(std::make_unique<Impl>()) {
    EVP_DigestInit_ex(m_impl->ctx, EVP_sha256(), nullptr);
}
// Defaulted here because unique_ptr can delete Impl only where Impl is a complete type, which it
// is not in the header.
Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) {
    EVP_DigestUpdate(m_impl->ctx, data, size);
}

std::string Sha256::hexDigest() {
    // Large enough for any EVP digest; the final call sets size to the real length, 32 for
    // SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_impl->ctx, digest, &size);
    return hex(digest, size);
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 h;
    h.update(bytes.data(), bytes.size());
    return h.hexDigest();
}

std::optional<std::string> sha256FileHex(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Sha256 h;
    char buffer[64 * 1024];
    // The last read usually comes up short and sets the fail bit, yet gcount still reports its
    // bytes: a file of 100000 bytes is hashed as 65536 and then 34464.
    while (in) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0) h.update(buffer, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end sets only the eof and fail bits; the bad bit marks a real read error, whose
    // partial digest must not be returned.
    if (in.bad()) return std::nullopt;
    return h.hexDigest();
}

std::optional<Ed25519KeyPair> generateEd25519() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!raw) return std::nullopt;
    Key key(raw);
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return std::nullopt;
    Ed25519KeyPair pair;
    if (PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        // data points into the BIO's own buffer, so the text is copied out before BIO_free.
        long size = BIO_get_mem_data(bio, &data);
        pair.privatePem.assign(data, static_cast<size_t>(size));
    }
    BIO_free(bio);
    // Deriving the public half from the PEM text also covers a failed write: privatePem is then
    // empty, readPrivate yields null and no pair is returned.
    auto pub = ed25519PublicKeyOf(pair.privatePem);
    if (!pub) return std::nullopt;
    pair.publicKey = *pub;
    return pair;
}

std::optional<std::string> ed25519PublicKeyOf(const std::string& privatePem) {
    Key key = readPrivate(privatePem);
    if (!key) return std::nullopt;
    unsigned char out[kEd25519PublicKeySize];
    size_t size = sizeof out;
    // size goes in as the buffer's capacity and comes back as the number of bytes written.
    if (EVP_PKEY_get_raw_public_key(key.get(), out, &size) != 1 || size != sizeof out) return std::nullopt;
    return std::string(reinterpret_cast<char*>(out), size);
}

std::optional<std::string> ed25519Sign(const std::string& privatePem, std::string_view message) {
    Key key = readPrivate(privatePem);
    if (!key) return std::nullopt;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return std::nullopt;
    std::optional<std::string> out;
    unsigned char sig[kEd25519SignatureSize];
    size_t size = sizeof sig;
    // Ed25519 does its own hashing, so no digest is named, and it takes the whole message in one
    // EVP_DigestSign call rather than in pieces.
    if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1)
        out = std::string(reinterpret_cast<char*>(sig), size);
    EVP_MD_CTX_free(ctx);
    return out;
}

bool ed25519Verify(std::string_view publicKey, std::string_view message, std::string_view signature) {
    if (publicKey.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize) return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(publicKey.data()),
                                        publicKey.size()));
    if (!key) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return false;
    // EVP_DigestVerify may return a negative value on errors, which would count as true by itself;
    // only exactly 1 means that the signature matches.
    bool ok =
        EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

}  // namespace platform::crypto
