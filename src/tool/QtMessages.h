#pragma once

// Keeps the warnings of Qt and of its database drivers (English, written for programmers, and
// hundreds of lines of them when a server goes away) off the terminal: ewz says what went wrong
// itself, in one Russian line. A fatal message still ends the program as Qt's own handler would.
void KeepQtMessagesOffTheTerminal();
