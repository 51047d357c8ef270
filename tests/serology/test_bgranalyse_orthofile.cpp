// The AutoVue result file on the blood-group screen: the work list narrowed to the file's patients,
// each reading put on its reaction row by test and position, the Rh formula's C and E parts and
// Kell, the patient number a file identifier stands for, and the whole road from the order export
// through the analyser simulator to the filled entry.
#include "AutoVueSimulator.h"
#include "support/AutoVueFile.h"

#include "core/ErrDesk.h"
#include "core/StartupTables.h"
#include "instruments/ortho/AutoVueTables.h"
#include "instruments/ortho/Schnittstelle.h"
#include "platform/FileDialog.h"
#include "serology/BgranalyseFixture.h"
#include "units/TransfusionTables.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

// The dictionary rows: code, the analyser's STU name and test name.
const char* const kDictionary[][3] = {{"BLUGR", "ABO", "BLUTGRUPPE"}, {"NBLUGR", "ABO", "NEUGEBOREN"}, {"KEBLGR", "ABO", "KURZ"},
                                      {"SERUM", "SGP", "SERUM"},      {"RH", "RH", "PHAENO"},          {"ANTISCR", "AKS", "SCREEN"},
                                      {"KRTST", "XM", "KREUZ"}};

// One R record for file(): code looks up the test text in kDictionary, pos becomes the number
// after "R|", and value is written as it stands, so it can be a score such as "30" or a whole
// formula such as "CcDee".
struct Reading {
    const char* code;
    short pos;
    QString value;
};

// Fixture of the blood-group screen with the result-file settings on. Each test writes its files
// into dir, lets the screen read them through read(), opens an entry with enter() and compares
// what the controls show.
struct BgrOrthoFile : BgrScreenTest {
    void addTables(schema::Catalog& c) override
    {
        BgrScreenTest::addTables(c);
        schema::addAutoVueTables(c);
        // InPat and the start-up tables go in only when the catalog does not have them yet, so a
        // table that the base fixture or the AutoVue set already brought is not added a second
        // time.
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
        // The AutoVue settings are syspara rows, read at each use.
        if (!c.table(QStringLiteral("syspara"))) schema::addStartupTables(c);
    }
    void SetUp() override
    {
        BgrScreenTest::SetUp();
        // A skip in the base SetUp only leaves that function. Without this return the settings and
        // rows below would be written for a test that does not run.
        if (IsSkipped()) return;
        ASSERT_TRUE(dir.isValid());
        setSetting(QStringLiteral("ORTHO_AUTOVIEW"), 1);
        // QDir paths carry no trailing slash, so it is added here. TearDown empties the setting
        // again, because the directory vanishes with the fixture object.
        setSetting(QStringLiteral("ORTHO_PATH"), dir.path() + QLatin1Char('/'));
        setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
        setSetting(QStringLiteral("AK_SCR_DETAIL_BGRANALYSE"), 1);
        setSetting(QStringLiteral("AK_SCR_ANZ"), 3);
        // The phenotype detail with its C, E and Kell rows.
        setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 2);
        // The dictionary rows take the TESTID values 1 to 7. A test that adds a row of its own
        // needs another number, as the export test does with 50.
        int id = 1;
        for (const auto& d : kDictionary)
            row("AVTST", {"TESTID", "STUTESTNAME", "TESTNAME", "TESTCODE", "SPRACHE"},
                {id++, QString::fromLatin1(d[1]), QString::fromLatin1(d[2]), QString::fromLatin1(d[0]), QStringLiteral("DE")});
        // The starting kind is "1", where the file identifier is the patient number itself. Tests
        // that need another kind replace it through syspara().
        syspara("AUTOVUE_PATNRTYP", QStringLiteral("1"));
    }
    void TearDown() override
    {
        // The setting is emptied before the base fixture is torn down, so no later test finds a
        // path to a removed directory.
        settings::setText(QStringLiteral("ORTHO_PATH"), QString());
        BgrScreenTest::TearDown();
    }
    // Deletes before it inserts, so a repeated call replaces the value and the key keeps a single
    // row. The identifier test relies on this when it changes AUTOVUE_PATNRTYP four times after
    // SetUp has written it.
    void syspara(const char* key, const QString& value)
    {
        db().execute(QStringLiteral("DELETE FROM syspara WHERE BEZEICHNUN = ?"), {QString::fromLatin1(key)});
        row("syspara", {"BEZEICHNUN", "WERT"}, {QString::fromLatin1(key), value});
    }
    // Builds the test field of an R record from the dictionary: "BLUGR" gives
    // "^^^ABO^BLUTGRUPPE^001". The screen has to find its way back from the two names to the code
    // through the AVTST rows written in SetUp.
    static QString testText(const char* code)
    {
        for (const auto& d : kDictionary)
            if (qstrcmp(d[0], code) == 0) return QStringLiteral("^^^%1^%2^001").arg(QString::fromLatin1(d[1]), QString::fromLatin1(d[2]));
        // A code outside the dictionary gets names that no AVTST row has, which gives the "XX"
        // case an unknown test. "KRTST" differs from it: the dictionary knows it, but no control
        // takes its reading.
        return QStringLiteral("^^^XX^UNBEKANNT^001");
    }
    // A result file: per patient identifier its readings.
    QString file(const QList<std::pair<QString, QList<Reading>>>& patients, const char* name = "lauf.upl")
    {
        // Each patient yields a P and an O record, followed by the readings. Patient "100" with
        // BLUGR, position 1, score "40" ends in "R|1|^^^ABO^BLUTGRUPPE^001|40". An empty reading
        // list is allowed and leaves the patient in the file without results.
        QByteArray records;
        for (const auto& [id, readings] : patients) {
            records += "P|1|" + id.toLatin1() + "\r\nO|1|" + id.toLatin1() + "||AV_ZP_BG_AK\r\n";
            for (const Reading& r : readings)
                records += "R|" + QByteArray::number(r.pos) + "|" + testText(r.code).toLatin1() + "|" + r.value.toLatin1() + "\r\n";
        }
        return hemora::test::autoVueResultFile(QDir(dir.path()), name, records);
    }
    static void read(frmBgranalyse* s, const QString& path)
    {
        // The path has to be queued before the click, since the button's handler asks for the file
        // while click() is still running.
        platform::script::answerFile(path);
        s->pbReadFile->click();
    }
    // Starts the entry of list row r ("Blutgruppenergebnis erfassen").
    static void enter(frmBgranalyse* s, int r)
    {
        // Drops the mark left by an earlier entry, so that r is the only row the entry can start
        // from. r counts in the list as it is shown now, that is, after a file has narrowed it.
        s->gridPatienten->clearSelection();
        mark(s, {r});
        s->pbErgeberf_Click();
    }
    // Every reading on the reaction controls, as "control:row" -> grade.
    static QMap<QString, QString> readings(frmBgranalyse* s)
    {
        // Empty cells are left out, so comparing two of these maps also shows a reading that
        // landed on a wrong control or in a wrong cell, not just one that is missing.
        QMap<QString, QString> out;
        auto take = [&](const char* name, vlxBgrDetail* d) {
            for (int c = 0; c < vlxBgrDetail::MaxCells; ++c)
                if (!d->cellValue(c).isEmpty()) out.insert(QStringLiteral("%1:%2").arg(QString::fromLatin1(name)).arg(c), d->cellValue(c));
        };
        // The digit in the key is the tab: "BG1:0" is cell 0 of the blood-group control on the
        // second tab. The detail and antibody controls exist once for both tabs and therefore
        // carry no digit.
        for (int t = 0; t < 2; ++t) {
            take(t ? "BG1" : "BG0", s->vlxKT_BGErg[size_t(t)]);
            take(t ? "RH1" : "RH0", s->vlxKT_RhErg[size_t(t)]);
            take(t ? "SGP1" : "SGP0", s->vlxKT_SGPErg[size_t(t)]);
        }
        take("DET", s->vlxBgrDetail1);
        // The antibody control is read over 15 cells, which covers the highest target used in
        // these tests, cell 11.
        for (int c = 0; c < 15; ++c)
            if (!s->vlxKT_Erg->cellText(c).isEmpty()) out.insert(QStringLiteral("AKS:%1").arg(c), s->vlxKT_Erg->cellText(c));
        return out;
    }

    QTemporaryDir dir;
};

// Puts one reading at a time into a file and expects exactly one cell to differ from the same
// entry without readings. Both admissions run through all cases, since the tab decides which set
// of controls is filled.
TEST_P(BgrOrthoFile, EachReadingGoesToItsRowOnTheAdmissionsTab)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    analysis(QStringLiteral("100"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("A"));
    patient(QStringLiteral("200"), QStringLiteral("Berg"));
    analysis(QStringLiteral("200"), QStringLiteral("0002"), 0, 0, 0, QStringLiteral("B"));
    frmBgranalyse* s = open();
    ASSERT_EQ(listed(s), (QStringList{"100/0001", "200/0002"}));
    // The target depends on code and position together: position 5 goes to RH cell 2 for BLUGR but
    // to cell 4 for NBLUGR, and RH positions 2 and 3 cross over to cells 3 and 2. Antibody
    // position p lands in cell ((p-1)%3)*5 + (p-1)/3, so 4 gives 1 and 6 gives 11. RH position 5
    // is left to the Kell cases, as readings() does not collect that field.
    struct Case {
        const char* code;
        short pos;
        const char* target;  // "" for none; the tab digit stands for the admission's tab
    } cases[] = {
        {"BLUGR", 1, "BG#:0"},   {"BLUGR", 2, "BG#:1"},   {"BLUGR", 3, "BG#:2"},   {"BLUGR", 4, "RH#:0"},   {"BLUGR", 5, "RH#:2"},
        {"BLUGR", 6, "RH#:4"},   {"NBLUGR", 1, "BG#:0"},  {"NBLUGR", 2, "BG#:1"},  {"NBLUGR", 3, "BG#:2"},  {"NBLUGR", 4, "RH#:0"},
        {"NBLUGR", 5, "RH#:4"},  {"KEBLGR", 1, "BG#:0"},  {"KEBLGR", 2, "BG#:1"},  {"KEBLGR", 3, "RH#:0"},  {"SERUM", 1, "SGP#:0"},
        {"SERUM", 2, "SGP#:1"},  {"SERUM", 3, "SGP#:2"},  {"SERUM", 4, "SGP#:3"},  {"RH", 1, "DET:0"},     {"RH", 2, "DET:3"},
        {"RH", 3, "DET:2"},      {"RH", 4, "DET:4"},      {"ANTISCR", 1, "AKS:0"}, {"ANTISCR", 2, "AKS:5"}, {"ANTISCR", 3, "AKS:10"},
        {"ANTISCR", 4, "AKS:1"}, {"ANTISCR", 5, "AKS:6"}, {"ANTISCR", 6, "AKS:11"},
        // Unknown positions and codes are passed over.
        {"BLUGR", 7, ""},        {"NBLUGR", 6, ""},       {"SERUM", 5, ""},        {"RH", 6, ""},           {"ANTISCR", 7, ""},
        {"KRTST", 1, ""},        {"XX", 1, ""},
    };
    // r is the admission's tab, not a list row. The file names one patient, so the list shrinks to
    // one row and enter() gets 0 in both rounds, while the tab must still be r.
    for (int r = 0; r < 2; ++r) {
        const QString pnr = r ? QStringLiteral("200") : QStringLiteral("100");
        // With no reading of its own the entry shows what it shows without a file.
        read(s, file({{pnr, {}}}));
        ASSERT_TRUE(s->bOrthoDatei);
        enter(s, 0);
        ASSERT_EQ(s->stPatNr->text(), pnr);
        const QMap<QString, QString> base = readings(s);
        s->pbBGRAbbrechen->click();
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2/%3").arg(pnr, QString::fromLatin1(c.code)).arg(c.pos).toStdString());
            read(s, file({{pnr, {{c.code, c.pos, QStringLiteral("30")}}}}));
            enter(s, 0);
            EXPECT_EQ(s->SSTab1->currentIndex(), r);
            QMap<QString, QString> expected = base;
            // "BG#:0" becomes "BG1:0" in the second round, and score 30 shows as "+++". insert()
            // overwrites a value the base already had in that cell. A case without a target
            // expects the base unchanged.
            if (*c.target) expected.insert(QString::fromLatin1(c.target).replace(QLatin1Char('#'), QString::number(r)), QStringLiteral("+++"));
            EXPECT_EQ(readings(s), expected);
            s->pbBGRAbbrechen->click();
        }
    }
}

TEST_P(BgrOrthoFile, ScoresGradesRhPartsAndKell)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    analysis(QStringLiteral("100"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("A"));
    frmBgranalyse* s = open();
    // getValue() matches the text exactly. "15" lies between two known scores, and " 5", "5 " and
    // "-0" would pass as numbers after a lenient conversion, yet each gives an empty grade. Scores
    // 5 and 10 share "+".
    struct Grade {
        const char* score;
        const char* grade;
    } grades[] = {{"0", "-"}, {"5", "+"}, {"10", "+"}, {"20", "++"}, {"30", "+++"}, {"40", "++++"},
                  {"15", ""}, {"", ""},   {" 5", ""}, {"5 ", ""},    {"-0", ""}};
    for (const Grade& g : grades) EXPECT_EQ(s->getValue(QString::fromLatin1(g.score)), QString::fromLatin1(g.grade)) << g.score;

    // ExtrahiereRh() keeps the C and E letters in their order and leaves D out: "CcDEe" gives "Cc"
    // and "Ee". The controls and the two members must agree.
    struct Rh {
        const char* formula;
        const char* c;
        const char* e;
    } formulas[] = {{"CcDEe", "Cc", "Ee"}, {"ccddee", "cc", "ee"}};
    for (const Rh& f : formulas) {
        s->ExtrahiereRh(QString::fromLatin1(f.formula));
        EXPECT_EQ(s->vlxRhC1->value(), QString::fromLatin1(f.c)) << f.formula;
        EXPECT_EQ(s->vlxRhE1->value(), QString::fromLatin1(f.e)) << f.formula;
        EXPECT_EQ(s->sRhCErg, QString::fromLatin1(f.c));
        EXPECT_EQ(s->sRhEErg, QString::fromLatin1(f.e));
    }

    // Kell from the phenotype's row 5: a positive grade, "-", or nothing that changes it.
    struct Kell {
        // A null score writes no Kell record at all, while "15" writes one without a grade. Both
        // must leave the earlier value alone, so only a recognised score may change it.
        const char* score;
        const char* before;
        const char* after;
    } kells[] = {{"20", "negativ", "positiv"}, {"0", "positiv", "negativ"}, {"15", "positiv", "positiv"}, {nullptr, "negativ", "negativ"}};
    for (const Kell& k : kells) {
        SCOPED_TRACE(k.score ? k.score : "none");
        // Position 99 of the RH test carries the formula as text instead of a score. It is in the
        // file in every round, so the C and E fields are expected as "Cc" and "ee" whatever Kell
        // does.
        QList<Reading> rs{{"RH", 99, QStringLiteral("CcDee")}};
        if (k.score) rs << Reading{"RH", 5, QString::fromLatin1(k.score)};
        read(s, file({{QStringLiteral("100"), rs}}));
        enter(s, 0);
        // Field and member are set after enter() and the results are applied once more by a direct
        // call. The change is thus measured from a known value and not from what opening the entry
        // left there.
        s->vlxPosNegNT1->setText(QString::fromLatin1(k.before));
        s->sKellErg = QString::fromLatin1(k.before);
        s->setFileResults(QStringLiteral("100"), QStringLiteral("0001"));
        EXPECT_EQ(s->vlxPosNegNT1->text(), QString::fromLatin1(k.after));
        EXPECT_EQ(s->sKellErg, QString::fromLatin1(k.after));
        EXPECT_EQ(s->vlxRhC1->value(), QStringLiteral("Cc"));
        EXPECT_EQ(s->vlxRhE1->value(), QStringLiteral("ee"));
        s->pbBGRAbbrechen->click();
    }
}

TEST_P(BgrOrthoFile, TheFileNarrowsTheWorkListToItsOtherPatients)
{
    // The four patients differ in why they stay or go: 100 and 200 are listed and in the file, 300
    // is in the file but not listed, and 400 is listed but not in the file.
    for (const char* p : {"100", "200", "300", "400"}) patient(QString::fromLatin1(p), QStringLiteral("N") + QString::fromLatin1(p));
    analysis(QStringLiteral("100"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("A"));
    analysis(QStringLiteral("200"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("B"));
    analysis(QStringLiteral("300"), QStringLiteral("0001"), 12, 0, 0, QStringLiteral("C"));  // this user's first reading
    analysis(QStringLiteral("400"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("D"));
    frmBgranalyse* s = open();
    const QStringList all{"100/0001", "200/0001", "400/0001"};
    ASSERT_EQ(listed(s), all);
    // Identifiers are cleaned before the lookup and before they are compared with the results.
    read(s, file({{QStringLiteral("1-00 ab"), {{"BLUGR", 1, "40"}}}, {QStringLiteral("200"), {}}, {QStringLiteral("300"), {}},
                  {QStringLiteral("999"), {}}}));
    EXPECT_TRUE(s->bOrthoDatei);
    EXPECT_FALSE(s->stHinweis->isHidden());
    EXPECT_FALSE(s->gridPatienten->isHidden());
    // The file can only take rows away. 300 does not come back because it is named, and the
    // unknown 999 adds nothing.
    EXPECT_EQ(listed(s), (QStringList{"100/0001", "200/0001"}));
    enter(s, 0);
    EXPECT_EQ(s->vlxKT_BGErg[0]->cellValue(0), QStringLiteral("++++"));
    s->pbBGRAbbrechen->click();

    // A failed read keeps the list and hides the hint.
    QFile cut(dir.filePath(QStringLiteral("kurz.upl")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The file breaks off after the P record. It names 400, which the narrowed list no longer
    // holds, so even a partly applied read would show in the list.
    cut.write("H|\\^&\r\nP|1|400\r\n");
    cut.close();
    // The choice is queued before read(), because the error comes up during the click and would
    // otherwise find no scripted answer.
    ErrDesk::instance().scriptChoices({2});
    read(s, cut.fileName());
    EXPECT_FALSE(s->bOrthoDatei);
    EXPECT_TRUE(s->stHinweis->isHidden());
    EXPECT_EQ(listed(s), (QStringList{"100/0001", "200/0001"}));
    // A file without patients keeps the list and sets the flag.
    s->Form_Activate();
    fire(s, 4);
    ASSERT_EQ(listed(s), all);
    QFile none(dir.filePath(QStringLiteral("ohne.upl")));
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.write("H|\\^&\r\nL|1|N\r\n");
    none.close();
    read(s, none.fileName());
    EXPECT_TRUE(s->bOrthoDatei);
    EXPECT_FALSE(s->stHinweis->isHidden());
    EXPECT_EQ(listed(s), all);
}

TEST_P(BgrOrthoFile, AnIdentifierOfAnotherKindPutsNoReadingsOnTheNamesake)
{
    // Patient 12345's number equals the sample's identifier, which the hospital system does not know.
    patient(QStringLiteral("12345"), QStringLiteral("Adam"));
    analysis(QStringLiteral("12345"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("A"));
    patient(QStringLiteral("600"), QStringLiteral("Berg"));
    analysis(QStringLiteral("600"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("B"));
    // The same file is read under all four kinds, so any difference in the outcome comes from
    // AUTOVUE_PATNRTYP alone.
    const QString upl = file({{QStringLiteral("12345"), {{"BLUGR", 1, "40"}}}});
    for (const char* typ : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(typ);
        syspara("AUTOVUE_PATNRTYP", QString::fromLatin1(typ));
        frmBgranalyse* s = open();
        ASSERT_EQ(listed(s).size(), 2);
        read(s, upl);
        EXPECT_TRUE(s->bOrthoDatei);
        if (QByteArray(typ) == "1") {
            ASSERT_EQ(listed(s), QStringList{"12345/0001"});
            enter(s, 0);
            EXPECT_EQ(s->vlxKT_BGErg[0]->cellValue(0), QStringLiteral("++++"));
            s->pbBGRAbbrechen->click();
        } else {
            // Identifiers that stand for nobody empty the list, although the flag is set. That
            // differs from a file with no patients in it, which keeps the list.
            EXPECT_EQ(listed(s), QStringList());
            // Nor does a patient shown in the header get the readings.
            s->setFileResults(QStringLiteral("12345"), QStringLiteral("0001"));
            EXPECT_EQ(s->vlxKT_BGErg[0]->cellValue(0), QString());
        }
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        // No event loop runs between the rounds, so a pending deletion is carried out by hand
        // here. Otherwise the old screen could still be alive when the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(BgrOrthoFile, TheRoadFromTheOrderExportThroughTheAnalyserToTheEntry)
{
    const QString orders = dir.filePath(QStringLiteral("auftrag")), results = dir.filePath(QStringLiteral("ergebnis"));
    QDir().mkpath(orders);
    QDir().mkpath(results);
    syspara("AUTOVUE_PATH", orders + QLatin1Char('/'));
    // The export needs a dictionary row for the combined order. The simulator's callback below
    // checks that the order arrives under this row's test name, "AV_BGAK".
    row("AVTST", {"TESTID", "STUTESTNAME", "TESTNAME", "TESTCODE", "SPRACHE"}, {50, QString(), QStringLiteral("AV_BGAK"),
                                                                               QStringLiteral("ZP_BG_AK"), QStringLiteral("DE")});
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    analysis(QStringLiteral("100"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("A"));
    patient(QStringLiteral("200"), QStringLiteral("Berg"));
    analysis(QStringLiteral("200"), QStringLiteral("0002"), 0, 0, 0, QStringLiteral("B"));
    // Each admission's order: blood group, serum counter-check and antibody screen.
    for (const char* p : {"100", "200"}) {
        std::vector<Schnittstelle::PATIENT> patients(1);
        patients[0].Pnr = QString::fromLatin1(p);
        patients[0].Aufnahme = QStringLiteral("0001");
        std::vector<Schnittstelle::test> lines(1);
        lines[0].Pnr = QString::fromLatin1(p);
        // The flags use -1 for yes. The three requests on one line come out as the single combined
        // test.
        lines[0].BluGr = lines[0].Serum = lines[0].AntiScr = -1;
        ASSERT_EQ(Schnittstelle::Ortho_Export(patients, lines, db()), 0);
    }
    // The analyser: group A for 100, B for 200; Rh positive; screen negative.
    autovue::Setup setup;
    // Called with the identifier and the ordered test of a sample. The two patients get the same
    // Rh and screen scores but swapped scores at ABO positions 1 and 2 and at serum positions 1
    // and 2, so mixing them up cannot go unnoticed.
    setup.results = [](const QString& id, const QString& ordered) {
        EXPECT_EQ(ordered, QStringLiteral("AV_BGAK"));
        const bool a = id == QLatin1String("100");
        return QList<autovue::ResultTest>{
            {QStringLiteral("ABO"), QStringLiteral("BLUTGRUPPE"),
             {{1, a ? "40" : "0"}, {2, a ? "0" : "40"}, {3, "40"}, {4, "30"}, {5, "30"}, {6, "0"}}},
            {QStringLiteral("SGP"), QStringLiteral("SERUM"), {{1, a ? "0" : "30"}, {2, a ? "30" : "0"}, {3, "0"}, {4, "0"}}},
            {QStringLiteral("AKS"), QStringLiteral("SCREEN"), {{1, "0"}, {2, "0"}, {3, "0"}, {4, "0"}, {5, "0"}, {6, "0"}}}};
    };
    const QString upl = autovue::answer(orders, results, QStringLiteral("lauf.upl"), setup);
    ASSERT_FALSE(upl.isEmpty());
    frmBgranalyse* s = open();
    read(s, upl);
    ASSERT_EQ(listed(s), (QStringList{"100/0001", "200/0002"}));
    struct Expect {
        int row;
        int tab;
        // Cells by index. For 100 the ABO scores 40, 0, 40 give "++++", "-", "++++". Positions 4,
        // 5 and 6 fill RH cells 0, 2 and 4, and cells 1 and 3 stay empty because no position leads
        // there.
        QStringList abo, rh, sgp;
    } expects[] = {{0, 0, {"++++", "-", "++++"}, {"+++", "", "+++", "", "-"}, {"-", "+++", "-", "-"}},
                   {1, 1, {"-", "++++", "++++"}, {"+++", "", "+++", "", "-"}, {"+++", "-", "-", "-"}}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.row);
        enter(s, e.row);
        EXPECT_EQ(s->SSTab1->currentIndex(), e.tab);
        for (int i = 0; i < e.abo.size(); ++i) EXPECT_EQ(s->vlxKT_BGErg[size_t(e.tab)]->cellValue(i), e.abo[i]) << i;
        for (int i = 0; i < e.rh.size(); ++i) EXPECT_EQ(s->vlxKT_RhErg[size_t(e.tab)]->cellValue(i), e.rh[i]) << i;
        for (int i = 0; i < e.sgp.size(); ++i) EXPECT_EQ(s->vlxKT_SGPErg[size_t(e.tab)]->cellValue(i), e.sgp[i]) << i;
        // The six cells in the order of positions 1 to 6. Score 0 has to show as "-", which is
        // different from a cell that got no reading.
        for (int c : {0, 5, 10, 1, 6, 11}) EXPECT_EQ(s->vlxKT_Erg->cellText(c), QStringLiteral("-")) << c;
        s->pbBGRAbbrechen->click();
    }
}

HEMORA_DB_TEST_SUITE(BgrOrthoFile);

}  // namespace
}  // namespace hemora::test
