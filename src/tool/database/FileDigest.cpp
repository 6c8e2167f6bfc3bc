#include "FileDigest.h"

#include <QFile>

#ifdef VELMORA_HAVE_OPENSSL
#include <openssl/evp.h>

#include <memory>
#else
#include <QCryptographicHash>
#endif

// libcrypto uses the processor's SHA instructions, several times faster than Qt's own code,
// which an import of thousands of passports feels; a build without it falls back to Qt.
QByteArray FileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
#ifdef VELMORA_HAVE_OPENSSL
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    char buffer[64 * 1024];
    qint64 read = 0;
    while ((read = file.read(buffer, sizeof buffer)) > 0) {
        EVP_DigestUpdate(context.get(), buffer, std::size_t(read));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (read < 0 || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
#else
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return {};
    }
    return hash.result().toHex();
#endif
}
