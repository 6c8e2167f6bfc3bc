#include "PassportStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>

namespace {

constexpr int kTitleIndent = 6;

}  // namespace

void PassportStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    const auto* group = qobject_cast<const QGroupBox*>(widget);
    if (element != PE_FrameGroupBox || !group || group->title().isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The base style leaves out the title's place (its clip region), so the line stops at the
    // title on both sides.
    QRectF frame = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the font's height in whole pixels, then to the middle of that pixel row.
    const int halfHeight = option->fontMetrics.height() / 2;
    frame.setTop(halfHeight + 0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(option->palette.color(QPalette::Window).darker(135));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(frame, 2, 2);
    painter->restore();
}

QRect PassportStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl subControl, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control == CC_GroupBox &&
        (subControl == SC_GroupBoxLabel || subControl == SC_GroupBoxCheckBox)) {
        rect.translate(kTitleIndent - rect.left() + option->rect.left(), 0);
    }
    return rect;
}

void ApplyPassportStyle() {
    // The proxy takes the platform's current style as its base.
    QApplication::setStyle(new PassportStyle);
}
