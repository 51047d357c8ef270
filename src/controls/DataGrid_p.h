// Inner parts of DataGrid: the model over its rows, the cell editors, the view and the band of
// column groups. Only DataGrid*.cpp include this.
#pragma once
#include "controls/CellTextDelegate.h"
#include "controls/DataGrid.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableView>

namespace hemora {

// A check cell's text that reads as ticked.
inline bool isTicked(const QString& cell)
{
    const QString t = cell.trimmed();
    return t == QLatin1String("-1") || t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

}  // namespace hemora

namespace hemora::detail {

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(DataGrid* g) : QAbstractTableModel(g), g_(g) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginInsert(int first, int last) { beginInsertRows({}, first, last); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void endRemove() { endRemoveRows(); }
    void cellChanged(int row, int column) { emit dataChanged(index(row, column), index(row, column)); }
    void headerChanged(Qt::Orientation o, int first, int last) { emit headerDataChanged(o, first, last); }

private:
    DataGrid* g_;
};

class GridDelegate : public CellTextDelegate {
public:
    explicit GridDelegate(DataGrid* g) : CellTextDelegate(g), g_(g) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    DataGrid* g_;
};

// The column and row heads: each head's size from its caption worked out once for its caption, font and
// style (Qt asks again at each layout of the view and at each opening, and shapes the caption each time;
// the row selectors' width, the first and last hundred rows' heads at each fill).
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

// The grid's caption, wrapped to a second line when wider than the grid: its height for a width
// worked out once for its text and what lays it out (Qt's layouts ask again for every width they
// try, at each change of the window around it, and Qt lays the text out anew each time).
class CaptionLabel : public QLabel {
public:
    explicit CaptionLabel(QWidget* parent) : QLabel(parent) {}
    int heightForWidth(int width) const override;

private:
    struct Measure {
        QString text;
        QFont font;
        QMargins margins;
        int frame = 0, margin = 0, indent = 0, dpi = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        bool wrap = false;
        bool buddy = false;  // with one, a "&" marks a shortcut and takes no room
        bool operator==(const Measure&) const = default;
    };
    mutable Measure measured_;
    mutable QPointer<QStyle> style_;
    mutable QHash<int, int> heights_;
};

class GridView : public QTableView {
public:
    explicit GridView(DataGrid* g);
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    using QTableView::edit;
    void commitAndClose();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    DataGrid* g_;
    bool reposting_ = false;
};

class GroupBand : public QWidget {
public:
    GroupBand(DataGrid* g, GridView* view);
    QRect groupRect(int group) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    DataGrid* g_;
    GridView* view_;
};

}  // namespace hemora::detail
