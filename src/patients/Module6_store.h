// Module6, the admission commit: the input checks of the admission screen, the store of an
// admission across the patient and order tables, and the named operations that the store and the
// commit run at their places (the requests written with an admission, its labels and prints, and
// the follow-ups after the store). Every routine works on the open admission screen.
#pragma once
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "data/IAdmissionScreen.h"
#include "data/PersonMatch.h"

#include <QString>

namespace Module6 {

using hemora::db::Database;

// ---- input checks
// Sets ok to 1 on every failed rule (never back to 0), showing the rule's message; completes the
// emergency blood group in acute-issue mode; builds the patient and unit lines of the ward mail.
void eingabe_Check(short& ok, QString& bgr, QString& patinfo, QString& konsinfo);

// ---- the store
// What the store gathered from the screen and drew, as the requests, labels and prints of the
// admission read it.
struct AdmissionStore {
    bool newPatient = false;        // PicNeuaufnahme shown
    bool emergencyEntry = false;    // FrameBgrAkut shown
    QString pnr, name, vorname, gebdat, geschlecht, titel, geburtsname;
    QString aufnahme, station, opdatum, lic, kisnr;
    short antigen = 0;              // -1: units typed for antigens
    QString klasse, bestrahlt;
    short eigenblut = 0;
    QString bgr;                    // the blood-group text as the store adjusted it
    QString rhesus, kell;           // the Rh and Kell parts of bgr once the acute issue split them
    QString hb, thrombo, abdatum, abzeit, akstatus, kreuzblutbis;
    short doppelbestimmung = 0;     // -1: second determination with serum counter-check
    short tagesnummerNoetig = -1;   // -1: the admission gets a day number
    short neueQrmNummer = 0;        // -1: the association number was drawn by this store
    QString qrmGenommen;            // an existing association number the user took
    QString tagesnummer, intnummer;
    // What the requests leave for the labels, prints and orders that follow the commit.
    QString akErgebnis;             // screening result entered on the emergency frame ("" none)
    bool screeningStored = false;   // a screening row of this admission written by this store
    long konsanzahl = 0;            // units requested
    QString kisnrQueue;             // tkisnr3 as read again before the queue row
    bool kisnrReread = false;       // the queue step read it
    QString diamedNr;               // DiaMed number of the admission's work-list row ("" none)
    bool diamedLocal = false;       // the work-list row goes into the workstation's DiaMed file
    bool diamedOverflow = false;    // the day's DiaMed numbers were used up: no row, no labels
    bool diamedLabels = false;      // the DiaMed labels are due
    bool akDifferenzierung = false; // acute issue with a positive screen: the differentiation screen opens
    bool akutBefund = false;        // the acute-issue completion ran: the findings print follows
    // The lab values of the admission (parameter, value), written with it and only with it.
    QList<QPair<QString, QString>> labValues;
    QString groupRefusal;           // the acute group contradicts the stored one: nothing was written
    QString personRefusal;          // the case or its hospital number belongs to another patient: nothing was written
    std::optional<person::Taken> taken;  // the person the rows are written under, decided in the store's unit
    std::optional<person::Taken> screenTaken;  // the takeover's decision the screen held, if any
};

// Stores the admission shown on the admission screen in one unit of work: any failure inside
// undoes every row of it. abbruch comes back -1 when the user called the store off at the serum
// counter-check question (nothing written). Returns true when the admission stands stored;
// kreuzblutbis is then "0".
// storedAs: the person the rows were written under.
bool datawrite(QString& bgr, QString& kreuzblutbis, const QString& hb, const QString& thrombo, const QString& abdatum,
               const QString& abzeit, const QString& akstatus, short& abbruch, Database& db1,
               std::optional<person::Taken>* storedAs = nullptr);

// ---- requests written with an admission (inside the store's unit of work)
void storeBloodGroupRequests(AdmissionStore& st, Database& db1);       // determination, readings, screen result
void storeAntibodyRequests(AdmissionStore& st, Database& db1);         // identification and Coombs requests
void storeUnitRequest(AdmissionStore& st, Database& db1);              // the unit request
void storeQueueRow(AdmissionStore& st, Database& db1);                 // queue row and work-list row
void storeAcuteIssueCompletion(AdmissionStore& st, Database& db1);     // master row cases A and B
void storeScreeningRequest(AdmissionStore& st, Database& db1);         // screening outside acute issue
void storeAcuteScreeningRequest(AdmissionStore& st, Database& db1);    // screening in acute issue
// The DiaMed number as the admission's day number, where the site's DiaMed instrument reads it so.
void setDiaMedDayNumber(const AdmissionStore& st, Database& db1);

// ---- what the store prints and sends once it has committed
void printDayNumberLabels(AdmissionStore& st, Database& db1);
void printDiaMedLabels(AdmissionStore& st, Database& db1);
// The antibody differentiation for an acute issue; apart from the finding, so an error in one
// never holds back the other.
void openAcuteDifferentiation(const AdmissionStore& st);
void printAcuteFindings(AdmissionStore& st, Database& db1);
void printUnitRequestLabels(AdmissionStore& st, Database& db1);
void sendOrthoOrders(AdmissionStore& st, Database& db1);

// ---- the commit's follow-ups after the store
// What the commit gathered for its follow-ups.
struct CommitRun {
    QString pnr, aufnahme;
    QString patinfo, konsinfo;       // patient and unit lines of the ward mail
    QString tagesnummer = QStringLiteral("NOFOUND");  // day number of the instrument orders
    short ueber50 = 0;               // over-fifty flag of the instrument orders
};
// The SAP order rows of the admission stored for `who`, from the lines chosen under its case.
void Write2SAPOrder(const person::Taken& who, const QString& aufnahme, const hemora::IAdmissionScreen::SapOrderLines& lines,
                    Database& db1);
void mailToStation(CommitRun& run, Database& db1);
void instrumentOrders(CommitRun& run, Database& db1);
void autologousFollowUps(CommitRun& run, Database& db1);
void analysisRequestsAndWorkList(CommitRun& run, Database& db1);
void unitRequestFollowUps(CommitRun& run, Database& db1);

}  // namespace Module6
