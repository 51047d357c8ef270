// A unit's road through the return window and the stock list, every table checked at each step.
#include "StockFixture.h"
#include "core/MainMenu.h"

namespace hemora::test {
namespace {

// Follows units through return, free stock, supplier return and destruction, and compares a full
// picture of the tables after each step. tables() turns every table into one text line, so a step
// that touches a table it should leave alone fails as surely as one that misses a change. The
// steps build on each other: the rows left by one return are the starting point of the next, and
// the stock list at the end works on the unit the first return set free.
struct UnitJourney : StockTest {
    // Every table the road touches, one line each, so a step shows all it changed.
    QStringList tables()
    {
        // Rows are joined by semicolons and columns by slashes, so J1 with no status, patient or
        // admission reads "J1///". COALESCE is needed where a column may be NULL, because joining
        // NULL with || would make the whole row NULL.
        const auto all = [&](const char* sql) { return dbColumn(QString::fromLatin1(sql)).join(QLatin1Char(';')); };
        return {
            QStringLiteral("blutban1: ") + all("SELECT knr || '/' || COALESCE(stat, '') || '/' || COALESCE(Pnr, '') || '/' || COALESCE(AUFNAHME, '') FROM blutban1 ORDER BY knr"),
            QStringLiteral("ban1old: ") + all("SELECT knr || '/' || stat || '/' || COALESCE(npnr, '') FROM ban1old ORDER BY knr, stat"),
            QStringLiteral("konsbew: ") + all("SELECT knr || '/' || was || '/' || COALESCE(vonwo, '') || '/' || aktiv FROM konsbew ORDER BY knr, Wannein"),
            QStringLiteral("retour: ") + all("SELECT knr || '/' || pnr || aufnahme FROM retour ORDER BY knr"),
            QStringLiteral("patKR_A: ") + all("SELECT BART || '/' || K_rest FROM Patkr_a"),
            QStringLiteral("kons_subdepot: ") + all("SELECT KNR || '/' || Aktiv FROM kons_subdepot ORDER BY KNR"),
            QStringLiteral("kons_anm: ") + all("SELECT intb1old || '/' || anmerkung FROM kons_anm"),
            QStringLiteral("VERNI: ") + all("SELECT bart || '/' || bgr || '/' || station || '/' || anzahl FROM VERNI ORDER BY station"),
            QStringLiteral("verabr_k: ") + all("SELECT knr || '/' || indikation || '/' || st_verni FROM verabr_k"),
            QStringLiteral("liefer_daten: ") + all("SELECT lsnr FROM liefer_daten"),
        };
    }
};

TEST_P(UnitJourney, IssuedUnitsComeBackAndFreeUnitsLeaveTheStock)
{
    settings::setInteger(QStringLiteral("AUSGABE_IN_SUBDEPOT"), 1);
    // Each unit gets matching rows in stock, movements and subdepot, all in the issued state, so
    // every return has something to close in each of them.
    for (const char* knr : {"J1", "J2", "J3"}) {
        unit(QString::fromLatin1(knr), QStringLiteral("EK"), QStringLiteral("AUS"), "B +", "2026.04.20", "P1", "1");
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "was", "Werein", "Wannein", "aktiv"},
            {QString::fromLatin1(knr), QStringLiteral("P1"), QStringLiteral("1"), QString::fromLatin1(knr), QStringLiteral("EK"),
             QStringLiteral("02.04.2026"), QStringLiteral("2026.04.02"), QStringLiteral("AUSGABE"), 7, QStringLiteral("2026.03.3009:00:00"), -1});
        row("kons_subdepot", {"KNR", "Bart", "Aktiv"}, {QString::fromLatin1(knr), QStringLiteral("EK"), -1});
    }
    row("Patkr_a", {"pnr", "Aufnahme", "Kanz", "K_rest", "BART", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("1"), 3, 0, QStringLiteral("EK"), -1});

    openReturn();
    searchReturn(QStringLiteral("J1"));
    // The condition is chosen for each unit: without a choice the return is refused.
    EXPECT_FALSE(rw<QRadioButton>("Kons_OK")->isChecked());
    EXPECT_FALSE(rw<QRadioButton>("Kons_nOK")->isChecked());
    // Prompts and status text are emptied first, so what is read after the click comes from this
    // click alone, and the empty status proves that the refusal reported nothing.
    platform::script::clearShown();
    menus::say(QString());
    rw<QPushButton>("Command3")->click();
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{"Bitte wählen Sie \"Konserve in Ordnung übernommen\" oder \"Konserve nicht in Ordnung\"!"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM retour")), QStringList());
    EXPECT_EQ(menus::said(), QString());
    rw<QRadioButton>("Kons_OK")->click();
    rw<QPushButton>("Command3")->click();
    EXPECT_EQ(menus::said(), QStringLiteral("Konserve J1 EK retour von P1: im freien Bestand"));
    // J1 loses status and patient, its movement goes from -1 to 0 and its subdepot row from -1 to
    // 9. The movement's origin is KNS_RETOUR, then 12, then the time 10:15:00; "J1/P11" in retour
    // is patient P1 followed by admission 1. J2 and J3 must stay as they were.
    EXPECT_EQ(tables(), (QStringList{"blutban1: J1///;J2/AUS/P1/1;J3/AUS/P1/1", "ban1old: ",
                                     "konsbew: J1/AUSGABE/KNS_RETOUR1210:15:00/0;J2/AUSGABE//-1;J3/AUSGABE//-1", "retour: J1/P11",
                                     "patKR_A: EK/0", "kons_subdepot: J1/9;J2/-1;J3/-1", "kons_anm: ", "VERNI: ", "verabr_k: ",
                                     "liefer_daten: "}));

    searchReturn(QStringLiteral("J2"));
    EXPECT_FALSE(rw<QRadioButton>("Kons_OK")->isChecked()) << "the last unit's choice was kept";
    // J1 went to free stock with this choice untouched; Option2_1 keeps the unit for its patient
    // instead.
    rw<QRadioButton>("Option2_1")->setChecked(true);
    rw<QRadioButton>("Kons_OK")->click();
    rw<QPushButton>("Command3")->click();
    EXPECT_EQ(menus::said(), QStringLiteral("Konserve J2 EK retour von P1: wieder BEREIT für den Patienten"));
    // J2 stays with P1 as BER and gains a second, active movement MANUKONS beside the closed
    // issue. Its origin text ends in "10:15:0": KNS_RETOURB is one letter longer than KNS_RETOUR,
    // and both entries are 20 characters long.
    EXPECT_EQ(tables(), (QStringList{"blutban1: J1///;J2/BER/P1/1;J3/AUS/P1/1", "ban1old: ",
                                     "konsbew: J1/AUSGABE/KNS_RETOUR1210:15:00/0;J2/AUSGABE/KNS_RETOURB1210:15:0/0;J2/MANUKONS//-1;J3/AUSGABE//-1",
                                     "retour: J1/P11;J2/P11", "patKR_A: EK/0", "kons_subdepot: J1/9;J2/9;J3/-1", "kons_anm: ", "VERNI: ",
                                     "verabr_k: ", "liefer_daten: "}));

    searchReturn(QStringLiteral("J3"));
    rw<QRadioButton>("Option2_0")->setChecked(true);
    rw<QRadioButton>("Kons_nOK")->click();
    rw<QPushButton>("Command3")->click();
    EXPECT_EQ(menus::said(), QStringLiteral("Konserve J3 EK retour von P1: vernichtet"));
    // A destroyed unit leaves blutban1 for ban1old with status VRN, and is counted in VERNI under
    // CHIR and entered in verabr_k. Its return is still recorded in retour, and its movement and
    // subdepot rows are closed like those of J1.
    EXPECT_EQ(tables(), (QStringList{"blutban1: J1///;J2/BER/P1/1", "ban1old: J3/VRN/",
                                     "konsbew: J1/AUSGABE/KNS_RETOUR1210:15:00/0;J2/AUSGABE/KNS_RETOURB1210:15:0/0;J2/MANUKONS//-1;J3/AUSGABE/KNS_RETOUR1210:15:00/0",
                                     "retour: J1/P11;J2/P11;J3/P11", "patKR_A: EK/0", "kons_subdepot: J1/9;J2/9;J3/9", "kons_anm: ",
                                     "VERNI: EK/B +/CHIR/1", "verabr_k: J3/BK Vernichtet/-1", "liefer_daten: "}));

    // The free unit J1 goes back to its supplier from the stock list, then a second free unit is destroyed.
    unit(QStringLiteral("J4"), QStringLiteral("EK"), QString(""), "B +");
    openList();
    tick("Check1");
    tick("Check13");
    pickProduct(QStringLiteral("EK"));
    listPress("Command1");
    // J2 is in stock too, but is held for a patient and so is not among the free units.
    EXPECT_EQ(listed(), (QStringList{"J1", "J4"}));
    selectUnit(QStringLiteral("J1"));
    listPress("Cmnd_Weiter_Retour");
    lw<QRadioButton>("Option1_1")->click();
    lw<QPlainTextEdit>("Txt_Anmerkungen")->setPlainText(QStringLiteral("zurück"));
    listPress("Cmnd_W_R_BEST");
    selectUnit(QStringLiteral("J4"));
    listPress("Cmnd_Weiter_Retour");
    lw<QRadioButton>("Option1_2")->click();
    // The box is emptied so that J4 is not stored with the text typed for J1.
    lw<QPlainTextEdit>("Txt_Anmerkungen")->clear();
    listPress("Cmnd_W_R_BEST");
    EXPECT_EQ(listed(), QStringList{"J2"});
    // J1 leaves as RET and J4 as VRN, both with "100" padded to eight characters. Only J4 adds a
    // VERNI line, under BBANK, since a return to the supplier is no destruction. kons_anm holds J1
    // alone: the empty text of J4 made no row.
    EXPECT_EQ(tables(), (QStringList{"blutban1: J2/BER/P1/1", "ban1old: J1/RET/100     ;J3/VRN/;J4/VRN/100     ",
                                     "konsbew: J1/AUSGABE/KNS_RETOUR1210:15:00/0;J2/AUSGABE/KNS_RETOURB1210:15:0/0;J2/MANUKONS//-1;J3/AUSGABE/KNS_RETOUR1210:15:00/0",
                                     "retour: J1/P11;J2/P11;J3/P11", "patKR_A: EK/0", "kons_subdepot: J1/9;J2/9;J3/9",
                                     "kons_anm: J1EK2026.03.3110:15:00/zurück", "VERNI: EK/B +/BBANK/1;EK/B +/CHIR/1",
                                     "verabr_k: J3/BK Vernichtet/-1", "liefer_daten: "}));
    // The log is compared as bytes: \xd6 is the single Latin-1 byte of Ö, and the S after it is no
    // hex digit, so the escape ends there.
    const QByteArray log = logBytes();
    EXPECT_EQ(log.count("KONERVEN-Retour "), 3);
    EXPECT_EQ(log.count("KONL\xd6SCHRETOUR J3 EK B +\t"), 1);
    EXPECT_EQ(log.count("KONSVERBAR RETJ1 EK"), 1);
    EXPECT_EQ(log.count("KONSVERBAR VRNJ4 EK B +\t2026.04.20 7 2026.03.0109:00:00 12 2026.03.3110:15:00\r\n"), 1);
}

HEMORA_DB_TEST_SUITE(UnitJourney);

}  // namespace
}  // namespace hemora::test
