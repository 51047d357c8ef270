// The antibody differentiation's entry panel: the finding text and its flags from every kind of
// entry, the titre list, the antigen boxes under clicks and keys, the other-antibody box and the
// standard texts of the free-text boxes.
#include "platform/Platform.h"
#include "serology/AntikUntFixture.h"

#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <functional>

namespace hemora::test {
namespace {

struct AntikUntEntry : AntikUntTest {
    // The screen on the entry panel of patient 100's request.
    frmAntikUnt* openRequest()
    {
        if (count(QStringLiteral("patstamm"), QStringLiteral("pnr = '100'")) == 0) {
            patient(QStringLiteral("100"), QStringLiteral("Adam"));
            patient(QStringLiteral("200"), QStringLiteral("Berta"));
            request(QStringLiteral("100"), QStringLiteral("0001"));
            request(QStringLiteral("200"), QStringLiteral("0001"));
        }
        frmAntikUnt* s = open();
        if (!s) return nullptr;
        openRow(s, rowOf(s, QStringLiteral("100"), QStringLiteral("0001")));
        return s;
    }
    // A titre input as the panel takes it: the antibody named in Label12, the box left.
    static void titre(frmAntikUnt* s, const QString& name, const QString& text)
    {
        s->Label12->setText(name);
        s->Text3->setText(text);
        s->text3_lostfocus();
    }
    static QStringList titres(frmAntikUnt* s)
    {
        QStringList out;
        for (const auto& t : s->TiterListe) out << t.name + QLatin1Char('=') + t.titer;
        return out;
    }
};

TEST_P(AntikUntEntry, FindingTextAndFlagsFromTheEntries)
{
    using Enter = std::function<void(frmAntikUnt*)>;
    const QString kaelte = frmAntikUnt::kKaelteagglutinine;
    struct Case {
        const char* name;
        QList<QPair<const char*, QVariant>> settings;
        Enter enter;
        QString text;
        short gefunden, leistung, kaelteagglutinine;
        int antigens;
    } cases[] = {
        {"worked example", {}, [&](frmAntikUnt* s) {
             s->CAKErg[0]->setChecked(true);
             s->CAKErg[6]->setChecked(true);
             titre(s, QStringLiteral("D"), QStringLiteral("16"));
             s->TextANTIGEN[0]->setText(QStringLiteral("-"));
             s->TextANTIGEN[27]->setText(QStringLiteral("+"));
             titre(s, kaelte, QStringLiteral("32"));
             s->Txt_Anderer->setText(QStringLiteral("Anti Wra"));
         },
         QStringLiteral("Anti K; Anti D Titer = 1:16; K negativ; Kälteagglutinine positiv; Kälteagglutinine Titer 1:32; Anti Wra"),
         1, 1, 1, 1},
        {"nothing", {}, [](frmAntikUnt*) {}, QString(), 0, 0, 0, 0},
        {"box 35 alone", {}, [](frmAntikUnt* s) { s->CAKErg[35]->setChecked(true); }, QString(), 0, 0, 0, 0},
        {"D with 35: box 35 comes later", {}, [](frmAntikUnt* s) {
             s->CAKErg[0]->setChecked(true);
             s->CAKErg[35]->setChecked(true);
         },
         QStringLiteral("Anti D"), 0, 0, 0, 0},
        {"35 with 42", {}, [](frmAntikUnt* s) {
             s->CAKErg[35]->setChecked(true);
             s->CAKErg[42]->setChecked(true);
         },
         QStringLiteral("unspezifische Wärmeautoantikörper"), 1, 1, 0, 0},
        {"boxes 45, 37 and 5", {}, [](frmAntikUnt* s) {
             for (int b : {45, 37, 5}) s->CAKErg[b]->setChecked(true);
         },
         QStringLiteral("Anti Cw; Auto-anti-C; HLA-Antikörper"), 1, 1, 0, 0},
        {"titre of a box cleared and ticked again", {}, [](frmAntikUnt* s) {
             s->CAKErg[1]->setChecked(true);
             titre(s, QStringLiteral("C"), QStringLiteral("8"));
             s->CAKErg[1]->setChecked(false);
             s->CAKErg[1]->setChecked(true);
         },
         QStringLiteral("Anti C"), 1, 1, 0, 0},
        {"titre of an auto-antibody", {}, [](frmAntikUnt* s) {
             s->CAKErg[38]->setChecked(true);
             titre(s, QStringLiteral("Auto-anti-c"), QStringLiteral("4"));
         },
         QStringLiteral("Auto-anti-c Titer = 1:4"), 1, 1, 0, 0},
        {"Lua +", {}, [](frmAntikUnt* s) { s->TextANTIGEN[21]->setText(QStringLiteral("+")); }, QStringLiteral("Lua positiv"), 0,
         0, 0, 1},
        {"Lua + with ANTIGEN_TEXT", {{"ANTIGEN_TEXT", QStringLiteral("Antigen ")}},
         [](frmAntikUnt* s) { s->TextANTIGEN[21]->setText(QStringLiteral("+")); }, QStringLiteral("Antigen Lua positiv"), 0, 0, 0, 1},
        {"HLA antigen and a blank box", {}, [](frmAntikUnt* s) {
             s->TextANTIGEN[28]->setText(QStringLiteral("-"));
             s->TextANTIGEN[3]->setText(QStringLiteral(" "));
         },
         QStringLiteral("HLA negativ"), 0, 0, 0, 1},
        {"cold agglutinins -", {}, [](frmAntikUnt* s) { s->TextANTIGEN[27]->setText(QStringLiteral("-")); },
         QStringLiteral("Kälteagglutinine negativ"), 0, 0, 1, 0},
        {"cold agglutinins + without titre", {}, [](frmAntikUnt* s) { s->TextANTIGEN[27]->setText(QStringLiteral("+")); },
         QStringLiteral("Kälteagglutinine positiv"), 0, 0, 1, 0},
        {"cold agglutinins' titre, then another antibody's", {}, [&](frmAntikUnt* s) {
             s->CAKErg[0]->setChecked(true);
             s->TextANTIGEN[27]->setText(QStringLiteral("+"));
             titre(s, kaelte, QStringLiteral("32"));
             titre(s, QStringLiteral("D"), QStringLiteral("4"));
         },
         QStringLiteral("Anti D Titer = 1:4; Kälteagglutinine positiv"), 1, 1, 1, 0},
        {"other antibody alone, trimmed", {}, [](frmAntikUnt* s) { s->Txt_Anderer->setText(QStringLiteral("  Anti Wra  ")); },
         QStringLiteral("Anti Wra"), 1, 1, 0, 0},
        {"captions of 34, 47 and 48 from the settings",
         {{"AKERG34_BEZ", QStringLiteral("Irregulärer AK")}, {"AKERG47_BEZ", QStringLiteral("Papain unspez.")},
          {"AKERG48_BEZ", QStringLiteral("Ficin unspez.")}},
         [](frmAntikUnt* s) {
             for (int b : {34, 47, 48}) s->CAKErg[b]->setChecked(true);
         },
         QStringLiteral("Irregulärer AK; Papain unspez.; Ficin unspez."), 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, v] : c.settings) setSetting(QString::fromLatin1(key), v);
        frmAntikUnt* s = openRequest();
        ASSERT_TRUE(s);
        c.enter(s);
        s->make_erg();
        EXPECT_EQ(finding(s), c.text);
        EXPECT_EQ(s->iAKGefunden, c.gefunden);
        EXPECT_EQ(s->iAKLeistung, c.leistung);
        EXPECT_EQ(s->iKaelteagglutinine, c.kaelteagglutinine);
        EXPECT_EQ(s->lAntigenAnzahl, c.antigens);
        closeScreen(s);
        settings::applyBuiltIns();
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AntikUntEntry, BlankCaptionHidesBox48AndCheck1ShowsItsCaptionUntilTheNextRebuild)
{
    setSetting(QStringLiteral("AKERG48_BEZ"), QString());
    frmAntikUnt* s = openRequest();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->CAKErg[48]->isHidden());
    EXPECT_FALSE(s->CAKErg[48]->isEnabled());
    tick(s, 0);
    EXPECT_EQ(finding(s), "Anti D");
    clickBox(s->Check1);
    EXPECT_EQ(finding(s), "Keine spezifischen Antikörper nachweisbar");
    tick(s, 6);
    EXPECT_EQ(finding(s), "Anti D; Anti K");
    clickBox(s->Check1);
    EXPECT_EQ(finding(s), "");
}

TEST_P(AntikUntEntry, TitreList)
{
    frmAntikUnt* s = openRequest();
    ASSERT_TRUE(s);
    const QString kaelte = frmAntikUnt::kKaelteagglutinine;

    // The box's tick names the antibody and opens the titre box; the titre is read when it is left.
    EXPECT_FALSE(s->Text3->isEnabled());
    tick(s, 0);
    EXPECT_EQ(s->Label12->text(), "D");
    EXPECT_TRUE(s->Text3->isEnabled());
    // The whole "1:32" typed after "Titer 1:" is the titre 32, not 1.
    typeTitre(s, QStringLiteral("1:32"));
    EXPECT_EQ(titres(s), QStringList{"D=32"});
    // Left, the box keeps the titre recorded and whose it is in sight, closed for typing.
    EXPECT_EQ(s->Label12->text(), "D");
    EXPECT_EQ(s->Text3->text(), "32");
    EXPECT_FALSE(s->Text3->isEnabled());
    EXPECT_EQ(finding(s), "Anti D Titer = 1:32");
    // Another antibody named: the box shows its own titre (none yet), never the last one's.
    tick(s, 6);
    EXPECT_EQ(s->Label12->text(), "K");
    EXPECT_EQ(s->Text3->text(), "");
    tick(s, 6);

    // Text that is no titre is refused with a message: the box stays open with it, nothing recorded.
    for (const char* typed : {"abc", "0", "1:", "2:16", "16a", "1:16:2"}) {
        platform::script::clearShown();
        tick(s, 6);
        EXPECT_EQ(s->Label12->text(), "K");
        typeTitre(s, QString::fromLatin1(typed));
        EXPECT_EQ(platform::script::shownPrompts(),
                  QStringList{QStringLiteral("Der Titer \"%1\" ist keine Zahl! Bitte geben Sie ihn als 16 oder 1:16 ein.").arg(QString::fromLatin1(typed))})
            << typed;
        EXPECT_EQ(titres(s), QStringList{"D=32"}) << typed;
        EXPECT_TRUE(s->Text3->isEnabled()) << typed;
        EXPECT_EQ(s->Label12->text(), "K") << typed;
        tick(s, 6);  // the box cleared again
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    platform::script::clearShown();

    // A new name: "16" and "1:16" are 16, an empty box an empty titre, " 64" is 64.
    struct NewCase {
        int box;
        const char* typed;
        const char* stored;
    } fresh[] = {{6, " 1 : 16 ", "K=16"}, {7, "", "k="}, {8, " 64", "Kpa=64"}};
    for (const NewCase& c : fresh) {
        tick(s, c.box);
        typeTitre(s, QString::fromLatin1(c.typed));
        EXPECT_EQ(titres(s).last(), QString::fromLatin1(c.stored)) << c.typed;
    }
    EXPECT_EQ(finding(s), "Anti k; Anti D Titer = 1:32; Anti K Titer = 1:16; Anti Kpa Titer = 1:64");

    // The same name again, through the cold-agglutinin rule: a titre replaces the entry in its place,
    // "abc" and an empty box remove it; a titre after the removal takes a new place.
    clickAntigen(s, 27, 2);
    EXPECT_EQ(s->Label12->text(), kaelte);
    typeTitre(s, QStringLiteral("16"));
    EXPECT_EQ(s->Text3->text(), "16");
    clickAntigen(s, 0);  // named again: the box shows the titre recorded for them
    EXPECT_EQ(s->Text3->text(), "16");
    clickAntigen(s, 0, 2);  // the antigen box back where it stood
    const int place = s->TiterAnzahl();
    struct Again {
        const char* typed;
        int entries, at;
        const char* stored;
    } again[] = {{"1:32", place, place, "Kälteagglutinine=32"},
                 {"", place, place, "=0"},
                 {"8", place + 1, place + 1, "Kälteagglutinine=8"},
                 {"", place + 1, place + 1, "=0"}};
    for (const Again& c : again) {
        clickAntigen(s, 0);  // any antigen click while the cold agglutinins read "+" names them again
        EXPECT_EQ(s->Label12->text(), kaelte);
        typeTitre(s, QString::fromLatin1(c.typed));
        EXPECT_EQ(s->TiterAnzahl(), c.entries) << c.typed;
        EXPECT_EQ(titres(s).at(c.at - 1), QString::fromUtf8(c.stored)) << c.typed;
    }
    EXPECT_EQ(s->LetzterTiterAK, kaelte);
    EXPECT_EQ(s->LetzterTiter, "");

    // A box cleared after the titre box opened leaves the titre without a name; no box takes it.
    tick(s, 9);
    tick(s, 9);
    EXPECT_EQ(s->Label12->text(), "");
    EXPECT_TRUE(s->Text3->isEnabled());
    typeTitre(s, QStringLiteral("8"));
    EXPECT_EQ(titres(s).last(), "=8");
    EXPECT_FALSE(finding(s).contains(QStringLiteral("= 1:8")));

    // The list has no end: 120 inputs of new names all count.
    for (int i = 0; i < 120; ++i) titre(s, QStringLiteral("X%1").arg(i), QString::number(i + 1));
    EXPECT_EQ(titres(s).last(), "X119=120");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);

    // Opening another request starts its titres empty: none of the last patient's reaches it.
    clickAntigen(s, 5);
    typeTitre(s, QStringLiteral("64"));
    EXPECT_TRUE(titres(s).contains(QStringLiteral("Kälteagglutinine=64")));
    s->CAbbrechen_Click();
    openRow(s, rowOf(s, QStringLiteral("200"), QStringLiteral("0001")));
    EXPECT_EQ(s->Label1->text(), "200");
    EXPECT_TRUE(titres(s).isEmpty()) << titres(s).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(s->LetzterTiter, "");
    EXPECT_EQ(finding(s), "");
}

TEST_P(AntikUntEntry, AntigenBoxesByClicksAndKeys)
{
    frmAntikUnt* s = openRequest();
    ASSERT_TRUE(s);
    {
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            clickAntigen(s, 0);
            seen << s->TextANTIGEN[0]->text() + QLatin1Char('|') + finding(s);
        }
        EXPECT_EQ(seen, (QStringList{"-|K negativ", "+|K positiv", " |", "-|K negativ"}));
    }
    // Printable keys only step the cycle, whatever character they are.
    s->TextANTIGEN[1]->setFocus();
    QStringList stepped;
    for (const char* key : {"+", "-", "x"}) {
        QTest::keyClicks(s->TextANTIGEN[1], QString::fromLatin1(key));
        stepped << s->TextANTIGEN[1]->text();
    }
    EXPECT_EQ(stepped, (QStringList{"-", "+", " "}));
    EXPECT_EQ(finding(s), "K negativ");

    // Backspace and "ä" reach the box; nothing rebuilds the finding text.
    s->TextANTIGEN[0]->setFocus();
    s->TextANTIGEN[0]->end(false);
    QTest::keyClick(s->TextANTIGEN[0], Qt::Key_Backspace);
    EXPECT_EQ(s->TextANTIGEN[0]->text(), "");
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QStringLiteral("ä"));
    QApplication::sendEvent(s->TextANTIGEN[0], &umlaut);
    EXPECT_EQ(s->TextANTIGEN[0]->text(), "ä");
    EXPECT_EQ(finding(s), "K negativ");
    // A key that types nothing (an arrow) is no click.
    QTest::keyClick(s->TextANTIGEN[0], Qt::Key_Left);
    EXPECT_EQ(s->TextANTIGEN[0]->text(), "ä");
    clickAntigen(s, 0);
    EXPECT_EQ(s->TextANTIGEN[0]->text(), "-");

    // While the cold agglutinins read "+", a click on any antigen box names them for the titre box,
    // also over an antibody just ticked; going from "+" to " " leaves the titre box as it is.
    clickAntigen(s, 27, 2);
    EXPECT_EQ(s->Label12->text(), frmAntikUnt::kKaelteagglutinine);
    EXPECT_TRUE(s->Text3->isEnabled());
    tick(s, 2);
    EXPECT_EQ(s->Label12->text(), "E");
    clickAntigen(s, 10);
    EXPECT_EQ(s->Label12->text(), frmAntikUnt::kKaelteagglutinine);
    clickAntigen(s, 27);
    EXPECT_EQ(s->TextANTIGEN[27]->text(), " ");
    EXPECT_EQ(s->Label12->text(), frmAntikUnt::kKaelteagglutinine);
    EXPECT_TRUE(s->Text3->isEnabled());
}

TEST_P(AntikUntEntry, OtherAntibodyAndStandardTexts)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("texte.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[ANTIKOERPER]\r\nTiterverlauf kontrollieren\r\n[ANDERE_ANTIKOERPER]\r\nAnti Lea\r\nAnti Wra\r\n");
    f.close();

    frmAntikUnt* s = openRequest();
    ASSERT_TRUE(s);
    // Enter moves on to the remark with the finding text rebuilt.
    QTest::mouseClick(s->Txt_Anderer, Qt::LeftButton);
    QTest::keyClicks(s->Txt_Anderer, QStringLiteral("Anti Wra"));
    EXPECT_EQ(finding(s), "");
    QTest::keyClick(s->Txt_Anderer, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), s->Text1);
    EXPECT_EQ(finding(s), "Anti Wra");

    // The right button opens the standard texts for each box, with its own section; without the
    // file the built-in antibody texts.
    struct Case {
        QString file;
        QWidget* target;
        const char* token;
        QStringList entries;
    } cases[] = {
        {ini, s->Txt_Anderer, "frmantikunt.Txt_Anderer.text", {"Anti Lea", "Anti Wra"}},
        {ini, s->Text1->viewport(), "frmantikunt.Text1.text", {"Titerverlauf kontrollieren"}},
        {ini, s->Text2->viewport(), "frmantikunt.Text2.text", {"Titerverlauf kontrollieren"}},
        {dir.filePath(QStringLiteral("fehlt.ini")), s->Text2->viewport(), "frmantikunt.Text2.text",
         FormZuatzTexte::builtInTexts(FormZuatzTexte::Member::Antibody)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        setSetting(QStringLiteral("INI_ANMERKUNG_PATH_UND_FILE"), c.file);
        delete FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody);
        QTest::mouseClick(c.target, Qt::RightButton);
        FormZuatzTexte* list = FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->token(), QString::fromLatin1(c.token));
        EXPECT_EQ(list->entries(), c.entries);
        EXPECT_EQ(list->pos(), QPoint(0, 0));
    }

    // A pick goes behind "; " in the other-antibody box and the finding text follows when the
    // remark box takes the focus; in a remark box behind one blank.
    setSetting(QStringLiteral("INI_ANMERKUNG_PATH_UND_FILE"), ini);
    delete FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody);
    QTest::mouseClick(s->Txt_Anderer, Qt::RightButton);
    FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody)->Combo1_Click(0);
    EXPECT_EQ(s->Txt_Anderer->text(), "Anti Wra; Anti Lea");
    activate(s);
    EXPECT_EQ(QApplication::focusWidget(), s->Text1);
    EXPECT_EQ(finding(s), "Anti Wra; Anti Lea");

    s->Text1->setPlainText(QStringLiteral("Bitte"));
    delete FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody);
    QTest::mouseClick(s->Text1->viewport(), Qt::RightButton);
    FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody)->Combo1_Click(0);
    EXPECT_EQ(s->Text1->toPlainText(), "Bitte Titerverlauf kontrollieren");
}

TEST_P(AntikUntEntry, RemarkBoxesHoldAtMostTheirLengthAlsoWhenPasted)
{
    setSetting(QStringLiteral("ANM1_MAX_LEN"), 10);
    frmAntikUnt* s = openRequest();
    ASSERT_TRUE(s);
    for (serology::LimitedTextEdit* t : {s->Text1, s->Text2}) {
        t->setFocus();
        QTest::keyClicks(t, QStringLiteral("abcdefgh"));
        QApplication::clipboard()->setText(QStringLiteral("123456"));
        t->paste();
        EXPECT_EQ(t->toPlainText(), "abcdefgh12");
        QTest::keyClicks(t, QStringLiteral("z"));
        EXPECT_EQ(t->toPlainText(), "abcdefgh12");
        // Over a selection the pasted text takes the room the selection frees.
        t->selectAll();
        t->paste();
        EXPECT_EQ(t->toPlainText(), "123456");
    }
}

HEMORA_DB_TEST_SUITE(AntikUntEntry);

}  // namespace
}  // namespace hemora::test
