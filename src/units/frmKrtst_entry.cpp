// frmKrtst: the entry of one unit's result. The verdict proposed from the reactions and stepped by
// its button, the patient's Rh formula, the verdict panel with its blink and standard texts, back
// and cancel, the check of the marked rows and the clean-up of expired report rows.
#include "controls/ResultPreset.h"
#include "units/frmKrtst.h"

#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"
#include "core/Clock.h"
#include "core/FormZuatzTexte.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/UnitGate.h"
#include "platform/Platform.h"
#include "units/frmKrtst_documents.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace hemora;
using hemora::vb::trim;

namespace krtst {

bool namesScreening(const QString& caption)
{
    QString c = caption.toLower();
    c.remove(QRegularExpression(QStringLiteral("[\\s\\-]")));
    for (const QString& start : {QStringLiteral("antikörpersuch"), QStringLiteral("aksuch"), QStringLiteral("antikörperscreen"),
                                 QStringLiteral("akscreen")})
        if (c.startsWith(start)) return true;
    return false;
}

VerdictLabel verdictLabel(const QString& verdict)
{
    if (verdict == QLatin1String("JA")) return {QStringLiteral("VERTRÄGLICH"), QColor(0, 192, 0)};
    if (verdict == QLatin1String("NEIN")) return {QStringLiteral("UNVERTRÄGLICH"), QColor(255, 0, 0)};
    if (verdict == QLatin1String("OHNE BEFUND")) return {QStringLiteral("OHNE BEFUND"), QColor(0, 0, 255)};
    if (verdict == QLatin1String("OHNE KREUZTEST")) return {QStringLiteral("OHNE KREUZTEST"), QColor(0, 255, 255)};
    return {verdict, QColor(255, 0, 255)};
}

QString joinedRhFormula(const QString& c, const QString& d, const QString& e)
{
    return trim(c) + trim(d) + trim(e);
}

QDate expiryDate(const QString& stored)
{
    const QString t = trim(stored);
    if (t.size() != 10) return {};
    const QString form = t.at(4) == QLatin1Char('.') ? QStringLiteral("yyyy.MM.dd") : QStringLiteral("dd.MM.yyyy");
    return QDate::fromString(t, form);
}

db::Recordset expiredReportCandidates(db::Database& db, const QDate& today)
{
    // Only the rows whose day, put as yyyymmdd from either stored form, is not after today: a valid
    // date has its eight digits there, so no row expiryDate() reads as due stays behind; what else
    // comes (an invalid one) the caller skips. The rows of valid units stay on the server.
    return db.query(QStringLiteral("SELECT INTktstbef, Abldat, KNR, BART, PNR, AUFNAHME, Patbgr FROM ktstbef WHERE Abldat IS NOT NULL "
                                   "AND CASE WHEN SUBSTR(TRIM(Abldat), 5, 1) = '.' "
                                   "THEN SUBSTR(TRIM(Abldat), 1, 4) || SUBSTR(TRIM(Abldat), 6, 2) || SUBSTR(TRIM(Abldat), 9, 2) "
                                   "ELSE SUBSTR(TRIM(Abldat), 7, 4) || SUBSTR(TRIM(Abldat), 4, 2) || SUBSTR(TRIM(Abldat), 1, 2) END <= ?"),
                    {today.toString(QStringLiteral("yyyyMMdd"))});
}

int deleteExpiredReports(db::Database& db)
{
    // The stored form is read as a date here: compared as text, "dd.mm.yyyy" against "yyyy.mm.dd"
    // would delete the rows of valid units.
    const QDate today = clock::today();
    int deleted = 0;
    db.transaction([&] {
        deleted = 0;
        const db::Recordset rs = expiredReportCandidates(db, today);
        for (const QVariantList& r : rs.rows()) {
            const QDate expiry = expiryDate(r.at(1).toString());
            if (!expiry.isValid() || expiry > today) continue;
            // One naming the group her verdict was given on holds her to it: the finding's copy of
            // the expiry only proposes, the gate removes it by the stock's. One naming none holds
            // her to nothing.
            const auto text = [&](int i) { return r.at(i).isNull() ? QString() : r.at(i).toString(); };
            if (!vb::trim(text(6)).isEmpty() && !unitgate::grantExpiredFindingRemoval(db, text(2), text(3), text(4), text(5))) continue;
            deleted += db.execute(QStringLiteral("DELETE FROM ktstbef WHERE INTktstbef = ? AND Abldat = ?"), {r.at(0), r.at(1)});
        }
    });
    return deleted;
}

}  // namespace krtst

// ---- the verdict -----------------------------------------------------------------------------

namespace {
// The reaction cells of the test lines in use: ID and ROE of each of the first ERG_DETAIL_KT_ANZ lines.
int usedColumns(const vlxKT_Detail* d) { return std::clamp(d->lineCount(), 0, 2); }
}  // namespace

bool frmKrtst::positiveReactionShown() const
{
    // Every cell, whatever the settings show: an analyser's "+" taken over stands without the
    // detail entry too.
    for (int cell = 0; cell < vlxKT_Detail::MaxCells; ++cell)
        if (trim(vlxKT_Detail1->cellText(cell)).startsWith(QLatin1Char('+'))) return true;
    return false;
}

std::optional<unitgate::VerdictBasis> frmKrtst::verdictBasis(const QString& verdict) const
{
    // What a "JA" rests on; the other verdicts stand on their own.
    if (verdict != QLatin1String("JA")) return std::nullopt;
    unitgate::VerdictBasis basis;
    basis.positiveSeen = positiveReactionShown();
    basis.analyserRefuses = analyserVerdict_ == unitgate::AnalyserVerdict::Refuses;
    basis.linesReadForThisRequest = settings::integer(QStringLiteral("ERG_DETAIL_KT")) != 1 || everyTestLineRead() || orthoFileRead_;
    return basis;
}

bool frmKrtst::everyTestLineRead() const
{
    if (detailLines() == 0 || usedColumns(vlxKT_Detail1) == 0) return false;
    for (int t = 0; t < detailLines(); ++t) {
        bool read = false;
        for (int column = 0; column < usedColumns(vlxKT_Detail1); ++column)
            read = read || !trim(vlxKT_Detail1->cellText(vlxKT_Detail::cellIndex(column, t))).isEmpty();
        if (!read) return false;
    }
    return true;
}

void frmKrtst::showNoVerdict()
{
    // No verdict until a person chose one: no colour of a verdict, nothing to store.
    setVerdictButton(QString(), QColor(212, 208, 200), 16);
}

void frmKrtst::vlxKT_Detail1_Click()
{
    Proc p("[frmKrtst] Private Sub vlxKT_Detail1_Click()");
    bool compatible = true;
    bool read = true;
    p(1, [&] {
        compatible = !positiveReactionShown();
        // Blank cells propose nothing: "JA" only once each test line holds a reading.
        read = everyTestLineRead();
    });
    // Each change proposes anew from the readings: a verdict they no longer support goes.
    if (compatible && !read) {
        p(6, [&] {
            showNoVerdict();
            setVerdictButtonShown(true, true);
            Check5->setVisible(false);
        });
        return;
    }
    if (!compatible) {
        p(2, [&] {
            showVerdictLook(QStringLiteral("NEIN"));
            setVerdictButtonShown(true, true);
            Check5->setVisible(false);
        });
        p(3, [&] { platform::DoEvents(); });
    } else {
        p(4, [&] {
            showVerdictLook(QStringLiteral("JA"));
            Text1->clear();
        });
        p(5, [&] { set_defa(0); });
    }
}

void frmKrtst::CommandButton1_Click()
{
    Proc p("[frmKrtst] Private Sub CommandButton1_Click()");
    short sw = 0;
    p(1, [&] {
        const QString before = CommandButton1->text();
        if (before == QLatin1String("JA")) {
            showVerdictLook(QStringLiteral("NEIN"));
            Check5->setVisible(false);
            Text1->clear();
            sw = 1;
        } else if (before == QLatin1String("NEIN")) {
            showVerdictLook(QStringLiteral("OHNE KREUZTEST"));
            Check5->setVisible(true);
            Text1->clear();
        } else if (before == QLatin1String("OHNE KREUZTEST")) {
            showVerdictLook(QStringLiteral("OHNE BEFUND"));
            Check5->setVisible(false);
            if (settings::integer(QStringLiteral("ZUSATZTEXT_KREUZPROBE")) == 0)
                Text1->setText(QStringLiteral("Derzeit keine negative Kreuzprobe möglich. Biologische Vorprobe unbedingt erforderlich."));
        } else if (positiveReactionShown() || analyserVerdict_ == unitgate::AnalyserVerdict::Refuses) {
            // Never "JA" over a reaction read positive or the analyser's "incompatible": the ring goes
            // on to "NEIN", the reactions kept.
            showVerdictLook(QStringLiteral("NEIN"));
            Check5->setVisible(false);
        } else {
            showVerdictLook(QStringLiteral("JA"));
            Check5->setVisible(false);
            Text1->clear();
        }
    });
    p(2, [&] { platform::DoEvents(); });
    p(3, [&] { set_defa(sw); });
}

// ---- the patient's Rh formula ----------------------------------------------------------------

void frmKrtst::vlxRhD_1_m1_Click()
{
    Proc p("[frmKrtst] Private Sub vlxRhD_1_m1_Click()");
    p(1, [&] {
        const QString d = vlxRhD_1_m1->value();
        if (settings::integer(QStringLiteral("ONLY_DW_ALS_ERGEBNIS")) == 1 &&
            (d == QLatin1String("D6") || d == QLatin1String("Du") || d == QLatin1String("Dp")))
            vlxRhD_1_m1->setValue(QStringLiteral("Dw"));
    });
    p(2, [&] { rh_ges_check(); });
}

void frmKrtst::vlxRhC1_Click()
{
    Proc p("[frmKrtst] Private Sub vlxRhC1_Click()");
    p(1, [&] { rh_ges_check(); });
}

void frmKrtst::vlxRhE1_Click()
{
    Proc p("[frmKrtst] Private Sub vlxRhE1_Click()");
    p(1, [&] { rh_ges_check(); });
}

void frmKrtst::rh_ges_check()
{
    Proc p("[frmKrtst] Private Sub rh_ges_check()");
    p(1, [&] {
        // An incomplete choice keeps a complete formula chosen before.
        const QString f = krtst::joinedRhFormula(vlxRhC1->value(), vlxRhD_1_m1->value(), vlxRhE1->value());
        if (f.size() > 5) sPatRhFormel_ = f;
    });
}

// ---- the verdict panel -----------------------------------------------------------------------

void frmKrtst::Command1_Click()
{
    Proc p("[frmKrtst] Private Sub Command1_Click()");
    // The verdict page shows what a person chose: without a choice the entry stays.
    if (trim(CommandButton1->text()).isEmpty()) {
        platform::MsgBox(QStringLiteral("Für die Konserve ") + trim(Label7->text()) + QStringLiteral(" ist kein Ergebnis der Kreuzprobe gewählt !"),
                         platform::vbExclamation, windowTitle());
        return;
    }
    p(1, [&] { bJaVisible_ = CommandButton1->isHidden() ? 0 : -1; });
    p(2, [&] {
        Picture11->setVisible(true);
        Picture2->setVisible(false);
    });
    p(3, [&] { Label10->setText(CommandButton1->text()); });
    p(4, [&] { timer1_->start(); });
    p(5, [&] {
        const krtst::VerdictLabel l = krtst::verdictLabel(CommandButton1->text());
        Label10->setText(l.caption);
        Label10->setProperty("ForeColor", l.color);
        Label10->setStyleSheet(QStringLiteral("color: %1;").arg(l.color.name()));
    });
    p(6, [&] { checkScreeningLines(); });
}

void frmKrtst::checkScreeningLines()
{
    // What decides: the screening stored for this admission; a result typed on this screen is
    // stored with the verdict and counts as well.
    QString stored, typed;
    const db::Recordset rs = db.query(QStringLiteral("SELECT erg FROM AK_SCREE WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"),
                                      {trim(Label9->text()), trim(Label23->text())});
    const auto positive = [](const QString& r) { return r.startsWith(QLatin1String("pos"), Qt::CaseInsensitive); };
    for (const auto& row : rs.rows()) {
        const QString r = trim(row.at(0).toString());
        if (positive(r) && stored.isEmpty()) stored = r;
    }
    if (positive(trim(vlxPosNegNT2->text()))) typed = trim(vlxPosNegNT2->text());
    const QString note = !stored.isEmpty() ? QStringLiteral("Antikörpersuchtest gespeichert: ") + stored
                         : !typed.isEmpty() ? QStringLiteral("Antikörpersuchtest eingegeben: ") + typed
                                            : QString();
    for (size_t i = 0; i < Check.size(); ++i) {
        const bool contradicted = !note.isEmpty() && krtst::namesScreening(LBeftext[2 * i]->text()) &&
                                  !positive(trim(LBeftext[2 * i + 1]->text()));
        if (contradicted) Check[i]->setChecked(false);
        Check[i]->setEnabled(!contradicted);
        LBeftext[2 * i]->setEnabled(!contradicted);
        LBeftext[2 * i + 1]->setEnabled(!contradicted);
        LScreeningNote[i]->setText(contradicted ? note : QString());
        LScreeningNote[i]->setVisible(contradicted);
    }
}

void frmKrtst::Timer1_Timer()
{
    Proc p("[frmKrtst] Private Sub Timer1_Timer()");
    p(1, [&] {
        if (Label10->text().toLower() == QStringLiteral("verträglich")) Label10->setVisible(true);
        else Label10->setVisible(Label10->isHidden());
    });
}

void frmKrtst::Text1_MouseDown(int button)
{
    Proc p("[frmKrtst] Private Sub Text1_MouseDown(Button As Integer, Shift As Integer, X As Single, Y As Single)",
           {{"Button", button}});
    p(1, [&] {
        if (button == 2) FormZuatzTexte::openFor(FormZuatzTexte::Member::Kreuzprobe, QStringLiteral("frmkrtst.Text1.text"));
    });
}

void frmKrtst::Command6_Click()
{
    Proc p("[frmKrtst] Private Sub Command6_Click()");
    p(1, [&] {
        Picture2->setVisible(true);
        Picture11->setVisible(false);
    });
    p(2, [&] { reset_erfassung(); });
}

void frmKrtst::Command7_Click()
{
    Proc p("[frmKrtst] Private Sub Command7_Click()");
    p(1, [&] { bKTAbbruch = -1; });
    p(2, [&] {
        for (QPushButton* b : {Command7, Command6, Command8, Command3}) b->setEnabled(true);
    });
    p(3, [&] { reset_status(); });
    closeIfSeriesClosedScreen();
}

void frmKrtst::set_screen_c8()
{
    Proc p("[frmKrtst] Public Sub set_screen_c8()");
    p(1, [&] {
        for (QPushButton* b : {Command8, Command6, Command7}) b->setEnabled(false);
    });
    p(2, [&] { Module2::SetHourglass(this); });
}

// ---- the marked rows -------------------------------------------------------------------------

void frmKrtst::markierung_check(short& ok)
{
    Proc p("[frmKrtst] Public Sub markierung_check(ok As Integer)", {{"ok", int(ok)}});
    ok = 0;
    if (SSDBGrid1->selectedCount() == 0) {
        p(1, [&] { platform::MsgBox(QStringLiteral("Sie müssen eine Zeile markieren!"), platform::vbInformation | platform::vbOKOnly); });
        return;
    }
    QString A, P;
    p(2, [&] {
        iMarkIndex = 0;
        const Bookmark first = SSDBGrid1->selectedBookmark(0);
        A = trim(SSDBGrid1->cell(first, QStringLiteral("AUFNAHME")));
        P = trim(SSDBGrid1->cell(first, QStringLiteral("PNR")));
    });
    p(3, [&] { krtst::deleteExpiredReports(db); });
    p(4, [&] {
        const QList<Bookmark> marked = SSDBGrid1->selectedBookmarks();
        for (qsizetype i = 1; i < marked.size(); ++i) {
            const QString a = trim(SSDBGrid1->cell(marked.at(i), QStringLiteral("AUFNAHME")));
            const QString pnr = trim(SSDBGrid1->cell(marked.at(i), QStringLiteral("PNR")));
            if (a != A || pnr != P) {
                platform::MsgBox(QStringLiteral("Mehrfachmarkierung nur für einen Patienten und gleicher Aufnahme möglich"),
                                 platform::vbCritical | platform::vbOKOnly);
                ok = 1;
                return;
            }
            A = a;
            P = pnr;
        }
    });
}

// ---- resets ----------------------------------------------------------------------------------

void frmKrtst::reset_erfassung()
{
    Proc p("[frmKrtst] Public Sub reset_erfassung()");
    p(1, [&] {
        showNoVerdict();
        setVerdictButtonShown(true, true);
    });
    p(2, [&] {
        // The follow-up crossmatch chosen for one unit is never carried into the next.
        Check5->setChecked(false);
        Check5->setVisible(false);
    });
    // Cells, hints and the analyser's answer belong to one unit: emptied with each, whatever the
    // detail entry shows.
    p(3, [&] {
        presetDetails();
        analyserVerdict_ = unitgate::AnalyserVerdict::None;
        astm_ = AstmSample();
        orthoFileRead_ = false;
        orthoRun_.reset();
    });
}

void frmKrtst::reset_status()
{
    Proc p("[frmKrtst] Public Sub reset_status()");
    confirmAgain_.reset();
    p(1, [&] { timer1_->stop(); });
    p(2, [&] {
        CommandButton1->setText(QStringLiteral("NEIN"));
        CommandButton1_Click();
    });
    p(3, [&] {
        for (QCheckBox* c : Check) c->setChecked(false);
        // The follow-up crossmatch asked for one request is never asked for the next.
        Check5->setChecked(false);
    });
    p(4, [&] {
        vlxPosNegNT2->setHint(resultPreset::hint(QStringLiteral("AK_SCR_BEI_KREUZTEST")));
        sPatRhFormel_.clear();
        vlxPosNegNT1->setHint(resultPreset::hint(QStringLiteral("KELL_BEI_KREUZTEST")));
    });
    p(5, [&] { Text1->clear(); });
    p(6, [&] { ++iMarkIndex; });
    if (iMarkIndex >= SSDBGrid1->selectedCount() || bKTAbbruch == -1) {
        p(7, [&] {
            if (SSDBGrid1->selectedCount() <= 1) return;
            const QString pnr = Label9->text(), aufnahme = Label23->text(), name = Label1->text(), vorname = Label2->text();
            if (!trim(TIntAnm->text()).isEmpty())
                Module5::write_to_anmerkung(trim(pnr), trim(aufnahme), TIntAnm->text(), QStringLiteral("IntAnm"), db);
            TIntAnm->clear();
            TIntAnm->setEnabled(true);
            krtstDocuments().kt_sammel_bef(pnr, name, vorname, db);
        });
        short N = 0;
        p(8, [&] { frmKrtst_ssdbgrid1_fill({}, N); });
        p(9, [&] {
            Picture3->setVisible(true);
            Picture1->setVisible(false);
            Picture2->setVisible(false);
            Picture11->setVisible(false);
        });
        p(10, [&] {
            // The unit just judged is gone from the list: its summary goes with it.
            clearSummary();
            if (SSDBGrid1->rowCount() > 0) {
                fill_label();
                return;
            }
            Command3->setEnabled(false);
            if (settings::integer(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE")) == 1) screens::load(QStringLiteral("frmKons_aus"));
            // The screen closes once the handler has returned; the reset finishes on it first.
            closeAfterHandler_ = true;
        });
    } else {
        p(11, [&] {
            fill_label_picture1(SSDBGrid1->selectedBookmark(iMarkIndex));
            Picture3->setVisible(false);
            Picture1->setVisible(true);
            Picture2->setVisible(true);
            Picture11->setVisible(false);
        });
    }
    p(12, [&] { reset_erfassung(); });
    p(13, [&] {
        if (iMarkIndex < SSDBGrid1->selectedCount() && settings::integer(QStringLiteral("ASTM")) >= 1 && bopenASTM == -1) {
            const Bookmark b = SSDBGrid1->selectedBookmark(iMarkIndex);
            loadResult4KP(trim(SSDBGrid1->cell(b, QStringLiteral("PNR"))), trim(SSDBGrid1->cell(b, QStringLiteral("AUFNAHME"))),
                          trim(SSDBGrid1->cell(b, QStringLiteral("KNR"))));
        }
    });
}
