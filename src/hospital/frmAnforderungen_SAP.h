// "SAP-Anforderungen zuteilen/erledigen/abweisen": the workbench of the ward requests that arrive
// from SAP in SAPANF. The overview lists the open and cancelled cases, rejects open positions and
// confirms cancellations; the detail view shows a case's patient from the hospital feed, its open
// positions split into products and services and the matching local patients; positions are
// assigned or rejected and saved; a case becomes a prepared admission on the admission screen.
// Every database access of the window runs on its own connection.
#pragma once
#include "core/Db.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class CSQLWheres;
class CSQLOrderBys;
class CDBSAPANF;
class cSAPANF;

namespace hemora {
class DataGrid;
class Proc;
}

class frmAnforderungen_SAP : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmAnforderungen_SAP");
    static inline const QString Caption = QStringLiteral("SAP-Anforderungen zuteilen/erledigen/abweisen");

    // A case of the detail view, copied from its overview row.
    struct RecFall {
        QString patid, medi_zahl, in_lfdnr, ch_status, in_von_kost, in_kost_num, da_orderdate, in_ordertime, in_arzt;
        int in_dringlich = 0;
    };
    // A position of the detail view's working set.
    struct RecLeistEntry {
        QString PatId, Fallnummer, OrderID, ActivityID, LeistCode, Menge, Status, Info;
    };

    explicit frmAnforderungen_SAP(QWidget* parent = nullptr);
    ~frmAnforderungen_SAP() override;

    // ---- window and overview
    void Form_Load();
    void Form_Unload();
    void pbUebersichtButton_Click(short Index);
    void DataGrids_Fuellen(short paraArt);
    void FuelleMainGrid(CSQLWheres& Wheres, CSQLOrderBys& Orderbys);
    void gridMAIN_Click();
    void pbAB_Click();
    void pbSTO_OK_Click();

    // ---- detail view
    void pbBearbeiten_Click();
    void FuelleRecLeist();
    void DetailansichtAnzeigen();
    void Detailansicht_FelderInitialisieren();
    bool AusfuellenPatientendaten(const QString& paraKisNr);
    void AusfuellenAnforderungsdaten();
    void FuellePatientenInfoGrid();
    void tabAnforderungen_Click();
    void NaechsterSatz();
    void pbDetailAbbrechen_Click();

    // ---- position decisions and saving
    void SetzePositionsstatus(const QString& paraStatus);
    void pbPlusMinus_Click(int step);
    void gridAnforderungen_KeyPress(int index, int& keyAscii);
    void pbSichern_Click();
    void CheckZU(bool& bOneZu);
    void pbZuteilen_Click();
    void pbErledigen_Click();
    void pbAbweisen_Click();
    void SichernAktuellerRec(hemora::db::Database& db1);
    void pbDetailHinzufuegen_Click();
    void HinzufuegenLeistung(const QString& paraLeist, const QString& paraBez, short paraArt);
    void PruefePositionenAufOK();

    // ---- admission, patient info, duplicate print
    void pbNeuaufnahme_Click();
    void pbPatienteninfo_Click();
    short MakeConnection_pat_data(short clientlinkmode);
    void pbBGR_Click();

    // ---- state (tests read it)
    const std::vector<RecFall>& RecFaelle() const { return recFaelle_; }
    const std::vector<RecLeistEntry>& RecLeist() const { return recLeist_; }
    short AktSatz() const { return aktSatz_; }
    short AnzFaelle() const { return anzFaelle_; }
    short AnzLeist() const { return anzLeist_; }
    hemora::db::Database& database() { return db_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void changeShownPositions(hemora::Proc& p, const QString& question,
                              void (CDBSAPANF::*change)(const cSAPANF&, hemora::db::Database&));
    hemora::DataGrid* requestGrid(int index) const;
    // The request grid of the shown tab; nullptr on "Patienteninfo".
    hemora::DataGrid* shownRequestGrid() const;
    static bool hasCurrentRow(const hemora::DataGrid* grid);
    // The working-set index of a grid row, -1 when not valid.
    int entryOf(const hemora::DataGrid* grid, int row) const;
    void showTab(int index);
    void resetWorkingSet();
    // A grid cell as a whole number (error 13 when it holds none).
    static int wholeNumber(const QString& text);

    hemora::db::Database db_;
    bool unloaded_ = false;
    bool closing_ = false;

    QGroupBox* frAuswahl_ = nullptr;
    QGroupBox* frDetailansicht_ = nullptr;
    QPushButton* pbUebersichtButton_[3] = {};
    hemora::DataGrid* gridMAIN_ = nullptr;
    hemora::DataGrid* gridLEIST_ = nullptr;
    QPushButton* pbBearbeiten_ = nullptr;
    QPushButton* pbAB_ = nullptr;
    QPushButton* pbSTO_OK_ = nullptr;

    QLabel* lAnfStat_ = nullptr;
    QLabel* stKisnr_ = nullptr;
    QLabel* stName_ = nullptr;
    QLabel* stVorname_ = nullptr;
    QLabel* stPrename_ = nullptr;
    QLabel* stGeschlecht_ = nullptr;
    QLabel* stGeburtsdatum_ = nullptr;
    QLabel* stSvnr_ = nullptr;
    QLabel* stDringlich_ = nullptr;
    QLabel* LPNR_ = nullptr;
    QTabWidget* tabAnforderungen_ = nullptr;
    hemora::DataGrid* gridAnforderungen_[2] = {};
    hemora::DataGrid* gridPatient_ = nullptr;
    QPushButton* pbNeuaufnahme_ = nullptr;
    QPushButton* pbPatienteninfo_ = nullptr;
    QPushButton* pbBGR_ = nullptr;
    QPushButton* pbDetailHinzufuegen_ = nullptr;
    QPushButton* pbDetailZuteilen_ = nullptr;
    QPushButton* pbDetailErledigen_ = nullptr;
    QPushButton* pbDetailAbweisen_ = nullptr;
    QPushButton* pbPlus_ = nullptr;
    QPushButton* pbMinus_ = nullptr;
    QPushButton* pbSichern_ = nullptr;
    QPushButton* pbZuteilen_ = nullptr;
    QPushButton* pbErledigen_ = nullptr;
    QPushButton* pbAbweisen_ = nullptr;
    QPushButton* pbDetailAbbrechen_ = nullptr;

    std::vector<RecFall> recFaelle_;
    std::vector<RecLeistEntry> recLeist_;
    short aktSatz_ = 0;
    short anzFaelle_ = 0;
    short anzLeist_ = 0;
    // Per order ID the status this view read or last wrote: a save changes a row only from there.
    QHash<QString, QString> knownStatus_;
};

namespace hemora {
// Registers the workbench with the screen registry.
void registerSapRequestWorkbench();
}  // namespace hemora
