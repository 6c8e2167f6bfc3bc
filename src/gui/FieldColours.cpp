/*
 * Paints an input's background in one of three palette colours and remembers the choice on the
 * widget itself, so it can be read back without comparing colours.
 */
#include "FieldColours.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char kColourProperty[] = "velmoraFieldColour";
}

void SetFieldColour(QWidget* field, FieldColour colour) {
    // The application's palette, not the field's own, so an earlier call's background is never
    // taken as the standard one.
    const QPalette standard = QApplication::palette(field);
    QColor background;
    switch (colour) {
        case FieldColour::Window:
            background = standard.color(QPalette::Base);
            break;
        case FieldColour::ButtonFace:
            background = standard.color(QPalette::Button);
            break;
        case FieldColour::MenuBar:
            background = standard.color(QPalette::Window);
            break;
    }
    QPalette palette = field->palette();
    // Each group has its own Base, so a disabled or inactive field shows the chosen colour too.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
    }
    field->setPalette(palette);
    field->setProperty(kColourProperty, static_cast<int>(colour));
}

FieldColour FieldColourOf(const QWidget* field) {
    const QVariant stored = field->property(kColourProperty);
    // A field never coloured here counts as Window.
    return stored.isValid() ? static_cast<FieldColour>(stored.toInt()) : FieldColour::Window;
}
