#pragma once

class QWidget;

// Enter and keypad Enter on a focused push button of the window click it, as Space does, and as
// the focused button acts in every dialog of the system. Keys aimed at other controls keep their
// own meaning (the dialogs' default-button rules among them). Buttons created later are not
// covered.
void ClickFocusedButtonsOnEnter(QWidget* window);
