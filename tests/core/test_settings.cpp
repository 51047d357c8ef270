// The site settings: the catalogue, the built-in values, the load from syspara through both key
// tables, the adjustments after loading and the analyser settings.
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "core/StartupTables.h"
#include "support/DbFixture.h"

#include <QLocale>

using namespace hemora;
using namespace hemora::settings;

namespace {

// One expected built-in value. For Int and Long number counts and text is nullptr; for the text
// kinds text counts and number is 0.
struct Expect {
    const char16_t* key;
    Kind kind;
    KeyTable table;
    int number;
    const char16_t* text;
};

// Keys spread over the whole catalogue: both key tables and the analyser settings, every kind.
const Expect kSample[] = {
    {u"BGR_ARBPLATZ_AUTO", Kind::Int, KeyTable::Loader, 1, nullptr},
    {u"BGR_AKUT_IN_ARBPL", Kind::Int, KeyTable::Loader, 0, nullptr},
    {u"BGR_2_CHECK_TOTAL_LENGTH", Kind::Int, KeyTable::Loader, -1, nullptr},
    {u"KIND_TAGE", Kind::Int, KeyTable::Loader, 365, nullptr},
    {u"MAX_HEMORA", Kind::Int, KeyTable::Loader, 2, nullptr},
    {u"BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG", Kind::Int, KeyTable::Loader, 1, nullptr},
    {u"BLINKEN", Kind::Int, KeyTable::Loader, 2000, nullptr},
    {u"AUTO_DAYLY", Kind::Int, KeyTable::Loader, 1, nullptr},
    {u"LOGNAME_CHECK", Kind::Int, KeyTable::Loader, 0, nullptr},
    {u"EB_AUTOM_NUMMER", Kind::Long, KeyTable::Loader, 0, nullptr},
    {u"DB_TRIM", Kind::Text, KeyTable::Loader, 0, u"LTRIM"},
    {u"PATH_KIS_GET_PROGRAMM", Kind::Text, KeyTable::Loader, 0, u"C:\\PROGRA~1\\RFCSEL~1\\RFC_ANF.EXE"},
    {u"AK_SCREE_TEXT_AUSDRUCK", Kind::Text, KeyTable::Loader, 0, u"Antikörper Suchtest "},
    {u"SORT_BEI_KONSZU", Kind::Text, KeyTable::Loader, 0, u" substr(bgr,1,3), abldat"},
    {u"USR_NAME", Kind::Text, KeyTable::Loader, 0, u"0"},
    {u"AK_SCREE_ERGEBNIS", Kind::Text, KeyTable::Loader, 0, u""},
    {u"KELL_BEI_KREUZTEST", Kind::Text, KeyTable::Loader, 0, u"       "},
    {u"SGP_P1P2_WERT", Kind::Text, KeyTable::Loader, 0, u" "},
    {u"ORTHO_PATH", Kind::Text, KeyTable::Loader, 0, u"J:\\results\\"},
    {u"ADMINISTRATION_MENU_USER", Kind::Text, KeyTable::Loader, 0, u""},
    {u"FILL_DCOOMBS_DEFAULT_ERGEBNIS", Kind::TextKeepLeading, KeyTable::Loader, 0, u""},
    {u"AK_SCR_NAME2", Kind::List, KeyTable::Loader, 0, u"ENZYM"},
    {u"KT_ERG_EK_4", Kind::List, KeyTable::Loader, 0, u" "},
    {u"BG_BEFUND_TEXT_6", Kind::List, KeyTable::Loader, 0, u"Für die Identität derselben wird keine Gewähr übernommen!"},
    {u"REPORT_LOGGING", Kind::Int, KeyTable::Keys2, 0, nullptr},
    {u"MINUTEN_LOGINCHECK", Kind::Int, KeyTable::Keys2, 1, nullptr},
    {u"ANM1_MAX_LEN", Kind::Int, KeyTable::Keys2, 1024, nullptr},
    {u"PATEDIT_EXTRALEVEL1", Kind::Int, KeyTable::Keys2, -1, nullptr},
    {u"ZEIT4ANZEIGE_QRMTAGESNUMMER", Kind::Int, KeyTable::Keys2, 2000, nullptr},
    {u"LGAPORTWERK_TRYS2READ_WAIT_MILLISECS", Kind::Int, KeyTable::Keys2, 1000, nullptr},
    {u"DCT_MAXZEIT4BEFUNDDRUCK", Kind::Long, KeyTable::Keys2, 0, nullptr},
    {u"WIN7APP_PATH", Kind::TextKeepLeading, KeyTable::Keys2, 0, u"c:\\programme\\hmro_ws\\"},
    {u"DELETE_PATIENT_TEXT", Kind::TextKeepLeading, KeyTable::Keys2, 0, u"löschen"},
    {u"LDGA_AKTEXT4IRREGULAER", Kind::TextKeepLeading, KeyTable::Keys2, 0, u"Irreguläre Antikörper nachweisbar, jedoch nicht spezifizierbar"},
    {u"HIST_MAIN_PCS", Kind::Text, KeyTable::Keys2, 0, u"hist_main"},
    {u"ODBC_LOGIN_TIMEOUT", Kind::Int, KeyTable::Keys2, 15, nullptr},
    {u"ODBC_STATEMENT_TIMEOUT", Kind::Int, KeyTable::Keys2, 60, nullptr},
    {u"BGRBEFUND_VARDEN_STDUSERNR", Kind::Fixed10, KeyTable::Keys2, 0, u"999998    "},
    {u"BGRBEFUND_VARDEN_STDUSERVORNAME", Kind::Fixed30, KeyTable::Keys2, 0, u"i.Fremdsystem                 "},
    {u"SAPMAT_WE_TC", Kind::TextKeepLeading, KeyTable::Keys2, 0, u"MIGO"},
    {u"ASTM_KP_EK_ONLY_FIRST", Kind::Text, KeyTable::Keys2, 0, u""},
    {u"ASTMORTHORESULTTYP", Kind::Text, KeyTable::Analyser, 0, u"RM"},
    {u"BGR_BGR2_ONLY_ONE_RECORD", Kind::Int, KeyTable::Analyser, 0, nullptr},
};

}  // namespace

TEST(SettingsCatalogue, EveryKeyIsThereWithItsKindAndBuiltInValue)
{
    // The total must equal the three parts counted below: 333 + 366 + 8 = 707. Adding a key means
    // raising the total and the count of its table.
    EXPECT_EQ(count(), 707);
    int loader = 0, keys2 = 0, analyser = 0;
    for (const Def& d : definitions()) {
        (d.table == KeyTable::Loader ? loader : d.table == KeyTable::Keys2 ? keys2 : analyser)++;
        // Compares addresses, not contents. If a key stood in the catalogue twice, find would
        // return the same entry for both and one of the comparisons would fail.
        EXPECT_EQ(find(d.keyText()), &d) << d.keyText().toStdString();  // keys are unique
    }
    EXPECT_EQ(loader, 333);
    EXPECT_EQ(keys2, 366);
    EXPECT_EQ(analyser, 8);

    // Must be set before the defaults are built, because the connect string picks up the password
    // at that moment.
    gPwd = QStringLiteral("abcdefg");
    Module10::syspara_defaults();
    for (const Expect& e : kSample) {
        const QString key = QString::fromUtf16(e.key);
        SCOPED_TRACE(key.toStdString());
        const Def* d = find(key);
        // ASSERT leaves the test here, since the lines below use the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, e.kind);
        EXPECT_EQ(d->table, e.table);
        // The reader has to fit the kind, as a wrong one throws. List and fixed-length settings
        // are read through text as well, the latter with their padding: 999998 plus four blanks
        // gives the ten characters of Fixed10.
        if (e.kind == Kind::Int) EXPECT_EQ(integer(key), e.number);
        else if (e.kind == Kind::Long) EXPECT_EQ(longValue(key), e.number);
        else EXPECT_EQ(text(key), QString::fromUtf16(e.text));
    }
    // A list entry can be reached by its full key or by name and index. AK_SCR_NAME2 in the sample
    // is ENZYM, and index 1 of the same list is LISS.
    EXPECT_EQ(listText(QStringLiteral("AK_SCR_NAME"), 1), QStringLiteral("LISS"));
    // This global follows the setting USR_NAME, whose built-in value is "0".
    EXPECT_EQ(gUserDisplayName, QStringLiteral("0"));
    // The connect string's password is the installation's, never a constant of the program.
    EXPECT_EQ(text(QStringLiteral("ODBCCONN")), QStringLiteral("ODBC;DSN=hemora_duko;UID=hmv;PWD=abcdefg;"));
    EXPECT_EQ(gEdiFieldSep, QStringLiteral("\t"));
    EXPECT_EQ(gDiaProfileCaption[2][1], QStringLiteral("Phänotyp: "));
    // Cleared because the global would otherwise carry the password into later tests.
    gPwd.clear();
}

// There is no silent fallback to 0 or an empty text. A misspelled key or a mismatched reader
// throws, so such a mistake shows at the first call.
TEST(SettingsCatalogue, WrongKindOrUnknownKeyIsAFaultOfTheProgram)
{
    EXPECT_THROW(integer(QStringLiteral("NO_SUCH_KEY")), HemoraError);
    EXPECT_THROW(integer(QStringLiteral("DB_TRIM")), HemoraError);
    EXPECT_THROW(text(QStringLiteral("MAX_HEMORA")), HemoraError);
}

// Reading goes from the left, skips blanks even between digits, and stops at the first character
// that does not fit: "1 2" gives 12, "2,5" gives 2 because only the point is a decimal sign, and
// "abc" gives 0. D works as an exponent sign like e, so "1D2" is 100. Hexadecimal follows &H and
// octal &O. Four hexadecimal digits are taken as a signed 16-bit number, which turns &HFFFF into
// -1.
TEST(SettingsConversion, NumberReadingRule)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"12", 12}, {" 12abc", 12}, {"1 2", 12}, {"2.5", 2.5}, {"2,5", 2}, {"&H1F", 31}, {"&h1f", 31}, {"&O17", 15},
        {"abc", 0}, {"", 0}, {"-1", -1}, {"1e3", 1000}, {"1D2", 100}, {"\t7\n", 7}, {"&HFFFF", -1}, {"1.2.3", 1.2},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(readNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(toInt16(2.5), 2);
    EXPECT_EQ(toInt16(3.5), 4);
    EXPECT_EQ(toInt16(-32768), -32768);
    EXPECT_THROW(toInt16(40000), HemoraError);
    // The limit applies after rounding: 32767.5 becomes 32768, one more than 16 bits can hold.
    EXPECT_THROW(toInt16(32767.5), HemoraError);
    EXPECT_EQ(toInt32(40000), 40000);
    try {
        // That this throws is asserted above. Here the error number is looked at, since callers
        // can tell overflow from a type mismatch by it.
        toInt16(40000);
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
    try {
        // The strict reader rejects what readNumber would turn into 0. It refuses the empty text
        // too, but tolerates blanks around a number.
        strictInt16(QStringLiteral("ja"));
        ADD_FAILURE();
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
    }
    EXPECT_THROW(strictInt16(QString()), HemoraError);
    EXPECT_EQ(strictInt16(QStringLiteral(" 1 ")), 1);
}

namespace {

// Loads from a real syspara table. Settings live in globals, so the built-in values are put back
// before each test, and a row set by one test cannot decide another.
struct SettingsLoad : test::DbTest {
    void addTables(schema::Catalog& c) override { schema::addStartupTables(c); }
    void SetUp() override
    {
        test::DbTest::SetUp();
        ErrDesk::instance().resetForTest();
        gWorkstation = QStringLiteral("PC07");
        // A marker text: a test can tell whether a row replaced the path or the value from before
        // the load survived.
        gTempTaleFilePath = QStringLiteral("registry-value");
        Module10::syspara_defaults();
    }
    // Both parameters are QVariant so that a test can store NULL as key or as value.
    void row(const QVariant& key, const QVariant& value)
    {
        db().execute(QStringLiteral("insert into syspara (BEZEICHNUN, WERT) values (?, ?)"), {key, value});
    }
};

}  // namespace

// One load over many rows, each showing one reading rule. The checks after the load follow the
// rows in roughly the same order.
TEST_P(SettingsLoad, RowsOverBuiltInValues)
{
    // Key in lower case with blanks at both ends. It must still set KIND_TAGE.
    row(QStringLiteral(" kind_tage "), QStringLiteral("12"));
    row(QStringLiteral("BGR_ARBPL_ANZAHL"), QStringLiteral(" 12abc"));
    row(QStringLiteral("BGR_TEST_LEN"), QStringLiteral("1 2"));
    row(QStringLiteral("ERG_DETAIL_KT_ANZ"), QStringLiteral("2.5"));
    row(QStringLiteral("KT_ALARM_NORMAL"), QStringLiteral("3.5"));
    row(QStringLiteral("AK_SCR_ANZ"), QStringLiteral("2,5"));
    row(QStringLiteral("KONS_DELIMITER_POS"), QStringLiteral("&H1F"));
    row(QStringLiteral("ZUSATZ_LEVEL"), QStringLiteral("abc"));
    row(QStringLiteral("USR_NAME"), QVariant());                        // Null: never read
    row(QStringLiteral("DB_TRIM"), QStringLiteral("   "));              // blanks: the empty text
    // The word BLANK is how a row asks for an empty text. The blanks around the word do not
    // matter.
    row(QStringLiteral("AK_SCREE_ERGEBNIS"), QStringLiteral(" BLANK "));
    row(QStringLiteral("KELL_BEI_BGRANALYSE"), QStringLiteral("NULL"));  // not taken
    row(QStringLiteral("AK_SCR_BEI_BGRANALYSE"), QStringLiteral(" L "));
    row(QStringLiteral("BGR_AZ_KENNZEICHEN"), QStringLiteral("TGNUM"));
    row(QStringLiteral("LISTE_AUSGEGEBENE_KONSERVEN"), QStringLiteral("12"));
    row(QStringLiteral("TRACE"), QStringLiteral("1"));
    // The DONT_FILL keys are kept twice: as the setting and as a copy read with saved. The checks
    // below look at both.
    row(QStringLiteral("DONT_FILL_SGP_DETAIL"), QStringLiteral("1"));
    row(QStringLiteral("DONT_FILL_KELL_DETAIL"), QStringLiteral("3"));
    row(QStringLiteral("Du_Suche"), QStringLiteral("x"));               // lower case: not taken
    row(QStringLiteral(" DU_BESTIMMUNG "), QStringLiteral(" Dweak "));
    row(QStringLiteral("BG_BEFUND_TEXT_3"), QStringLiteral("  Nachtrag  "));
    // A text of the kind that keeps leading blanks: "  x  " becomes "  x", while an ordinary text
    // loses the blanks at both ends.
    row(QStringLiteral("FILL_DCOOMBS_DEFAULT_ERGEBNIS"), QStringLiteral("  x  "));
    row(QStringLiteral("ANZAHL_TAGESETIKETTEN"), QStringLiteral("3"));
    // Too large for 16 bits, but this key is of kind Long and takes it.
    row(QStringLiteral("EB_AUTOM_NUMMER"), QStringLiteral("100000"));
    row(QStringLiteral("PRINTER_NAME_3"), QStringLiteral("  Etiketten  "));
    // Second key table.
    row(QStringLiteral(" aldruck_stop "), QStringLiteral("1"));
    // The value is 0 on purpose. The InTable flag must record that a row exists, not what it says.
    row(QStringLiteral("ALDRUCKKP_STOP"), QStringLiteral("0"));
    row(QStringLiteral("ASTM_PILOTID4KONS"), QStringLiteral("BLANK"));
    row(QStringLiteral("ANTIGEN_TEXT"), QStringLiteral("  Kell  "));
    row(QStringLiteral("AKERG35_VISIBLE"), QStringLiteral("1"));
    row(QStringLiteral("DCT_MAXZEIT4BEFUNDDRUCK"), QStringLiteral("40000"));
    // Shorter than the fixed length, so it is padded to ten characters.
    row(QStringLiteral("BGRBEFUND_VARDEN_STDUSERNR"), QStringLiteral("12"));
    // 33 characters for a field of 30: the last three, "D12", are cut off.
    row(QStringLiteral("BGRBEFUND_VARDEN_STDUSERNAME"), QStringLiteral("A123456789B123456789C123456789D12"));
    row(QStringLiteral("TT_SETFILEPATH"), QStringLiteral("  t:\\tt  "));
    // Blanks are removed around a key but not inside it, so this row names no known setting and
    // MINUTEN_LOGINCHECK keeps 1.
    row(QStringLiteral("MINU TEN_LOGINCHECK"), QStringLiteral("5"));
    row(QStringLiteral("HEMORASTARTJOB"), QStringLiteral("  job.vbs  "));
    // 99999 would overflow a 16-bit setting. Since the key is unknown the value must not be
    // converted, and no error may appear.
    row(QStringLiteral("ANY_UNKNOWN_KEY"), QStringLiteral("99999"));

    Module10::syspara_lesen(db());

    // Odd values such as "abc", NULL and unknown keys are all settled without a prompt. No answers
    // were queued for this load.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    EXPECT_EQ(integer(QStringLiteral("KIND_TAGE")), 12);
    EXPECT_EQ(integer(QStringLiteral("BGR_ARBPL_ANZAHL")), 12);
    EXPECT_EQ(integer(QStringLiteral("BGR_TEST_LEN")), 12);
    // The halves are rounded to even here as well: 2.5 becomes 2, and 3.5 in the next check
    // becomes 4.
    EXPECT_EQ(integer(QStringLiteral("ERG_DETAIL_KT_ANZ")), 2);
    EXPECT_EQ(integer(QStringLiteral("KT_ALARM_NORMAL")), 4);
    EXPECT_EQ(integer(QStringLiteral("AK_SCR_ANZ")), 2);
    EXPECT_EQ(integer(QStringLiteral("KONS_DELIMITER_POS")), 31);
    EXPECT_EQ(integer(QStringLiteral("ZUSATZ_LEVEL")), 0);
    EXPECT_EQ(text(QStringLiteral("USR_NAME")), QStringLiteral("0"));
    EXPECT_EQ(text(QStringLiteral("DB_TRIM")), QString());
    EXPECT_EQ(text(QStringLiteral("AK_SCREE_ERGEBNIS")), QString());
    // The word NULL is not stored as text, so the built-in seven blanks remain.
    EXPECT_EQ(text(QStringLiteral("KELL_BEI_BGRANALYSE")), QStringLiteral("       "));
    EXPECT_EQ(text(QStringLiteral("AK_SCR_BEI_BGRANALYSE")), QStringLiteral("L"));
    // The row said TGNUM, but the setting must read "0" after the load.
    EXPECT_EQ(text(QStringLiteral("BGR_AZ_KENNZEICHEN")), QStringLiteral("0"));
    EXPECT_EQ(text(QStringLiteral("LISTE_AUSGEGEBENE_KONSERVEN")), QStringLiteral("12"));
    EXPECT_EQ(integer(QStringLiteral("TRACE")), 1);
    EXPECT_EQ(integer(QStringLiteral("DONT_FILL_SGP_DETAIL")), 1);
    EXPECT_EQ(saved(QStringLiteral("DONT_FILL_SGP_DETAIL")), 1);
    EXPECT_EQ(saved(QStringLiteral("DONT_FILL_KELL_DETAIL")), 3);
    // No row set this one, so its saved copy is 0.
    EXPECT_EQ(saved(QStringLiteral("DONT_FILL_BGR_DETAIL")), 0);
    EXPECT_EQ(text(QStringLiteral("DU_SUCHE")), QString());
    EXPECT_EQ(text(QStringLiteral("DU_BESTIMMUNG")), QStringLiteral("Dweak"));
    EXPECT_EQ(listText(QStringLiteral("BG_BEFUND_TEXT"), 3), QStringLiteral("Nachtrag"));
    // Setting entry 3 of the list must leave its neighbours at their built-in texts.
    EXPECT_EQ(listText(QStringLiteral("BG_BEFUND_TEXT"), 1), QStringLiteral("Vorläufiger Befund. Erst nach ärztlicher Kontrolle gültig."));
    EXPECT_EQ(text(QStringLiteral("FILL_DCOOMBS_DEFAULT_ERGEBNIS")), QStringLiteral("  x"));
    EXPECT_EQ(integer(QStringLiteral("ANZAHL_TAGESETIKETTEN")), 3);
    // The flags use -1 for yes and 0 for no, so compare them with -1 and not with 1.
    EXPECT_EQ(gAnzahlTagesetikettenInTable, -1);
    EXPECT_EQ(longValue(QStringLiteral("EB_AUTOM_NUMMER")), 100000);
    EXPECT_EQ(text(QStringLiteral("PRINTER_NAME_3")), QStringLiteral("Etiketten"));
    EXPECT_EQ(integer(QStringLiteral("ALDRUCK_STOP")), 1);
    EXPECT_EQ(gAldruckStopInTable, -1);
    EXPECT_EQ(gAldruckKpStopInTable, -1);
    EXPECT_EQ(text(QStringLiteral("ASTM_PILOTID4KONS")), QString());
    // This key has its own rule: the text is trimmed and then ends in one blank.
    EXPECT_EQ(text(QStringLiteral("ANTIGEN_TEXT")), QStringLiteral("Kell "));
    // The row said 1, yet the setting must be 0 after the load.
    EXPECT_EQ(integer(QStringLiteral("AKERG35_VISIBLE")), 0);
    EXPECT_EQ(longValue(QStringLiteral("DCT_MAXZEIT4BEFUNDDRUCK")), 40000);
    EXPECT_EQ(text(QStringLiteral("BGRBEFUND_VARDEN_STDUSERNR")), QStringLiteral("12        "));
    EXPECT_EQ(text(QStringLiteral("BGRBEFUND_VARDEN_STDUSERNAME")), QStringLiteral("A123456789B123456789C123456789"));
    // The row TT_SETFILEPATH goes into this global and replaces the marker from SetUp. Leading
    // blanks are kept.
    EXPECT_EQ(gTempTaleFilePath, QStringLiteral("  t:\\tt"));
    EXPECT_EQ(integer(QStringLiteral("MINUTEN_LOGINCHECK")), 1);
    EXPECT_EQ(text(QStringLiteral("HEMORASTARTJOB")), QStringLiteral("  job.vbs"));
    EXPECT_FALSE(gAppVersion.isEmpty());
}

TEST_P(SettingsLoad, EmptyTableKeepsBuiltInsAndStillPostProcesses)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);  // as if a row had set it
    Module10::syspara_lesen(db());
    EXPECT_EQ(integer(QStringLiteral("MAX_HEMORA")), 2);
    // With MEHRFACHKREUZEN at 1 the adjustment after loading gives 0. A value of 2 gives 1, as the
    // test of the stock control shows.
    EXPECT_EQ(integer(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE")), 0);
    EXPECT_EQ(gAnzahlTagesetikettenInTable, 0);
    EXPECT_EQ(gAldruckStopInTable, 0);
    EXPECT_EQ(gTempTaleFilePath, QStringLiteral("registry-value"));
}

TEST_P(SettingsLoad, BadRowsAreReportedSkippedAndTheRestIsLoaded)
{
    // One row out of range must not leave every later key, the security switches included, at
    // its built-in value.
    row(QStringLiteral("KIND_TAGE"), QStringLiteral("40000"));
    // TRACE is read by the strict rule. "ja" is an error here, while "abc" for ZUSATZ_LEVEL in the
    // test above quietly became 0.
    row(QStringLiteral("TRACE"), QStringLiteral("ja"));
    row(QStringLiteral("ALDRUCK_STOP"), QStringLiteral("99999"));
    row(QVariant(), QStringLiteral("1"));
    // Good rows are stored after the bad ones, to show that the loading goes on past them.
    row(QStringLiteral("PWD_V2"), QStringLiteral("1"));
    row(QStringLiteral("MEHRFACHKREUZEN"), QStringLiteral("1"));
    // Four bad rows, four answers: KIND_TAGE, TRACE, ALDRUCK_STOP and the NULL key. The answers
    // are mixed because the loading must continue whichever one is given.
    ErrDesk::instance().scriptChoices({1, 2, 1, 1});

    Module10::syspara_lesen(db());

    EXPECT_EQ(ErrDesk::instance().errorsShown(), 4);
    // A refused row leaves the built-in value in place. It is neither cut to the limit nor set to
    // 0.
    EXPECT_EQ(integer(QStringLiteral("KIND_TAGE")), 365);
    EXPECT_EQ(integer(QStringLiteral("TRACE")), 0);
    EXPECT_EQ(integer(QStringLiteral("ALDRUCK_STOP")), 0);
    EXPECT_EQ(gAldruckStopInTable, 0);  // the bad row did not count
    EXPECT_EQ(integer(QStringLiteral("PWD_V2")), 1);
    EXPECT_EQ(integer(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE")), 0);  // the post-processing ran
}

// Also covers the SettingsLoad cases further down. Googletest joins patterns and parameters when
// the run starts, so their position relative to this line does not matter.
HEMORA_DB_TEST_SUITE(SettingsLoad);

namespace {
// The adjustments after loading work on the settings in memory, so this fixture needs no database.
// It sets the values directly and calls SysparaPostProcess.
struct PostProcess : testing::Test {
    void SetUp() override
    {
        gWorkstation = QStringLiteral("PC07");
        gReportLogon = QStringLiteral("DSN=X;UID=Y;PWD=Z;");
        Module10::syspara_defaults();
    }
    static void printers(const QStringList& names)
    {
        // QStringList::value gives an empty text past the end, so a shorter list still overwrites
        // all six names.
        for (int i = 0; i < 6; ++i) setText(QStringLiteral("PRINTER_NAME_%1").arg(i + 1), names.value(i));
    }
    static QStringList printers()
    {
        QStringList out;
        for (int i = 1; i <= 6; ++i) out << text(QStringLiteral("PRINTER_NAME_%1").arg(i));
        return out;
    }
};
}  // namespace

TEST_F(PostProcess, PrinterNamesOfThisWorkstation)
{
    // The six names cover the own workstation in other case, another server, a longer name that
    // starts with PC07, the name in the middle, the plain case, and the name at the very end.
    const QStringList names = {QStringLiteral("\\\\pc07\\Etiketten"), QStringLiteral("\\\\SRV\\Etiketten"),
                               QStringLiteral("\\\\PC071\\Etiketten"), QStringLiteral("Etiketten-PC07-Flur"),
                               QStringLiteral("\\\\PC07\\Fuenf"), QStringLiteral("Drucker-PC07")};
    struct Case { short mode; short same; QStringList expected; };
    // With same at 1 the workstation must match as a whole server name, so \\PC071 is left alone.
    // With same at 0 it may stand anywhere, and the text up to it and one character more is cut:
    // \\PC071\Etiketten becomes \Etiketten, and Etiketten-PC07-Flur becomes Flur. Drucker-PC07
    // keeps its name, as nothing follows the match. Mode 1 treats all printers, mode 5 the fifth
    // alone, and modes 0 and 2 change none of these names.
    const Case cases[] = {
        {1, 1, {QStringLiteral("Etiketten"), names[1], names[2], names[3], QStringLiteral("Fuenf"), names[5]}},
        {1, 0, {QStringLiteral("Etiketten"), names[1], QStringLiteral("\\Etiketten"), QStringLiteral("Flur"), QStringLiteral("Fuenf"), names[5]}},
        {5, 1, {names[0], names[1], names[2], names[3], QStringLiteral("Fuenf"), names[5]}},
        {0, 0, names},
        {2, 0, names},
    };
    for (const Case& c : cases) {
        // The adjustment overwrites the names, so they are set anew for each case. Otherwise a
        // later case would start from names already shortened.
        printers(names);
        setInteger(QStringLiteral("DRUCKNAMEN_AENDERUNG"), c.mode);
        setInteger(QStringLiteral("RECHNERNAMEN_GLEICH"), c.same);
        Module2::SysparaPostProcess();
        EXPECT_EQ(printers(), c.expected) << c.mode << "/" << c.same;
    }
}

TEST_F(PostProcess, StockControlAndReportLogOn)
{
    setInteger(QStringLiteral("MEHRFACHKREUZEN"), 2);
    // In lower case this value must not touch the report log-on. The second half repeats the call
    // in upper case, where the log-on is replaced, so the comparison depends on case.
    setText(QStringLiteral("CLI"), QStringLiteral("cli2.81tc2"));
    Module2::SysparaPostProcess();
    EXPECT_EQ(integer(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE")), 1);
    EXPECT_EQ(gReportLogon, QStringLiteral("DSN=X;UID=Y;PWD=Z;"));

    setText(QStringLiteral("CLI"), QStringLiteral("CLI2.81TC2"));
    Module2::SysparaPostProcess();
    EXPECT_EQ(gReportLogon, QStringLiteral(" "));  // no per-user value: one blank
}

TEST_P(SettingsLoad, AnalyserSettings)
{
    // No row exists for this key, so the empty text expected below shows that the load first puts
    // the analyser settings back to their built-in values. A text from an earlier load does not
    // survive.
    setText(QStringLiteral("AUTOVUE_PATH"), QStringLiteral("old"));
    row(QStringLiteral(" astmorthoworkdir "), QStringLiteral("  w:\\work  "));
    row(QStringLiteral("AUTOVUE_PATNRTYP"), QStringLiteral("2"));
    mod_ASTMGlob::LoadASTMSettings(db());
    EXPECT_EQ(text(QStringLiteral("ASTMORTHOWORKDIR")), QStringLiteral("w:\\work"));
    EXPECT_EQ(integer(QStringLiteral("AUTOVUE_PATNRTYP")), 2);
    EXPECT_EQ(text(QStringLiteral("AUTOVUE_PATH")), QString());
    EXPECT_EQ(text(QStringLiteral("ASTMORTHORESULTTYP")), QStringLiteral("RM"));
}

TEST_P(SettingsLoad, TheStartUpReadsTheTableOnceForBothLoads)
{
    // Settings, second-table keys, analyser settings and bad rows mixed, as a site's table holds them.
    row(QStringLiteral("AUTOVUE_PATNRTYP"), QStringLiteral("40000"));  // out of range: reaches the caller
    row(QStringLiteral(" astmorthoworkdir "), QStringLiteral("  w:\\work  "));
    row(QStringLiteral("KIND_TAGE"), QStringLiteral("40000"));
    // Same key as the row before, this time with a usable value. The bad row must not block it, so
    // KIND_TAGE ends at 12.
    row(QStringLiteral("kind_tage"), QStringLiteral("12"));
    row(QVariant(), QStringLiteral("1"));
    row(QStringLiteral("aldruck_stop"), QStringLiteral("1"));
    row(QStringLiteral("MEHRFACHKREUZEN"), QStringLiteral("1"));
    // Two answers are enough: one for KIND_TAGE and one for the NULL key. The analyser row with
    // 40000 asks nobody and ends in an exception instead.
    ErrDesk::instance().scriptChoices({1, 1});
    // The two loads treat a bad value differently. The settings load reports it and goes on, while
    // the analyser load stops and lets the error reach the caller.
    EXPECT_THROW(Module10::LoadSettings(db()), HemoraError);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);  // the two bad rows of the settings load
    EXPECT_EQ(integer(QStringLiteral("KIND_TAGE")), 12);
    EXPECT_EQ(integer(QStringLiteral("ALDRUCK_STOP")), 1);
    // By the time of the exception the settings load is complete, flags included.
    EXPECT_EQ(gAldruckStopInTable, -1);
    EXPECT_EQ(integer(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE")), 0);  // post-processed before the analyser rows
    // The analyser settings had already been put back to their built-in values when the bad row
    // was met, so the result type is there.
    EXPECT_EQ(text(QStringLiteral("ASTMORTHORESULTTYP")), QStringLiteral("RM"));
    EXPECT_EQ(text(QStringLiteral("ASTMORTHOWORKDIR")), QString());  // after the failing analyser row: not reached

    // Only the analyser row is repaired. The two bad rows of the settings load are still in the
    // table and will be reported again, which is why two more answers are queued.
    db().execute(QStringLiteral("update syspara set WERT = '2' where BEZEICHNUN = 'AUTOVUE_PATNRTYP'"));
    ErrDesk::instance().scriptChoices({1, 1});
    Module10::LoadSettings(db());
    // A repeated load after a failed one must take effect in full, with the row that failed before
    // and the row behind it.
    EXPECT_EQ(integer(QStringLiteral("AUTOVUE_PATNRTYP")), 2);
    EXPECT_EQ(text(QStringLiteral("ASTMORTHOWORKDIR")), QStringLiteral("w:\\work"));
}
