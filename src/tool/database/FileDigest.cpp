#include "FileDigest.h"

#include <QFile>
#include <algorithm>
#include <optional>

#include "SafeFiles.h"
#include "reader/PassportReadTypes.h"

#ifdef VELMORA_HAVE_OPENSSL
#include <openssl/evp.h>
#else
#include <QCryptographicHash>
#endif

namespace {

// The bytes of a regular file of at most a passport's size; nothing otherwise.
std::optional<QByteArray> PassportSizedBytes(const QString& path) {
    const OpenedFile opened = OpenRegularFileForReading(path);
    if (!opened.file || opened.file->size() > kMaxPassportFileBytes) {
        return std::nullopt;
    }
    // One byte more than its size tells a file that has grown since, and is read on to the limit.
    QFile& file = *opened.file;
    const qint64 expected = file.size() + 1;
    QByteArray bytes = file.read(expected);
    if (bytes.size() == expected) {
        bytes += file.read(kMaxPassportFileBytes + 1 - expected);
    }
    if (bytes.size() > kMaxPassportFileBytes || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

// libcrypto uses the processor's SHA instructions, several times faster than Qt's own code,
// which an import of thousands of passports feels; a build without it falls back to Qt.
QByteArray FileSha256(const QString& path) {
    const std::optional<QByteArray> bytes = PassportSizedBytes(path);
    if (!bytes) {
        return {};
    }
#ifdef VELMORA_HAVE_OPENSSL
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes->constData(), std::size_t(bytes->size()), digest, &size, EVP_sha256(),
                   nullptr) != 1) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
#else
    return QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex();
#endif
}
