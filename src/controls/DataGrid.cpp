// The grid control: columns, rows, pointer and marks, and the user actions. The model, editors,
// view and group band are in DataGrid_view.cpp.
#include "controls/DataGrid.h"
#include "controls/DataGrid_p.h"

#include "core/HemoraError.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace hemora {

namespace {

// A twip is 1/1440 inch, so 15 of them make one pixel at 96 pixels to the inch.
constexpr int kTwipsPerPixel = 15;
constexpr int kDefaultTwips = 1440;

// The count is raised before it is handed out, so the first bookmark is 1 and 0 stays free to mean
// "no row", as rowOf(), setPointer() and the anchor take it.
Bookmark nextBookmark()
{
    // Never reused, not even across grids: a bookmark of an earlier fill can never name a new row.
    static Bookmark next = 0;
    return ++next;
}

[[noreturn]] void fail(long number) { throw HemoraError(number); }

// A width of zero or less counts as not set and becomes 1440 twips, 96 pixels. The division cuts
// off: 1000 twips give 66 pixels.
int pixels(int twips) { return (twips > 0 ? twips : kDefaultTwips) / kTwipsPerPixel; }

// The row selectors' column: the view gives it at least its least width, whatever its hint says.
int selectorWidth(const QTableView& view)
{
    return std::max(view.verticalHeader()->sizeHint().width(), view.verticalHeader()->minimumWidth());
}

}  // namespace

// All names are tried before the first caption, so a caption never hides a column's name; among
// equals the first column wins. A row with fewer cells than columns gives an empty text, while an
// unknown key throws.
QString GridRow::cell(const QString& key) const
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(key, Qt::CaseInsensitive) == 0) return cells.value(i);
    for (int i = 0; i < captions.size(); ++i)
        if (captions[i].compare(key, Qt::CaseInsensitive) == 0) return cells.value(i);
    fail(err::ItemNotFound);
}

// ---- the grid -----------------------------------------------------------------------------

const QString DataGrid::PageNumber = QStringLiteral("<Seite>");
const QString DataGrid::PrintDate = QStringLiteral("<Datum>");
const QString DataGrid::PrintTime = QStringLiteral("<Zeit>");

DataGrid::DataGrid(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    // -1 marks a letter not measured yet; 0 could not, since a character may really have no width.
    advances_.fill(-1);
    setObjectName(objectName);
    captionLabel_ = new detail::CaptionLabel(this);
    captionLabel_->setObjectName(objectName + QStringLiteral("_caption"));
    captionLabel_->setAlignment(Qt::AlignCenter);
    // A caption that carries a message wider than the grid takes a second line, never cut.
    captionLabel_->setWordWrap(true);
    captionLabel_->setFrameShape(QFrame::Panel);
    captionLabel_->setFrameShadow(QFrame::Raised);
    captionLabel_->setAutoFillBackground(true);
    captionLabel_->setBackgroundRole(QPalette::Dark);
    captionLabel_->setForegroundRole(QPalette::BrightText);
    QFont f = captionLabel_->font();
    f.setBold(true);
    captionLabel_->setFont(f);
    captionLabel_->hide();

    model_ = new detail::GridModel(this);
    view_ = new detail::GridView(this);
    view_->setObjectName(objectName + QStringLiteral("_view"));
    // Setting the model also gives the view its selection model, which setPointer() uses without a
    // check.
    view_->setModel(model_);
    view_->setItemDelegate(new detail::GridDelegate(this));
    setFocusProxy(view_);
    band_ = new detail::GroupBand(this, view_);
    band_->setObjectName(objectName + QStringLiteral("_groups"));
    band_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(captionLabel_);
    layout->addWidget(band_);
    layout->addWidget(view_);

    // An open editor is finished before the click is reported, so a handler that sorts or refills
    // the rows does not do so under it.
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        finishEditing();
        emit headClicked(section);
    });
    auto repaintBand = [this] {
        band_->update();
        updateGeometry();
    };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, repaintBand);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintBand);
    // A null `now` means that no widget of the application has the focus, as when the user changes
    // to another program: the edit then stays open. Only a move to a widget outside the grid ends
    // it and reports the row.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && !inside(now) && (editor_ || editedRow_)) {
            finishEditing();
            leaveRowIfEdited(0);
        }
    });
}

DataGrid::~DataGrid()
{
    if (watching_) qApp->removeEventFilter(this);
    // A grid that is its own window is hidden by ~QWidget after its columns are gone; the view's
    // header would read them then.
    delete view_;
    view_ = nullptr;
}

QTableView* DataGrid::tableView() const { return view_; }

// The width is summed from the preferred widths, not the present ones: columns squeezed in a
// narrow window still ask for their full room. The vertical scroll bar is counted even while it is
// not shown.
QSize DataGrid::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    int width = 2 * view_->frameWidth() + view_->verticalScrollBar()->sizeHint().width();
    if (!view_->verticalHeader()->isHidden()) width += selectorWidth(*view_);
    for (int c = 0; c < columns_.size(); ++c)
        if (!view_->isColumnHidden(c)) width += preferredWidth(c);
    hint.setWidth(std::max(hint.width(), width));
    return hint;
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitColumnsToView();
}

// Columns set while hidden kept their own widths: shown again at the same size, they fit anew.
void DataGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitColumnsToView();
}

// When the visible columns want more than the view has, each gives up width in proportion to its
// spare room, that is, what it has beyond its widest caption or value. No column goes below that
// fitted width; if this is still too much, the view has to scroll. With enough room all get their
// preferred widths.
void DataGrid::fitColumnsToView()
{
    // The room as sizeHint() counts it: a vertical scroll bar appearing with more rows takes none of it.
    // Not shown, the grid has no room of its own yet: its columns keep their widths until it is.
    int room = isVisible() ? width() - 2 * view_->frameWidth() - view_->verticalScrollBar()->sizeHint().width()
                           : std::numeric_limits<int>::max() / 2;
    if (isVisible() && !view_->verticalHeader()->isHidden()) room -= selectorWidth(*view_);
    int want = 0, slack = 0;
    for (int c = 0; c < columns_.size(); ++c) {
        if (view_->isColumnHidden(c)) continue;
        want += preferredWidth(c);
        // The preferred width is at least the fitted one, so no term is negative and the clamp
        // below gets a valid range.
        slack += preferredWidth(c) - fitted_.value(c);
    }
    // Given up in all: what the view lacks, at most every column's spare room.
    const int give = std::clamp(want - room, 0, slack);
    int given = 0, spareSoFar = 0;
    for (int c = 0; c < columns_.size(); ++c) {
        if (view_->isColumnHidden(c)) continue;
        const int spare = preferredWidth(c) - fitted_.value(c);
        spareSoFar += spare;
        // Shares by the running sum: their total is `give` exactly.
        const int upTo = slack > 0 ? static_cast<int>(static_cast<long long>(give) * spareSoFar / slack) : 0;
        // Two columns prefer 100 and 60 pixels, both fitted to 40, in a room of 120: want is 160,
        // slack 80, give 40. The first has 60 to spare, upTo is 40 * 60 / 80 = 30 and it gets 70;
        // for the second upTo is 40, so it gives 10 and gets 50. Together they fill the 120
        // exactly.
        const int w = preferredWidth(c) - (upTo - given);
        given = upTo;
        // Each real change of width fires sectionResized, which repaints the band and asks the
        // layout again, so a width that already stands is left alone.
        if (view_->columnWidth(c) != w) view_->setColumnWidth(c, w);
    }
}
QWidget* DataGrid::groupBand() const { return band_; }
QRect DataGrid::groupRect(int group) const
{
    if (group < 0 || group >= groups_.size()) fail(err::SubscriptOutOfRange);
    return band_->groupRect(group);
}

void DataGrid::setCaption(const QString& t)
{
    captionLabel_->setText(t);
    captionLabel_->setVisible(!t.isEmpty());
}

QString DataGrid::caption() const { return captionLabel_->text(); }

// ---- columns ------------------------------------------------------------------------------

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    // Cells and groups refer to columns by position, so neither can outlive a new set of columns.
    // All of it changes inside one model reset, and the widths are applied only after it, when the
    // view knows the new column count.
    model_->beginReset();
    columns_ = columns;
    groups_.clear();
    rows_.clear();
    clearRowState();
    currentColumn_ = 0;
    model_->endReset();
    applyColumns();
}

void DataGrid::insertColumn(int position, const GridColumn& c)
{
    // A position equal to the column count is allowed and appends the column.
    if (position < 0 || position > columns_.size()) fail(err::SubscriptOutOfRange);
    model_->beginReset();
    columns_.insert(position, c);
    for (Row& r : rows_)
        if (position <= r.cells.size()) r.cells.insert(position, QString());
    // A group of columns 2 to 4 becomes 2 to 5 when a column is inserted at 3, so the new one
    // joins it. Inserted at 2, the group moves to 3 to 5 and the new column stands before it; at 5
    // nothing changes.
    for (Group& g : groups_) {
        if (g.first >= position) ++g.first;
        if (g.last >= position) ++g.last;
    }
    model_->endReset();
    applyColumns();
    // The model reset took the view's current index, so the pointer is set anew, on the same
    // column as before even if that moved one to the right. In a grid that had no columns,
    // setPointer() clamps the 1 back to 0.
    setPointer(current_, currentColumn_ >= position ? currentColumn_ + 1 : currentColumn_);
}

void DataGrid::removeAllColumns() { setColumns({}); }

void DataGrid::addGroup(const QString& caption, int firstColumn, int lastColumn)
{
    if (firstColumn < 0 || lastColumn < firstColumn || lastColumn >= columns_.size()) fail(err::SubscriptOutOfRange);
    if (groups_.isEmpty()) fitBand();
    groups_.append({caption, firstColumn, lastColumn});
    band_->setVisible(true);
    band_->update();
}

int DataGrid::groupCount() const { return static_cast<int>(groups_.size()); }

// This is the sum of the widths as set, not as shown: hidden columns add nothing, a column without
// a width adds the default, and neither widening to the text nor squeezing to the view is counted.
int DataGrid::groupWidthTwips(int group) const
{
    if (group < 0 || group >= groups_.size()) fail(err::SubscriptOutOfRange);
    int sum = 0;
    for (int c = groups_[group].first; c <= groups_[group].last; ++c)
        if (columns_[c].visible) sum += columns_[c].widthTwips > 0 ? columns_[c].widthTwips : kDefaultTwips;
    return sum;
}

void DataGrid::applyColumns()
{
    // The fitted widths start from zero and are measured again from the captions and every stored
    // cell, since their positions may have changed. Elsewhere they only grow, so this is also
    // where a column can become narrower again.
    fitted_ = QList<int>(columns_.size(), 0);
    for (int c = 0; c < columns_.size(); ++c) {
        view_->setColumnHidden(c, !columns_[c].visible);
        fitCaption(c);
        for (const Row& r : rows_)
            if (c < r.cells.size()) fitCell(c, r.cells[c]);
        applyWidth(c);
    }
    // The header measures every caption for its height: only a grid with groups shows the band.
    if (!groups_.isEmpty()) fitBand();
    band_->setVisible(!groups_.isEmpty());
    band_->update();
    updateGeometry();
}

void DataGrid::fitBand()
{
    const int h = view_->horizontalHeader()->sizeHint().height();
    // Where the header has no height to offer, the band keeps the one it has.
    if (h > 0) band_->setFixedHeight(h);
}

void DataGrid::setColumnVisible(const QString& key, bool on)
{
    const int c = keyIndex(key);
    columns_[c].visible = on;
    view_->setColumnHidden(c, !on);
    // Shown, it takes its width; hidden, it gives the others back their room.
    if (on) applyWidth(c);
    else fitColumnsToView();
    band_->update();
    updateGeometry();
}

// A longer caption widens its column, but a shorter one does not narrow it: fitCaption() only
// raises the fitted width.
void DataGrid::setColumnCaption(const QString& key, const QString& t)
{
    const int c = keyIndex(key);
    columns_[c].caption = t;
    model_->headerChanged(Qt::Horizontal, c, c);
    fitCaption(c);
}

void DataGrid::setColumnName(const QString& key, const QString& name) { columns_[keyIndex(key)].name = name; }

void DataGrid::setColumnWidthTwips(const QString& key, int twips)
{
    const int c = keyIndex(key);
    columns_[c].widthTwips = twips;
    applyWidth(c);
    band_->update();
}

// The width set for a column is a wish and its text is the floor: 600 twips are 40 pixels, but
// with a caption or value that needs 60 the column prefers 60.
int DataGrid::preferredWidth(int c) const { return std::max(pixels(columns_[c].widthTwips), fitted_.value(c)); }

void DataGrid::applyWidth(int c)
{
    // The column first takes its full preferred width, then the shortage, if any, is shared out
    // over all columns.
    view_->setColumnWidth(c, preferredWidth(c));
    fitColumnsToView();
}

// A caption's width in a font is the same for every grid of the process: every opening of a window
// would otherwise lay out each of its captions' texts again.
int DataGrid::captionWidth(const QFont& font, const QString& caption)
{
    static QHash<QString, int> widths;
    const QString key = font.key() + QLatin1Char('\n') + caption;
    if (const auto it = widths.constFind(key); it != widths.constEnd()) return it.value();
    // Captions set from data could fill it without end.
    if (widths.size() >= 4096) widths.clear();
    const int w = QFontMetrics(font).horizontalAdvance(caption);
    widths.insert(key, w);
    return w;
}

void DataGrid::fitCaption(int c)
{
    fitted_[c] = std::max(fitted_[c], captionWidth(view_->horizontalHeader()->font(), columns_[c].caption) + 12);
    if (!view_->isColumnHidden(c)) applyWidth(c);
}

void DataGrid::fitCell(int c, const QString& text)
{
    // The fitted widths are sized by applyColumns(); a cell beyond them belongs to no column and
    // has no width to raise.
    if (c >= fitted_.size()) return;
    // Each value is measured, as the sum of its letters' widths from the grid's table: a long list
    // costs a look-up a letter, and a value no longer than the widest so far but wider in its
    // letters ("A +CCD.ee+" beside "A +ccD.ee-") still widens its column.
    const int need = textWidth(text) + 12;
    if (need <= fitted_[c]) return;
    // The need is recorded even if the column is hidden or already wide enough, because
    // fitColumnsToView() must not squeeze it below this later.
    fitted_[c] = need;
    if (need > view_->columnWidth(c) && !view_->isColumnHidden(c)) {
        view_->setColumnWidth(c, need);
        fitColumnsToView();
    }
}

// The advances are those of single letters, kept for the view's present font and dropped when it
// changes. Characters beyond the table are measured each time. Kerning between letters is not
// counted, so the sum can differ a little from the width of the text as drawn.
int DataGrid::textWidth(const QString& text)
{
    const QFont& font = view_->font();
    if (font != advanceFont_) {
        advanceFont_ = font;
        advances_.fill(-1);
    }
    const QFontMetrics fm(font);
    int w = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= advances_.size()) {
            w += fm.horizontalAdvance(ch);
            continue;
        }
        if (advances_[u] < 0) advances_[u] = static_cast<short>(fm.horizontalAdvance(ch));
        w += advances_[u];
    }
    return w;
}

void DataGrid::fitCells(const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c) fitCell(c, cells[c]);
}

int DataGrid::columnCount() const { return static_cast<int>(columns_.size()); }

// Names go before captions over the whole list: a key that is the caption of column 0 and the name
// of column 2 finds column 2. Case does not matter and an unknown key gives -1; keyIndex() is the
// form that throws.
int DataGrid::column(const QString& key) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(key, Qt::CaseInsensitive) == 0) return i;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].caption.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

GridColumn DataGrid::columnAt(int column) const
{
    if (column < 0 || column >= columns_.size()) fail(err::SubscriptOutOfRange);
    return columns_[column];
}

int DataGrid::keyIndex(const QString& key) const
{
    const int c = column(key);
    if (c < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(": ") + key);
    return c;
}

void DataGrid::setMultiSelect(bool on)
{
    multi_ = on;
    // Of several marks the one made first stays. No selectionChanged is sent, since this is the
    // program's doing and not the user's.
    if (!on && marks_.size() > 1) {
        marks_ = {marks_.first()};
        repaintRows();
    }
}

void DataGrid::setFieldSeparator(QChar c) { separator_ = c; }

void DataGrid::setVisibleFlag(bool on)
{
    visibleFlag_ = on;
    setVisible(on);
}

// The grid's own flag: a grid on a tab page not shown still reports yes.
bool DataGrid::visibleFlag() const { return visibleFlag_; }

// ---- rows ---------------------------------------------------------------------------------

Bookmark DataGrid::addItem(const QString& line)
{
    // With ';' as separator and two columns, "a;b;" splits into three cells; the last is empty and
    // is cut off below. There is no quoting, so a separator inside a value splits it too. A line
    // with too few fields is filled up in append().
    QStringList cells = line.split(separator_);
    const int n = static_cast<int>(columns_.size());
    // Cells past the last column: a line ending in the separator leaves empty ones, which go; a
    // value there would belong to no column, so the row is refused rather than shifted.
    for (int i = n; i < cells.size(); ++i)
        if (!cells[i].isEmpty())
            throw HemoraError(err::SubscriptOutOfRange,
                              err::text(err::SubscriptOutOfRange) + QStringLiteral(": %1 Felder für %2 Spalten").arg(cells.size()).arg(n));
    if (cells.size() > n) cells.resize(n);
    return append(std::move(cells));
}

Bookmark DataGrid::addRow(const QStringList& cells)
{
    if (cells.size() > columns_.size()) {
        for (int i = static_cast<int>(columns_.size()); i < cells.size(); ++i)
            if (!cells[i].isEmpty()) fail(err::SubscriptOutOfRange);
        return append(cells.mid(0, columns_.size()));
    }
    return append(cells);
}

void DataGrid::addRows(const QList<QStringList>& rows)
{
    // The last row given to beginInsert() is inclusive, so an empty list would announce a range
    // ending before its start.
    if (rows.isEmpty()) return;
    std::vector<QStringList> added;
    added.reserve(static_cast<size_t>(rows.size()));
    for (const QStringList& given : rows) {
        QStringList cells = given;
        if (cells.size() > columns_.size()) {
            // Every row is checked before the first is inserted: one that does not fit throws
            // while the model is still untouched. Only the column widths may have grown by then.
            for (int i = static_cast<int>(columns_.size()); i < cells.size(); ++i)
                if (!cells[i].isEmpty()) fail(err::SubscriptOutOfRange);
            cells = cells.mid(0, columns_.size());
        }
        while (cells.size() < columns_.size()) cells.append(QString());
        fitCells(cells);
        added.push_back(std::move(cells));
    }
    const int first = static_cast<int>(rows_.size());
    model_->beginInsert(first, first + static_cast<int>(added.size()) - 1);
    for (QStringList& cells : added) {
        rows_.push_back({nextBookmark(), std::move(cells)});
        // While the index is valid an appended row is simply added to it, as no other row moves.
        // If it is stale, the next look-up rebuilds it with the new rows.
        if (!indexDirty_) index_.insert(rows_.back().id, static_cast<int>(rows_.size()) - 1);
    }
    model_->endInsert();
}

Bookmark DataGrid::append(QStringList cells)
{
    while (cells.size() < columns_.size()) cells.append(QString());
    fitCells(cells);
    const int r = static_cast<int>(rows_.size());
    model_->beginInsert(r, r);
    rows_.push_back({nextBookmark(), std::move(cells)});
    if (!indexDirty_) index_.insert(rows_.back().id, r);
    model_->endInsert();
    return rows_.back().id;
}

void DataGrid::removeRow(int row)
{
    checkedRow(row);
    // The bookmark is read before the row goes, because everything that still points to the row is
    // cleared by it afterwards.
    const Bookmark b = rows_[static_cast<size_t>(row)].id;
    model_->beginRemove(row, row);
    rows_.erase(rows_.begin() + row);
    // All rows below have moved up, so their stored numbers are wrong. This is noted before
    // endRemove(), during which the view may already look rows up.
    indexDirty_ = true;
    model_->endRemove();
    marks_.removeAll(b);
    baseMarks_.removeAll(b);
    if (anchor_ == b) anchor_ = 0;
    if (editedRow_ == b) editedRow_ = 0;
    // A pointer on the removed row does not pass to a neighbour but stands on no row. Otherwise it
    // keeps its bookmark, and setPointer() brings the view's index to the row's new number.
    if (current_ == b) setPointer(0, currentColumn_);
    else setPointer(current_, currentColumn_);
}

void DataGrid::removeAll() { resetRows({}); }

// All of this names rows by bookmark and means nothing once they are replaced. An edit still
// waiting is dropped without rowUpdated.
void DataGrid::clearRowState()
{
    marks_.clear();
    baseMarks_.clear();
    anchor_ = 0;
    current_ = 0;
    editedRow_ = 0;
    index_.clear();
    indexDirty_ = true;
}

void DataGrid::resetRows(std::vector<Row> rows)
{
    // Nothing shown and nothing to show: the view is not reset, laid out and repainted for it.
    if (rows.empty() && rows_.empty()) {
        clearRowState();
        setPointer(0, currentColumn_);
        return;
    }
    for (Row& r : rows) {
        // Rows get new bookmarks even if they carried some, so a bookmark kept from before the
        // refill finds nothing rather than a wrong row.
        r.id = nextBookmark();
        fitCells(r.cells);
    }
    model_->beginReset();
    rows_ = std::move(rows);
    // The old marks and index go before endReset(), so that a view asking during the reset does
    // not meet them beside the new rows.
    clearRowState();
    model_->endReset();
    setPointer(0, currentColumn_);
}

int DataGrid::rowCount() const { return static_cast<int>(rows_.size()); }

int DataGrid::checkedRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        throw HemoraError(err::SubscriptOutOfRange, err::text(err::SubscriptOutOfRange) + QStringLiteral(": Zeile %1").arg(row));
    return row;
}

// Rebuilt only at the first look-up after a change, so removing many rows in turn need not
// renumber the rest each time.
void DataGrid::rebuildIndex() const
{
    index_.clear();
    index_.reserve(static_cast<qsizetype>(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) index_.insert(rows_[i].id, static_cast<int>(i));
    indexDirty_ = false;
}

// Gives -1 for 0, for a removed row and for a bookmark of another grid. Callers that need a row
// use checkedBookmark(), which throws instead.
int DataGrid::rowOf(Bookmark b) const
{
    if (!b) return -1;
    if (indexDirty_) rebuildIndex();
    return index_.value(b, -1);
}

int DataGrid::checkedBookmark(Bookmark b) const
{
    const int r = rowOf(b);
    if (r < 0) fail(err::NoCurrentRecord);
    return r;
}

Bookmark DataGrid::bookmark(int row) const { return rows_[static_cast<size_t>(checkedRow(row))].id; }

QString DataGrid::cell(int row, const QString& key) const
{
    const int c = keyIndex(key);
    return rows_[static_cast<size_t>(checkedRow(row))].cells.value(c);
}

QString DataGrid::cell(int row, int column) const
{
    if (column < 0 || column >= columns_.size()) fail(err::SubscriptOutOfRange);
    return rows_[static_cast<size_t>(checkedRow(row))].cells.value(column);
}

QString DataGrid::cell(Bookmark b, const QString& key) const
{
    const int c = keyIndex(key);
    return rows_[static_cast<size_t>(checkedBookmark(b))].cells.value(c);
}

// The result is a copy that later changes to the grid do not touch. Names, captions and cells
// stand in the same column order, hidden columns included, as GridRow::cell() relies on equal
// positions.
GridRow DataGrid::row(int row) const
{
    GridRow out;
    for (const GridColumn& c : columns_) {
        out.names << c.name;
        out.captions << c.caption;
    }
    out.cells = rows_[static_cast<size_t>(checkedRow(row))].cells;
    return out;
}

GridRow DataGrid::row(Bookmark b) const { return row(checkedBookmark(b)); }

// A write by the program: unlike userCommitted() and userTick() it neither marks the row as edited
// nor emits cellUpdated, so a handler of that signal can call it without calling itself.
void DataGrid::setCell(int row, const QString& key, const QString& t)
{
    const int c = keyIndex(key);
    rows_[static_cast<size_t>(checkedRow(row))].cells[c] = t;
    model_->cellChanged(row, c);
    fitCell(c, t);
}

// ---- pointer and marks --------------------------------------------------------------------

int DataGrid::currentRow() const { return rowOf(current_); }

void DataGrid::setCurrentRow(int row)
{
    // Any negative row takes the pointer off the rows; one past the end throws in bookmark(). The
    // marks stay as they are in both cases.
    if (row < 0) {
        setPointer(0, currentColumn_);
        return;
    }
    setPointer(bookmark(row), currentColumn_);
}

int DataGrid::currentColumn() const { return currentColumn_; }

void DataGrid::setCurrentColumn(int column)
{
    if (column < 0 || column >= columns_.size()) fail(err::SubscriptOutOfRange);
    setPointer(current_, column);
}

void DataGrid::moveFirst() { setPointer(rows_.empty() ? 0 : rows_.front().id, currentColumn_); }

// From the last row the pointer goes to no row and currentRow() becomes -1, which ends a loop
// begun with moveFirst(). One more call then throws.
void DataGrid::moveNext()
{
    const int r = rowOf(current_);
    if (r < 0) fail(err::NoCurrentRecord);
    setPointer(r + 1 < rowCount() ? rows_[static_cast<size_t>(r + 1)].id : 0, currentColumn_);
}

QString DataGrid::text(const QString& key) const
{
    const int c = keyIndex(key);
    const int r = rowOf(current_);
    if (r < 0) fail(err::NoCurrentRecord);
    return rows_[static_cast<size_t>(r)].cells.value(c);
}

// Positions follow the order of marking, not of the rows: a range drawn from row 5 up to row 3
// gives 5, 4, 3.
Bookmark DataGrid::selectedBookmark(int position) const
{
    if (position < 0 || position >= marks_.size()) fail(err::SubscriptOutOfRange);
    return marks_[position];
}

void DataGrid::addToSelection(Bookmark b)
{
    checkedBookmark(b);
    // Without multiple selection the new mark replaces the old one.
    if (!multi_) marks_.clear();
    if (!marks_.contains(b)) marks_.append(b);
    repaintRows();
}

// The anchor stays, so a following Shift press still draws its range from there, but without the
// earlier marks.
void DataGrid::clearSelection()
{
    marks_.clear();
    baseMarks_.clear();
    repaintRows();
}

void DataGrid::repaintRows() { view_->viewport()->update(); }

// Moves the pointer without touching the marks or emitting a signal of the grid. A bookmark that
// names no row here becomes 0, and the column is clamped, to 0 if there are none. The old row is
// looked up first so that both row heads, the one left and the one reached, are repainted.
void DataGrid::setPointer(Bookmark b, int column)
{
    const int before = rowOf(current_);
    current_ = rowOf(b) >= 0 ? b : 0;
    currentColumn_ = std::clamp(column, 0, std::max(0, columnCount() - 1));
    const int r = rowOf(current_);
    QItemSelectionModel* sel = view_->selectionModel();
    const QModelIndex idx = r >= 0 ? model_->index(r, currentColumn_) : QModelIndex();
    // NoUpdate leaves Qt's own selection alone: which rows are chosen is kept in marks_.
    if (sel->currentIndex() != idx) sel->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    if (idx.isValid()) view_->scrollTo(idx);
    if (before >= 0 && before < rowCount()) model_->headerChanged(Qt::Vertical, before, before);
    if (r >= 0) model_->headerChanged(Qt::Vertical, r, r);
}

// Looks from the column after `from` in the direction of `step`, which must not be 0, and passes
// over hidden columns; -1 means there is none that way.
int DataGrid::nextVisibleColumn(int from, int step) const
{
    for (int c = from + step; c >= 0 && c < columns_.size(); c += step)
        if (columns_[c].visible) return c;
    return -1;
}

bool DataGrid::isCheckCell(int column) const
{
    return column >= 0 && column < columns_.size() && columns_[column].style == GridColumn::CheckBox && columns_[column].editable && !bound_;
}

bool DataGrid::inside(const QWidget* w) const
{
    // Across window borders too: a drop-down's list is a window of its own.
    for (; w; w = w->parentWidget())
        if (w == this) return true;
    return false;
}

// ---- user actions -------------------------------------------------------------------------

void DataGrid::userPress(int row, int column, Qt::KeyboardModifiers mods)
{
    // The open editor is finished first, while the pointer still stands on the cell it belongs to.
    finishEditing();
    if (row < 0) {
        emit clicked();
        return;
    }
    const Bookmark b = rows_[static_cast<size_t>(row)].id;
    // Moving to another row reports the edited one before marks and pointer change; a press in the
    // same row keeps its edit waiting.
    leaveRowIfEdited(b);
    const QList<Bookmark> before = marks_;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Without a living anchor, Shift cannot draw a range, and the press counts as a Ctrl or plain
    // one.
    if (shift && multi_ && rowOf(anchor_) >= 0) {
        markRangeTo(row);
    } else if (ctrl) {
        if (marks_.contains(b)) marks_.removeAll(b);
        else if (multi_) marks_.append(b);
        else marks_ = {b};
        anchor_ = b;
        // The marks as they stand now are the base for a later Shift press, which adds its range
        // to them.
        baseMarks_ = marks_;
    } else {
        markOnly(b);
    }
    setPointer(b, column);
    repaintRows();
    if (marks_ != before) emit selectionChanged();
    emit clicked();
    // The handlers may have refilled the grid: act only on the row still there.
    const int r = rowOf(b);
    if (r < 0 || current_ != b || ctrl || shift) return;
    if (isCheckCell(column)) userTick(r, column);
    else startEdit(nullptr);
}

// The marks that stood when the anchor was set, plus every row from the anchor to `row`.
void DataGrid::markRangeTo(int row)
{
    // Starting again from the base lets a range shrink: with row 1 in the base and the anchor on
    // row 3, Shift to row 6 marks 1, 3, 4, 5, 6, and Shift to row 4 then leaves 1, 3, 4. The
    // anchor must name a row, which both callers see to.
    marks_ = baseMarks_;
    const int a = rowOf(anchor_);
    const int step = row >= a ? 1 : -1;
    for (int r = a;; r += step) {
        const Bookmark m = rows_[static_cast<size_t>(r)].id;
        if (!marks_.contains(m)) marks_.append(m);
        if (r == row) break;
    }
}

// `b` alone is marked and becomes the anchor.
void DataGrid::markOnly(Bookmark b)
{
    marks_ = {b};
    anchor_ = b;
    // With an empty base, the next range consists of its own rows only.
    baseMarks_.clear();
}

void DataGrid::userMove(int row, Qt::KeyboardModifiers mods)
{
    finishEditing();
    const Bookmark b = rows_[static_cast<size_t>(row)].id;
    // A step that stays on the row, as at either end of the list, changes nothing and is not
    // reported.
    if (b == current_ && !(mods & Qt::ShiftModifier)) return;
    leaveRowIfEdited(b);
    const QList<Bookmark> before = marks_;
    if ((mods & Qt::ShiftModifier) && multi_) {
        if (rowOf(anchor_) < 0) {
            // With no anchor yet, the range begins at the row being left, or at the new one if
            // there was none.
            anchor_ = current_ ? current_ : b;
            baseMarks_.clear();
        }
        markRangeTo(row);
    } else if (!(mods & Qt::ControlModifier)) {
        markOnly(b);
    }
    // Compared before setPointer(), after which the two would be equal. With Ctrl alone the
    // pointer moves and the marks stay, and that is still reported as a click.
    const bool moved = b != current_;
    setPointer(b, currentColumn_);
    repaintRows();
    if (marks_ != before) emit selectionChanged();
    if (moved || marks_ != before) emit clicked();
}

void DataGrid::userColumn(int column)
{
    if (column < 0) return;
    finishEditing();
    setPointer(current_, column);
}

void DataGrid::userToggleMark()
{
    if (!current_) return;
    finishEditing();
    if (marks_.contains(current_)) marks_.removeAll(current_);
    else if (multi_) marks_.append(current_);
    else marks_ = {current_};
    anchor_ = current_;
    baseMarks_ = marks_;
    repaintRows();
    emit selectionChanged();
    emit clicked();
}

void DataGrid::userTick(int row, int column)
{
    finishEditing();
    const Bookmark b = rows_[static_cast<size_t>(row)].id;
    QString& cell = rows_[static_cast<size_t>(row)].cells[column];
    cell = isTicked(cell) ? QStringLiteral("0") : QStringLiteral("-1");
    model_->cellChanged(row, column);
    // The cell, the edited row and the watch are all in place before cellUpdated, so a handler
    // sees the finished state and may move the pointer or refill the rows.
    editedRow_ = b;
    updateWatch();
    emit cellUpdated(column);
}

void DataGrid::userCommitted(int row, int column, const QString& value)
{
    if (row < 0 || row >= rowCount()) return;
    QString& cell = rows_[static_cast<size_t>(row)].cells[column];
    // An editor closed without a change does not make the row count as edited, so no rowUpdated
    // follows.
    if (cell == value) return;
    cell = value;
    model_->cellChanged(row, column);
    editedRow_ = rows_[static_cast<size_t>(row)].id;
    updateWatch();
    emit cellUpdated(column);
}

void DataGrid::userPicked(int row, int column, const QString& value)
{
    if (row < 0 || row >= rowCount()) return;
    const Bookmark b = rows_[static_cast<size_t>(row)].id;
    QString& cell = rows_[static_cast<size_t>(row)].cells[column];
    const bool changed = cell != value;
    // The value is stored before the editor is closed, so a commit of the same value through
    // userCommitted() finds nothing to change and reports nothing. comboClosedUp is sent for every
    // pick, even of the value already there; cellUpdated only for a new one, and after it.
    cell = value;
    model_->cellChanged(row, column);
    editedRow_ = b;
    view_->commitAndClose();
    updateWatch();
    emit comboClosedUp(column);
    if (changed) emit cellUpdated(column);
}

// The handlers run first; false, for a code of 0 after them, tells the caller that the key is not
// to be used.
bool DataGrid::userKey(int& ascii)
{
    emit keyPressed(ascii);
    return ascii != 0;
}

void DataGrid::startEdit(QKeyEvent* typed)
{
    const int r = rowOf(current_);
    if (r < 0 || bound_) return;
    const GridColumn& c = columns_.value(currentColumn_);
    if (!c.editable || c.style == GridColumn::CheckBox) return;
    // A typed key is passed along, so the view can hand it to the new editor and the first letter
    // is not lost. Check box columns never get here: they are ticked, not edited.
    view_->edit(model_->index(r, currentColumn_), typed ? QAbstractItemView::AnyKeyPressed : QAbstractItemView::AllEditTriggers, typed);
}

void DataGrid::finishEditing()
{
    if (editor_) view_->commitAndClose();
}

void DataGrid::leaveRowIfEdited(Bookmark next)
{
    if (editedRow_ && editedRow_ != next) {
        // Cleared before the signal, so that a handler which moves the pointer or the focus, say
        // with a message box, does not report the same row twice. A `next` of 0 matches no row and
        // so always counts as leaving.
        editedRow_ = 0;
        updateWatch();
        emit rowUpdated();
    }
}

void DataGrid::updateWatch()
{
    // While a typed value or an edited row waits, a press on anything outside the grid (a button)
    // takes it first, whether or not that widget takes the focus.
    const bool want = editor_ || editedRow_;
    // A filter on the application sees every event of every widget, so it is installed only while
    // something waits, and once.
    if (want == watching_) return;
    watching_ = want;
    if (want) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Shortcuts count too, since a button triggered by its key gets no mouse press. The
    // application also filters for objects that are no widgets, and the cast below must not meet
    // those.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Shortcut) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (!inside(w)) {
            finishEditing();
            leaveRowIfEdited(0);
        }
    }
    // The event is not swallowed: the button pressed still gets it, and acts after the value and
    // the row have been reported.
    return QWidget::eventFilter(watched, event);
}

}  // namespace hemora
