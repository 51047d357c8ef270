// The mother-child window: opening by mode, the display of a mother and her children, linking a
// mother and a child found by name, and removing a link. Family fixture: mother M with children
// K1, K2, K3 (K3 linked and removed again, K4 linked to M as a fourth); a patient without links.
#include "PatListFixture.h"

#include "controls/DataGrid.h"
#include "core/ErrDesk.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Proc.h"
#include "patients/Frm_MutterKind.h"

#include <QAction>
#include <QMdiSubWindow>

using namespace hemora;
using namespace hemora::test;

// Runs the mother-child window against a test database: each test opens it in one mode, drives its
// controls by object name and compares grid rows, captions and stored rows. SetUp registers the
// window with the screen registry and stores one family. openMode() must come before c(), rows()
// or leave(), because these reach the window through mk(), which asks the registry for the open
// instance. TearDown closes that window before the base fixture is taken down, so no window
// carries over into the next test.
struct MotherChild : PatListTest {
    void SetUp() override
    {
        PatListTest::SetUp();
        // A skip raised in the base SetUp only returns from that function. Without this check the
        // rows below would be written although the test is not going to run.
        if (IsSkipped()) return;
        // The hooks have to be registered before the first Frm_MutterKind::open(), and the
        // static_casts in them hold because create builds nothing but this type.
        screens::ScreenHooks h;
        h.create = [] { return new Frm_MutterKind; };
        h.setMode = [](QWidget* w, const QString& mode) { static_cast<Frm_MutterKind*>(w)->setMode(mode); };
        h.operation = [](QWidget* w, const QString& op) {
            // Only "formstart" is passed on; other operation names are ignored.
            if (op == QLatin1String("formstart")) static_cast<Frm_MutterKind*>(w)->formstart();
        };
        h.closed = [] {};
        screens::registerScreen(Frm_MutterKind::Name, h);
        person(QStringLiteral("M0000001"), QStringLiteral("MEIER"), QStringLiteral("EVA"), QStringLiteral("W"), QStringLiteral("A +"));
        person(QStringLiteral("K0000001"), QStringLiteral("MEIER"), QStringLiteral("LEA"), QStringLiteral("W"), QStringLiteral("0 +"));
        person(QStringLiteral("K0000002"), QStringLiteral("MEIER"), QStringLiteral("TOM"), QStringLiteral("M"), QStringLiteral("A -"));
        person(QStringLiteral("K0000003"), QStringLiteral("MEIER"), QStringLiteral("UWE"), QStringLiteral("M"), QStringLiteral("A +"));
        person(QStringLiteral("K0000004"), QStringLiteral("MEIER"), QStringLiteral("IDA"), QStringLiteral("W"), QStringLiteral("AB+"));
        person(QStringLiteral("N0000001"), QStringLiteral("NOLINK"), QStringLiteral("OTTO"), QStringLiteral("M"), QStringLiteral("B +"));
        link(QStringLiteral("M0000001"), QStringLiteral("K0000001"));
        link(QStringLiteral("M0000001"), QStringLiteral("K0000002"));
        // The 0 makes this an inactive link. K0000003 keeps an active master row, so where he is
        // missing from a family list the link is the reason, not the person.
        link(QStringLiteral("M0000001"), QStringLiteral("K0000003"), 0);
        link(QStringLiteral("M0000001"), QStringLiteral("K0000004"));
        finding(QStringLiteral("K0000001"), QStringLiteral("Anti-D"));
        finding(QStringLiteral("K0000001"), QStringLiteral("Anti-C"));
        // A null finding is a different case from no finding: K0000002 has a row without text,
        // K0000004 has no row, and the window words the two differently.
        finding(QStringLiteral("K0000002"), QVariant());
    }
    void TearDown() override
    {
        // Inside the main window the screen sits in a subwindow, and that is what has to be
        // closed; without a parent the screen is closed itself.
        if (QWidget* w = mk()) (w->parentWidget() ? w->parentWidget() : w)->close();
        // Deferred deletes normally wait for the event loop, which is not running here, so they
        // are delivered by hand before the base fixture goes.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PatListTest::TearDown();
    }
    // The key is the number followed by aktiv, so an active M0000001 gets "M0000001-1". In these
    // tables -1 marks a valid row and 0 an inactive one.
    void person(const QString& pnr, const QString& name, const QString& vorname, const QString& sex, const QString& bgr, int aktiv = -1)
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Bgr", "Geschlecht", "svnr", "aktiv"},
            {pnr + QString::number(aktiv), pnr, name, vorname, QStringLiteral("01.02.2020"), bgr, sex, QStringLiteral("12"), aktiv});
    }
    // INTMUKI is mother and child number joined, for example "M0000001K0000002". Linking the same
    // pair twice therefore repeats the key.
    void link(const QString& mu, const QString& ki, int aktiv = -1)
    {
        row("muki", {"INTMUKI", "PNRMU", "PNRKI", "WEREIN", "WANNEIN", "AKTIV"},
            {mu + ki, mu, ki, QStringLiteral("5"), QStringLiteral("2020.01.0100:00:00"), aktiv});
    }
    // The finding's text is part of the key, so two findings of one person differ:
    // "K0000001Anti-D" and "K0000001Anti-C".
    void finding(const QString& pnr, const QVariant& befund)
    {
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "befund", "aktiv"}, {pnr + befund.toString(), pnr, QStringLiteral("1"), befund, -1});
    }
    Frm_MutterKind* mk() const { return static_cast<Frm_MutterKind*>(screens::instance(Frm_MutterKind::Name)); }
    // Finds a control by its object name and type. A miss is recorded as a failure and gives null,
    // but does not end the test, so the name must match the window's and the window must be open.
    template <class T = QWidget>
    T* c(const char* name) const
    {
        T* found = mk() ? mk()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    // Turns a grid into one string per row, with the cells in the order of keys and joined by "|".
    // A whole grid can then be compared in one check that covers row order and row count too.
    QStringList rows(const char* grid, const QStringList& keys) const
    {
        QStringList out;
        DataGrid* g = c<DataGrid>(grid);
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            for (const QString& k : keys) cells << g->cell(r, k);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList pnrs(const char* grid) const { return rows(grid, {QStringLiteral("PNR")}); }
    // Cleaning hangs on leaving the field, so the focus is first put into it and then moved to the
    // search button. Setting the text alone would not leave the field. This needs an active
    // window, which openMode() waits for.
    void leave(const char* field, const QString& text)
    {
        QLineEdit* e = c<QLineEdit>(field);
        e->setFocus();
        e->setText(text);
        c<QPushButton>("CSuchen")->setFocus();
        QApplication::processEvents();
    }
    // Opens the window, or switches the mode of the one already open, and waits until it is
    // active, because Qt delivers focus changes only within the active window.
    Frm_MutterKind& openMode(const QString& mode, const QString& pnr = QString())
    {
        Frm_MutterKind::open(mode, pnr);
        mk()->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(mk()->window())) ADD_FAILURE() << "window not active";
        return *mk();
    }
};

TEST_P(MotherChild, DisplayOfAFamily)
{
    const QStringList mother = {"M0000001|MEIER|EVA|01.02.2020|A +|Keine Antikörper-Eintragung vorhanden!"};
    // K0000001's two findings are joined without a separator. K0000003 is missing because his link
    // is inactive.
    const QStringList children = {"K0000001|W|Anti-DAnti-C", "K0000002|M|Keine verwertbare Eintragung bei den Antikörpern",
                                  "K0000004|W|Keine Antikörper-Eintragung vorhanden!"};
    const QStringList motherKeys = {"PNR", "NAME", "VORNAME", "GDAT", "BGR", "AK"};
    const QStringList childKeys = {"PNR", "GESCHLECHT", "AK"};
    // The mother, then a child: the same family, the removed link never shown.
    for (const char* who : {"M0000001", "K0000002"}) {
        SCOPED_TRACE(who);
        openMode(QStringLiteral("ANZEIGEN"), QString::fromLatin1(who));
        EXPECT_EQ(mk()->front(), "Frame4");
        EXPECT_EQ(rows("SSDBGrid3", motherKeys), mother);
        EXPECT_EQ(rows("SSDBGrid4", childKeys), children);
        // The label shows the number asked for: for K0000002 it is the child's, although the
        // mother's row is the same as before.
        EXPECT_EQ(c<QLabel>("LBL_PNR")->text(), who);
    }
    EXPECT_TRUE(platform::script::shown().isEmpty());

    // No link: the message with the number as given; the rows stay.
    openMode(QStringLiteral("ANZEIGEN"), QStringLiteral("N0000001 "));
    // With its trailing blank the number has nine characters and is still looked up, unlike the
    // nine-character N00000001 below. The message repeats the blank.
    EXPECT_EQ(prompts(), QStringList{"Die Patientennummer wurde in der MUKI-Verknüpfung nicht gefunden N0000001 "});
    EXPECT_EQ(rows("SSDBGrid3", motherKeys), mother);
    // 7 or 9 characters, or a mode in lower case: nothing runs, nothing said.
    platform::script::clearShown();
    for (const char* number : {"N000001", "N00000001"}) openMode(QStringLiteral("ANZEIGEN"), QString::fromLatin1(number));
    openMode(QStringLiteral("erfassen"));
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(mk()->front(), "Frame4");
    EXPECT_EQ(pnrs("SSDBGrid4").size(), 3);

    // A mother whose own row is inactive: her children are listed, she is not.
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'M0000001'"));
    openMode(QStringLiteral("ANZEIGEN"), QStringLiteral("K0000001"));
    // The children come from the links, which are still valid, so they are listed without the
    // mother's master row.
    EXPECT_TRUE(pnrs("SSDBGrid3").isEmpty());
    EXPECT_EQ(pnrs("SSDBGrid4"), (QStringList{"K0000001", "K0000002", "K0000004"}));
}

TEST_P(MotherChild, MenuModesAndClosingGiveTheirItemBack)
{
    menus::resetMenuService();
    auto* main = new MDIForm1;
    main->show();
    struct Case {
        const char* item;  // "" opened by a caller for the display
        const char* front;
        bool mukizu, muKiAend;  // enabled after closing
    };
    const Case cases[] = {{"mukizu", "Frame1", true, false}, {"MuKiAend", "Frame2", false, true}, {"", "Frame4", false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.front);
        for (const char* name : {"mukizu", "MuKiAend"}) {
            // Both items start each round visible and enabled, since closing in the round before
            // left at least one of them disabled.
            menus::item(QString::fromLatin1(name), main)->setVisible(true);
            menus::item(QString::fromLatin1(name), main)->setEnabled(true);
        }
        if (*k.item) menus::item(QString::fromLatin1(k.item), main)->trigger();
        else Frm_MutterKind::open(QStringLiteral("ANZEIGEN"), QStringLiteral("M0000001"));
        ASSERT_NE(mk(), nullptr);
        EXPECT_EQ(mk()->front(), k.front);
        // With both items disabled while the window is open, an item found enabled afterwards can
        // only have been enabled by the closing.
        for (const char* name : {"mukizu", "MuKiAend"}) menus::item(QString::fromLatin1(name), main)->setEnabled(false);
        qobject_cast<QMdiSubWindow*>(mk()->parentWidget())->close();
        // Closing only schedules the deletion; it has to be carried out here before mk() can be
        // expected to give null.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(mk(), nullptr);
        EXPECT_EQ(menus::item(QStringLiteral("mukizu"), main)->isEnabled(), k.mukizu);
        EXPECT_EQ(menus::item(QStringLiteral("MuKiAend"), main)->isEnabled(), k.muKiAend);
    }
    delete main;
    menus::resetMenuService();
}

TEST_P(MotherChild, NameFieldsAreCleanedOnLeaving)
{
    openMode(QStringLiteral("ERFASSEN"));
    // Letters are raised to upper case, while digits, the apostrophe and é are dropped; hyphen,
    // umlauts and ß stay. QString::toUpper() alone would turn ß into SS. In the last case the
    // leading blank goes, but the one before the dropped 2 remains.
    const std::pair<const char*, const char*> cases[] = {
        {"o'brien-2", "OBRIEN-"}, {"müller", "MÜLLER"}, {"Straße", "STRAßE"}, {"René", "REN"}, {" meier-bär 2", "MEIER-BÄR "}};
    for (const auto& [typed, cleaned] : cases)
        for (const char* field : {"Tname", "TVname", "Text1", "Text2"}) {
            leave(field, QString::fromUtf8(typed));
            EXPECT_EQ(c<QLineEdit>(field)->text(), QString::fromUtf8(cleaned)) << field << " " << typed;
        }
}

TEST_P(MotherChild, SearchCaptionsByWhatWasFound)
{
    openMode(QStringLiteral("ERFASSEN"));
    struct Case {
        const char *mother, *child;
        const char *motherCaption, *childCaption;
        int mothers, children;
    };
    const Case cases[] = {
        {"MEIER", "NOLINK", "Gefundene Mütter", "Gefundene Kinder", 5, 1},
        {"MEIER", "XYZ", "Gefundene Mütter", "Kein Kind mit diesem Namen gefunden", 5, 0},
        {"XYZ", "XYZ", "Keine Mutter mit diesem Namen gefunden", "Kein Kind mit diesem Namen gefunden", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.motherCaption);
        c<QLineEdit>("Tname")->setText(QString::fromLatin1(k.mother));
        c<QLineEdit>("Text1")->setText(QString::fromLatin1(k.child));
        c<QPushButton>("CSuchen")->click();
        EXPECT_EQ(c<DataGrid>("PatDat")->caption(), QString::fromUtf8(k.motherCaption));
        EXPECT_EQ(c<DataGrid>("SSDBGrid1")->caption(), QString::fromUtf8(k.childCaption));
        EXPECT_EQ(c<DataGrid>("PatDat")->rowCount(), k.mothers);
        EXPECT_EQ(c<DataGrid>("SSDBGrid1")->rowCount(), k.children);
    }
    // Only one surname: refused, and the grids keep the rows of the search before.
    c<QLineEdit>("Tname")->setText(QStringLiteral("MEIER"));
    // The last case left the mother grid empty. This search, with XYZ still in Text1, brings back
    // the five rows that the refused search must then leave alone.
    c<QPushButton>("CSuchen")->click();
    c<QLineEdit>("Text1")->clear();
    c<QPushButton>("CSuchen")->click();
    EXPECT_EQ(c<DataGrid>("PatDat")->caption(), "Keine Patienten mit diesen Suchkriterien vorhanden!");
    EXPECT_EQ(c<DataGrid>("PatDat")->rowCount(), 5);
    // The first name narrows; sorted by surname, then first name.
    c<QLineEdit>("TVname")->setText(QStringLiteral("E"));
    c<QLineEdit>("Text1")->setText(QStringLiteral("N"));
    c<QPushButton>("CSuchen")->click();
    // The first name matches from its beginning: "E" finds EVA, but not LEA, who has the letter
    // further on.
    EXPECT_EQ(pnrs("PatDat"), QStringList{"M0000001"});
    EXPECT_EQ(rows("SSDBGrid1", {"PNR", "SVNR", "NAME", "VORNAME", "GDAT", "BGR", "GESCHLECHT"}),
              QStringList{"N0000001|12|NOLINK|OTTO|01.02.2020|B +|M"});
}

// This screen keeps "ß" in its name fields: a mother stored as typed is found as typed, and the
// one the admission screen stored with "SS" beside her.
TEST_P(MotherChild, AMotherIsFoundByHerNameAsTypedHereWhicheverSpellingStoredIt)
{
    person(QStringLiteral("G0000001"), QStringLiteral("GROßMANN-WESSEL"), QStringLiteral("EVA"), QStringLiteral("W"), QStringLiteral("A +"));
    person(QStringLiteral("G0000002"), QStringLiteral("GROSSMANN-WESSEL"), QStringLiteral("EVA"), QStringLiteral("W"), QStringLiteral("A +"));
    openMode(QStringLiteral("ERFASSEN"));
    for (const char* typed : {"Großmann-Wessel", "Grossmann-Wessel"}) {
        SCOPED_TRACE(typed);
        leave("Tname", QString::fromUtf8(typed));
        // A child's surname is needed as well, since a search with only one surname is refused.
        // Leaving the field turns "nolink" into the stored NOLINK.
        leave("Text1", QStringLiteral("nolink"));
        c<QPushButton>("CSuchen")->click();
        QStringList mothers = pnrs("PatDat");
        // Sorted because only the set of mothers matters here, not the order in which the two
        // spellings are listed.
        mothers.sort();
        EXPECT_EQ(mothers, (QStringList{"G0000001", "G0000002"}));
    }
}

TEST_P(MotherChild, LinkingStoresOneRowAndOnlyThenReportsSuccess)
{
    // The stored key and WANNEIN contain the time of linking, so the clock is fixed to make them
    // comparable.
    clock::setForTest([] { return QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)); });
    openMode(QStringLiteral("ERFASSEN"));
    const auto search = [&](const QString& mother, const QString& first, const QString& child) {
        c<QLineEdit>("Tname")->setText(mother);
        c<QLineEdit>("TVname")->setText(first);
        c<QLineEdit>("Text1")->setText(child);
        c<QPushButton>("CSuchen")->click();
    };
    // Linking takes one marked row from each grid; this marks the first of both, so the search
    // before it must bring the wanted persons to the top.
    const auto mark = [&] {
        userClickRow(*c<DataGrid>("PatDat"), 0);
        userClickRow(*c<DataGrid>("SSDBGrid1"), 0);
    };
    // Counts only the valid links in which N0000001 is the child; he has none at the start.
    const auto links = [&] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM muki WHERE PNRKI = 'N0000001' AND AKTIV = -1"))->toInt();
    };
    search(QStringLiteral("MEIER"), QStringLiteral("EVA"), QStringLiteral("NOLINK"));
    // Without a mark in one grid nothing is written or said.
    userClickRow(*c<DataGrid>("PatDat"), 0);
    c<QPushButton>("Command1")->click();
    EXPECT_EQ(links(), 0);

    // A failing insert: no success, the names and the search's caption stay.
    mark();
    Proc::failStepForTest(QStringLiteral("Command1_Click"), 4);
    // The choice is scripted before the click, as the click itself brings up the error.
    ErrDesk::instance().scriptChoices({1});
    c<QPushButton>("Command1")->click();
    EXPECT_EQ(links(), 0);
    EXPECT_EQ(c<DataGrid>("PatDat")->caption(), "Gefundene Mütter");
    EXPECT_EQ(c<QLineEdit>("Tname")->text(), "MEIER");
    EXPECT_TRUE(c<QPushButton>("Command1")->isEnabled());

    // Linked: one row; the marks go, the rows stay.
    c<QPushButton>("Command1")->click();
    // The second click succeeded without marking again, so the marks as well as the names outlast
    // a failed insert.
    EXPECT_EQ(links(), 1);
    // INTMUKI is mother, child and time without separators: M0000001, N0000001 and
    // 2021.03.0514:07:09. The fixture's own links lack the time.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT INTMUKI || '|' || WANNEIN || '|' || WEREIN FROM muki WHERE PNRKI = 'N0000001'"))->toString(),
              "M0000001N00000012021.03.0514:07:09|2021.03.0514:07:09|12");
    EXPECT_EQ(c<DataGrid>("PatDat")->caption(), "VERKNÜPFUNG ERFOLGREICH");
    EXPECT_EQ(c<DataGrid>("SSDBGrid1")->caption(), "Gefundene Kinder");
    for (const char* f : {"Tname", "TVname", "Text1", "Text2"}) EXPECT_EQ(c<QLineEdit>(f)->text(), "") << f;
    EXPECT_EQ(c<DataGrid>("PatDat")->rowCount(), 1);
    EXPECT_EQ(c<DataGrid>("PatDat")->selectedCount(), 0);
    // The marks went with the successful link, so this click finds none and must not store a
    // second row.
    c<QPushButton>("Command1")->click();
    EXPECT_EQ(links(), 1);

    // A child has one mother, and nobody is his own mother: both refused with the duplicate-key
    // error, nothing written.
    const struct {
        const char* mother;
        const char* first;
    } refused[] = {{"MEIER", "EVA"}, {"NOLINK", ""}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.mother);
        search(QString::fromLatin1(r.mother), QString::fromLatin1(r.first), QStringLiteral("NOLINK"));
        mark();
        ErrDesk::instance().scriptChoices({1});
        // The counter already includes earlier errors, such as the forced one, so only the
        // difference counts.
        const int before = ErrDesk::instance().errorsShown();
        c<QPushButton>("Command1")->click();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1);
        EXPECT_EQ(links(), 1);
        EXPECT_NE(c<DataGrid>("PatDat")->caption(), "VERKNÜPFUNG ERFOLGREICH");
        EXPECT_TRUE(c<QPushButton>("Command1")->isEnabled());
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM muki WHERE PNRMU = PNRKI"))->toInt(), 0);

    // Her child as the mother of her mother: refused, nothing written.
    search(QStringLiteral("NOLINK"), QString(), QStringLiteral("MEIER"));
    // The child grid is sorted by first name, so of the five MEIER rows the first is EVA,
    // M0000001: exactly the mother of the marked N0000001.
    mark();
    ErrDesk::instance().scriptChoices({1});
    const int before = ErrDesk::instance().errorsShown();
    c<QPushButton>("Command1")->click();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM muki WHERE PNRKI = 'M0000001' AND PNRMU = 'N0000001'"))->toInt(), 0);
    clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)); });
}

TEST_P(MotherChild, RemovingListsTheFamilyAndDeactivatesThePair)
{
    openMode(QStringLiteral("AENDERUNG"));
    const auto search = [&](const QString& name, const QString& vorname) {
        c<QLineEdit>("Text3")->setText(name);
        c<QLineEdit>("Text4")->setText(vorname);
        c<QPushButton>("Command3")->click();
    };
    struct Case {
        const char *name, *vorname, *caption;
    };
    const Case refused[] = {
        {"MEIER", "", "SIE MÜSSEN DEN EXAKTEN FAMILIENNAMEN UND VORNAMEN EINGEBEN! - BITTE BEI DEN PATIENTENDATEN NAMEN ÜBERPRÜFEN!!!"},
        {"MEIER", "EV", "PERSON NICHT GEFUNDEN - BITTE BEI DEN PATIENTENDATEN NAMEN ÜBERPRÜFEN!!!"},
    };
    for (const Case& k : refused) {
        search(QString::fromUtf8(k.name), QString::fromUtf8(k.vorname));
        EXPECT_EQ(c<DataGrid>("SSDBGrid2")->caption(), QString::fromUtf8(k.caption));
        EXPECT_EQ(c<DataGrid>("SSDBGrid2")->rowCount(), 0);
    }
    // A child: the mother's three valid links, each repeating her cells; a second search appends.
    search(QStringLiteral("meier"), QStringLiteral("TOM"));
    // TOM leads to his mother and from her to all her valid links, so his sisters are listed too.
    // The child's surname is not among the cells compared.
    const QStringList family = {"M0000001|MEIER|EVA|K0000001|LEA|W|0 +", "M0000001|MEIER|EVA|K0000002|TOM|M|A -",
                                "M0000001|MEIER|EVA|K0000004|IDA|W|AB+"};
    const QStringList keys = {"PNR", "NAME", "VORNAME", "KPNR", "KVorname", "KGeschlecht", "KBGR"};
    EXPECT_EQ(rows("SSDBGrid2", keys), family);
    search(QStringLiteral("MEIER"), QStringLiteral("EVA"));
    // EVA is the mother herself and gives the same three rows, which are added below the first
    // three.
    EXPECT_EQ(rows("SSDBGrid2", keys), family + family);

    // Removing the second row's link: AKTIV 0, the rest of the row kept; the grid emptied.
    userClickRow(*c<DataGrid>("SSDBGrid2"), 1);
    c<QPushButton>("Command2")->click();
    EXPECT_EQ(c<DataGrid>("SSDBGrid2")->caption(), "LÖSCHUNG DER VERKNÜPFUNG ERFOLGREICH");
    EXPECT_EQ(c<DataGrid>("SSDBGrid2")->rowCount(), 0);
    EXPECT_EQ(c<QLineEdit>("Text3")->text(), "");
    // The key and both entry fields still hold the fixture's values; only AKTIV has changed, so
    // the link is kept as a record and not deleted.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT INTMUKI || '|' || WEREIN || '|' || WANNEIN || '|' || AKTIV FROM muki WHERE PNRKI = 'K0000002'"))
                  ->toString(),
              "M0000001K0000002|5|2020.01.0100:00:00|0");
    // No row marked: nothing happens.
    c<QPushButton>("Command2")->click();
    // Three links were valid at the start and one was removed. The second click had no marked row
    // and took no other.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM muki WHERE AKTIV = -1"))->toInt(), 2);

    // A child without master row; then the mother's row gone.
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'K0000004'"));
    search(QStringLiteral("MEIER"), QStringLiteral("EVA"));
    EXPECT_EQ(c<DataGrid>("SSDBGrid2")->caption(), "Patientennummer des Kindes = K0000004 NICHT GEFUNDEN!");
    // LEA and IDA are the links left, so two rows mean that the child without a valid master row
    // still gets one.
    EXPECT_EQ(c<DataGrid>("SSDBGrid2")->rowCount(), 2);
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'M0000001'"));
    // The mother can no longer be found by name, so the search goes through LEA. The count stays
    // at two, as nothing is appended once the mother's row is missing.
    search(QStringLiteral("MEIER"), QStringLiteral("LEA"));
    EXPECT_EQ(c<DataGrid>("SSDBGrid2")->caption(), "Patientennummer der Mutter = M0000001 NICHT GEFUNDEN!");
    EXPECT_EQ(c<DataGrid>("SSDBGrid2")->rowCount(), 2);
}

TEST_P(MotherChild, AMotherWithMoreThanAHundredLinksIsListedWhole)
{
    // All 105 links repeat one pair. With the three valid ones from SetUp that makes 108 rows, so
    // repeated links are neither merged nor cut off at a hundred.
    for (int i = 0; i < 105; ++i) link(QStringLiteral("M0000001"), QStringLiteral("K0000001"));
    openMode(QStringLiteral("AENDERUNG"));
    c<QLineEdit>("Text3")->setText(QStringLiteral("MEIER"));
    c<QLineEdit>("Text4")->setText(QStringLiteral("EVA"));
    c<QPushButton>("Command3")->click();
    EXPECT_EQ(c<DataGrid>("SSDBGrid2")->rowCount(), 108);
}

// GoogleTest runs TEST_P cases only for a suite that is instantiated, so the fixture has to be
// named here.
HEMORA_DB_TEST_SUITE(MotherChild);
