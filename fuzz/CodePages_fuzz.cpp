// Converts arbitrary text through both code pages and checks that a lacking character becomes "?"
// (never the converter's 0x1A), one byte per character, and that the OEM round trip is stable.
#include <cstdint>
#include <cstdlib>

#include "CodePages.h"
#include "FuzzText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) {
        return 0;
    }
    const QString text = FuzzText(data, size);
    const QString composed = text.normalized(QString::NormalizationForm_C);
    const bool hadSubstitute = composed.contains(QChar(0x1A));
    qsizetype characters = 0;
    for (qsizetype i = 0; i < composed.size(); ++i) {
        characters +=
            !(composed.at(i).isLowSurrogate() && i > 0 && composed.at(i - 1).isHighSurrogate());
    }

    const QByteArray ansi = ToWindows1251(text);
    if (ansi.size() != characters || (!hadSubstitute && ansi.contains('\x1a'))) {
        std::abort();
    }
    if (ToWindows1251(FromWindows1251(ansi)) != ansi) {
        std::abort();
    }
    const QByteArray bestFit = ToWindows1251BestFit(text);
    if (!hadSubstitute && bestFit.contains('\x1a')) {
        std::abort();
    }
    const QString oem = ThroughOemCodePage(text);
    if (oem.size() != characters || ThroughOemCodePage(oem) != oem) {
        std::abort();
    }
    return 0;
}
