// The KIS findings text file, compared byte for byte with files laid out by hand from the file's
// record layout, and the line output with its wrapping of long texts.
#include "FindingsExportFixture.h"
#include "support/Released.h"

#include "core/ErrDesk.h"
#include "core/Proc.h"

#include <QRandomGenerator>

namespace hemora::test {
namespace {

// The patient number used by all database tests here; the Rh, formula and second reader rows are
// keyed to it.
const QString P = QStringLiteral("4711");
// Start of a numbered record: the type, eight blanks and the eleven-character case field. For case
// 123456789012 that field is its first three characters and its last eight, 123 and 56789012, so
// the 4 is dropped.
const QString BT = QStringLiteral("BT        12356789012");
// The width of the label column: "Rh-Formel:" is filled up to 24 characters, and so are "    0002
// 01.03.2024  " in the result blocks. Lines without a label of their own start with these blanks
// so that their text stands in the same column.
const QString I24(24, QLatin1Char(' '));

// Each test seeds rows, calls write() and compares the bytes in the export folder with head() plus
// the lines it expects from 13 on. The clock stands at 05.03.2024 10:11:12 for the header, so a
// second write in the same test meets the name of the first one.
struct KisFile : FindingsExportTest {
    // A confirmed patient whose case 123456789012 is admission 0002.
    void confirmed(const QVariant& code2 = 17)
    {
        master(P);
        // The name stored under this key is expected as the last field of the BK header, after the
        // patient's surname and first name.
        insert("prename", {"intpst", "prename", "aktiv"}, {QStringLiteral("I4711"), QStringLiteral("Maier"), -1});
        admission(P, QStringLiteral("0001"), QStringLiteral("999"));
        admission(P, QStringLiteral("0002"), QStringLiteral("123456789012"));
        admission(P, QStringLiteral("0003"), QStringLiteral("555"));
        secondReader(P, QStringLiteral("0002"), code2);
    }
    // rh and rhform are taken by value because the call may rewrite them. The changed copies go to
    // rhOut and rhformOut, where a test can see what a caller would get back.
    void write(QString rh = QStringLiteral("neg"), QString rhform = QStringLiteral("ccDwee"),
               const QString& kell = QStringLiteral("KELL negativ"), const QString& kisnr = QStringLiteral("123456789012"))
    {
        // The lambda captures by reference, so what befundschreiben assigns to rh and rhform is
        // still there after withRelease returns.
        hemora::test::withRelease([&](const hemora::Released& r) { HMLOCREP_1::befundschreiben(r, kisnr, QStringLiteral("A "), rh, rhform, kell, QStringLiteral("INT"), P, QString(), db()); });
        rhOut = rh;
        rhformOut = rhform;
    }
    // The numbered lines 1 to 12 of the standard file, the institution values given.
    QStringList head(const QString& rh, bool inst = true) const
    {
        const auto l = [&](int n, const QString& c) { return BT + QString::number(n).leftJustified(4) + c; };
        // The BK record has a fixed width of 153: 21 for type and case, 14 for the sender text, 24
        // blanks, 18 for date and time, 10 for the birth date, 1 for the sex, then names of 25, 15
        // and 25.
        return {QStringLiteral("BK        12356789012BLUTDEPOT  BGS") + QString(24, QLatin1Char(' ')) +
                    QStringLiteral("05.03.202410:11:1207.03.1950W") + pad(QStringLiteral("Huber"), 25) +
                    pad(QStringLiteral("Anna"), 15) + pad(QStringLiteral("Maier"), 25),
                l(1, {}),
                l(2, QStringLiteral("Station:     ") + pad(QStringLiteral("INT"), 26) + (inst ? QStringLiteral("Klinikum Nord") : QString())),
                l(3, QStringLiteral("Pat-Id:      ") + pad(QStringLiteral("123456789012"), 26) + (inst ? QStringLiteral("Blutdepot") : QString())),
                l(4, QStringLiteral("Name:        ") + pad(QStringLiteral("Huber"), 26) + (inst ? QStringLiteral("Dr. Berger") : QString())),
                l(5, QStringLiteral("Vorname:     ") + pad(QStringLiteral("Anna"), 26) + QStringLiteral("Ort:  ") +
                         (inst ? QStringLiteral("8010 Graz") : QStringLiteral(" "))),
                l(6, QStringLiteral("Geb.Dat.:    ") + pad(QStringLiteral("07.03.1950"), 26) + QStringLiteral("Tel.: ") +
                         (inst ? QStringLiteral("0316 1234") : QString())),
                l(7, QString(39, QLatin1Char(' ')) + (inst ? QStringLiteral("AKK-1") : QString())),
                l(8, {}),
                l(9, QStringLiteral("BLUTGRUPPENANALYSE VOM 05.03.2024")),
                l(10, {}),
                l(11, QStringLiteral("Blutgruppe:             A ")),
                l(12, QStringLiteral("Rhesus:                 ") + rh)};
    }
    static QString n(int line, const QString& content) { return BT + QString::number(line).leftJustified(4) + content; }
    // A helper that returns a value can't use ASSERT, so a wrong count is recorded by EXPECT with
    // the names found. value(0) then gives an empty string on an empty list instead of reading
    // past its end.
    QString onlyFile()
    {
        const QStringList files = exportFiles();
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        return files.value(0);
    }
    QString rhOut, rhformOut;
};

TEST_P(KisFile, AWholeFileWithEveryBlockByteForByte)
{
    // The order of the inserts is not the order of the output: the expected blocks list the higher
    // admission first.
    confirmed();
    institution();
    // The key column is the one thing that differs between these tables: intaks for the screening,
    // intdc for the Coombs results. erg is a QVariant so that a row can also be given without a
    // result.
    const auto row = [&](const char* table, const char* key, const char* auf, const QVariant& erg) {
        const QString idColumn = qstrcmp(table, "ak_scree") == 0 ? QStringLiteral("intaks") : QStringLiteral("intdc");
        insert(table, {idColumn, "pnr", "aufnahme", "erg", "aktiv"},
               {QString::fromLatin1(key), P, QString::fromLatin1(auf), erg, -1});
    };
    // The key ends in the date that is printed: AKS0000000022024.03.01 is a prefix, a nine-digit
    // number and 2024.03.01, which comes out as 01.03.2024. The row of admission 0003 is newer but
    // lies beyond the case's admission 0002, so "positiv" is the result expected.
    row("ak_scree", "AKS0000000012024.01.10", "0001", QStringLiteral("negativ"));
    row("ak_scree", "AKS0000000022024.03.01", "0002", QStringLiteral("positiv"));
    row("ak_scree", "AKS0000000032024.03.04", "0003", QStringLiteral("ausser Bereich"));
    // wannein is null here, so the printed date 04.03.2024 comes from the key.
    insert("ak_befun", {"intak", "pnr", "aufnahme", "befund", "wannein", "verdacht", "aktiv"},
           {QStringLiteral("AKB0000000032024.03.04"), P, QStringLiteral("0003"), QStringLiteral("Anti-D"), QVariant(), 0, -1});
    // wannein wins over the date in the key: 03.03.2024 is printed, not 20.02.2024. The text has
    // 30 + 2 + 23 = 55 characters, too long for the date line, so it follows below in two pieces.
    // Carriage return and line feed each become a blank, one ending the first piece (31) and one
    // starting the second (24).
    insert("ak_befun", {"intak", "pnr", "aufnahme", "befund", "wannein", "verdacht", "aktiv"},
           {QStringLiteral("AKB0000000022024.02.20"), P, QStringLiteral("0002"),
            QStringLiteral("Anti-E und Anti-c nachgewiesen\r\nKontrolle in drei Tagen"), QStringLiteral("2024.03.0309:00:00"), 0, -1});
    // The finding is blank but verdacht is set, so the line shows the standing text about a
    // suspicion instead of being dropped.
    insert("ak_befun", {"intak", "pnr", "aufnahme", "befund", "wannein", "verdacht", "aktiv"},
           {QStringLiteral("AKB0000000012024.01.11"), P, QStringLiteral("0001"), QStringLiteral("  "), QVariant(), -1, -1});
    // The comma comes out as a blank, which leaves two blanks before "mit". The remark is printed
    // under the differentiation of its own admission, 0002.
    insert("ak_anm", {"intpd", "pnr", "aufnahme", "anm", "aktiv"},
           {QStringLiteral("A1"), P, QStringLiteral("0002"), QStringLiteral("Bemerkung, mit Komma"), -1});
    row("dcoombs", "DC00000000022024.03.02", "0002", QStringLiteral("negativ"));
    // A null result gives no line: the direct Coombs block is expected with admission 0002 alone.
    row("dcoombs", "DC00000000012024.01.12", "0001", QVariant());
    // A semicolon is replaced by a blank in the same way as a comma.
    insert("dat_an", {"intpd", "pnr", "aufnahme", "anm1", "aktiv"},
           {QStringLiteral("PD00000000022024.03.05"), P, QStringLiteral("0002"), QStringLiteral("Patient; stabil"), -1});
    // A remark of blanks counts as empty, so admission 0001 gets no line in this block.
    insert("dat_an", {"intpd", "pnr", "aufnahme", "anm1", "aktiv"},
           {QStringLiteral("PD00000000012024.01.13"), P, QStringLiteral("0001"), QStringLiteral("  "), -1});
    insert("blutart", {"blutart", "BEZEICHNUN", "aktiv"}, {QStringLiteral("EK"), QStringLiteral("Erythrozytenkonzentrat"), -1});
    // The unit number is set right-justified in twelve places, so "A1" gets ten blanks in front.
    // The product name is looked up in blutart through the code EK.
    insert("verabr_k", {"intkranal", "knr", "bart", "aufnahme", "pnr", "veraDatum", "veraDat", "st_verni", "aktiv"},
           {QStringLiteral("V1"), QStringLiteral("A1"), QStringLiteral("EK"), QStringLiteral("0001"), P,
            QStringLiteral("2024.02.01"), QStringLiteral("01.02.2024"), 0, -1});
    // A unit number of 15 characters is cut to its last twelve: 123456789012345 becomes
    // 456789012345.
    insert("verabr_k", {"intkranal", "knr", "bart", "aufnahme", "pnr", "veraDatum", "veraDat", "st_verni", "aktiv"},
           {QStringLiteral("V2"), QStringLiteral("123456789012345"), QStringLiteral("EK"), QStringLiteral("0002"), P,
            QStringLiteral("2024.03.04"), QStringLiteral("04.03.2024"), 0, -1});
    // st_verni is set on this row, and the unit is missing from the expected product block
    // although it belongs to the same admission and product.
    insert("verabr_k", {"intkranal", "knr", "bart", "aufnahme", "pnr", "veraDatum", "veraDat", "st_verni", "aktiv"},
           {QStringLiteral("V3"), QStringLiteral("VERNICHTET"), QStringLiteral("EK"), QStringLiteral("0002"), P,
            QStringLiteral("2024.03.05"), QStringLiteral("05.03.2024"), -1, -1});

    write();
    // The name is BEF, the eleven-character case field, the date as 050324 and the time as 101112.
    EXPECT_EQ(onlyFile(), QStringLiteral("BEF12356789012050324101112.txt"));
    QStringList expected = head(QStringLiteral("neg"));
    // The numbers run on through all blocks without a gap, and an empty numbered line closes each
    // block. A row added above shifts every number after it.
    expected << n(13, I24 + QStringLiteral("Dweak = als Spender Rhesus POSITIV"))
             << n(14, I24 + QStringLiteral("Dweak = als Empfänger Rhesus NEGATIV"))
             << n(15, QStringLiteral("Rh-Formel:              ccDwee")) << n(16, QStringLiteral("Kell:                   KELL negativ"))
             << n(17, {})
             // the highest screening of the case's range
             << n(18, QStringLiteral("Antikörper Suchtest")) << n(19, QStringLiteral("    0002    01.03.2024  positiv")) << n(20, {})
             // every admission's differentiation; the text with a line break wraps as one record
             << n(21, QStringLiteral("Antikörperdifferenzierung")) << n(22, QStringLiteral("    0003    04.03.2024  Anti-D"))
             << n(23, QStringLiteral("    0002    03.03.2024")) << n(24, I24 + QStringLiteral("Anti-E und Anti-c nachgewiesen "))
             << n(25, I24 + QStringLiteral(" Kontrolle in drei Tagen")) << n(26, I24 + QStringLiteral("Bemerkung  mit Komma"))
             << n(27, QStringLiteral("    0001    11.01.2024  Verdacht auf irreguläre Antikörper")) << n(28, {})
             << n(29, QStringLiteral("Direkter Coombs")) << n(30, QStringLiteral("    0002    02.03.2024  negativ")) << n(31, {})
             << n(32, QStringLiteral("Anmerkung")) << n(33, QStringLiteral("    0002    05.03.2024  Patient  stabil")) << n(34, {})
             << n(35, QStringLiteral("Blutprodukte"))
             << n(36, QStringLiteral("    0002    04.03.2024  456789012345  Erythrozytenkonzentrat"))
             << n(37, QStringLiteral("    0001    01.02.2024            A1  Erythrozytenkonzentrat"));
    EXPECT_EQ(fileBytes(onlyFile()), lfLines(expected));
    // With RHPOSNEG and DWLANG not switched on, the caller's two texts come back as they were
    // passed.
    EXPECT_EQ(rhOut, QStringLiteral("neg"));
    EXPECT_EQ(rhformOut, QStringLiteral("ccDwee"));
}

TEST_P(KisFile, CoombsBlocksWithAndWithoutTheirDetailValues)
{
    confirmed();
    // The rows of the monospecific and the indirect Coombs test have the same columns, so the
    // table name is a parameter.
    const auto result = [&](const char* table, const char* key, const char* auf, const char* erg) {
        insert(table, {"intdc", "pnr", "aufnahme", "erg", "aktiv"},
               {QString::fromLatin1(key), P, QString::fromLatin1(auf), QString::fromLatin1(erg), -1});
    };
    // A detail value hangs on its result through patient, admission and bereich: MCMBS goes with
    // mcoombs, ICTSGP with coombs.
    const auto detail = [&](const char* key, const char* auf, const char* bereich, const char* art, const QVariant& ergebnis) {
        insert("rohdata", {"introhdata", "pnr", "aufnahme", "bereich", "Art", "Ergebnis", "aktiv"},
               {QString::fromLatin1(key), P, QString::fromLatin1(auf), QString::fromLatin1(bereich), QString::fromLatin1(art), ergebnis, -1});
    };
    result("mcoombs", "MC00000000022024.03.02", "0002", "neg");
    result("mcoombs", "MC00000000012024.01.12", "0001", "pos");
    // The blanks around name and value are trimmed, giving "IgG +". The C3d row has no value and
    // leaves no trace in the line.
    detail("R1", "0001", "MCMBS", " IgG ", QStringLiteral(" + "));
    detail("R2", "0001", "MCMBS", "C3d", QVariant());
    result("coombs", "IC00000000022024.03.03", "0002", "negativ");
    detail("R3", "0002", "ICTSGP", "A1", QStringLiteral("+"));
    detail("R4", "0002", "ICTSGP", "B", QStringLiteral("-"));
    // The value 7 is not shown, and neither is X. The commas of the expected ICT/SGP line, ", ,"
    // in the middle and one at the end, are part of the layout compared here.
    detail("R5", "0002", "ICTSGP", "X", QStringLiteral("7"));
    const QStringList start = head(QStringLiteral("pos"), false) << n(13, {});

    settings::setInteger(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    write(QStringLiteral("pos"), QString(), QString());
    // The newer admission without details stands above the header of the first detail.
    EXPECT_EQ(fileBytes(onlyFile()),
              lfLines(QStringList(start) << n(14, QStringLiteral("    0002    02.03.2024  neg")) << n(15, QStringLiteral("Monospezifischer Coombs"))
                                         << n(16, QStringLiteral("    0001    12.01.2024  pos, IgG +")) << n(17, {})
                                         << n(18, QStringLiteral("ICT/SGP")) << n(19, QStringLiteral("    0002    03.03.2024  negativ, A1 +, , B -,"))
                                         << n(20, {})));
    // The clock does not move on, so a second file would be named for the next free second and
    // onlyFile() would find two.
    QFile::remove(QDir(exportDir.path()).filePath(onlyFile()));

    // With the setting off both the details and the block headings go, since a heading comes with
    // the first detail. The lines from 15 on therefore move up.
    settings::setInteger(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 0);
    write(QStringLiteral("pos"), QString(), QString());
    EXPECT_EQ(fileBytes(onlyFile()),
              lfLines(QStringList(start) << n(14, QStringLiteral("    0002    02.03.2024  neg")) << n(15, QStringLiteral("    0001    12.01.2024  pos"))
                                         << n(16, {}) << n(17, QStringLiteral("    0002    03.03.2024  negativ")) << n(18, {})));
}

TEST_P(KisFile, TheGateWritesNoFileWithoutAConfirmingSecondReader)
{
    // Patient and case are complete, so the missing confirmation is the one thing that holds the
    // file back.
    master(P);
    admission(P, QStringLiteral("0002"), QStringLiteral("123456789012"));
    write();  // no blood-group row
    for (const QVariant& code2 : {QVariant(QStringLiteral("0")), QVariant(QStringLiteral("-9999")), QVariant()}) {
        // The old row has to go before the next code is entered, otherwise two readings would
        // stand for the same admission.
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        secondReader(P, QStringLiteral("0002"), code2);
        write();
    }
    EXPECT_TRUE(exportFiles().isEmpty());
}

TEST_P(KisFile, CaseNumbersShapePrefixIdAndName)
{
    // name and bk show the same eleven-character field: up to three characters of prefix, then the
    // last eight. 1234567890 gives "12 " and 34567890; 12345678 has no prefix and gets three
    // blanks; 1234567 is shorter than eight and leaves the whole field blank.
    struct Case {
        const char* kisnr;
        const char* name;
        const char* bk;
    };
    confirmed();
    for (const Case& c : {Case{"1234567", "BEF           050324101112.txt", "BK                   BLUTDEPOT"},
                          Case{"12345678", "BEF   12345678050324101112.txt", "BK           12345678BLUTDEPOT"},
                          Case{"1234567890", "BEF12 34567890050324101112.txt", "BK        12 34567890BLUTDEPOT"},
                          Case{"123456789012", "BEF12356789012050324101112.txt", "BK        12356789012BLUTDEPOT"},
                          // the same case in the same second: the name takes the next free second
                          Case{"123456789012", "BEF12356789012050324101113.txt", "BK        12356789012BLUTDEPOT"},
                          Case{"123456789012", "BEF12356789012050324101114.txt", "BK        12356789012BLUTDEPOT"}}) {
        // The files of earlier rounds stay in the folder on purpose: the last three rounds use the
        // same case and need the collision.
        write(QStringLiteral("neg"), QString(), QString(), QString::fromLatin1(c.kisnr));
        const QByteArray bytes = fileBytes(QString::fromLatin1(c.name));
        ASSERT_FALSE(bytes.isEmpty()) << c.name << " in " << exportFiles().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(bytes.startsWith(QByteArray(c.bk))) << bytes.left(40).toStdString();
        // 153 is the sum of the header's field widths, so a field that grew or shrank would move
        // this first line feed.
        EXPECT_EQ(bytes.indexOf('\n'), 153);
        // the header keeps the time of writing
        EXPECT_EQ(bytes.mid(59, 18), QByteArray("05.03.202410:11:12"));
        // The Pat-Id line carries the case number in full, unlike the shortened field in the name
        // and in the record start.
        EXPECT_TRUE(bytes.contains(toAnsi(QStringLiteral("Pat-Id:      ") + pad(QString::fromLatin1(c.kisnr), 26) + QLatin1Char('\n'))));
    }
    EXPECT_EQ(exportFiles().size(), 6);
}

TEST_P(KisFile, WithoutInstitutionAndFormulaKellTakesLineThirteen)
{
    confirmed();
    // A formula of blanks counts as missing, so its line is left out and not written empty. The
    // positive Rh text also keeps the two weak D remark lines away.
    write(QStringLiteral("pos"), QStringLiteral("  "), QStringLiteral("KELL positiv"));
    QStringList expected = head(QStringLiteral("pos"), false);
    expected << n(13, QStringLiteral("Kell:                   KELL positiv")) << n(14, {});
    EXPECT_EQ(fileBytes(onlyFile()), lfLines(expected));
}

TEST_P(KisFile, RhTextWeakDMarkersAndTheWeakDLongText)
{
    struct Case {
        short rhPosNegSetting;
        QVariant rhPosNeg;
        short dwlang;
        const char* dwText;  // master's weak-D long text
        const char* rh;
        const char* rhform;
        QStringList lines;  // lines from 13 on, up to the Kell line
        const char* rhBack;
        const char* rhformBack;
    };
    const QString F = QStringLiteral("Rh-Formel:              ");
    // The marker is searched in the formula passed in, while with DWLANG 0 the printed formula is
    // the master's. So DwDuee gives the Du remarks above "ccDwee", and ccddee prints "ccDwee"
    // without remarks. With DWLANG 1 the passed formula is printed, its Dw replaced by the long
    // text with a blank on each side.
    const QList<Case> cases = {
        // marker "Dw"; DWLANG 0 shows the master's rh
        {0, QVariant(), 0, "", "neg", "ccDwee", {I24 + "Dweak = als Spender Rhesus POSITIV", I24 + "Dweak = als Empfänger Rhesus NEGATIV", F + "ccDwee"}, "neg", "ccDwee"},
        // "Du" before "Dw"
        {0, QVariant(), 0, "", "neg", "DwDuee", {I24 + "Du = als Spender Rhesus POSITIV", I24 + "Du = als Empfänger Rhesus NEGATIV", F + "ccDwee"}, "neg", "DwDuee"},
        // a positive Rh text writes no remark
        {0, QVariant(), 0, "", "pos", "ccDwee", {F + "ccDwee"}, "pos", "ccDwee"},
        {0, QVariant(), 0, "", "Rh +", "ccDwee", {F + "ccDwee"}, "Rh +", "ccDwee"},
        // no marker
        {0, QVariant(), 0, "", "neg", "ccddee", {F + "ccDwee"}, "neg", "ccddee"},
        // RHPOSNEG 1 with the master's flag 1: the donor/recipient text, and no remark lines
        {1, 1, 0, "", "neg", "ccDwee", {F + "ccDwee"}, "als Empfänger neg. / als Spender pos.", "ccDwee"},
        // RHPOSNEG 0: the master's flag is ignored
        {0, 1, 0, "", "neg", "ccDwee", {I24 + "Dweak = als Spender Rhesus POSITIV", I24 + "Dweak = als Empfänger Rhesus NEGATIV", F + "ccDwee"}, "neg", "ccDwee"},
        // DWLANG 1: the long text replaces the D pair, also for the caller
        {0, QVariant(), 1, "weak D Typ 1", "pos", "CcDwee", {F + "Cc weak D Typ 1 ee"}, "pos", "Cc weak D Typ 1 ee"},
        {0, QVariant(), 1, "weak D Typ 1", "pos", "CcDDwee", {F + "CcD weak D Typ 1 ee"}, "pos", "CcD weak D Typ 1 ee"},
        // "dd" and an empty long text leave the formula as it is
        {0, QVariant(), 1, "weak D", "pos", "ccddee", {F + "ccddee"}, "pos", "ccddee"},
        {0, QVariant(), 1, "", "pos", "CcDwee", {F + "CcDwee"}, "pos", "CcDwee"},
        // a one-letter long text: rewritten a second time as seven characters
        {0, QVariant(), 1, "x", "pos", "CcDwee", {F + "Cc  x ee"}, "pos", "Cc  x ee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rh) + " " + c.rhform + " " + c.dwText);
        // Every round starts from fresh rows, because confirmed() enters the patient again. Files
        // left from the round before would break onlyFile().
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        db().execute(QStringLiteral("DELETE FROM patdat"));
        for (const QString& f : exportFiles()) QFile::remove(QDir(exportDir.path()).filePath(f));
        confirmed();
        // The update needs no WHERE, as patstamm was just emptied and holds this one patient.
        db().execute(QStringLiteral("UPDATE patstamm SET rhposneg = ?, dwlang = ?"), {c.rhPosNeg, QString::fromUtf8(c.dwText)});
        // Both settings are written in every round, so no value carries over from the case before.
        settings::setInteger(QStringLiteral("RHPOSNEG"), c.rhPosNegSetting);
        settings::setInteger(QStringLiteral("DWLANG"), c.dwlang);
        write(QString::fromUtf8(c.rh), QString::fromUtf8(c.rhform), QStringLiteral("KELL negativ"));
        QStringList expected = head(QString::fromUtf8(c.rhBack), false);
        int line = 13;
        for (const QString& l : c.lines) expected << n(line++, l);
        expected << n(line, QStringLiteral("Kell:                   KELL negativ")) << n(line + 1, {});
        // Latin-1 maps each byte to one character, so this is still a comparison byte for byte,
        // with readable text when it fails.
        EXPECT_EQ(QString::fromLatin1(fileBytes(onlyFile())), QString::fromLatin1(lfLines(expected)));
        EXPECT_EQ(rhOut, QString::fromUtf8(c.rhBack));
        EXPECT_EQ(rhformOut, QString::fromUtf8(c.rhformBack));
    }
}

TEST_P(KisFile, ACaseNumberWithPathCharactersWritesNoFile)
{
    confirmed();
    ErrDesk::instance().scriptChoices({1});
    write(QStringLiteral("neg"), QString(), QString(), QStringLiteral("../x"));
    EXPECT_TRUE(exportFiles().isEmpty());
    // Directories are listed too, so a folder created on the way would be noticed as well as a
    // file.
    EXPECT_TRUE(QDir(exportDir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::AllDirs).isEmpty());
    QFile ept(ErrDesk::instance().eptPath());
    ASSERT_TRUE(ept.open(QIODevice::ReadOnly));
    // The error file is in the ANSI code page, so it has to be decoded before the umlaut in the
    // message can match.
    EXPECT_TRUE(fromAnsi(ept.readAll()).contains(QStringLiteral("Unzulässiger Dateiname: ../x")));
}

// A case moved meanwhile to another hospital number carries none of her findings: no file, and
// the error names both numbers; back with her number, the file goes.
TEST_P(KisFile, ACaseOfAnotherHospitalPatientCarriesNoFinding)
{
    confirmed();
    // This row ties the case to LIC2, while the patient's master data carry LIC1; the comparison
    // of the two is what stops the file.
    insert("InPat", {"MAC", "LIC", "wannein", "aktiv", "IntPatPK"},
           {QStringLiteral("123456789012"), QStringLiteral("LIC2"), QStringLiteral("2024.03.0409:00:00"), -1, QStringLiteral("1")});
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    write();
    EXPECT_TRUE(exportFiles().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral(
        "Der KIS-Fall 123456789012 gehört zur KIS-Patientennummer LIC2, Patient 4711 trägt LIC1: der Befund wird nicht an das KIS gesendet.")))
        << ErrDesk::instance().protocolText().toStdString();
    db().execute(QStringLiteral("UPDATE InPat SET LIC = 'LIC1'"));
    // The error and the scripted answer of the first run are cleared, so that the second run
    // starts with an untouched error desk.
    ErrDesk::instance().resetForTest();
    write();
    EXPECT_EQ(exportFiles().size(), 1);
}

TEST_P(KisFile, AFileBrokenOffByAnErrorIsRemoved)
{
    confirmed();
    // The armed failure is used up by the run it hits, which is why the second write() below
    // succeeds without disarming it.
    Proc::failStepForTest(QStringLiteral("befundschreiben"), 13);
    ErrDesk::instance().scriptChoices({2});
    write();
    EXPECT_TRUE(exportFiles().isEmpty());
    // Without the error the same finding is written.
    write();
    EXPECT_EQ(exportFiles().size(), 1);
}

TEST_P(KisFile, AFileGoneOnFromAfterAnErrorNeverReachesTheFolder)
{
    // The screening block, the institution values, or one line's output fails and the user goes
    // on: the file would lack lines, so it is neither in the folder nor left beside it.
    confirmed();
    // Gives the screening block a line to write; the last check of this test looks for its
    // heading.
    insert("ak_scree", {"pnr", "aufnahme", "erg", "intaks", "aktiv"},
           {P, QStringLiteral("0002"), QStringLiteral("negativ"), QStringLiteral("AKS0000000022024.03.01"), -1});
    struct Case {
        const char* procedure;
        int step;
    } cases[] = {{"befundschreiben", 21}, {"befundschreiben", 2}, {"WriteZeile", 1}};
    for (const Case& c : cases) {
        // Each round expects exactly one prompt, so those of the round before must be cleared
        // first.
        platform::script::clearShown();
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        ErrDesk::instance().scriptChoices({1});
        write();
        // Hidden and system files are included, so a working file left beside the target would be
        // found, not just one with the final name.
        EXPECT_TRUE(QDir(exportDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
            << c.procedure << c.step;
        EXPECT_EQ(platform::script::shownPrompts(),
                  QStringList{"Fehler bei der Befunddatei - Befund wird NICHT gesendet\r\nPat-Id = 123456789012"})
            << c.procedure << c.step;
    }
    // Without an error the whole file is moved into its place and nothing stays beside it.
    write();
    ASSERT_EQ(QDir(exportDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), exportFiles());
    // \xf6 is the single ANSI byte for ö; in UTF-8 it would be two bytes and this search would
    // fail.
    EXPECT_TRUE(fileBytes(onlyFile()).contains("Antik\xf6rper Suchtest\n"));
}

// A step of the findings file fails at random, and the person goes on or leaves: no file of such a
// run reaches the folder, nor is anything left beside it; a run without a failure leaves one file.
TEST_P(KisFile, AStepFailingAnywhereLeavesNoFileInTheFolder)
{
    confirmed();
    insert("ak_scree", {"pnr", "aufnahme", "erg", "intaks", "aktiv"},
           {P, QStringLiteral("0002"), QStringLiteral("negativ"), QStringLiteral("AKS0000000022024.03.01"), -1});
    const int steps[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
    // The fixed seed gives the same rounds on each run, so a failure can be repeated. Adding or
    // removing a draw shifts all rounds after it.
    QRandomGenerator rng(134);
    int failedRounds = 0;
    for (int round = 0; round < 30; ++round) {
        // About one round in four fails in the output of a line, the others in a step picked from
        // the list.
        const bool inLine = rng.bounded(4) == 0;
        const int step = inLine ? 1 : steps[rng.bounded(int(std::size(steps)))];
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        const char* procedure = inLine ? "WriteZeile" : "befundschreiben";
        SCOPED_TRACE(QStringLiteral("round %1: %2 step %3, choice %4").arg(round).arg(QString::fromLatin1(procedure)).arg(step).arg(choice).toStdString());
        for (const QString& f : QDir(exportDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) QFile::remove(exportDir.filePath(f));
        platform::script::clearShown();
        // The counter is compared before and after because an armed step is not certain to be
        // reached; what the folder must hold depends on whether an error really came up.
        const int errorsBefore = ErrDesk::instance().errorsShown();
        Proc::failStepForTest(QString::fromLatin1(procedure), step);
        // Gone on from, a failed read fails the steps that use it too.
        ErrDesk::instance().scriptChoices(QList<int>(10, choice));
        write();
        // Disarms a failure that was not reached, which would otherwise strike in a later round.
        Proc::failStepForTest(QString(), 0);
        const bool failed = ErrDesk::instance().errorsShown() != errorsBefore;
        failedRounds += failed ? 1 : 0;
        const QStringList inFolder = QDir(exportDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (failed) {
            EXPECT_TRUE(inFolder.isEmpty()) << inFolder.join(QLatin1Char(' ')).toStdString();
        } else {
            EXPECT_EQ(inFolder, exportFiles());
            EXPECT_EQ(inFolder.size(), 1);
        }
        // Stops at the first round that went wrong, so that the trace names it and later rounds
        // add no noise.
        if (HasFailure()) break;
    }
    // Guards the test itself: if the armed steps were hardly ever reached, the checks above would
    // pass without having tested a failure.
    EXPECT_GT(failedRounds, 10);
}

TEST_P(KisFile, APatientWithoutMasterRowLeavesNoEmptyFile)
{
    // master() is left out while the second reader's confirmation is there, so the gate opens and
    // the run fails later, at the patient's data.
    admission(P, QStringLiteral("0002"), QStringLiteral("123456789012"));
    secondReader(P, QStringLiteral("0002"), 17);
    ErrDesk::instance().scriptChoices({2});
    write();
    EXPECT_TRUE(exportFiles().isEmpty());
}

HEMORA_DB_TEST_SUITE(KisFile);

// The line output and the wrapping, without a database.
struct Piece {
    // sizes holds the expected length of each piece in order; the lengths add up to the length of
    // the text.
    QString text;
    QList<int> sizes;
};

TEST(KisLines, TextsBreakOnlyAtBlanksAsTheLayoutSays)
{
    const QString w6 = QStringLiteral("abcdef");
    QStringList twenty;
    for (int i = 0; i < 20; ++i) twenty << w6;
    // Without a usable blank the text is cut hard at 47, but a rest of up to 48 stays whole: 48
    // letters make one piece, 60 make 47 + 13. The twenty words have 20 * 6 + 19 = 139 characters,
    // split as 35 + 42 + 21 + 41. A line break is no blank to anmPieces, so 34 + 2 + 40 is cut at
    // 47.
    const QList<Piece> cases = {
        {QString(60, QLatin1Char('a')), {47, 13}},
        {QString(100, QLatin1Char('a')), {47, 47, 6}},
        {twenty.join(QLatin1Char(' ')), {35, 42, 21, 41}},
        {QString(34, 'a') + ' ' + QString(40, 'b'), {35, 40}},
        {QString(30, 'a') + ' ' + QString(48, 'b'), {31, 48}},
        {QString(31, 'a') + "  " + QString(30, 'b'), {32, 31}},
        {QString(34, 'a') + "\r\n" + QString(40, 'b'), {47, 29}},
        {QString(48, 'a'), {48}},
    };
    for (const Piece& c : cases) {
        const QStringList pieces = HMLOCREP_1::anmPieces(c.text);
        QList<int> sizes;
        for (const QString& p : pieces) sizes << int(p.size());
        EXPECT_EQ(sizes, c.sizes) << c.text.toStdString();
        // Joined together the pieces give the text again, so wrapping neither drops nor adds a
        // character, the blank at the break included.
        EXPECT_EQ(pieces.join(QString()), c.text);
    }
    // The blank at a break stays at the end of the piece before it. Of two blanks the second opens
    // the next piece, as the following check shows.
    EXPECT_TRUE(HMLOCREP_1::anmPieces(twenty.join(QLatin1Char(' '))).at(2).endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(HMLOCREP_1::anmPieces(QString(31, 'a') + "  " + QString(30, 'b')).at(1).startsWith(QLatin1Char(' ')));
    EXPECT_EQ(HMLOCREP_1::zeilenFeld(9), QStringLiteral("9   "));
    EXPECT_EQ(HMLOCREP_1::zeilenFeld(10), QStringLiteral("10  "));
    // A number too long for the four places is cut rather than widening the field, which would
    // push the content out of its column.
    EXPECT_EQ(HMLOCREP_1::zeilenFeld(12345), QStringLiteral("1234"));
}

TEST(KisLines, ThirtyOnePiecesFailBeforeAnyLineAndVardenUsesTheHeading)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("x")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ErrDesk::instance().resetForTest();
    ErrDesk::instance().scriptChoices({2});
    short zeile = 9;
    // 31 * 47 letters without a blank make 31 full pieces. The error comes before the first line
    // is written, so neither the line number nor the file has changed.
    HMLOCREP_1::format_anm(QString(31 * 47, QLatin1Char('a')), zeile, f, QStringLiteral("BT"));
    EXPECT_EQ(zeile, 9);
    EXPECT_EQ(f.size(), 0);
    // The heading takes the place of record start and number on the first line, yet that line is
    // counted: zeile goes from 9 to 10 for the second piece and ends at 11.
    HMLOCREP_1::format_anm_Varden(QString(60, QLatin1Char('a')), zeile, f, QStringLiteral("BT"), QStringLiteral("HEAD"));
    HMLOCREP_1::WriteZeile(QString(), f);
    HMLOCREP_1::WriteZeile(QStringLiteral("Grüße"), f);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("HEAD  ") + QByteArray(47, 'a') + "\nBT10  " + QByteArray(24, ' ') +
                               QByteArray(13, 'a') + "\n\nGr\xfc\xdf" "e\n");
    EXPECT_EQ(zeile, 11);
}

}  // namespace
}  // namespace hemora::test
