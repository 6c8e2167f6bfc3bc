#pragma once

#include <QByteArray>
#include <QString>

#include "Base64.h"
#include "PassportDocument.h"
#include "PassportFiles.h"
#include "picture/PictureCodec.h"
#include "picture/PictureGeometry.h"

// A small passport that passes every check of ewz check: one section, one author, one teacher
// who receives the invoice, a picture of 40 x 30. Tests change one thing in it at a time.
inline QByteArray FixtureJpeg(int width, int height, bool progressive = false) {
    RgbPicture picture{width, height, {}};
    picture.pixels.resize(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<unsigned char>((i * 7 + i / 300) & 0xFF);
    }
    return EncodePictureJpeg(picture, progressive);
}

inline PassportDocumentInput FixturePassport() {
    PassportDocumentInput input;
    input.title = QStringLiteral("Модель солнечной системы");
    input.description = QStringLiteral("Описание работы.\nВторая строка.");
    input.techRequest = QStringLiteral("Windows XP");
    input.manual = QStringLiteral("Открыть файл.");
    input.postIndex = QStringLiteral("123456");
    input.postAddress = QStringLiteral("г. Образцовск, ул. Примерная, д. 1");
    input.phone = QStringLiteral("+7 (000) 000-00-00");
    input.email = QStringLiteral("school@example.ru");
    input.notes = QStringLiteral("Примечание");
    input.subjectIds = {2, 0, 0, 0, 0};
    input.schoolYearId = kSchoolYear2013Id;
    input.storedUnixTime = 1384000000;
    input.authors = {Person("123-456-798", QStringLiteral("Иванова"), QStringLiteral("Анна"),
                            QStringLiteral("Петровна"))};
    input.teachers = {Person("765-432-193", QStringLiteral("Петров"), QStringLiteral("Сергей"),
                             QStringLiteral("Иванович"))};
    input.leaderIndex = 0;
    input.picturePresent = true;
    input.pictureBase64 =
        QString::fromLatin1(Base64EncodeToBytes(FixtureJpeg(40, 30), kPictureBase64GroupsPerLine));
    input.pictureWidth = 40;
    input.pictureHeight = 30;
    input.pictureCaption = QStringLiteral("Подпись");
    return input;
}

// Writes a passport file as the save command does, from the document's text (which a test may
// have changed).
inline void WriteFixtureText(const QString& path, const QString& documentText) {
    WritePassportFile(path, documentText);
}

inline void WriteFixture(const QString& path, const PassportDocumentInput& input) {
    WriteFixtureText(path, BuildPassportXML(input, false));
}
