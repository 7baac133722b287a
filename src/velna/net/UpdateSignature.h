// The signature of a content update: a small JSON file served beside the update description, under
// the description's name + ".sig". It holds the SHA-256 of the description's exact bytes (and with
// them its version, time stamp, files and statements), the SHA-256 of every file the update brings,
// keyed by the file's path in the update folder, and an Ed25519 signature over both:
//
//   {"format": "velna-update-signature-1", "description_sha256": "<hex>",
//    "files": {"files/a.png": "<hex>", ...}, "signature": "<Base64 of 64 bytes>"}
//
// The signed message is the format name, a line feed, and the compact JSON text of
// {"description_sha256", "files"} with its keys in sorted order, so it is unambiguous.
//
// The story compiler signs with the operator's private key; the game verifies with the public key of
// its settings file (`update_public_key`: Base64 of the 32 raw key bytes, or of the DER public key
// that `openssl pkey -pubout -outform DER` writes).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace velna {

class UpdateSignature {
  public:
    static constexpr const char* kFormat = "velna-update-signature-1";
    static constexpr const char* kSuffix = ".sig";

    // The raw 32-byte key of a setting value; nothing when it is neither form.
    static std::optional<std::string> decodePublicKey(const std::string& setting);
    // The setting value (Base64 of the raw bytes) of a raw key.
    static std::string encodePublicKey(const std::string& rawKey);

    // The text of the signature file, or nothing (and error set) when the key cannot sign.
    static std::optional<std::string> sign(const std::string& privatePem, const std::string& descriptionBytes,
                                           const std::map<std::string, std::string>& fileHashes,
                                           std::string& error);

    struct Verified {
        bool ok = false;
        std::string error;                         // why the update is refused
        std::map<std::string, std::string> files;  // path in the update folder -> SHA-256 (hex)
    };
    // Checks the signature file against the description's bytes and the public key setting.
    static Verified verify(const std::string& publicKeySetting, const std::string& descriptionBytes,
                           const std::string& signatureText);

  private:
    static std::string message(const std::string& descriptionSha256,
                               const std::map<std::string, std::string>& files);
};

}  // namespace velna
