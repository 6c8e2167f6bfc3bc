#include "FormFont.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QStringList>

namespace {

// Where a Tahoma of the same metrics lies when the system has none: on Linux Wine's own (Debian and
// Ubuntu package fonts-wine), which fontconfig does not list; on Windows the copy of that font
// which the program's package carries in its fonts folder (Windows itself has had Tahoma since
// 2000, but Wine's prefixes have none of their own).
QStringList TahomaFiles() {
#ifdef Q_OS_WIN
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/");
#else
    const QString folder = QStringLiteral("/usr/share/wine/fonts/");
#endif
    return {folder + QStringLiteral("tahoma.ttf"), folder + QStringLiteral("tahomabd.ttf")};
}

// Loads that Tahoma for this process when the system has no Tahoma of its own.
void RegisterTahomaWhereMissing() {
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        return;
    }
    for (const QString& path : TahomaFiles()) {
        QFontDatabase::addApplicationFont(path);
    }
}

}  // namespace

QFont FormFont() {
    static const bool prepared = [] {
        RegisterTahomaWhereMissing();
        // Without any Tahoma, a font of similar width keeps the fixed layouts readable.
        QFont::insertSubstitutions(
            QStringLiteral("Tahoma"),
            {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
             QStringLiteral("DejaVu Sans Condensed")});
        return true;
    }();
    Q_UNUSED(prepared);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
#ifdef Q_OS_WIN
    // Windows lays text out with the font's own widths (DirectWrite), not GDI's widths rounded to
    // whole pixels, which make a pre-broken help line too wide for its memo and wrap it again.
    font.setHintingPreference(QFont::PreferNoHinting);
#endif
    return font;
}
