/*
 * Wraps OpenSSL for signing. The singleton's constructor makes sure the library's error strings
 * and configuration are loaded. Keys are read from PEM text held in memory, a text is signed with
 * a SHA-1 digest under the key, and the signature is base64-encoded. createSignature chains these
 * steps and then makes the result URL-safe. Failure at any step gives an empty result, never an
 * exception.
 */
#include "aws/awscloudfrontutils.h"

#include "aws/awsutils.h"

#include <QDebug>
#include <QSslSocket>

#include <cstdio>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// Refuses every pass phrase request, so an encrypted key fails instead of prompting.
int noPassphrase(char*, int, int, void*)
{
    // Returning -1 reports the callback as failed, so PEM_read_bio_PrivateKey gives null for an
    // encrypted key.
    return -1;
}

std::vector<unsigned char> signFailed(const char* step)
{
    // ERR_get_error pops the oldest queued error; it is 0 when the queue is empty, for example
    // when only the key or context was null.
    std::fprintf(stderr, "%s, error code: 0x%lx\n", step, ERR_get_error());
    return {};
}

} // namespace

void EvpPkeyDeleter::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

CloudfrontUtils& CloudfrontUtils::instance()
{
    static CloudfrontUtils utils;
    return utils;
}

// OpenSSL 3 initialises itself and is thread-safe without the locking and thread-id
// callbacks older versions needed, so only the library's strings and configuration are loaded
// when Qt has not done so.
CloudfrontUtils::CloudfrontUtils()
{
    // When Qt's SSL backend has loaded, OpenSSL is already initialised and nothing more is loaded.
    if (QSslSocket::supportsSsl()) {
        qDebug() << "Qt SSL supported and initialized";
        return;
    }
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_LOAD_CONFIG, nullptr);
    qDebug() << "openssl crypto strings loaded";
}

EvpPkeyPtr CloudfrontUtils::createPrivateKeyFromString(const std::string& pem)
{
    // The memory BIO reads pem's bytes in place, so it is freed before pem can go away.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) {
        return nullptr;
    }
    EvpPkeyPtr key(PEM_read_bio_PrivateKey(bio, nullptr, noPassphrase, nullptr));
    BIO_free(bio);
    // A failed parse leaves errors queued; clearing them keeps a later signFailed from reporting
    // this stale code.
    ERR_clear_error();
    return key;
}

std::vector<unsigned char> CloudfrontUtils::sign(const std::string& text, EVP_PKEY* key)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || key == nullptr) {
        return signFailed("EVP_DigestInit_ex failed ");
    }
    const EVP_MD* sha1 = EVP_sha1();
    if (EVP_DigestInit_ex(ctx.get(), sha1, nullptr) != 1) {
        return signFailed("EVP_DigestInit_ex failed ");
    }
    if (EVP_DigestSignInit(ctx.get(), nullptr, sha1, nullptr, key) != 1) {
        return signFailed("EVP_DigestSignInit failed");
    }
    if (EVP_DigestSignUpdate(ctx.get(), text.c_str(), std::strlen(text.c_str())) != 1) {
        return signFailed("EVP_DigestSignUpdate failed");
    }
    size_t length = 0;
    // With a null buffer the call only reports the largest possible length. The second call fills
    // the buffer and may lower length, hence the resize.
    if (EVP_DigestSignFinal(ctx.get(), nullptr, &length) != 1) {
        return signFailed("EVP_DigestSignFinal failed (1)");
    }
    std::vector<unsigned char> signature(length, 0);
    if (EVP_DigestSignFinal(ctx.get(), signature.data(), &length) != 1) {
        return signFailed("EVP_DigestSignFinal failed ()");
    }
    signature.resize(length);
    return signature;
}

QByteArray CloudfrontUtils::encodeToBase64(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty()) {
        return {};
    }
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* mem = BIO_new(BIO_s_mem());
    if (b64 == nullptr || mem == nullptr) {
        BIO_free(b64);
        BIO_free(mem);
        return {};
    }
    // Without this flag the base64 filter breaks its output with a newline every 64 characters.
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(b64, mem);
    size_t done = 0;
    while (done < bytes.size()) {
        // Writes pass through the base64 filter into the memory sink. A partial write loops for
        // the rest; a failure that need not be retried stops the loop, leaves done short and so
        // gives empty output.
        const int n = BIO_write(chain, bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (!BIO_should_retry(chain)) {
            break;
        }
    }
    QByteArray out;
    // Flushing emits the last partial group with padding: 256 signature bytes give 344 characters
    // ending in "==".
    if (done == bytes.size() && BIO_flush(chain) == 1) {
        char* text = nullptr;
        const long length = BIO_get_mem_data(mem, &text);
        // The bytes are copied out before BIO_free_all releases the memory buffer.
        out = QByteArray(text, static_cast<int>(length));
    }
    BIO_free_all(chain);
    return out;
}

QByteArray CloudfrontUtils::createSignature(const QString& policy, EVP_PKEY* key)
{
    // Signing may come before any other use, so the library is initialised here first.
    instance();
    return AWSUtils::urlsafeByteArray(encodeToBase64(sign(policy.toUtf8().toStdString(), key)));
}
