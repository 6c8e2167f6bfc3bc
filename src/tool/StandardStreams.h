#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

// The tool's standard output and error, one implementation per system (unix/, windows/). On Linux
// they carry UTF-8 as it is. On Windows a console is given the text as UTF-16 (WriteConsoleW,
// whatever its code page, which stays as the user set it), in whole lines; a file is written in
// UTF-16 with a byte-order mark and CR LF, which the console's `type`, every Notepad and Excel's
// text import read as they find it; a pipe carries UTF-8 as on Linux, for the program reading it.
void PrepareStandardStreams();

// Writes text to stdout or stderr. A line is written whole, never split between writes; a text
// without a line end waits for the rest of its line (or for FlushStream).
void Print(std::FILE* stream, const QString& text);

// Writes lines meant for programs (JSON lines, already UTF-8 and ending in LF): unchanged to a file
// or a pipe, and as text to a console.
void PrintMachineLines(std::FILE* stream, const QByteArray& utf8);

// Writes what waits of an unfinished line (the progress line), and the stream's buffer.
void FlushStream(std::FILE* stream);

// How a line can be redrawn in place on the stream: not at all (a file or a pipe), with the
// terminal's escape sequences, or only by carriage returns and blanks (a Windows console without
// virtual-terminal processing, which would show the escapes as they are).
enum class LineRedraw { None, Escapes, CarriageReturns };
LineRedraw LineRedrawOf(std::FILE* stream);
