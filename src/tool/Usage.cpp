#include "ToolCommands.h"

QString UsageText() {
    return QStringLiteral(
        "usage:\n"
        "  ewz id BODY...             complete seven-digit bodies with their check digits\n"
        "  ewz id --check ID...       check identifiers (XXX-XXX-XXX, nine digits, or digits\n"
        "                             with spaces) and print their stored form\n"
        "  ewz picture IN.jpg OUT.jpg prepare a work picture as the passport program does\n"
        "A value \"-\" reads one value per line from standard input, skipping blank lines.\n"
        "Each value gives one line, in order. Exit code: 0 when every value passed, 1 when\n"
        "any failed, 2 with this text.\n");
}
