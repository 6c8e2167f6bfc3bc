#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "PassportReadTypes.h"

// Reading a passport file back: what the program writes, and what careful writers make of it
// without changing the data (a byte-order mark or none, CR LF or LF, blanks between elements,
// attribute order, <a/> or <a></a>, character references). The file is parsed without a DTD:
// a DOCTYPE is refused, no entity is expanded, nothing is loaded from the network or from other
// files. The document is validated against the passport schema compiled into the program, and then
// checked for what a schema cannot tell: identifiers' check digits, the section dialog's rules,
// the fields' limits and the picture.
//
// Every function here is safe to call from several threads at once; the schema is parsed once per
// process and shared.

// Reads a passport from the file's bytes.
PassportReadResult ReadPassportBytes(const QByteArray& bytes,
                                     PassportReading reading = PassportReading::ForWindow);

// Reads the passport file at path. A file larger than kMaxPassportFileBytes gives one Limit problem
// and is not read further. Raises AppError with a Russian message naming the file and the reason
// when it is not a regular file (a folder, a pipe or a device is never opened) or cannot be read.
PassportReadResult ReadPassportFile(const QString& path,
                                    PassportReading reading = PassportReading::ForWindow);

// The text the window shows when it refuses a file: the file's name and the problems, one a line
// with its line number (at most a screenful; the rest counted).
QString PassportProblemsMessage(const QString& path, const std::vector<PassportProblem>& problems);
