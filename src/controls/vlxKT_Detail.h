// The reaction grid of the antibody screening and the crossmatch: up to 3 lines (screening cells
// "I".."III", or the crossmatch columns "ID"/"ROE") by up to 5 methods (media, or test lines).
// A cell's flat index is always method + 5 x line. A fresh grid is laid out 3 x 5. A cell outside the
// laid-out lines and methods reads "" and refuses writes (-1). Screening shows lines as rows, the
// crossmatch lines as columns (setLinesAsColumns).
#pragma once
#include "controls/vlxEntryBase.h"

#include <array>

class QGridLayout;
class QLabel;

namespace hemora {

namespace detail { class ReactionCell; }

class vlxKT_Detail : public vlxEntryBase {
    Q_OBJECT
public:
    static constexpr int Stride = 5, MaxLines = 3, MaxMethods = 5, MaxCells = MaxLines * Stride;
    static constexpr int cellIndex(int line, int method) { return method + Stride * line; }
    // The analyser's result name "AKSD<r>_<c>" (r = method 1..4, c = cell 1..3).
    static constexpr int aksdCell(int r, int c) { return cellIndex(c - 1, r - 1); }

    explicit vlxKT_Detail(const QString& name, int index = -1, QWidget* parent = nullptr);

    bool setLineCount(int n);      // SetCellCount (screening) / SetColumnCount (crossmatch): 0..3
    int lineCount() const { return lines_; }
    bool setMethodCount(int n);    // SetMediumCount / SetRowCount: 0..5
    int methodCount() const { return methods_; }
    bool setLineCaption(int line, const QString& t);    // 0-based; kept for lines not yet laid out
    QString lineCaption(int line) const;                // ColumnCaption; "" outside the layout
    bool setMethodCaption(int method, const QString& t);
    QString methodCaption(int method) const;            // TestCaption; "" outside the layout
    int setCellText(int index, const QString& t);       // SetCellValue / SetCellReaction / SetCellText
    QString cellText(int index) const;                  // CellValue / CellText
    // A site's usual reading, shown greyed in an empty cell; never read back as the cell's text.
    int setCellHint(int index, const QString& preset);
    QString cellHint(int index) const;
    int clearCells();
    int currentCell() const { return current_; }        // the cell the user last entered
    void setLinesAsColumns(bool on);
    bool linesAsColumns() const { return linesAsColumns_; }

private:
    bool inLayout(int index) const;
    void dropOutside();
    void relayout();
    void userChanged(int index, const QString& t);

    QGridLayout* grid_;
    std::array<QLabel*, MaxLines> lineLabels_{};
    std::array<QLabel*, MaxMethods> methodLabels_{};
    std::array<detail::ReactionCell*, MaxCells> cells_{};
    std::array<QString, MaxLines> lineCaptions_;
    std::array<QString, MaxMethods> methodCaptions_;
    std::array<QString, MaxCells> texts_;
    int lines_ = MaxLines;
    int methods_ = MaxMethods;
    int current_ = 0;
    bool linesAsColumns_ = false;
};

}  // namespace hemora
