#include "CallerFailureEvents.h"

#include "PersonEvents.h"
#include "UnitSteps.h"
#include "Workstation.h"

#include "controls/UserActions.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/Globals.h"
#include "patients/frmPatListnew.h"
#include "platform/Platform.h"
#include "reports/FrmReport.h"

#include <QCheckBox>
#include <QDir>
#include <QScopeGuard>
#include <QThread>
#include <QPushButton>

#include <iterator>

namespace hemora::reliability {

namespace {

qint64 count(db::Database& db, const QString& sql, const db::Params& params)
{
    const auto n = db.scalar(sql, params);
    return n ? n->toLongLong() : 0;
}

// This workstation's crossmatch PDFs in the archive's folder (their ids end with its name).
qsizetype ownArchivePdfs(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("KTBEF*") + vb::trim(gWorkstation) + QStringLiteral(".pdf")}, QDir::Files).size();
}

// Her unit crossmatched "JA" at a site handing the document to the archive while the commit's last
// step before that hand-over fails: no row and no PDF of this workstation leaves, the document
// stays due; the list's next opening hands it over once.
void documentHeld(db::Database& db, const QString& shared, const QString& own, const QString& knr, const QString& what)
{
    const QString folder = shared + QStringLiteral("/archive");
    QDir(shared).mkpath(QStringLiteral("archive"));
    // The archive's settings for this event only; the road's crossmatches go on without them.
    const QString texts[][2] = {{QStringLiteral("REPORT_COPY"), folder}, {QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("KH1")}};
    const std::pair<QString, int> numbers[] = {{QStringLiteral("LDGA_KT2KORVADOC_JA"), 1},
                                               {QStringLiteral("BEFUND_BGR_PRINT_BEI_KREUZPROBE"), 0},
                                               {QStringLiteral("LDGA_READLDGAAKSTATUS"), 0},
                                               {QStringLiteral("BEFUND_LINDGAU"), 0}};
    QStringList textsBefore;
    QList<int> numbersBefore;
    for (const auto& t : texts) {
        textsBefore << settings::text(t[0]);
        settings::setText(t[0], t[1]);
    }
    for (const auto& [key, value] : numbers) {
        numbersBefore << settings::integer(key);
        settings::setInteger(key, value);
    }
    const auto restore = qScopeGuard([&] {
        for (qsizetype n = 0; n < textsBefore.size(); ++n) settings::setText(texts[n][0], textsBefore.at(n));
        for (qsizetype n = 0; n < numbersBefore.size(); ++n) settings::setInteger(numbers[n].first, numbersBefore.at(n));
    });
    // Her case number where the hospital has given none yet (without it the document waits anyway):
    // her own number, as the analyser's orders for her name it.
    asSiteSetUp(db, [&] {
        db.execute(QStringLiteral("UPDATE patdat SET kisnr = ? WHERE pnr = ? AND aktiv = -1 AND (kisnr IS NULL OR RTRIM(kisnr) = '')"), {own, own});
    });
    receive({knr});
    if (assign(own, knr).isEmpty()) {
        ack(QStringLiteral("unheld document ") + knr);
        return;
    }
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    const QString mine = QStringLiteral("%") + vb::trim(gWorkstation);
    const QString byMe = QStringLiteral("SELECT COUNT(*) FROM LINDGAUKreuztest WHERE RTRIM(KNR) = ? AND RTRIM(BEFUNDID) LIKE ?");
    const QString allByMe = QStringLiteral("SELECT COUNT(*) FROM LINDGAUKreuztest WHERE RTRIM(BEFUNDID) LIKE ?");
    const qsizetype pdfs = ownArchivePdfs(folder);
    const qint64 handedBefore = count(db, allByMe, {mine});
    const int shownBefore = ErrDesk::instance().errorsShown();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Proc::failStepForTest(QStringLiteral("Command8_Click"), 20);
    const bool judged = crossmatch(own, knr);
    Proc::failStepForTest(QString(), 0);
    if (!judged) {
        ack(QStringLiteral("unheld document ") + knr);
        return;
    }
    if (ErrDesk::instance().errorsShown() == shownBefore) fail(QStringLiteral("the failed step never ran: ") + what);
    // Another workstation's opening of the list may hand it over meanwhile, never this press. The
    // press's opening may hand over another workstation's held document: each such PDF is that
    // row's, so this workstation's PDFs grow by its rows of other units only.
    if (count(db, byMe, {knr, mine}) != 0 || ownArchivePdfs(folder) - pdfs != count(db, allByMe, {mine}) - handedBefore)
        fail(QStringLiteral("a document left over a failed step: ") + what + QLatin1Char(' ') + knr);
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM LINDGAUKreuztest WHERE RTRIM(KNR) = ?"), {knr}) +
            count(db, QStringLiteral("SELECT COUNT(*) FROM LINDGAUKreuztestVorgemerkt WHERE RTRIM(KNR) = ?"), {knr}) != 1)
        fail(QStringLiteral("the held document is neither due nor handed over once: ") + what + QLatin1Char(' ') + knr);
    siteRulesHold(db, QStringLiteral("the held ") + what, {own});
    // Whole, the list's next opening hands it over, once (another workstation's lock may keep the
    // list a moment).
    // The unit's papers, held with it, go at that opening as well.
    const auto due = [&] {
        return count(db, QStringLiteral("SELECT COUNT(*) FROM LINDGAUKreuztestVorgemerkt WHERE RTRIM(KNR) = ?"), {knr}) +
               count(db, QStringLiteral("SELECT COUNT(*) FROM KonsBeglVorgemerkt WHERE RTRIM(KNR) = ?"), {knr});
    };
    for (int tries = 0; tries < 20 && due() != 0; ++tries) {
        platform::script::clearShown();
        if (!openCrossmatch()) QThread::msleep(150);
        closeCrossmatch();
    }
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM LINDGAUKreuztest WHERE RTRIM(KNR) = ?"), {knr}) != 1)
        fail(QStringLiteral("the opening whole did not hand the document over once: ") + what + QLatin1Char(' ') + knr);
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM KonsBeglVorgemerkt WHERE RTRIM(KNR) = ?"), {knr}) != 0)
        fail(QStringLiteral("the opening whole left the unit's papers due: ") + what + QLatin1Char(' ') + knr);
    ack(QStringLiteral("held document ") + knr);
}

}  // namespace

void callerFailedBeforeRelease(db::Database& db, const QString& tag, long turn, const QString& shared, const QString& own, const QString& knr)
{
    const QString pnr = QStringLiteral("CF") + tag, name = QStringLiteral("CFEVA") + tag;
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) "
                                      "VALUES (?, ?, ?, 'EVA', '07.03.1961', '1961.03.07', 'W', 'A +', -1)"),
                       {pnr, pnr, name});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr + QStringLiteral("1"), pnr});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                       {pnr + QStringLiteral("1"), pnr});
            db.execute(QStringLiteral("INSERT INTO eigspend (intpd, pnr, aufnahme, knr, abnahmed, aktiv) VALUES (?, ?, '0001', ?, '2024.01.10', -1)"),
                       {pnr + QStringLiteral("D"), pnr, QStringLiteral("E") + tag});
        });
    });
    struct Variant {
        const char* what;
        const char* button;
        const char* procedure;
        int step;
    };
    // The card's group parts, the antibody read around the callee, the callee's own read; the
    // crossmatch commit's step before its document's hand-over; the labels' header step; the
    // finding's last step before its print and its print's own read of her day number.
    static const Variant variants[] = {{"card", "pbBGRAusweis", "pbBGRAusweis_Click", 4},
                                       {"card", "pbBGRAusweis", "pbBGRAusweis_Click", 5},
                                       {"card", "pbBGRAusweis", "AKText4Befund", 2},
                                       {"document", "Command8", "Command8_Click", 20},
                                       {"labels", "CmdDruck", "CmdDruck_Click", 2},
                                       {"finding", "CBefDrucken", "CBefDrucken_Click", 9},
                                       {"finding", "CBefDrucken", "bgrbef_dru", 6}};
    const Variant& v = variants[turn % std::size(variants)];
    if (v.what == QByteArray("document")) {
        documentHeld(db, shared, own, knr, QStringLiteral("document (Command8_Click step 20)"));
        return;
    }
    settings::setInteger(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    settings::setInteger(QStringLiteral("EB_ETIK"), 2);
    int row = -1;
    frmPatListnew& w = patientListed(pnr, name, row);
    test::userClickItem(*w.ListView1(), row);
    auto* press = control<QPushButton>(&w, v.button);
    // The card goes to the viewer, the labels and the finding's duplicate to their printer.
    const bool card = v.what == QByteArray("card");
    const qsizetype whole = v.what == QByteArray("labels") ? 3 : 1;
    if (auto* senden = w.findChild<QCheckBox*>(QStringLiteral("Check1"))) senden->setChecked(false);
    if (auto* all = w.findChild<QCheckBox*>(QStringLiteral("Chck_Vorbefund"))) all->setChecked(false);
    const auto cardShown = [] {
        return reports::FrmReport::exists() && reports::FrmReport::instance().isVisible() && reports::FrmReport::instance().Report1()->reportSource();
    };
    if (reports::FrmReport::exists()) reports::FrmReport::instance().hide();
    const qsizetype before = printers()->jobs().size();
    const int shownBefore = ErrDesk::instance().errorsShown();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Proc::failStepForTest(QString::fromLatin1(v.procedure), v.step);
    platform::script::clearShown();
    press->click();
    Proc::failStepForTest(QString(), 0);
    const QString what = QStringLiteral("%1 (%2 step %3)").arg(QString::fromLatin1(v.what), QString::fromLatin1(v.procedure)).arg(v.step);
    if (ErrDesk::instance().errorsShown() == shownBefore) fail(QStringLiteral("the failed step never ran: ") + what);
    if (printers()->jobs().size() != before || cardShown()) fail(QStringLiteral("printed over a failed step: ") + what + QLatin1Char(' ') + pnr);
    siteRulesHold(db, QStringLiteral("the held ") + what, {pnr});
    // Whole, the same press prints: the card once, her label and her bag's two, or her finding once.
    press->click();
    const qsizetype printed = printers()->jobs().size() - before;
    if (card ? !cardShown() : printed != whole) fail(QStringLiteral("the press whole gave no card or not its print once (%1 jobs): ").arg(printed) + what);
    if (reports::FrmReport::exists()) reports::FrmReport::instance().hide();
    ack(QStringLiteral("held ") + QString::fromLatin1(v.what) + QLatin1Char(' ') + pnr);
}

}  // namespace hemora::reliability
