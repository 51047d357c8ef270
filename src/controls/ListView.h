// The report view of the list views: rows of an item text and its sub-items, in the order added
// until code sorts. sortBy sorts ascending by the column's text and stays on, so later items go
// into their place; a header click raises columnClicked and sorts nothing. No item is selected
// after a fill; events come from the user only.
#pragma once
#include <QStringList>
#include <QWidget>

class QAbstractItemView;
class QTreeWidget;
class QTreeWidgetItem;

namespace hemora {

class ListView : public QWidget {
    Q_OBJECT
public:
    explicit ListView(const QString& objectName, QWidget* parent = nullptr);

    void setColumns(const QStringList& headers, const QList<int>& widthsPx);
    int addItem(const QString& text);                // the row the item landed in
    // An entry with its item text and sub-items at once: it sorts in whole (a sub-item set after
    // addItem may move the row away from the number addItem gave).
    int addRow(const QStringList& cells);
    void setSubItem(int row, int sub, const QString& t);  // sub 1.. (0 is the item text)
    QString itemText(int row) const;                 // error 9 past the rows
    QString subItem(int row, int sub) const;
    int rowCount() const;
    void clear();
    // The fill is complete: the rows are laid out now, not while the next paint runs (that would
    // ask for a second paint of every row).
    void filled();
    int selectedRow() const;                         // -1: none
    void setSelectedRow(int row);                    // -1: none
    QString selectedText(int sub = 0) const;         // error 91 when none is selected
    void sortBy(int column);
    int sortColumn() const { return sortColumn_; }   // -1: not sorted
    QAbstractItemView* view() const;                 // for mod_advListView::SetExtendedStyle

signals:
    void clicked();
    void columnClicked(int column);
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* item(int row) const;
    void resort();

    QTreeWidget* tree_;
    int sortColumn_ = -1;
    bool afterDouble_ = false;
};

}  // namespace hemora
