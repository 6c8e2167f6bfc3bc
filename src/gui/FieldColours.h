#pragma once

class QWidget;

// The background colours that tell whether an input can be used yet. Grey inputs turn to the
// window colour when they become usable.
enum class FieldColour {
    Window,      // usable: the text-entry background
    ButtonFace,  // not usable yet: the face of buttons and dialogs
    MenuBar,     // not usable yet: the menu-bar grey
};

void SetFieldColour(QWidget* field, FieldColour colour);
FieldColour FieldColourOf(const QWidget* field);
