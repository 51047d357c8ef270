// The ward request workbench "Anforderungen zuteilen/erledigen/abweisen": the open ward requests of
// the hospital's PCS database addressed to the blood bank, one request opened with its patient,
// lab values and positions, the answer written into the PCS answer tables, and the hand-over of a
// request to the admission screen. Three connections to the PCS database ('W' answers written,
// 'L' lab results, 'P' requests read) live from opening to closing.
#pragma once
#include "core/Db.h"

#include <QList>
#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace hemora {
class DataGrid;
}

// One request head of the selection, copied from the overview row.
struct AnforderungsKopf {
    QString medi_zahl;
    short in_lfdnr = 0;
    QString ch_status;
    QString in_von_kost;   // the ward code, as the overview shows it
    qint32 in_kost_num = 0;  // 32-bit: cost centres above 32767 exist
    QString da_orderdate;
    short in_ordertime = 0;
    QString in_arzt;       // the doctor's name, as the overview shows it
    quint8 in_dringlich = 0;
};

// One position of a request.
struct LeistRec {
    QString medi_zahl;
    short in_lfdnrord = 0;
    short in_lfdnrleist = 0;  // 0: added here, not yet numbered; -1: such a position dropped
    QString ch_kmlcode;
    quint8 in_kmlanz = 0;
    QString ch_status;
    QString ch_info;
};

class frmAnforderungen : public QWidget {
public:
    static constexpr const char* Name = "frmAnforderungen";

    explicit frmAnforderungen(QWidget* parent = nullptr);
    ~frmAnforderungen() override;

    // Window and connections.
    void Form_Load();
    void Form_Unload(short Cancel = 0);

    // Overview.
    void pbUebersichtButton_Click(short Index);
    void DataGrids_Fuellen(short paraArt);
    void FuelleMainGrid_PCS(const QString& paraSQLmain, const hemora::db::Params& params);
    void UebersichtButton_FarbeSetzen(short paraArt);

    // Selection and detail view.
    void gridMAIN_Click();
    void gridMAIN_DblClick();
    void pbBearbeiten_Click();
    void pbDetailAbbrechen_Click();
    void DetailansichtAnzeigen();
    void Detailansicht_FelderInitialisieren();
    void AusfuellenAnforderungsdaten();
    void NaechsterSatz();

    // Patient, case and lab data.
    QString LeseKisNr_AktuellerRec();
    bool AusfuellenPatientendaten(const QString& paraKisNr);
    void AusfuellenBefunddaten(const QString& paraKisNr);
    void FuellePatientenInfoGrid();
    short MakeConnection_pat_data(short clientlinkmode);
    void pbPatienteninfo_Click();
    void pbBGR_Click();

    // Positions.
    void FuelleRecLeist();
    void SetzePositionsstatus(const QString& paraStatus);
    void pbDetailHinzufuegen_Click();
    void HinzufuegenLeistung(const QString& paraLeist, const QString& paraBez, short paraArt);
    void gridAnforderungen_KeyPress(short Index, int& KeyAscii);
    void pbPlus_Click();
    void pbMinus_Click();
    void tabAnforderungen_Click(short PreviousTab);

    // Saving.
    void pbZuteilen_Click();
    void pbErledigen_Click();
    void pbAbweisen_Click();
    void pbSichern_Click();
    void PruefePositionenAufOK();
    void SichernAktuellerRec();
    short SetzeNeueLeistNr();

    // Case number check and follow-up.
    bool PruefeFallzahl();
    qint32 SucheNeueFallzahl();

    // Write-back.
    bool PruefeorderExistenz(qint32 paraAlteFallzahl);
    bool PruefeorderLeistExistenz(qint32 paraRec, qint32 paraAlteFallzahl);
    void Insertorder();
    void Updateorder(qint32 paraAlteFallzahl);
    void InsertorderLeist(qint32 paraRec);
    void UpdateorderLeist(qint32 paraRec, qint32 paraAlteFallzahl);
    static QString FormatiereDatum(const QString& paraDatum) { return paraDatum; }

    // Admission from the request.
    void pbNeuaufnahme_Click();

    // State read by tests and the admission.
    const QList<AnforderungsKopf>& RecAnforderung() const { return recAnforderung_; }
    short AnzahlRec() const { return anzahlRec_; }
    short AktRec() const { return aktRec_; }
    const QList<LeistRec>& recLeist() const { return recLeist_; }
    short anzLeist() const { return anzLeist_; }
    qint32 OwnKostnum() const { return ownKostnum_; }
    bool hasConnection(char kind) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWidgets();
    void connectHandlers();
    hemora::db::Database* connectionFor(char kind);
    void openConnection(char kind);
    hemora::db::Recordset pcsQuery(hemora::db::Database& cn, const QString& sql, const hemora::db::Params& params,
                                   const QString& label);
    void pcsExecute(hemora::db::Database& cn, const QString& sql, const hemora::db::Params& params, const QString& label);
    AnforderungsKopf headFromRow(int row) const;
    hemora::DataGrid* shownPositionsGrid() const;
    void stepCount(int delta);
    enum class Operation { Zuordnen, Erledigen, Abweisen, Sichern };
    bool walkRow(Operation op, hemora::DataGrid* g, int row, bool& allProcessed);
    void runOperation(Operation op);
    AnforderungsKopf& current();

    hemora::db::Database dbOwn_, cnPcsWrite_, cnPcsLab_, cnPcsRead_;
    qint32 ownKostnum_ = 0;
    QList<AnforderungsKopf> recAnforderung_;
    short anzahlRec_ = 0, aktRec_ = 0;
    QList<LeistRec> recLeist_;
    short anzLeist_ = 0;
    bool unloaded_ = false, closing_ = false;

    QGroupBox* frAuswahl_ = nullptr;
    QGroupBox* frDetailansicht_ = nullptr;
    QPushButton* pbUebersichtButton_[3] = {};
    hemora::DataGrid* gridMAIN_ = nullptr;
    hemora::DataGrid* gridLEIST_ = nullptr;
    QPushButton* pbBearbeiten_ = nullptr;
    QLabel *stKisnr_ = nullptr, *stName_ = nullptr, *stVorname_ = nullptr, *stPrename_ = nullptr,
           *stGeburtsdatum_ = nullptr, *stGeschlecht_ = nullptr, *stSvnr_ = nullptr, *stDringlich_ = nullptr;
    QLabel* LPNR_ = nullptr;
    hemora::DataGrid* gridBefund_ = nullptr;
    QTabWidget* tabAnforderungen_ = nullptr;
    hemora::DataGrid* gridAnforderungen_[2] = {};
    hemora::DataGrid* gridPatient_ = nullptr;
    QPushButton *pbNeuaufnahme_ = nullptr, *pbPatienteninfo_ = nullptr, *pbBGR_ = nullptr;
    QPushButton *pbZuteilen_ = nullptr, *pbErledigen_ = nullptr, *pbAbweisen_ = nullptr, *pbDetailAbbrechen_ = nullptr,
                *pbSichern_ = nullptr;
    QPushButton *pbDetailAbweisen_ = nullptr, *pbDetailZuteilen_ = nullptr, *pbDetailErledigen_ = nullptr,
                *pbDetailHinzufuegen_ = nullptr, *pbPlus_ = nullptr, *pbMinus_ = nullptr;
};

namespace hemora {
// Registers the workbench with the screen registry (the admission screen's button opens it).
void registerWardRequestWorkbench();
}  // namespace hemora
