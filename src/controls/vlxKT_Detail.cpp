/*
 * Builds the reaction grid out of one fixed set of labels and cells and shows as much of it as the
 * current line and method counts allow. Readings live in texts_ by flat index and are mirrored
 * into the cell widgets; a user's edit comes back through the callbacks and ends in clicked(). A
 * change of counts first empties the cells that fall out and then rebuilds the layout.
 */
#include "controls/vlxKT_Detail.h"
#include "controls/ReactionCell_p.h"

#include <QGridLayout>
#include <QLabel>

namespace hemora {

vlxKT_Detail::vlxKT_Detail(const QString& name, int index, QWidget* parent) : vlxEntryBase(name, index, parent)
{
    for (int l = 0; l < MaxLines; ++l) {
        lineLabels_[l] = new QLabel(this);
        lineLabels_[l]->setObjectName(objectName() + QStringLiteral("_line_") + QString::number(l));
    }
    for (int m = 0; m < MaxMethods; ++m) {
        methodLabels_[m] = new QLabel(this);
        methodLabels_[m]->setObjectName(objectName() + QStringLiteral("_method_") + QString::number(m));
    }
    for (int i = 0; i < MaxCells; ++i) {
        cells_[i] = new detail::ReactionCell(this);
        cells_[i]->setObjectName(objectName() + QStringLiteral("_cell_") + QString::number(i));
        // i is captured by value, so each cell reports under its own flat index.
        cells_[i]->userChanged = [this, i](const QString& t) { userChanged(i, t); };
        cells_[i]->entered = [this, i] { current_ = i; };
    }
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(2, 2, 2, 2);
    grid_->setSpacing(2);
    setFocusPolicy(Qt::NoFocus);
    // Last, because relayout() touches every label, every cell and grid_.
    relayout();
}

bool vlxKT_Detail::inLayout(int index) const
{
    return index >= 0 && index < MaxCells && index / Stride < lines_ && index % Stride < methods_;
}

// A count out of range is refused and changes nothing; 0 is valid and lays out no cell.
bool vlxKT_Detail::setLineCount(int n)
{
    if (n < 0 || n > MaxLines) return false;
    lines_ = n;
    // Needs the new count already stored, since inLayout() decides by it.
    dropOutside();
    relayout();
    return true;
}

bool vlxKT_Detail::setMethodCount(int n)
{
    if (n < 0 || n > MaxMethods) return false;
    methods_ = n;
    dropOutside();
    relayout();
    return true;
}

void vlxKT_Detail::dropOutside()
{
    // A reading in a cell that is no longer laid out would be stored unseen: it goes with the cell.
    for (int i = 0; i < MaxCells; ++i) {
        if (inLayout(i)) continue;
        texts_[i].clear();
        cells_[i]->setReading(QString());
    }
    // 0 is also the fallback when no cell is laid out, so currentCell() alone does not prove that
    // a cell exists.
    if (!inLayout(current_)) current_ = 0;
}

bool vlxKT_Detail::setLineCaption(int line, const QString& t)
{
    if (line < 0 || line >= MaxLines) return false;
    lineCaptions_[line] = t;
    lineLabels_[line]->setText(t);
    return true;
}

QString vlxKT_Detail::lineCaption(int line) const
{
    return line >= 0 && line < lines_ ? lineCaptions_[line] : QString();
}

bool vlxKT_Detail::setMethodCaption(int method, const QString& t)
{
    if (method < 0 || method >= MaxMethods) return false;
    methodCaptions_[method] = t;
    methodLabels_[method]->setText(t);
    return true;
}

QString vlxKT_Detail::methodCaption(int method) const
{
    return method >= 0 && method < methods_ ? methodCaptions_[method] : QString();
}

int vlxKT_Detail::setCellText(int index, const QString& t)
{
    if (!inLayout(index)) return -1;
    texts_[index] = t;
    cells_[index]->setReading(t);
    return 0;
}

QString vlxKT_Detail::cellText(int index) const { return inLayout(index) ? texts_[index] : QString(); }

int vlxKT_Detail::setCellHint(int index, const QString& preset)
{
    if (!inLayout(index)) return -1;
    cells_[index]->setPlaceholderText(preset.trimmed());
    return 0;
}

QString vlxKT_Detail::cellHint(int index) const { return inLayout(index) ? cells_[index]->placeholderText() : QString(); }

// Empties the readings only: hints, captions and the current cell stay.
int vlxKT_Detail::clearCells()
{
    for (int i = 0; i < MaxCells; ++i) {
        texts_[i].clear();
        cells_[i]->setReading(QString());
    }
    return 0;
}

void vlxKT_Detail::setLinesAsColumns(bool on)
{
    linesAsColumns_ = on;
    relayout();
}

void vlxKT_Detail::relayout()
{
    while (grid_->count() > 0) delete grid_->takeAt(0);
    // Screening: a line per row, captions on the left, methods across. Crossmatch: transposed.
    auto place = [this](QWidget* w, int line, int method) {
        if (linesAsColumns_) grid_->addWidget(w, method, line);
        else grid_->addWidget(w, line, method);
    };
    for (int l = 0; l < MaxLines; ++l) {
        const bool shown = l < lines_;
        lineLabels_[l]->setVisible(shown);
        if (shown) place(lineLabels_[l], l + 1, 0);
    }
    for (int m = 0; m < MaxMethods; ++m) {
        const bool shown = m < methods_;
        methodLabels_[m]->setVisible(shown);
        if (shown) place(methodLabels_[m], 0, m + 1);
    }
    const int rows = (linesAsColumns_ ? methods_ : lines_) + 1;
    const int cols = (linesAsColumns_ ? lines_ : methods_) + 1;
    // The first row after the used ones takes the spare height, so the grid stays packed at the
    // top. Every other row is set back to 0, as a stretch from an earlier layout would remain.
    // Transposed with 5 methods, rows is 6, the last index the loop reaches.
    for (int r = 0; r <= MaxMethods + 1; ++r) grid_->setRowStretch(r, r == rows ? 1 : 0);
    for (int c = 0; c <= MaxMethods + 1; ++c) grid_->setColumnStretch(c, c == cols ? 1 : 0);
    QWidget* prev = nullptr;
    // Tab order follows the flat index: line by line, method by method.
    for (int i = 0; i < MaxCells; ++i) {
        const bool shown = inLayout(i);
        cells_[i]->setVisible(shown);
        if (!shown) continue;
        // Row and column 0 hold the captions, hence the + 1: index 7 goes to row 2, column 3, or
        // transposed to row 3, column 2.
        place(cells_[i], i / Stride + 1, i % Stride + 1);
        if (prev) setTabOrder(prev, cells_[i]);
        prev = cells_[i];
    }
}

void vlxKT_Detail::userChanged(int index, const QString& t)
{
    current_ = index;
    // Stored before the signal, so a handler of clicked() already reads the new text.
    texts_[index] = t;
    emit clicked();
}

}  // namespace hemora
