// Services of other subsystems that the summaries and checks call (archive, findings reports,
// blood-group details, hospital interfaces, analysers, SAP, report engine, status updates). The
// program wires the later subsystems' at start-up; calling one that is not wired raises error 51.
#pragma once
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "data/BloodGroupCheck.h"
#include "data/FiledResult.h"
#include "data/Module9.h"
#include "data/PersonMatch.h"
#include "data/ReadingCells.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace hemora {

// One Ortho order record of a patient (the fields the checks fill).
struct OrthoPatient {
    QString pnr;
    QString field11;
    QString aufnahme;
};
// One Ortho test record: patient number, a second text and ten flags (-1/0).
struct OrthoTest {
    QString pnr;
    QString text2;
    short flags[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// The archive check before a finding is stored or printed (request row, reader start, polling,
// the reactions to the answer), with what the calling screen varies.
struct KorvadocCheck {
    QString pnr;
    QString aufnahme;        // goes into the request key as given
    QString caption;         // title of the questions
    QString transferTail;    // follows the archive's comment on "NEIN"
    bool traceMessages = true;             // "Start CheckBGRkorvadoc" and "... 2" under HEMORA_TESTMODUS 1
    bool showRemarkOnJa = false;           // "JA": the archive's comment in a message
    bool askCancelOnDeclined = false;      // declined "NEIN": "Befundung komplett abbrechen ?", Yes stops
    bool resetValidationOnDeclined = false;  // declined "NEIN": the admission's marks back to open
    bool remarkWindow = true;  // accepted "NEIN" and "JAMOREKIS" ask for a remark (a plain print asks none)
    bool askAgainAfterNo = false;  // no answer in time: No keeps waiting and asks again after each pause; Yes goes on
};
struct KorvadocAnswer {
    bool stop = false;       // no answer in time and the user stopped, the finding was cancelled, or the check was left
    Proc::Outcome outcome = Proc::Completed;  // of the check itself: LeftAfterError always comes with stop
    QString answer;          // the final answer code ("" when none came)
    bool declined = false;   // "NEIN" and the user chose not to send the finding
    QString az;              // the case number as the answer was read (16 characters widened to 20)
};

struct LookupServices {
    using Db = db::Database;
    // Archive and gateway interface.
    std::function<void(const QString& pnr, QString& akText, QString& aksText, const QString& sAZ, short askFlag, Db&)>
        AKStatus4Patient;
    std::function<QString(const QString& pnr, Db&)> LastDCT4Patient;
    // The validation marks of the rows a commit filed (their keys, with the result it wrote), never of
    // the whole admission.
    std::function<void(const Released&, const QString& tabelle, const QString& pnr, const QString& aufnahme, const FiledResult& filed, Db&)>
        SetVidierung4Tabelle;
    std::function<KorvadocAnswer(const KorvadocCheck& check, Db&)> CheckKorvadoc;
    std::function<QStringList(const Released&, const QString& pnr, const QString& aufnahme, const QStringList& rows, const QString& result,
                              const QString& code, Db&)>
        SetCodeVI4AKScree;
    std::function<void(const QString& pnr, const QString& aufnahme, Db&)> ResetVidierung4Aufnahme;
    // Findings reports.
    std::function<QString(const QString& pnr, Db&)> GetDWLang;
    // Blood-group details, Rh formula and work lists.
    // `cells`: the raw cell readings the reading rests on, filed in the reading's own unit of work.
    std::function<void(const QString& pnr, const QString& aufnahme, const QString& bgr, short akut, Db&, const ReadingCells& cells)>
        bgr_erstergebnis_eintrag;
    // False when nothing was confirmed (a group against the patient's stored one is refused); `filed`
    // takes the keys of the determination rows confirmed.
    // `alone`: the one-reading road the caller stands on (None: a second person's confirmation).
    std::function<bool(const QString& pnr, const QString& aufnahme, const QString& bgr, Db&, bool overwriteAbo, bool overwriteSign,
                       FiledResult* filed, bloodgroup::Single alone)>
        bgr_zweitergebnis_eintrag;
    std::function<void(QString& lstartserie, Db&)> bgr_startserie;
    std::function<void(short anzahl, QString& lstartserie, Db&)> bgr_arbeitsliste;
    std::function<void(short tstart, short anzahl, Db&)> arbpl_count;
    std::function<void(const QString& pnr, const QString& aufnahme, short iPosNeg, bool bFirst, Db&)> WriteRhPosNeg;
    std::function<void(const QString& pnr, const QString& aufnahme, const QString& sDWLang, Db&)> WriteErgDWLang4BGR;
    std::function<void(Db&)> Killbgraz_liste;
    std::function<void(QString& bgr, const QString& rhformel, short kell)> makePatbgr;
    std::function<void(const QString& pnr, const QString& aufnahme, const QString& sbgr, Db&)> Write2RhFormelAnf;
    // The weak-D long text and the Rh pos-neg mark of the patient's active master row.
    std::function<void(const QString& pnr, const QString& dwLang, Db&)> UpdateDWLang4Patstamm;
    std::function<void(const QString& pnr, const QString& rhPosNeg, Db&)> UpdateRHPosNeg4Patstammm;
    // Hospital information system interfaces.
    // The hospital's Rh formula and Kell onto the master of the taken row, composed with the group the
    // master holds under its lock; the group written, null when nothing was.
    std::function<QString(const person::Taken& who, const QString& hospitalBgr, const QString& rhfo, const QString& kell,
                          const QString& shown, Db&)>
        Patientenstamm_Aendern4BGR;
    // The withdrawal's emptying of the master's group, formula and Kell.
    std::function<void(const QString& pnr, Db&)> Patientenstamm_Leeren4BGR;
    // Report output engine.
    std::function<void(short i, short start, Db&)> bgr_anforderung_druck;
    // Ortho analyser.
    std::function<short(std::vector<OrthoPatient>&, std::vector<OrthoTest>&, Db&)> Ortho_Export;
    // Status transitions and update routines: the status subsystem's own, unless a test replaces them.
    std::function<void(const QString& pnr, const QString& aufnahme, Db&)> UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME =
        DB_UPDATE::UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME;
    std::function<void(const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme, Db&)>
        delete_blutaust = Module9::delete_blutaust;
    std::function<void(const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme, Db&)>
        delete_konszu_select = Module9::delete_konszu_select;
    std::function<void(short druck, const QString& stat, const QString& knr, const QString& bart, const QString& pnr,
                       const QString& aufnahme, Db&, const unitgate::Permit*)>
        update_blutban1 = DB_UPDATE::update_blutban1;
    std::function<void(const QString& knr, const QString& bart, Db&)> Update_Blutban1_reset_PNR_AUFNAHME_STATUS =
        DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS;
    // SAP ward requests.
    std::function<void(const QString& pnr, const QString& aufnahme, const QString& bart, const QString& knr, Db&)>
        StornoSingle2SAPKONSBE;
    // Hospital information system interfaces: the reconciliation with the patient master, the
    // connection list and the direct case lookups of the admission search.
    std::function<void(short& i_OK, Db&)> set_grid;
    std::function<void(const QString& khname, QString& khnr, QString& dsn, QString& database, QString& uid, QString& pwd,
                       QString& protocol, const QString& hmr_duko, Db&)>
        get_kh_landxrb;
    std::function<void(const QString& ambk, const QString& az, const QString& khname, Db&)> get_from_duko_land_xrb;
    std::function<void(const QString& prefix, const QString& az, short& errors)> get_from_systema;
    std::function<void(const QString& kisnr, Db&)> get_from_pcs;
    std::function<void(const QString& kisnr, Db&)> get_from_pcs_merant;
    std::function<void(const QString& prefix, const QString& kisnr, Db&)> get_from_SAP;
    std::function<void(const QString& prefix, const QString& kisnr, Db&)> get_from_HL7;
    // The transfused-unit export: the admission's open service records of a product into the PCS order.
    std::function<void(const QString& pnr, const QString& aufnahme, const QString& code, Db&)> write_konserven_to_pcs;
    // Case-number checks of a new hospital case number before it is stored: against the inbound
    // patient table (hospital interfaces) and against the association's gateway (archive); the
    // gateway check may widen the number in place.
    std::function<bool(const QString& az, const QString& name, const QString& vorname, const QString& gebdat,
                       const QString& geschlecht, const QString& svnr, Db&)>
        GetPatinfo4AZ;
    // The gateway answers with a row id ("" when none came; it said so), read before any question;
    // the comparison of names then asks where the numbers do not decide.
    std::function<QString(QString& az)> GetPatinfo4AZPortwerk;
    std::function<bool(const QString& id, const QString& az, const QString& name, const QString& vorname, const QString& gebdat,
                       const QString& geschlecht, const QString& svnr)>
        ComparePortwerkAnswer;
    // Archive and gateway interface: the association's patient gateway fills the panel itself.
    std::function<void(const QString& kisnr)> GetPatInfoLindgauPortwerk;
    // Admission logic and autologous blood: whether the autologous-blood module holds usable units
    // for the patient.
    std::function<bool(const QString& pnr, Db&)> EigenblutVorhanden4Patient;
    // Archive: the association's day numbers and running numbers of an admission. The question
    // about an existing number (a blank case number comes back as patient and admission number)
    // is asked before the store; the draw runs inside the store's unit of work.
    std::function<QString(QString& az, const QString& pnr, const QString& aufnahme, Db&)> AskQRMTagesnummer;
    std::function<QString(const QString& az, const QString& pnr, const QString& aufnahme, Db&)> DrawQRMTagesnummer;
    std::function<QString(const QString& tagesnumm, const QString& pnr, const QString& aufnahme, Db&)>
        GetStandKst4Tagesnummer;
    std::function<QString(const QString& pnr, const QString& aufnahme, Db&)> GetStandKst4Aufnahme;
    // Archive: the crossmatch document row (the values of columns 1 and 3 to 32 of LINDGAUKreuztest
    // in column order, 31 texts) and the wording of a crossmatch result code.
    std::function<void(const Released&, const QStringList& values, Db&)> InsertKreuztest;
    std::function<QString(QString& code)> KTErgebnisText;
    // Archive: the archive's findings of a patient through the archive reader program.
    std::function<void(const QString& pnr, const QString& befundId, const QString& az, const QString& mode,
                       const QString& extra)>
        ShowKorvadocDaten;
    // SAP outboxes: the admission's KIS number, request date and time (outputs without a value keep
    // what the caller passed), and the material-number dialog of a received unit, whose
    // "Speichern" hands the chosen or typed number to writeBack.
    std::function<void(const QString& pnr, const QString& aufnahme, QString& kisnr, QString& anfDatum, QString& anfZeit, Db&)>
        ReadPatDat;
    std::function<void(const QString& bart, const QString& knr, const std::function<void(const QString&)>& writeBack)>
        SAPMATNRDialog;
    // Archive: the patient's last day number (the card's journal number on association sites), and
    // the cancellation window of the patient's archived findings, laid over the opener's geometry
    // (unset while that window is not built).
    std::function<QString(const QString& pnr, Db&)> LastTagesnummer4Patient;
    std::function<void(const QString& patientLine, const QString& pnr, const QRect& openerGeometry)> openLindgauBefundStorno;
    // Archive: a unit label's blood-group barcode translated by the site's table (ten characters, or
    // "NOFOUND" for a group code the table does not hold).
    std::function<QString(const QString& code, Db&)> GetBGR4BCCode;
    // Archive: the transfusion report of a unit (the values of columns 1 and 3 to 34 of
    // LINDGAUKonserveVerab in column order, 33 texts), its PDF (PNR, AUFNAHME, KNR, BART, expiry,
    // unit group, surname, first name, birth date, patient group, sex, date of administration,
    // physician, complications, remark, PDF name, case number; the flag -1 marks a cancellation),
    // and the cancellation of the unit's oldest report after a status correction.
    std::function<void(const Released&, const QStringList& values, Db&)> InsertKonsVerab;
    std::function<void(const QStringList& values, short storno, Db&)> KonsVerabBefund;
    std::function<void(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart, Db&)>
        StornoKonsVerab;
    // The report cancellations the archive did not take after a status correction, kept: "unit
    // product (Patient pnr/admission)", oldest first, of one unit when knr is given; and each tried
    // again, giving those left.
    std::function<QStringList(const QString& knr, const QString& bart, Db&)> PendingKonsVerabStorno;
    std::function<QStringList(Db&)> RetryKonsVerabStorno;
    // SAP outboxes: the unit's last movement type ("-" without one) and the reversals of a
    // consumption and of a ward discard, for the status correction.
    std::function<QString(const QString& knr, const QString& bart, Db&)> GetLetzteBewegungsart;
    std::function<void(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr, const QString& bgr,
                       const QString& kostenstelle, const QString& patient, Db&)>
        Write2SAPMAT_SWAIA, Write2SAPMAT_SWAIC;
    // SAP outboxes after an administration: the unit finding of a transfused unit (patient,
    // admission, product code, unit number), and the goods movements of consumption (WAIA) and
    // discard (WAIC) on the ward (product code, unit number, delivery note, manufacturer, unit
    // group, cost account, case number).
    std::function<void(const QString& pnr, const QString& aufnahme, const QString& bart, const QString& knr, Db&)> KonBefRFC;
    using SapWardMovement = std::function<void(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr,
                                               const QString& bgr, const QString& kostenstelle, const QString& patient, Db&)>;
    SapWardMovement Write2SAPMAT_WAIA;
    SapWardMovement Write2SAPMAT_WAIC;
};

// The process-wide services.
LookupServices& lookupServices();

// The service, or error 51 when it is not wired.
template <class F>
const F& service(const F& f, const char* name)
{
    if (!f) throw HemoraError(err::InternalError, QStringLiteral("%1 ist nicht verfügbar").arg(QString::fromUtf8(name)));
    return f;
}

}  // namespace hemora
