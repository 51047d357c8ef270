// The grid control's inner parts: the model over its rows, the cell editors, the view with its
// mouse and keys, and the band of column groups.
#include "controls/DataGrid.h"
#include "controls/DataGrid_p.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionHeader>
#include <utility>

namespace hemora {

// ---- model --------------------------------------------------------------------------------

namespace detail {

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(g_->rows_.size()); }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(g_->columns_.size()); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const auto& row = g_->rows_[static_cast<size_t>(index.row())];
    const GridColumn& col = g_->columns_[index.column()];
    const QString cell = row.cells.value(index.column());
    const bool check = col.style == GridColumn::CheckBox;
    switch (role) {
    case Qt::DisplayRole:
        if (check) return QVariant();
        if (col.storedDate && cell.size() == 10 && cell.at(4) == QLatin1Char('.') && cell.at(7) == QLatin1Char('.'))
            return cell.mid(8, 2) + QLatin1Char('.') + cell.mid(5, 2) + QLatin1Char('.') + cell.left(4);
        return cell;
    case Qt::EditRole: return cell;
    case Qt::CheckStateRole: return check ? QVariant(isTicked(cell) ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::BackgroundRole:
        return g_->isMarked(row.id) ? QVariant(g_->palette().brush(QPalette::Active, QPalette::Highlight)) : QVariant();
    case Qt::ForegroundRole:
        return g_->isMarked(row.id) ? QVariant(g_->palette().brush(QPalette::Active, QPalette::HighlightedText)) : QVariant();
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < g_->columns_.size() ? g_->columns_[section].caption : QString();
    // The row pointer sits in the row's header, apart from the highlight of the marked rows.
    return g_->current_ && section == g_->rowOf(g_->current_) ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    const GridColumn& col = g_->columns_[index.column()];
    if (col.editable && !g_->bound_ && col.style != GridColumn::CheckBox) f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the editors of the view write here: every call is a user's edit.
    if (!index.isValid() || role != Qt::EditRole) return false;
    g_->userCommitted(index.row(), index.column(), value.toString());
    return true;
}

// ---- delegate -----------------------------------------------------------------------------

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn& col = g_->columns_[index.column()];
    if (col.style == GridColumn::DropDown) {
        auto* box = new QComboBox(parent);
        box->setObjectName(g_->objectName() + QStringLiteral("_dropdown"));
        box->addItems(col.entries);
        const int row = index.row();
        const int column = index.column();
        // Activated comes for every pick by the user, the same entry again included.
        connect(box, &QComboBox::activated, g_, [this, row, column, box](int i) {
            g_->userPicked(row, column, box->itemText(i));
        });
        return box;
    }
    auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (edit) edit->setObjectName(g_->objectName() + QStringLiteral("_editor"));
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // A drop-down takes its value when the user picks; closing it otherwise changes nothing.
    if (qobject_cast<QComboBox*>(editor)) return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- view ---------------------------------------------------------------------------------

namespace {
struct HeadKey {
    QString text;
    QFont font;
    int orientation;
    bool sortIndicator;
    int dpi;
    bool operator==(const HeadKey&) const = default;
};
size_t qHash(const HeadKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.orientation, k.sortIndicator, k.dpi); }

// The sizes of one style: a style destroyed (the pointer goes null) or replaced forgets them.
struct HeadSizes {
    QPointer<const QStyle> style;
    QHash<HeadKey, QSize> sizes;
};
HeadSizes& headSizes()
{
    static HeadSizes s;
    return s;
}
}  // namespace

// Qt's own measure is the caption's text in the head's font made bold, with the sort indicator's
// room where shown; what the model gives for the head's size, picture or font, or a style sheet's
// rules (which may read the head's state), is left to Qt.
QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QStyle* s = style();
    const QAbstractItemModel* m = model();
    if (!m || s->inherits("QStyleSheetStyle") || m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid() ||
        m->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid() ||
        m->headerData(logicalIndex, orientation(), Qt::FontRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    ensurePolished();
    HeadSizes& kept = headSizes();
    if (kept.style != s || kept.sizes.size() >= 4096) {
        kept.sizes.clear();
        kept.style = s;
    }
    HeadKey key{m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(), font(), int(orientation()), isSortIndicatorShown(),
                logicalDpiY()};
    if (const auto it = kept.sizes.constFind(key); it != kept.sizes.constEnd()) return *it;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    kept.sizes.insert(std::move(key), size);
    return size;
}

// A picture or a rich text is left to Qt; everything Qt's measure of a plain text reads is in the key.
int CaptionLabel::heightForWidth(int width) const
{
    if (!pixmap().isNull() || hasSelectedText() || textFormat() == Qt::RichText ||
        (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())))
        return QLabel::heightForWidth(width);
    Measure now{text(), font(), contentsMargins(), frameWidth(), margin(), indent(), logicalDpiY(), alignment(), textFormat(), wordWrap(),
                buddy() != nullptr};
    if (!(now == measured_) || style_ != style()) {
        heights_.clear();
        measured_ = std::move(now);
        style_ = style();
    }
    if (const auto it = heights_.constFind(width); it != heights_.constEnd()) return *it;
    if (heights_.size() >= 64) heights_.clear();
    const int h = QLabel::heightForWidth(width);
    heights_.insert(width, h);
    return h;
}

GridView::GridView(DataGrid* g) : QTableView(g), g_(g)
{
    // The heads as the table makes its own, measured through the kept sizes.
    auto* heads = new GridHeader(Qt::Horizontal, this);
    heads->setSectionsClickable(true);
    heads->setHighlightSections(true);
    setHorizontalHeader(heads);
    // The row selectors too: the view's width for them measured every row's head at each fill.
    auto* rowHeads = new GridHeader(Qt::Vertical, this);
    rowHeads->setSectionsClickable(true);
    rowHeads->setHighlightSections(true);
    setVerticalHeader(rowHeads);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Editors open only where the grid asks (AllEditTriggers forces one); typing forwards the key.
    setEditTriggers(QAbstractItemView::AnyKeyPressed);
    setSortingEnabled(false);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("\u25B6")) + 10);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The grid lines are drawn below (paintEvent); the table's own stay off.
    setGridStyle(Qt::NoPen);
}

// The table draws each grid line with the pen, pixel by pixel, which costs as much as the cells'
// texts; the same solid lines as filled rectangles, in the same places (the table keeps a grid's
// pixel per cell, its cells stand where they stand with its own lines). Where the table's own lines
// are on (another grid style), it draws them.
void GridView::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    if (gridStyle() != Qt::NoPen || !showGrid() || !model()) return;
    const QHeaderView* hh = horizontalHeader();
    const QHeaderView* vh = verticalHeader();
    if (hh->count() == 0 || vh->count() == 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool leftTopWhenHidden = style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    const bool rtl = isRightToLeft();
    const int lastX = hh->length() - hh->offset() - (rtl ? 0 : 1);
    const int lastY = vh->length() - vh->offset() - 1;
    QPainter painter(viewport());
    for (QRect dirty : e->region()) {
        dirty.setBottom(qMin(dirty.bottom(), lastY));
        if (rtl)
            dirty.setLeft(qMax(dirty.left(), viewport()->width() - lastX));
        else
            dirty.setRight(qMin(dirty.right(), lastX));
        if (!dirty.isValid()) continue;
        int left = hh->visualIndexAt(dirty.left()), right = hh->visualIndexAt(dirty.right());
        if (rtl) std::swap(left, right);
        if (left == -1) left = 0;
        if (right == -1) right = hh->count() - 1;
        int top = vh->visualIndexAt(dirty.top()), bottom = vh->visualIndexAt(dirty.bottom());
        if (bottom == -1) bottom = vh->count() - 1;
        if (top == -1 || top > bottom) continue;
        for (int v = top; v <= bottom; ++v) {
            const int row = vh->logicalIndex(v);
            if (vh->isSectionHidden(row)) continue;
            painter.fillRect(QRect(dirty.left(), rowViewportPosition(row) + rowHeight(row) - 1, dirty.width(), 1), color);
        }
        for (int h = left; h <= right; ++h) {
            const int col = hh->logicalIndex(h);
            if (hh->isSectionHidden(col)) continue;
            const int x = columnViewportPosition(col) + (rtl ? 0 : columnWidth(col) - 1);
            painter.fillRect(QRect(x, dirty.top(), 1, dirty.height()), color);
        }
        if (leftTopWhenHidden && hh->isHidden()) {
            const int row = vh->logicalIndex(top);
            if (!vh->isSectionHidden(row) && rowViewportPosition(row) == dirty.top())
                painter.fillRect(QRect(dirty.left(), dirty.top(), dirty.width(), 1), color);
        }
        if (leftTopWhenHidden && vh->isHidden()) {
            const int col = hh->logicalIndex(left);
            if (!hh->isSectionHidden(col) && columnViewportPosition(col) == dirty.left())
                painter.fillRect(QRect(dirty.left(), dirty.top(), 1, dirty.height()), color);
        }
    }
}

void GridView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    const QModelIndex idx = indexAt(e->position().toPoint());
    g_->userPress(idx.isValid() ? idx.row() : -1, idx.isValid() ? idx.column() : -1, e->modifiers());
    e->accept();
}

void GridView::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void GridView::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void GridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    // Only on a row: a double click into the empty area must not act on a row nobody pointed at.
    if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid()) emit g_->doubleClicked();
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTableView::edit(index, trigger, event)) return false;
    if (QWidget* w = indexWidget(index)) {
        // Installed after the delegate's filter, so it sees every key first.
        w->installEventFilter(this);
        g_->editor_ = w;
        g_->updateWatch();
        if (auto* box = qobject_cast<QComboBox*>(w)) box->setFocus();
    }
    return true;
}

void GridView::commitAndClose()
{
    QWidget* w = g_->editor_;
    if (!w) return;
    commitData(w);
    closeEditor(w, QAbstractItemDelegate::NoHint);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = !focus || g_->inside(focus);
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::RevertModelCache ? hint : QAbstractItemDelegate::NoHint);
    if (g_->editor_ == editor) g_->editor_ = nullptr;
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        const int col = g_->nextVisibleColumn(g_->currentColumn_, hint == QAbstractItemDelegate::EditNextItem ? 1 : -1);
        if (col >= 0) {
            g_->setPointer(g_->current_, col);
            setFocus();
            g_->startEdit(nullptr);
            return;
        }
    }
    if (hadFocus) setFocus();
    g_->updateWatch();
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == g_->editor_ && !reposting_) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (!ke->text().isEmpty() && ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab) {
            int ascii = ke->text().at(0).unicode();
            const int typed = ascii;
            if (!g_->userKey(ascii)) return true;
            // Enter takes the value at once (the delegate would only queue it).
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !qobject_cast<QComboBox*>(watched)) {
                commitAndClose();
                return true;
            }
            if (ascii != typed) {
                QKeyEvent changed(QEvent::KeyPress, 0, ke->modifiers(), QString(QChar(ascii)));
                reposting_ = true;
                QCoreApplication::sendEvent(watched, &changed);
                reposting_ = false;
                return true;
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    QKeyEvent* ev = e;
    std::unique_ptr<QKeyEvent> changed;
    if (!e->text().isEmpty() && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
        int ascii = e->text().at(0).unicode();
        const int typed = ascii;
        if (!g_->userKey(ascii)) {
            e->accept();
            return;
        }
        if (ascii != typed) {
            changed = std::make_unique<QKeyEvent>(QEvent::KeyPress, 0, e->modifiers(), QString(QChar(ascii)));
            ev = changed.get();
        }
    }
    const int rows = static_cast<int>(g_->rows_.size());
    const int cur = g_->currentRow();
    const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
    const bool ctrl = ev->modifiers() & Qt::ControlModifier;
    auto moveTo = [&](int row) {
        if (rows == 0) return;
        g_->userMove(std::clamp(row, 0, rows - 1), ev->modifiers());
    };
    switch (ev->key()) {
    case Qt::Key_Up: moveTo(cur < 0 ? 0 : cur - 1); break;
    case Qt::Key_Down: moveTo(cur < 0 ? 0 : cur + 1); break;
    case Qt::Key_PageUp: moveTo(cur < 0 ? 0 : cur - page); break;
    case Qt::Key_PageDown: moveTo(cur < 0 ? 0 : cur + page); break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl) moveTo(ev->key() == Qt::Key_Home ? 0 : rows - 1);
        else g_->userColumn(g_->nextVisibleColumn(ev->key() == Qt::Key_Home ? -1 : g_->columnCount(), ev->key() == Qt::Key_Home ? 1 : -1));
        break;
    case Qt::Key_Left: g_->userColumn(g_->nextVisibleColumn(g_->currentColumn_, -1)); break;
    case Qt::Key_Right: g_->userColumn(g_->nextVisibleColumn(g_->currentColumn_, 1)); break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const int col = g_->nextVisibleColumn(g_->currentColumn_, ev->key() == Qt::Key_Tab ? 1 : -1);
        if (col < 0 || cur < 0) {
            // Past the last cell Tab leaves the grid (the item view's own handling would come back here).
            QAbstractScrollArea::focusNextPrevChild(ev->key() == Qt::Key_Tab);
        } else {
            g_->userColumn(col);
        }
        break;
    }
    case Qt::Key_Space:
        if (cur >= 0 && g_->isCheckCell(g_->currentColumn_)) g_->userTick(cur, g_->currentColumn_);
        else if (ctrl) g_->userToggleMark();
        else g_->startEdit(ev);
        break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter: g_->startEdit(nullptr); break;
    default:
        if (!ev->text().isEmpty() && ev->text().at(0).isPrint()) g_->startEdit(ev);
        break;
    }
    e->accept();
}

bool GridView::focusNextPrevChild(bool next)
{
    // Tab moves between the cells while the grid has a current row; the key handler leaves the grid.
    if (g_->current_ && g_->nextVisibleColumn(g_->currentColumn_, next ? 1 : -1) >= 0) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- group band ---------------------------------------------------------------------------

GroupBand::GroupBand(DataGrid* g, GridView* view) : QWidget(g), g_(g), view_(view)
{
    setFixedHeight(fontMetrics().height() + 8);
}

QRect GroupBand::groupRect(int group) const
{
    const auto& gr = g_->groups_[group];
    int left = -1, right = -1;
    for (int c = gr.first; c <= gr.last && c < g_->columns_.size(); ++c) {
        if (view_->isColumnHidden(c)) continue;
        const int x = view_->columnViewportPosition(c);
        if (left < 0) left = x;
        right = x + view_->columnWidth(c);
    }
    if (left < 0) return {};
    const int offset = view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
    return QRect(offset + left, 0, right - left, height());
}

void GroupBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < g_->groups_.size(); ++i) {
        const QRect r = groupRect(i);
        if (r.isEmpty()) continue;
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.text = g_->groups_[i].caption;
        opt.textAlignment = Qt::AlignCenter;
        opt.orientation = Qt::Horizontal;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    }
}

void GroupBand::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    for (int i = 0; i < g_->groups_.size(); ++i)
        if (groupRect(i).contains(e->position().toPoint())) {
            g_->finishEditing();
            emit g_->groupHeadClicked(i);
            return;
        }
}

}  // namespace detail

}  // namespace hemora
