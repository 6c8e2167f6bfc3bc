// Reads arbitrary bytes as a passport file. Nothing may crash or hang, and a passport that is taken
// must read back the same after it is written again: the document built from the value read is
// itself taken, and gives the same document.
#include <cstdint>
#include <cstdlib>

#include "PassportDocument.h"
#include "reader/PassportReader.h"

namespace {

QByteArray FileOf(const PassportDocumentInput& input) {
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           (BuildPassportXML(input, false) + QStringLiteral("\r\n")).toUtf8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const PassportReadResult result = ReadPassportBytes(bytes);
    if (result.problems.empty() != result.Accepted()) {
        std::abort();
    }
    if (!result.Accepted()) {
        return 0;
    }
    const QByteArray written = FileOf(result.passport->input);
    const PassportReadResult again = ReadPassportBytes(written);
    if (!again.Accepted() || FileOf(again.passport->input) != written) {
        std::abort();
    }
    return 0;
}
