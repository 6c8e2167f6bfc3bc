#pragma once

#include <QString>

// The page that the preview opens in the browser. Browsers no longer apply a local stylesheet to a
// local document, so the program applies it and hands them the result. As XHTML read by the XML
// parser the page is the same tree that a browser's own transformation made.
inline constexpr char kPreviewPageName[] = "preview.ewz.xhtml";

// Applies the preview stylesheet in folder to the preview document there and writes the page
// beside them (never through a link). folder ends with a separator. Raises AppError.
void WritePreviewPage(const QString& folder);
