#include "controls/vlxBgrDetail.h"
#include "controls/ReactionCell_p.h"

#include <QGridLayout>
#include <QLabel>

namespace hemora {

vlxBgrDetail::vlxBgrDetail(const QString& name, int index, const QString& initialTest, QWidget* parent)
    : vlxEntryBase(name, index, parent)
{
    open_.fill(true);
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(objectName() + QStringLiteral("_title"));
    QFont f = titleLabel_->font();
    f.setBold(true);
    titleLabel_->setFont(f);
    for (int i = 0; i < MaxCells; ++i) {
        captions_[i] = new QLabel(this);
        captions_[i]->setObjectName(objectName() + QStringLiteral("_label_") + QString::number(i));
        cells_[i] = new detail::ReactionCell(this);
        cells_[i]->setObjectName(objectName() + QStringLiteral("_cell_") + QString::number(i));
        captions_[i]->setBuddy(cells_[i]);
        cells_[i]->userChanged = [this, i](const QString& r) { userChanged(i, r); };
        cells_[i]->entered = [this, i] { current_ = i; };
    }
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(2, 2, 2, 2);
    grid_->setSpacing(2);
    setFocusPolicy(Qt::NoFocus);
    if (!initialTest.isEmpty()) setTest(initialTest);
    relayout();
}

bool vlxBgrDetail::setTest(const QString& code)
{
    const auto layout = reaction::layoutFor(code);
    if (!layout) return false;
    test_ = code;
    rule_ = layout->rule;
    roles_ = layout->roles;
    setCount(int(layout->labels.size()));
    for (int i = 0; i < count_; ++i) {
        labels_[i] = layout->labels.at(i);
        captions_[i]->setText(labels_[i]);
    }
    recompute();
    return true;
}

void vlxBgrDetail::setTitle(const QString& t)
{
    title_ = t;
    titleLabel_->setText(t);
}

bool vlxBgrDetail::setCellCount(int n)
{
    if (n < 0 || n > MaxCells) return false;
    setCount(n);
    recompute();
    return true;
}

void vlxBgrDetail::setCount(int n)
{
    for (int i = n; i < MaxCells; ++i) {  // a dropped cell comes back empty, open and without caption
        labels_[i].clear();
        values_[i].clear();
        open_[i] = true;
        captions_[i]->clear();
        cells_[i]->setReading(QString());
        cells_[i]->setLocked(false);
    }
    count_ = n;
    if (current_ >= n) current_ = 0;
    relayout();
}

bool vlxBgrDetail::setCellLabel(int cell, const QString& t)
{
    if (!inLayout(cell)) return false;
    labels_[cell] = t;
    captions_[cell]->setText(t);
    recompute();  // a control caption takes part in the result
    return true;
}

QString vlxBgrDetail::cellLabel(int cell) const { return inLayout(cell) ? labels_[cell] : QString(); }

int vlxBgrDetail::cellIndexOf(const QString& label, int occurrence) const
{
    for (int i = 0; i < count_; ++i)
        if (labels_[i] == label && occurrence-- == 0) return i;
    return -1;
}

int vlxBgrDetail::setCellValue(int cell, const QString& reading)
{
    if (!inLayout(cell)) return -1;
    values_[cell] = reading;
    cells_[cell]->setReading(reading);
    recompute();
    return 0;
}

int vlxBgrDetail::setCellHint(int cell, const QString& preset)
{
    if (!inLayout(cell)) return -1;
    cells_[cell]->setPlaceholderText(preset.trimmed());
    return 0;
}

QString vlxBgrDetail::cellHint(int cell) const { return inLayout(cell) ? cells_[cell]->placeholderText() : QString(); }

QString vlxBgrDetail::cellValue(int cell) const { return inLayout(cell) ? values_[cell] : QString(); }

int vlxBgrDetail::setCellOpen(int cell, bool open)
{
    if (!inLayout(cell)) return -1;
    open_[cell] = open;
    cells_[cell]->setLocked(!open);
    cells_[cell]->setToolTip(open ? QString() : QStringLiteral("gespeichert"));
    return 0;
}

bool vlxBgrDetail::isCellOpen(int cell) const { return inLayout(cell) && open_[cell]; }

int vlxBgrDetail::clearCells()
{
    for (int i = 0; i < MaxCells; ++i) {
        values_[i].clear();
        cells_[i]->setReading(QString());
        cells_[i]->setPlaceholderText(QString());
        setCellOpen(i, true);
        open_[i] = true;
    }
    result_.clear();
    entry_ = true;
    return 0;
}

void vlxBgrDetail::setResult(const QString& t) { result_ = t; }

std::optional<QStringList> vlxBgrDetail::readingsFromResult(const QString& mode, const QString& result) const
{
    if (mode != QLatin1String("JA")) return std::nullopt;
    QStringList current;
    for (int i = 0; i < count_; ++i) current << values_[i];
    return reaction::readingsFor(rule_, roles_, current, result);
}

int vlxBgrDetail::fillFromResult(const QString& mode, const QString& result)
{
    const auto filled = readingsFromResult(mode, result);
    if (!filled) return -1;
    for (int i = 0; i < count_; ++i) {
        values_[i] = filled->at(i);
        cells_[i]->setReading(values_[i]);
    }
    recompute();
    return 0;
}

int vlxBgrDetail::hintFromResult(const QString& mode, const QString& result)
{
    const auto filled = readingsFromResult(mode, result);
    if (!filled) return -1;
    for (int i = 0; i < count_; ++i)
        if (values_[i].trimmed().isEmpty()) cells_[i]->setPlaceholderText(filled->at(i).trimmed());
    return 0;
}

void vlxBgrDetail::setCellFocus(int cell)
{
    if (!inLayout(cell)) return;
    current_ = cell;
    cells_[cell]->setFocus(Qt::OtherFocusReason);
}

void vlxBgrDetail::confirm(int)
{
    for (int i = 0; i < count_; ++i) {
        cells_[i]->commitPending();
        if (cells_[i]->reading() != values_[i]) {
            values_[i] = cells_[i]->reading();
            recompute();
        }
    }
}

void vlxBgrDetail::setOrientation(Qt::Orientation o)
{
    orientation_ = o;
    relayout();
}

void vlxBgrDetail::recompute()
{
    if (rule_ == reaction::Rule::None) return;
    QStringList labels, readings;
    for (int i = 0; i < count_; ++i) {
        labels << labels_[i];
        readings << values_[i];
    }
    result_ = reaction::deriveResult(rule_, roles_, labels, readings);
}

void vlxBgrDetail::relayout()
{
    while (grid_->count() > 0) delete grid_->takeAt(0);
    const bool vertical = orientation_ == Qt::Vertical;
    grid_->addWidget(titleLabel_, 0, 0, 1, vertical ? 2 : std::max(count_, 1));
    for (int i = 0; i < MaxCells; ++i) {
        const bool shown = i < count_;
        captions_[i]->setVisible(shown);
        cells_[i]->setVisible(shown);
        if (!shown) continue;
        if (vertical) {
            grid_->addWidget(captions_[i], i + 1, 0);
            grid_->addWidget(cells_[i], i + 1, 1);
        } else {
            grid_->addWidget(captions_[i], 1, i, Qt::AlignHCenter);
            grid_->addWidget(cells_[i], 2, i);
        }
    }
    // Keep the cells together at the top left when the row is given more room.
    const int rows = vertical ? count_ + 1 : 3;
    const int cols = vertical ? 2 : std::max(count_, 1);
    for (int r = 0; r <= MaxCells + 1; ++r) grid_->setRowStretch(r, r == rows ? 1 : 0);
    for (int c = 0; c <= MaxCells; ++c) grid_->setColumnStretch(c, c == cols ? 1 : 0);
    setTabOrder(cells_[0], cells_[1]);
    for (int i = 1; i + 1 < MaxCells; ++i) setTabOrder(cells_[i], cells_[i + 1]);
}

void vlxBgrDetail::userChanged(int cell, const QString& reading)
{
    current_ = cell;
    values_[cell] = reading;
    entry_ = true;  // a row the user entered into is one to store
    recompute();
    emit clicked();
}

}  // namespace hemora
