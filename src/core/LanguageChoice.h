#pragma once

#include <QString>

// The language sub-sections of linguistics as the section dialog's boxes stand right now.
struct LanguageChoice {
    bool russian = false;  // id 25
    bool english = false;  // id 26
    bool german = false;   // id 27
    bool other = false;    // "другое", no id
    QString otherTitle;    // the other language's name, untrimmed

    friend bool operator==(const LanguageChoice&, const LanguageChoice&) = default;
};
