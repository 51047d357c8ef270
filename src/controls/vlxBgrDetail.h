// A titled row of reaction cells: ABO, serum counter-check, Rh, Rh formula, ICT/SGP, analyser wells.
//
// A test-kind code lays the row out (cells, captions, result rule); rows without a kind are laid out
// by setCellCount and setCellLabel. Cells are numbered from 0. A cell outside the layout reads "" and
// refuses writes (-1), so what the user sees is what is stored. resultText() is the row's result
// field: recomputed from the readings on every cell change for kinds with a rule, otherwise only what
// setResult put. Closed cells (stored readings) are read-only to the user, writable by code.
#pragma once
#include <optional>
#include "data/ReactionRowReader.h"
#include "controls/ReactionRules.h"
#include "controls/vlxEntryBase.h"

#include <QStringList>

#include <array>

class QGridLayout;
class QLabel;

namespace hemora {

namespace detail { class ReactionCell; }

class vlxBgrDetail : public vlxEntryBase, public ReactionRowReader {
    Q_OBJECT
public:
    static constexpr int MaxCells = 6;

    // initialTest "" leaves the row without cells until setTest or setCellCount.
    vlxBgrDetail(const QString& name, int index = -1, const QString& initialTest = QString(), QWidget* parent = nullptr);

    QString controlName() const override { return vlxEntryBase::controlName(); }

    // SetTest / SetLayout. Unknown code (exact case): false, layout kept. Readings beyond the new
    // cell count are dropped; the others stay.
    bool setTest(const QString& code);
    QString test() const { return test_; }
    void setTitle(const QString& t);                        // SetTitle; kept verbatim
    QString groupText() const override { return title_; }   // GroupText / GetTitle
    bool setCellCount(int n);                               // 0..MaxCells; false otherwise
    int cellCount() const override { return count_; }
    bool setCellLabel(int cell, const QString& t);          // SetCellLabel<cell+1> / SetRowCaption
    QString cellLabel(int cell) const override;
    int cellIndexOf(const QString& label, int occurrence = 0) const;  // -1 when absent

    int setCellValue(int cell, const QString& reading);     // SetCellValue / SetReaction: 0, or -1 outside
    // A site's preset shown in the empty cell; never its reading. 0, or -1 outside.
    int setCellHint(int cell, const QString& preset);
    QString cellHint(int cell) const;
    QString cellValue(int cell) const override;             // CellValue / GetReaction
    int setCellOpen(int cell, bool open);                   // SetCellOpen / SetRowOpen: 0, or -1 outside
    bool isCellOpen(int cell) const override;               // IsCellOpen / GetRowOpen
    int clearCells();          // readings and result empty, every cell open, entry flag on
    void setResult(const QString& t);                       // SetResult / PresetCells / "set readings"
    QString resultText() const override { return result_; }  // ResultText / GetSummary
    // FillFromResult: mode "JA" writes the readings the result stands for; any other mode, a row
    // without a rule or a text that is no result of it: -1 and nothing changes.
    int fillFromResult(const QString& mode, const QString& result);
    // As fillFromResult, but each unread cell only shows the reading as its hint: nothing is read.
    int hintFromResult(const QString& mode, const QString& result);
    void setEntryFlag(bool on) { entry_ = on; }             // SetEntryFlag; a user's entry sets it too
    bool entryFlag() const { return entry_; }               // GetEntryFlag
    int currentCell() const { return current_; }
    void setCellFocus(int cell);
    void confirm(int);                                      // takes a pending typed edit
    void setOrientation(Qt::Orientation o);                 // vertical (default): one cell per line
    Qt::Orientation orientation() const { return orientation_; }

private:
    bool inLayout(int cell) const { return cell >= 0 && cell < count_; }
    // The readings the result stands for in the cells not yet read.
    std::optional<QStringList> readingsFromResult(const QString& mode, const QString& result) const;
    void setCount(int n);
    void recompute();
    void relayout();
    void userChanged(int cell, const QString& reading);

    QLabel* titleLabel_;
    QGridLayout* grid_;
    std::array<QLabel*, MaxCells> captions_{};
    std::array<detail::ReactionCell*, MaxCells> cells_{};
    QString test_;
    reaction::Rule rule_ = reaction::Rule::None;
    QList<reaction::Role> roles_;                           // by cell; shorter than count_ for extra cells
    QString title_;
    int count_ = 0;
    std::array<QString, MaxCells> labels_;
    std::array<QString, MaxCells> values_;
    std::array<bool, MaxCells> open_{};
    QString result_;
    bool entry_ = true;
    int current_ = 0;
    Qt::Orientation orientation_ = Qt::Vertical;
};

}  // namespace hemora
