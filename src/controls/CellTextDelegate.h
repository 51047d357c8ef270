// The cell painter of our item views: a plain one-line text cell is drawn exactly as the standard
// delegate draws it, but its text is laid out once per text, width and alignment and kept, so a
// repaint or a list of repeated values shapes nothing again. Any other cell goes to the style.
#pragma once
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace hemora {

class CellTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void drawPlainCell(QPainter* p, const QStyleOptionViewItem& opt, const QString& text, QStyle* style) const;
    QRect textRect(const QStyleOptionViewItem& opt, const QString& text, QStyle* style) const;

    struct ShapedKey {
        QString text;
        int width;
        int alignment;
        bool operator==(const ShapedKey&) const = default;
        friend size_t qHash(const ShapedKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.width, k.alignment); }
    };
    struct Shaped {
        QStaticText text;  // elided already where it does not fit
        int height = 0;    // of its line, for the vertical alignment
    };
    static constexpr qsizetype kShapedMax = 4096;
    mutable QHash<ShapedKey, Shaped> shaped_;
    mutable QFont shapedFont_;
    // The style's text rectangle by cell size, relative to the cell, for the style it came from.
    mutable QHash<QSize, QRect> rects_;
    mutable QPointer<QStyle> rectStyle_;
};

}  // namespace hemora
