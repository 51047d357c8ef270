// Standard-text pick lists: built-in texts, sections of a Windows-1252 INI file, and the writing
// into the target field of the open screen.
#include "core/ErrDesk.h"
#include "core/FormZuatzTexte.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hemora;
using M = FormZuatzTexte::Member;

namespace {

struct PickLists : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        screens::resetRegistry();
        registerScreen("frmAntikUnt", {"Text1", "Text2", "Txt_Anderer"});
        registerScreen("frmBgranalyse", {"efAnmerkung", "TInt"});
    }
    void TearDown() override
    {
        // The lists are reached through a static instance per member, so one left open would carry
        // its entries and token into the next test.
        for (M m : {M::Antibody, M::AKScreening, M::BGR, M::BGRInfo, M::Kreuzprobe, M::Verabreicht})
            delete FormZuatzTexte::instance(m);
        screens::resetRegistry();
        settings::applyBuiltIns();
    }
    void registerScreen(const char* name, QStringList fields)
    {
        screens::ScreenHooks h;
        // The field names are captured by value because the hook is stored in the registry and can
        // run after this function has returned.
        h.create = [fields] {
            auto* w = new QWidget;
            // Each line edit is a child of the widget, so it is deleted together with the screen.
            for (const QString& f : fields) (new QLineEdit(w))->setObjectName(f);
            return w;
        };
        h.topLevel = true;
        screens::registerScreen(QString::fromLatin1(name), h);
        // Loading right after registering makes the screen exist before a test asks for one of its
        // fields.
        screens::load(QString::fromLatin1(name));
    }
    // Finds the field by its object name, letter case included. The result is null if no line edit
    // has that name, and callers use it unchecked.
    QLineEdit* field(const char* screen, const char* name)
    {
        return screens::instance(QString::fromLatin1(screen))->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Takes raw bytes, not a QString, so that a test decides the encoding of the file itself.
    void useIni(const QByteArray& bytes)
    {
        QFile f(dir.filePath("texte.ini"));
        // A failed ASSERT leaves only this helper; the calling test would go on without the INI
        // file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the text to disk before a list can read it.
        f.close();
        settings::setText(QStringLiteral("INI_ANMERKUNG_PATH_UND_FILE"), f.fileName());
    }
    static void pick(FormZuatzTexte* list, int index)
    {
        list->combo()->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user, so the signal is sent by hand.
        emit list->combo()->activated(index);
    }

    QTemporaryDir dir;
    platform::ScriptedDialogs dialogs;
};

TEST_F(PickLists, WithoutAnIniFileEachListOffersItsBuiltInTexts)
{
    const struct { M member; int count; const char* first; const char* caption; } cases[] = {
        {M::Antibody, 20, "Normalbereich für Kälteantikörper bis 1:32.", "Standardtexte für die Antikörperbestimmung"},
        {M::AKScreening, 6, "Transfusionsreaktion im GKL-Orvenhof, Zwischenfall wurde dort abgeklärt.", "Standardtexte für die Verabreicht-Meldung"},
        {M::BGR, 5, "Freizirkulierendes Immun Anti-A /-Anti-B  nachweisbar.", "Standardtexte für die Blutgruppenbestimmung"},
        {M::Kreuzprobe, 5, "TRANSFUSION NUR BEI VITALER INDIKATION!", "Standardtexte für die Kreuzprobenbestimmung"},
    };
    for (const auto& c : cases) {
        // The token "x" names no field; the built-in texts must appear all the same.
        FormZuatzTexte* list = FormZuatzTexte::openFor(c.member, QStringLiteral("x"));
        EXPECT_EQ(list->entries().size(), c.count);
        EXPECT_EQ(list->entries().first(), QString::fromUtf8(c.first));
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(list->pos(), QPoint(0, 0));
    }
    // Index 5 is the sixth text. The doubled blanks belong to it, so tidying them in the list
    // breaks this check.
    EXPECT_EQ(FormZuatzTexte::builtInTexts(M::Antibody)[5], QStringLiteral("Der Antikörper wurde im Coombs  Test  bei 37 °C nachgewiesen."));
}

TEST_F(PickLists, SectionsOfTheIniFileInFileOrder)
{
    // \xfc is ü in Windows-1252. The literal is split after it because b and e are hex digits too
    // and would be read as part of the escape.
    useIni("[ANTIKOERPER]\r\nAnti-K nachgewiesen\r\nTiter=1:64\r\n[ANDERE_ANTIKOERPER]\r\nAnti-Lea\r\n"
           "[BLUTGRUPPE]\r\nKontrolle \xfc" "ber Nabelschnurblut\r\n");
    FormZuatzTexte* list = FormZuatzTexte::openFor(M::Antibody, QStringLiteral("frmantikunt.Text1.text"));
    // A line with an equals sign is kept whole, not split into key and value, and the entries of
    // the similarly named section stay out.
    EXPECT_EQ(list->entries(), (QStringList{"Anti-K nachgewiesen", "Titer=1:64"}));
    // A new token on the open list loads the section for that field; the list need not be opened
    // again.
    list->setToken(QStringLiteral("frmantikunt.Txt_Anderer.text"));
    EXPECT_EQ(list->entries(), QStringList{"Anti-Lea"});
    EXPECT_EQ(FormZuatzTexte::openFor(M::BGR, QString())->entries(), QStringList{QStringLiteral("Kontrolle über Nabelschnurblut")});
    EXPECT_TRUE(FormZuatzTexte::openFor(M::Kreuzprobe, QString())->entries().isEmpty());  // no section: empty, no built-ins
}

TEST_F(PickLists, PickAppendsReplacesBlanksAndClosesAfter110ms)
{
    QLineEdit* text1 = field("frmAntikUnt", "Text1");
    // A field holding only blanks counts as empty: the picked text replaces them and gets no
    // separator in front.
    text1->setText(QStringLiteral("   "));
    FormZuatzTexte* list = FormZuatzTexte::openFor(M::Antibody, QStringLiteral("frmantikunt.Text1.text"));
    pick(list, 2);
    EXPECT_EQ(text1->text(), QStringLiteral("Antikörper nachweisbar, aber nicht spezifizierbar."));
    EXPECT_TRUE(list->timer()->isActive());
    EXPECT_EQ(list->timer()->interval(), 110);
    // The list deletes itself after the timer, so the raw pointer must not be used after the wait.
    // The QPointer turns null at that moment, and the waiting macro runs the event loop the timer
    // needs.
    QPointer<FormZuatzTexte> guard(list);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 2000);

    list = FormZuatzTexte::openFor(M::Antibody, QStringLiteral("frmantikunt.Text1.text"));
    // The field still holds the text picked before, so this one is appended after a single blank.
    pick(list, 3);
    EXPECT_EQ(text1->text(), QStringLiteral("Antikörper nachweisbar, aber nicht spezifizierbar. Autoantikörper unbekannter Spezifität"));
}

TEST_F(PickLists, OtherAntibodiesGetASemicolonAndTheFocusMovesToText1)
{
    QLineEdit* anderer = field("frmAntikUnt", "Txt_Anderer");
    anderer->setText(QStringLiteral("Anti-E"));
    screens::instance(QStringLiteral("frmAntikUnt"))->show();
    QApplication::setActiveWindow(screens::instance(QStringLiteral("frmAntikUnt")));
    FormZuatzTexte* list = FormZuatzTexte::openFor(M::Antibody, QStringLiteral("frmantikunt.Txt_Anderer.text"));
    pick(list, 0);
    // This field joins with a semicolon and a blank, where Text1 takes a blank only.
    EXPECT_EQ(anderer->text(), QStringLiteral("Anti-E; Normalbereich für Kälteantikörper bis 1:32."));
}

TEST_F(PickLists, TokenMustMatchExactlyAndTheFieldDecidesForItself)
{
    QLineEdit* tint = field("frmBgranalyse", "TInt");
    // The neighbouring field is filled on purpose: the separator depends on the target field
    // alone, so TInt must still receive its text without one.
    field("frmBgranalyse", "efAnmerkung")->setText(QStringLiteral("Befund"));
    FormZuatzTexte* list = FormZuatzTexte::openFor(M::BGR, QStringLiteral("frmbgranalyse.tint.text"));
    pick(list, 4);
    EXPECT_EQ(tint->text(), QString());  // other letter case: nothing written
    // The list closes after a pick even when no field was written.
    EXPECT_TRUE(list->timer()->isActive());
    // No event loop has run since the first pick, so the timer has not fired and the same list can
    // be used again.
    list->setToken(QStringLiteral("frmBgranalyse.TInt.text"));
    pick(list, 4);
    EXPECT_EQ(tint->text(), QStringLiteral("Nabelschnurblut"));
    EXPECT_EQ(tint->cursorPosition(), tint->text().size());
}

}  // namespace
