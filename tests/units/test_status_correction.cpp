// The status correction to issued: the date, the refusals, each status group against every table it
// touches, a failure inside a shared routine, a unit changed meanwhile on another workstation, the
// product typed after the trace, and the archive cancellation and SAP reversal of an association site.
#include "TraceFixture.h"
#include "core/MainMenu.h"
#include "core/mod_tools.h"
#include "data/LookupServices.h"

#include <QApplication>
#include <QComboBox>

namespace hemora::test {
namespace {

// Fixture for correcting a traced unit to issued through the status window. It builds on the trace
// tests' database and replaces the archive and SAP services with recorders that write into one
// list, so a test can check both what was called and in which order. The helpers lay a unit down
// either as already administered in the history or as ready in stock. A test then opens the
// window, traces the unit, changes it, and compares the unit's rows before and after. The tests
// steer the fake SAP side through last_ and failWriter_, which the recorders read when they are
// called, not when they are installed.
struct StatusCorrection : TraceTest {
    // Extends the base catalogue instead of replacing it. A column that the change starts to use
    // in either archive table has to be added here as well, or the statement naming it finds no
    // such column in the test database.
    void addTables(schema::Catalog& c) override
    {
        TraceTest::addTables(c);
        // The archive's tables, as far as a change reads and notes them.
        schema::Table reports;
        reports.name = QStringLiteral("LINDGAUKonserveVerab");
        reports.columns = {schema::text("BEFUNDID", 120), schema::text("PNR", 20), schema::text("AUFNAHME", 10), schema::text("KNR", 30),
                           schema::text("BART", 10), schema::text("VALIDSTATUS", 20)};
        c.add(reports);
        schema::Table pending;
        pending.name = QStringLiteral("LINDGAUStornoVorgemerkt");
        pending.columns = {schema::text("PNR", 20), schema::text("AUFNAHME", 10), schema::text("KNR", 30), schema::text("BART", 10),
                           schema::text("WANNEIN", 18), schema::text("WEREIN", 20), schema::text("FEHLER", 255),
                           schema::col("ERNEUERT", schema::Type::Long), schema::col("BEFUNDIDS", schema::Type::Memo)};
        c.add(pending);
    }
    void SetUp() override
    {
        TraceTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so the derived one has
        // to ask for itself before it goes on.
        if (IsSkipped()) return;
        // The hooks below are shared beyond this object, so the previous set is kept for TearDown
        // to put back.
        saved_ = lookupServices();
        sap_.clear();
        // Records patient, admission, number and product without separators: P1, admission 1,
        // CASE-0 and EK give "Storno P11CASE-0EK". The expected strings in the tests are built the
        // same way.
        lookupServices().StornoKonsVerab = [this](const QString& pnr, const QString& auf, const QString& knr, const QString& bart,
                                                  db::Database&) { sap_ << QStringLiteral("Storno ") + pnr + auf + knr + bart; };
        // Answers with the movement kind a test has stored for this number, or "-" when it stored
        // none, so a test that leaves last_ empty describes a unit without a known booking.
        lookupServices().GetLetzteBewegungsart = [this](const QString& knr, const QString&, db::Database&) {
            return last_.value(knr, QStringLiteral("-"));
        };
        // Builds one recorder per booking kind. The inner function copies the pointer to the kind,
        // which is a string literal and therefore outlives SetUp. The seven values are joined with
        // "|" in parameter order, so a swapped or untrimmed argument shows up in the comparison.
        const auto writer = [this](const char* kind) {
            return [this, kind](const QString& bart, const QString& knr, const QString& ls, const QString& inst, const QString& bgr,
                                const QString& konto, const QString& kis, db::Database&) {
                // Throws before anything is recorded, so a failed booking leaves no trace in sap_
                // and an empty list proves that nothing got through.
                if (failWriter_) throw HemoraError(err::InternalError, QStringLiteral("SAP kaputt"));
                sap_ << QString::fromLatin1(kind) + QLatin1Char(' ') + QStringList{bart, knr, ls, inst, bgr, konto, kis}.join(QLatin1Char('|'));
            };
        };
        lookupServices().Write2SAPMAT_SWAIA = writer("SWAIA");
        lookupServices().Write2SAPMAT_SWAIC = writer("SWAIC");
        // Fills the case number through its reference parameter and leaves the other two outputs
        // alone. KIS77 is what the expected bookings carry as their last part.
        lookupServices().ReadPatDat = [](const QString&, const QString&, QString& kisnr, QString&, QString&, db::Database&) {
            kisnr = QStringLiteral("KIS77");
        };
    }
    void TearDown() override
    {
        // The hooks capture this fixture, and some tests install ones that refer to their own
        // local variables, so they have to be replaced before a later test could call them.
        lookupServices() = saved_;
        TraceTest::TearDown();
    }

    // An administered unit as the recording's closing leaves it: in the history, with its
    // administration record, remark and closed issue movement.
    void administered(const QString& knr, const QString& stat = QStringLiteral("VER"), const QString& bart = QStringLiteral("EK"))
    {
        historyUnit(knr, bart, stat, QStringLiteral("P1"));
        // The delivery note is stored with blanks around it on purpose: the unit restored to stock
        // must keep " LS9 " as it was, while the SAP booking is expected to carry the trimmed
        // "LS9".
        db().execute(QStringLiteral("UPDATE ban1old SET LIEFERSCHEIN_NR = ' LS9 ', status = 'X' WHERE knr = ?"), {knr});
        // The issue movement already carries its AUSGABE mark but is no longer current. The second
        // movement, O-, was never an issue and is older; it is there to show that the correction
        // revives the traced movement and leaves its neighbour ended.
        move(QStringLiteral("M-") + knr, knr, bart, QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"), 0,
             QStringLiteral("AUSGABE709:00:00"));
        move(QStringLiteral("O-") + knr, knr, bart, QStringLiteral("P1"), QStringLiteral("2026.02.0109:00:00"), 0);
        row("verabr_k", {"intkranal", "knr", "bart", "aufnahme", "pnr", "st_verni", "aktiv", "indikation"},
            {QStringLiteral("V-") + knr, knr, bart, QStringLiteral("1"), QStringLiteral("P1"), -1, -1, QStringLiteral("Anämie")});
        row("verabanm", {"intkranal", "knr", "bart", "aufnahme", "pnr", "anm"},
            {QStringLiteral("A-") + knr, knr, bart, QStringLiteral("1"), QStringLiteral("P1"), QStringLiteral("gut vertragen")});
    }
    // Lays down a unit that is still in stock with status BER, a movement without an issue mark
    // and an active assignment to P1. With retest set, a ktstbef row marks a retest as due, which
    // decides whether the assignment survives the issue. The expiry of 20.04.2026 lies after the
    // issue dates used in this file, so expiry plays no part unless a test overwrites it.
    void ready(const QString& knr, bool retest)
    {
        unit(knr, QStringLiteral("EK"), QStringLiteral("BER"), "A +", "2026.04.20", "P1", "1");
        move(QStringLiteral("M-") + knr, knr, QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
        row("konszu", {"knr", "bart", "pnr", "aufnahme", "stat", "aktiv"},
            {knr, QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("BER"), -1});
        if (retest)
            row("ktstbef", {"PNR", "AUFNAHME", "KNR", "BART", "NACHTEST"}, {QStringLiteral("P1"), QStringLiteral("1"), knr, QStringLiteral("EK"), -1});
    }
    // Every row of the unit in the tables the correction touches.
    QStringList state(const QString& knr)
    {
        QStringList out;
        const auto all = [&](const char* table, const char* cols) {
            for (const QString& r : dbColumn(QStringLiteral("SELECT ") + QString::fromLatin1(cols) + QStringLiteral(" FROM ") +
                                                 QString::fromLatin1(table) + QStringLiteral(" WHERE knr = ? ORDER BY 1"),
                                             {knr}))
                out << QString::fromLatin1(table) + QLatin1Char(':') + r;
        };
        // COALESCE matters here because joining text with NULL yields NULL in standard SQL, and
        // one empty column would hide the whole row.
        all("blutban1", "COALESCE(stat, '') || '|' || AKTIV || '|' || COALESCE(LIEFERSCHEIN_NR, '') || '|' || COALESCE(status, '')");
        all("ban1old", "COALESCE(stat, '') || '|' || AKTIV");
        all("verabr_k", "bart || '|' || aktiv || '|' || st_verni");
        all("verabanm", "bart || '|' || anm");
        all("konsbew", "INTKRANAL || '|' || aktiv || '|' || COALESCE(ausdatum, '') || '|' || COALESCE(ausdat, '') || '|' || COALESCE(vonwo, '')");
        all("konszu", "pnr || '|' || stat");
        return out;
    }
    // One box: why, then that nothing was changed ("text | title" of the reason's box).
    void expectRefused(const QString& why)
    {
        const qsizetype bar = why.lastIndexOf(QStringLiteral(" | "));
        EXPECT_EQ(shownTexts(), QStringList{why.left(bar) + QStringLiteral("\r\nDie Änderung wurde NICHT durchgeführt.") + why.mid(bar)});
    }

    // The site check's rules on where a unit is and whether an issued one carries its booking.
    QStringList sitecheck()
    {
        QStringList out;
        out << dbColumn(QStringLiteral("SELECT b.KNR FROM blutban1 b WHERE b.AKTIV = -1 AND b.stat = 'AUS' AND NOT EXISTS (SELECT 1 FROM konsbew m "
                                       "WHERE m.knr = b.KNR AND m.bart = b.bart AND m.aktiv = -1 AND m.vonwo LIKE 'AUSGABE%')"));
        out << dbColumn(QStringLiteral("SELECT b.KNR FROM blutban1 b WHERE b.AKTIV = -1 AND EXISTS (SELECT 1 FROM ban1old o WHERE o.KNR = b.KNR "
                                       "AND o.bart = b.bart AND o.AKTIV = -1 AND o.stat = b.stat)"));
        out << dbColumn(QStringLiteral("SELECT KNR FROM blutban1 WHERE AKTIV = -1 GROUP BY KNR, bart HAVING COUNT(*) > 1"));
        return out;
    }

    LookupServices saved_;
    // Bookings and archive cancellations share this list so that their order can be compared.
    QStringList sap_;
    QMap<QString, QString> last_;
    bool failWriter_ = false;
};

TEST_P(StatusCorrection, TheIssueDateIsARealDayTypedAsDdMmYyyy)
{
    // Checked directly on the validator, since typing them in the window would really change the
    // unit. 2024 is a leap year by the rule of four, and 2000 is one because it divides by 400;
    // 1900, among the refused dates below, divides by 100 but not by 400.
    for (const char* good : {"29.02.2024", "29.02.2000"}) EXPECT_TRUE(mod_tools::validate_ddmmyyyy(QString::fromLatin1(good))) << good;
    administered(QStringLiteral("VER001"));
    openStatus();
    trace(QStringLiteral("VER001"));
    ASSERT_TRUE(changeOffered());
    const QStringList before = state(QStringLiteral("VER001"));
    // Choosing "AUS" brings the date's row, and nothing of the window moves for it.
    QApplication::processEvents();
    // Taken after the events have been processed, so the layout has settled and a later difference
    // can only come from the choice.
    const QRect edit = sw("pbEdit")->geometry(), box = sw("cmbNewState")->geometry();
    auto* choice = sw<QComboBox>("cmbNewState");
    choice->setCurrentIndex(choice->findText(QStringLiteral("AUS")));
    QApplication::processEvents();
    // isHidden reports whether the widget itself was hidden, so the check does not depend on the
    // window being on screen.
    EXPECT_FALSE(sw("txtAusDat")->isHidden());
    EXPECT_EQ(sw("pbEdit")->geometry(), edit);
    EXPECT_EQ(sw("cmbNewState")->geometry(), box);
    choice->setCurrentIndex(-1);
    // Pressed with nothing chosen: nothing happens and nothing is shown.
    sw<QPushButton>("pbEdit")->click();
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_TRUE(sw("pbEdit")->isEnabled());

    struct Case {
        const char* typed;
        const char* shown;  // the box after typing
    };
    // Days and months out of range, days their month does not have, parts without leading zeros,
    // and years on both sides of the accepted range. In the last entry the letter is dropped and
    // seven digits remain, too few for the points to be filled in, so the box shows "0102202".
    const Case refused[] = {{"31.04.2023", "31.04.2023"}, {"29.02.2023", "29.02.2023"}, {"29.02.1900", "29.02.1900"},
                            {"1.2.2024", "1.2.2024"},     {"00.01.2024", "00.01.2024"}, {"15.13.2024", "15.13.2024"},
                            {"01.01.0999", "01.01.0999"}, {"01.01.3000", "01.01.3000"}, {"", ""},
                            {"0102202x", "0102202"}};
    for (const Case& c : refused) {
        // Without this the boxes of the previous round would still be in the list, and the
        // comparison with exactly one box would fail.
        platform::script::clearShown();
        change(QString::fromLatin1(c.typed));
        EXPECT_EQ(sw<QLineEdit>("txtAusDat")->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Falsches Datumsformat !! | Ändern Konservenstatus")}) << c.typed;
        EXPECT_EQ(dialogs().value(0).buttons, platform::vbCritical);
        EXPECT_TRUE(sw("pbEdit")->isEnabled());
        // A widget has focus only while its window is active, which a test run cannot guarantee,
        // so the focus is checked only when it can be.
        EXPECT_TRUE(sw("txtAusDat")->hasFocus() || !win_->isActiveWindow());
    }
    // Compared once after all ten refusals, which is enough because a change made by any of them
    // would still be visible.
    EXPECT_EQ(state(QStringLiteral("VER001")), before);

    // Eight digits become the date at the eighth; letters never reach the box.
    sw<QLineEdit>("txtAusDat")->clear();
    // Of the eleven keys, eight are digits: 0, 1, 0, 2, 2, 0, 2, 4. The points appear without
    // having been typed.
    QTest::keyClicks(sw<QLineEdit>("txtAusDat"), QStringLiteral("0a1b0220x24"));
    EXPECT_EQ(sw<QLineEdit>("txtAusDat")->text(), QStringLiteral("01.02.2024"));

}

TEST_P(StatusCorrection, AnAdministeredUnitComesBackFromTheHistoryWhole)
{
    for (const char* stat : {"VER", "VRN", "UBK", "WTG", "ABG"}) {
        const QString knr = QStringLiteral("UNIT-") + QString::fromLatin1(stat);
        administered(knr, QString::fromLatin1(stat));
        // Read before the change, because the history row is gone afterwards. The same columns in
        // the same order are read from the stock table below; a column that has to survive the
        // move is covered only if it is named in both queries.
        const QStringList historyRow = dbColumn(QStringLiteral("SELECT INTB1OLD || KNR || Pnr || AUFNAHME || BGR || ABLDATUM || abldat || "
                                                               "WEREIN || WANNEIN || bart || instnr || LIEFERSCHEIN_NR || status FROM ban1old WHERE knr = ?"),
                                                {knr});
        openStatus();
        trace(knr);
        platform::script::clearShown();
        // Typed without points here, while the result message and the movement show 01.04.2026.
        // Other tests type the points themselves, so both forms of entry are exercised.
        change(QStringLiteral("01042026"));
        SCOPED_TRACE(stat);
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Änderung erfolgreich durchgeführt | Änderung Konservenstatus")});
        EXPECT_EQ(dialogs().value(0).buttons, platform::vbInformation);
        EXPECT_EQ(menus::said(), QStringLiteral("Konserve ") + knr + QStringLiteral(" EK auf Status AUS gesetzt, Ausgabedatum 01.04.2026, Patient P1 Aufnahme 1"));
        // There is no ban1old entry, so the history row has gone. The administration record is
        // ended and loses its flag, and record and remark get "---" as product, while the remark's
        // text is kept. The traced movement is current again with the issue date in both its
        // forms, DD.MM.YYYY and YYYY.MM.DD, and keeps its original AUSGABE mark. The older
        // movement is untouched.
        EXPECT_EQ(state(knr), (QStringList{"blutban1:AUS|-1| LS9 |X", "verabr_k:---|0|0", "verabanm:---|gut vertragen",
                                           "konsbew:M-" + knr + "|-1|01.04.2026|2026.04.01|AUSGABE709:00:00",
                                           "konsbew:O-" + knr + "|0|||"}));
        // Every column as the history held it, the status apart.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTB1OLD || KNR || Pnr || AUFNAHME || BGR || ABLDATUM || abldat || WEREIN || WANNEIN || "
                                          "bart || instnr || LIEFERSCHEIN_NR || status FROM blutban1 WHERE knr = ?"),
                           {knr}),
                  historyRow);
        // Done: the result is gone and a further change needs a new trace.
        EXPECT_FALSE(changeOffered());
        EXPECT_TRUE(label("Label6").isEmpty());
        EXPECT_TRUE(sw("pbEdit")->isEnabled());
        // This test does not switch BEFUND_LINDGAU on, and none of the recorders is called.
        EXPECT_TRUE(sap_.isEmpty());
    }
    // Run after the loop, so it covers all five restored units at once.
    EXPECT_EQ(sitecheck(), QStringList());
}

// Put back to issued, the unit stands issued on the traced movement alone: a movement of another
// patient still current (left by a booking that never ended it) ends, as at the issue.
TEST_P(StatusCorrection, PutBackToIssuedTheUnitIsIssuedOnTheTracedMovementAlone)
{
    administered(QStringLiteral("VER003"));
    // This movement also carries an AUSGABE mark and is current. The site check looks at the mark
    // and not at the patient, so it would accept this row in place of the traced one; that is why
    // the movements are compared by name below.
    move(QStringLiteral("S-VER003"), QStringLiteral("VER003"), QStringLiteral("EK"), QStringLiteral("P2"), QStringLiteral("2026.03.1509:00:00"), -1,
         QStringLiteral("AUSGABE709:00:00"));
    openStatus();
    trace(QStringLiteral("VER003"));
    change(QStringLiteral("01042026"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTKRANAL || '|' || aktiv FROM konsbew WHERE knr = 'VER003' ORDER BY 1")),
              (QStringList{"M-VER003|-1", "O-VER003|0", "S-VER003|0"}));
    EXPECT_EQ(sitecheck(), QStringList());
}

TEST_P(StatusCorrection, AnAdministeredUnitStillInStockChangesThereAndTheHistoryStays)
{
    // An older history row of the same number (received once before) is no part of this admission's unit.
    historyUnit(QStringLiteral("VER002"), QStringLiteral("EK"), QStringLiteral("RET"), QString(""), QString(""));
    unit(QStringLiteral("VER002"), QStringLiteral("EK"), QStringLiteral("VER"), "A +", "2026.04.20", "P1", "1");
    move(QStringLiteral("M-VER002"), QStringLiteral("VER002"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"), 0,
         QStringLiteral("AUSGABE709:00:00"));
    openStatus();
    trace(QStringLiteral("VER002"));
    change(QStringLiteral("01.04.2026"));
    // The stock row is changed where it stands, and the RET row keeps its status and stays
    // current. No administration lines appear, since this unit was given none.
    EXPECT_EQ(state(QStringLiteral("VER002")), (QStringList{"blutban1:AUS|-1||", "ban1old:RET|-1",
                                                            "konsbew:M-VER002|-1|01.04.2026|2026.04.01|AUSGABE709:00:00"}));
}

TEST_P(StatusCorrection, AReadyUnitIsIssuedWithItsIssueBookingAndLosesItsAssignmentUnlessARetestIsDue)
{
    for (bool retest : {false, true}) {
        const QString knr = retest ? QStringLiteral("BER-RT") : QStringLiteral("BER-OK");
        ready(knr, retest);
        openStatus();
        trace(knr);
        change(QStringLiteral("02.04.2026"));
        SCOPED_TRACE(retest);
        // The movement laid down by ready() has no issue mark, so the one expected here is written
        // by the change itself. For an administered unit the mark from the original issue is kept
        // instead.
        QStringList expected{"blutban1:AUS|-1||", "konsbew:M-" + knr + "|-1|02.04.2026|2026.04.02|AUSGABE1210:15:00"};
        // With a retest due, the assignment to P1 stays as it was. Without one the row must be
        // gone, and since the whole list is compared, a leftover row fails the test.
        if (retest) expected << QStringLiteral("konszu:P1|BER");
        EXPECT_EQ(state(knr), expected);
    }
    // Counted as issued at once: the site check finds no issued unit without its booking.
    EXPECT_EQ(sitecheck(), QStringList());
}

TEST_P(StatusCorrection, AnExpiredReadyUnitIsNeverPutToIssued)
{
    struct Case {
        const char *knr, *abldat, *issued;
        bool done;
    };
    // Today is 31.03.2026; a unit is usable on its expiry day, on the day of the correction and on
    // the issue day it records.
    const Case cases[] = {{"BER-ALT", "2026.03.20", "31.03.2026", false},
                          {"BER-HEUTE", "2026.03.31", "31.03.2026", true},
                          {"BER-SPAETER", "2026.04.01", "02.04.2026", false},
                          {"BER-OHNE", "", "31.03.2026", false}};
    // BER-HEUTE expires on the day it is issued and passes. BER-SPAETER expires on 01.04., a day
    // after today, but is to be recorded as issued on 02.04., so it is refused although it is
    // still usable today. A missing expiry date counts as a refusal and not as unlimited.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knr);
        const QString knr = QString::fromLatin1(c.knr);
        ready(knr, false);
        // Replaces the later expiry date that ready() gives each unit.
        db().execute(QStringLiteral("UPDATE blutban1 SET abldat = ? WHERE knr = ?"), {QString::fromLatin1(c.abldat), knr});
        const QStringList before = state(knr);
        openStatus();
        trace(knr);
        platform::script::clearShown();
        change(QString::fromLatin1(c.issued));
        if (c.done) {
            EXPECT_EQ(state(knr).value(0), "blutban1:AUS|-1||");
            continue;
        }
        // The message shows the date the German way, so 2026.03.20 is expected as 20.03.2026. An
        // empty date is expected as the word "fehlt".
        const QString shown = *c.abldat ? QDate::fromString(QString::fromLatin1(c.abldat), QStringLiteral("yyyy.MM.dd")).toString(QStringLiteral("dd.MM.yyyy"))
                                        : QStringLiteral("fehlt");
        expectRefused({QStringLiteral("Die Konserve ") + knr + QStringLiteral(" EK ist abgelaufen (Ablaufdatum ") + shown +
                       QStringLiteral(") und wurde nicht ausgegeben. | Ändern Konservenstatus")});
        EXPECT_EQ(state(knr), before);
    }
}

// A ready unit put to issued passes the issue gate: a group her stored group forbids (the A unit
// crossmatched from a mistyped "A +", her group since corrected to "0 +") and a crossmatch lapsed
// on 27.03. are refused, nothing changed.
TEST_P(StatusCorrection, AReadyUnitHerStoredGroupForbidsOrWhoseCrossmatchLapsedIsNeverPutToIssued)
{
    // Other tests issue ready units without any kr_anal row; here the flag is set for EK, and the
    // crossmatch is part of what the change checks.
    db().execute(QStringLiteral("UPDATE blutart SET KR_TEST = -1 WHERE blutart = 'EK'"));
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = 'P1'"));
    // The issue date has a default, so the rows that leave it out are issued on 31.03.2026.
    struct Case {
        const char *knr, *bgr, *aladat, *refusal;
        const char* issued = "31.03.2026";
    };
    // A bag given on 29.03. is judged on that day, never on today's.
    const Case cases[] = {
        {"BER-GRUPPE", "A +", "2026.04.03", "Die Konserve BER-GRUPPE EK (A +) passt nicht zur Blutgruppe 0 + des Patienten P1 und wurde nicht ausgegeben."},
        {"BER-KP", "0 +", "2026.03.27",
         "Die Kreuzprobe der Konserve BER-KP EK für den Patienten P1 (Aufnahme 1) ist seit 27.03.2026 abgelaufen, bitte erneut kreuzen."},
        {"BER-GUT", "0 +", "2026.03.31", nullptr},
        {"BER-GEGEBEN", "0 +", "2026.03.30", nullptr, "29.03.2026"},
        {"BER-VORHER", "0 +", "2026.03.30",
         "Die Konserve BER-VORHER EK hat für den Patienten P1 (Aufnahme 1) keine verträgliche Kreuzprobe und wurde nicht ausgegeben.",
         "22.03.2026"},
    };
    // BER-GUT passes on the last day of its crossmatch, 31.03. BER-GEGEBEN passes although its
    // crossmatch ended on 30.03., because it was given on 29.03. BER-VORHER is to be issued on
    // 22.03., a day before the crossmatch of 23.03. was made, so none counts yet. BER-GRUPPE has a
    // crossmatch running to 03.04., which leaves its group as the only ground for refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knr);
        const QString knr = QString::fromLatin1(c.knr);
        ready(knr, false);
        db().execute(QStringLiteral("UPDATE blutban1 SET bgr = ? WHERE knr = ?"), {QString::fromLatin1(c.bgr), knr});
        db().execute(QStringLiteral("UPDATE konsbew SET aladat = ? WHERE knr = ?"), {QString::fromLatin1(c.aladat), knr});
        // Each unit gets a crossmatch with the result JA, so the refusals come from the dates or
        // the group and not from a missing or failed test.
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "wannein", "aktiv"},
            {QStringLiteral("K-") + knr, QStringLiteral("P1"), QStringLiteral("1"), knr, QStringLiteral("EK"), QStringLiteral("JA"),
             QStringLiteral("2026.03.2309:00:00"), -1});
        const QStringList before = state(knr);
        openStatus();
        trace(knr);
        platform::script::clearShown();
        change(QString::fromLatin1(c.issued));
        if (!c.refusal) {
            EXPECT_EQ(state(knr).value(0), "blutban1:AUS|-1||");
            continue;
        }
        // The refusals contain umlauts and are stored as UTF-8, so fromLatin1, which suffices for
        // the plain texts elsewhere, would garble them.
        expectRefused({QString::fromUtf8(c.refusal) + QStringLiteral(" | Ändern Konservenstatus")});
        EXPECT_EQ(state(knr), before);
    }
}

// One unit crossmatched for P1 and P6: put to issued for P1 through the correction, it is taken from
// P6 as the issue takes it, her request getting the unit back.
TEST_P(StatusCorrection, PutToIssuedForOneTheUnitLeavesTheOtherPatientsItWasCrossmatchedFor)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    ready(QStringLiteral("BER-MEHR"), false);
    // The second assignment of the same unit; the first, for P1, comes from ready().
    row("konszu", {"knr", "bart", "pnr", "aufnahme", "stat", "aktiv"},
        {QStringLiteral("BER-MEHR"), QStringLiteral("EK"), QStringLiteral("P6"), QStringLiteral("1"), QStringLiteral("BER"), -1});
    // The request of P6 is for two units with none left open. Taking the unit away must raise the
    // rest from 0 to 1.
    row("Patkr_a", {"pnr", "Aufnahme", "BART", "Kanz", "K_rest", "aktiv"}, {QStringLiteral("P6"), QStringLiteral("1"), QStringLiteral("EK"), 2, 0, -1});
    openStatus();
    trace(QStringLiteral("BER-MEHR"));
    change(QStringLiteral("31.03.2026"));
    EXPECT_EQ(state(QStringLiteral("BER-MEHR")).value(0), "blutban1:AUS|-1||");
    // Both rows have to go: the one of P1 because the unit is issued with no retest due, the one
    // of P6 because the unit is no longer available to her.
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'BER-MEHR'")), 0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT K_rest FROM Patkr_a WHERE pnr = 'P6'")), QStringList{"1"});
}

TEST_P(StatusCorrection, AFailureInsideASharedRoutineUndoesTheWholeChange)
{
    administered(QStringLiteral("VER003"));
    ready(QStringLiteral("BER003"), false);
    // Both answers to the error box must end the same way. Since each failed change leaves its
    // unit as it was, the same two units serve all four rounds.
    for (int choice : {1, 2}) {
        for (const char* knr : {"VER003", "BER003"}) {
            const QStringList before = state(QString::fromLatin1(knr));
            openStatus();
            trace(QString::fromLatin1(knr));
            platform::script::clearShown();
            // The answer and the failing step are set after the trace, so the failure strikes
            // during the change and not while the unit is being looked up.
            ErrDesk::instance().scriptChoices({choice});
            Proc::failStepForTest(QStringLiteral("Update_KONSBEW_AusDat_BY_PNR_AUFNAHME_ETC"), 1);
            change(QStringLiteral("01.04.2026"));
            SCOPED_TRACE((QString::number(choice) + QString::fromLatin1(knr)).toStdString());
            EXPECT_EQ(state(QString::fromLatin1(knr)), before);
            expectRefused(QStringLiteral("Die Konserve ") + QString::fromLatin1(knr) + QStringLiteral(" EK konnte wegen eines Fehlers nicht geändert werden. | Ändern Konservenstatus"));
            // The window keeps the unit, and the user may press again.
            EXPECT_TRUE(changeOffered());
        }
    }
    // The assignment's deletion failing at its last step: the unit is not issued either.
    openStatus();
    trace(QStringLiteral("BER003"));
    ErrDesk::instance().scriptChoices({1});
    // A different routine fails this time, at its second step. BER003 can be used again because
    // the rounds above left it ready.
    Proc::failStepForTest(QStringLiteral("delete_konszu_select"), 2);
    const QStringList before = state(QStringLiteral("BER003"));
    change(QStringLiteral("01.04.2026"));
    EXPECT_EQ(state(QStringLiteral("BER003")), before);
}

TEST_P(StatusCorrection, TheChangeActsOnTheTracedUnitWhateverProductIsTypedAfterwards)
{
    administered(QStringLiteral("SAME01"));
    // The same number of another product, issued to nobody.
    unit(QStringLiteral("SAME01"), QStringLiteral("TK"), QStringLiteral("VER"), "A +", "2026.04.20", "P1", "1");
    openStatus();
    trace(QStringLiteral("SAME01"));
    // Only the text of the product box changes; no new trace is made. A change that read the box
    // again would act on the TK unit, which is in stock with a status that can be corrected.
    sw<QComboBox>("Combo1")->setEditText(QStringLiteral("TK"));
    change(QStringLiteral("01.04.2026"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || stat FROM blutban1 WHERE knr = 'SAME01' ORDER BY bart")), (QStringList{"EKAUS", "TKVER"}));
    // The EK unit's history row was the only one, so an empty table shows that the row moved to
    // stock and was not copied.
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
}

TEST_P(StatusCorrection, AUnitChangedOnAnotherWorkstationSinceTheTraceIsNotChanged)
{
    ready(QStringLiteral("RACE01"), false);
    ready(QStringLiteral("RACE02"), false);
    administered(QStringLiteral("RACE03"));
    openStatus();
    // A second connection to the same database stands in for the other workstation, so its changes
    // reach the window's data without the window knowing of them.
    db::Database other = openAnother();
    struct Case {
        const char* knr;
        const char* meanwhile;
        const char* message;
    };
    const Case cases[] = {
        // Issued at the counter meanwhile.
        {"RACE01", "UPDATE blutban1 SET stat = 'AUS' WHERE knr = 'RACE01'", "Die Konserve RACE01 EK wurde seit der Suche an einem anderen Arbeitsplatz geändert, bitte neu suchen."},
        // Its movement row gone.
        {"RACE02", "DELETE FROM konsbew WHERE knr = 'RACE02'", "Die Konservenbewegung der Konserve RACE02 EK gibt es nicht mehr, bitte neu suchen."},
        // Put back already by another workstation.
        {"RACE03", "DELETE FROM ban1old WHERE knr = 'RACE03' AND aktiv = -1", "Die Konserve RACE03 EK wurde seit der Suche an einem anderen Arbeitsplatz geändert, bitte neu suchen."},
    };
    for (const Case& c : cases) {
        trace(QString::fromLatin1(c.knr));
        ASSERT_TRUE(changeOffered()) << c.knr;
        // Runs between the trace and the press, which is the gap the change has to notice. The
        // state is read after it, so the comparison expects the other workstation's work to remain
        // and nothing to be added to it.
        other.execute(QString::fromLatin1(c.meanwhile));
        const QStringList before = state(QString::fromLatin1(c.knr));
        platform::script::clearShown();
        change(QStringLiteral("01.04.2026"));
        EXPECT_EQ(state(QString::fromLatin1(c.knr)), before) << c.knr;
        expectRefused({QString::fromUtf8(c.message) + QStringLiteral(" | Ändern Konservenstatus")});
    }
}

TEST_P(StatusCorrection, AnAssociationSiteCancelsTheArchivedReportAndReversesTheSapBookingAfterTheCommit)
{
    // This setting makes the change call the archive and SAP; the last part of the test sets it to
    // 0 and expects silence.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    product("EBT", "Eigenblut T", 42, 4, "EBT1", 0, 0);
    // The account for the station CHIR, which turns up as K4711 in the expected bookings.
    row("konten", {"stat", "konto", "aktiv"}, {QStringLiteral("CHIR"), QStringLiteral("K4711"), -1});
    struct Case {
        const char* stat;
        const char* bart;
        const char* last;
        const char* booking;  // nullptr: none
    };
    // A reversal is expected only if the status, the product and the last booking all fit: VER
    // reverses a WAIA, VRN and UBK reverse a WAIC. A last booking of SWAIA is already a reversal,
    // and "-" means there is none, so neither is booked again. The EBT product and the statuses
    // WTG, ABG, BER and BEE get no booking even with a fitting last movement.
    const Case cases[] = {
        {"VER", "EK", "WAIA", "SWAIA EK|CASE-0|LS9|100|A +|K4711|KIS77"}, {"VER", "EK", "SWAIA", nullptr}, {"VER", "EK", "-", nullptr},
        {"VRN", "EK", "WAIC", "SWAIC EK|CASE-3|LS9|100|A +|K4711|KIS77"}, {"UBK", "EK", "WAIC", "SWAIC EK|CASE-4|LS9|100|A +|K4711|KIS77"},
        {"VER", "EBT", "WAIA", nullptr},  {"WTG", "EK", "WAIA", nullptr},  {"ABG", "EK", "WAIC", nullptr},
        {"BER", "EK", "WAIA", nullptr},   {"BEE", "EK", "WAIA", nullptr},
    };
    // The counter forms the unit numbers, and the expected bookings name CASE-0, CASE-3 and
    // CASE-4. Inserting or reordering a row above therefore means adjusting those strings.
    int n = 0;
    for (const Case& c : cases) {
        const QString knr = QStringLiteral("CASE-%1").arg(n++);
        // BER and BEE are units still in stock. ready() creates them as BER, so the status is set
        // afterwards, together with the padded delivery note that administered() would have
        // supplied.
        if (QByteArray(c.stat).startsWith("BE")) {
            ready(knr, false);
            db().execute(QStringLiteral("UPDATE blutban1 SET stat = ?, LIEFERSCHEIN_NR = ' LS9 ' WHERE knr = ?"), {QString::fromLatin1(c.stat), knr});
        } else {
            administered(knr, QString::fromLatin1(c.stat), QString::fromLatin1(c.bart));
        }
        last_[knr] = QString::fromLatin1(c.last);
        sap_.clear();
        openStatus();
        trace(knr, QString::fromLatin1(c.bart));
        platform::script::clearShown();
        change(QStringLiteral("01.04.2026"));
        // The reversal is booked in the change's unit of work; the archive is tried after it.
        QStringList expected;
        if (c.booking) expected << QString::fromLatin1(c.booking);
        // The cancellation is expected in all ten cases, whether or not there is a booking to
        // reverse, and it comes last.
        expected << QStringLiteral("Storno P11") + knr + QString::fromLatin1(c.bart);
        EXPECT_EQ(sap_, expected) << knr.toStdString() << " " << c.stat;
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Änderung erfolgreich durchgeführt | Änderung Konservenstatus")});
    }

    // A reversal that cannot be booked undoes the change whole: no unit issued again whose
    // consumption still stands.
    administered(QStringLiteral("FAIL01"));
    // With this last booking a VER unit owes a reversal, so the failing writer is really reached.
    last_[QStringLiteral("FAIL01")] = QStringLiteral("WAIA");
    failWriter_ = true;
    sap_.clear();
    openStatus();
    trace(QStringLiteral("FAIL01"));
    platform::script::clearShown();
    change(QStringLiteral("01.04.2026"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM ban1old WHERE knr = 'FAIL01' AND aktiv = -1")), QStringList{"VER"});
    EXPECT_TRUE(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = 'FAIL01'")).isEmpty());
    // Empty on both counts: the booking threw before it was recorded, and the archive is not asked
    // to cancel a report for a change that was undone.
    EXPECT_TRUE(sap_.isEmpty()) << sap_.join(',').toStdString();
    // Stops the test here if there is no box, because first() below needs one.
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts().first().startsWith(QStringLiteral("Die Konserve FAIL01 EK konnte wegen eines Fehlers nicht geändert werden.")))
        << shownTexts().first().toStdString();

    // Any other setting: neither the archive nor SAP hears of it.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
    administered(QStringLiteral("ZERO01"));
    // The same last booking that led to a reversal above, so the silence comes from the setting
    // and not from a unit with nothing to reverse.
    last_[QStringLiteral("ZERO01")] = QStringLiteral("WAIA");
    failWriter_ = false;
    sap_.clear();
    openStatus();
    trace(QStringLiteral("ZERO01"));
    change(QStringLiteral("01.04.2026"));
    EXPECT_TRUE(sap_.isEmpty());
}

// What the change owes the archive is noted in its unit of work: the connection after the commit
// failing (the server gone a moment) or a stop before the try leaves each finished report's
// cancellation pending and named; a try that takes it ends it.
TEST_P(StatusCorrection, TheCancellationTheChangeOwesIsPendingFromItsCommit)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // A finished report for the unit, which gives the change a cancellation to note. The tests
    // above have no such rows.
    const auto report = [&](const QString& id, const QString& knr) {
        db().execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, PNR, AUFNAHME, KNR, BART, VALIDSTATUS) "
                                    "VALUES (?, 'P1', '1', ?, 'EK', 'FERTIG')"),
                     {id, knr});
    };
    // Trailing blanks are cut on both the selected columns and the compared number, so the result
    // does not depend on how a database pads its text. A pending cancellation for P1 reads
    // "P1/1/EK".
    const auto pending = [&](const QString& knr) {
        return dbColumn(QStringLiteral("SELECT RTRIM(PNR) || '/' || RTRIM(AUFNAHME) || '/' || RTRIM(BART) FROM LINDGAUStornoVorgemerkt "
                                       "WHERE RTRIM(KNR) = ?"),
                        {knr});
    };
    struct Case {
        const char* knr;
        int step;   // failing step of pbEdit_Click, 0: none
        int choice;
        bool tried;
    };
    // The step numbers belong to pbEdit_Click and must follow if its steps are renumbered. Both
    // failures lie behind the commit, one answered by leaving the procedure and the other by going
    // on; the third round runs without a failure for comparison.
    const Case cases[] = {{"OWE707", 7, ErrDesk::LeaveProcedure, false}, {"OWE808", 8, ErrDesk::ContinueNext, false}, {"OWE000", 0, 0, true}};
    for (const Case& c : cases) {
        const QString knr = QString::fromLatin1(c.knr);
        SCOPED_TRACE(c.knr);
        administered(knr);
        report(QStringLiteral("B-") + knr, knr);
        last_[knr] = QStringLiteral("WAIA");
        // The archive's try ends the pending row as the cancellation's own unit does.
        lookupServices().StornoKonsVerab = [&](const QString& pnr, const QString& auf, const QString& k, const QString& bart, db::Database& d) {
            sap_ << QStringLiteral("Storno ") + pnr + auf + k + bart;
            d.execute(QStringLiteral("DELETE FROM LINDGAUStornoVorgemerkt WHERE RTRIM(KNR) = ?"), {k});
        };
        sap_.clear();
        openStatus();
        trace(knr);
        platform::script::clearShown();
        if (c.step) {
            Proc::failStepForTest(QStringLiteral("pbEdit_Click"), c.step);
            ErrDesk::instance().scriptChoices({c.choice});
        }
        change(QStringLiteral("01.04.2026"));
        // The injected failure is set on Proc and not on the window, so it is cleared before the
        // next round could run into it.
        Proc::failStepForTest(QString(), 0);
        // The unit is issued in all three rounds: a failure after the commit no longer undoes the
        // change.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = ?"), {knr}), QStringList{"AUS"})
            << shownTexts().join('|').toStdString();
        // The consumption is reversed once, with the change.
        EXPECT_EQ(sap_.filter(QStringLiteral("SWAIA")).size(), 1) << sap_.join(',').toStdString();
        // In the failing rounds the archive is never reached, so there is no Storno entry, the row
        // stays pending and the box names the report. In the third round all three are the other
        // way round.
        EXPECT_EQ(sap_.filter(QStringLiteral("Storno")).size(), c.tried ? 1 : 0);
        EXPECT_EQ(pending(knr), c.tried ? QStringList() : QStringList{"P1/1/EK"});
        const QString said = shownTexts().value(0);
        // Compares two truth values, so the test also fails if the notice appears although the
        // archive took the cancellation.
        EXPECT_EQ(said.contains(knr + QStringLiteral(" EK (Patient P1/1) hat das Archiv NICHT übernommen")), !c.tried) << said.toStdString();
    }
}

// The archive does not take the cancellation: the change stands, its success names the kept
// cancellation, and the next opening offers it again: No leaves it kept, Yes tries it.
TEST_P(StatusCorrection, ACancellationTheArchiveDidNotTakeIsNamedAndOfferedAgain)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    QStringList kept;
    int retries = 0;
    // Notes the cancellation as kept and then fails, as when the archive's folder cannot be
    // reached. For this test the local list takes the place of the pending table.
    lookupServices().StornoKonsVerab = [&](const QString& pnr, const QString& auf, const QString& knr, const QString& bart, db::Database&) {
        kept << knr + QLatin1Char(' ') + bart + QStringLiteral(" (Patient ") + pnr + QLatin1Char('/') + auf + QLatin1Char(')');
        throw HemoraError(err::PathFileAccess, QStringLiteral("Kopieordner nicht erreichbar"));
    };
    // An empty number asks for everything that is kept, any other for the entries containing it.
    lookupServices().PendingKonsVerabStorno = [&](const QString& knr, const QString&, db::Database&) {
        return knr.isEmpty() ? kept : kept.filter(knr);
    };
    // This retry succeeds: it empties the list and returns what is left, which is nothing.
    lookupServices().RetryKonsVerabStorno = [&](db::Database&) {
        ++retries;
        kept.clear();
        return kept;
    };
    administered(QStringLiteral("KEEP01"));
    openStatus();
    trace(QStringLiteral("KEEP01"));
    ErrDesk::instance().scriptChoices({1});
    change(QStringLiteral("01.04.2026"));
    // The archive's failure does reach the error box, once, but the unit stays issued.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = 'KEEP01'")), QStringList{"AUS"});
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Änderung erfolgreich durchgeführt\r\nDie Stornierung des Transfusionsberichts "
                                                       "KEEP01 EK (Patient P1/1) hat das Archiv NICHT übernommen: sie ist vorgemerkt "
                                                       "und wird beim nächsten Öffnen erneut angeboten. | Änderung Konservenstatus")});
    // The order matters. No comes first and must leave the entry in place, or the second opening
    // would have nothing to offer. Yes then clears it, and the single retry counted below shows
    // that No did not try.
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        platform::script::clearShown();
        // Set before the window opens, because the question is asked during the opening.
        platform::script::answer(answer);
        openStatus();
        ASSERT_FALSE(dialogs().isEmpty());
        EXPECT_TRUE(dialogs().first().prompt.startsWith(QStringLiteral("Das Archiv hat die Stornierung dieser Transfusionsberichte noch "
                                                                       "nicht übernommen:\r\nKEEP01 EK (Patient P1/1)")));
    }
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(kept.isEmpty());
    platform::script::clearShown();
    openStatus();
    EXPECT_TRUE(dialogs().isEmpty()) << "nothing kept, nothing offered";
}

// Bodies written with TEST_P run only once their suite is instantiated with parameters, so the
// tests above depend on this line.
HEMORA_DB_TEST_SUITE(StatusCorrection);

}  // namespace
}  // namespace hemora::test
