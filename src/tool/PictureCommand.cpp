// ewz picture IN.jpg OUT.jpg: the work picture exactly as the passport program prepares it.
#include <cstdio>

#include "AppError.h"
#include "PictureCodec.h"
#include "ToolCommands.h"
#include "WorkingFiles.h"

int RunPictureCommand(const QStringList& arguments) {
    if (arguments.size() != 2) {
        return kUsageExitCode;
    }
    try {
        PictureDecoder decoder(arguments[0]);
        const PreparedPicture prepared = PreparePicture(decoder);
        WriteFileReplacing(arguments[1], prepared.jpeg);
    } catch (const AppError& error) {
        const QString text = StandardExceptionText(error.message()) + QLatin1Char('\n');
        std::fputs(text.toUtf8().constData(), stderr);
        return 1;
    }
    return 0;
}
