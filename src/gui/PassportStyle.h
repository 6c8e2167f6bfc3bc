#pragma once

#include <QProxyStyle>

// The application's style with the window's group boxes drawn as designed: the frame's top line
// runs through the middle of the title, which interrupts it, instead of under the title line,
// where it would cross the first row of the group's contents.
class PassportStyle final : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    // A group's title stands a little in from the frame's left corner.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget) const override;
    // The narrow lists of FitEntriesInWidth.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
};

class QAbstractItemView;

// Lets a narrow list show entries as wide as the given text whole beside its vertical scroll
// bar: its entries lose their text margins but one pixel, and the bar gets narrower if it must
// (never below a few pixels). The horizontal bar is off, as nothing is wider than the list.
void FitEntriesInWidth(QAbstractItemView* list, const QString& widestEntry);

// Makes PassportStyle, over the platform's own style, the application's style.
void ApplyPassportStyle();
