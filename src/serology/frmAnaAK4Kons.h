// "Blutprodukt Antigenbestimmung": the work list of patients with units waiting for their antigen
// typing, the marked patients one after another with their waiting units, the result of each unit
// put together from the list of antigens or typed freely, and the commit of the results.
#pragma once
#include "core/Db.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace hemora {
class DataGrid;
}

// The 66 entries of the antigen choice list, in list order.
const QStringList& ak4konsAntigenChoices();

class frmAnaAK4Kons : public QWidget {
public:
    explicit frmAnaAK4Kons(QWidget* parent = nullptr);
    ~frmAnaAK4Kons() override;

    // The screen's procedures, public for the tests.
    void Form_Load();
    void Form_Unload();
    void RefreshAnzPat();
    void Command2_Click();
    void FillPat();
    void FillKons();
    void CAbbrechen_Click();
    void pbDeleAna_Click();
    void AddAK(const QString& sAK);
    QString AddFreeAK();
    void grAnaKons_ComboCloseUp();
    void pbFreeAK_Click();
    void pbClearAK_Click();
    void CWeiter_Click();

    short iPatIndex = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    bool commitChecks(short& openCount);
    bool commitRow(int row, long& typed, QList<std::pair<QString, QString>>& formulas);
    void printUnit(const QString& templ, const QString& reportName, int printer, short otherConnect,
                   const QList<std::pair<QString, QString>>& formulas, const QString& selectionWorkstation = QString());
    void closeOrdinaryRequest(const QString& pnr, const QString& auf);
    QString flagColumn() const;

    hemora::db::Database dbAna;
    bool unloaded_ = false;

public:
    // Controls, by their names.
    QFrame *Frame1, *Frame2;
    hemora::DataGrid *SSDataGrid1, *grAnaKons;
    QPushButton *Command2, *CAbbrechen, *pbClearAK, *pbFreeAK, *pbDeleAna, *CWeiter;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
};
