#pragma once
// The passports the tests build, in two named variants that a test changes one thing in at a
// time: PlainPassport(), small and passing every check, and EdgePassport(), every field at its
// awkward edges.

#include <QByteArray>
#include <QString>

#include "Base64.h"
#include "ParticipantId.h"
#include "PassportDocument.h"
#include "PassportFiles.h"
#include "picture/PictureCodec.h"
#include "picture/PictureGeometry.h"

// The clock of both passports: 2013-11-09, in the school year 2013.
inline constexpr qint64 kBuiltPassportTime = 1384000000;

// A JPEG of a fixed pattern.
inline QByteArray FixtureJpeg(int width, int height, bool progressive = false) {
    RgbPicture picture{width, height, {}};
    picture.pixels.resize(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<unsigned char>((i * 7 + i / 300) & 0xFF);
    }
    return EncodePictureJpeg(picture, progressive);
}

// The identifier of a seven-digit body in its stored form XXX-XXX-XXX, check digits added.
inline QByteArray StoredParticipantId(int body) {
    const QByteArray digits = QByteArray::number(body);
    return digits.left(3) + '-' + digits.mid(3, 3) + '-' + digits.mid(6) +
           ParticipantIdCheckDigits(digits);
}

// A picture as the window holds it: the JPEG's Base64 text in the picture handler's lines.
inline void SetPicture(PassportDocumentInput& input, const QByteArray& jpeg, int width,
                       int height) {
    input.picturePresent = true;
    input.pictureBase64 =
        QString::fromLatin1(Base64EncodeToBytes(jpeg, kPictureBase64GroupsPerLine));
    input.pictureWidth = width;
    input.pictureHeight = height;
}

// A small passport that passes every check of ewz check: one section, one author, one teacher
// who receives the invoice, a picture of 40 x 30.
inline PassportDocumentInput PlainPassport() {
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
    input.storedUnixTime = kBuiltPassportTime;
    input.authors = {Person("123-456-798", QStringLiteral("Иванова"), QStringLiteral("Анна"),
                            QStringLiteral("Петровна"))};
    input.teachers = {Person("765-432-193", QStringLiteral("Петров"), QStringLiteral("Сергей"),
                             QStringLiteral("Иванович"))};
    input.leaderIndex = 0;
    SetPicture(input, FixtureJpeg(40, 30), 40, 30);
    input.pictureCaption = QStringLiteral("Подпись");
    return input;
}

// Every field filled at its edges: the characters XML escapes, "]]>", blanks around the values
// the writer trims, tabs and every kind of line break, a character beyond the 16-bit range, four
// sections with linguistics and every language, the most authors and teachers (one without a
// patronymic), the second teacher receiving the invoice, a picture of 120 x 80 with a caption.
inline PassportDocumentInput EdgePassport() {
    PassportDocumentInput input;
    input.schoolYearId = kSchoolYear2013Id;
    input.storedUnixTime = kBuiltPassportTime;
    input.title = QStringLiteral("  Прибор «Заря» & \"Луч\" <2013> ]]>  ");
    input.description = QStringLiteral("  Первая строка.\nВторая: a < b & c > d ]]> \"кавычки\"\n");
    input.techRequest = QStringLiteral(" Windows XP\t512 МБ\r\nи\rещё ");
    input.manual = QStringLiteral("Запустить\n\n\nНажать «Пуск» 😀");
    input.postIndex = QStringLiteral(" 123456 ");
    input.postAddress = QStringLiteral("г. Образцовск, ул. Примерная, д. 1, кв. 2");
    input.phone = QStringLiteral("+7 (000) 123-45-67");
    input.email = QStringLiteral("  zarya@school.example\t");
    input.notes = QStringLiteral("\n  Просим вернуть диск.\nСпасибо!  \n");
    input.subjectIds = {6, 19, 22, 24, 0};
    input.languages = {true, true, true, true, QStringLiteral("  эсперанто ")};
    input.authors = {
        Person("123-456-798", QStringLiteral("Ученикова"), QStringLiteral("Анна"),
               QStringLiteral("Ивановна")),
        Person("765-432-193", QStringLiteral("Ёлкин"), QStringLiteral("Глеб"), QString())};
    const QString names[] = {QStringLiteral("Борис"), QStringLiteral("Вера"),
                             QStringLiteral("Дарья")};
    for (int i = 2; i < kMaxAuthors; ++i) {
        input.authors.push_back(Person(StoredParticipantId(2000100 + i),
                                       QStringLiteral("Ученикова%1").arg(i), names[i % 3],
                                       QStringLiteral("Ивановна")));
    }
    input.teachers = {Person("555-000-105", QStringLiteral("Учителев"), QStringLiteral("Пётр"),
                             QStringLiteral("Ильич")),
                      Person("600-000-007", QStringLiteral("Наставникова"), QStringLiteral("Ольга"),
                             QStringLiteral("Сергеевна")),
                      Person(StoredParticipantId(3000303), QStringLiteral("Ёжикова"),
                             QStringLiteral("Юлия"), QStringLiteral("Яковлевна"))};
    input.leaderIndex = 1;
    SetPicture(input, FixtureJpeg(120, 80), 120, 80);
    input.pictureCaption = QStringLiteral("  Подпись & <знаки> \"кавычки\"  ");
    return input;
}
