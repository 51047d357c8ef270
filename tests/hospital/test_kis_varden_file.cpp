// The KIS findings text file in the customer layout, compared byte for byte with records laid out by
// hand from the layout, with the clock fixed and the export folder made by the test.
#include "FindingsExportFixture.h"
#include "support/Released.h"

#include "core/HemoraError.h"
#include "core/Proc.h"

namespace hemora::test {
namespace {

// Runs befundschreiben_Varden against a test database and compares the text file it leaves in the
// export folder with hand-built records. The fixture's SetUp stores one patient with a releasing
// user, and write() calls the export and keeps the texts it hands back. onlyFile() and lines()
// then fetch the single result and cut it into records. Each test adds an admission and sets the
// options it varies before calling write(). A test that writes more than once empties the folder
// first, because onlyFile() expects exactly one file. The last test calls the export directly,
// since there the call has to fail.
const QString P = QStringLiteral("4711");
// As wide as the admission and date columns in front of a result, so a continuation piece lines up
// under the first one.
const QString I24(24, QLatin1Char(' '));

struct VardenFile : FindingsExportTest {
    void SetUp() override
    {
        FindingsExportTest::SetUp();
        // A skip in the base SetUp only leaves that function, so without this check the inserts
        // below would still run.
        if (IsSkipped()) return;
        master(P);
        insert("prename", {"intpst", "prename", "aktiv"}, {QStringLiteral("I4711"), QStringLiteral("Maier"), -1});
        secondReader(P, QStringLiteral("0002"), 17);
        // The logged-on user 17 with its hospital-system identity.
        insert("pcode", {"CODE", "NAME", "kiscode1nr", "kiscode1name", "kiscode1vorname", "aktiv"},
               {17, QStringLiteral("koch"), QStringLiteral("K17"), QStringLiteral("Koch"), QStringLiteral("Paul"), -1});
    }
    // Writes the file; the caller's variables come back.
    void write(const QString& kisnr = QStringLiteral("123456789012"), QString rh = QStringLiteral("pos"),
               QString rhform = QStringLiteral("CcDee"), QString kell = QStringLiteral("KELL negativ"))
    {
        // rh, rhform and kell are passed as named variables because the export may rewrite them.
        // The group argument is "A " on every call, which lets a test tell it apart from the group
        // in the master row.
        hemora::test::withRelease([&](const hemora::Released& r) { HMLOCREP_1::befundschreiben_Varden(r, kisnr, QStringLiteral("A "), rh, rhform, kell, QStringLiteral("INT"), P,
                                           QStringLiteral("J1"), db()); });
        // Kept in members so that a test can compare them after the call; rhform is not kept.
        rhOut = rh;
        kellOut = kell;
    }
    QStringList lines(const QString& file) const
    {
        const QString text = fromAnsi(fileBytes(file));
        EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));
        // The closing line feed is cut off before the split, otherwise the list would end in an
        // extra empty entry and comparisons of the whole tail would fail.
        return text.left(text.size() - 1).split(QLatin1Char('\n'));
    }
    QString onlyFile()
    {
        const QStringList files = exportFiles();
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        // value(0) gives an empty name when the folder is empty, so the failed count is reported
        // without an out-of-range access.
        return files.value(0);
    }
    // Positions 22 to 153 of the header record for the fixture's patient.
    static QString headerMiddle()
    {
        // 14 + 24 + 29 + 65 = 132 characters, which after the 10-character record type and the
        // 11-character key end at position 153. "Maier" matches the prename row from SetUp, not
        // the master row.
        return QStringLiteral("BLUTDEPOT  BGS") + QString(24, QLatin1Char(' ')) + QStringLiteral("05.03.202410:11:1207.03.1950W") +
               pad(QStringLiteral("Huber"), 25) + pad(QStringLiteral("Anna"), 15) + pad(QStringLiteral("Maier"), 25);
    }
    // 10 + 30 + 30 = 70 characters, the same three widths as the releasing user's block in front
    // of it.
    static QString stdUser() { return pad(QStringLiteral("999998"), 10) + pad(QStringLiteral("Freigegeben"), 30) + pad(QStringLiteral("i.Fremdsystem"), 30); }
    QString rhOut, kellOut;
};

TEST_P(VardenFile, KeyFieldAndFileNameByCaseNumberLength)
{
    // ish is the value of BGRBEFUND_VARDEN_ISH; key is the 11-character key field that both record
    // types carry.
    struct Case {
        const char* kisnr;
        int ish;
        const char* key;
        const char* file;
    };
    // With the setting 0, twelve digits lose the fourth: 123456789012 becomes 123 + 56789012. Nine
    // digits become the first, two blanks and the last eight; eight are right-aligned; seven leave
    // the key blank. With 1 the field is the number's first eleven characters, padded on the
    // right. The file name is the same under both settings, and seven digits give eight blanks in
    // it.
    const Case cases[] = {
        {"123456789012", 0, "12356789012", "BEF12356789012050324101112.txt"},
        {"123456789012", 1, "12345678901", "BEF12356789012050324101112.txt"},
        {"123456789", 0, "1  23456789", "BEF123456789050324101112.txt"},
        {"123456789", 1, "123456789  ", "BEF123456789050324101112.txt"},
        {"12345678", 0, "   12345678", "BEF12345678050324101112.txt"},
        {"12345678", 1, "12345678   ", "BEF12345678050324101112.txt"},
        {"1234567", 0, "           ", "BEF        050324101112.txt"},
        {"1234567", 1, "1234567    ", "BEF        050324101112.txt"},
    };
    const QString freigeber = pad(QStringLiteral("K17"), 10) + pad(QStringLiteral("Koch"), 30) + pad(QStringLiteral("Paul"), 30);
    for (const Case& c : cases) {
        // The patient keeps a single admission, which carries the case number under test.
        db().execute(QStringLiteral("DELETE FROM patdat"));
        admission(P, QStringLiteral("0002"), QString::fromLatin1(c.kisnr));
        // Both settings of a number give the same file name, so a file left from the previous
        // round could pass for the new one.
        for (const QString& f : exportFiles()) QFile::remove(QDir(exportDir.path()).filePath(f));
        settings::setInteger(QStringLiteral("BGRBEFUND_VARDEN_ISH"), c.ish);
        write(QString::fromLatin1(c.kisnr));
        const QString name = onlyFile();
        EXPECT_EQ(name, c.file) << c.kisnr << " " << c.ish;
        const QStringList l = lines(name);
        // An assertion that ends the test, because the checks below read the first two entries by
        // index.
        ASSERT_GE(l.size(), 2) << c.kisnr;
        EXPECT_EQ(l.at(0), QStringLiteral("BK        ") + c.key + headerMiddle() + freigeber + stdUser()) << c.kisnr << " " << c.ish;
        EXPECT_EQ(l.at(0).size(), 293);
        // The first BT record has its number, padded to four characters, and no text.
        EXPECT_EQ(l.at(1), QStringLiteral("BT        ") + c.key + QStringLiteral("1   ")) << c.kisnr << " " << c.ish;
    }
}

TEST_P(VardenFile, AccountFieldAndTheReleasingUser)
{
    // length is the whole header: 293 characters without the account field, 313 with its 20.
    struct Case {
        const char* name;
        int kontoJa;
        QVariant user;  // the logged-on user's code
        QString freigeber;
        int length;
    };
    // A user with a hospital number but no names: the block is then "K18" and blanks up to 70
    // characters.
    insert("pcode", {"CODE", "NAME", "kiscode1nr", "aktiv"}, {18, QStringLiteral("ohne"), QStringLiteral("K18"), -1});
    const QString blank70(70, QLatin1Char(' '));
    const Case cases[] = {
        {"no account field", 0, QStringLiteral("17"), pad(QStringLiteral("K17"), 10) + pad(QStringLiteral("Koch"), 30) + pad(QStringLiteral("Paul"), 30), 293},
        {"account field of a ward without konten row", 1, QStringLiteral("17"),
         pad(QStringLiteral("K17"), 10) + pad(QStringLiteral("Koch"), 30) + pad(QStringLiteral("Paul"), 30), 313},
        {"user number without names", 0, QStringLiteral("18"), pad(QStringLiteral("K18"), 70), 293},
        {"user without pcode row", 1, QStringLiteral("19"), blank70, 313},
    };
    // One admission serves all rounds, since only the settings and the user change.
    admission(P, QStringLiteral("0002"), QStringLiteral("123456789012"));
    for (const Case& c : cases) {
        for (const QString& f : exportFiles()) QFile::remove(QDir(exportDir.path()).filePath(f));
        settings::setInteger(QStringLiteral("VARDEN_MPABEFUND_KONTO_JA"), c.kontoJa);
        // Has to be set before write(), because the releasing user's block depends on it.
        gUserCode = c.user.toString();
        write();
        const QString header = lines(onlyFile()).value(0);
        EXPECT_EQ(header.size(), c.length) << c.name;
        // Offset 153 counts from zero: 21 characters of type and key plus the 132 of the fixed
        // middle part.
        EXPECT_EQ(header.mid(153, 70), c.freigeber) << c.name;
        EXPECT_EQ(header.mid(223, 70), stdUser()) << c.name;
        // The setting alone adds the field; a ward without a konten row gets 20 blanks, not a
        // shorter record.
        if (c.length == 313) {
            EXPECT_EQ(header.right(20), QString(20, QLatin1Char(' '))) << c.name;
        }
    }
    // A ward with an account.
    insert("konten", {"stat", "konto", "aktiv"}, {QStringLiteral("INT"), QStringLiteral("KST-4711"), -1});
    for (const QString& f : exportFiles()) QFile::remove(QDir(exportDir.path()).filePath(f));
    settings::setInteger(QStringLiteral("VARDEN_MPABEFUND_KONTO_JA"), 1);
    write();
    // The user is still 19 from the last round, which does not matter here as only the last 20
    // characters are compared.
    EXPECT_EQ(lines(onlyFile()).value(0).right(20), pad(QStringLiteral("KST-4711"), 20));
}

TEST_P(VardenFile, GroupRhesusKellAndTheirNumbers)
{
    // bgr and rhPosNeg go into the master row, while rh, rhform and kell are the call's arguments.
    // rhOut and kellOut are what the caller's variables hold afterwards.
    struct Case {
        const char* name;
        const char* bgr;   // the master row's BGR
        QVariant rhPosNeg; // the master row's
        int setting;       // RHPOSNEG
        const char* rh;
        const char* rhform;
        const char* kell;
        QStringList expected;  // lines 2 and on, after the record prefix
        const char* rhOut;
        const char* kellOut;
    };
    const QString bt = QStringLiteral("BT        12356789012");
    // Builds a BT record: type and key, the number left-aligned in four characters, then the text.
    // Number 2 gives "2   " before the text.
    const auto n = [&](int line, const QString& c) { return bt + QString::number(line).leftJustified(4) + c; };
    // The headings are padded to 24 characters, so the values start in the same column.
    const QString group = QStringLiteral("Blutgruppe:             ");
    const QString rhesus = QStringLiteral("Rhesus:                 ");
    const QString kell = QStringLiteral("Kell:                   ");
    const QString formula = QStringLiteral("Rh-Formel:              CcDee");
    // A missing formula or Kell line leaves no gap: without a formula, Kell moves from number 5 to
    // 4. "KELL" is shortened to "K" but "Kell" is not. "N" is spelled out in the file yet comes
    // back unchanged, while the donor/recipient text also replaces the caller's rh.
    const Case cases[] = {
        {"group not determinable", "NB ", QVariant(), 0, "pos", "CcDee", "KELL positiv",
         {n(2, group + "nicht bestimmbar"), n(3, rhesus + "pos"), n(4, formula), n(5, kell + "K positiv"), n(6, {})}, "pos", "K positiv"},
        {"Rh not determinable, not replaced", "A +", 1, 1, "N", "CcDee", "Kell positiv",
         {n(2, group + "A "), n(3, rhesus + "nicht bestimmbar"), n(4, formula), n(5, kell + "Kell positiv"), n(6, {})}, "N", "Kell positiv"},
        {"donor/recipient text", "A +", 1, 1, "neg", "CcDee", "  ",
         {n(2, group + "A "), n(3, rhesus + QStringLiteral("als Empfänger neg. / als Spender pos.")), n(4, formula), n(5, {})},
         "als Empfänger neg. / als Spender pos.", "  "},
        {"no formula, a Kell text", "0 -", QVariant(), 0, "neg", "", "KELL negativ",
         {n(2, group + "0 "), n(3, rhesus + "neg"), n(4, kell + "K negativ"), n(5, {})}, "neg", "K negativ"},
    };
    admission(P, QStringLiteral("0002"), QStringLiteral("123456789012"));
    for (const Case& c : cases) {
        for (const QString& f : exportFiles()) QFile::remove(QDir(exportDir.path()).filePath(f));
        // The group in the file follows this row, not the argument: the last case expects "0 "
        // although write() passes "A ".
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = ?, RHPosNeg = ?, rh = 'CcDee'"), {QString::fromLatin1(c.bgr), c.rhPosNeg});
        settings::setInteger(QStringLiteral("RHPOSNEG"), c.setting);
        write(QStringLiteral("123456789012"), QString::fromUtf8(c.rh), QString::fromLatin1(c.rhform), QString::fromLatin1(c.kell));
        const QStringList l = lines(onlyFile());
        // Skips the header and the blank first BT record. Comparing the whole rest also catches a
        // surplus or missing record.
        EXPECT_EQ(l.mid(2), c.expected) << c.name;
        // The donor/recipient text contains an umlaut, so it is read as UTF-8.
        EXPECT_EQ(rhOut, QString::fromUtf8(c.rhOut)) << c.name;
        EXPECT_EQ(kellOut, QString::fromLatin1(c.kellOut)) << c.name;
    }
}

TEST_P(VardenFile, LongResultsStartOnTheirHeadingLine)
{
    admission(P, QStringLiteral("0002"), QStringLiteral("123456789012"));
    // The two texts sit on either side of the limit: 49 characters need a second line, 48 still
    // fit on one.
    const QString f49 = QStringLiteral("Anti-E und Anti-c nachgewiesen, Kontrolle morgen.");  // 49 characters
    const QString f48 = f49.left(48);
    ASSERT_EQ(f49.size(), 49);
    // wannein is null, so the only date given in the row is the one at the end of intak; it
    // appears as 20.02.2024 in the expected line.
    insert("ak_befun", {"intak", "pnr", "aufnahme", "befund", "wannein", "verdacht", "aktiv"},
           {QStringLiteral("AKB0000000022024.02.20"), P, QStringLiteral("0002"), f49, QVariant(), 0, -1});
    insert("ak_befun", {"intak", "pnr", "aufnahme", "befund", "wannein", "verdacht", "aktiv"},
           {QStringLiteral("AKB0000000012024.01.11"), P, QStringLiteral("0001"), f48, QVariant(), 0, -1});
    // A monospecific Coombs with its detail values: more than 48 characters.
    settings::setInteger(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    insert("mcoombs", {"intdc", "pnr", "aufnahme", "erg", "aktiv"},
           {QStringLiteral("MC00000000022024.03.02"), P, QStringLiteral("0002"), QStringLiteral("positiv"), -1});
    // Five details of 13 characters each, such as ", IgG positiv", on top of "positiv" make 72
    // characters, enough for two lines.
    for (const char* art : {"IgG", "IgA", "IgM", "C3c", "C3d"})
        insert("rohdata", {"introhdata", "pnr", "aufnahme", "bereich", "bestimmung", "art", "ergebnis", "aktiv"},
               {QStringLiteral("R") + QString::fromLatin1(art), P, QStringLiteral("0002"), QStringLiteral("MCMBS"), QStringLiteral("MC"),
                QString::fromLatin1(art), QStringLiteral("positiv"), -1});
    // Without formula and Kell the group and Rhesus take numbers 2 and 3, so the results begin
    // with the blank record 4.
    write(QStringLiteral("123456789012"), QStringLiteral("pos"), QString(), QStringLiteral(" "));
    const QStringList l = lines(onlyFile());
    const QString bt = QStringLiteral("BT        12356789012");
    const auto n = [&](int line, const QString& c) { return bt + QString::number(line).leftJustified(4) + c; };
    // The break position is taken from anmPieces itself; the test fixes the number of pieces and
    // where each one is placed.
    const QStringList pieces = HMLOCREP_1::anmPieces(f49);
    ASSERT_EQ(pieces.size(), 2);
    const QString coombs = QStringLiteral("positiv, IgG positiv, IgA positiv, IgM positiv, C3c positiv, C3d positiv");
    const QStringList cp = HMLOCREP_1::anmPieces(coombs);
    ASSERT_EQ(cp.size(), 2);
    // The columns before a result add up to 4 + 4 + 4 + 10 + 2 = 24 characters, the width of I24.
    // A blank record separates the two blocks and another closes the list.
    QStringList expected{n(4, {}),
                         n(5, QStringLiteral("Antikörperdifferenzierung")),
                         n(6, QStringLiteral("    0002    20.02.2024  ") + pieces.at(0)),
                         n(7, I24 + pieces.at(1)),
                         n(8, QStringLiteral("    0001    11.01.2024  ") + f48),
                         n(9, {}),
                         n(10, QStringLiteral("Monospezifischer Coombs")),
                         n(11, QStringLiteral("    0002    02.03.2024  ") + cp.at(0)),
                         n(12, I24 + cp.at(1)),
                         n(13, {})};
    // The header is entry 0, so here an entry's index equals its record number.
    EXPECT_EQ(l.mid(4), expected);
}

TEST_P(VardenFile, NoFileLeftBehindAnError)
{
    admission(P, QStringLiteral("0002"), QStringLiteral("123456789012"));
    // A patient without an active master row: the error at the caller, no file in the folder.
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0"));
    // Named variables, because the export takes these three by reference; all three calls below
    // share them.
    QString rh = QStringLiteral("pos"), rhform = QStringLiteral("CcDee"), kell = QStringLiteral("KELL positiv");
    EXPECT_THROW(hemora::test::withRelease([&](const hemora::Released& r) { HMLOCREP_1::befundschreiben_Varden(r, QStringLiteral("123456789012"), QStringLiteral("A "), rh, rhform, kell,
                                                    QStringLiteral("INT"), P, QString(), db()); }),
                 HemoraError);
    EXPECT_TRUE(exportFiles().isEmpty()) << exportFiles().join(QLatin1Char(' ')).toStdString();
    // A case number that would lead the name out of the folder: error 75, no file.
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = -1"));
    // Caught by hand because the error number is checked as well as the type. The slash is the
    // third character, and the first three of a twelve-character number go into the file name.
    try {
        hemora::test::withRelease([&](const hemora::Released& r) { HMLOCREP_1::befundschreiben_Varden(r, QStringLiteral("12/456789012"), QStringLiteral("A "), rh, rhform, kell,
                                           QStringLiteral("INT"), P, QString(), db()); });
        ADD_FAILURE() << "no error";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), 75);
    }
    EXPECT_TRUE(exportFiles().isEmpty());
    // Both errors so far went to the caller only, without being shown to the user.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    // A line that could not be written, and the user went on: the file is not handed over either.
    Proc::failStepForTest(QStringLiteral("WriteZeile"), 1, err::PathFileAccess);
    // Answers the error dialog in advance with the choice to go on; it has to be queued before the
    // call that fails.
    ErrDesk::instance().scriptChoices({1});
    EXPECT_THROW(hemora::test::withRelease([&](const hemora::Released& r) { HMLOCREP_1::befundschreiben_Varden(r, QStringLiteral("123456789012"), QStringLiteral("A "), rh, rhform, kell,
                                                    QStringLiteral("INT"), P, QString(), db()); }),
                 HemoraError);
    // This error is shown once and the call still throws, so going on past a lost line does not
    // count as success.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(exportFiles().isEmpty()) << exportFiles().join(QLatin1Char(' ')).toStdString();
}

// TEST_P only registers test patterns; without an instantiation for this fixture none of the tests
// above would run.
HEMORA_DB_TEST_SUITE(VardenFile);

}  // namespace
}  // namespace hemora::test
