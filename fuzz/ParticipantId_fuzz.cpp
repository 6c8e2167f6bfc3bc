// Runs typed text through normalisation, the entry rule and the check, as the dialog and ewz do,
// and checks what every stored form must look like.
#include <cstdint>
#include <cstdlib>

#include "FuzzText.h"
#include "ParticipantId.h"

namespace {

bool IsStoredForm(const QByteArray& stored) {
    if (stored.size() != 11 || stored.at(3) != '-' || stored.at(7) != '-') {
        return false;
    }
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
        if (stored.at(i) < '0' || stored.at(i) > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) {
        return 0;
    }
    const QString typed = FuzzText(data, size);

    const QByteArray normalized = NormalizeParticipantId(typed);
    // Trimming comes before the dashes go, so "\0-" at the end leaves "\0": only the removed
    // characters and the substitute are sure to be absent.
    if (normalized.contains('-') || normalized.contains(' ') ||
        (normalized.contains('\x1a') && !typed.contains(QChar(0x1A)))) {
        std::abort();
    }
    const bool enabled = ParticipantIdEnablesAdd(typed);
    if (enabled && normalized.size() != 9) {
        std::abort();
    }
    const std::optional<QByteArray> stored = CheckParticipantId(normalized);
    if (stored) {
        if (!IsStoredForm(*stored) ||
            CheckParticipantId(QByteArray(*stored).replace('-', "")) != stored) {
            std::abort();
        }
        // Typed again, the stored form passes the check, and the rule unless it begins with 0.
        const QString retyped = QString::fromLatin1(*stored);
        if (CheckParticipantId(NormalizeParticipantId(retyped)) != stored ||
            ParticipantIdEnablesAdd(retyped) != (stored->front() != '0')) {
            std::abort();
        }
    }
    for (const QChar c : typed) {
        ParticipantIdKeyPasses(c);
    }
    return 0;
}
