#include "PassportStyle.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kTitleIndent = 6;
constexpr char kBarExtentProperty[] = "velmoraScrollBarExtent";
constexpr int kMinBarExtent = 6;

// The scroll bar extent that FitEntriesInWidth set for the list that a widget belongs to, if any.
int FittedBarExtent(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (const QVariant extent = w->property(kBarExtentProperty); extent.isValid()) {
            return extent.toInt();
        }
    }
    return -1;
}

// Draws the four edges of a rectangle as lines of whole device pixels, the outermost pixels
// inside it, all four of one width: a whole number of device pixels, one at the fractional
// scales. A line one logical pixel wide would fall between device pixels there, drawn blurred on
// some edges and sharp on others, or under a child widget (a memo's viewport) on some edges.
// Unsmoothed fills cover the device pixels whose centres lie inside them, as the children's do.
void DrawCrispEdges(QPainter* painter, const QRectF& rect, const QColor& colour) {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    const qreal line = std::max<qreal>(1, std::floor(ratio)) / ratio;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRectF(rect.left(), rect.top(), rect.width(), line), colour);
    painter->fillRect(QRectF(rect.left(), rect.bottom() - line, rect.width(), line), colour);
    painter->fillRect(QRectF(rect.left(), rect.top(), line, rect.height()), colour);
    painter->fillRect(QRectF(rect.right() - line, rect.top(), line, rect.height()), colour);
    painter->restore();
}

QColor FieldEdgeColour(const QStyleOption* option) {
    if ((option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_Enabled)) {
        return option->palette.color(QPalette::Highlight).darker(125);
    }
    return option->palette.color(QPalette::Window).darker(140);
}

}  // namespace

void PassportStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    const auto* group = qobject_cast<const QGroupBox*>(widget);
    if (element == PE_FrameGroupBox && group && !group->title().isEmpty()) {
        // The base style leaves out the title's place (its clip region), so the line stops at
        // the title on both sides.
        QRectF frame(option->rect);
        const int halfHeight = option->fontMetrics.height() / 2;  // in whole pixels
        frame.setTop(halfHeight);
        DrawCrispEdges(painter, frame, option->palette.color(QPalette::Window).darker(135));
        return;
    }
    const auto* frameOption = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_PanelLineEdit && frameOption && frameOption->lineWidth > 0) {
        painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
        DrawCrispEdges(painter, option->rect, FieldEdgeColour(option));
        return;
    }
    // A memo's or list's frame: its viewport covers all but the frame's band, which is filled
    // with the field's colour so that only the crisp line stands out.
    if (element == PE_Frame && qobject_cast<const QAbstractScrollArea*>(widget) != nullptr) {
        painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
        DrawCrispEdges(painter, option->rect, FieldEdgeColour(option));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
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

int PassportStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
    if (metric == PM_ScrollBarExtent || metric == PM_FocusFrameHMargin) {
        if (const int extent = FittedBarExtent(widget); extent >= 0) {
            // An item's text margin is this margin and one pixel.
            return metric == PM_ScrollBarExtent ? extent : 0;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void FitEntriesInWidth(QAbstractItemView* list, const QString& widestEntry) {
    const int standard = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int room = list->width() - 2 * list->frameWidth() -
                     list->fontMetrics().horizontalAdvance(widestEntry) - 2;
    list->setProperty(kBarExtentProperty, std::clamp(room, kMinBarExtent, standard));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->verticalScrollBar()->updateGeometry();
}

void ApplyPassportStyle() {
    // The proxy takes the platform's current style as its base.
    QApplication::setStyle(new PassportStyle);
}
