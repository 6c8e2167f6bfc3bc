/*
 * Turns the exception being handled into display text; the bare rethrow outside a catch handler
 * would end the program.
 */
#include "AppError.h"

QString StandardExceptionText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

QString CurrentExceptionMessage() noexcept {
    try {
        throw;
    } catch (const AppError& error) {
        return error.message();
    } catch (...) {
        return {};
    }
}
