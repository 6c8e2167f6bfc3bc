#pragma once

#include <QColor>
#include <QLineF>

class QPainter;

// The wavy underline of a misspelt word, as text fields draw it: along the horizontal line, a
// wave of 4 pixels length and 2 pixels height.
void DrawWavyLine(QPainter& painter, const QLineF& along, const QColor& colour);
