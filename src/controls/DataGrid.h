// The data grid of the working screens: rows of text cells with stable identities (bookmarks),
// columns read by name or caption, a caption bar, a band of column groups, marked rows in marking
// order and a row pointer that is not the marking.
//
// Rules every screen can rely on:
// - Events come from the user only. Code that fills, removes, marks, moves or edits raises none;
//   a screen that needs its handler calls it. rowLoaded (after a bound refresh) and
//   printInitialize (before a print) are the exceptions.
// - addItem splits a line at the field separator into cells in column order, hidden columns
//   included, cells kept exactly; a non-empty cell past the last column is error 9 and nothing is
//   added. addRow takes cells as given, so a separator inside a value cannot shift later cells.
// - A column key is a name (ignoring case), else a caption (ignoring case); none is error 3265.
// - The current row is not the selection: a fill leaves no current row and marks nothing; only a
//   user's click moves the pointer and the marks together. Reading the current row with none is
//   error 3021; a bookmark of a removed row or of an earlier fill is error 3021.
// - visibleFlag() is the grid's own Visible flag, not whether Qt shows it right now.
#pragma once
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

class QKeyEvent;
class QLabel;
class QTableView;

namespace hemora::db {
class Database;
}

namespace hemora {

using Bookmark = quint64;  // names one row while it exists; 0 = none

struct GridColumn {
    QString name, caption;  // key the code reads by; header as written
    int widthTwips = 0;     // 0: a default width
    bool visible = true;
    bool editable = false;
    enum Style { Text, CheckBox, DropDown } style = Text;
    QStringList entries;    // DropDown: the fixed list
    QString field;          // bound grids: result column ("" = name)
    // A stored date ("yyyy.mm.dd"): shown "dd.mm.yyyy"; the cell, its order and what code reads
    // keep the stored form.
    bool storedDate = false;
};

// One row read out of a grid: the columns' names and captions with the cells, so a key can be
// resolved as the grid does.
struct GridRow {
    QStringList names, captions, cells;
    QString cell(const QString& key) const;  // error 3265 for an unknown key
};

namespace detail {
class GridModel;
class GridView;
class GridDelegate;
class GroupBand;
}  // namespace detail
class GridDataSource;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(const QString& objectName, QWidget* parent = nullptr);
    ~DataGrid() override;

    void setCaption(const QString& t);
    QString caption() const;

    void setColumns(const QList<GridColumn>& columns);  // the rows go
    void insertColumn(int position, const GridColumn& c);  // existing rows get an empty cell
    void removeAllColumns();
    void addGroup(const QString& caption, int firstColumn, int lastColumn);
    int groupCount() const;
    int groupWidthTwips(int group) const;  // the sum of its shown columns
    void setColumnVisible(const QString& key, bool on);
    void setColumnCaption(const QString& key, const QString& t);
    void setColumnName(const QString& key, const QString& name);
    void setColumnWidthTwips(const QString& key, int twips);
    int columnCount() const;
    int column(const QString& key) const;  // -1: none
    GridColumn columnAt(int column) const;
    void setMultiSelect(bool on);          // off by default: one marked row at a time
    bool multiSelect() const { return multi_; }
    void setFieldSeparator(QChar c);       // TAB by default
    void setVisibleFlag(bool on);          // Visible :=
    bool visibleFlag() const;

    Bookmark addItem(const QString& line);
    Bookmark addRow(const QStringList& cells);
    // As addRow for each, the rows inserted at once (the view lays them out once, not once a row);
    // a row with a filled cell past the columns adds none of them.
    void addRows(const QList<QStringList>& rows);
    void removeRow(int row);
    void removeAll();
    int rowCount() const;
    Bookmark bookmark(int row) const;      // error 9 past the rows
    int rowOf(Bookmark b) const;           // -1: no such row (any more)
    QString cell(int row, const QString& key) const;
    QString cell(int row, int column) const;
    QString cell(Bookmark b, const QString& key) const;
    GridRow row(int row) const;
    GridRow row(Bookmark b) const;
    void setCell(int row, const QString& key, const QString& t);

    int currentRow() const;                // -1: none
    void setCurrentRow(int row);           // -1 clears; marks nothing
    int currentColumn() const;
    void setCurrentColumn(int column);
    void moveFirst();
    void moveNext();                       // past the last row: no current row
    QString text(const QString& key) const;  // cell of the current row; error 3021 without one

    QList<Bookmark> selectedBookmarks() const { return marks_; }  // a copy, in marking order
    int selectedCount() const { return static_cast<int>(marks_.size()); }
    Bookmark selectedBookmark(int position) const;  // error 9 past the count
    void addToSelection(Bookmark b);
    void clearSelection();

    static const QString PageNumber, PrintDate, PrintTime;  // placeholders in page header and footer
    bool printRows(bool askPrinter = false);   // false: cancelled at the printer choice
    bool offerPrint(bool askPrinter = false);  // asks first; false when not printed

    QTableView* tableView() const;  // the rows' view (tests and focus)
    // Wide enough for every shown column (a window sized to its content shows them all).
    QSize sizeHint() const override;
    // Takes a value still being typed into its cell, as leaving the cell would.
    void commitEdit() { finishEditing(); }
    QWidget* groupBand() const;
    QRect groupRect(int group) const;  // in the band's coordinates; empty when none of it is shown

signals:
    void clicked();
    void doubleClicked();  // on a row only
    void headClicked(int column);
    void groupHeadClicked(int group);
    void selectionChanged();
    void keyPressed(int& keyAscii);  // 0 drops the key
    void cellUpdated(int column);
    void rowUpdated();
    void comboClosedUp(int column);
    void rowLoaded(hemora::Bookmark b);
    void printInitialize(QString& pageHeader, QString& pageFooter);

private:
    friend class detail::GridModel;
    friend class detail::GridView;
    friend class detail::GridDelegate;
    friend class detail::GroupBand;
    friend class GridDataSource;

    struct Row {
        Bookmark id;
        QStringList cells;
    };
    struct Group {
        QString caption;
        int first, last;
    };

    bool eventFilter(QObject* watched, QEvent* event) override;

    int keyIndex(const QString& key) const;  // error 3265
    int checkedRow(int row) const;           // error 9
    int checkedBookmark(Bookmark b) const;   // error 3021
    Bookmark append(QStringList cells);
    void resetRows(std::vector<Row> rows);
    void clearRowState();
    int nextVisibleColumn(int from, int step) const;  // -1: none
    bool isCheckCell(int column) const;
    bool inside(const QWidget* w) const;
    void userColumn(int column);
    void startEdit(QKeyEvent* typed);
    void updateWatch();
    void applyColumns();
    void rebuildIndex() const;
    bool isMarked(Bookmark b) const { return marks_.contains(b); }
    void repaintRows();

    // User actions, from the view.
    void userPress(int row, int column, Qt::KeyboardModifiers mods);
    void userMove(int row, Qt::KeyboardModifiers mods);
    void markRangeTo(int row);
    void markOnly(Bookmark b);
    void userToggleMark();
    void userTick(int row, int column);
    void userCommitted(int row, int column, const QString& value);
    void userPicked(int row, int column, const QString& value);
    bool userKey(int& ascii);
    void leaveRowIfEdited(Bookmark next);
    void finishEditing();
    void setPointer(Bookmark b, int column);
    // A column is at least as wide as its given width and widens to show its longest value whole.
    void fitCells(const QStringList& cells);
    void fitCell(int column, const QString& text);
    void fitCaption(int column);
    static int captionWidth(const QFont& font, const QString& caption);
    int textWidth(const QString& text);
    // The group band as high as the header.
    void fitBand();
    void applyWidth(int column);
    // The column's own width: its given width, or its longest value's when that is wider.
    int preferredWidth(int column) const;
    // In a view narrower than the columns' own widths, each column gives up a share of its room
    // beyond its caption and longest value, so nothing scrolls sideways while the content fits.
    void fitColumnsToView();
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    detail::GridModel* model_;
    detail::GridView* view_;
    detail::GroupBand* band_;
    QLabel* captionLabel_;
    QList<GridColumn> columns_;
    QList<int> fitted_;  // per column: the pixels its caption and widest value shown so far need
    // The view font's letter widths, summed for a value's width.
    std::array<short, 256> advances_{};
    QFont advanceFont_;
    QList<Group> groups_;
    std::vector<Row> rows_;
    mutable QHash<Bookmark, int> index_;
    mutable bool indexDirty_ = false;
    QList<Bookmark> marks_;
    QList<Bookmark> baseMarks_;  // the marks a Shift range adds to
    Bookmark anchor_ = 0;
    Bookmark current_ = 0;
    int currentColumn_ = 0;
    Bookmark editedRow_ = 0;     // a row with a cell taken from the user, until the user leaves it
    QPointer<QWidget> editor_;   // the open cell editor
    bool watching_ = false;
    bool visibleFlag_ = true;
    bool multi_ = false;
    bool bound_ = false;
    QChar separator_ = QLatin1Char('\t');
};

// The data control of the screens: a read-only statement whose rows fill every grid bound to it.
// A bound grid reads each column from the result field named by the column's field (else its
// name); a grid without columns takes the result's fields as columns.
class GridDataSource : public QObject {
public:
    explicit GridDataSource(QObject* parent = nullptr) : QObject(parent) {}
    void setRecordSource(db::Database* db, const QString& sql, const QVariantList& params = {});
    void bind(DataGrid* grid);
    // Runs the statement and replaces the rows of every bound grid (marks, pointer and bookmarks
    // go; NULL gives ""; a missing field is error 3265 and no grid changes), then raises rowLoaded
    // once per row in order.
    void refresh();

private:
    db::Database* db_ = nullptr;
    QString sql_;
    QVariantList params_;
    QList<QPointer<DataGrid>> grids_;
};

}  // namespace hemora
