#pragma once

// Keeps Qt's own settings (those of its file dialog: the last folder, the history, the view) from
// being read or written anywhere, so that the program keeps nothing between runs. On Windows Qt
// would keep them in the registry (HKCU\Software\QtProject), which no settings path moves: the
// SDK's Qt is built without that reading and writing (windows/sdk-patches/qt-no-settings.patch).
void KeepNoSettings();
