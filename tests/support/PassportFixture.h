#pragma once

#include <QString>

#include "PassportBuilders.h"
#include "PassportDocument.h"
#include "PassportFiles.h"

// Writes a passport file as the save command does, from the document's text (which a test may
// have changed).
inline void WriteFixtureText(const QString& path, const QString& documentText) {
    WritePassportFile(path, documentText);
}

inline void WriteFixture(const QString& path, const PassportDocumentInput& input) {
    WriteFixtureText(path, BuildPassportXML(input, false));
}
