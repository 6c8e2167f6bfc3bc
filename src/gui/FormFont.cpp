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
#ifdef Q_OS_WIN
    // Windows lays text out with the font's own widths (DirectWrite), not GDI's widths rounded to
    // whole pixels, which make a pre-broken help line too wide for its memo and wrap it again.
    font.setHintingPreference(QFont::PreferNoHinting);
#endif
    return font;
}
