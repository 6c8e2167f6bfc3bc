// ewz picture IN.jpg OUT.jpg: the work picture exactly as the passport program prepares it.
#include <QCommandLineParser>
#include <cstdio>

#include "AppError.h"
#include "SafeFiles.h"
#include "StandardStreams.h"
#include "ToolCommands.h"
#include "picture/PictureCodec.h"

int RunPictureCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    if (!ParseCommandArguments(parser, QStringLiteral("picture"), arguments)) {
        // Printing the help counts as success, so the exit code is 0.
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        // Thrown outside the try below, which turns AppError into exit code 1; a usage error must
        // reach main.
        throw UsageError{QStringLiteral("нужны два файла: исходный рисунок и файл для записи")};
    }
    // The output is written last, so a picture refused by the decoder or by PreparePicture leaves
    // an existing OUT.jpg as it was.
    try {
        PictureDecoder decoder(files[0]);
        const PreparedPicture prepared = PreparePicture(decoder);
        WriteFileReplacing(files[1], prepared.jpeg);
    } catch (const AppError& error) {
        const QString text = StandardExceptionText(error.message()) + QLatin1Char('\n');
        Print(stderr, text);
        return 1;
    }
    return 0;
}
