// frmBgranalyse: "&Weiter" on the entry panel commits the entered blood group (archive check, the
// checks before the store, the screening, the reading's check and store, the detail readings, the
// prints), or in the Rh-formula mode the Rh formula; an agreeing second reading opens the findings page.
#include "serology/frmBgranalyse.h"
#include "platform/PlatformPrintWait.h"
#include "serology/frmBgranalyse_p.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"
#include "core/MainMenu.h"
#include "core/Clock.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/FindingRelease.h"
#include "data/BloodGroupCheck.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9_frame.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "serology/Module10.h"
#include "serology/mod_rhformel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace hemora;
using bgranalyse::setText;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Blanks alone are no reading, so a cell holding "  " counts as empty for every test built on this
// helper.
bool hasReading(const vlxBgrDetail* d, int cell) { return !trim(d->cellValue(cell)).isEmpty(); }
// A serum counter-check cell counts with a reading other than "NAVI".
bool sgpCounts(const vlxBgrDetail* d, int cell)
{
    const QString r = trim(d->cellValue(cell));
    return !r.isEmpty() && r != QLatin1String("NAVI");
}

// The service booked for a screening column, by its test name.
QString screeningService(const QString& testName)
{
    // The comparison ignores case and outer blanks, so " liss " and "LISS" both book AKS/L. A test
    // name outside these lists yields an empty string, which storeScreening takes as a sign to
    // book nothing for that column while still filing its readings.
    const QString t = trim(testName).toUpper();
    if (t == QLatin1String("LISS") || t == QLatin1String("COOMBS") || t == QLatin1String("AKS/L")) return QStringLiteral("AKS/L");
    if (t == QLatin1String("ENZYM") || t == QLatin1String("BROMELIN") || t == QLatin1String("FICIN") || t == QLatin1String("BR"))
        return QStringLiteral("AKS/E");
    if (t == QLatin1String("PAPAIN") || t == QLatin1String("P")) return QStringLiteral("AKS/P");
    return {};
}

}  // namespace

void frmBgranalyse::book(const QString& pnr, const QString& aufnahme, const QString& kurzbez, long anzahl)
{
    // The service writer is a hook that may be unset; the booking is then skipped without a
    // message. When set, it works on dbBgr, so a call made inside fileDetailCells' unit runs on
    // the same connection as the rows.
    if (Module5::services().Write_Leistung) Module5::services().Write_Leistung(pnr, aufnahme, kurzbez, anzahl, dbBgr);
}

void frmBgranalyse::printFinding(const QString& pnr, const QString& aufnahme, short mode, const QString& jobnr)
{
    QString auf = aufnahme;
    // An empty job number draws a fresh one for each print. A caller that has to keep several
    // prints under one job must pass the number itself.
    QString job = jobnr.isEmpty() ? HMLOCREP_1::neueBefundJobNr() : jobnr;
    HMLOCREP_1::bgrbef_dru(pnr, auf, job, 0, 0, mode, dbBgr);
}

void frmBgranalyse::showFindingsPage()
{
    picBefund->setVisible(true);
    picBefund->raise();
    picBlutgruppen->setVisible(false);
}

// A false flag leaves its button as it is; it does not disable it. The hourglass is taken off in
// any case, which balances the one pbWeiter_Click puts on after its first checks. An exit that
// leaves the entry on screen therefore has to come through here or the buttons stay locked.
void frmBgranalyse::endCommit(bool weiter, bool abbrechen, bool akErgebnis)
{
    if (weiter) pbWeiter->setEnabled(true);
    if (abbrechen) pbBGRAbbrechen->setEnabled(true);
    if (akErgebnis) {
        pbAKErgebnis->setEnabled(true);
        pbAKErgebnis->raise();
    }
    platform::DoEvents();
    Module2::ResetHourglass(this);
}

// ---- the checks -------------------------------------------------------------------------------

bool frmBgranalyse::checkDetailStrengths()
{
    // The list starts with all five names and loses those that were read, so whatever remains is
    // missing. The return value means "carry on": true when the check is switched off, when
    // nothing is missing, or when the user accepts the gap.
    if (settings::integer("BGR_CHECK_DETAIL4LEISTUNG") != 1) return true;
    QStringList names = {QStringLiteral("A,"), QStringLiteral("B,"), QStringLiteral("D,"),
                         QStringLiteral("AKS ") + setText("AK_SCR_NAME1") + QLatin1Char(','),
                         QStringLiteral("AKS ") + setText("AK_SCR_NAME2") + QLatin1Char(',')};
    const int tab = SSTab1->currentIndex();
    if (tab == 0 || tab == 1) {
        // A hidden blood group or Rh card counts as not filled, so its names stay on the list. The
        // screening grid is treated the other way round below: when hidden, its two names are
        // dropped, since nothing could have been entered there.
        const auto filled = [](const vlxBgrDetail* d, int cell) { return d->visibleFlag() && !rtrim(d->cellValue(cell)).isEmpty(); };
        const auto screened = [this](int cell) { return vlxKT_Erg->visibleFlag() && !rtrim(vlxKT_Erg->cellText(cell)).isEmpty(); };
        const size_t t = static_cast<size_t>(tab);
        if (filled(vlxKT_BGErg[t], 0)) names[0].clear();
        if (filled(vlxKT_BGErg[t], 1)) names[1].clear();
        if (filled(vlxKT_RhErg[t], 0)) names[2].clear();
        if (screened(0) || !vlxKT_Erg->visibleFlag()) names[3].clear();
        if (screened(1) || !vlxKT_Erg->visibleFlag()) names[4].clear();
    }
    // With A and B read, D empty and the screening grid hidden, the names left are "", "", "D,",
    // "", "" and the question lists "D,".
    QString missing;
    for (const QString& n : names) missing += rtrim(n);
    if (missing.isEmpty()) return true;
    return platform::MsgBox(QStringLiteral("Es fehlen die Detailstärken bei: ") + missing + CRLF + QStringLiteral("Wollen Sie trotzdem speichern ?"),
                            platform::vbYesNo | platform::vbCritical, windowTitle()) != platform::vbNo;
}

// Compares the first serum card's result with the ABO part of the label, which takes its first two
// characters: "A +" gives "A " and, trimmed, "A"; "AB+" gives "AB". Applies to the first tab only.
// The preselected button is No, so a quick Enter stops the commit instead of overriding the
// mismatch.
bool frmBgranalyse::checkSgpAgainstAbo()
{
    if (settings::integer("SGP_GEGEN_BGR_CHECK_WARNUNG") != 1 || SSTab1->currentIndex() != 0) return true;
    if (trim(vlxKT_SGPErg[0]->resultText()) == trim(L_erg->text().left(2))) return true;
    return platform::MsgBox(QStringLiteral("Das Ergebnis der Serumgegenprobe stimmt NICHT mit der Blutgruppe überein!") +
                                QStringLiteral("Soll dieses ingnoriert werden?"),
                            platform::vbYesNo | platform::vbDefaultButton2 | platform::vbCritical) != platform::vbNo;
}

bool frmBgranalyse::checkMissingScreening()
{
    if (settings::integer("AKS_EINGABE_TEST") != 1 || SSTab1->currentIndex() != 1) return true;
    // The question makes sense only where a screening could have been entered: a hidden frame, a
    // hidden result control or a result already held lets the commit go on without asking.
    if (FrAK->isHidden() || !vlxPosNegNT2->visibleFlag() || !trim(sAksErg).isEmpty()) return true;
    return platform::MsgBox(QStringLiteral("Sie haben keinen Antikörper-Suchtest eingegeben! Es erfolgt ein Blutgruppenbefund OHNE "
                                           "Antikörper-Suchtest!") +
                                QStringLiteral("Sind Sie damit einverstanden?"),
                            platform::vbYesNo | platform::vbDefaultButton2 | platform::vbCritical) != platform::vbNo;
}

bool frmBgranalyse::checkRhClassification(short rhPosNeg)
{
    // The composed text has fixed positions: two characters ABO, one for the Rh sign, then the
    // formula and Kell. In "A +CcDdeeK" position 2 is "+".
    const QString sign = sBgrKomplett.mid(2, 1);
    const bool ticked = rhPosNeg == -1;
    // A minus is accepted with or without the tick. "+" and "N" pass only without it, and any
    // other character, a missing one included, is refused. So "A +" with the box ticked is stopped
    // while "A -" with it ticked goes through.
    const bool plausible = sign == QLatin1String("-") || ((sign == QLatin1String("+") || sign == QLatin1String("N")) && !ticked);
    if (plausible) return true;
    platform::MsgBox(QStringLiteral("Eingaben für RH-Faktor und RH-Kennung Empfänger - / Spender + sind nicht plausibel"),
                     platform::vbCritical, windowTitle());
    return false;
}

// Works on sStammBgr, so it has to run after the master has been read. A limit of 0 or less
// switches it off, trailing blanks do not count, and an empty master passes. There is no question
// here: an overlong group ends the commit, because the later comparison could not be trusted to
// match it.
bool frmBgranalyse::checkStoredLength()
{
    const int max = settings::integer("BGR_MAXLEN");
    if (max <= 0 || rtrim(sStammBgr).size() <= max) return true;
    platform::MsgBox(QStringLiteral("Gespeicherte BGR ist länger als die erlaubte max. Anzahl an Zeichen (vermutlich migrierte Daten), "
                                    "deswegen kein Vergleich möglich") +
                     CRLF + QStringLiteral("Bitte mit Cheflevel die gespeicherte BGR überprüfen"));
    return false;
}

bool frmBgranalyse::checkSgpOnRecord(const QString& pnr)
{
    // A patient without a stored group passes unasked; the question concerns those who already
    // have one.
    if (settings::integer("SGP_MUSS_VORHANDEN_SEIN") != 1 || trim(sStammBgr).isEmpty()) return true;
    const auto any = dbBgr.scalar(QStringLiteral("SELECT COUNT(*) FROM rohdata WHERE pnr = ? AND gruppe = 'Serum-GP' AND aktiv = -1"),
                                  {trim(pnr)});
    // A query that brings no value is treated like a count of zero, so the question is then still
    // asked. Results entered on either serum card right now also count as recorded, although they
    // are not filed until later in the commit.
    if (any && any->toInt() > 0) return true;
    if (!trim(vlxKT_SGPErg[0]->resultText()).isEmpty() || !trim(vlxKT_SGPErg[1]->resultText()).isEmpty()) return true;
    return platform::MsgBox(QStringLiteral("Es wurde bisher keine Serumgegenprobe erfasst!  ") + QStringLiteral("Soll dieses ingnoriert werden?"),
                            platform::vbYesNo | platform::vbDefaultButton2 | platform::vbCritical) != platform::vbNo;
}

bool frmBgranalyse::checkFirstReadingComplete()
{
    if (settings::integer("BGR_2_CHECK_TOTAL_LENGTH") == 0) return true;
    const QString now = trim(sBgrKomplett);
    const QString first = trim(sRhFormelAnzeige);
    // Only a reading with the same ABO and sign that is shorter than the first one is refused.
    // With a first reading "A +CcDdeeK", a second "A +" is stopped as incomplete (3 characters
    // against 10), while "B +" passes here and is left to the comparison in bgr_pruefung.
    if (first.isEmpty() || now.size() >= first.size() || now.left(3) != first.left(3)) return true;
    platform::MsgBox(QStringLiteral("Es fehlt entweder die Rh-Formel oder Kell Eingabe oder beide!"), platform::vbCritical);
    return false;
}

// Returns true only when the readings were reset through Module8, and pbWeiter_Click then stores
// no blood group. A difference alone is not enough: it is shown in a box, and the reset needs its
// own setting as well. False therefore means "go on", not "everything agrees".
bool frmBgranalyse::compareWithMaster(const QString& pnr, const QString& aufnahme)
{
    if (settings::integer("MSGBOX_CHANGEBGR") != 1) return false;
    bool agree = true;
    const QString masterAks = rtrim(Module7::GetLastAKSErg(pnr, aufnahme, dbBgr));
    const QString newAks = rtrim(sAksErg);
    // Cuts by length. "A +CcDdeeK" has 10 characters: positions 3 to 8 give the formula "CcDdee"
    // and the last one the Kell "K". With 9 characters only the formula is taken, and with fewer
    // both stay empty and drop out of the comparison.
    const auto split = [](const QString& text, QString& rhf, QString& kell) {
        const QString t = trim(text);
        if (rtrim(t).size() >= 10) kell = t.right(1);
        if (rtrim(t).size() >= 9) rhf = t.mid(3, 6);
    };
    QString masterRhf, masterKell, newRhf, newKell;
    split(sStammBgr, masterRhf, masterKell);
    split(sBgrKomplett, newRhf, newKell);
    QString lines;
    const auto compare = [&](const QString& a, const QString& b, const char* what, bool counts) {
        // A value missing on either side is no contradiction. Without this test every short entry
        // would be reported as differing from a complete master, and could trigger the reset.
        if (rtrim(a).isEmpty() || rtrim(b).isEmpty() || a == b) return;
        lines += QString::fromUtf8(what) + a + QStringLiteral(" Test: ") + b + CRLF;
        if (counts) agree = false;
    };
    compare(masterRhf, newRhf, "RH-Formel ist unterschiedlich Stamm: ", true);
    compare(masterKell, newKell, "KELL ist unterschiedlich Stamm: ", true);
    // The screening result is listed for information but does not touch the agreement flag, so a
    // changed antibody screening by itself cannot lead to a reset.
    compare(masterAks, newAks, "AKS ist unterschiedlich Stamm: ", false);
    if (!lines.isEmpty())
        platform::MsgBox(lines, platform::vbInformation, QStringLiteral("RH-Formel, Kell oder AKS unterschiedliche Daten zum Stamm"));
    if (agree || settings::integer("MSGBOX_CHANGEBGR_RESET") != 1) return false;
    Module8::reset_codeandbgr(pnr, aufnahme, dbBgr);
    return true;
}

// A result against the reaction rows of both techniques and the Rh-formula row: the rows are filed
// beside the reading, so a contradiction between them is refused before anything is written. A row
// counts when this entry read one of its cells; a row made only of stored (closed) readings is an
// earlier entry's.
bool frmBgranalyse::cellsRefuse(const QString& result)
{
    QList<serology::AboCells> rows;
    const auto take = [&](const vlxBgrDetail* row) {
        bool readHere = false;
        // One open cell with a reading is enough to take in the whole row, its closed cells
        // included, because the row is later filed as a whole. Rows that were only loaded and not
        // touched stay out.
        for (int c = 0; c < row->cellCount(); ++c) readHere = readHere || (row->isCellOpen(c) && hasReading(row, c));
        if (readHere) rows << serology::cellsOf(*row);
    };
    for (const vlxBgrDetail* row : vlxKT_BGErg) take(row);
    for (const vlxBgrDetail* row : vlxKT_RhErg) take(row);
    take(vlxBgrDetail1);
    const auto refusal = serology::resultAgainstCells(result, rows);
    if (refusal) platform::MsgBox(*refusal, platform::vbCritical, windowTitle());
    return refusal.has_value();
}

// The pick as the label shows it, before any question of the commit. The Rh-formula mode has no
// pick of its own here: its label may show the request's copy of the group, so the text it files is
// judged once composed.
bool frmBgranalyse::checkResultAgainstCells()
{
    // Letting the Rh-formula mode through here is sound only because pbWeiter_Click calls
    // cellsRefuse again on the composed text before rhFormulaCommit is reached.
    if (gRhFormulaMode == -1) return true;
    if (cellsRefuse(L_erg->text())) return false;
    // A formula read off the row that did not make it into the result would be lost without a word.
    bool formulaRead = false;
    // The cells are found by label, not by index, and case matters, as "C" and "c" are different
    // cells. D is left out, since a D reading alone is no formula. With a reading under "e" and
    // the label showing just "A +", positions 3 to 8 are empty and the commit is refused.
    for (int c = 0; c < vlxBgrDetail1->cellCount(); ++c) {
        const QString label = vlxBgrDetail1->cellLabel(c);
        const bool pairCell = label == QLatin1String("C") || label == QLatin1String("c") || label == QLatin1String("E") || label == QLatin1String("e");
        formulaRead = formulaRead || (pairCell && vlxBgrDetail1->isCellOpen(c) && hasReading(vlxBgrDetail1, c));
    }
    if (!formulaRead || !trim(L_erg->text().mid(3, 6)).isEmpty()) return true;
    platform::MsgBox(serology::kFormulaNotTakenText, platform::vbCritical, windowTitle());
    return false;
}

// ---- antibody screening at commit -------------------------------------------------------------

void frmBgranalyse::screeningValidationMark(const hemora::Released& r, const QString& pnr, const QString& aufnahme)
{
    // Cleared before the conditions, so each early return leaves an empty list and storeScreening
    // has no rows to validate. The mark applies when the screening frame is locked, meaning the
    // result is shown and not being entered, and the user has a physician code.
    screeningMarked_.clear();
    if (FrAK->isEnabled() || settings::integer("BEFUND_LINDGAU") != 1 || FrAK->isHidden()) return;
    if (rtrim(vlxPosNegNT2->text()).isEmpty() || rtrim(gUserArztCode).isEmpty() || settings::integer("LINDGAU_VIDIERUNG") != 0)
        return;
    // The rows the frame read with the result it shows, for this admission only; a row filed since
    // was never shown, and one changed since is refused by the mark under its lock.
    const ShownScreening& shown = shownScreening_;
    if (trim(shown.pnr) != trim(pnr) || trim(shown.aufnahme) != trim(aufnahme) || trim(shown.result) != trim(sAksErg)) return;
    // The rows that were marked are kept for storeScreening, which takes them as its filed rows in
    // place of storing a result again. The mark must therefore run before storeScreening within
    // the same commit.
    screeningMarked_ = service(lookupServices().SetCodeVI4AKScree, "SetCodeVI4AKScree")(r, pnr, aufnahme, shown.rows, shown.result,
                                                                                          rtrim(gUserCode), dbBgr);
}

// Stores the screening result, or takes over the rows the physician's mark covered, then requests
// follow-up tests for a positive result, files the single readings and finally validates exactly
// the rows gathered in "filed". It has its own Proc and its own unit of work, apart from those of
// the blood group.
void frmBgranalyse::storeScreening(const QString& pnr, const QString& aufnahme)
{
    Proc p("[frmBgranalyse] Private Sub AKScreening_Eintragen()", {{"pnr", pnr}, {"aufnahme", aufnahme}});
    bool off = false;
    p(1, [&] {
        const short astmKind = settings::integer("ASTM");
        // With the entry control hidden while the analyser list is active, whatever sAksErg holds
        // was not entered here. It is cleared and the method ends before anything is stored.
        if (!vlxPosNegNT2->visibleFlag() && bASTMListe && (astmKind == 3 || astmKind == 1)) {
            sAksErg.clear();
            off = true;
        }
    });
    if (off || trim(sAksErg).isEmpty()) return;
    const bool lindgau = settings::integer("BEFUND_LINDGAU") == 1;
    // These defaults fit the branch that stores nothing: marked rows exist already, so the
    // follow-up steps may run. The storing branch turns both around first and has to earn them
    // back.
    bool taken = true, failed = false;
    QStringList filed;  // the rows this result went into, or those the physician's mark validated
    // A positive own control noted in the remark can count as positive by setting. This affects
    // the month's count and the follow-up requests; the stored result itself remains sAksErg as
    // entered.
    const bool positive = sAksErg == vlxPosNegNT::Positive ||
                          (efAnmerkung->text().contains(QStringLiteral("Eigenkontrolle positiv")) && trim(setText("EKPOS_TO_AKBEST")).toInt() == 1);
    p(2, [&] {
        LStatus->setText(QStringLiteral("Antikörper Screening-Ergebnis eintragen"));
        if (!lindgau || FrAK->isEnabled()) {
            // The result and the month's count of it stand or fall together.
            taken = false;
            failed = true;  // stays so when the failure leaves the unit and this step
            bool stored = false;
            failed = Proc::outcomeOf([&] {
                Module9::frame::atomically(dbBgr, [&] {
                    stored = Module9::edit_to_ak_scree_erg(pnr, aufnahme, sAksErg, dbBgr, &filed);
                    // The month's count belongs to a newly entered result. If the store declined,
                    // or the frame is locked and the result is merely saved again, counting would
                    // add the same test twice.
                    if (!stored || !FrAK->isEnabled()) return;
                    QString station, auf = aufnahme;
                    Module7::get_station(pnr, auf, station, dbBgr);
                    Module10::ana_anz(QStringLiteral("AKSCR"), positive ? -1 : 0, station, dbBgr);
                });
            }) != Proc::Completed;
            taken = stored && !failed;
        } else {
            filed = screeningMarked_;
        }
    });
    // Not stored (resulted or withdrawn elsewhere meanwhile, or failed): no validation, request or count.
    if (!taken) {
        // The box covers the case where the writer declined without an error, and names what
        // stands there instead. After a failure that text would be wrong, so it is left out; in
        // both cases the method stops.
        if (!failed) platform::MsgBox(Module9::screeningNotStoredText(pnr, aufnahme), platform::vbOKOnly | platform::vbExclamation, windowTitle());
        return;
    }
    p(5, [&] {
        if (!positive) return;
        LStatus->setText(QStringLiteral("Antikörper Anforderung eintragen"));
        // Remembers that an identification request was found already open, so that pbWeiter_Click
        // can add that to its status line after the store.
        akRequestStood_ = Module5::ak_anforderung(pnr, aufnahme, -1, dbBgr, true) == Module5::AkRequest::Found;
        if (settings::integer("AKSTPOS_TO_AKB_DCT_MCT") == 1) {
            Module5::write_to_coombs_anf(pnr, aufnahme, QStringLiteral("MCoombs"), dbBgr);
            Module5::write_to_coombs_anf(pnr, aufnahme, QStringLiteral("dCoombs"), dbBgr);
        }
    });
    p(7, [&] {
        if (!vlxKT_Erg->visibleFlag() || settings::integer("AK_SCR_DETAIL_BGRANALYSE") != 1) return;
        // The configured number of methods may exceed what the grid can hold; the cap keeps the
        // cell indexes inside it.
        const int columns = std::min<int>(settings::integer("AK_SCR_ANZ"), vlxKT_Detail::MaxMethods);
        for (int c = 0; c < columns; ++c) {
            const QString test = vlxKT_Erg->methodCaption(c);
            // The service hangs on the column's first row only, while readings are filed for all
            // three rows. A LISS column with rows 0 and 1 filled gives one AKS/L booking and two
            // raw data rows.
            if (!trim(vlxKT_Erg->cellText(vlxKT_Detail::cellIndex(0, c))).isEmpty()) {
                const QString code = screeningService(test);
                if (!code.isEmpty()) book(pnr, aufnahme, code, 1);
            }
            for (int r = 0; r < 3; ++r) {
                const QString reading = vlxKT_Erg->cellText(vlxKT_Detail::cellIndex(r, c));
                if (trim(reading).isEmpty()) continue;
                const QString cellName = vlxKT_Erg->lineCaption(r);
                const QDateTime now = clock::now();
                // The time goes down to the second, and the whole grid is usually filed within
                // one. Test and cell name are what keep the keys of one run apart, so they must
                // stay part of the key.
                QString key = pnr + aufnahme + QStringLiteral("AKSCREE") + trim(test) + trim(cellName) +
                              now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss"));
                Module5::write_to_rohdata(key, pnr, aufnahme, QStringLiteral("AKSCREE"), QStringLiteral("IDCOOMBS"), test, cellName,
                                          reading, dbBgr);
            }
        }
    });
    // Validated only once the request, the count and the readings above are filed.
    p.release(3, [&](const hemora::Released& r) { service(lookupServices().SetVidierung4Tabelle, "SetVidierung4Tabelle")(r, QStringLiteral("AK_SCREE"), pnr, aufnahme, {filed, sAksErg}, dbBgr); });
}

// ---- detail readings --------------------------------------------------------------------------

void frmBgranalyse::bgr_detail_prepare(QString& Pnr, QString& aufnahme, const QString& Bgr_one_two)
{
    Proc p("[frmBgranalyse] Private Sub bgr_detail_prepare(Pnr As String, aufnahme As String, Bgr_one_two As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"Bgr_one_two", Bgr_one_two}});
    p(1, [&] {
        // Both arguments are references, so the caller's own strings are trimmed too, and every
        // later step works with the same form.
        Pnr = trim(Pnr);
        aufnahme = trim(aufnahme);
    });
    // The Du search is asked before the rows are written: nobody is asked while they are locked.
    bool duSearch = false, filed = false;
    p(2, [&] { duSearch = askDuSearch(Pnr, aufnahme); });
    p(3, [&] {
        fileDetailCells(Pnr, aufnahme, Bgr_one_two);
        // Reached only if fileDetailCells came back without an error. The Du request in the next
        // step depends on it, so no search is ordered for readings that were not filed.
        filed = true;
    });
    p(4, [&] {
        if (filed && duSearch) Module5::write_to_coombs_anf(Pnr, aufnahme, QStringLiteral("DU_SUCH"), dbBgr);
    });
}

// Only asks; the caller writes the request once its readings are stored. Returns false when the
// feature is off, no reading calls for it, a search is already open or the user declines.
bool frmBgranalyse::askDuSearch(const QString& pnr, const QString& aufnahme)
{
    if (settings::integer("AUTOMAT_DUSUCHE") != 1 || setText("DU_SUCHE").remove(QLatin1Char(' ')).isEmpty()) return false;
    bool weaker = false;
    // Either technique's row can trigger the question. Cell 2 at "++++" with cell 0 at "+++" does;
    // both at "++++" does not. An empty cell 0 beside a full cell 2 also counts as weaker.
    for (const vlxBgrDetail* row : vlxKT_RhErg)
        if (trim(row->cellValue(2)) == QLatin1String("++++") && trim(row->cellValue(0)) != QLatin1String("++++")) weaker = true;
    if (!weaker) return false;
    const auto open = dbBgr.scalar(QStringLiteral("SELECT COUNT(*) FROM du_such WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"),
                                   {trim(pnr), trim(aufnahme)});
    if (open && open->toInt() > 0) return false;
    return platform::MsgBox(QStringLiteral("Die Teststärke von D ist geringer als jene von CDE. ") +
                                QStringLiteral("Möchten Sie eine Du-Suche in Auftrag geben?"),
                            platform::vbYesNo) == platform::vbYes;
}

// Puts no questions to the user, so it can run inside the unit of the reading that calls it. The
// bookings are made in the same block as the rows they belong to, so a booking and its readings
// are written together.
void frmBgranalyse::fileDetailCells(const QString& Pnr, const QString& aufnahme, const QString& Bgr_one_two)
{
    const auto detail = [&](const vlxBgrDetail* row, const char* test, const char* bestimmung, int last) {
        Write_spec_for_hemora::write_detail(Pnr, aufnahme, Bgr_one_two, QString::fromUtf8(test), QString::fromLatin1(bestimmung),
                                            static_cast<short>(last), *row, dbBgr);
    };
    const auto any = [](const vlxBgrDetail* row, int from, int to, bool (*has)(const vlxBgrDetail*, int)) {
        for (int c = from; c <= to; ++c)
            if (has(row, c)) return true;
        return false;
    };
    const vlxBgrDetail* sgpId = vlxKT_SGPErg[0];
    const vlxBgrDetail* sgpRoe = vlxKT_SGPErg[1];
    // Decides how far the serum rows go: with "SGP" the last index is 3, four cells; otherwise it
    // is 5, which adds cells 4 and 5.
    const bool sgpKind = setText("SGP_ART") == QLatin1String("SGP");
    // The rows of one reading stand or fall together (inside the reading's unit, they join it): a
    // reading is never judged against half its cells.
    Module9::frame::atomically(dbBgr, [&] {
        // Every cell the card holds is filed as read: a card with D carries its D and control cells
        // beside A, B and AB, and the pick is judged against them.
        const auto aboRow = [&](const vlxBgrDetail* row, const char* bestimmung) {
            // The last index comes from the card itself: six cells give 5. A card without cells
            // gives -1 and is skipped, as is one with nothing read.
            const int last = row->cellCount() - 1;
            if (last >= 0 && any(row, 0, last, hasReading)) detail(row, "Blutgruppe", bestimmung, last);
        };
        aboRow(vlxKT_BGErg[0], "ID");
        aboRow(vlxKT_BGErg[1], "ROE");
        // Called on the spot, so that a return leaves just this block and the remaining rows are
        // still filed.
        [&] {
            bool runs = false;
            // Readings of the second card count here only while that card is visible. ISO is
            // booked once for the serum check, whether one technique or both were read.
            for (int c = 0; c <= 5; ++c)
                if (sgpCounts(sgpId, c) || (sgpCounts(sgpRoe, c) && sgpRoe->visibleFlag())) runs = true;
            if (!runs) return;
            detail(sgpId, "Serum-GP", "ID", sgpKind ? 3 : 5);
            book(Pnr, aufnahme, QStringLiteral("ISO"), 1);
        }();
        [&] {
            bool runs = false;
            for (int c = 0; c <= 5; ++c)
                if (sgpCounts(sgpRoe, c) || sgpCounts(sgpId, c)) runs = true;
            if (!runs) return;
            // The setting or the "SGP" kind limits the row to four cells. Unless the kind is
            // "SGP", a reading in the first ID cell lifts the limit to six again, so with the
            // setting at 1 and that cell filled, "last" ends at 5.
            int last = trim(setText("P1_UND_P2_NICHT_BEI_ROE")).toInt() == 1 || sgpKind ? 3 : 5;
            if (!sgpKind && hasReading(sgpId, 0)) last = 5;
            if (any(sgpRoe, 0, 5, sgpCounts)) detail(sgpRoe, "Serum-GP", "ROE", last);
            // Cells 4 and 5 are charged separately only when the row reaches that far and the
            // setting asks for it.
            if (last != 5 || settings::integer("P1P2_VERRECHNUNG") != 1) return;
            const QString single = setText("P1P2_NUR_EINE_LEISTUNG").remove(QLatin1Char(' '));
            // With a single service configured, it is booked once however many of the four cells
            // were read. Otherwise each position counts once across both techniques: cell 4 read
            // on both cards and cell 5 on one gives two AKS/P, not three.
            if (!single.isEmpty()) {
                if (hasReading(sgpId, 5) || hasReading(sgpId, 4) || hasReading(sgpRoe, 5) || hasReading(sgpRoe, 4))
                    book(Pnr, aufnahme, single, 1);
            } else {
                if (hasReading(sgpId, 4) || hasReading(sgpRoe, 4)) book(Pnr, aufnahme, QStringLiteral("AKS/P"), 1);
                if (hasReading(sgpId, 5) || hasReading(sgpRoe, 5)) book(Pnr, aufnahme, QStringLiteral("AKS/P"), 1);
            }
        }();
        // The booked quantity is the number of readings in the first two cells: both filled give
        // 2. The row is filed when any of cells 0 to 4 is read, so the quantity can be 0 for a row
        // with readings further right only.
        const auto dCount = [](const vlxBgrDetail* row) { return long(hasReading(row, 0)) + long(hasReading(row, 1)); };
        if (any(vlxKT_RhErg[0], 0, 4, hasReading)) {
            book(Pnr, aufnahme, QStringLiteral("RH"), dCount(vlxKT_RhErg[0]));
            detail(vlxKT_RhErg[0], "Rhesus", "ID", 4);
        }
        if (any(vlxKT_RhErg[1], 0, 4, hasReading)) {
            detail(vlxKT_RhErg[1], "Rhesus", "ROE", 4);
            book(Pnr, aufnahme, QStringLiteral("RH"), dCount(vlxKT_RhErg[1]));
        }
        // The first cell decides whether the formula row is filed at all; rhFormulaCommit uses the
        // same condition.
        if (hasReading(vlxBgrDetail1, 0)) detail(vlxBgrDetail1, "Rh-Formel", "ID", 5);
    });
}

// ---- the Rh-formula commit --------------------------------------------------------------------

bool bgranalyse::askFormulaAndKell(const QString& curRhf, const QString& newRhf, const QString& curKell, const QString& newKell)
{
    bool yes = true;
    const auto ask = [&](const QString& cur, const QString& now, const char* head, const char* label, const char* tail,
                         const char* title) {
        // An empty current value has nothing to be replaced, and an equal one changes nothing, so
        // neither needs a question.
        if (rtrim(cur).isEmpty() || rtrim(cur) == rtrim(now)) return;
        const QString l = QString::fromUtf8(label);
        const QString text = QString::fromUtf8(head) + CRLF + l + QStringLiteral(" aktuell: ") + CRLF + cur + CRLF + l +
                             QStringLiteral(" jetzt eingegeben: ") + CRLF + now + CRLF + QString::fromUtf8(tail) + CRLF;
        // A single No is enough to turn the answer for the whole store to false; formula and Kell
        // are not saved separately.
        if (platform::MsgBox(text, platform::vbYesNo | platform::vbQuestion, QString::fromLatin1(title)) == platform::vbNo) yes = false;
    };
    // Both are asked, as each answer stands for its own part.
    ask(curRhf, newRhf, "Rh-Formel ist unterschiedlich zur aktuell gültigen für den Patienten !!", "Rh-Formel",
        "Wollen Sie das neue Ergebnis speichern und zur nun gültigen Rh-Formel erklären ?", "RH-FORMEL");
    ask(curKell, newKell, "Kell ist unterschiedlich zum aktuell gültigen für den Patienten !!", "Kell",
        "Wollen Sie das neue Ergebnis speichern und zum nun gültigen Kell erklären ?", "KELL");
    return yes;
}

// Serves two moments: the check before the questions and the refusal from the storing unit, where
// the groups may have changed in between. A missing master gets its own text, since there is no
// second group to show beside the request's.
void frmBgranalyse::showRhFormelGroupsDiffer(const mod_rhformel::RhFormelGroups& g)
{
    if (g.master.isEmpty()) {
        platform::MsgBox(QStringLiteral("Für den Patienten ist keine Blutgruppe gespeichert, das Ergebnis wird NICHT gespeichert !"),
                         platform::vbCritical, QStringLiteral("RH-FORMEL"));
        return;
    }
    const QString master = g.master;
    platform::MsgBox(QStringLiteral("Die Blutgruppe der Rh-Formel-Anforderung (") + g.request +
                         QStringLiteral(") stimmt nicht mit der Blutgruppe im Patientenstamm (") + master +
                         QStringLiteral(") überein, das Ergebnis wird NICHT gespeichert !"),
                     platform::vbCritical, QStringLiteral("RH-FORMEL"));
}

// Checks and asks first, without writing, then stores in one step and runs the follow-ups only if
// that step confirmed the store. The text to be stored must already be composed in sBgrKomplett
// and judged against the cells, which pbWeiter_Click does before calling.
void frmBgranalyse::rhFormulaCommit(const QString& pnr, const QString& aufnahme, const QString& dwLang)
{
    Proc p("[frmBgranalyse] Private Sub RhFormel_Eintragen()", {{"pnr", pnr}, {"aufnahme", aufnahme}});
    bool store = true;
    QString shown("");  // the master as the questions below showed it, compared again in the storing unit
    p(1, [&] {
        // The groups as they stand now, not the copies read when the patient was loaded.
        const mod_rhformel::RhFormelGroups groups = mod_rhformel::GetRhFormelGroups(pnr, aufnahme, dbBgr);
        if (!groups.agree()) {
            showRhFormelGroupsDiffer(groups);
            store = false;
            return;
        }
        // The master with a formula and Kell it holds in its rh and kell columns, as its gate compares it.
        const QString current = bloodgroup::masterAsCompared(dbBgr, pnr);
        shown = current.isNull() ? QString("") : current;
        QString abo, rh, curRhf, curKell, newRhf, newKell;
        // Stored and entered text are taken apart by the same function, so both sides of the
        // comparison are cut alike. The ABO and Rh variables are only placeholders here; the
        // second call overwrites them.
        Module7::get_bgr_rh_rhform_kell(current, abo, rh, curRhf, curKell);
        Module7::get_bgr_rh_rhform_kell(sBgrKomplett, abo, rh, newRhf, newKell);
        // A formula needs at least six characters. A shorter one is refused before the user is
        // asked to declare it the valid formula.
        if (rtrim(newRhf).size() < 6) {
            platform::MsgBox(QStringLiteral("Rh-Formel unvollständig eingegeben, das Ergebnis wird NICHT gespeichert !"),
                             platform::vbCritical, QStringLiteral(""));
            store = false;
            return;
        }
        if (const auto refusal = bloodgroup::signContradiction(sBgrKomplett)) {
            platform::MsgBox(*refusal, platform::vbCritical, QStringLiteral("RH-FORMEL"));
            store = false;
            return;
        }
        if (!bgranalyse::askFormulaAndKell(curRhf, newRhf, curKell, newKell)) store = false;
    });
    bool stored = false;
    FiledResult filed;  // the formula rows this commit confirmed and their reading: only they are validated
    if (store && !p.left()) {
        p(6, [&] {
            // The formula's analyser run is taken over in the unit that stores it.
            std::optional<CASTMWork::Take> run;
            // The analyser run is attached only if its sample belongs to this patient. A blank
            // sample number is excluded first; otherwise a blank patient number would match it.
            if (const AstmSample& s = astm[size_t(AstmSet::Rhfo)]; !trim(s.pnr).isEmpty() && trim(s.pnr) == trim(pnr)) {
                run = CASTMWork::Take{pnr, aufnahme, CASTMWork::Reading::RhFormula, {}, {}, s.kisnr, s.hemoratest, s.wannein, trim(gUserCode)};
            }
            // The master text shown to the user goes along, so the answers given above hold only
            // for the state they were given on.
            const mod_rhformel::RhFormelStore r = mod_rhformel::StoreErgRhFormel(pnr, aufnahme, sBgrKomplett, dbBgr, run, shown);
            stored = r.stored;
            filed = r.filed;
            // A refusal with its own text takes precedence. Without one, a store that did not
            // happen is explained by the groups returned with the result.
            if (!r.refusal.isEmpty()) platform::MsgBox(r.refusal, platform::vbCritical, QStringLiteral("RH-FORMEL"));
            else if (!stored) showRhFormelGroupsDiffer(r.groups);
        });
    }
    if (stored && !p.left()) {
        p(8, [&] {
            if (settings::integer("DWLANG") == 1) mod_rhformel::WriteErgDWLang(pnr, aufnahme, dwLang, dbBgr);
        });
        p(10, [&] {
            if (hasReading(vlxBgrDetail1, 0))
                Write_spec_for_hemora::write_detail(pnr, aufnahme, QStringLiteral("RHFORMEL"), QStringLiteral("Rh-Formel"),
                                                    QStringLiteral("ID"), 5, *vlxBgrDetail1, dbBgr);
        });
        p(11, [&] {
            if (settings::integer("LEISTUNG_RHFORMEL") != 1) return;
            long n = 0;
            // The quantity is the number of cells read, so five of the six cells filled book AKI/E
            // five times.
            for (int c = 0; c <= 5; ++c) n += hasReading(vlxBgrDetail1, c) ? 1 : 0;
            book(pnr, aufnahme, QStringLiteral("AKI/E"), n);
        });
        p(12, [&] {
            if (!trim(efAnmerkung->text()).isEmpty())
                Module5::write_to_anmerkung(pnr, aufnahme, trim(efAnmerkung->text()), QStringLiteral("Dat_An"), dbBgr);
            if (!trim(TInt->text()).isEmpty())
                Module5::write_to_anmerkung(pnr, aufnahme, trim(TInt->text()), QStringLiteral("IntAnm"), dbBgr);
        });
        // Validated and printed only after every step above completed.
        p.release(7, [&](const hemora::Released& r) { service(lookupServices().SetVidierung4Tabelle, "SetVidierung4Tabelle")(r, QStringLiteral("PATBGR_A"), pnr, aufnahme, filed, dbBgr); });
        // Printing needs both the mode and the switch; as a released step it also waits for the
        // store and its follow-ups.
        p.release(13, [&] {
            const short mode = settings::integer("RHFORMEL_PRINTBGRBEFUND");
            if (mode >= 1 && settings::integer("PRINTBEF_RHFO") == 1) printFinding(pnr, aufnahme, mode);
        });
        // The formula is already stored at this point, so an incomplete follow-up cannot undo it.
        // The finding is held back instead.
        if (!p.whole()) hemora::findings::holdBack(pnr, aufnahme, dbBgr, windowTitle());
    }
    // Outside the block for a successful store: the panel moves on to the next entry after a
    // refusal as well.
    p(14, [&] { naechste_eintragung(); });
}

// ---- the commit -------------------------------------------------------------------------------

void frmBgranalyse::pbWeiter_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbWeiter_Click()");
    akRequestStood_ = false;
    screeningMarked_.clear();  // set by this commit's mark only
    QString pnr, auf, dwLang, dwLangStamm, eoz;
    short rhPosNeg = 0, rhPosNegStamm = 0, codecount = 0, OK = 0;
    bool chosen = false;
    bool end = false;
    // "end" is set by a step that refuses or finishes the commit, p.left() by the Proc itself. It
    // has to be asked after each step that can stop, because a return inside a step's lambda
    // leaves only that step.
    const auto stopped = [&] { return end || p.left(); };

    p(1, [&] {
        gBefundValidateOnPrint = -1;
        sBgrKomplett.clear();  // composed for this patient below, or nothing is stored
        bConfirmsFirstReading = false;
        overwrite_ = {};
        iBefundNachKontrolle = 0;  // the findings print after a check is this commit's
    });
    p(2, [&] { platform::DoEvents(); });
    p(3, [&] {
        pnr = stPatNr->text();
        auf = trim(stAufNr->text());
    });
    p(4, [&] {
        // The Korvadoc check needs all three settings and skips admission "0001", which is also
        // exempted from the findings page and the print further down.
        if (auf == QLatin1String("0001") || settings::integer("BEFUND_LINDGAU") != 1 ||
            settings::integer("BGR_KONTROLLE_ANZ_EINGABEN") != 1 || settings::integer("CHECKKORVADOC4BGREINGABE") != 1)
            return;
        KorvadocCheck check;
        check.pnr = pnr;
        check.aufnahme = auf;
        check.caption = windowTitle();
        check.transferTail = QStringLiteral("   Soll dieser Befund ins Korvadoc übertragen werden ?");
        check.showRemarkOnJa = true;
        check.resetValidationOnDeclined = true;
        // A stop moves on to the next entry. The buttons are not locked yet at this point, so no
        // endCommit is needed; the same holds for the refusals up to the lock below.
        if (service(lookupServices().CheckKorvadoc, "CheckKorvadoc")(check, dbBgr).stop) {
            naechste_eintragung();
            end = true;
        }
    });
    if (stopped()) return;
    p(5, [&] {
        if (settings::integer("HEMORA_TESTMODUS") == 1) platform::MsgBox(QStringLiteral("Nach CheckBGRkorvadoc"));
    });
    // Comes before the physician's mark and the questions, so that nothing is marked and nobody is
    // asked about an entry that will be refused anyway.
    p(5, [&] { end = !checkResultAgainstCells(); });
    if (stopped()) return;
    p.release(6, [&](const hemora::Released& r) { screeningValidationMark(r, pnr, auf); });
    p(7, [&] { end = !checkDetailStrengths() || !checkSgpAgainstAbo() || !checkMissingScreening(); });
    if (stopped()) return;
    p(8, [&] { gBgrFirstResultDone = 0; });
    p(9, [&] {
        // Keeps a second click from starting another commit while DoEvents and the message boxes
        // let events through. In this method, endCommit gives the buttons back.
        pbWeiter->setEnabled(false);
        pbBGRAbbrechen->setEnabled(false);
        pbAKErgebnis->setEnabled(false);
    });
    p(10, [&] {
        if (settings::integer("SCREENCOPY") != 1) return;
        // Taken before the next step clears the ticks and the finding text, so the printed copy
        // shows the entry as the user confirmed it.
        const QImage shot = window()->grab().toImage();
        platform::DoEvents();
        platform::PrintImage(shot, windowTitle());
    });
    p(11, [&] {
        pbAKErgebnis->setVisible(false);
        Module2::SetHourglass(this);
        for (QCheckBox* c : Check) c->setChecked(false);
        efBefundtxt->clear();
        // Emptied because the master query further down leaves it alone when it finds no row or a
        // null group; a previous patient's group would otherwise be compared.
        sStammBgr.clear();
        // From here on the screening result is what the control shows now, and storeScreening
        // works with this value.
        sAksErg = vlxPosNegNT2->text();
    });
    p(12, [&] {
        QString group;
        if (gRhFormulaMode == -1) {
            // The formula and Kell come from this patient's controls, ABO and Rh sign from the master as
            // it stands now; the label may be empty (analyser mode) or show the request's copy of the group.
            QString master;
            mod_rhformel::GetBGRRhFoKell4RhFormel(pnr, master, dbBgr);
            group = trim(master.left(3));
            // Without a master group nothing is composed and sBgrKomplett stays empty;
            // rhFormulaCommit still runs and gives the refusal itself.
            if (group.isEmpty()) return;
        } else {
            // Two characters or fewer cannot hold ABO and sign, so "AB" alone is no choice.
            // "chosen" stays false and the step below asks for a blood group.
            if (trim(L_erg->text()).size() <= 2) return;
            group = trim(L_erg->text().left(3));
        }
        chosen = true;
        QString kel, rhform;
        // Joins the group with the C, D and E controls and Kell. The last three arguments receive
        // the Kell, the formula and the complete text that is stored.
        Module10::make_bgr(trim(vlxRhC1->value()), trim(vlxRhD_1_m1->value()), trim(vlxRhE1->value()), group, trim(sKellErg), kel,
                           rhform, sBgrKomplett);
        const int n = rtrim(rhform).size();
        if (settings::integer("DWLANG") == 1 && (n == 6 || n == 7)) dwLang = cmbDWLang->currentText();
        if (settings::integer("RHPOSNEG") == 1) {
            rhPosNeg = chkRHPosNeg->isChecked() ? -1 : 0;
            if (!checkRhClassification(rhPosNeg)) {
                endCommit(true, true, false);
                end = true;
                return;
            }
        }
        if (trim(sBgrKomplett).size() < 3) chosen = false;
    });
    if (stopped()) return;
    // What is filed is composed from the C, D and E controls and Kell, not from the label: it is
    // judged against the cells read as well, in the Rh-formula mode for the first time.
    p(12, [&] {
        if (!chosen || !cellsRefuse(sBgrKomplett)) return;
        // The refused text is removed, so that nothing later can pick it up as the composed
        // result.
        sBgrKomplett.clear();
        endCommit(true, true, true);
        end = true;
    });
    if (stopped()) return;
    // The two modes part here. Everything below, from reading the master to the first or second
    // reading logic, applies to the blood group entry only.
    if (gRhFormulaMode == -1) {
        p(13, [&] { rhFormulaCommit(pnr, auf, dwLang); });
        return;
    }
    p(14, [&] {
        if (chosen) return;
        platform::MsgBox(QStringLiteral("Sie müssen eine Blutgruppe wählen!"), platform::vbCritical);
        endCommit(true, true, true);
        end = true;
    });
    if (stopped()) return;
    p(15, [&] {
        pnr = stPatNr->text();
        auf = trim(stAufNr->text());
        // Reads the active master row. No row, or a null column, leaves the empty and zero
        // defaults standing, which the following checks treat as a patient without a stored group.
        db::Recordset rs = dbBgr.query(QStringLiteral("SELECT BGR, DWLang, RHPosNeg FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
        if (rs.isEOF()) return;
        if (!rs.field(0).isNull()) sStammBgr = trim(rs.field(0).toString());
        if (settings::integer("DWLANG") == 1 && !rs.field(1).isNull()) dwLangStamm = rs.field(1).toString();
        if (settings::integer("RHPOSNEG") == 1 && !rs.field(2).isNull()) rhPosNegStamm = static_cast<short>(rs.field(2).toInt());
    });
    p(16, [&] {
        if (checkStoredLength()) return;
        naechste_eintragung();
        endCommit(true, true, true);
        end = true;
    });
    if (stopped()) return;
    p(17, [&] {
        // Placed before any store of this commit, so that declining leaves neither a screening nor
        // a blood group behind.
        if (checkSgpOnRecord(pnr)) return;
        endCommit(true, false, false);
        end = true;
    });
    if (stopped()) return;
    p(18, [&] { LStatus->setVisible(true); });
    // The screening is filed before the blood group and in its own unit. It remains stored when a
    // later step refuses the group or the group's store fails.
    p(19, [&] { storeScreening(pnr, auf); });
    // Whose reading came first, before the step below forgets it for the findings page.
    const int firstReading = iCode1;
    p(20, [&] {
        // codecount 1 means there is a first reading to compare with. It drops to 0, together with
        // iCode1, when no first text or no first reader is known, or when no master exists
        // although the setting files first readings there.
        codecount = 1;
        if (trim(sRhFormelAnzeige).isEmpty() || iCode1 == 0 ||
            (sStammBgr.isEmpty() && settings::integer("KONS_AUSW_NACH_ERSTEINGABE") == 1)) {
            codecount = 0;
            iCode1 = 0;
        }
    });
    p(21, [&] {
        if (checkFirstReadingComplete()) return;
        endCommit(true, true, true);
        end = true;
    });
    if (stopped()) return;
    bool withdrawn = false;
    p(22, [&] {
        LStatus->setText(QStringLiteral("Blutgruppe prüfen"));
        withdrawn = compareWithMaster(pnr, auf);
    });
    // The cells go in with the reading that records them, in its unit of work; a reading compared
    // with a first one files its cells with its confirmation on the findings page. Asked before.
    const bool withCells = settings::integer("DETAIL_BEI_BLUTGRUPPE") == 1;
    bool duSearch = false;
    p(23, [&] {
        if (!withdrawn && withCells) duSearch = askDuSearch(pnr, auf);
    });
    p(23, [&] {
        if (withdrawn) return;
        // The callback captures local variables by reference and is valid only during the call
        // below. The patient number is the exception: it keeps its own trimmed copy, independent
        // of what happens to pnr during the call.
        const QString cellsPnr = trim(pnr);
        const hemora::ReadingCells cells = [&, cellsPnr](db::Database&) {
            if (withCells) fileDetailCells(cellsPnr, auf, QStringLiteral("BGR1"));
        };
        // Delivers its outcome in several places: OK, eoz, overwrite_ and gBgrFirstResultDone,
        // which the steps below read. After a withdrawal the call is skipped and OK stays 0, so
        // nothing that depends on a store runs.
        Module8::bgr_pruefung(sBgrKomplett, sStammBgr, sRhFormelAnzeige, static_cast<short>(iCode1), codecount, auf, pnr, OK,
                              efAnmerkung->text(), this, dbBgr, eoz, dwLang, dwLangStamm, rhPosNeg, rhPosNegStamm, &overwrite_, cells);
    });
    if (gBgrFirstResultDone == Module10::kFirstResultRefused) {
        // Another workstation's first reading stands (the writer said so): nothing more of this one.
        p(24, [&] {
            LStatus->setVisible(false);
            all_reset();
        });
        p(28, [&] { endCommit(true, true, true); });
        return;
    }
    const QString whose = QStringLiteral(" für Patient ") + trim(pnr) + QStringLiteral(", Aufnahme ") + trim(auf);
    if (!withdrawn && OK == 1 && p.outcome() == Proc::Completed)
    {
        // Another person's agreeing reading is confirmed by the findings page's unit: "bestätigt" is
        // said there, once it stands.
        const bool confirms = gBgrFirstResultDone != 1 && firstReading > 0;
        menus::say(confirms ? QStringLiteral("Blutgruppe ") + trim(sBgrKomplett) + whose + QStringLiteral(": Zweiteingabe auf der Befundseite")
                            : QStringLiteral("Blutgruppe ") + trim(sBgrKomplett) + QStringLiteral(" gespeichert") + whose);
        if (akRequestStood_) menus::sayToo(Module5::akRequestStandsText());
        // A first reading is no finding yet: the line says what it waits for.
        if (gBgrFirstResultDone == 1) menus::sayToo(QStringLiteral("Zweiteingabe durch eine andere Person ausstehend"));
    } else if (withdrawn || OK != 1) {
        // The refusal was said in its box; the line keeps no earlier patient's store beside it, but
        // the note of the work sheet this refusal printed again.
        menus::sayAhead(QStringLiteral("Blutgruppe") + whose + QStringLiteral(": nichts gespeichert"));
    }
    p(24, [&] {
        // The internal remark of a stored reading, unless the findings page that follows stores it.
        const bool toPage = (codecount != 0 && OK != 0) ||
                            (auf != QLatin1String("0001") && trim(setText("BGR_KONTROLLE_TEXTSEITE")).toInt() == 1);
        const QString intern = trim(TInt->text());
        // Remarks of one or two characters are not kept: "ok" is dropped, "neu" is stored.
        if (OK == 1 && intern.size() > 2 && !(toPage && findingsPageStoresReading(auf)))
            Module5::write_to_anmerkung(pnr, auf, intern, QStringLiteral("IntAnm"), dbBgr);
    });
    p(24, [&] {
        // The question was answered before the store; the request is written only now that the
        // reading has been accepted.
        if (duSearch && OK == 1) Module5::write_to_coombs_anf(trim(pnr), auf, QStringLiteral("DU_SUCH"), dbBgr);
        if (!withCells || eoz != QLatin1String("BGR1")) return;
        if (auf != QLatin1String("0001") && trim(setText("BGR_KONTROLLE_TEXTSEITE")).toInt() == 0 &&
            settings::integer("PRINTBEF_BGR") == 1 && p.whole()) {
            // A setting of 0 or less falls back to mode 2. Here the setting chooses how to print;
            // whether to print was decided by the conditions above.
            const short mode = settings::integer("BGR_KONTROLLE_DRUCK");
            printFinding(pnr, auf, mode > 0 ? mode : 2);
        }
    });
    p(25, [&] {
        if (codecount == 0 || OK == 0) return;
        // A shorter agreeing entry takes over the first reading's fuller text. If the length check
        // is switched off, "A +" confirming "A +CcDdeeK" goes to the findings page as the latter,
        // so formula and Kell are not lost.
        if (trim(sBgrKomplett).size() < trim(sRhFormelAnzeige).size()) sBgrKomplett = trim(sRhFormelAnzeige);
        iBefundNachKontrolle = 1;
        bConfirmsFirstReading = true;
        showFindingsPage();
        end = true;  // straight on to the status line and the ending
    });
    if (!end) {
        p(26, [&] {
            LStatus->setText(QStringLiteral("Reset BGR-Anforderungen"));
            // When first readings go to the master by setting, a refusal skips the print but not
            // the step after it, so the panel still changes to the findings page or the next
            // entry.
            if (OK == 1 && settings::integer("KONS_AUSW_NACH_ERSTEINGABE") == 1) {
                if (const auto refusal = Module10::firstReadingToMaster(pnr, auf, sBgrKomplett, dbBgr)) {
                    platform::MsgBox(*refusal, platform::vbCritical, windowTitle());
                    return;
                }
                const short mode = settings::integer("BEFU_DRUCK_ERSTEINGABE");
                if (mode >= 1 && p.whole()) printFinding(pnr, auf, mode);
            }
        });
        p(26, [&] {
            if (auf != QLatin1String("0001") && trim(setText("BGR_KONTROLLE_TEXTSEITE")).toInt() == 1) showFindingsPage();
            else naechste_eintragung();
        });
    }
    // Any step that failed on the way means the stored data may be incomplete, so the finding is
    // held back, also when the findings page is already open. Without a patient number there is
    // nothing to hold.
    if (!p.whole() && !pnr.isEmpty()) hemora::findings::holdBack(pnr, auf, dbBgr, windowTitle());
    p(27, [&] { LStatus->setVisible(false); });
    p(28, [&] { endCommit(true, true, true); });
}
