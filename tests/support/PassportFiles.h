#pragma once
// Passport files for the tests that read them back: built from a value as the save command writes
// them, and changed in place to make a bad one.

#include <QByteArray>
#include <QString>

#include "CodePages.h"
#include "PassportDocument.h"

// One participant as the window holds them: the names converted to Windows-1251.
inline ParticipantRecord Person(const QByteArray& id, const QString& surname, const QString& name,
                                const QString& patronymic) {
    return {id, ToWindows1251(surname), ToWindows1251(name), ToWindows1251(patronymic)};
}

// The bytes of the passport file of input, as WritePassportFile writes them.
inline QByteArray PassportFileBytes(const PassportDocumentInput& input, bool forPreview = false) {
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           (BuildPassportXML(input, forPreview) + QStringLiteral("\r\n")).toUtf8();
}

// bytes with every from replaced by to; a fixture that lacks from ends the test program, since
// the case would test nothing.
inline QByteArray Replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    if (!bytes.contains(from)) {
        qFatal("fixture lacks %s", from.constData());
    }
    return bytes.replace(from, to);
}
