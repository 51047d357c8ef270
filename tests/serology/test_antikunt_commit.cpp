// "&Weiter" of the antibody differentiation: an identification committed into the admission's open
// request with its services, remarks, monthly count and findings print; the checks that keep the
// panel open; and a request finished or withdrawn elsewhere, which takes nothing of this commit.
#include "core/MainMenu.h"
#include "platform/Platform.h"
#include "serology/AntikUntFixture.h"
#include "archive/ArchiveTables.h"
#include "archive/exchange/Korvadoc.h"
#include "controls/frmAnmerkung.h"
#include "core/FindingsState.h"
#include "core/Proc.h"
#include "data/FindingRelease.h"
#include "platform/PlatformPrintWait.h"
#include "serology/frmAkScree.h"
#include "support/AfterStatement.h"

#include <QTimer>

#include <functional>

namespace hemora::test {
namespace {

struct AntikUntCommit : AntikUntTest {
    void addTables(schema::Catalog& c) override
    {
        AntikUntTest::addTables(c);
        if (!c.table(QStringLiteral("LINDGAUBefundKommunikation"))) schema::addArchiveTables(c);
    }
    void SetUp() override
    {
        AntikUntTest::SetUp();
        if (IsSkipped()) return;
        // The start-up wiring books into patend; here a recorder takes the services in order.
        Module5::services().Write_Leistung = [this](const QString& pnr, const QString& auf, const QString& k, long n, db::Database&) {
            booked << QStringLiteral("%1/%2 %3 %4").arg(pnr, auf, k).arg(n);
        };
        modLindgau4dll::installArchiveServices();
        savedPrints_ = serology::screeningPrints();
        serology::screeningPrints().bgrbef_dru = [this](const QString& pnr, const QString& auf, short mode, db::Database&) {
            printed << QStringLiteral("%1/%2 %3").arg(pnr, auf).arg(mode);
        };
    }
    void TearDown() override
    {
        serology::screeningPrints() = savedPrints_;
        AntikUntTest::TearDown();
    }
    // A request as the screening commit files it, with the admission's ward.
    void screened(const QString& pnr, const QString& auf)
    {
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "aktiv"}, {QStringLiteral("K") + pnr + auf, pnr, auf, -1, -1});
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {pnr + auf, pnr, auf, QStringLiteral("ST1"), -1});
    }
    frmAntikUnt* openOn(const QString& pnr, const QString& auf)
    {
        frmAntikUnt* s = open();
        if (s) openRow(s, rowOf(s, pnr, auf));
        return s;
    }
    QStringList akBefun(const QString& pnr, const QString& auf)
    {
        const auto rs = db().query(QStringLiteral("SELECT befund, verdacht, gefunden, code, manz, wannein FROM ak_befun "
                                                  "WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                   {pnr, auf});
        QStringList out;
        if (rs.rows().empty()) return out;
        for (const QVariant& v : rs.rows().front()) out << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
        return out;
    }
    void screenedFor(const QString& pnr, const QString& auf) { screened(pnr, auf); }
    frmAntikUnt* openOnFor(const QString& pnr, const QString& auf) { return openOn(pnr, auf); }
    void closeFor(frmAntikUnt* s) { closeScreen(s); }
    QStringList printed;

private:
    serology::ScreeningPrints savedPrints_;
};

TEST_P(AntikUntCommit, RequestJourney)
{
    setSetting(QStringLiteral("ANZAHL_MILIEU"), 1);
    setSetting(QStringLiteral("INAKTIV_AKSCREE_NO_AK"), 1);
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    screened(QStringLiteral("100"), QStringLiteral("0004"));
    frmAntikUnt* s = openOn(QStringLiteral("100"), QStringLiteral("0004"));
    ASSERT_TRUE(s);

    tick(s, 0);
    typeTitre(s, QStringLiteral("16"));
    tick(s, 6);
    clickAntigen(s, 0);
    clickAntigen(s, 27, 2);
    typeTitre(s, QStringLiteral("32"));
    QTest::keyClicks(s->Txt_Anderer, QStringLiteral("Anti Wra"));
    QTest::keyClick(s->Txt_Anderer, Qt::Key_Return);
    for (QCheckBox* m : s->Chk_Medium) clickBox(m);
    s->HScroll1->setValue(3);
    s->Text1->setPlainText(QStringLiteral("Bitte\nkontrollieren"));
    s->Text2->setPlainText(QStringLiteral("  intern"));
    s->CWeiter->click();

    const QString worked =
        QStringLiteral("Anti K; Anti D Titer = 1:16; K negativ; Kälteagglutinine positiv; Kälteagglutinine Titer 1:32; Anti Wra");
    const QStringList stored = akBefun(QStringLiteral("100"), QStringLiteral("0004"));
    ASSERT_EQ(stored.size(), 6);
    EXPECT_EQ(stored.mid(0, 5), (QStringList{worked, "0", "-1", "12", "3"}));
    EXPECT_EQ(stored.at(5), "2024.03.1514:22:01");
    EXPECT_EQ(booked, (QStringList{"100/0004 AKD 3", "100/0004 AGNWP 1", "100/0004 KPAEAGG 1"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTpd FROM Ak_anm")), QStringList{"K1000004"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT Anm FROM Ak_anm")),
              QStringList{"Bitte kontrollieren Antikörperdifferenzierung wurde durchgeführt am 15.03.2024"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT Anm FROM IntAnm")), QStringList{"  intern"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT anzahl || '/' || gefunden || '/' || ngefunden FROM akanz WHERE JJMM = '2403' AND STATION = 'ST1'")),
              QStringList{"1/1/0"});
    EXPECT_EQ(printed, QStringList{"100/0004 1"});
    EXPECT_TRUE(menus::said().startsWith(QStringLiteral("Antikörperdifferenzierung gespeichert für Patient 100, Aufnahme 0004")))
        << menus::said().toStdString();
    EXPECT_EQ(face(s), "list");
    EXPECT_TRUE(listed(s).isEmpty());
    EXPECT_FALSE(s->Command2->isEnabled());
    EXPECT_EQ(s->Label16->text(), "1");
    EXPECT_EQ(s->HScroll1->value(), 1);
    closeScreen(s);

    // A second admission: box 35 alone deactivates the screenings of the last negative admission.
    for (const char* auf : {"0001", "0003"})
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "aktiv"},
            {QStringLiteral("S") + QString::fromLatin1(auf), QStringLiteral("100"), QString::fromLatin1(auf), QStringLiteral("negativ"), -1});
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "aktiv"}, {QStringLiteral("S3b"), QStringLiteral("100"), QStringLiteral("0003"), QVariant(), -1});
    screened(QStringLiteral("100"), QStringLiteral("0005"));
    booked.clear();
    s = openOn(QStringLiteral("100"), QStringLiteral("0005"));
    ASSERT_TRUE(s);
    tick(s, 35);
    s->CWeiter->click();
    EXPECT_EQ(akBefun(QStringLiteral("100"), QStringLiteral("0005")).mid(0, 3),
              (QStringList{"Kein Antikörper nachweisbar! 15.03.2024", "0", "0"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT Aufnahme FROM AK_SCREE WHERE aktiv = 0 ORDER BY INTAks")), (QStringList{"0003", "0003"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT anzahl || '/' || gefunden || '/' || ngefunden FROM akanz WHERE JJMM = '2403' AND STATION = 'ST1'")),
              QStringList{"2/1/1"});
    EXPECT_TRUE(booked.isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The next patient on the same screen takes none of the last one's flags, counts or titres.
TEST_P(AntikUntCommit, ADifferentiationTakesNoneOfTheLastPatientsFlags)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    patient(QStringLiteral("200"), QStringLiteral("Berg"));
    screened(QStringLiteral("100"), QStringLiteral("0001"));
    screened(QStringLiteral("200"), QStringLiteral("0001"));
    frmAntikUnt* s = openOn(QStringLiteral("100"), QStringLiteral("0001"));
    ASSERT_TRUE(s);
    clickAntigen(s, 0);
    clickAntigen(s, 27, 2);
    typeTitre(s, QStringLiteral("32"));
    QTest::keyClicks(s->Txt_Anderer, QStringLiteral("Anti Wra"));
    QTest::keyClick(s->Txt_Anderer, Qt::Key_Return);
    s->CWeiter->click();
    ASSERT_EQ(akBefun(QStringLiteral("100"), QStringLiteral("0001")).mid(1, 2), (QStringList{"0", "-1"}));
    booked.clear();
    openRow(s, rowOf(s, QStringLiteral("200"), QStringLiteral("0001")));
    ASSERT_EQ(s->Label1->text(), "200");
    clickBox(s->Check1);
    s->CWeiter->click();
    EXPECT_EQ(akBefun(QStringLiteral("200"), QStringLiteral("0001")).mid(1, 2), (QStringList{"0", "0"}));
    EXPECT_TRUE(booked.filter(QStringLiteral("AGNWP")).isEmpty()) << booked.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(booked.filter(QStringLiteral("KPAEAGG")).isEmpty()) << booked.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AntikUntCommit, ChecksKeepThePanelOpenWithNothingStored)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    screened(QStringLiteral("100"), QStringLiteral("0001"));
    frmAntikUnt* s = openOn(QStringLiteral("100"), QStringLiteral("0001"));
    ASSERT_TRUE(s);
    s->CWeiter->click();
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{"Sie haben weder ein Antikörperergebnis eingetragen noch den Hinweis auf keinen spezifischen Antiköper. "
                          "Das Ergebnis kann in dieser Form nicht ausgewertet werden!"});
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbOKOnly);

    // 251 characters are refused, 250 stored whole.
    platform::script::clearShown();
    s->Txt_Anderer->setText(QStringLiteral("Anti ") + QString(246, QLatin1Char('x')));
    s->make_erg();
    ASSERT_EQ(finding(s).size(), 251);
    s->CWeiter->click();
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{"Das Ergebnis der Antikörpersuche kann NICHT gespeichert werden. Zeichenfolge zu lange (>250 Zeichen)!!!"});
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbOKOnly | platform::vbCritical);
    EXPECT_EQ(face(s), "entry");
    EXPECT_EQ(akBefun(QStringLiteral("100"), QStringLiteral("0001")).at(0), "<NULL>");
    EXPECT_TRUE(printed.isEmpty());

    s->Txt_Anderer->setText(QStringLiteral("Anti ") + QString(245, QLatin1Char('x')));
    s->make_erg();
    s->CWeiter->click();
    EXPECT_EQ(akBefun(QStringLiteral("100"), QStringLiteral("0001")).at(0), QStringLiteral("Anti ") + QString(245, QLatin1Char('x')));
    EXPECT_EQ(face(s), "list");
}

// A request finished or withdrawn at another workstation after the panel opened takes nothing of
// this commit, whichever way the user answers the error.
TEST_P(AntikUntCommit, StaleRequestTakesNothing)
{
    struct Case {
        const char* name;
        const char* change;
        int choice;
    } cases[] = {
        {"withdrawn, go on", "UPDATE ak_befun SET aktiv = 0", ErrDesk::ContinueNext},
        {"withdrawn, leave", "UPDATE ak_befun SET aktiv = 0", ErrDesk::LeaveProcedure},
        {"finished, go on", "UPDATE ak_befun SET code = 7, befund = 'Anti E', gefunden = -1", ErrDesk::ContinueNext},
        {"finished, leave", "UPDATE ak_befun SET code = 7, befund = 'Anti E', gefunden = -1", ErrDesk::LeaveProcedure},
    };
    setSetting(QStringLiteral("INAKTIV_AKSCREE_NO_AK"), 1);
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM ak_befun"));
        db().execute(QStringLiteral("DELETE FROM AK_SCREE"));
        db().execute(QStringLiteral("DELETE FROM Pat_stat"));
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "aktiv"},
            {QStringLiteral("S1"), QStringLiteral("100"), QStringLiteral("0001"), QStringLiteral("negativ"), -1});
        screened(QStringLiteral("100"), QStringLiteral("0002"));
        frmAntikUnt* s = openOn(QStringLiteral("100"), QStringLiteral("0002"));
        ASSERT_TRUE(s);
        tick(s, 35);
        s->Text1->setPlainText(QStringLiteral("Bemerkung"));
        openAnother().execute(QString::fromLatin1(c.change));
        const QStringList before = dbColumn(QStringLiteral("SELECT befund || '/' || code FROM ak_befun WHERE code IS NOT NULL"));
        const int errors = ErrDesk::instance().errorsShown();
        ErrDesk::instance().scriptChoices({c.choice});
        s->CWeiter->click();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), errors + 1);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT befund || '/' || code FROM ak_befun WHERE code IS NOT NULL")), before);
        EXPECT_EQ(count(QStringLiteral("AK_SCREE"), QStringLiteral("aktiv = -1")), 1);
        EXPECT_EQ(count(QStringLiteral("Ak_anm")) + count(QStringLiteral("akanz")), 0);
        EXPECT_TRUE(booked.isEmpty());
        EXPECT_TRUE(printed.isEmpty());
        EXPECT_EQ(face(s), "list");
        EXPECT_TRUE(s->CWeiter->isEnabled());
        closeScreen(s);
    }
}

// Steps 9 and 10 stand or fall together: a request finished between the read and the update
// leaves the screenings active.
TEST_P(AntikUntCommit, RequestFinishedBeforeTheUpdateUndoesTheDeactivation)
{
    setSetting(QStringLiteral("INAKTIV_AKSCREE_NO_AK"), 1);
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "aktiv"},
        {QStringLiteral("S1"), QStringLiteral("100"), QStringLiteral("0001"), QStringLiteral("negativ"), -1});
    screened(QStringLiteral("100"), QStringLiteral("0002"));
    frmAntikUnt* s = openOn(QStringLiteral("100"), QStringLiteral("0002"));
    ASSERT_TRUE(s);
    tick(s, 35);
    // The other commit lands after this one read its open request: the update finds no open row.
    db::Database other = openAnother();
    AfterStatement between(QStringLiteral("SELECT pnr, aufnahme, intak FROM ak_befun"),
                           [&] { other.execute(QStringLiteral("UPDATE ak_befun SET code = 7, befund = 'Anti E'")); });
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    s->CWeiter->click();
    EXPECT_TRUE(between.fired());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT befund FROM ak_befun")), QStringList{"Anti E"});
    EXPECT_EQ(count(QStringLiteral("AK_SCREE"), QStringLiteral("aktiv = -1")), 1);
    EXPECT_EQ(count(QStringLiteral("akanz")) + count(QStringLiteral("Ak_anm")), 0);
    EXPECT_TRUE(printed.isEmpty());
}

using Enter = std::function<void(frmAntikUnt*)>;

// Commits one new admission of patient 100 with these entries; returns its number.
QString commitOne(AntikUntCommit& t, const Enter& enter)
{
    static int n = 10;
    const QString auf = QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0'));
    t.screenedFor(QStringLiteral("100"), auf);
    frmAntikUnt* s = t.openOnFor(QStringLiteral("100"), auf);
    if (!s) return auf;
    enter(s);
    s->CWeiter->click();
    t.closeFor(s);
    return auf;
}

TEST_P(AntikUntCommit, FindingSuspicionAndCount)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    const QString date = QStringLiteral(" 15.03.2024");
    struct Case {
        const char* name;
        QList<QPair<const char*, QVariant>> settings;
        Enter enter;
        QString befund;
        const char* verdacht;
        const char* gefunden;
        const char* counted;  // gefunden/ngefunden added
    } cases[] = {
        {"box 35 alone", {}, [](frmAntikUnt* s) { tick(s, 35); }, "Kein Antikörper nachweisbar!" + date, "0", "0", "0/1"},
        {"box 35 without the date", {{"AK_BEFUND_WITH_DATUM", 0}}, [](frmAntikUnt* s) { tick(s, 35); }, "Kein Antikörper nachweisbar!",
         "0", "0", "0/1"},
        {"box 35 and cold agglutinins with the archive", {{"BEFUND_LINDGAU", 1}, {"LGAPORTWERK_TRYS2READ_WAIT_MILLISECS", 0}},
         [](frmAntikUnt* s) {
             tick(s, 35);
             clickAntigen(s, 27, 2);
         },
         "Kein Antikörper nachweisbar!; Kälteagglutinine positiv" + date, "0", "0", "1/0"},
        {"Check1 with an antibody", {}, [](frmAntikUnt* s) {
             tick(s, 0);
             clickBox(s->Check1);
         },
         "Keine spezifischen Antikörper nachweisbar!" + date, "-1", "-1", "1/0"},
        {"Check1 alone", {}, [](frmAntikUnt* s) { clickBox(s->Check1); }, "Keine spezifischen Antikörper nachweisbar!" + date, "0", "0",
         "1/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings::applyBuiltIns();
        for (const auto& [key, v] : c.settings) setSetting(QString::fromLatin1(key), v);
        db().execute(QStringLiteral("DELETE FROM akanz"));
        const QString auf = commitOne(*this, c.enter);
        const QStringList stored = akBefun(QStringLiteral("100"), auf);
        ASSERT_EQ(stored.size(), 6);
        EXPECT_EQ(stored.mid(0, 3), (QStringList{c.befund, QString::fromLatin1(c.verdacht), QString::fromLatin1(c.gefunden)}));
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT gefunden || '/' || ngefunden FROM akanz")), QStringList{QString::fromLatin1(c.counted)});
    }
}

TEST_P(AntikUntCommit, ServicesByMediaExternalFindingAntigensAndColdAgglutinins)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    row("syspara", {"BEZEICHNUN", "WERT", "AKTIV", "KBEZREFLSTG"}, {QStringLiteral("AK_SCR_NAME1"), QStringLiteral("LISS"), -1, QStringLiteral("AKI/X")});
    const auto media = [](std::initializer_list<int> boxes) {
        return [boxes](frmAntikUnt* s) {
            for (int m : boxes) clickBox(s->Chk_Medium[m]);
        };
    };
    struct Case {
        const char* name;
        short verrVarden;
        Enter enter;
        QStringList services;
    } cases[] = {
        {"three media together", 0, [&](frmAntikUnt* s) { tick(s, 0); media({0, 1, 2})(s); }, {"AKD 3"}},
        {"one medium alone", 0, [&](frmAntikUnt* s) { tick(s, 0); media({1})(s); }, {}},
        {"each medium, the configured code first", 1, [&](frmAntikUnt* s) { tick(s, 0); media({0, 2})(s); }, {"AKI/X 1", "AKI/P 1"}},
        {"external finding without media", 0, [&](frmAntikUnt* s) {
             tick(s, 0);
             clickBox(s->Check2);
             clickAntigen(s, 0);
             clickAntigen(s, 1);
             clickAntigen(s, 27, 2);
         },
         {"EXTAKI 1", "KPAEAGG 1"}},
        {"external finding with media and antigens", 0, [&](frmAntikUnt* s) {
             tick(s, 0);
             clickBox(s->Check2);
             media({0, 1})(s);
             clickAntigen(s, 0);
             clickAntigen(s, 1);
         },
         {"EXTAKI 1", "AKD 2", "AGNWP 2"}},
        {"no antibody named", 0, [&](frmAntikUnt* s) {
             tick(s, 35);
             media({0, 1, 2})(s);
             clickAntigen(s, 27);
         },
         {"KPAEAGG 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(QStringLiteral("VERR_VARDEN"), c.verrVarden);
        booked.clear();
        const QString auf = commitOne(*this, c.enter);
        QStringList expected;
        for (const QString& sv : c.services) expected << QStringLiteral("100/") + auf + QLatin1Char(' ') + sv;
        EXPECT_EQ(booked, expected);
    }
}

// No answer from the archive: this commit keeps asking after No until Yes, then prints; the
// finding is marked for validation (no physician code).
TEST_P(AntikUntCommit, ArchiveWithoutAnswerAsksAgainUntilYes)
{
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 0);
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    platform::script::answer(platform::vbOK);
    platform::script::answer(platform::vbNo);
    platform::script::answer(platform::vbNo);
    platform::script::answer(platform::vbYes);
    const QString auf = commitOne(*this, [](frmAntikUnt* s) { tick(s, 0); });
    const QString question = QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?");
    EXPECT_EQ(platform::script::shownPrompts(),
              (QStringList{"Ohne AZ ist keine Korvadoc Abfrage möglich!", question, question, question}));
    EXPECT_EQ(platform::script::shown().at(1).title, "Antikörperbestimmung");
    EXPECT_EQ(printed, QStringList{QStringLiteral("100/") + auf + QStringLiteral(" 1")});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT codevi FROM ak_befun WHERE aufnahme = ?"), {auf}), QStringList{"-10"});
}

TEST_P(AntikUntCommit, MediaCountExternalMarkRemarksAndPrintGates)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    struct Case {
        const char* name;
        QList<QPair<const char*, QVariant>> settings;
        Enter enter;
        const char* manz;
        const char* extbefund;
        QStringList remarks;  // Ak_anm, then IntAnm
        bool printed;
    } cases[] = {
        {"count and external mark stored", {{"ANZAHL_MILIEU", 1}, {"EXTERNE_UNTERSUCHUNG", 1}}, [](frmAntikUnt* s) {
             tick(s, 0);
             s->HScroll1->setValue(2);
             clickBox(s->Check2);
         },
         "2", "1", {}, true},
        {"neither without their settings", {}, [](frmAntikUnt* s) {
             tick(s, 0);
             clickBox(s->Check2);
         },
         "<NULL>", "<NULL>", {}, true},
        {"blank remarks file nothing", {}, [](frmAntikUnt* s) {
             tick(s, 0);
             s->Text1->setPlainText(QStringLiteral("  \n "));
             s->Text2->setPlainText(QStringLiteral("   "));
         },
         "<NULL>", "<NULL>", {}, true},
        {"remark without the sentence, internal remark with its line break", {{"AK_BEFUND_WITH_DATUM", 0}}, [](frmAntikUnt* s) {
             tick(s, 0);
             s->Text1->setPlainText(QStringLiteral("kurz"));
             s->Text2->setPlainText(QStringLiteral(" a\nb"));
         },
         "<NULL>", "<NULL>", {"kurz", " a b"}, true},
        {"a remark of the full length", {}, [](frmAntikUnt* s) {
             tick(s, 0);
             s->Text1->setPlainText(QString(1024, QLatin1Char('r')));
         },
         "<NULL>", "<NULL>", {QString(1024, QLatin1Char('r')) + QStringLiteral(" Antikörperdifferenzierung wurde durchgeführt am 15.03.2024")},
         true},
        {"no print with output mode 0", {{"BGR_BEF_DRU_B_AK_DIFF", 0}}, [](frmAntikUnt* s) { tick(s, 0); }, "<NULL>", "<NULL>", {}, false},
        {"no print without PRINTBEF_AK", {{"PRINTBEF_AK", 0}}, [](frmAntikUnt* s) { tick(s, 0); }, "<NULL>", "<NULL>", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings::applyBuiltIns();
        for (const auto& [key, v] : c.settings) setSetting(QString::fromLatin1(key), v);
        db().execute(QStringLiteral("DELETE FROM Ak_anm"));
        db().execute(QStringLiteral("DELETE FROM IntAnm"));
        printed.clear();
        const QString auf = commitOne(*this, c.enter);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT manz FROM ak_befun WHERE aufnahme = ?"), {auf}), QStringList{QString::fromLatin1(c.manz)});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT extbefund FROM ak_befun WHERE aufnahme = ?"), {auf}),
                  QStringList{QString::fromLatin1(c.extbefund)});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT Anm FROM Ak_anm")) + dbColumn(QStringLiteral("SELECT Anm FROM IntAnm")), c.remarks);
        EXPECT_EQ(printed.size(), c.printed ? 1 : 0);
    }
}

// With the archive in use the stored finding is marked: the physician's code, else to be validated.
TEST_P(AntikUntCommit, ValidationMarkOfTheStoredFinding)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    setSetting(QStringLiteral("PRINTBEF_AK"), 0);
    struct Case {
        const char* name;
        const char* arzt;
        short vidierung;
        bool kisnr;
        const char* codevi;
    } cases[] = {
        {"physician", "A1", 0, true, "12"},
        {"no physician code", "", 0, true, "-10"},
        {"validation through the archive", "A1", 1, true, "-10"},
        {"no case number", "A1", 0, false, "-10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gUserArztCode = QString::fromLatin1(c.arzt);
        setSetting(QStringLiteral("LINDGAU_VIDIERUNG"), c.vidierung);
        const QString auf = commitOne(*this, [&](frmAntikUnt* s) {
            if (c.kisnr)
                row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"},
                    {QStringLiteral("D") + s->Label4->text(), QStringLiteral("100"), s->Label4->text(), QStringLiteral("KH000001"), -1});
            tick(s, 0);
        });
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT codevi FROM ak_befun WHERE aufnahme = ?"), {auf}), QStringList{QString::fromLatin1(c.codevi)});
    }
    gUserArztCode.clear();
}

// A failure on the way is never followed by a validated, printed or sent finding, whatever the user
// answered: a left archive check prints nothing and back at the list; an error answered "go on"
// leaves the marks open and says so once.
TEST_P(AntikUntCommit, NothingIsValidatedOrPrintedAfterAFailure)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 0);
    gUserArztCode = QStringLiteral("A1");
    struct Case {
        const char* name;
        const char* procedure;
        int step, choice;
        bool heldBack;
    } cases[] = {
        {"the archive request fails and the user leaves", "CheckKorvadoc", 3, 2, true},
        {"booking the services fails and the user goes on", "CWeiter_Click", 12, 1, true},
        {"the count fails and the user goes on", "CWeiter_Click", 15, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printed.clear();
        platform::script::clearShown();
        gBefundValidateOnPrint = -1;
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        ErrDesk::instance().scriptChoices({c.choice});
        const QString auf = commitOne(*this, [&](frmAntikUnt* s) {
            row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"},
                {QStringLiteral("D") + s->Label4->text(), QStringLiteral("100"), s->Label4->text(), QStringLiteral("KH000001"), -1});
            tick(s, 0);
        });
        EXPECT_TRUE(printed.isEmpty());
        // The finding is stored, its validation mark stays open.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT codevi FROM ak_befun WHERE aufnahme = ?"), {auf}), QStringList{"-10"});
        EXPECT_EQ(platform::script::shownPrompts().count(findings::kHeldBackText), c.heldBack ? 1 : 0);
    }
    gUserArztCode.clear();
}

// The archive reader as the exchange describes it: after `answerAfterPauses` pauses it writes its
// answer into the request row of its key under the 20-character case number.
struct AkReader {
    db::Database conn;
    QString answer, comment;
    int answerAfterPauses = 1, pauses = 0;
    QStringList commandLine;
    void onPause(int)
    {
        ++pauses;
        for (const platform::ShellCall& c : platform::shellCalls())
            if (c.kind == QLatin1String("StartProgram") && c.target.endsWith(QLatin1String("LDGAReadBef.exe"))) commandLine = c.arguments;
        if (answer.isEmpty() || commandLine.size() != 4 || pauses != answerAfterPauses) return;
        conn.execute(QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ?, AZ = ? WHERE BefundId = ?"),
                     {answer, comment, modLindgau4dll::widenAZ(commandLine.at(0)), commandLine.at(1)});
    }
};

TEST_P(AntikUntCommit, AnswersOfTheArchive)
{
    AkReader reader;
    reader.conn = openAnother();
    platform::setPauseObserverForTest([&](int ms) { reader.onPause(ms); });
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ"), 4);
    setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 1);
    setSetting(QStringLiteral("WIN7APP_PATH"), QStringLiteral("C:\\hmro_ws"));
    gUserArztCode = QStringLiteral("A12");
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    const QString neinTail = QStringLiteral("Daten weichen ab  Soll dieser Befund ins Korvadoc übertragen werden ?\r\nDie Diskrepanz ist abzuklären");
    struct Case {
        const char* answer;
        int afterPauses, testMode;
        QList<int> answers;
        bool remark;
        QStringList prompts;
        const char* codevi;
        int flag;
    } cases[] = {
        {"JA", 3, 0, {}, false, {}, "12", -1},
        {"NEIN", 1, 0, {platform::vbNo}, false, {neinTail}, "-10", 0},
        {"NEIN", 1, 0, {platform::vbYes}, true, {neinTail}, "12", -1},
        {"JAMOREKIS", 1, 0, {}, true, {}, "12", -1},
        {"NODATA", 1, 0, {}, false, {}, "12", -1},
        {"NODATA", 1, 1, {}, false, {QStringLiteral("Keine Korvadocdaten vorhanden !")}, "12", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.answers.isEmpty() ? "" : c.answers.first() == platform::vbNo ? " No" : " Yes"));
        setSetting(QStringLiteral("HEMORA_TESTMODUS"), c.testMode);
        reader.answer = QString::fromLatin1(c.answer);
        reader.comment = QStringLiteral("Daten weichen ab");
        reader.answerAfterPauses = c.afterPauses;
        reader.pauses = 0;
        reader.commandLine.clear();
        platform::clearShellCalls();
        platform::script::clearShown();
        for (int a : c.answers) platform::script::answer(a);
        QString info;
        printed.clear();
        const QString auf = commitOne(*this, [&](frmAntikUnt* s) {
            row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"},
                {QStringLiteral("D") + s->Label4->text(), QStringLiteral("100"), s->Label4->text(), QStringLiteral("KH000001    00000001"), -1});
            tick(s, 0);
            // The remark dialog is saved once it shows.
            if (c.remark)
                QTimer::singleShot(0, [&] {
                    if (auto* d = qobject_cast<frmAnmerkung*>(QApplication::activeModalWidget())) {
                        if (auto* l = d->findChild<QLabel*>(QStringLiteral("lInfo"))) info = l->text();
                        d->text1()->setPlainText(QStringLiteral("Begründung der Übertragung"));
                        d->pbSave_Click();
                    }
                });
        });
        EXPECT_EQ(platform::script::shownPrompts(), c.prompts);
        EXPECT_EQ(printed.size(), 1);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT codevi FROM ak_befun WHERE aufnahme = ?"), {auf}), QStringList{QString::fromLatin1(c.codevi)});
        EXPECT_EQ(gBefundValidateOnPrint, c.flag);
        EXPECT_EQ(count(QStringLiteral("Dat_An"), QStringLiteral("Aufnahme = ?"), {auf}), c.remark ? 1 : 0);
        if (QLatin1String(c.answer) == QLatin1String("JAMOREKIS")) {
            EXPECT_EQ(info, frmAnmerkung::lessInformationInfo());
        }
    }
    platform::setPauseObserverForTest(nullptr);
    reader.conn.close();
    gUserArztCode.clear();
}

HEMORA_DB_TEST_SUITE(AntikUntCommit);

}  // namespace
}  // namespace hemora::test
