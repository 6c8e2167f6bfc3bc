#pragma once

// Keeps Qt's own settings (those of its file dialog: the last folder, the history, the view) from
// being read or written anywhere, so that the program keeps nothing between runs.
void KeepNoSettings();

#ifdef _WIN32
// Qt keeps them in the registry there, under HKCU\Software\QtProject, whatever its settings paths
// say: the registry calls of Qt's core library for that key are refused (windows/).
void RefuseQtSettingsInRegistry();
#endif
