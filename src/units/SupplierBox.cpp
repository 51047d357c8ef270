#include "units/SupplierBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cmath>

namespace hemora::units {
namespace {

// The width an entry takes as a list draws it: one line laid out with the layout's own tab stops.
int drawnWidth(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(100000);
    layout.endLayout();
    return line.isValid() ? static_cast<int>(std::ceil(line.naturalTextWidth())) : 0;
}

}  // namespace

void fitSupplierBox(QComboBox& box, bool boxToo)
{
    QAbstractItemView* view = box.view();
    // A style whose popup draws entries as menu items takes the TAB for a shortcut's place and
    // right-aligns the number into the edge: the list's own item drawing lays the TAB out.
    if (!qobject_cast<QStyledItemDelegate*>(box.itemDelegate()) || box.itemDelegate()->metaObject() != &QStyledItemDelegate::staticMetaObject)
        box.setItemDelegate(new QStyledItemDelegate(&box));
    int widest = 0;
    for (int i = 0; i < box.count(); ++i) widest = std::max(widest, drawnWidth(view->font(), box.itemText(i)));
    // The item's text margins on both sides (and room for a check mark a style draws), and a
    // scroll bar's width, as a long list shows one.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 24;
    view->setMinimumWidth(widest + margins + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth());
    if (!boxToo) return;
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    int widestInBox = 0;
    for (int i = 0; i < box.count(); ++i) widestInBox = std::max(widestInBox, drawnWidth(box.font(), box.itemText(i)));
    box.setMinimumWidth(
        box.style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(widestInBox, box.fontMetrics().height()), &box).width());
}

}  // namespace hemora::units
