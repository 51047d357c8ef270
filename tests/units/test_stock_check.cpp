// The stock check after a receipt: open requests against the free stock, the shortage alarms, the
// pharmacy minimum, and the alarm lists it prints.
#include "units/UnitsFixture.h"

#include "core/MainMenu.h"
#include "data/SqlDialect.h"
#include "reports/HMLOCREP_1_alarm.h"
#include "units/frmKons_aus.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>

namespace hemora::test {
namespace {

int& stockWrites()
{
    static int n = 0;
    return n;
}

int& productReads()
{
    static int n = 0;
    return n;
}

int& masterReads()
{
    static int n = 0;
    return n;
}

struct StockCheck : UnitsTest {
    void patient(const char* pnr, const char* birth, const char* sex)
    {
        // The master row holds the birth date in both forms: gdat dd.mm.yyyy, gebdat yyyy.mm.dd.
        const QString gdat = QString::fromLatin1(birth);
        row("patstamm", {"pnr", "name", "vorname", "gdat", "gebdat", "geschlecht", "aktiv"},
            {QString::fromLatin1(pnr), QStringLiteral("Name") + QString::fromLatin1(pnr), "Vor", gdat,
             gdat.mid(6, 4) + QLatin1Char('.') + gdat.mid(3, 2) + QLatin1Char('.') + gdat.left(2), QString::fromLatin1(sex), -1});
    }
    void request(const char* pnr, const char* bart, int rest, const char* muster, const char* kellog = "")
    {
        row("Patkr_a", {"pnr", "Aufnahme", "bart", "K_rest", "bgrMuster", "Kellog", "aktiv"},
            {QString::fromLatin1(pnr), "1", QString::fromLatin1(bart), rest, QString::fromLatin1(muster), QString::fromLatin1(kellog), -1});
    }
    std::unique_ptr<frmKons_aus> run()
    {
        auto check = std::make_unique<frmKons_aus>();
        return check;
    }
    QString label(frmKons_aus& f, const char* name) { return f.findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QStringList alarms() { return dbColumn(QStringLiteral("SELECT pnr || ' ' || konsbart || ' ' || konsanz || ' ' || konsbgr FROM kalarm ORDER BY pnr, konsbart")); }
};

TEST_P(StockCheck, SearchPatternsAndGroupTexts)
{
    struct Case {
        const char *muster, *kellog;
        int slen;
        const char *pattern, *group;
    };
    const Case cases[] = {
        {"AB+", "", 2, "AB", "AB"},
        {"A +", "", 2, "A", "A"},
        {"0 -ccddee", "-", 10, "0 -ccddee%-", "0 -ccddee"},
        {"0 -ccddee", "+", 10, "0 -ccddee%+", "0 -ccddee"},
        {"0 -ccddee", "", 10, "0 -ccddee%", "0 -ccddee"},
        {"A +", "-", 10, "A +%-", "A +"},
        {"A +", "x", 10, "A +%", "A +"},
        {"A +CcD.ee-", "", 10, "A +CcD.ee%", "A +CcD.ee"},  // ten characters: the first nine
        {"A +CcD.ee+", "-", 10, "A +CcD.ee%-", "A +CcD.ee"},
        {"", "", 10, "%", ""},
    };
    for (const Case& c : cases) {
        const frmKons_aus::Search s = frmKons_aus::searchPattern(QString::fromLatin1(c.muster), QString::fromLatin1(c.kellog), c.slen);
        EXPECT_EQ(s.pattern, QString::fromLatin1(c.pattern)) << c.muster;
        EXPECT_EQ(s.group, QString::fromLatin1(c.group)) << c.muster;
    }
    EXPECT_TRUE(frmKons_aus::likeMatch("0 -ccddee%", "0 -ccddee-", "%", "_"));
    EXPECT_FALSE(frmKons_aus::likeMatch("0 -ccddee%", "0 -CCDDEE-", "%", "_"));
    EXPECT_TRUE(frmKons_aus::likeMatch("_________+", "A +CcD.ee+", "%", "_"));
}

TEST_P(StockCheck, DialectFunctionsComeOnlyFromTheAllowedNames)
{
    for (const auto& [set, expected] : std::vector<std::pair<QString, QString>>{
             {"LTRIM", "LTRIM"}, {"rtrim", "RTRIM"}, {"TRIM", "TRIM"}, {"x); DROP TABLE kalarm; --", "LTRIM"}}) {
        settings::setText(QStringLiteral("DB_TRIM"), set);
        EXPECT_EQ(sqldialect::trimFunction(), expected);
    }
    for (const auto& [set, expected] : std::vector<std::pair<QString, QString>>{{"LEN", "LEN"}, {"length", "LENGTH"}, {"CHAR_LENGTH(", "LENGTH"}}) {
        settings::setText(QStringLiteral("SQL_LAENGE"), set);
        EXPECT_EQ(sqldialect::lengthFunction(), expected);
    }
    // The check works with either choice.
    settings::setText(QStringLiteral("DB_TRIM"), QStringLiteral("RTRIM"));
    settings::setText(QStringLiteral("SQL_LAENGE"), QStringLiteral("LEN"));
    patient("10000001", "01.01.1950", "M");
    request("10000001", "EK", 1, "A +");
    stockUnit("K1", "EK", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QStringLiteral("  "));
    auto f = run();
    EXPECT_TRUE(alarms().isEmpty());
}

TEST_P(StockCheck, EarlierRequestsAreServedFirstAndShortagesRaiseAlarms)
{
    patient("10000001", "01.01.1950", "M");
    patient("10000002", "01.01.1950", "M");
    request("10000001", "EK", 2, "A +");
    request("10000002", "EK", 2, "A +");
    request("10000003", "EK", 2, "A +");  // no master row: skipped
    request("10000002", "XX", 2, "A +");  // no such product: skipped
    request("10000002", "TK", 1, "");     // no pattern: skipped
    stockUnit("K1", "EK", QStringLiteral("A +"), QStringLiteral("2026.04.22"));
    stockUnit("K2", "EK", QStringLiteral("A +"), QStringLiteral("2026.04.20"), QVariant());
    stockUnit("K3", "EK", QStringLiteral("A +"), QStringLiteral("2026.04.21"), QStringLiteral(" "));
    stockUnit("K4", "EK", QStringLiteral("A +"), QStringLiteral("2026.04.19"), QStringLiteral("RES"));
    // Another workstation's alarm stays; this workstation's old one goes.
    row("kalarm", {"intkala", "pnr", "konsbart", "konsanz", "konsbgr", "compname"}, {"x", "99", "EK", 5, "0 +", "WS2"});
    row("kalarm", {"intkala", "pnr", "konsbart", "konsanz", "konsbgr", "compname"}, {"y", "98", "EK", 5, "0 +", "WS1"});
    // Another workstation's pass is under way: the check marks nothing and frees nothing in the
    // shared stock, so what that pass sees stays as it was.
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = '+++' WHERE KNR = 'K4'"));
    stockWrites() = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.trimmed().startsWith(QLatin1String("UPDATE blutban1"), Qt::CaseInsensitive)) ++stockWrites();
    });
    auto f = run();
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(stockWrites(), 0);
    EXPECT_EQ(alarms(), (QStringList{"10000002 EK 1 A +", "99 EK 5 0 +"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 ORDER BY KNR")), (QStringList{"", "<NULL>", " ", "+++"}));  // as they were
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT name FROM kalarm WHERE pnr = '10000002'")), QStringList{"Name10000002 Vor"});
    // It says how it ended, and the frames name the request short of units.
    EXPECT_EQ(label(*f, "Label11"), "Bestandsprüfung beendet");
    EXPECT_EQ(label(*f, "Label10"), "Fehlmengen für 1 Anforderung");
    EXPECT_EQ(label(*f, "Label1"), "10000002");
    EXPECT_EQ(label(*f, "Label8"), "ALARM  1 Konserven der Blutgruppe A +");
    EXPECT_TRUE(f->findChild<QPushButton*>("Command1")->isEnabled());
    EXPECT_TRUE(f->Timer1()->isActive());
    EXPECT_EQ(f->Timer1()->interval(), 10000);
}

TEST_P(StockCheck, AlarmLinesNameTheMissingUnits)
{
    patient("10000001", "01.01.1950", "M");
    request("10000001", "EK", 3, "B -");
    auto f = run();
    EXPECT_EQ(label(*f, "Label8"), "ALARM  3 Konserven der Blutgruppe B -");
    EXPECT_EQ(label(*f, "Label9"), "Blutart EK offen und nicht im freien Bestand des Blutdepot vorhanden!");
}

TEST_P(StockCheck, KellWishAgeSexAndExcludedPatientDecideWhichUnitsCount)
{
    struct Case {
        const char* gebdat;
        const char* sex;
        const char* kellog;
        const char* alarm;  // "" none
    };
    // Units: one Kell negative, one Kell positive; the request needs two.
    const Case cases[] = {
        {"01.01.1996", "M", "", ""},
        {"01.01.1996", "W", "", "10000001 EK 1 0 -ccddee"},
        {"01.01.1950", "W", "", ""},
        {"01.01.1950", "M", "-", "10000001 EK 1 0 -ccddee"},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM Patkr_a"));
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        patient("10000001", c.gebdat, c.sex);
        request("10000001", "EK", 2, "0 -ccddee", c.kellog);
        stockUnit("K1", "EK", QStringLiteral("0 -ccddee-"));
        stockUnit("K2", "EK", QStringLiteral("0 -ccddee+"));
        stockUnit("K3", "EK", QStringLiteral("0 -CCDDEE-"));  // another formula, whatever LIKE thinks
        auto f = run();
        EXPECT_EQ(alarms(), c.alarm[0] ? QStringList{QString::fromLatin1(c.alarm)} : QStringList{}) << c.gebdat << c.sex << c.kellog;
    }
    db().execute(QStringLiteral("DELETE FROM Patkr_a"));
    db().execute(QStringLiteral("UPDATE blutban1 SET NPNR = '10000001' WHERE KNR = 'K1'"));
    request("10000001", "EK", 1, "0 -ccddee", "-");
    auto f = run();
    EXPECT_EQ(alarms(), QStringList{"10000001 EK 1 0 -ccddee"});
}

// Units as the receipt stores them: the formula padded to twelve characters, the Kell sign
// thirteenth and in its own column. A nine-character pattern finds them, a Kell wish picks its
// sign, and a Kell-positive unit does not count for a young woman.
TEST_P(StockCheck, UnitsInTheirStoredFormMatchPatternAndKell)
{
    struct Case {
        const char* gebdat;
        const char* sex;
        const char* kellog;
        const char* alarm;  // "" none
    };
    const Case cases[] = {
        {"01.01.1950", "M", "", ""},
        {"01.01.1996", "W", "", "10000001 EK 1 0 -ccddee"},
        {"01.01.1950", "M", "-", "10000001 EK 1 0 -ccddee"},
        {"01.01.1950", "M", "+", "10000001 EK 1 0 -ccddee"},
    };
    for (const Case& c : cases) {
        for (const char* t : {"patstamm", "Patkr_a", "blutban1", "kalarm"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        patient("10000001", c.gebdat, c.sex);
        request("10000001", "EK", 2, "0 -ccddee", c.kellog);
        stockUnit("K1", "EK", QStringLiteral("0 -ccddee   -"));
        stockUnit("K2", "EK", QStringLiteral("0 -ccddee   +"));
        db().execute(QStringLiteral("UPDATE blutban1 SET KELL = '-' WHERE KNR = 'K1'"));
        db().execute(QStringLiteral("UPDATE blutban1 SET KELL = '+' WHERE KNR = 'K2'"));
        auto f = run();
        EXPECT_EQ(alarms(), c.alarm[0] ? QStringList{QString::fromLatin1(c.alarm)} : QStringList{}) << c.gebdat << c.sex << c.kellog;
    }
}

TEST_P(StockCheck, AboOnlyProductsAndEquivalentsCount)
{
    product("EKB", "EK bestrahlt", 42, 5, "", 0, 0, -1, 2);
    row("aequv", {"bart", "BAEQUV", "aktiv"}, {"EKB", "EK", -1});
    patient("10000001", "01.01.1950", "M");
    request("10000001", "EKB", 2, "A +");
    stockUnit("K1", "EK", QStringLiteral("AB+"));
    stockUnit("K2", "EKB", QStringLiteral("A -"));
    auto f = run();
    EXPECT_TRUE(alarms().isEmpty()) << alarms().join('|').toStdString();
}

// Open requests grow with the site, their products do not: a product, the products standing in
// for it, its free units of a pattern and the requests' patients are read once a pass, and every
// request is still judged on them.
TEST_P(StockCheck, EachProductIsReadOnceAPass)
{
    product("EKB", "EK bestrahlt", 42, 5, "", 0, 0, -1, 2);
    row("aequv", {"bart", "BAEQUV", "aktiv"}, {"EKB", "EK", -1});
    for (int i = 0; i < 12; ++i) {
        const QByteArray pnr = QByteArray::number(10000001 + i);
        patient(pnr.constData(), "01.01.1950", "M");
        request(pnr.constData(), i % 2 ? "EKB" : "EK", 1, "A +");
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {QString::fromLatin1(pnr), QString::fromLatin1(pnr), "1", QStringLiteral("W%1").arg(i + 1), -1});
    }
    for (int i = 0; i < 5; ++i) stockUnit(qPrintable(QStringLiteral("K%1").arg(i)), "EK", QStringLiteral("A +"));
    productReads() = 0;
    masterReads() = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.contains(QLatin1String("FROM blutart WHERE Blutart = ?")) || sql.contains(QLatin1String("FROM aequv")) ||
            sql.contains(QLatin1String("AND bgr LIKE ?")))
            ++productReads();
        if (sql.contains(QLatin1String("FROM patstamm")) || sql.contains(QLatin1String("FROM pat_stat"))) ++masterReads();
    });
    auto f = run();
    db::setStatementWatcher(nullptr);
    // Two products and their free units in each of the two passes (the automatic and the manual choice).
    EXPECT_LE(productReads(), 12);
    // Their master and ward rows too, once a pass.
    EXPECT_LE(masterReads(), 4);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT station FROM kalarm WHERE pnr = '10000012'")), QStringList{"W12"});
    // Five units for the first five requests in their order (the stand-in serving EKB), seven short.
    EXPECT_EQ(alarms().size(), 7) << alarms().join('|').toStdString();
    EXPECT_EQ(label(*f, "Label10"), "Fehlmengen für 7 Anforderungen");
}

// A check after each receipt finds mostly the shortfalls it found before: an alarm standing as it
// was keeps its row, a changed one is written anew, one no longer short goes.
TEST_P(StockCheck, AnAlarmStandingUnchangedIsNotWrittenAgain)
{
    patient("10000001", "01.01.1950", "M");
    patient("10000002", "01.01.1950", "M");
    patient("10000003", "01.01.1950", "M");
    request("10000001", "EK", 2, "A +");
    request("10000002", "EK", 1, "B -");
    request("10000003", "EK", 1, "0 +");
    const auto ids = [&] { return dbColumn(QStringLiteral("SELECT pnr || ' ' || intkala FROM kalarm ORDER BY pnr")); };
    static int inserts = 0, deletes = 0;
    const auto watched = [&] {
        inserts = deletes = 0;
        db::setStatementWatcher([](const db::Database&, const QString& sql) {
            if (sql.contains(QLatin1String("INSERT INTO kalarm"), Qt::CaseInsensitive)) ++inserts;
            if (sql.contains(QLatin1String("DELETE FROM kalarm"), Qt::CaseInsensitive)) ++deletes;
        });
        auto f = run();
        db::setStatementWatcher(nullptr);
    };
    watched();
    EXPECT_EQ(alarms(), (QStringList{"10000001 EK 2 A +", "10000002 EK 1 B -", "10000003 EK 1 0 +"}));
    EXPECT_EQ(inserts, 3);  // the second pass finds them standing
    const QStringList first = ids();

    watched();
    EXPECT_EQ(ids(), first);
    EXPECT_EQ(inserts + deletes, 0);

    stockUnit("K1", "EK", QStringLiteral("A +"));
    db().execute(QStringLiteral("UPDATE Patkr_a SET K_rest = 0 WHERE pnr = '10000003'"));
    watched();
    EXPECT_EQ(alarms(), (QStringList{"10000001 EK 1 A +", "10000002 EK 1 B -"}));
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(deletes, 1);
    const QStringList after = ids();
    ASSERT_EQ(after.size(), 2);
    EXPECT_NE(after.at(0), first.at(0));
    EXPECT_EQ(after.at(1), first.at(1));

    // A row of this workstation that no longer reads as the check writes it (a missing value) is replaced.
    db().execute(QStringLiteral("UPDATE kalarm SET station = NULL WHERE pnr = '10000002'"));
    watched();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT COALESCE(station, '<none>') FROM kalarm WHERE pnr = '10000002'")), QStringList{""});
    EXPECT_EQ(inserts, 1);
}

TEST_P(StockCheck, PharmacyMinimumRaisesItsAlarmAndPrintsItsList)
{
    settings::setInteger(QStringLiteral("APO_MODUL"), 1);
    product("APO1", "Tranexamsäure", 700, 5, "APO", 0, 0);
    db().execute(QStringLiteral("UPDATE blutart SET mindestmenge = 3, sollmenge = 10 WHERE blutart = 'APO1'"));
    stockUnit("A1", "APO1");
    stockUnit("A2", "APO1");
    {
        // The alarm rows of the pharmacy check are replaced by the passes; their print shows them.
        auto f = run();
        ASSERT_EQ(printers_->jobs().size(), 1);
        EXPECT_EQ(printers_->jobs().at(0).document, "apoalarm.rpt");
        const QString page = printedText(0);
        EXPECT_TRUE(page.contains(QStringLiteral("Tranexamsäure"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("8"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("WS1")));
    }
    printers_->clear();
    stockUnit("A3", "APO1");
    auto f = run();
    EXPECT_TRUE(printers_->jobs().isEmpty());
}

TEST_P(StockCheck, ButtonPrintsTheAlarmListAndTimerCloses)
{
    patient("10000001", "01.01.1950", "M");
    request("10000001", "EK", 1, "B -");
    gInstName = QStringLiteral("Klinikum");
    auto f = run();
    f->show();
    f->findChild<QPushButton*>("Command1")->click();
    ASSERT_EQ(printers_->jobs().size(), 1);
    EXPECT_EQ(printers_->jobs().at(0).document, "kaalarm.rpt");
    EXPECT_TRUE(printedText(0).contains(QStringLiteral("Klinikum")));
    EXPECT_TRUE(printedText(0).contains(QStringLiteral("10000001"))) << printedText(0).toStdString();
    EXPECT_TRUE(f->isHidden());
    EXPECT_FALSE(f->Timer1()->isActive());
    gInstName.clear();

    auto g = run();
    g->show();
    g->Timer1_Timer();
    EXPECT_TRUE(g->isHidden());
    EXPECT_EQ(printers_->jobs().size(), 1);
}

TEST_P(StockCheck, SilentCheckStaysHiddenAndPrintsNothing)
{
    gKonsAusSilent = -1;
    patient("10000001", "01.01.1950", "M");
    request("10000001", "EK", 1, "B -");
    auto f = run();
    EXPECT_EQ(alarms(), QStringList{"10000001 EK 1 B -"});
    HMLOCREP_1::kons_alarm_druck(QStringLiteral("kaalarm.rpt"), db());
    EXPECT_TRUE(printers_->jobs().isEmpty());
    gKonsAusSilent = 0;
    db().execute(QStringLiteral("DELETE FROM kalarm"));
    HMLOCREP_1::kons_alarm_druck(QStringLiteral("kaalarm.rpt"), db());
    EXPECT_TRUE(printers_->jobs().isEmpty());
}

TEST_P(StockCheck, OpensFromTheMenuOnceAndShowsItsAlarms)
{
    patient("10000001", "01.01.1950", "M");
    request("10000001", "EK", 1, "B -");
    QWidget* f = screens::show(QStringLiteral("frmKons_aus"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Konservenauswahl");
    EXPECT_EQ(screens::show(QStringLiteral("frmKons_aus")), f);
    EXPECT_EQ(f->findChild<QLabel*>("Label8")->text(), "ALARM  1 Konserven der Blutgruppe B -");
    static_cast<frmKons_aus*>(f)->Timer1_Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screens::instance(QStringLiteral("frmKons_aus")), nullptr);
}

// The demo site's free units for its older open requests: each request finds its own units in the
// stock check, so no alarm stands for the generator's backlog; run again, the script adds nothing.
TEST_P(StockCheck, TheDemoGivesItsOpenRequestsTheirUnits)
{
    if (isServer()) GTEST_SKIP() << "the demo site is a local SQLite file";
    patient("10000001", "01.01.1950", "M");
    patient("10000002", "01.01.1990", "W");
    patient("10000003", "01.01.1950", "M");
    request("10000001", "EK", 2, "A +%%");
    request("10000002", "EK", 1, "A +CcD.ee", "-");
    request("10000003", "EK", 3, "0 -");
    stockUnit("K1", "EK", QStringLiteral("A +"), QStringLiteral("2099.04.22"));
    QFile f(qEnvironmentVariable("HEMORA_SOURCE_DIR") + QStringLiteral("/scripts/demo-stock-open-requests.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << f.fileName().toStdString();
    QStringList lines;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!l.trimmed().startsWith(QLatin1String("--"))) lines << l;
    const QString statement = lines.join(QLatin1Char(' ')).trimmed();
    db().execute(statement.left(statement.size() - 1));
    EXPECT_EQ(count(QStringLiteral("blutban1")), 7);
    db().execute(statement.left(statement.size() - 1));
    EXPECT_EQ(count(QStringLiteral("blutban1")), 7);
    auto check = run();
    EXPECT_TRUE(alarms().isEmpty()) << alarms().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(label(*check, "Label8"), "");
}

// The alarm window stands below the menu bar: the menu stays usable for its ten seconds.
TEST_P(StockCheck, TheAlarmOpensBelowTheMenu)
{
    patient("10000001", "01.01.1950", "M");
    request("10000001", "EK", 1, "B -");
    QMainWindow main;
    main.setCentralWidget(new QWidget(&main));
    menus::build(main);
    main.move(0, 0);
    main.resize(1024, 768);
    main.show();
    QCoreApplication::processEvents();
    auto f = run();
    const int menuBottom = main.menuBar()->mapToGlobal(QPoint(0, main.menuBar()->height())).y();
    EXPECT_GE(f->frameGeometry().top(), menuBottom);
    EXPECT_EQ(label(*f, "Label8"), "ALARM  1 Konserven der Blutgruppe B -");
    f.reset();
}

HEMORA_DB_TEST_SUITE(StockCheck);

}  // namespace
}  // namespace hemora::test
