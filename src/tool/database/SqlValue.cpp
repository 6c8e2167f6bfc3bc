/*
 * Turns a value into the QVariant that Qt's drivers bind, decoding UTF-8 text into a QString and
 * giving a null the type of its column.
 */
#include "SqlValue.h"

QVariant SqlValue::ToVariant() const {
    switch (type) {
        case Type::Text:
            return null ? QVariant(QMetaType::fromType<QString>())
                        : QVariant(QString::fromUtf8(bytes));
        case Type::Blob:
            return null ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
        case Type::Integer:
            return null ? QVariant(QMetaType::fromType<qint64>()) : QVariant(number);
        case Type::Boolean:
            return null ? QVariant(QMetaType::fromType<bool>()) : QVariant(number != 0);
    }
    return {};
}
