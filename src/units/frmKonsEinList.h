// The received-units list "Aufgenommene Konserven": the units of one receipt before they are
// stored, one row per unit, cells kept as given and read by column caption. Each receipt window
// owns its list; closing the window discards it.
#pragma once
#include "data/Module9.h"

#include <QHash>
#include <QWidget>
#include <vector>

class QPushButton;

namespace hemora {
class DataGrid;
}

class frmKonsEinList : public QWidget {
public:
    explicit frmKonsEinList(QWidget* owner = nullptr);

    hemora::DataGrid* grdGrid1() const { return grid_; }
    // Every row with the captions of the columns and the unit's reading, as the stock writer takes them.
    std::vector<Write_spec_for_hemora::KonsEinRow> rows() const;
    // The reading a row's unit was listed with (by its number and product).
    void keepReading(const unitlabel::Reading& reading);

    // Shows the list in front of the other windows ("Aufgenommene Konserven &anzeigen").
    void showInFront();

    void Command1_Click();      // "Liste OK"
    void cmdCommand3_Click();   // "Markierte Konserve &Löschen"
    void grdGrid1_HeadClick(int colIndex);

private:
    hemora::DataGrid* grid_;
    QHash<QString, unitlabel::Reading> readings_;
    QPushButton* ok_;
    QPushButton* delete_;
};

namespace Module10 {

// Builds the list's columns (the fixed nine, then BARTCODE, KONSANM, SAPMATNR by their settings)
// and leaves it without rows, hidden.
void Kons_Eingang_Liste(frmKonsEinList& list);
// Appends one unit; the optional cells only where their columns exist.
void konserve_to_grid(frmKonsEinList& list, const unitlabel::Reading& reading, const QString& standort, const QString& pnr,
                      const QString& hersteller,
                      const QString& barttyp, short suchlaenge, const QString& bartcode, const QString& konsanm,
                      const QString& sapmatnr);

}  // namespace Module10
