#include "QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace {

void HandleQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "ewz: %s\n", message.toLocal8Bit().constData());
    }
    // Qt aborts after a fatal message once the handler returns; the rest is dropped.
}

}  // namespace

void KeepQtMessagesOffTheTerminal() {
    qInstallMessageHandler(HandleQtMessage);
}
