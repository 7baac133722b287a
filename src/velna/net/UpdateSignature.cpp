// Making and checking the signature file of a content update.
#include "velna/net/UpdateSignature.h"

#include <nlohmann/json.hpp>

#include "engine/net/Base64.h"
#include "platform/crypto/Crypto.h"

namespace velna {

namespace {

// The DER prefix of an Ed25519 SubjectPublicKeyInfo; the raw key follows it.
const std::string kSpkiPrefix("\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00", 12);

// A SHA-256 digest is 32 bytes, hence 64 digits. Upper-case digits are refused, so a hash has a
// single spelling.
bool isHexDigest(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

// Accepts two forms of the key after Base64 decoding, the 32 raw bytes or the DER form, and
// returns the raw bytes for both.
std::optional<std::string> UpdateSignature::decodePublicKey(const std::string& setting) {
    auto bytes = engine::net::Base64::decode(setting);
    if (!bytes) return std::nullopt;
    if (bytes->size() == platform::crypto::kEd25519PublicKeySize) return bytes;
    // The DER form is 12 + 32 = 44 bytes long. The prefix is compared too, since the length alone
    // would let a key of another kind through.
    if (bytes->size() == kSpkiPrefix.size() + platform::crypto::kEd25519PublicKeySize &&
        bytes->compare(0, kSpkiPrefix.size(), kSpkiPrefix) == 0)
        return bytes->substr(kSpkiPrefix.size());
    return std::nullopt;
}

std::string UpdateSignature::encodePublicKey(const std::string& rawKey) {
    return engine::net::Base64::encode(rawKey);
}

// Builds the exact bytes that are signed, for sign and verify alike. The JSON object and the map
// both keep their keys sorted, so the same hashes give the same text whatever their order in the
// signature file. Any change to the key names, the format line or the dump settings makes existing
// signatures fail.
std::string UpdateSignature::message(const std::string& descriptionSha256,
                                     const std::map<std::string, std::string>& files) {
    nlohmann::json body = {{"description_sha256", descriptionSha256}, {"files", files}};
    return std::string(kFormat) + "\n" + body.dump();
}

std::optional<std::string> UpdateSignature::sign(const std::string& privatePem,
                                                 const std::string& descriptionBytes,
                                                 const std::map<std::string, std::string>& fileHashes,
                                                 std::string& error) {
    // The description enters the signed message only through its digest; verify compares that
    // digest with the real bytes in a separate step.
    auto digest = platform::crypto::sha256Hex(descriptionBytes);
    auto signature = platform::crypto::ed25519Sign(privatePem, message(digest, fileHashes));
    if (!signature) {
        error = "the signing key is no Ed25519 private key in PEM form";
        return std::nullopt;
    }
    // The ordered type keeps the fields in this order in the file. Order and indentation are not
    // covered by the signature, because verify rebuilds the message from the values.
    nlohmann::ordered_json out = {{"format", kFormat},
                                  {"description_sha256", digest},
                                  {"files", fileHashes},
                                  {"signature", engine::net::Base64::encode(*signature)}};
    return out.dump(2) + "\n";
}

UpdateSignature::Verified UpdateSignature::verify(const std::string& publicKeySetting,
                                                  const std::string& descriptionBytes,
                                                  const std::string& signatureText) {
    Verified v;
    auto key = decodePublicKey(publicKeySetting);
    if (!key) {
        v.error = publicKeySetting.empty() ? "no update_public_key in the settings: updates cannot be trusted"
                                           : "update_public_key in the settings is no Ed25519 public key";
        return v;
    }
    auto sig = nlohmann::json::parse(signatureText, nullptr, false);
    // The object test must come first: value throws on anything that is no object, and text that
    // failed to parse ends here as well.
    if (!sig.is_object() || sig.value("format", nlohmann::json()) != kFormat ||
        !sig.value("description_sha256", nlohmann::json()).is_string() ||
        !sig.value("files", nlohmann::json()).is_object() ||
        !sig.value("signature", nlohmann::json()).is_string()) {
        v.error = "the update's signature file is not readable";
        return v;
    }
    std::map<std::string, std::string> files;
    for (const auto& [path, hash] : sig["files"].items()) {
        // The type is tested before get, which would throw on a hash that is not a string.
        if (!hash.is_string() || !isHexDigest(hash.get<std::string>())) {
            v.error = "the update's signature file holds a malformed file hash";
            return v;
        }
        files[path] = hash.get<std::string>();
    }
    auto digest = sig["description_sha256"].get<std::string>();
    auto signature = engine::net::Base64::decode(sig["signature"].get<std::string>());
    // A signature that is no Base64 and one that does not match give the same error. The message
    // is rebuilt from the digest and hashes in the file, so changing either of them fails here.
    if (!signature || !platform::crypto::ed25519Verify(*key, message(digest, files), *signature)) {
        v.error = "the update's signature does not verify";
        return v;
    }
    // The signature has only shown that this digest was signed. This step ties it to the
    // description at hand.
    if (digest != platform::crypto::sha256Hex(descriptionBytes)) {
        v.error = "the update description differs from the one that was signed";
        return v;
    }
    v.ok = true;
    // The hashes are handed out only after both checks have passed. The files themselves are not
    // read here; comparing them with these hashes is left to the caller.
    v.files = std::move(files);
    return v;
}

}  // namespace velna
