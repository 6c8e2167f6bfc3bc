/*
 * Builds the one-button error box as a Platform message, so a scripted double receives it like
 * other messages.
 */
#include "Platform.h"

#include "AppError.h"
#include "ApplicationTitle.h"

void ShowStandardException(Platform& platform, QWidget* parent, const QString& message) {
    platform.ShowMessage(parent,
                         {StandardExceptionText(message), ApplicationTitle(), Platform::Icon::Error,
                          Platform::Buttons::Ok, Platform::Answer::Ok});
}
