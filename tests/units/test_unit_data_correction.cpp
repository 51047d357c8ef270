// "Änderung Konservendaten" and "Extraleistung Konserven": the delivery data corrected as a new
// version of the stock row, the daily job after a past expiry, the correction acting on the traced
// unit; the emergency service billed afterwards once per unit, also from two workstations.
#include "TraceFixture.h"
#include "data/Module5.h"
#include "data/Module8_checks.h"
#include "support/AfterStatement.h"
#include "units/FrmEditKons.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"

#include <QMdiSubWindow>

namespace hemora::test {
namespace {

// Fixture for the correction window. A case opens the window, traces a unit, changes fields and
// presses pbEdit, then compares the messages shown, the rows of blutban1 and the programs started.
// The expected values rest on a test clock at 31.03.2026 10:15:00 and on user 12, while DATA01
// itself was received by user 7.
struct DataCorrection : TraceTest {
    void SetUp() override
    {
        TraceTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // lines below would run against a fixture that was not set up.
        if (IsSkipped()) return;
        gDaylyPath = QStringLiteral("\\\\server\\dayly");
        // The list of started programs outlives a single test, so it is emptied both before and
        // after each one; otherwise started() could report another test's call.
        platform::clearShellCalls();
        // A unit as the receipt wrote it, with its delivery note and supplier.
        unit(QStringLiteral("DATA01"), QStringLiteral("EK"), QString(""), QStringLiteral("A +"), QStringLiteral("2026.04.20"));
        // The two trailing blanks and the time of day are deliberate: the window shows the note
        // trimmed and the receipt as a plain day, so a rewritten row can be told from an untouched
        // one.
        db().execute(QStringLiteral("UPDATE blutban1 SET LIEFERSCHEIN_NR = 'LS1  ', WANNEIN = '2026.03.0109:00:00' WHERE knr = 'DATA01'"));
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture is taken down. Left to the destructor of
        // data_, it would live on until after TearDown.
        data_.reset();
        gDaylyPath.clear();
        platform::clearShellCalls();
        TraceTest::TearDown();
    }

    FrmEditKons& openData()
    {
        // The new window is built before reset() deletes the previous one, so two exist for a
        // moment. Cases set KONS_EINGANG_MFD before calling this, so that the window opens under
        // the setting under test.
        data_.reset(new FrmEditKons);
        data_->show();
        return *data_;
    }
    template <class T = QWidget>
    T* dw(const char* name) const
    {
        // findChild matches the object name and the type together, so a control of another class
        // under the same name also counts as missing. ADD_FAILURE is used because the fatal
        // assertions need a function returning void.
        T* found = data_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    // Traces as a user would: product, number, then the search button. A product that the list
    // lacks gives findText -1, which leaves the box without a selection.
    void traceData(const QString& knr, const QString& bart = QStringLiteral("EK"))
    {
        auto* box = dw<QComboBox>("Combo1");
        box->setCurrentIndex(box->findText(bart));
        dw<QLineEdit>("Text1")->setText(knr);
        dw<QPushButton>("Command2")->click();
    }
    // The keys are sent one by one, so the field's own filtering takes part, which setText would
    // bypass. Empty keys leave the field blank, which the case "all blank keeps" relies on.
    void typeDate(const char* field, const QString& keys)
    {
        dw<QLineEdit>(field)->clear();
        QTest::keyClicks(dw<QLineEdit>(field), keys);
    }
    // Returns one string per version of the unit, the current one (AKTIV -1) first and superseded
    // ones (0) after it. The note and supplier may be NULL and a NULL operand would make the whole
    // concatenation NULL, hence the two COALESCE calls.
    QStringList versions(const QString& knr = QStringLiteral("DATA01"))
    {
        return dbColumn(QStringLiteral("SELECT AKTIV || '|' || COALESCE(LIEFERSCHEIN_NR, '') || '|' || COALESCE(instnr, '') || '|' || WANNEIN || '|' || "
                                       "abldat || '|' || ABLDATUM || '|' || WEREIN FROM blutban1 WHERE knr = ? ORDER BY AKTIV"),
                        {knr});
    }
    // Gives each recorded start as target, bar, arguments. A program started without arguments
    // therefore ends in a bare bar.
    QStringList started()
    {
        QStringList out;
        for (const auto& c : platform::shellCalls()) out << c.target + QLatin1Char('|') + c.arguments.join(QLatin1Char(' '));
        return out;
    }

    std::unique_ptr<FrmEditKons> data_;
};

// A supplier of a long name is shown with its whole number: "Blutspendezentrale Nord 100", not "… 10".
TEST_P(DataCorrection, TheSupplierBoxShowsTheWholeNumber)
{
    // With 1 the supplier and delivery note fields are visible; with 0 they are hidden but still
    // filled.
    settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), 1);
    db().execute(QStringLiteral("UPDATE inst SET INSTNAME = 'Blutspendezentrale Nord' WHERE INSTNR = '100'"));
    openData();
    traceData(QStringLiteral("DATA01"));
    // Layout work is posted as events, so the width is settled only after these have been handled.
    QCoreApplication::processEvents();
    auto* lief = dw<QComboBox>("cmbLief");
    ASSERT_EQ(lief->currentText(), QStringLiteral("Blutspendezentrale Nord\t100"));
    // As wide as Qt itself would make a box for the entry as it is drawn.
    QComboBox whole;
    // sizeHint is worked out from the font, so the comparison box needs the same one. It need not
    // be shown for that.
    whole.setFont(lief->font());
    whole.addItem(QStringLiteral("Blutspendezentrale Nord 100"));
    EXPECT_GE(lief->width(), whole.sizeHint().width());
}

TEST_P(DataCorrection, TheTraceFillsTheFieldsFromTheStockRowOnly)
{
    // Both settings must fill the same values; the setting decides visibility and nothing else
    // here. isHidden() reports a control's own state, so the checks do not depend on its parents.
    for (int mfd : {0, 1}) {
        settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), mfd);
        openData();
        EXPECT_EQ(dw("cmbLief")->isHidden(), mfd == 0);
        EXPECT_EQ(dw("txtLSNR")->isHidden(), mfd == 0);
        EXPECT_EQ(dw("lLieferant")->isHidden(), mfd == 0);
        EXPECT_TRUE(dw("pbEdit")->isHidden());
        auto* lief = dw<QComboBox>("cmbLief");
        // The blank entry, then the active suppliers by position.
        ASSERT_EQ(lief->count(), 3);
        EXPECT_EQ(lief->itemText(1), QStringLiteral("Blutspende Nord\t100"));
        traceData(QStringLiteral("DATA01"));
        EXPECT_EQ(dw<QLabel>("Label6")->text(), QStringLiteral("Konserve in der Blutbank gefunden"));
        // A free unit: no patient, and the correction is offered all the same.
        EXPECT_FALSE(dw("pbEdit")->isHidden());
        EXPECT_TRUE(dw("pbEdit")->isEnabled());
        // The stock row holds the note with two trailing blanks; the field shows it without them.
        EXPECT_EQ(dw<QLineEdit>("txtLSNR")->text(), QStringLiteral("LS1"));
        EXPECT_EQ(lief->currentText(), QStringLiteral("Blutspende Nord\t100"));
        // The stored 2026.03.0109:00:00 loses its time here. That is why a correction that writes
        // this field back yields 2026.03.0100:00:00, even when the user changed nothing.
        EXPECT_EQ(dw<QLineEdit>("txtEingangsdatum")->text(), QStringLiteral("01.03.2026"));
        EXPECT_EQ(dw<QLineEdit>("txtAblaufdatum")->text(), QStringLiteral("20.04.2026"));
        EXPECT_EQ(dw<QLabel>("lKonsStatus_1")->text(), QString());
    }
    // Only in the history: not found, nothing filled.
    historyUnit(QStringLiteral("OLD001"), QStringLiteral("EK"), QStringLiteral("VER"), QStringLiteral("P1"));
    platform::script::clearShown();
    // The same window still shows DATA01 from the last pass, so the checks below also prove that a
    // failed search clears the earlier result and hides the button.
    traceData(QStringLiteral("OLD001"));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Konserve wurde in der Blutbank nicht erfaßt!")});
    EXPECT_TRUE(dw("pbEdit")->isHidden());
    EXPECT_TRUE(dw<QLineEdit>("txtAblaufdatum")->text().isEmpty());
}

// Runs each case on a fresh stock row and a fresh window. A written correction must leave two
// rows, the old one changed in AKTIV alone; a refused one must leave the single row and keep the
// button for another try.
TEST_P(DataCorrection, EachCorrectionWritesANewVersionWithTheFieldsThatHoldAValue)
{
    settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), 1);
    // In this table nullptr means "do not touch the field", while an empty string means "blank
    // it". The two differ: an untouched receipt field is written back as a day at 00:00:00, a
    // blanked one keeps the stored 09:00:00.
    struct Case {
        const char* name;
        const char* ls;     // nullptr: left as the trace filled it
        int supplier;       // -1: left; else the entry chosen
        const char* receipt;
        const char* expiry;
        int answer;         // to the expiry question, 0: none asked
        QStringList shown;
        const char* newRow;  // nullptr: nothing written
        bool daily;
    };
    const QString done = QStringLiteral("Änderung durchgeführt | ") + QCoreApplication::applicationName();
    const QString bad = QStringLiteral("falsches Datumsformat | Änderung Konservendaten");
    const QString expired = QStringLiteral("Das neue Ablaufdatum ergibt, dass die Konserve abgelaufen ist\r\nDayly wird automatisch gestartet\r\n"
                                           "Ist das neue Ablaufdatum korrekt ? | Änderung Konservendaten");
    const QString future = QStringLiteral("Das neue Eingangsdatum ist in der Zukunft, dies ist nicht erlaubt  | Änderung Konservendaten");
    // The day limits are tested on both sides of 31.03.2026: an expiry on that day passes without
    // a question and the day before asks; a receipt on that day passes and the day after is
    // refused. In "yes then refused receipt" the Yes comes first and the receipt then stops
    // everything, so the daily job may start only once all checks have passed.
    const Case cases[] = {
        {"unchanged", nullptr, -1, nullptr, nullptr, 0, {done}, "-1|LS1|100|2026.03.0100:00:00|2026.04.20|20.04.2026|12", false},
        {"new supplier and note", "LS2", 2, nullptr, nullptr, 0, {done}, "-1|LS2|200|2026.03.0100:00:00|2026.04.20|20.04.2026|12", false},
        {"all blank keeps", "", 0, "", "", 0, {done}, "-1|LS1|100|2026.03.0109:00:00|2026.04.20|20.04.2026|12", false},
        {"expiry today", nullptr, -1, nullptr, "31.03.2026", 0, {done}, "-1|LS1|100|2026.03.0100:00:00|2026.03.31|31.03.2026|12", false},
        {"expiry yesterday yes", nullptr, -1, nullptr, "30.03.2026", platform::vbYes, {expired, done},
         "-1|LS1|100|2026.03.0100:00:00|2026.03.30|30.03.2026|12", true},
        {"expiry yesterday no", nullptr, -1, nullptr, "30.03.2026", platform::vbNo, {expired}, nullptr, false},
        {"receipt today", nullptr, -1, "31.03.2026", nullptr, 0, {done}, "-1|LS1|100|2026.03.3100:00:00|2026.04.20|20.04.2026|12", false},
        {"receipt tomorrow", nullptr, -1, "01.04.2026", nullptr, 0, {future}, nullptr, false},
        {"yes then refused receipt", nullptr, -1, "01.04.2026", "30.03.2026", platform::vbYes, {expired, future}, nullptr, false},
        {"31.02.2021", nullptr, -1, nullptr, "31.02.2021", 0, {bad}, nullptr, false},
        {"1.2.2021", nullptr, -1, "1.2.2021", nullptr, 0, {bad}, nullptr, false},
        {"letters", nullptr, -1, nullptr, "2x0.0y4.2026", 0, {done}, "-1|LS1|100|2026.03.0100:00:00|2026.04.20|20.04.2026|12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the row from SetUp and the versions of the previous case, so that the row counts
        // below belong to this case alone.
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        unit(QStringLiteral("DATA01"), QStringLiteral("EK"), QString(""), QStringLiteral("A +"), QStringLiteral("2026.04.20"));
        // WEREIN is set to 7 so that the 12 expected in the new version shows that the correcting
        // user is recorded, while the old row keeps its own.
        db().execute(QStringLiteral("UPDATE blutban1 SET LIEFERSCHEIN_NR = 'LS1  ', WANNEIN = '2026.03.0109:00:00', WEREIN = 7"));
        platform::clearShellCalls();
        openData();
        traceData(QStringLiteral("DATA01"));
        if (c.ls) dw<QLineEdit>("txtLSNR")->setText(QString::fromLatin1(c.ls));
        // Entry 0 is the blank one and is a real choice, so "left alone" has to be -1. Entry 2 is
        // the supplier with number 200.
        if (c.supplier >= 0) dw<QComboBox>("cmbLief")->setCurrentIndex(c.supplier);
        if (c.receipt) typeDate("txtEingangsdatum", QString::fromLatin1(c.receipt));
        if (c.expiry) typeDate("txtAblaufdatum", QString::fromLatin1(c.expiry));
        // Drops what the trace may have shown, so the comparison covers the messages of the
        // correction alone.
        platform::script::clearShown();
        // The answer has to be queued before the press, because the question is asked while
        // click() is still running.
        if (c.answer) platform::script::answer(c.answer);
        dw<QPushButton>("pbEdit")->click();
        EXPECT_EQ(shownTexts(), c.shown);
        const QStringList rows = versions();
        if (c.newRow) {
            // Fatal, because the lines below read rows 0 and 1. A failure here also ends the
            // remaining cases.
            ASSERT_EQ(rows.size(), 2);
            EXPECT_EQ(rows.at(0), QString::fromLatin1(c.newRow));
            EXPECT_EQ(rows.at(1), QStringLiteral("0|LS1  |100|2026.03.0109:00:00|2026.04.20|20.04.2026|7"));
            // The new version's key is product, number and moment of writing: EK, DATA01,
            // 2026.03.31, 10:15:00, joined without separators.
            EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTB1OLD FROM blutban1 WHERE AKTIV = -1")), QStringList{"EKDATA012026.03.3110:15:00"});
            // Done: the fields are empty and the button hidden until the next trace.
            EXPECT_TRUE(dw<QLineEdit>("txtAblaufdatum")->text().isEmpty());
            EXPECT_TRUE(dw("pbEdit")->isHidden());
            EXPECT_TRUE(dw("pbEdit")->isEnabled());
        } else {
            EXPECT_EQ(rows.size(), 1);
            EXPECT_FALSE(dw("pbEdit")->isHidden());
        }
        // gDaylyPath is given with backslashes and the recorded target has forward slashes. Just
        // the confirmed past expiry starts the job; for the other cases the list must be empty.
        EXPECT_EQ(started(), c.daily ? QStringList{QStringLiteral("//server/dayly/dayly.exe|")} : QStringList());
    }
}

// A corrected expiry never passes its receipt's bound (received 01.03.2026, EK keeps 42 days:
// 12.04.2026; the present expiry 20.04.2026): a day beyond both is refused, never asked, and
// nothing is written; a receipt day corrected with it sets the bound.
TEST_P(DataCorrection, ACorrectedExpiryNeverPassesItsReceiptsBound)
{
    settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), 1);
    const QString done = QStringLiteral("Änderung durchgeführt | ") + QCoreApplication::applicationName();
    // Builds the full refusal text. The 42 days are fixed in it because the cases use EK; another
    // product would need its own figure.
    const auto beyond = [](const char* day, const char* received, const char* bound) {
        return QStringLiteral("Das neue Ablaufdatum ") + QString::fromLatin1(day) + QStringLiteral(" liegt nach Eingang (") +
               QString::fromLatin1(received) + QStringLiteral(") + Laufzeit des Produkts (42 Tage, bis ") + QString::fromLatin1(bound) +
               QStringLiteral(")! Bitte das Ablaufdatum vom Etikett eingeben. | Änderung Konservendaten");
    };
    // The limit is the later of the receipt plus 42 days and the present expiry. With receipt
    // 01.03. that is 20.04., so 20.04. passes although it lies beyond 12.04., and 21.04. is
    // refused. With receipt 10.03. the bound moves to 21.04., so 21.04. passes and 22.04. is
    // refused.
    const struct {
        const char* expiry;
        const char* receipt;
        QStringList shown;
    } cases[] = {
        {"20.04.2027", nullptr, {beyond("20.04.2027", "01.03.2026", "12.04.2026")}},  // a mistyped year
        {"21.04.2026", nullptr, {beyond("21.04.2026", "01.03.2026", "12.04.2026")}},
        {"20.04.2026", nullptr, {done}},  // the present day
        {"10.04.2026", nullptr, {done}},
        {"15.04.2026", "10.03.2026", {done}},
        {"21.04.2026", "10.03.2026", {done}},
        {"22.04.2026", "10.03.2026", {beyond("22.04.2026", "10.03.2026", "21.04.2026")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expiry);
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        unit(QStringLiteral("DATA01"), QStringLiteral("EK"), QString(""), QStringLiteral("A +"), QStringLiteral("2026.04.20"));
        // The bound is counted from the receipt day, so the row needs a known one: 01.03.2026 plus
        // 42 days gives the 12.04.2026 in the expected texts.
        db().execute(QStringLiteral("UPDATE blutban1 SET WANNEIN = '2026.03.0109:00:00'"));
        openData();
        traceData(QStringLiteral("DATA01"));
        if (c.receipt) typeDate("txtEingangsdatum", QString::fromLatin1(c.receipt));
        typeDate("txtAblaufdatum", QString::fromLatin1(c.expiry));
        platform::script::clearShown();
        // A Yes to any question would let the day through.
        platform::script::answer(platform::vbYes);
        dw<QPushButton>("pbEdit")->click();
        EXPECT_EQ(shownTexts(), c.shown);
        // The expected messages also decide the expected rows: the success text alone means a
        // second version was written, anything else means the stock is unchanged.
        const bool written = c.shown == QStringList{done};
        EXPECT_EQ(count(QStringLiteral("blutban1")), written ? 2 : 1);
        // ABLDATUM holds the day as typed (dd.mm.yyyy), unlike abldat (yyyy.mm.dd), so it can be
        // compared with the case's text directly.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT ABLDATUM FROM blutban1 WHERE aktiv = -1")),
                  QStringList{written ? QString::fromLatin1(c.expiry) : QStringLiteral("20.04.2026")});
    }
}

// With the supplier fields hidden the user cannot see or change them, yet the new version must
// carry their values. The second half starts from NULL values and uses the visible fields to fill
// them.
TEST_P(DataCorrection, HiddenSupplierFieldsAreWrittenBackAndANewSearchShowsTheCorrection)
{
    settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), 0);
    openData();
    traceData(QStringLiteral("DATA01"));
    typeDate("txtAblaufdatum", QStringLiteral("10.04.2026"));
    dw<QPushButton>("pbEdit")->click();
    EXPECT_EQ(versions().value(0), QStringLiteral("-1|LS1|100|2026.03.0100:00:00|2026.04.10|10.04.2026|12"));
    // Searches again without retyping, so the number and product have to survive a correction even
    // though the result fields are emptied.
    dw<QPushButton>("Command2")->click();
    EXPECT_EQ(dw<QLineEdit>("txtAblaufdatum")->text(), QStringLiteral("10.04.2026"));

    // An empty note and a missing supplier are filled.
    db().execute(QStringLiteral("UPDATE blutban1 SET LIEFERSCHEIN_NR = NULL, instnr = NULL WHERE AKTIV = -1"));
    settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), 1);
    openData();
    traceData(QStringLiteral("DATA01"));
    // A stock row without a supplier selects the blank entry instead of keeping a supplier from an
    // earlier trace.
    EXPECT_EQ(dw<QComboBox>("cmbLief")->currentIndex(), 0);
    dw<QLineEdit>("txtLSNR")->setText(QStringLiteral("LS9"));
    dw<QComboBox>("cmbLief")->setCurrentIndex(2);
    dw<QPushButton>("pbEdit")->click();
    // Three versions exist by now; the current one sorts first because -1 comes before 0.
    EXPECT_EQ(versions().value(0), QStringLiteral("-1|LS9|200|2026.03.0100:00:00|2026.04.10|10.04.2026|12"));
}

// A corrected expiry is the unit's everywhere: its current reservations, its crossmatch findings
// and the issue list take it in the unit of work of the new version, each in the form it holds; a
// failure after the last copy leaves every copy and the stock row as they were.
TEST_P(DataCorrection, ACorrectedExpiryReachesEveryCopyOfTheUnitOrNone)
{
    // Z1 is the unit's current reservation and must follow the correction. Z0 belongs to the same
    // unit but is no longer current, and Z2 to another unit, so both must keep their day.
    db().execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, knr, bart, stat, abldat, aktiv) VALUES "
                                "('Z1', 'P1', '1', 'DATA01', 'EK', 'RES', '2026.04.20', -1), "
                                "('Z0', 'P1', '1', 'DATA01', 'EK', 'RES', '2026.04.20', 0), "
                                "('Z2', 'P2', '1', 'DATA02', 'EK', 'RES', '2026.04.20', -1)"));
    // This table holds the day as dd.mm.yyyy, so the correction has to write 10.04.2026 here and
    // 2026.04.10 in the others.
    db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, Abldat) VALUES "
                                "('K1', 'DATA01', 'EK', 'P1', '1', '20.04.2026'), ('K2', 'DATA02', 'EK', 'P2', '1', '20.04.2026')"));
    // The number is stored with a trailing blank on purpose: the update must still find this row
    // as DATA01.
    db().execute(QStringLiteral("INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Name, Vorname, Abldatum) VALUES "
                                "('Z1', 'P1', '1', 'DATA01 ', 'EK', 'N', 'V', '2026.04.20')"));
    // Reads the copies of the expiry in a fixed order, reservations, findings, issue list, each
    // labelled with its key, so that one comparison covers changed and unchanged rows.
    const auto copies = [&] {
        return dbColumn(QStringLiteral("SELECT INTKZU || '|' || abldat FROM konszu ORDER BY INTKZU")) +
               dbColumn(QStringLiteral("SELECT INTktstbef || '|' || Abldat FROM ktstbef ORDER BY INTktstbef")) +
               dbColumn(QStringLiteral("SELECT Intb1old || '|' || Abldatum FROM blutaust"));
    };
    const QStringList before = copies();

    // The server gone after the last copy: the unit of work stands whole or not at all.
    {
        // The exception is raised once the issue list has been updated, when the earlier copies
        // are already changed inside the unit of work. The enclosing braces end the hook, so the
        // second attempt below runs undisturbed.
        AfterStatement broken(QStringLiteral("UPDATE blutaust"), [] { throw HemoraError(err::InternalError, QStringLiteral("weg")); });
        // The error opens the error window, which needs its answer queued before the press.
        ErrDesk::instance().scriptChoices({int(ErrDesk::LeaveProcedure)});
        openData();
        traceData(QStringLiteral("DATA01"));
        typeDate("txtAblaufdatum", QStringLiteral("10.04.2026"));
        dw<QPushButton>("pbEdit")->click();
        // Without this check the comparison below would also pass if the correction had stopped
        // before touching any copy.
        ASSERT_TRUE(broken.fired());
    }
    EXPECT_EQ(copies(), before);
    // The new version is undone together with the copies, leaving the one original row.
    EXPECT_EQ(versions().size(), 1);

    openData();
    traceData(QStringLiteral("DATA01"));
    typeDate("txtAblaufdatum", QStringLiteral("10.04.2026"));
    dw<QPushButton>("pbEdit")->click();
    EXPECT_EQ(versions().value(0), QStringLiteral("-1|LS1|100|2026.03.0100:00:00|2026.04.10|10.04.2026|12"));
    // Reservations come first, then findings; the last Z1 is the row of the issue list, which
    // shares its key with the reservation.
    EXPECT_EQ(copies(), (QStringList{"Z0|2026.04.20", "Z1|2026.04.10", "Z2|2026.04.20", "K1|10.04.2026", "K2|20.04.2026", "Z1|2026.04.10"}));
}

TEST_P(DataCorrection, TheCorrectionActsOnTheTracedUnitWhateverProductIsTypedAfterwards)
{
    // A second unit with the same number but another product. The number alone does not identify a
    // unit, so a correction that used the product box as it stands at the press would hit this
    // one.
    unit(QStringLiteral("DATA01"), QStringLiteral("TK"), QString(""), QStringLiteral("0 +"), QStringLiteral("2026.04.05"));
    openData();
    traceData(QStringLiteral("DATA01"));
    // Changes the text of the box without a new search; the traced unit is still the EK one.
    dw<QComboBox>("Combo1")->setEditText(QStringLiteral("TK"));
    typeDate("txtAblaufdatum", QStringLiteral("10.04.2026"));
    dw<QPushButton>("pbEdit")->click();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || '|' || AKTIV || '|' || abldat FROM blutban1 ORDER BY bart, AKTIV")),
              (QStringList{"EK|-1|2026.04.10", "EK|0|2026.04.20", "TK|-1|2026.04.05"}));
}

// A new version that is not stored is no correction: the old row stays current, nothing is started
// and no success is told, whichever way the user answers the error window; the window's handler is
// named in the protocol.
TEST_P(DataCorrection, ACopyThatIsNotStoredIsNoCorrection)
{
    // Both answers are tried because going on after the error lets the handler continue past the
    // failed copy, where it could still report success. The second pass can reuse the stock row
    // because the first must leave it untouched.
    for (const int choice : {int(ErrDesk::ContinueNext), int(ErrDesk::LeaveProcedure)}) {
        SCOPED_TRACE(choice);
        const QString ept = platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT"));
        // Starts the pass without an old protocol, so the handler name found at the end was
        // written by this pass.
        QFile::remove(ept);
        platform::clearShellCalls();
        openData();
        traceData(QStringLiteral("DATA01"));
        // A past expiry confirmed with Yes is the one correction that starts the daily job, so the
        // check that nothing was started has something to catch.
        typeDate("txtAblaufdatum", QStringLiteral("30.03.2026"));
        platform::script::clearShown();
        platform::script::answer(platform::vbYes);
        // Makes the procedure that copies the stock row fail at the given step. It is set again in
        // each pass, shortly before the press.
        Proc::failStepForTest(QStringLiteral("DuplicateDBRowKons"), 4);
        ErrDesk::instance().scriptChoices({choice});
        dw<QPushButton>("pbEdit")->click();
        // The row keeps its trailing blanks, its time of day and user 7: neither a new version nor
        // a trace of the attempt is left in the stock.
        EXPECT_EQ(versions(), QStringList{"-1|LS1  |100|2026.03.0109:00:00|2026.04.20|20.04.2026|7"});
        EXPECT_FALSE(shownTexts().join(QLatin1Char('\n')).contains(QStringLiteral("Änderung durchgeführt")));
        EXPECT_TRUE(started().isEmpty());
        // The result stays for another try.
        EXPECT_FALSE(dw("pbEdit")->isHidden());
        EXPECT_TRUE(dw("pbEdit")->isEnabled());
        QFile f(ept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("[FrmEditKons] Private Sub pbEdit_Click()"));
    }
}

// The two windows open from their menu items, which stay enabled: a second click shows the open
// window again, and closing it changes no item. The status correction's item is off while its
// window is open.
TEST_P(DataCorrection, TheMenuItemsOpenTheCorrectionWindows)
{
    // The menu service is shared between tests, so it is reset before the main window is built and
    // again after that window is gone.
    menus::resetMenuService();
    auto main = std::make_unique<MDIForm1>();
    main->show();
    for (const char* item : {"MnuKonsedit", "mnuExtraLeistungKOnserven", "mnuEditKonsStatus"}) {
        SCOPED_TRACE(item);
        const bool status = QLatin1String(item) == QLatin1String("mnuEditKonsStatus");
        // The names must match exactly, including the uneven capitals of the menu items, because
        // items and windows are looked up by text.
        const QString name = QLatin1String(item) == QLatin1String("MnuKonsedit")   ? QStringLiteral("FrmEditKons")
                             : status                                              ? QStringLiteral("FrmEditKonsStatus")
                                                                                   : QStringLiteral("FrmEditKonsLeistung");
        QAction* command = menus::item(QString::fromLatin1(item), main.get());
        ASSERT_NE(command, nullptr);
        // Shown as the log-on shows it on a site that uses it.
        menus::show(command, true);
        platform::script::clearShown();
        command->trigger();
        QWidget* w = screens::instance(name);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isHidden());
        EXPECT_TRUE(platform::script::shownPrompts().isEmpty()) << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
        // The items of the two correction windows stay enabled, the status item does not. Hence
        // the second trigger below is left out for the latter: a disabled action ignores
        // trigger().
        EXPECT_EQ(command->isEnabled(), !status);
        if (!status) {
            command->trigger();
            // The same pointer shows that the open window was brought back and no second one was
            // created.
            EXPECT_EQ(screens::instance(name), w);
        }
        // In an MDI area the parent of the content widget is its subwindow, and that is what a
        // user closes.
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->close();
        // A closed window is deleted through a posted event and no event loop runs here, so the
        // deletion is carried out explicitly. After it w must not be used.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screens::instance(name), nullptr);
        EXPECT_TRUE(command->isEnabled());
    }
    main.reset();
    menus::resetMenuService();
}

// Fixture for billing the emergency service afterwards. TRANS1 is the unit that can be billed:
// archived with patient P1, with a movement row and a billing row for the EK service. The refusal
// cases each take one of these conditions away.
struct ExtraService : DataCorrection {
    void SetUp() override
    {
        DataCorrection::SetUp();
        if (IsSkipped()) return;
        // The key of a new billing row contains a random part; a fixed value makes the whole key
        // predictable.
        Module5::setRandomForTest([] { return 0.5123456; });
        service("EK", "EK-1");
        service("NOTTRANS", "NOT-9");
        // Transfused to P1 and archived, with its billing row.
        historyUnit(QStringLiteral("TRANS1"), QStringLiteral("EK"), QStringLiteral("VER"), QStringLiteral("P1"));
        move(QStringLiteral("M-T1"), QStringLiteral("TRANS1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"), 0);
        billing("TRANS1", "EK-1", "B-T1");
    }
    void TearDown() override
    {
        extra_.reset();
        // Takes the fixed value back, since it is set globally and would otherwise reach later
        // tests.
        Module5::setRandomForTest(nullptr);
        DataCorrection::TearDown();
    }
    void service(const char* kurz, const char* nr, int aktiv = -1)
    {
        row("ref_leistung", {"kurzbez", "ref_nr", "aktiv"}, {QString::fromLatin1(kurz), QString::fromLatin1(nr), aktiv});
    }
    // Writes a row with telling values in the fields a copy has to reset: komplika 1, sendkey S1,
    // user 7 and three blanks in anm. The copy must show 0, nothing, 12 and NULL there, while the
    // name is carried over.
    void billing(const char* knr, const char* indikation, const char* key, const char* pnr = "P1")
    {
        row("patend", {"INTPAEND", "pnr", "aufnahme", "knr", "indikation", "komplika", "sendkey", "name", "werein", "wannein", "aktiv", "anm"},
            {QString::fromLatin1(key), QString::fromLatin1(pnr), QStringLiteral("1"), QString::fromLatin1(knr), QString::fromLatin1(indikation), 1,
             QStringLiteral("S1"), QStringLiteral("Muster"), 7, QStringLiteral("2026.03.0110:00:00"), -1, QStringLiteral("   ")});
    }
    FrmEditKonsLeistung& openExtra()
    {
        extra_.reset(new FrmEditKonsLeistung);
        extra_->show();
        return *extra_;
    }
    template <class T = QWidget>
    T* ew(const char* name) const
    {
        T* found = extra_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    void traceExtra(const QString& knr, const QString& bart = QStringLiteral("EK"))
    {
        auto* box = ew<QComboBox>("Combo1");
        box->setCurrentIndex(box->findText(bart));
        ew<QLineEdit>("Text1")->setText(knr);
        ew<QPushButton>("Command2")->click();
    }
    // One full attempt: trace, set the box, press, and return just the messages of the press.
    // click() asks for an enabled button, not a visible one, so units whose trace leaves it hidden
    // can be tried as well.
    QStringList bill(const QString& knr, bool tick = true)
    {
        traceExtra(knr);
        ew<QCheckBox>("chkNotfallLeistung")->setChecked(tick);
        platform::script::clearShown();
        ew<QPushButton>("pbEdit")->click();
        return shownTexts();
    }
    // A NULL in anm is spelled out so that it differs from the blanks of the original row; in
    // sendkey and name NULL and empty look alike. Sorting by time puts the original before its
    // copy.
    QStringList rows()
    {
        return dbColumn(QStringLiteral("SELECT INTPAEND || '|' || knr || '|' || indikation || '|' || komplika || '|' || COALESCE(sendkey, '') || '|' || "
                                       "COALESCE(name, '') || '|' || werein || '|' || wannein || '|' || aktiv || '|' || COALESCE(anm, '<NULL>') "
                                       "FROM patend ORDER BY wannein, INTPAEND"));
    }

    std::unique_ptr<FrmEditKonsLeistung> extra_;
};

TEST_P(ExtraService, TheEmergencyServiceIsBilledOnceAsACopyOfTheUnitsBillingRow)
{
    openExtra();
    const QString sent = QStringLiteral("Notfall-Leistung gesendet | ") + QCoreApplication::applicationName();
    EXPECT_EQ(bill(QStringLiteral("TRANS1")), QStringList{sent});
    // The key is patient P1, aufnahme 1, day 260331, time 10:15:00, user 12 and 512.3456, which is
    // the fixed random value 0.5123456 times 1000.
    const QString key = QStringLiteral("P1126033110:15:0012512.3456");
    EXPECT_EQ(rows(), (QStringList{"B-T1|TRANS1|EK-1|1|S1|Muster|7|2026.03.0110:00:00|-1|   ",
                                   key + "|TRANS1|NOT-9|0||Muster|12|2026.03.3110:15:00|-1|<NULL>"}));
    // The result is emptied, the box stays ticked.
    EXPECT_TRUE(ew("pbEdit")->isHidden());
    EXPECT_TRUE(ew<QLabel>("Label6")->text().isEmpty());
    EXPECT_TRUE(ew<QCheckBox>("chkNotfallLeistung")->isChecked());
    // Again after a new search.
    EXPECT_EQ(bill(QStringLiteral("TRANS1")), QStringList{QStringLiteral("Notfall-Leistung ist bereits verrechnet ! | Extraleistung Konserven")});
    EXPECT_EQ(rows().size(), 2);
}

TEST_P(ExtraService, EachRefusalWritesNothing)
{
    // In stock without patient; in stock with a patient but no movement rows; the box unticked.
    unit(QStringLiteral("FREE01"), QStringLiteral("EK"));
    // This unit has a patient and a billing row, so the missing movement row is the one reason
    // left to refuse it.
    unit(QStringLiteral("NOMV01"), QStringLiteral("EK"), QStringLiteral("AUS"), "A +", "2026.04.20", "P1", "1");
    billing("NOMV01", "EK-1", "B-NM");
    // In both tables: the history's row decides the patient.
    historyUnit(QStringLiteral("BOTH01"), QStringLiteral("EK"), QStringLiteral("VER"), QStringLiteral("P4"));
    move(QStringLiteral("M-B4"), QStringLiteral("BOTH01"), QStringLiteral("EK"), QStringLiteral("P4"), QStringLiteral("2026.03.0109:00:00"), 0);
    // The stock row names P1, for whom a movement and a billing row exist, so billing would
    // succeed if this row were used. The refusal proves that P4 from the history was taken.
    unit(QStringLiteral("BOTH01"), QStringLiteral("EK"), QStringLiteral("AUS"), "A +", "2026.04.20", "P1", "1");
    move(QStringLiteral("M-B1"), QStringLiteral("BOTH01"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0209:00:00"));
    billing("BOTH01", "EK-1", "B-B1");
    openExtra();
    const QString notBilled = QStringLiteral("Konserve ist nicht für Patient verrechnet, daher kann die Notfall-Leistung nicht gesendet werden | "
                                             "Extraleistung Konserven");
    EXPECT_EQ(bill(QStringLiteral("FREE01")), QStringList{notBilled});
    EXPECT_EQ(bill(QStringLiteral("NOMV01")), QStringList{notBilled});
    EXPECT_EQ(bill(QStringLiteral("BOTH01")), QStringList{notBilled});
    EXPECT_EQ(bill(QStringLiteral("TRANS1"), false),
              QStringList{QStringLiteral("Sie haben keine Option für eine Abarbeitung ausgewählt | Extraleistung Konserven")});
    // Unticked: the result stays on the window.
    EXPECT_FALSE(ew("pbEdit")->isHidden());
    EXPECT_EQ(ew<QLabel>("lPatient_1")->text(), QStringLiteral("P1"));
    // With the EK service inactive and the emergency service still active, the message names the
    // product. Once both are inactive the other message appears, so the emergency service is the
    // one checked first.
    db().execute(QStringLiteral("UPDATE ref_leistung SET aktiv = 0 WHERE kurzbez = 'EK'"));
    EXPECT_EQ(bill(QStringLiteral("TRANS1")), QStringList{QStringLiteral("Keine Leistung für Blutart EK definiert | Extraleistung Konserven")});
    db().execute(QStringLiteral("UPDATE ref_leistung SET aktiv = 0"));
    EXPECT_EQ(bill(QStringLiteral("TRANS1")), QStringList{QStringLiteral("Keine Notfall-Leistung definiert | Extraleistung Konserven")});
    // The three rows are the ones the setup wrote: B-T1, B-NM and B-B1.
    EXPECT_EQ(count(QStringLiteral("patend")), 3);
}

// The copy of the billing row fails and the user goes on: nothing is billed, and no success is told.
TEST_P(ExtraService, ABillingThatIsNotStoredIsNotReportedAsSent)
{
    openExtra();
    Proc::failStepForTest(QStringLiteral("DuplicateDBRow4PK1"), 4);
    // Two answers are queued so that the handler can be continued past a further error and reach
    // the place where success would be told.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    const QStringList shown = bill(QStringLiteral("TRANS1"));
    EXPECT_FALSE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("Notfall-Leistung gesendet"))) << shown.join(QLatin1Char('\n')).toStdString();
    // The original billing row alone is left. The set failure is used up by now, so the next
    // attempt goes through.
    EXPECT_EQ(rows().size(), 1);
    // A later try bills it once.
    EXPECT_EQ(bill(QStringLiteral("TRANS1")), QStringList{QStringLiteral("Notfall-Leistung gesendet | ") + QCoreApplication::applicationName()});
    EXPECT_EQ(rows().size(), 2);
}

TEST_P(ExtraService, EnterInTheNumberFieldStartsTheTraceAsTyped)
{
    openExtra();
    ew<QLineEdit>("Text1")->setText(QStringLiteral("TRANS1"));
    // The search button is not pressed and the product box stays as the window opened it; the key
    // press has to start the whole trace.
    QTest::keyClick(ew<QLineEdit>("Text1"), Qt::Key_Return);
    EXPECT_EQ(ew<QLabel>("Label6")->text(), QStringLiteral("Konserve in der historischen Blutbank gefunden"));
    EXPECT_EQ(ew<QLabel>("lKonsStatus_1")->text(), QStringLiteral("VER"));
    EXPECT_FALSE(ew("pbEdit")->isHidden());
}

// A scanned or typed donation number is read as the stock stores it, flags and check character
// checked: a number they contradict is no unit's and is emptied.
TEST_P(ExtraService, TheNumberIsReadAsTheStockStoresIt)
{
    // Selects the supplier setting under which numbers are read in this form, with a leading
    // equals sign, flags or a check character.
    settings::setText(QStringLiteral("LS_LIEFERANT"), QString::fromLatin1(Module8::kIsbtSupplier));
    historyUnit(QStringLiteral("G123498654321"), QStringLiteral("EK"), QStringLiteral("VER"), QStringLiteral("P1"));
    move(QStringLiteral("M-G1"), QStringLiteral("G123498654321"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"), 0);
    openExtra();
    // All accepted spellings lead to G123498654321: scanned with flags 00 or 77, or typed in lower
    // case with blanks and the check character h. Flags 77 fit ...321 but not the swapped ...231,
    // and H fits ...321 but not ...312, so a transposed digit is caught.
    const struct {
        const char* typed;
        const char* taken;  // "" when refused
    } cases[] = {{"=G12349865432100", "G123498654321"}, {"=G12349865432177", "G123498654321"}, {"g1234 98 654321 h", "G123498654321"},
                 {"=G12349865423177", ""}, {"G123498654312H", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* box = ew<QComboBox>("Combo1");
        box->setCurrentIndex(box->findText(QStringLiteral("EK")));
        ew<QLineEdit>("Text1")->setText(QString::fromLatin1(c.typed));
        platform::script::clearShown();
        // The handler is called directly, so the case does not depend on the test window really
        // gaining and losing the focus.
        extra_->Text1_LostFocus();
        EXPECT_EQ(ew<QLineEdit>("Text1")->text(), QString::fromLatin1(c.taken));
        if (*c.taken) {
            EXPECT_TRUE(dialogs().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
            ew<QPushButton>("Command2")->click();
            EXPECT_EQ(ew<QLabel>("Label6")->text(), QStringLiteral("Konserve in der historischen Blutbank gefunden"));
            EXPECT_EQ(ew<QLabel>("lKonsStatus_1")->text(), QStringLiteral("VER"));
        } else {
            // Fatal, because the next line reads the first dialog.
            ASSERT_FALSE(dialogs().isEmpty());
            EXPECT_EQ(dialogs().at(0).prompt,
                      QStringLiteral("Die Spendennummer ") + Module8::StripLeadingEquals(QString::fromLatin1(c.typed)) +
                          QStringLiteral(" passt nicht zu ihrem Prüfzeichen"));
        }
    }
}

// The trace is done before the other workstation bills, so what this window knows is out of date
// at the press. The check for an existing emergency row has to read the table again right before
// copying.
TEST_P(ExtraService, AnEmergencyRowBilledMeanwhileOnAnotherWorkstationIsFoundBeforeTheCopy)
{
    openExtra();
    traceExtra(QStringLiteral("TRANS1"));
    ew<QCheckBox>("chkNotfallLeistung")->setChecked(true);
    // The other workstation bills it between this one's press and its lock.
    db::Database other = openAnother();
    bool raced = false;
    // The insert runs right after a service lookup of the press. The same statement text can serve
    // more than one service code, so the flag keeps the row from being inserted twice.
    AfterStatement between(QStringLiteral("FROM ref_leistung WHERE kurzbez = ? AND aktiv = -1"), [&] {
        if (raced) return;
        raced = true;
        other.execute(QStringLiteral("INSERT INTO patend (INTPAEND, pnr, aufnahme, knr, indikation, aktiv) VALUES ('X', 'P1', '1', 'TRANS1', 'NOT-9', -1)"));
    });
    platform::script::clearShown();
    ew<QPushButton>("pbEdit")->click();
    // Shows that the insert took place during the press; otherwise the message below would have
    // another cause.
    EXPECT_TRUE(raced);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Notfall-Leistung ist bereits verrechnet ! | Extraleistung Konserven")});
    // The other workstation's row X is the one emergency row, so no copy was written beside it.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTPAEND FROM patend WHERE indikation = 'NOT-9'")), QStringList{"X"});
}

// Parameterised tests run only once their suite is instantiated. ExtraService inherits the helpers
// of DataCorrection but not its cases, and as a suite of its own it needs its own line.
HEMORA_DB_TEST_SUITE(DataCorrection);
HEMORA_DB_TEST_SUITE(ExtraService);

}  // namespace
}  // namespace hemora::test
