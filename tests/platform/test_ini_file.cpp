// INI reading with the rules of the Windows profile functions.
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Windows-1252 with CR LF, as the system's files are.
const QByteArray kFile =
    "; Kommentar vor allem\r\n"
    "ohne=Sektion\r\n"
    "[Texte]\r\n"
    " Text1 = Erste Bemerkung \t\r\n"
    "Text2=\"  gequotet  \"\r\n"
    "Text3='einfach'\r\n"
    "Text4=\"gemischt'\r\n"
    "Text5=\"\"\r\n"
    "Text6=\"innen \"zitiert\"\"\r\n"
    "  ;Kommentar=nein\r\n"
    "Ohne Gleichheitszeichen\r\n"
    "\r\n"
    "text1=zweiter Eintrag\r\n"
    "Text7=a=b ; kein Kommentar\r\n"
    "[texte]\r\n"
    "Text9=aus der zweiten Sektion\r\n"
    "  [ Leer ]  danach egal\r\n"
    "[Offen\r\n"
    "Schluessel=offen\r\n"
    "[Umlaut]\r\n"
    "Wert=Blutgruppe \xc4rzte \xdf\r\n";

}  // namespace

// A lookup takes the first match for the section and the first for the key, ignoring case and
// outer blanks. "Text1" therefore gives "Erste Bemerkung" although "text1=zweiter Eintrag"
// follows, and a key found only in the later [texte] falls back to the default.
TEST(IniFile, ValuesFollowTheProfileRules)
{
    const IniFile ini = IniFile::parse(kFile);
    struct Case { const char* section; const char* key; const char* def; QString expected; };
    const Case cases[] = {
        {"Texte", "Text1", "-", "Erste Bemerkung"},
        {"TEXTE", "tExT1", "-", "Erste Bemerkung"},
        {"  Texte ", " Text1  ", "-", "Erste Bemerkung"},   // spaces around the names asked for
        {"Texte", "Text2", "-", "  gequotet  "},
        {"Texte", "Text3", "-", "einfach"},
        {"Texte", "Text4", "-", "\"gemischt'"},            // quotes that do not match stay
        {"Texte", "Text5", "-", ""},
        {"Texte", "Text6", "-", "innen \"zitiert\""},       // only the outer pair goes
        {"Texte", "Text7", "-", "a=b ; kein Kommentar"},
        {"Texte", ";Kommentar", "-", "-"},
        {"Texte", "Ohne Gleichheitszeichen", "-", "-"},
        {"Texte", "Text9", "-", "-"},                       // only the first section of a name counts
        {"Texte", "ohne", "-", "-"},                        // lines before the first section belong to none
        {"Texte", "Fehlt", "Vorgabe  ", "Vorgabe"},         // the default loses its trailing blanks
        {"Texte", "Fehlt", "  Vorgabe", "  Vorgabe"},
        {"Fehlt", "Text1", "", ""},
        {"Leer", "x", "-", "-"},
        {"Offen", "Schluessel", "-", "offen"},              // a section without its closing bracket
        {"Umlaut", "Wert", "-", QString::fromUtf8("Blutgruppe Ärzte ß")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.value(c.section, c.key, c.def), c.expected) << c.section << " / " << c.key;
}

// The size counts the closing NUL, so at most size - 1 characters come back. "Erste Bemerkung" has
// 15, which makes 16 the smallest size that returns it whole, while 6 leaves "Erste". Sizes 1 and
// 0 leave no room for text.
TEST(IniFile, ValueIsCutAtTheBufferSize)
{
    const IniFile ini = IniFile::parse(kFile);
    EXPECT_EQ(ini.value("Texte", "Text1", "", 6), QStringLiteral("Erste"));
    EXPECT_EQ(ini.value("Texte", "Text1", "", 16), QStringLiteral("Erste Bemerkung"));
    EXPECT_EQ(ini.value("Texte", "Text1", "", 1), QString());
    EXPECT_EQ(ini.value("Texte", "Text1", "", 0), QString());
    // The default goes through the same cut: size 4 keeps three characters of "Vorgabe".
    EXPECT_EQ(ini.value("Texte", "Fehlt", "Vorgabe", 4), QStringLiteral("Vor"));
}

TEST(IniFile, SectionGivesItsEntriesInFileOrder)
{
    const IniFile ini = IniFile::parse(kFile);
    // Unlike value(), the listing keeps the quotes, repeated keys and lines without an equals
    // sign. Blanks around the equals sign go, as do comments and empty lines. Text9 is absent
    // because [texte] starts a section of its own.
    EXPECT_EQ(ini.section("texte"),
              QStringList({"Text1=Erste Bemerkung", "Text2=\"  gequotet  \"", "Text3='einfach'", "Text4=\"gemischt'",
                           "Text5=\"\"", "Text6=\"innen \"zitiert\"\"", "Ohne Gleichheitszeichen",
                           "text1=zweiter Eintrag", "Text7=a=b ; kein Kommentar"}));
    // An empty section and a missing one look alike here; only sectionNames() tells them apart.
    EXPECT_TRUE(ini.section("Leer").isEmpty());
    EXPECT_TRUE(ini.section("Fehlt").isEmpty());
    // Names keep their spelling and repeats that differ in case. "[ Leer ]  danach egal" loses its
    // inner blanks and the text behind the bracket.
    EXPECT_EQ(ini.sectionNames(), QStringList({"Texte", "texte", "Leer", "Offen", "Umlaut"}));
}

TEST(IniFile, SectionIsCutAtTheBufferSize)
{
    // "A=1" NUL "B=22" NUL NUL needs 10 characters.
    const IniFile ini = IniFile::parse("[S]\nA=1\nB=22\n");
    struct Case { int size; QStringList expected; };
    // Two places are kept for the closing NULs, so size - 2 characters of the joined list remain.
    // Size 9 keeps 7, "A=1" NUL "B=2"; size 4 keeps 2, "A=". A size of -1 sets no limit.
    const Case cases[] = {
        {-1, {"A=1", "B=22"}},
        {10, {"A=1", "B=22"}},
        {9, {"A=1", "B=2"}},
        {6, {"A=1"}},
        {5, {"A=1"}},
        {4, {"A="}},
        {2, {}},
        {0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ini.section("S", c.size), c.expected) << c.size;
}

TEST(IniFile, FilesWithLfUtf16OrMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lf = dir.filePath("lf.ini");
    const QString utf16 = dir.filePath("utf16.ini");
    {
        // The inner block destroys both QFile objects, which flushes and closes them before the
        // files are read below.
        QFile f(lf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The "c" is written as \x63 because a plain c after \xfc would be taken as one more hex
        // digit. The same holds for \x65 further down.
        f.write("[Anmerkung]\nTransfusion abgebrochen\nPatient verlegt\nR\xfc\x63kgabe\n");
        QFile g(utf16);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : QString::fromUtf8("[A]\r\nK=Gr\xc3\xbc\xc3\x9f\x65\r\n")) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
        g.write(bytes);
    }
    EXPECT_EQ(IniReadSection(lf, "ANMERKUNG", 32767),
              QStringList({"Transfusion abgebrochen", "Patient verlegt", QString::fromUtf8("Rückgabe")}));
    EXPECT_EQ(IniReadString(utf16, "a", "k"), QString::fromUtf8("Grüße"));
    EXPECT_EQ(IniReadString(dir.filePath("fehlt.ini"), "A", "K", "Vorgabe"), QStringLiteral("Vorgabe"));
    EXPECT_TRUE(IniReadSection(dir.filePath("fehlt.ini"), "A").isEmpty());
    EXPECT_TRUE(IniReadSection(dir.path(), "A").isEmpty());  // a folder, not a file
}
