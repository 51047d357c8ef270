// The DiaMed result-file takeover: the simulator's file cut into cards, the checks with their
// warnings, the stored rows and wells, the log line, the file's new name, the review screen.
#include "DiaMedFixture.h"
#include "core/VbStrings.h"
#include "serology/diamed/DiaMedCards.h"

#include <QDir>

using namespace hemora;
using namespace hemora::test;
namespace sim = hemora::test::diamed;

namespace {

sim::Card card(const QString& pnr, const QString& auf, const QString& surname, const QString& nr, const QString& control,
                  const QString& test = QStringLiteral("PR01"))
{
    sim::Card c;
    c.test = test;
    c.designation = QStringLiteral("ABO/D");
    c.pnr = pnr;
    c.aufnahme = auf;
    c.surname = surname;
    c.controlNr = QStringLiteral("K4");
    c.cardNr = nr;
    c.controlNr1 = control;
    c.readAt = QStringLiteral("15.03.2024 13:05");
    c.wells = {QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3"), QStringLiteral("w4"), QStringLiteral("w5"),
               QStringLiteral("w6")};
    c.result = sim::groupText(QStringLiteral("A"), true);
    c.evaluatedAt = QStringLiteral("15.03.2024 13:06");
    c.user = QStringLiteral("LAB1");
    return c;
}

}  // namespace

TEST(DiaMedLine, FieldsAndPatientParts)
{
    const auto c = ::diamed::splitLine(QStringLiteral("PR01|ABO|12345678 0002  muster meier |K|C1|38|r|a|b|c|d|e|f|Gruppe: A|i|w|u|"
                                                       "x|y|z|21|22|after"));
    EXPECT_EQ(c.f(1), "PR01");
    EXPECT_EQ(c.f(5), "C1");
    EXPECT_EQ(c.f(14), "Gruppe: A");
    EXPECT_EQ(c.f(20), "z");  // fields beyond 20 and the text after the last "|" are dropped
    EXPECT_EQ(c.pnr, "12345678");
    EXPECT_EQ(c.aufnahme, "0002");
    EXPECT_EQ(c.surname, "MUSTER MEIER");
    // Field 3 of 14 characters has no surname, of 15 a one-letter one; a short line leaves empty fields.
    EXPECT_EQ(::diamed::splitLine(QStringLiteral("T|B|12345678 0001 |")).surname, "");
    EXPECT_EQ(::diamed::splitLine(QStringLiteral("T|B|12345678 0001 x|")).surname, "X");
    EXPECT_EQ(::diamed::splitLine(QStringLiteral("T|B|12345678 0001 x|")).f(12), "");
    EXPECT_EQ(::diamed::readLines(QByteArray("a|\r\nb\xe4|\nc|\r\n")), (QStringList{"a|", "bä|", "c|"}));
}

struct DiaMedTakeover : DiaMedTest {};

TEST_P(DiaMedTakeover, CardsOfOpenDeterminationsAreStoredAndTheFileRenamed)
{
    admitted(QStringLiteral("10000001"), QStringLiteral("0002"));
    admitted(QStringLiteral("10000002"), QStringLiteral("0001"), 0, 0, QStringLiteral("Bäck"));
    admitted(QStringLiteral("10000003"), QStringLiteral("0001"), 5, 6);  // both readings done
    // 10000004: no admission; 10000005: admission and determination without a master row.
    row("patdat", {"pnr", "aufnahme", "aktiv"}, {QStringLiteral("10000005"), QStringLiteral("0001"), -1});
    analysis(QStringLiteral("10000005"), QStringLiteral("0001"), 0, 0, 0, QStringLiteral("1"));

    QList<sim::Card> file;
    file << card("10000001", "0002", "Beck", "C1", "");                // another patient's name: left for correction
    file << card("10000001", "0002", " muster ", "C2", "07", "PR07");
    file.last().extra = {QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("23"), QStringLiteral("24"), QStringLiteral("25")};
    file << card("10000002", "0001", "Baeck", "C3", "38");              // Ä written AE is the same name
    file << card("10000002", "0001", "Baeck", "C3", "38");              // the same card again
    file << card("10000003", "0001", "Done", "C5", "");
    file << card("10000004", "0009", "Nobody", "C6", "");
    file << card("10000005", "0001", "Nomaster", "C7", "");
    file << card("10000002", "0001", "", "C8", "");                    // field 3 of 14 characters
    file.last().fieldCount = 12;
    const QString path = writeFile(file);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime(QDate(2024, 3, 15), QTime(13, 7, 9)), QFileDevice::FileModificationTime);
    f.close();

    frmDiaData* s = takeOver();
    ASSERT_TRUE(s);
    EXPECT_EQ(messages(),
              (QStringList{"Karte C1: Name BECK passt nicht zu Patient 10000001 MUSTER|48",
                           "Für den Patienten 10000003 0001 gibt es keine Eintragung zur Blutgruppenuntersuchung (PATBGR_A)!|48",
                           "Für den Patienten 10000004 0009 gibt es keine Eintragung in der Patientenaufnahme (PATDAT)!|48",
                           "Für den Patienten 10000005 gibt es keine Eintragung in der Patienten Stammtabelle (PATSTAMM)!|48"}));
    const QStringList rows = column(
        QStringLiteral("SELECT kartennr || '|' || pnr || '|' || aufnahme || '|' || COALESCE(name, '<N>') || '|' || vorname || '|' || "
                       "geschlecht || '|' || gebdat || '|' || COALESCE(e1, '<N>') || COALESCE(e2, '<N>') || COALESCE(e3, '<N>') || "
                       "COALESCE(e4, '<N>') || COALESCE(e5, '<N>') || COALESCE(e6, '<N>') || '|' || COALESCE(ergebnis, '') || '|' || test || '|' || "
                       "bezeichnun || '|' || COALESCE(knnr1, '') || '|' || wannerg || '|' || COALESCE(wererg, '') || '|' || "
                       "COALESCE(wannerg2, '') || '|' || transmit || '|' || aktiv || '|' || intdia FROM DiaErg ORDER BY kartennr"));
    EXPECT_EQ(rows, (QStringList{
                         "C2|10000001|0002|MUSTER|Eva|W|01.02.1960|<N><N><N>w4w5w6|Gruppe: A Rh (D): positiv|PR07|ABO/D|07|"
                         "15.03.2024 13:05|LAB1|15.03.2024 13:06|0|-1|100000010002PR0720240315142201",
                         "C3|10000002|0001|BAECK|Eva|W|01.02.1960|w1w2w3<N><N><N>|Gruppe: A Rh (D): positiv|PR01|ABO/D|38|"
                         "15.03.2024 13:05|LAB1|15.03.2024 13:06|0|-1|100000020001PR0120240315142201",
                         "C8|10000002|0001||Eva|W|01.02.1960|w1w2w3w4w5||PR01|ABO/D||15.03.2024 13:05|||0|-1|"
                         "100000020001PR0120240315142201"}));
    // C1, refused for its name, is not lost: the file keeps its name and is offered again, the log
    // names the card kept for correction; the menu item is enabled again.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("run1.GEL"))));
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), ("datenübernahmevon" + QDir::toNativeSeparators(path) +
                              " Datum: 15.03.2024 13:07:09\r\nKarte C1: Name BECK passt nicht zu Patient 10000001 MUSTER - zur "
                              "Korrektur behalten\r\n")
                                 .toLatin1());
    EXPECT_TRUE(item("DiaMed")->isEnabled());
    EXPECT_FALSE(screens::instance(QStringLiteral("FrmDiErg")));
    // The list is distinct over the names as the cards carry them: "BAECK" and "".
    EXPECT_EQ(patients(s), (QStringList{"10000001/0002", "10000002/0001", "10000002/0001"}));
}

TEST_P(DiaMedTakeover, ACardWrittenMeanwhileIsNamedAndNotWrittenAgain)
{
    admitted(QStringLiteral("10000001"), QStringLiteral("0002"));
    writeFile({card("10000001", "0002", "Muster", "C1", "")});
    db::Database other = openAnother();
    FrmDiErg::beforeCardWriteForTest() = [&](const QString& nr) {
        other.execute(QStringLiteral("INSERT INTO DiaErg (kartennr, pnr, aufnahme, transmit, aktiv) VALUES (?, '10000001', '0002', 0, -1)"),
                      {nr});
    };
    ASSERT_TRUE(takeOver());
    EXPECT_EQ(messages(), QStringList{"Die Kartennummer C1 gibt es bereits (DIAERG)!|48"});
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 1);
}

// A card transferred already (archived, its row gone from the open ones) is not listed again from a
// kept file: its reading would be posted a second time.
TEST_P(DiaMedTakeover, ATransferredCardOfAKeptFileIsNotTakenOverAgain)
{
    admitted(QStringLiteral("10000001"), QStringLiteral("0002"));
    db().execute(QStringLiteral("INSERT INTO DIAE1OLD (INTDIA, KARTENNR, PNR, AUFNAHME, AKTIV) VALUES ('C1x', 'C1', '10000001', '0002', -1)"));
    writeFile({card("10000001", "0002", "Muster", "C1", ""), card("10000001", "0002", "Muster", "C2", "")});
    ASSERT_TRUE(takeOver());
    EXPECT_EQ(column(QStringLiteral("SELECT kartennr FROM DiaErg")), QStringList{"C2"});
}

TEST_P(DiaMedTakeover, ACardWithAValueLongerThanItsColumnOrWithoutNumberIsRefusedAndTheRestTakenOver)
{
    admitted(QStringLiteral("10000001"), QStringLiteral("0002"));
    admitted(QStringLiteral("10000002"), QStringLiteral("0001"), 0, 0, QStringLiteral("Beck"));
    QList<sim::Card> file;
    file << card("10000001", "0002", "Muster", "C1", "");
    file.last().wells[0] = QString(21, QLatin1Char('x'));  // e1 holds 20
    file << card("10000002", "0001", QString(51, QLatin1Char('b')), "C2", "");  // name holds 50
    file << card("10000002", "0001", "Beck", "C3", "");
    file << card("10000002", "0001", "Beck", "", "");  // no number: a second takeover could not tell it
    file << card("10000002", "0001", "Beck", "", "");
    const QString path = writeFile(file);
    ASSERT_TRUE(takeOver());
    EXPECT_EQ(messages(),
              (QStringList{"Die Karte C1 für den Patienten 10000001 0002 wird nicht übernommen: der Wert für e1 ist länger als 20 "
                           "Zeichen (DIAERG)!|48",
                           "Die Karte C2 für den Patienten 10000002 0001 wird nicht übernommen: der Wert für name ist länger als 50 "
                           "Zeichen (DIAERG)!|48",
                           "Die Karte für den Patienten 10000002 0001 wird nicht übernommen: sie hat keine Kartennummer (DIAERG)!|48",
                           "Die Karte für den Patienten 10000002 0001 wird nicht übernommen: sie hat keine Kartennummer (DIAERG)!|48"}));
    EXPECT_EQ(column(QStringLiteral("SELECT kartennr FROM DiaErg")), QStringList{"C3"});
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(DiaMedTakeover, AFileWhoseNewNameExistsGoesToTheErrorDialogAndKeepsItsName)
{
    admitted(QStringLiteral("10000001"), QStringLiteral("0002"));
    const QString path = writeFile({card("10000001", "0002", "Muster", "C1", "")});
    QFile other(folder.filePath(QStringLiteral("run1.GEL")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    takeOver();
    QFile ept(ErrDesk::instance().eptPath());
    ASSERT_TRUE(ept.open(QIODevice::ReadOnly));
    const QString protocol = QString::fromLatin1(ept.readAll());
    EXPECT_TRUE(protocol.contains(QStringLiteral("FrmDiErg"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Command1_Click")));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 1);
}

TEST_P(DiaMedTakeover, EmptyOrMissingFolderAndNoSelection)
{
    // An empty folder: the window stays with its notice, the button hidden, the item enabled again.
    FrmDiErg* t = openTakeover();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Label1->text(), "KEINE DATENFILES GEFUNDEN");
    EXPECT_TRUE(t->Command1->isHidden());
    EXPECT_TRUE(t->File1->isHidden());
    EXPECT_TRUE(item("DiaMed")->isEnabled());
    EXPECT_TRUE(messages().isEmpty());
    screens::closeWindow(t);

    // A folder that cannot be read: "Keine Datenverbindung", then as for an empty one.
    gDiaData = folder.filePath(QStringLiteral("missing"));
    t = openTakeover();
    ASSERT_TRUE(t);
    EXPECT_EQ(messages(), QStringList{"Keine Datenverbindung|0"});
    EXPECT_EQ(t->Label1->text(), "KEINE DATENFILES GEFUNDEN");
    EXPECT_TRUE(item("DiaMed")->isEnabled());
    screens::closeWindow(t);

    // Files in any letter case are listed; with none selected the review screen still opens.
    platform::script::clearShown();
    gDiaData = folder.path();
    writeFile({}, QStringLiteral("A.TXT"));
    writeFile({}, QStringLiteral("b.txt"));
    writeFile({}, QStringLiteral("c.dat"));
    t = openTakeover();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->File1->count(), 2);
    EXPECT_FALSE(item("DiaMed")->isEnabled());
    QTest::mouseClick(t->Command1, Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{"Keine Datei Selektiert|0"});
    EXPECT_TRUE(review());
    EXPECT_TRUE(item("DiaMed")->isEnabled());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("b.txt"))));
}

TEST_P(DiaMedTakeover, EnterOrADoubleClickInTheListTakesTheFileOver)
{
    admitted(QStringLiteral("10000001"), QStringLiteral("0002"));
    writeFile({card("10000001", "0002", "Muster", "C1", "")}, QStringLiteral("a.txt"));
    writeFile({card("10000001", "0002", "Muster", "C2", "")}, QStringLiteral("b.txt"));
    FrmDiErg* t = openTakeover();
    ASSERT_TRUE(t);
    t->File1->setCurrentRow(0);
    QTest::keyClick(t->File1, Qt::Key_Return);
    ASSERT_TRUE(review());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("a.GEL"))));
    screens::closeWindow(review());

    t = openTakeover();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->File1->count(), 1);
    userDoubleClick(t->File1->viewport(), t->File1->visualItemRect(t->File1->item(0)).center());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("b.GEL"))));
    EXPECT_EQ(count(QStringLiteral("DiaErg")), 2);
}

HEMORA_DB_TEST_SUITE(DiaMedTakeover);
