#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

// A value for a statement's parameter, made on the thread that reads the passport, so that the
// writer only hands it over: text is UTF-8 already, a picture's bytes are shared, not copied.
struct SqlValue {
    enum class Type { Text, Blob, Integer, Boolean };

    static SqlValue Text(const QString& text) { return {Type::Text, false, 0, text.toUtf8()}; }
    static SqlValue Blob(const QByteArray& bytes) { return {Type::Blob, false, 0, bytes}; }
    static SqlValue Integer(qint64 number) { return {Type::Integer, false, number, {}}; }
    static SqlValue Boolean(bool value) { return {Type::Boolean, false, value ? 1 : 0, {}}; }
    static SqlValue Null(Type type) { return {type, true, 0, {}}; }

    // The value as Qt's drivers take it, a null with its type.
    QVariant ToVariant() const;

    Type type = Type::Text;
    bool null = false;
    qint64 number = 0;  // Integer and Boolean
    QByteArray bytes;   // Text, in UTF-8, and Blob
};

using SqlRow = std::vector<SqlValue>;
