#include "controls/ListView.h"

#include "controls/CellTextDelegate.h"
#include "core/HemoraError.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hemora {

namespace {
// Items compare by the sort column's text, ignoring case, as the list view sorted.
class Item : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
    }
};
}  // namespace

ListView::ListView(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(objectName + QStringLiteral("_view"));
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    tree_->setUniformRowHeights(true);
    // Each repaint would lay every cell's text out anew; drawn the same, once per text.
    tree_->setItemDelegate(new CellTextDelegate(tree_));
    tree_->setAllColumnsShowFocus(true);
    tree_->setSortingEnabled(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectItems);
    tree_->header()->setSectionsClickable(true);
    tree_->header()->setStretchLastSection(false);
    tree_->viewport()->installEventFilter(this);
    setFocusProxy(tree_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    connect(tree_->header(), &QHeaderView::sectionClicked, this, &ListView::columnClicked);
}

bool ListView::eventFilter(QObject* watched, QEvent* event)
{
    // On the release, after the view has marked the pressed item; the
    // release that ends a double click raises no second Click.
    if (watched == tree_->viewport()) {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
            if (afterDouble_) afterDouble_ = false;
            else emit clicked();
        } else if (event->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton) {
            afterDouble_ = true;
            emit doubleClicked();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ListView::setColumns(const QStringList& headers, const QList<int>& widthsPx)
{
    tree_->clear();
    tree_->setColumnCount(static_cast<int>(headers.size()));
    tree_->setHeaderLabels(headers);
    for (int i = 0; i < widthsPx.size() && i < headers.size(); ++i) tree_->setColumnWidth(i, widthsPx[i]);
}

int ListView::addItem(const QString& text)
{
    auto* it = new Item;
    it->setText(0, text);
    tree_->addTopLevelItem(it);
    resort();
    return tree_->indexOfTopLevelItem(it);
}

int ListView::addRow(const QStringList& cells)
{
    if (cells.size() > std::max(1, tree_->columnCount())) throw HemoraError(err::SubscriptOutOfRange);
    auto* it = new Item;
    for (int c = 0; c < cells.size(); ++c) it->setText(c, cells.at(c));
    tree_->addTopLevelItem(it);
    resort();
    return tree_->indexOfTopLevelItem(it);
}

void ListView::setSubItem(int row, int sub, const QString& t)
{
    if (sub < 0 || sub >= std::max(1, tree_->columnCount())) throw HemoraError(err::SubscriptOutOfRange);
    item(row)->setText(sub, t);
    if (sub == sortColumn_) resort();
}

QTreeWidgetItem* ListView::item(int row) const
{
    QTreeWidgetItem* it = row >= 0 ? tree_->topLevelItem(row) : nullptr;
    if (!it) throw HemoraError(err::SubscriptOutOfRange, err::text(err::SubscriptOutOfRange) + QStringLiteral(": Zeile %1").arg(row));
    return it;
}

QString ListView::itemText(int row) const { return item(row)->text(0); }

QString ListView::subItem(int row, int sub) const
{
    if (sub < 0 || sub >= std::max(1, tree_->columnCount())) throw HemoraError(err::SubscriptOutOfRange);
    return item(row)->text(sub);
}

int ListView::rowCount() const { return tree_->topLevelItemCount(); }

void ListView::clear() { tree_->clear(); }

void ListView::filled() { tree_->doItemsLayout(); }

int ListView::selectedRow() const
{
    const QList<QTreeWidgetItem*> sel = tree_->selectedItems();
    return sel.isEmpty() ? -1 : tree_->indexOfTopLevelItem(sel.first());
}

void ListView::setSelectedRow(int row)
{
    tree_->clearSelection();
    if (row >= 0) item(row)->setSelected(true);
}

QString ListView::selectedText(int sub) const
{
    const int r = selectedRow();
    if (r < 0) throw HemoraError(err::ObjectNotSet, err::text(err::ObjectNotSet) + QStringLiteral(": kein Eintrag ausgewählt"));
    return subItem(r, sub);
}

void ListView::sortBy(int column)
{
    if (column < 0 || column >= std::max(1, tree_->columnCount())) throw HemoraError(err::SubscriptOutOfRange);
    sortColumn_ = column;
    resort();
}

void ListView::resort()
{
    // Sorting is stable: items of equal text keep the order they came in.
    if (sortColumn_ >= 0) tree_->sortItems(sortColumn_, Qt::AscendingOrder);
}

QAbstractItemView* ListView::view() const { return tree_; }

}  // namespace hemora
