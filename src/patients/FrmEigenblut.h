// The autologous collection screen: records the collection of an autologous donation for the
// admission being entered on the admission screen (unit number, date and time, amounts, flow rate,
// collecting person, an incident, the donation's analysis results), prints its labels, lets the
// admission screen store the admission and then stores the donation as one unit of work.
#pragma once
#include "core/Db.h"
#include "core/ErrDesk.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace hemora {

class DataGrid;

// The label prints of a donation, the report module's: the start fills them.
struct EigenblutPrints {
    std::function<void(const QString& name, const QString& vorname, const QString& gebdat, const QString& bgr,
                       short copies)>
        EIGENBLUT_ETIKETTE;
    std::function<void(const QString& name, const QString& vorname, const QString& gebdat, const QString& bgr,
                       const QString& abnahmed, const QString& knr)>
        EIGENBLUT_ETIKETTE_ERY_PLASMA;
};
EigenblutPrints& eigenblutPrints();

// What a donation's labels print, as stored: her head from her master, the unit number and the
// collection date ("yyyy.mm.dd") from her donation's row: the one of `knr`, else her last.
struct DonationLabelFacts {
    bool patientFound = false, donationFound = false;
    QString name, vorname, gebdat, bgr, knr, abnahmed;
};
DonationLabelFacts readDonationLabelFacts(const QString& pnr, const QString& knr, db::Database& db);
// Empties both prints (tests).
void resetEigenblutPrints();

// The next unit number under automatic numbering: the numerically highest active donation unit
// number that is a whole number, plus one; `first` when there is none. `highest` gets the number
// read ("" when none).
QString nextUnitNumber(db::Database& db, long first, QString* highest = nullptr);

class FrmEigenblut : public QWidget {
public:
    static inline const QString Name = QStringLiteral("FrmEigenblut");

    explicit FrmEigenblut(QWidget* parent = nullptr);
    ~FrmEigenblut() override;

    // The header the admission screen fills; the activation follows.
    struct Header {
        QString name, vorname, gebdat, geschl, bgr, pnr, aufnahme;
    };
    void setHeader(const Header& h);

    // Event procedures.
    void Form_Activate();
    void CWeiter_Click();
    void Check1_Click();
    void Command1_Click();
    void TKNR_LostFocus();
    void TDatum_LostFocus();
    void TMenge_LostFocus();
    void TGeschw_LostFocus();
    void HScroll1_Change();

    // Shared procedures.
    void fill_anaerg(const QString& AUFNAHME);
    void Eingaben_check(short& eing_err, const QString& sTempKNR, const QString& sTempDatum, short& iE1);
    void Update_Anaerg(const QString& ergebnis, const QString& pnr, const QString& aufnahme, const QString& sAnaNr,
                       db::Database& db1);

    // Earlier donations: showing an admission of the patient and storing changes to its donation as
    // new versions (each change's deactivation and new row stand or fall together).
    void Aufnahme_change(int an);
    void Analysen_Aenderung(const QString& pnr, const QString& aufnahme, db::Database& db1);
    void Konserven_Aenderung(const QString& sPNR, const QString& AbnahmeD, const QString& sKNR, short Menge,
                             const QString& sAufnahme, const QString& Zeit, short Geschwind, short ZWFall,
                             const QString& AbPerson, short MengeEry, short MengePlasma, db::Database& db1);
    void Zw_Fall_Aenderung(const QString& pnr, const QString& aufnahme, const QString& zwfalltxt, db::Database& db1);
    // 1 while an earlier admission's donation is shown.
    short changeMode() const { return changeMode_; }
    // The donor's patient number (`LPnr2`), trimmed.
    QString patientNumber() const;

    // 1 once a new donation was stored.
    short storedMark() const { return stored_; }
    // Whether the screen's own admission was stored by the admission screen at one of its "&Weiter".
    bool ownAdmissionStored() const { return ownStored_; }
    db::Database& database() { return db_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void proposeUnitNumber();
    // Whether an active donation of another patient or admission than `aufnahme` carries the number.
    bool unitNumberTaken(const QString& knr, const QString& pnr, const QString& aufnahme);
    void busy(bool on);
    void Form_Unload();
    void watchActivation();

    db::Database db_;
    short stored_ = 0;
    short changeMode_ = 0;
    // What the page showed of an earlier donation; results by their short name ("\x01" for none).
    struct Shown {
        QString datum, knr, zeit, person, incident;
        short menge = 0, geschwind = 0, zwfall = 0, ery = 0, plasma = 0;
        QHash<QString, QString> results;
    };
    static QString shownResult(const db::Recordset& rs);
    Shown shown_;
    // What the page shows once the changes being stored stand.
    Shown nextShown_;
    // The changes another workstation made since, kept and named after the commit.
    QStringList keptElsewhere_;
    bool ownStored_ = false;
    bool storing_ = false;
    bool unloaded_ = false;
    bool headerSet_ = false;
    bool leftToOther_ = false;
    // The own admission's incident while earlier donations are shown.
    bool ownIncidentKept_ = false;
    bool ownIncidentTicked_ = false;
    QString ownIncident_;

    QLabel *LName2_ = nullptr, *LVorname2_ = nullptr, *LGebDat2_ = nullptr, *LGeschl2_ = nullptr, *LBgr2_ = nullptr,
           *LPnr2_ = nullptr, *LAufnahme_ = nullptr, *LKisNr2_ = nullptr, *L_akt_aufnahme_ = nullptr;
    QLabel *Label1_ = nullptr, *Label13_ = nullptr, *Label14_ = nullptr;
    QLineEdit *TKNR_ = nullptr, *TDatum_ = nullptr, *TZeit_ = nullptr, *TMenge_ = nullptr, *TGeschw_ = nullptr,
              *TAbnPers_ = nullptr, *Text1_ = nullptr, *Text2_ = nullptr, *TAbnZw_ = nullptr;
    QCheckBox* Check1_ = nullptr;
    QScrollBar* HScroll1_ = nullptr;
    DataGrid* SSDBGrid1_ = nullptr;
    QPushButton *Command1_ = nullptr, *CWeiter_ = nullptr;
};

// Registers the screen with the screen registry (once, at start-up).
void registerEigenblutScreen();

}  // namespace hemora
