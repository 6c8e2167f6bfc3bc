#pragma once

#include <QString>

// What the codec learnt from libjpeg about a picture it could not read.
struct PictureFailure {
    int code = 0;       // libjpeg's message code
    int parameter = 0;  // the message's first number, such as the marker it did not know
    QString detail;     // libjpeg's own text
};

// The Russian message for the failure; file is the name shown to the user. Damaged data keeps
// libjpeg's text in brackets after the Russian words, for whoever looks into the file.
QString PictureFailureMessage(const QString& file, const PictureFailure& failure);
