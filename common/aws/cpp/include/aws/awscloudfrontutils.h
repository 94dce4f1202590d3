// The process-wide OpenSSL service of the signed downloads: private keys, RSA-SHA1
// signatures and base64.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include <openssl/types.h>

struct EvpPkeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;

class CloudfrontUtils {
public:
    // Built on first use (thread-safe), destroyed at exit.
    static CloudfrontUtils& instance();

    // Reads a PEM private key that is not protected by a pass phrase (none is ever asked
    // for); null when the text holds no such key.
    static EvpPkeyPtr createPrivateKeyFromString(const std::string& pem);
    // RSA-SHA1 (PKCS #1 v1.5) signature of the text up to its first NUL; empty on failure,
    // with the failing step on standard error.
    static std::vector<unsigned char> sign(const std::string& text, EVP_PKEY* key);
    // Standard base64 without line breaks.
    static QByteArray encodeToBase64(const std::vector<unsigned char>& bytes);
    // URL-safe base64 signature of the policy's UTF-8 bytes; empty when signing fails.
    static QByteArray createSignature(const QString& policy, EVP_PKEY* key);

    CloudfrontUtils(const CloudfrontUtils&) = delete;
    CloudfrontUtils& operator=(const CloudfrontUtils&) = delete;

private:
    CloudfrontUtils();
};
