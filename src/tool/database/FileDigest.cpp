#include "FileDigest.h"

#include <fstream>

#include "FileNames.h"

#ifdef VELMORA_HAVE_OPENSSL
#include <openssl/evp.h>

#include <memory>
#else
#include <QCryptographicHash>
#endif

// libcrypto uses the processor's SHA instructions, several times faster than Qt's own code,
// which an import of thousands of passports feels; a build without it falls back to Qt.
QByteArray FileSha256(const QString& path) {
    std::ifstream file(FileSystemPath(path), std::ios::binary);
    if (!file) {
        return {};
    }
    char buffer[64 * 1024];
#ifdef VELMORA_HAVE_OPENSSL
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        EVP_DigestUpdate(context.get(), buffer, std::size_t(file.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (file.bad() || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
#else
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        hash.addData(QByteArrayView(buffer, file.gcount()));
    }
    return file.bad() ? QByteArray() : hash.result().toHex();
#endif
}
