#pragma once

#include <functional>
#include <memory>

#include "TPasport.h"

class Platform;
class QApplication;
class TPasport;
class TSubjects;
class TForm1;

// The three forms of the program. The dialogs belong to the window, which destroys them last.
struct PassportForms {
    std::unique_ptr<TPasport> Pasport;
    TSubjects* Subjects = nullptr;
    TForm1* Form1 = nullptr;
};

// Creates Pasport with the spell checking of its text fields, then Subjects and Form1 hidden, in
// this order.
PassportForms CreatePassportForms(Platform& platform);

// Application-wide settings: names, Qt's own texts in Russian.
void PrepareApplication(QApplication& application);

// Start-up and lifetime: creates the forms, shows the window, runs the message loop. An error that
// escapes start-up is shown with the standard exception display. Returns 0 in every case.
int RunPassportApplication(Platform& platform,
                           const std::function<PassportForms(Platform&)>& createForms,
                           const std::function<int()>& runMessageLoop);
