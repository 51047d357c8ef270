// frmKrtst, "Kreuztest": the crossmatch workstation. The list panel shows the units reserved for
// patients (konszu RES); the marked rows of one admission are entered one by one on the unit and
// patient panel with the entry panel, then the verdict panel. Opened under the crossmatch lock by
// the menu item Kreuztest; code outside works on it through ICrossmatchScreen.
#pragma once
#include "data/UnitGate.h"
#include "controls/DataGrid.h"
#include "core/ErrDesk.h"
#include "core/Db.h"
#include "data/ICrossmatchScreen.h"
#include "units/CrossmatchArchiveDue.h"
#include "units/UnitPapersDue.h"

#include <QDate>
#include <QMap>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace hemora {
class vlxKT_Detail;
class vlxPosNegNT;
class vlxRhC;
class vlxRhD_1_m;
class vlxRhE;
}  // namespace hemora

namespace krtst {

// The verdict button's look: back colour and font size per caption; any other caption keeps both.
struct VerdictLook {
    QColor back;
    int fontSize;
};
VerdictLook verdictLook(const QString& caption);
// The verdict panel's label: caption and text colour per verdict.
struct VerdictLabel {
    QString caption;
    QColor color;
};
VerdictLabel verdictLabel(const QString& verdict);
// Whether a finding line's first caption names the antibody screening ("Antikörpersuchtest",
// "Antikörper Suchtest", "AK-Suchtest", "AK - Screening").
bool namesScreening(const QString& caption);
// The Rh formula from the three parts, each trimmed; kept only when longer than 5 characters.
QString joinedRhFormula(const QString& c, const QString& d, const QString& e);
// A stored expiry date in either form ("dd.mm.yyyy" or "yyyy.mm.dd"); an invalid date when it is none.
QDate expiryDate(const QString& stored);
// The report rows that may be due on `today`: every one expiryDate() reads as not after it, and
// perhaps some it cannot read.
hemora::db::Recordset expiredReportCandidates(hemora::db::Database& db, const QDate& today);
// Deletes the ktstbef rows whose unit expiry is today or earlier, in one unit of work; a value that
// is no date is left alone. Returns the number of rows deleted.
int deleteExpiredReports(hemora::db::Database& db);
// The admission-first form of a birth date cell: "yyyy.mm.dd" shown as "dd.mm.yyyy", else unchanged.
QString birthDateShown(const QString& cell);

// One crossmatch result of an Ortho result file: the reduced patient id, the result's analyser
// test code and its value.
struct OrthoFileResult {
    QString patientId, testCode, value;
};
// The verdict a result file gives a patient's unit ("JA", "NEIN") or "" when it gives none: only
// when the file holds exactly one crossmatch result ("KRTST") of the patient and the patient has
// exactly one open crossmatch, so the result cannot belong to another unit. A value that is no
// number raises.
QString orthoFileVerdict(const QList<OrthoFileResult>& results, const QString& patientId, int openCrossmatches);
// The analyser's waiting crossmatch results, read once for the whole list of reservations.
class WaitingCrossmatches {
public:
    explicit WaitingCrossmatches(std::set<std::pair<QString, QString>> pairs) : pairs_(std::move(pairs)) {}
    // Whether a result waits for the reservation of patient `pnr` (as read) and unit `knr` (trailing
    // blanks removed), as "PNR = ? AND KNR = ?" finds it: a NULL of either matches nothing.
    bool contains(const QVariant& pnr, const QString& knr) const
    {
        return !pnr.isNull() && !knr.isNull() && pairs_.count({pnr.toString(), knr}) > 0;
    }

private:
    std::set<std::pair<QString, QString>> pairs_;  // patient and unit number as stored
};
WaitingCrossmatches waitingCrossmatchResults(hemora::db::Database& db);

}  // namespace krtst

class frmKrtst : public QWidget, public hemora::ICrossmatchScreen {
    Q_OBJECT
public:
    explicit frmKrtst(QWidget* parent = nullptr);
    ~frmKrtst() override;

    // ---- lifecycle
    void Form_Load();
    static void Form_Unloaded();
    QTimer* Timer1() const { return timer1_; }
    QTimer* Timer2() const { return timer2_; }
    void Timer1_Timer();
    void Timer2_Timer();

    // ---- list
    void frmKrtst_ssdbgrid1_fill(const QStringList& patientFilter, short& N);
    void SSDBGrid1_Click();
    void SSDBGrid1_GrpHeadClick();
    void set_defa(short sw);

    // ---- display of the chosen request
    void fill_label();
    void clearSummary();
    void fill_label_picture1(hemora::Bookmark zeile);

    // ---- entry and verdict
    void vlxKT_Detail1_Click();
    void CommandButton1_Click();
    void vlxRhC1_Click();
    void vlxRhD_1_m1_Click();
    void vlxRhE1_Click();
    void rh_ges_check();
    void Command1_Click();
    void Text1_MouseDown(int button);
    void Command6_Click();
    void Command7_Click();
    void set_screen_c8();
    void markierung_check(short& ok);
    void reset_erfassung();
    void reset_status();

    // ---- commit, finding prints, rejection
    void Command8_Click();
    void anm_text(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                  const QString& alltext);
    void Kr_ergebnis();
    void einzelbefund_druck();
    // The crossmatch document for the archive as this verdict files it (values, lines, remarks, ward).
    hemora::crossmatcharchive::Filed archiveFiled(const std::vector<QString>& datastr, const QString& intAnm) const;
    void Command2_Click();
    void Command5_Click();

    // ---- instruments
    void pbASTM_Click();
    void Command3_Click();
    void Command4_Click();
    void daten_lesen(const QString& file);
    // The file's patients (reduced id, patient number) and crossmatch readings copied into
    // orthoPatients and orthoResults.
    void translate_pnr();
    void checkorthofile(const QString& p_PNr);

    // ---- ICrossmatchScreen
    AstmSample astmSample() const override { return astm_; }
    void setAstmSample(const AstmSample& sample) override { astm_ = sample; }
    void ClearASTMVAR() override { astm_ = AstmSample(); }
    unitgate::AnalyserVerdict analyserVerdict() const override { return analyserVerdict_; }
    void setAnalyserVerdict(unitgate::AnalyserVerdict verdict) override { analyserVerdict_ = verdict; }
    QString verdict() const override;
    void setVerdictButton(const QString& caption, const QColor& back, int fontSize) override;
    void setVerdictButtonShown(bool visible, bool enabled) override;
    bool verdictButtonVisible() const override;
    void setWeiterFontSize(int size) override;
    bool followUpChecked() const override;
    void setFollowUpVisible(bool visible) override;
    QString findingText() const override;
    void setFindingText(const QString& text) override;
    QString internalRemark() const override;
    QString detailCell(Detail control, int testLine, int column) const override;
    void setDetailCell(Detail control, int testLine, int column, const QString& reading) override;
    QString testCaption(Detail control, int testLine) const override;
    QString columnCaption(Detail control, int column) const override;
    QString label(const QString& name) const override;
    void setLabel28(const QString& text) override;
    bool findingBlockChecked(int block) const override;
    QString findingLine(int line) const override;
    QString kellResult() const override;
    QString screeningResult() const override;
    QString sPatRhFormel() const override { return sPatRhFormel_; }
    int bKellEntry() const override { return bKellEntry_; }
    int bJaVisible() const override { return bJaVisible_; }
    void setBJaVisible(int value) override { bJaVisible_ = value; }
    int markedRowCount() const override;

    // ---- screen state
    hemora::db::Database db;
    // The list, the entry and each verdict run the same statements all day: kept prepared on the
    // screen's connection while it is open (the local file compiles the guard's triggers into each).
    std::optional<hemora::db::KeepStatements> keep_;
    short bopenASTM = 0;
    short bOrthoFileRead = 0;
    short iMarkIndex = 0;
    short bKTAbbruch = 0;
    QString sLDGAOldPNR;
    QList<krtst::OrthoFileResult> orthoResults;                  // the last file read
    QList<std::pair<QString, QString>> orthoPatients;            // file id, translated number
    // The file last read, when it was read (shown only), and each patient's digest of her records in it.
    QString orthoFile_, orthoFileStamp_;
    QMap<QString, QString> orthoDigests_;                        // file id, Schnittstelle::RunDigest

    // ---- controls
    QWidget* Picture3;
    QWidget* Picture1;
    QWidget* Picture2;
    QWidget* Picture11;
    hemora::DataGrid* SSDBGrid1;
    QLabel* stHinweis;
    QLabel *Label14, *Label45, *Label20, *Label21, *Label16, *Label17, *Label46;
    QPushButton *pbASTM, *Command5, *Command4, *Command2, *Command3;
    QLabel *Label7, *Label8, *Label26, *Label4, *Labldat;
    QLabel *Label9, *Label23, *Label1, *Label2, *Label3, *LGeschl, *Label28, *LStation, *LKonto, *LAK;
    hemora::vlxPosNegNT* vlxPosNegNT1;
    hemora::vlxPosNegNT* vlxPosNegNT2;
    QGroupBox* FRhFormel;
    hemora::vlxRhC* vlxRhC1;
    hemora::vlxRhD_1_m* vlxRhD_1_m1;
    hemora::vlxRhE* vlxRhE1;
    QLineEdit* TIntAnm;
    QPushButton* CommandButton1;
    QGroupBox* Frame2;
    QTabWidget* SSIndexTab1;
    hemora::vlxKT_Detail* vlxKT_Detail1;
    hemora::vlxKT_Detail* vlxKT_Detail2;
    QCheckBox* Check5;
    QPushButton* Command1;
    QLabel* Label10;
    QLineEdit* Text1;
    std::array<QCheckBox*, 3> Check{};  // Check1..Check3
    std::array<QLabel*, 6> LBeftext{};
    // Beside a finding line that the admission's screening contradicts: the screening's result.
    std::array<QLabel*, 3> LScreeningNote{};
    QPushButton *Command8, *Command7, *Command6;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildList();
    void buildUnitPanel();
    void buildEntry();
    void buildVerdict();
    void connectHandlers();
    void showListButtons(bool on);
    int detailLines() const;  // ERG_DETAIL_KT_ANZ, capped at 4
    // The reaction cells in use on vlxKT_Detail1 (none without ERG_DETAIL_KT): one that begins
    // with "+" makes "JA" impossible; "JA" is proposed only when every test line holds a reading.
    bool positiveReactionShown() const;
    // What the issue gate weighs a "JA" on: a positive reading, and with reaction cells in use each
    // line read.
    std::optional<unitgate::VerdictBasis> verdictBasis(const QString& verdict) const;
    bool everyTestLineRead() const;
    void showNoVerdict();
    // A finding line that states the screening ("Antikörpersuchtest | negativ") while the
    // admission's screening is positive cannot be ticked and names that result.
    void checkScreeningLines();
    void presetDetails();
    void showVerdictLook(const QString& caption);
    // The analyser crossmatch result of a unit into the entry (the takeover of the analyser link).
    void loadResult4KP(const QString& pnr, const QString& aufnahme, const QString& knr);
    // The commit in three pieces: the rows of the verdict (request counters, unit status, result row) as
    // one unit of work; the unit documents; the findings print with the archive hand-over.
    enum class VerdictRows { Stored, Refused, GateRefused, GroupChanged, Failed };
    QString gateRefusal_;  // the issue gate's refusal of the last commit, said after its unit
    // A press refused because her group changed meanwhile: the unit ("pnr|aufnahme|knr|bart") whose
    // remark lines, screening and services it stored, and the remark lines, for the next press on it.
    struct ConfirmAgain {
        QString unit;
        QStringList remarks;
    };
    std::optional<ConfirmAgain> confirmAgain_;
    // Her master's group as the entry of a unit opened (patient number, group): the verdict is
    // given on it, and one withdrawn or corrected meanwhile refuses the commit.
    struct GroupOpened {
        QString pnr, group;
    };
    std::optional<GroupOpened> groupOpened_;
    void takeGroupAsNow(const QString& pnr);
    // Locks the patient's master row first in the same unit of work and gives it back when stored;
    // a group other than the one the commit left (groupLeft) refuses the verdict.
    // A document owed to the archive (`archive`) is marked due in the same unit.
    VerdictRows commitVerdictRows(std::vector<QString>& datastr, const QString& groupRead, const QString& groupLeft,
                                  hemora::db::Recordset& patient, const std::optional<hemora::crossmatcharchive::Filed>& archive);
    // The finding row this commit stored (INTktstbef and K_BEF as committed): a series of one marks
    // only it printed.
    struct VerdictRowKey {
        QString key, verdict;
    };
    VerdictRowKey verdictRow_;
    // Set by a committed "NEIN" for a unit that went out as an emergency before: whom to warn.
    struct ReleasedIncompatible {
        QString ward;
    };
    std::optional<ReleasedIncompatible> releasedIncompatible_;
    // The papers of one due mark (the commit's own, or one left due at the opening): claimed under
    // lock, printed as an item apart, ended once they went, else left due and said.
    void unitPapers(const QStringList& key, bool atOpening, QStringList& said);
    void unitDocuments(const hemora::unitpapers::Due& due);
    // The papers earlier verdicts still owe (the screen's opening).
    void printDuePapers();
    void findingsAndArchive(bool archiveDue, const QStringList& screenFiled, const QString& screenResult);
    // The documents earlier verdicts still owe the archive (the screen's opening).
    void handOverDueDocuments();
    // The finding lines of the prints; the free text only while at most maxBefore lines precede it.
    QStringList findingPrintLines(int maxBefore) const;
    // The end of the last open crossmatch closes the screen once the handler has returned.
    void closeIfSeriesClosedScreen();
    void trace(const char* text) const;

    QTimer* timer1_;
    QTimer* timer2_;
    AstmSample astm_;
    // This request's analyser answer and whether the Ortho file's "JA" read its lines.
    unitgate::AnalyserVerdict analyserVerdict_ = unitgate::AnalyserVerdict::None;
    bool orthoFileRead_ = false;
    // The AutoVue run the file's verdict came from, for her patient: taken over with a "JA" by its records.
    struct OrthoRun {
        QString pnr, file, identifier, stamp, digest;
    };
    std::optional<OrthoRun> orthoRun_;
    bool orthoRunRefused_ = false;  // the last commit's refusal was the run's: the file's verdict is dropped
    QString sPatRhFormel_;
    int bKellEntry_ = 0;
    int bJaVisible_ = 0;
    bool closing_ = false;
    bool closeAfterHandler_ = false;
};

namespace hemora {
// Makes the crossmatch screen known to the menu command Kreuztest.
void registerCrossmatchScreen();
}  // namespace hemora
