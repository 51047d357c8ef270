// The detail re-entry screen: the list of open determinations, opening through the command with its
// log entry, the walk through the selection, the header presets, the Rh and Kell entry with the
// result label, finishing from the list.
#include "serology/BgrDetailFixture.h"

#include <QFile>
#include <QLineEdit>

namespace hemora::test {
namespace {

// An own, empty fixture type gives these cases their own suite name while they use the helpers of
// BgrDetailTest. The pure rules further down use plain TEST under another suite name, because
// googletest refuses TEST and TEST_P cases mixed in one suite.
struct BgrDetailScreen : BgrDetailTest {};

// ---- pure rules

TEST(BgrDetailRules, LogShowsTheConnectStringWithoutUserOrPassword)
{
    // Keys match in either case and with blanks around them. A braced value ends at its single
    // closing brace, so in {ge;he}}im} neither the semicolon nor the doubled brace ends it, and
    // SSLmode behind it survives. With an unclosed brace the value has no known end, so the whole
    // rest goes, DATABASE=x included.
    struct Case {
        const char* connect;
        const char* logged;
    } cases[] = {
        {"DSN=hemora;UID=blut;PWD=geheim", "DSN=hemora"},
        {"DSN=hemora;uid=blut;pwd=geheim;", "DSN=hemora;"},
        {"Driver={PostgreSQL Unicode};Server=db1;Port=5432;Database=hemora;Uid=blut;Pwd={ge;he}}im};SSLmode=require",
         "Driver={PostgreSQL Unicode};Server=db1;Port=5432;Database=hemora;SSLmode=require"},
        {"Provider=MSDASQL;User ID=blut;Password=geheim;Data Source=hemora", "Provider=MSDASQL;Data Source=hemora"},
        {"DSN=hemora; PWD = {a;UID=b} ;Trusted_Connection=yes", "DSN=hemora;Trusted_Connection=yes"},
        {"ODBC;DSN=hemora;USER=blut;PASSWORD=x", "ODBC;DSN=hemora"},
        {"DSN=hemora", "DSN=hemora"},
        {"", ""},
        {"DSN=hemora;PWD={unclosed;DATABASE=x", "DSN=hemora"},
    };
    for (const Case& c : cases) {
        const QString out = serology::connectWithoutCredentials(QString::fromLatin1(c.connect));
        EXPECT_EQ(out, QString::fromLatin1(c.logged)) << c.connect;
        // Checked apart from the expected text: he}}im is what would be left over if the braced
        // password were cut at its inner semicolon.
        for (const char* secret : {"blut", "geheim", "he}}im"}) EXPECT_FALSE(out.contains(QLatin1String(secret))) << c.connect;
    }
}

TEST(BgrDetailRules, ResultLabelTakesOnlyRecordedGroupsAndSigns)
{
    // The group fills two places, with a blank after a single letter, and the sign stands in the
    // third. So "A  " and "AB" fail for want of a sign, "A N" for a wrong one, and "O +" because
    // the group is written with the digit zero.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"A +", true}, {"AB-CcD.ee", true}, {"0 - Kell negativ", true}, {"NB+", false}, {"A N", false},
                 {"O +", false}, {"A  ", false}, {"AB", false}};
    for (const Case& c : cases) EXPECT_EQ(serology::detailResultValid(QString::fromLatin1(c.text)), c.valid) << c.text;
}

// ---- the view

TEST_P(BgrDetailScreen, ViewListsOpenDeterminationsWithARecordedFirstReading)
{
    // Patient 100 has two open rows but must appear once; each later patient misses the list for
    // the one reason noted beside the row.
    waiting("100", "0002", QStringLiteral("A +"));
    waiting("100", "0002", QStringLiteral("A +"), QStringLiteral("DT"), -9999, -1, QStringLiteral("RH"));  // Rh-formula request
    waiting("200", "0002", QStringLiteral("B -"), QStringLiteral("OK"));
    waiting("300", "0002", QStringLiteral("0 +"), QStringLiteral("DT"), 0);       // no first reading yet
    waiting("400", "0002", QStringLiteral("0 +"), QStringLiteral("DT"), 5, 0);    // inactive row
    waiting("500", "0002", QStringLiteral("0 +"), QStringLiteral("DT"), 5, -1, QString(), false);  // no master row
    waiting("600", "0003", QStringLiteral("AB+"), QString());                     // no detail entry asked
    const db::Recordset rs = db().query(QStringLiteral("SELECT pnr, aufnahme, name, vorname, gebdat, bgr, geschlecht FROM offene_bgr_detail"));
    // Stops the test before front() is called on an empty result.
    ASSERT_EQ(rs.rows().size(), 1u);
    QStringList got;
    for (const QVariant& v : rs.rows().front()) got << v.toString();
    EXPECT_EQ(got, (QStringList{"100", "0002", "N100", "Eva", "01.02.1960", "A +", "W"}));
}

// ---- opening

TEST_P(BgrDetailScreen, OpensOnceWithTheListAndOneLogEntryWithoutCredentials)
{
    waiting("100", "0002", QStringLiteral("A +"));
    waiting("200", "0002", QStringLiteral("B -"));
    gLogError = QStringLiteral("\\WS1_error.log");
    const QString logFile = platform::ProgramFile(QStringLiteral("WS1_error.log"));
    // The log is checked by its exact number of lines, so a file left by an earlier run would make
    // the count wrong.
    QFile::remove(logFile);
    const QString connect = gDbConnect;
    // The command only creates the screen and starts its timer; reading the list and writing the
    // log entry wait for the first timeout.
    item()->trigger();
    auto* s = qobject_cast<FrmBgrDetail*>(screens::instance(QStringLiteral("FrmBgrDetail")));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->timer()->isActive());
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Blutgruppe-Detailergebnisse-Nacherfassung"));
    // The site's connect string as the log would see it (the screen's connection is already open).
    gDbConnect = QStringLiteral("DSN=hemora;UID=blut;PWD=geheim");
    // Fires the timeout synchronously, so the made-up connect string is in place exactly while the
    // entry is written and the real one can be put back on the next line.
    QMetaObject::invokeMethod(s->timer(), "timeout", Qt::DirectConnection);
    gDbConnect = connect;
    EXPECT_EQ(listed(s), (QStringList{"100/0002", "200/0002"}));
    EXPECT_TRUE(item()->isEnabled());
    item()->trigger();  // again: nothing changes
    EXPECT_EQ(screens::instance(QStringLiteral("FrmBgrDetail")), s);
    // The first timeout stopped the timer and the second trigger must not start it again,
    // otherwise a second log entry would follow.
    EXPECT_FALSE(s->timer()->isActive());
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(f.readAll());
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    // Four lines, each ended by CR LF, split into five parts, the last of them empty.
    ASSERT_EQ(lines.size(), 5) << log.toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("2024.03.15  14:22:01 12 ") + QString::number(gAppWindowCount));
    EXPECT_EQ(lines.at(1), QStringLiteral("\tnach databasename & connect FRMBGRDETAIL-AUFRUF   "));
    EXPECT_EQ(lines.at(2), QStringLiteral("\tdatabasename ") + gDbName);
    EXPECT_EQ(lines.at(3), QStringLiteral("\tconnect DSN=hemora"));
    EXPECT_TRUE(lines.at(4).isEmpty());
    gLogError.clear();
}

// ---- the walk and the header

TEST_P(BgrDetailScreen, WalkFollowsTheSelectionOrderAndEndsOnTheList)
{
    for (const char* p : {"100", "200", "300"}) waiting(p, "0002", QStringLiteral("A +"));
    FrmBgrDetail* s = open();
    // With nothing selected the button only shows the prompt and the list stays in front.
    QTest::mouseClick(s->Command2, Qt::LeftButton);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Es sind keine Patienten zur BGR-Detail-Nacherfassung markiert!"});
    EXPECT_TRUE(s->Picture2->isHidden());

    // The selection deliberately differs from ascending patient numbers, so a walk in list order
    // would fail the comparison of seen.
    walk(s, {"300", "100", "200"});
    QStringList seen{s->Label1->text()};
    ASSERT_FALSE(s->Picture2->isHidden());
    EXPECT_TRUE(s->Picture1->isHidden());
    // Command5 stores the shown determination and moves to the next one; after the last it returns
    // to the list. It does not finish anything, which is why all three patients are still listed
    // afterwards.
    QTest::mouseClick(s->Command5, Qt::LeftButton);
    seen << s->Label1->text();
    QTest::mouseClick(s->Command5, Qt::LeftButton);
    seen << s->Label1->text();
    EXPECT_EQ(seen, (QStringList{"300", "100", "200"}));
    QTest::mouseClick(s->Command5, Qt::LeftButton);
    EXPECT_TRUE(s->Picture2->isHidden());
    EXPECT_FALSE(s->Picture1->isHidden());
    EXPECT_EQ(listed(s).size(), 3);  // stored, still open

    // "Abbrechen" at any point returns to the re-read list.
    waiting("400", "0002", QStringLiteral("A +"));
    walk(s, {"100", "200"});
    QTest::mouseClick(s->Command6, Qt::LeftButton);
    EXPECT_FALSE(s->Picture1->isHidden());
    // Patient 400 was added while the screen was open, so a count of four proves that the list was
    // read again.
    EXPECT_EQ(listed(s).size(), 4);
}

TEST_P(BgrDetailScreen, HeaderPresetsFromTheListedBloodGroup)
{
    // A frame is offered only for the part the listed group lacks. "0 -ccddee-" has formula and
    // Kell sign, so both frames stay hidden; "B -       +" has blank formula places but a closing
    // sign, so only the Rh frame shows. The D preset follows the Rh sign: plus gives "D.", minus
    // gives "dd".
    struct Case {
        const char* bgr;
        const char* label;
        bool rhFrame, kellFrame, rhRow;
        const char* kell;
        const char* d;
    } cases[] = {
        {"A +", "A +", true, true, true, "", "D."},
        {"0 -ccddee-", "0 -ccddee Kell negativ", false, false, false, "negativ", "dd"},
        {"B -       +", "B -        Kell positiv", true, false, true, "positiv", "dd"},
        {"AB+CcD.Ee", "AB+CcD.Ee", false, true, false, "", "D."},
    };
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    int n = 0;
    for (const Case& c : cases) waiting(QString::number(100 + ++n), "0002", QString::fromLatin1(c.bgr));
    FrmBgrDetail* s = open();
    // The walk has the order of the table, since each pass of the loop checks the determination on
    // show and then moves on with Command5.
    walk(s, {"101", "102", "103", "104"});
    for (const Case& c : cases) {
        EXPECT_EQ(s->Label8->text(), QString::fromLatin1(c.bgr));
        EXPECT_EQ(s->L_erg->text(), QString::fromLatin1(c.label)) << c.bgr;
        EXPECT_EQ(!s->Frame6->isHidden(), c.rhFrame) << c.bgr;
        EXPECT_EQ(!s->FrameKell->isHidden(), c.kellFrame) << c.bgr;
        EXPECT_EQ(s->vlxBgrDetail1->visibleFlag(), c.rhRow) << c.bgr;
        EXPECT_EQ(s->Textkell->text(), QString::fromLatin1(c.kell)) << c.bgr;
        EXPECT_EQ(s->sKell, QString::fromLatin1(c.kell)) << c.bgr;
        EXPECT_EQ(s->sRhD, QString::fromLatin1(c.d)) << c.bgr;
        EXPECT_EQ(s->vlxRhD_1_m1->value(), QString::fromLatin1(c.d)) << c.bgr;
        EXPECT_FALSE(s->SSIndexTab1->isHidden());
        QTest::mouseClick(s->Command5, Qt::LeftButton);
    }
    // Without an Rh-formula layout the row stays hidden for every determination.
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 0);
    // "A +" showed the row in the loop above, so only the changed setting can hide it now.
    walk(s, {"101"});
    EXPECT_FALSE(s->vlxBgrDetail1->visibleFlag());
}

TEST_P(BgrDetailScreen, FrontTabByDetailFirst)
{
    waiting("100", "0002", QStringLiteral("A +"));
    FrmBgrDetail* s = open();
    for (const char* first : {"ROE", "roe", "Roe", "ID", ""}) {
        setSetting(QStringLiteral("DETAIL_FIRST"), QString::fromLatin1(first));
        walk(s, {"100"});
        // Compares the caption, not the index. The setting counts in any case of letters, and
        // every value tried other than ROE, the empty one included, brings the ID tab to the
        // front.
        EXPECT_EQ(s->SSIndexTab1->tabText(s->SSIndexTab1->currentIndex()),
                  QString::fromLatin1(first).toUpper() == QLatin1String("ROE") ? QStringLiteral("RÖ") : QStringLiteral("ID"))
            << first;
        // Back to the list, so that the next pass can select the same patient again.
        QTest::mouseClick(s->Command6, Qt::LeftButton);
    }
}

// ---- entry

TEST_P(BgrDetailScreen, KellBoxStepsByClickAndKeyAndTheLabelFollows)
{
    waiting("100", "0002", QStringLiteral("A +"));
    waiting("200", "0002", QStringLiteral("A +CcD.ee"));
    FrmBgrDetail* s = open();
    walk(s, {"100", "200"});
    // The third step is seven blanks, as wide as the two words, and not an empty text. The label
    // drops its Kell part there, and the next click begins again with "negativ".
    const QStringList steps{"negativ", "positiv", "       ", "negativ"};
    const QStringList labels{"A + Kell negativ", "A + Kell positiv", "A +", "A + Kell negativ"};
    for (int i = 0; i < steps.size(); ++i) {
        QTest::mouseClick(s->Textkell, Qt::LeftButton);
        EXPECT_EQ(s->Textkell->text(), steps.at(i));
        EXPECT_EQ(s->L_erg->text(), labels.at(i));
    }
    // A printable key steps like a click and never lands in the box.
    QTest::keyClick(s->Textkell, 'x');
    EXPECT_EQ(s->Textkell->text(), QStringLiteral("positiv"));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A + Kell positiv"));
    // Backspace edits the box only.
    s->Textkell->setFocus();
    s->Textkell->end(false);
    QTest::keyClick(s->Textkell, Qt::Key_Backspace);
    EXPECT_EQ(s->Textkell->text(), QStringLiteral("positi"));
    // The entry is held in sKell apart from the text in the box, so deleting a letter leaves both
    // the entry and the label as they were.
    EXPECT_EQ(s->sKell, QStringLiteral("positiv"));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A + Kell positiv"));
    // Rh parts entered afterwards come before the Kell part.
    ASSERT_TRUE(userPick(*s->vlxRhC1, QStringLiteral("Cc")));
    ASSERT_TRUE(userPick(*s->vlxRhE1, QStringLiteral("ee")));
    // The box still reads "positi", so the full word in the label cannot come from there. The "D."
    // was not picked either: it is the preset from the plus sign of "A +".
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A +CcD.ee    Kell positiv"));

    // A known formula without Kell: the listed formula comes into the label with the Kell text.
    QTest::mouseClick(s->Command5, Qt::LeftButton);
    ASSERT_EQ(s->Label1->text(), QStringLiteral("200"));
    QTest::mouseClick(s->Textkell, Qt::LeftButton);
    // One click gives "negativ", so the "positiv" of patient 100 was not carried over; stepping on
    // from it would have given blanks.
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A +CcD.ee    Kell negativ"));
}

TEST_P(BgrDetailScreen, RhEntriesComposeTheLabelOnlyWhileItHoldsAValidGroup)
{
    // A formula needs C and E, in whichever order they are picked; D has its preset from the sign
    // until a pick replaces it, as "Dw" replaces "dd" for "0 -". With "NB+" the first
    // recomposition empties the label, and an empty label holds no valid group either, so later
    // picks cannot fill it.
    struct Case {
        const char* bgr;
        QStringList picks;  // "C:Cc", "D:Dw", "E:ee"
        const char* label;
    } cases[] = {
        {"A +", {"C:Cc", "E:ee"}, "A +CcD.ee   "},
        {"A +", {"C:Cc"}, "A +"},  // E missing: group and sign alone
        {"0 -", {"E:ee", "C:cc", "D:Dw"}, "0 -ccDwee   "},
        {"NB+", {"C:Cc", "E:ee"}, ""},  // no recorded group: emptied and empty it stays
        {"NB+", {"C:Cc", "E:ee", "D:Dw"}, ""},
    };
    int n = 0;
    for (const Case& c : cases) waiting(QString::number(100 + ++n), "0002", QString::fromLatin1(c.bgr));
    FrmBgrDetail* s = open();
    walk(s, {"101", "102", "103", "104", "105"});
    for (const Case& c : cases) {
        for (const QString& pick : c.picks) {
            // The casts give the three branches one pointer type, which the conditional needs;
            // mid(2) below then cuts off the letter and colon.
            vlxChoice* target = pick.startsWith('C') ? static_cast<vlxChoice*>(s->vlxRhC1)
                              : pick.startsWith('D') ? static_cast<vlxChoice*>(s->vlxRhD_1_m1)
                                                     : static_cast<vlxChoice*>(s->vlxRhE1);
            EXPECT_TRUE(userPick(*target, pick.mid(2))) << pick.toStdString();
        }
        EXPECT_EQ(s->L_erg->text(), QString::fromLatin1(c.label)) << c.bgr << " " << c.picks.join(' ').toStdString();
        QTest::mouseClick(s->Command5, Qt::LeftButton);
    }
}

// ---- finishing from the list

TEST_P(BgrDetailScreen, FinishingFromTheListWritesNoResult)
{
    waiting("100", "0002", QStringLiteral("A +"));
    // A second open row of the same admission. The list shows it as one line with the first, yet
    // finishing that line must set both rows to OK.
    waiting("100", "0002", QStringLiteral("A +"), QStringLiteral("DT"), -9999, -1, QStringLiteral("RH"));
    waiting("200", "0002", QStringLiteral("B -"));
    waiting("300", "0002", QStringLiteral("0 +"));
    FrmBgrDetail* s = open();
    s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(0));
    s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(1));
    QTest::mouseClick(s->Command3, Qt::LeftButton);
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(listed(s), QStringList{"300/0002"});
    EXPECT_EQ(column(QStringLiteral("SELECT AB0D2 FROM patbgr_a WHERE pnr = '100' ORDER BY Intpatbgr")), (QStringList{"OK", "OK"}));
    // Unlike finishing from the entry view with Command4, this way leaves no reactions, no summary
    // rows and no booked services.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM rohdata")), QStringLiteral("0"));
    EXPECT_TRUE(booked.isEmpty());
    EXPECT_TRUE(s->Command2->isEnabled());
    EXPECT_TRUE(s->Command3->isEnabled());
}

// TEST_P cases run only once their suite is instantiated with parameters; the plain BgrDetailRules
// tests do not depend on this line.
HEMORA_DB_TEST_SUITE(BgrDetailScreen);

}  // namespace
}  // namespace hemora::test
