#pragma once

#include <QTest>

// Types text into a widget one key at a time, as the keyboard would, letters of any alphabet
// included (QTest::keyClicks passes only Latin-1 characters).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        const Qt::Key key = character.unicode() < 0x80
                                ? QTest::asciiToKey(char(character.toUpper().unicode()))
                                : Qt::Key(character.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(character), Qt::NoModifier);
    }
}
