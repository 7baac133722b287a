// SHA-256 digests and Ed25519 signatures, the two primitives content updates are trusted by. Keys and
// signatures are raw bytes here (a 32-byte public key, a 64-byte signature); private keys are PEM
// text as `openssl genpkey -algorithm ed25519` writes it. Nothing here logs or keeps key material.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

// An incremental SHA-256, for bodies that arrive in pieces.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, size_t size);
    // The digest as 64 lower-case hexadecimal characters; the object is spent afterwards.
    std::string hexDigest();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::string sha256Hex(std::string_view bytes);
// The digest of a file, read in pieces; nothing when it cannot be read.
std::optional<std::string> sha256FileHex(const std::filesystem::path& file);

constexpr size_t kEd25519PublicKeySize = 32;
constexpr size_t kEd25519SignatureSize = 64;

struct Ed25519KeyPair {
    std::string privatePem;  // PKCS#8 PEM
    std::string publicKey;   // 32 raw bytes
};
// A fresh key pair (tests and tools).
std::optional<Ed25519KeyPair> generateEd25519();
// The raw public key of a PEM private key; nothing when the text is no Ed25519 private key.
std::optional<std::string> ed25519PublicKeyOf(const std::string& privatePem);
// Signs message; nothing when the text is no Ed25519 private key.
std::optional<std::string> ed25519Sign(const std::string& privatePem, std::string_view message);
// True when signature is publicKey's signature of message.
bool ed25519Verify(std::string_view publicKey, std::string_view message, std::string_view signature);

}  // namespace platform::crypto
