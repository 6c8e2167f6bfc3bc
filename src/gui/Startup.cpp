#include "Startup.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include "FieldSpelling.h"
#include "PassportStyle.h"
#include "Platform.h"
#include "TForm1.h"
#include "TPasport.h"
#include "TSubjects.h"

PassportForms CreatePassportForms(Platform& platform) {
    PassportForms forms;
    forms.Pasport = std::make_unique<TPasport>(platform);
    AttachSpelling(forms.Pasport.get(),
                   {forms.Pasport->SpelledLines(), forms.Pasport->SpelledMemos()});
    forms.Subjects = new TSubjects(forms.Pasport.get());
    forms.Form1 = new TForm1(forms.Pasport.get());
    forms.Pasport->AttachDialogs(forms.Subjects, forms.Form1);
    return forms;
}

void PrepareApplication(QApplication& application) {
    application.setApplicationName(QStringLiteral("velmora-passport"));
    application.setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    application.setOrganizationDomain(QStringLiteral("velmora.example"));
    application.setDesktopFileName(QStringLiteral("example.velmora.Passport"));
    // The icons are PNG files: named as such, they are read without loading every image format
    // plug-in to ask it whether it knows the data.
    QIcon icon;
    for (const char* size : {"32", "48", "128", "256"}) {
        QImageReader reader(
            QStringLiteral(":/icons/velmora-passport-%1.png").arg(QLatin1String(size)), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    application.setWindowIcon(icon);
    ApplyPassportStyle();
    // Qt's buttons and file dialogs speak Russian like the rest of the program. A program unpacked
    // with its own Qt (the Windows folder) keeps the translation beside it; an installed one uses
    // the system's Qt translations.
    auto* translator = new QTranslator(&application);
    for (const QString& folder :
         {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(QStringLiteral("qtbase_ru"), folder)) {
            QApplication::installTranslator(translator);
            break;
        }
    }
}

int RunPassportApplication(Platform& platform,
                           const std::function<PassportForms(Platform&)>& createForms,
                           const std::function<int()>& runMessageLoop) {
    try {
        PassportForms forms = createForms(platform);
        forms.Pasport->show();
        runMessageLoop();
    } catch (...) {
        ShowStandardException(platform, nullptr, CurrentExceptionMessage());
    }
    return 0;
}
