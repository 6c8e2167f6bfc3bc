/*
 * Builds the wave as a chain of quadratic curves that alternate above and below the line, then
 * strokes it with the painter's state restored afterwards.
 */
#include "WavyLine.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

void DrawWavyLine(QPainter& painter, const QLineF& along, const QColor& colour) {
    constexpr qreal kHalfWave = 2;
    constexpr qreal kHeight = 1;
    QPainterPath path(QPointF(along.x1(), along.y1()));
    qreal x = along.x1();
    int side = -1;
    while (x < along.x2()) {
        // The last curve is shortened to end with the word: 0 to 5 gives 0-2, 2-4 and 4-5.
        const qreal next = std::min(x + kHalfWave, along.x2());
        // A quadratic curve reaches half its control point's distance, hence the doubled height.
        path.quadTo((x + next) / 2, along.y1() + side * 2 * kHeight, next, along.y1());
        x = next;
        side = -side;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}
