/*
 * Gives each problem kind a fixed Latin-1 name through one switch, independent of the Russian
 * detail text and of the enumerators' order.
 */
#include "PassportReadTypes.h"

QLatin1String PassportProblemCode(PassportProblemKind kind) {
    switch (kind) {
        case PassportProblemKind::NotXml:
            return QLatin1String("not-xml");
        case PassportProblemKind::NotPassport:
            return QLatin1String("not-passport");
        case PassportProblemKind::Limit:
            return QLatin1String("limit");
        case PassportProblemKind::CheckDigits:
            return QLatin1String("check-digits");
        case PassportProblemKind::Sections:
            return QLatin1String("sections");
        case PassportProblemKind::Picture:
            return QLatin1String("picture");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new kind lacks a case.
    return QLatin1String("not-passport");
}
