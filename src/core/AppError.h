#pragma once

#include <QString>
#include <exception>

// The error a command raises to abandon itself with a Russian message for the user. The handler
// guard shows it in the standard error box; nothing is rolled back.
class AppError : public std::exception {
public:
    explicit AppError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text of the standard exception display: the message with a full stop appended when it is not
// empty and its last character sorts above "." (so "x.", "x!" and "x)" stay as they are).
QString StandardExceptionText(const QString& message);

// The message of the exception in flight for the standard display: an AppError keeps its own,
// anything else shows an empty box.
QString CurrentExceptionMessage() noexcept;
