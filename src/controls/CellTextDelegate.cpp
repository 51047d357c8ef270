#include "controls/CellTextDelegate.h"

#include "core/ScreenRegistry.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <utility>

namespace hemora {

namespace {

// Styles whose item cell draws its text as drawCellText does; any other style draws the whole cell.
bool drawsTextAsWeDo(const QStyle* style)
{
    if (style->inherits("QStyleSheetStyle")) return false;
    const QString name = hemora::screens::drawingStyle(style)->name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

// A static text's line counts the font's leading, the style's line does not: where the text's font
// has none (every character in the cell's own font, which adds none), the static text's own
// measure is the style's, and it lays the text out once instead of twice.
bool measuredByItsOwnLine(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    if (metrics.leading() > 0) return false;
    for (const QChar c : text)
        if (!metrics.inFont(c)) return false;
    return true;
}

}  // namespace

// The style's text rectangle of a plain cell. Where the selection covers the whole cell (every
// table), the style gives the text the whole display area, whatever the text: asked once per cell
// size and kept, instead of the style measuring each cell's text for a rectangle it then ignores.
QRect CellTextDelegate::textRect(const QStyleOptionViewItem& opt, const QString& text, QStyle* style) const
{
    const auto ask = [&] {
        QStyleOptionViewItem withText = opt;
        withText.text = text;
        return style->subElementRect(QStyle::SE_ItemViewItemText, &withText, opt.widget);
    };
    if (!opt.showDecorationSelected) return ask();
    if (rectStyle_ != style) {
        rects_.clear();
        rectStyle_ = style;
    }
    if (rects_.size() >= kShapedMax) rects_.clear();
    const auto it = rects_.constFind(opt.rect.size());
    if (it != rects_.constEnd()) return it->translated(opt.rect.topLeft());
    const QRect r = ask();
    rects_.insert(opt.rect.size(), r.translated(-opt.rect.topLeft()));
    return r;
}

// A plain cell as the common style draws a view item (its panel, then one line of text in the same
// rectangle, margins, pen, vertical centring and right elision), under one clip; the text laid out
// once per text, width and alignment and kept.
void CellTextDelegate::drawPlainCell(QPainter* p, const QStyleOptionViewItem& opt, const QString& text, QStyle* style) const
{
    const QWidget* widget = opt.widget;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect rect = textRect(opt, text, style).adjusted(margin, 0, -margin, 0);

    if (opt.font != shapedFont_) {
        shaped_.clear();
        shapedFont_ = opt.font;
    }
    // Bounded: a long list scrolled through does not keep every text it ever showed.
    if (shaped_.size() >= kShapedMax) shaped_.clear();
    const ShapedKey key{text, rect.width(), static_cast<int>(opt.displayAlignment)};
    auto it = shaped_.find(key);
    if (it == shaped_.end()) {
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(opt.direction);
        option.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        Shaped s;
        s.text.setTextFormat(Qt::PlainText);
        s.text.setTextOption(option);
        s.text.setTextWidth(rect.width());
        if (measuredByItsOwnLine(opt.font, text)) {
            // The static text lays the line out once and measures it; only a text too wide is laid
            // out again, elided.
            s.text.setText(text);
            s.text.prepare(p->transform(), opt.font);
            const QSizeF size = s.text.size();
            s.height = size.toSize().height();
            if (size.width() > rect.width()) {
                s.text.setText(QFontMetrics(opt.font).elidedText(text, opt.textElideMode, rect.width()));
                s.text.prepare(p->transform(), opt.font);
            }
        } else {
            QTextLayout layout(text, opt.font);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(rect.width());
            line.setPosition(QPointF(0, 0));
            layout.endLayout();
            s.height = layout.boundingRect().size().toSize().height();
            s.text.setText(line.naturalTextWidth() > rect.width() ? QFontMetrics(opt.font).elidedText(text, opt.textElideMode, rect.width())
                                                                  : text);
            s.text.prepare(p->transform(), opt.font);
        }
        it = shaped_.insert(key, s);
    }
    const QRect box = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, QSize(rect.width(), it->height), rect);

    QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
    p->save();
    p->setClipRect(opt.rect, Qt::IntersectClip);
    // The style's item without text, check, icon or focus frame is its panel in the cell's clip,
    // which fills a chosen cell or the cell's own background and draws nothing on a plain one.
    if ((opt.state & QStyle::State_Selected) || opt.backgroundBrush.style() != Qt::NoBrush)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, widget);
    p->setPen(opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    p->setFont(opt.font);
    p->drawStaticText(QPointF(rect.x(), box.top()), it->text);
    p->restore();
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The style lays a cell's text out to size it, again to elide it and again to draw it; a plain
    // one-line text cell is drawn by the style without its text, and the text once here.
    const bool plain = (opt.features & QStyleOptionViewItem::HasDisplay) && !opt.text.isEmpty()
                       && !(opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                                            | QStyleOptionViewItem::WrapText))
                       && !(opt.state & QStyle::State_Editing) && opt.direction == Qt::LeftToRight
                       && opt.decorationPosition == QStyleOptionViewItem::Left && opt.textElideMode == Qt::ElideRight
                       && !opt.text.contains(QChar::LineSeparator) && drawsTextAsWeDo(style)
                       // A style that highlights a chosen cell's text only sizes the highlight by it.
                       && (!(opt.state & QStyle::State_Selected) || opt.showDecorationSelected);
    if (!plain) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // The focus frame goes over the text (Fusion fills it translucently), so it comes last.
    const QString text = std::exchange(opt.text, QString());
    const bool focus = opt.state & QStyle::State_HasFocus;
    opt.state &= ~QStyle::State_HasFocus;
    drawPlainCell(painter, opt, text, style);
    if (focus) {
        opt.state |= QStyle::State_HasFocus;
        QStyleOptionFocusRect frame;
        frame.QStyleOption::operator=(opt);
        frame.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        frame.backgroundColor = opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        painter->save();
        painter->setClipRect(opt.rect, Qt::IntersectClip);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
        painter->restore();
    }
}

}  // namespace hemora
