#include "FormFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// Wine's metric-compatible Tahoma (Debian and Ubuntu package fonts-wine) is not registered with
// fontconfig; load it for this process when the system has no Tahoma of its own.
void RegisterTahomaWhereMissing() {
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        return;
    }
    for (const char* path :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(path));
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
    // Text is laid out with the font's own widths, not widths rounded to whole pixels, so a
    // pre-broken help line fits the same memo width on every system (on Windows this selects
    // DirectWrite instead of GDI, whose rounded widths make such lines wrap again).
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
