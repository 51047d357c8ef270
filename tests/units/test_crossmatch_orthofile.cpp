// The crossmatch screen's road from an AutoVue result file: the patient numbers of the file's
// identifiers (through the hospital system's patients or, when the export sent the patient
// number, the identifier itself), the list narrowed to the file's patients' reserved units, and
// the verdict a file gives a patient's only open crossmatch.
#include "units/CrossmatchFixture.h"

#include "core/ErrDesk.h"
#include "instruments/ortho/AutoVueTables.h"
#include "instruments/ortho/Schnittstelle.h"
#include "platform/FileDialog.h"
#include "units/TransfusionTables.h"

namespace hemora::test {
namespace {

struct CrossmatchOrthoFile : CrossmatchTest {
    void addTables(schema::Catalog& c) override
    {
        CrossmatchTest::addTables(c);
        schema::addAutoVueTables(c);
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
    }
    void SetUp() override
    {
        CrossmatchTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(dir_.isValid());
        autoVueSite(dir_.path());
        row("AVTST", {"TESTID", "STUTESTNAME", "TESTNAME", "TESTCODE", "SPRACHE"}, {2, "ABO", "BLUTGRUPPE", "BLUGR", "DE"});
    }
    void syspara(const char* key, const QString& value)
    {
        db().execute(QStringLiteral("DELETE FROM syspara WHERE BEZEICHNUN = ?"), {QString::fromLatin1(key)});
        row("syspara", {"BEZEICHNUN", "WERT"}, {QString::fromLatin1(key), value});
    }
    void master(const QString& pnr, const QString& name, const QString& vorname, const QString& gdat, const QVariant& lic = QVariant())
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "dvnr1", "aktiv"},
            {pnr + QStringLiteral("M") + name, pnr, name, vorname, gdat, lic, -1});
    }
    void inpat(const QString& mac, const QString& name, const QString& vorname, const QString& gebdat, const QString& wannein, int aktiv = -1,
               const QVariant& lic = QVariant())
    {
        row("InPat", {"MAC", "Name", "vorname", "GebDatTTMMJJJJ", "wannein", "IntPatPK", "LIC", "aktiv"},
            {mac, name, vorname, gebdat, wannein, mac + wannein, lic, aktiv});
    }
    // A result file: per patient its identifier and its crossmatch readings.
    QString file(const QList<std::pair<QString, QStringList>>& patients, const char* name = "lauf.upl")
    {
        return autoVueCrossmatchFile(QDir(dir_.path()), patients, name);
    }
    static void read(frmKrtst* s, const QString& path)
    {
        platform::script::answerFile(path);
        s->Command4->click();
    }
    // The verdict the file gives the first marked row's patient.
    static QString verdictOf(frmKrtst* s, int row)
    {
        mark(s, {row});
        s->Command3->click();
        return s->CommandButton1->text();
    }

    QTemporaryDir dir_;
};

TEST_P(CrossmatchOrthoFile, PatientNumberOfAHospitalSystemIdentifier)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    master(QStringLiteral("P7"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("01.02.1960"));
    master(QStringLiteral("P8"), QStringLiteral("ONEIL"), QStringLiteral("DARCY"), QStringLiteral("03.04.1970"));
    master(QString(), QStringLiteral("LEER"), QStringLiteral("ANNA"), QStringLiteral("05.06.1980"));
    master(QStringLiteral("P9"), QStringLiteral("ZWILLING"), QStringLiteral("MAX"), QStringLiteral("07.08.1990"));
    master(QStringLiteral("P10"), QStringLiteral("ZWILLING"), QStringLiteral("MAX"), QStringLiteral("07.08.1990"));
    inpat(QStringLiteral("K1"), QStringLiteral("Muster"), QStringLiteral(" Eva "), QStringLiteral("01.02.1960"), QStringLiteral("2026.01.01"));
    // Two entries: the later one decides; an inactive one does not count.
    inpat(QStringLiteral("K2"), QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("2026.01.01"));
    inpat(QStringLiteral("K2"), QStringLiteral("O'Neil"), QStringLiteral("D'Arcy"), QStringLiteral("03.04.1970"), QStringLiteral("2026.02.01"));
    inpat(QStringLiteral("K2"), QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("2026.03.01"), 0);
    inpat(QStringLiteral("K3"), QStringLiteral("Leer"), QStringLiteral("Anna"), QStringLiteral("05.06.1980"), QStringLiteral("2026.01.01"));
    inpat(QStringLiteral("K4"), QStringLiteral("Unbekannt"), QStringLiteral("Udo"), QStringLiteral("01.01.2000"), QStringLiteral("2026.01.01"));
    inpat(QStringLiteral("K5"), QStringLiteral("Zwilling"), QStringLiteral("Max"), QStringLiteral("07.08.1990"), QStringLiteral("2026.01.01"));
    // The case's hospital number decides: K6 is A0000001's, whose namesake P11 carries another number
    // (P14, without one, is hers); K8's only namesake carries another number and is nobody; K7 is
    // Z7777777's, carried by P12 under her married name.
    master(QStringLiteral("P11"), QStringLiteral("HUBER"), QStringLiteral("EVA"), QStringLiteral("02.02.1962"), QStringLiteral("Z9999999"));
    master(QStringLiteral("P14"), QStringLiteral("HUBER"), QStringLiteral("EVA"), QStringLiteral("02.02.1962"));
    master(QStringLiteral("P12"), QStringLiteral("SCHMIDT"), QStringLiteral("EVA"), QStringLiteral("01.02.1960"), QStringLiteral("Z7777777"));
    inpat(QStringLiteral("K6"), QStringLiteral("Huber"), QStringLiteral("Eva"), QStringLiteral("02.02.1962"), QStringLiteral("2026.01.01"), -1,
          QStringLiteral("A0000001"));
    master(QStringLiteral("P13"), QStringLiteral("BECK"), QStringLiteral("BERTA"), QStringLiteral("03.03.1950"), QStringLiteral("Z9999999"));
    inpat(QStringLiteral("K8"), QStringLiteral("Beck"), QStringLiteral("Berta"), QStringLiteral("03.03.1950"), QStringLiteral("2026.01.01"), -1,
          QStringLiteral("A0000001"));
    inpat(QStringLiteral("K7"), QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("2026.01.01"), -1,
          QStringLiteral("Z7777777"));
    struct Case {
        const char* typ;  // nullptr: no setting row
        const char* id;
        const char* found;
    } cases[] = {
        {nullptr, "K1", ""}, {"1", "K1", ""},   {"2", "K1", "P7"}, {"2", " K1 ", "P7"}, {"2", "K2", "P8"},
        {"2", "K9", ""},     {"2", "K3", "-1"}, {"2", "K4", ""},   {"2", "K5", ""},     {"3", "K1", ""},
        {"2", "K6", "P14"},   {"2", "K7", "P12"},  {"2", "K8", ""},
    };
    for (const Case& c : cases) {
        if (c.typ) syspara("AUTOVUE_PATNRTYP", QString::fromLatin1(c.typ));
        else db().execute(QStringLiteral("DELETE FROM syspara WHERE BEZEICHNUN = 'AUTOVUE_PATNRTYP'"));
        EXPECT_EQ(Schnittstelle::get_from_duko_land_WXV(QString::fromLatin1(c.id), db()), QString::fromLatin1(c.found))
            << (c.typ ? c.typ : "-") << " " << c.id;
    }
}

TEST_P(CrossmatchOrthoFile, TheIdentifierStandsForThePatientNumberOnlyWhenTheExportSentIt)
{
    master(QStringLiteral("P7"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("01.02.1960"));
    inpat(QStringLiteral("K1"), QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("2026.01.01"));
    struct Case {
        const char* typ;
        const char* id;
        const char* patNr;
    } cases[] = {{"1", "12-345 ab", "12345"}, {"2", "12-345 ab", ""}, {"3", "12-345 ab", ""}, {"4", "12-345 ab", ""},
                 {"2", "K-1", "P7"},          {"1", "K-1", "K1"},     {"9", "12345", ""}};
    for (const Case& c : cases) {
        syspara("AUTOVUE_PATNRTYP", QString::fromLatin1(c.typ));
        EXPECT_EQ(Schnittstelle::PatNrOfIdentifier(QString::fromLatin1(c.id), db()), QString::fromLatin1(c.patNr)) << c.typ << " " << c.id;
    }
}

TEST_P(CrossmatchOrthoFile, AnUnresolvedIdentifierPutsNoVerdictOnAnotherPatient)
{
    // Patient 12345's number happens to equal the sample's identifier of another kind.
    reserved(QStringLiteral("12345"), QStringLiteral("0001"), QStringLiteral("K100"));
    reserved(QStringLiteral("500"), QStringLiteral("0001"), QStringLiteral("K500"));
    const QString upl = file({{QStringLiteral("12-345"), {QStringLiteral("0")}}});
    for (const char* typ : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(typ);
        syspara("AUTOVUE_PATNRTYP", QString::fromLatin1(typ));
        frmKrtst* s = open();
        ASSERT_EQ(listed(s), (QStringList{"12345/0001/K100", "500/0001/K500"}));
        read(s, upl);
        EXPECT_EQ(s->bOrthoFileRead, -1);
        if (QByteArray(typ) == "1") {
            // The export sent the patient number: the identifier is it.
            EXPECT_EQ(listed(s), QStringList{"12345/0001/K100"});
            EXPECT_EQ(verdictOf(s, 0), QStringLiteral("NEIN"));
        } else {
            EXPECT_EQ(listed(s), QStringList());
            EXPECT_EQ(s->orthoPatients.size(), 1);
            EXPECT_EQ(s->orthoPatients.at(0).second, QString());
        }
        closeScreen(s);
    }
}

TEST_P(CrossmatchOrthoFile, TheFileNarrowsTheListAndGivesTheOnlyOpenCrossmatchItsVerdict)
{
    reserved(QStringLiteral("100"), QStringLiteral("0001"), QStringLiteral("K1"));
    reserved(QStringLiteral("200"), QStringLiteral("0001"), QStringLiteral("K2"));
    reserved(QStringLiteral("200"), QStringLiteral("0001"), QStringLiteral("K3"));
    reserved(QStringLiteral("300"), QStringLiteral("0001"), QStringLiteral("K4"));
    reserved(QStringLiteral("400"), QStringLiteral("0001"), QStringLiteral("K5"));
    syspara("AUTOVUE_PATNRTYP", QStringLiteral("1"));
    // The entry starts on "JA": a "0" shows whether the file gave a verdict.
    const QString upl = file({{QStringLiteral("100"), {QStringLiteral("0")}},
                              {QStringLiteral("200"), {QStringLiteral("0")}},
                              {QStringLiteral("300"), {QStringLiteral("40")}},
                              {QStringLiteral("400"), {QStringLiteral("40"), QStringLiteral("0")}}});
    struct Case {
        int row;
        const char* verdict;
    } cases[] = {{0, "NEIN"}, {1, ""}, {3, "JA"}, {4, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        frmKrtst* s = open();
        read(s, upl);
        ASSERT_EQ(listed(s), (QStringList{"100/0001/K1", "200/0001/K2", "200/0001/K3", "300/0001/K4", "400/0001/K5"}));
        const QString v = verdictOf(s, c.row);
        // Two open crossmatches (200) or two results (400): no verdict from the file.
        if (*c.verdict) EXPECT_EQ(v, QString::fromLatin1(c.verdict));
        else EXPECT_NE(v, QStringLiteral("NEIN"));
        closeScreen(s);
    }
    // Another file: the list narrows to its patients.
    frmKrtst* s = open();
    read(s, file({{QStringLiteral("300"), {QStringLiteral("40")}}}, "zwei.upl"));
    EXPECT_EQ(listed(s), QStringList{"300/0001/K4"});
    EXPECT_EQ(s->orthoPatients.size(), 1);
    EXPECT_EQ(s->orthoResults.size(), 1);
    EXPECT_EQ(s->orthoResults.at(0).testCode, QStringLiteral("KRTST"));
    closeScreen(s);
}

// The file's "NEIN" holds as the analyser's refusal: the ring skips "JA"; its "JA" under the detail
// entry counts as this request's reading of the lines it judged, so the commit's check lets it stand.
TEST_P(CrossmatchOrthoFile, TheFilesVerdictIsTheAnalysersForItsRequest)
{
    settings::setInteger(QStringLiteral("ERG_DETAIL_KT"), 1);
    reserved(QStringLiteral("100"), QStringLiteral("0001"), QStringLiteral("K1"));
    reserved(QStringLiteral("300"), QStringLiteral("0001"), QStringLiteral("K4"));
    syspara("AUTOVUE_PATNRTYP", QStringLiteral("1"));
    const QString upl = file({{QStringLiteral("100"), {QStringLiteral("0")}}, {QStringLiteral("300"), {QStringLiteral("40")}}});
    frmKrtst* s = open();
    read(s, upl);
    ASSERT_EQ(verdictOf(s, 0), QStringLiteral("NEIN"));
    EXPECT_EQ(s->analyserVerdict(), unitgate::AnalyserVerdict::Refuses);
    QStringList rung;
    for (int i = 0; i < 6; ++i) {
        s->CommandButton1->click();
        rung << s->verdict();
    }
    EXPECT_FALSE(rung.contains(QStringLiteral("JA"))) << rung.join(QLatin1Char(',')).toStdString();
    closeScreen(s);

    s = open();
    read(s, upl);
    ASSERT_EQ(verdictOf(s, 1), QStringLiteral("JA"));
    EXPECT_EQ(s->analyserVerdict(), unitgate::AnalyserVerdict::Confirms);
    s->Command1->click();
    platform::script::clearShown();
    s->Command8->click();
    for (const auto& m : platform::script::shown())
        EXPECT_FALSE(m.prompt.contains(QStringLiteral("nicht jede Reaktion abgelesen"))) << m.prompt.toStdString();
    closeScreen(s);
}

TEST_P(CrossmatchOrthoFile, AFailedReadKeepsTheListAndGivesNoVerdict)
{
    reserved(QStringLiteral("100"), QStringLiteral("0001"), QStringLiteral("K1"));
    reserved(QStringLiteral("200"), QStringLiteral("0001"), QStringLiteral("K2"));
    syspara("AUTOVUE_PATNRTYP", QStringLiteral("1"));
    frmKrtst* s = open();
    // A good file first, then one that ends without "L": the earlier file no longer counts.
    read(s, file({{QStringLiteral("100"), {QStringLiteral("0")}}}));
    ASSERT_EQ(s->bOrthoFileRead, -1);
    QFile cut(dir_.filePath(QStringLiteral("kurz.upl")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("H|\\^&\r\nP|1|200\r\nO|1|200\r\nR|1|^^^XM^KREUZ^001|40\r\n");
    cut.close();
    ErrDesk::instance().scriptChoices({2});
    read(s, cut.fileName());
    EXPECT_EQ(s->bOrthoFileRead, 0);
    EXPECT_EQ(listed(s), QStringList{"100/0001/K1"});
    EXPECT_FALSE(s->SSDBGrid1->isHidden());
    EXPECT_NE(verdictOf(s, 0), QStringLiteral("NEIN"));
    // A file without patients keeps the list and counts as read.
    closeScreen(s);
    s = open();
    QFile none(dir_.filePath(QStringLiteral("ohne.upl")));
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.write("H|\\^&\r\nL|1|N\r\n");
    none.close();
    read(s, none.fileName());
    EXPECT_EQ(s->bOrthoFileRead, -1);
    EXPECT_EQ(listed(s).size(), 2);
    closeScreen(s);
}

HEMORA_DB_TEST_SUITE(CrossmatchOrthoFile);

}  // namespace
}  // namespace hemora::test
