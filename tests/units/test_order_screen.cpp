// The unit demand screen and its manual order line: the product box and display, the opening with
// its stock count before the proposals, the default suppliers, deleting a proposal line, adding one
// by hand through the dialog, and the menu item enabled again on closing.
#include "OrderFixture.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "units/ordering/fKBedManu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <thread>

#include <csignal>
#include <sys/resource.h>

namespace hemora::test {
namespace {

QStringList gridRows(DataGrid* g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << g->row(r).cells.join(QLatin1Char('|'));
    return out;
}

class OrderScreen : public OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        if (IsSkipped()) return;
        registerOrderScreens();
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        menus::show(item(), true);
        item()->setEnabled(true);
    }
    void TearDown() override
    {
        if (main) {
            if (QWidget* s = screens::instance(QStringLiteral("fKonsBedarf"))) screens::closeWindow(s);
            delete main;
        }
        menus::resetMenuService();
        OrderTest::TearDown();
    }
    QAction* item() { return menus::item(QStringLiteral("konsbest"), main); }
    fKonsBedarf* open()
    {
        item()->trigger();
        return dynamic_cast<fKonsBedarf*>(screens::instance(QStringLiteral("fKonsBedarf")));
    }
    MDIForm1* main = nullptr;
};

TEST_P(OrderScreen, ProductBoxOffersActiveBloodProductsWithACodeAndShowsTheirData)
{
    product("XA", "X0001", 10, 3, "100", 0);                   // inactive
    product("EB", "B0001", 10, 4, "100", -1, -1);              // autologous
    product("NC", QVariant(), 10, 5, "100");                   // no code
    product("KN", "N0001", 10, 6, "100", -1, 0, QVariant(), "Plasma", 365);  // crossmatch Null
    product("KJ", "J0001", 10, 7, "100", -1, 0, -1, "Vollblut", 35);
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    QStringList entries;
    for (int i = 0; i < s->Combo1->count(); ++i) entries << s->Combo1->itemText(i);
    EXPECT_EQ(entries, (QStringList{"EK (E0001)", "TK (T0002)", "KN (N0001)", "KJ (J0001)"}));
    EXPECT_EQ(s->SSIndexTab1->currentIndex(), 2);
    EXPECT_EQ(s->SSIndexTab1->tabText(0), QStringLiteral("Bestell-Auswahl"));
    EXPECT_TRUE(s->Option1[0]->isChecked());
    EXPECT_FALSE(s->Option1[3]->isEnabled());
    struct { int index; const char* shown; } cases[] = {
        {0, "Konzentrat|42 Tage|E0001|Nein"}, {2, "Plasma|365 Tage|N0001|Nein"}, {3, "Vollblut|35 Tage|J0001|Ja"}};
    for (const auto& c : cases) {
        s->Combo1->setCurrentIndex(c.index);
        EXPECT_EQ(QStringList({s->Label1->text(), s->Label4->text(), s->Label5->text(), s->Label9->text()}).join(QLatin1Char('|')),
                  QString::fromLatin1(c.shown));
    }
    // Typed text that names no entry keeps the data shown and lists that product's stock.
    row("konsbest", {"bgrukell", "bart", "bartcode", "bestand"}, {QStringLiteral("A +"), QStringLiteral("ZZ"), QStringLiteral("Z1"), 5});
    s->Combo1->setEditText(QStringLiteral("ZZ"));
    s->Combo1_Change();
    EXPECT_EQ(s->Label1->text(), QStringLiteral("Vollblut"));
    EXPECT_EQ(gridRows(s->SSDBGrid2), QStringList{"5|ZZ|Z1|A +"});
}

TEST_P(OrderScreen, OpeningCountsTheStockBeforeProposingAndShowsTheLists)
{
    // The count an earlier opening left: ten units, long gone.
    row("konsbest", {"bgrukell", "bart", "bartcode", "bestand"}, {QStringLiteral("A +"), QStringLiteral("EK"), QStringLiteral("E0001"), 10});
    unit(QStringLiteral("1"), "EK", QStringLiteral("A +"));
    unit(QStringLiteral("2"), "EK", QStringLiteral("A +"));
    minimum("EK", "A +", 5);
    request(QStringLiteral("0 -ccddee"), QVariant(), 2, "TK");  // no TK unit in stock
    row("inst", {"INSTNR", "INSTNAME", "ORT", "STRASSE", "Aktiv", "pos"},
        {QStringLiteral(" 400 "), QStringLiteral(" Blutbank Ost "), QStringLiteral(" Linz "), QVariant(), -1, 0});
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(proposals(), (QStringList{"0 -|ccddee||TK|T0002|2| 2|01.04.2026", "A +|||EK|E0001|3| 3|01.04.2026"}));
    EXPECT_EQ(stock(), QStringList{"A +|EK|E0001|2"});
    EXPECT_EQ(gridRows(s->SSDBGrid2), QStringList{"2|EK|E0001|A +"});
    EXPECT_EQ(gridRows(s->SSDBGrid1), QStringList{" 3|EK|A +||| 3|01.04.2026"});
    EXPECT_EQ(gridRows(s->SSDBGrid3), (QStringList{" 3|EK|A +||| 3|01.04.2026", " 2|TK|0 -|ccddee|| 2|01.04.2026"}));
    QStringList products = gridRows(s->SSDBGrid5);
    products.sort();
    EXPECT_EQ(products, (QStringList{"EK", "TK"}));
    // Suppliers trimmed and by position, a Null as one blank, the inactive one missing.
    EXPECT_EQ(gridRows(s->SSDBGrid4), (QStringList{"400|Blutbank Ost|Linz| |", "100|Blutspende Nord| | |", "200|Blutspende Süd| | |"}));
    // Every product with proposal lines has its default supplier, also the one out of stock.
    EXPECT_EQ(rows(QStringLiteral("SELECT InstNr, bart FROM bestinst")), (QStringList{"100|EK", "200|TK"}));
}

TEST_P(OrderScreen, DeletingAProposalLineAsksAndTakesOnlyThatGroupsPlainLines)
{
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    line("A +", "", "", "EK", 4);
    row("BestErf", {"bgr", "bart", "menge", "aktiv"}, {QStringLiteral("A +"), QStringLiteral("EK"), 1, -1});  // Null formula and Kell
    line("A +", "CcD.ee", "-", "EK", 2);
    line("A -", "", "", "EK", 3);
    line("A +", "", "", "TK", 5);
    // No row selected: nothing asked, nothing deleted, the lists show the table.
    s->Command2->click();
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    ASSERT_EQ(s->SSDBGrid3->rowCount(), 5);
    const int plain = gridRows(s->SSDBGrid3).indexOf(QStringLiteral(" 4|EK|A +||| 2|01.04.2026"));
    ASSERT_GE(plain, 0) << gridRows(s->SSDBGrid3).join(QLatin1Char('\n')).toStdString();
    s->SSIndexTab1->setCurrentIndex(1);
    userClickRow(*s->SSDBGrid3, plain);
    platform::script::answer(platform::vbNo);
    s->Command2->click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Sind Sie sicher das Sie diese Bestellung löschen wollen?"});
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbQuestion + platform::vbYesNo);
    EXPECT_EQ(count(QStringLiteral("besterf")), 5);
    const int again = gridRows(s->SSDBGrid3).indexOf(QStringLiteral(" 4|EK|A +||| 2|01.04.2026"));
    userClickRow(*s->SSDBGrid3, again);
    platform::script::answer(platform::vbYes);
    s->Command2->click();
    EXPECT_EQ(proposals(), (QStringList{"A +|CcD.ee|-|EK|E0001|2| 2|01.04.2026", "A +|||TK|E0001|5| 2|01.04.2026",
                                        "A -|||EK|E0001|3| 2|01.04.2026"}));
    EXPECT_EQ(s->SSDBGrid3->rowCount(), 3);
}

TEST_P(OrderScreen, ProductOrderedWithQuantityZeroRemovesTheLineFromTableAndLists)
{
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    line("A +", "", "", "EK", 4);
    line("B +", "", "", "TK", 1);
    s->Command2->click();  // the lists show the lines
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<fKBedManu*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Bestellung hinzufügen"));
        EXPECT_EQ(d->Combo1->currentText(), QStringLiteral("EK"));
        EXPECT_EQ(d->Label1->text(), QStringLiteral("4"));
        d->bm->setText(QStringLiteral("0"));
        d->Command1->click();
    });
    s->Command1->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(proposals(), QStringList{"B +|||TK|E0001|1| 2|01.04.2026"});
    EXPECT_EQ(gridRows(s->SSDBGrid1), QStringList{" 1|TK|B +||| 2|01.04.2026"});  // all active lines after the dialog
    EXPECT_EQ(gridRows(s->SSDBGrid3), QStringList{" 1|TK|B +||| 2|01.04.2026"});
}

TEST_P(OrderScreen, ClosingEnablesTheMenuItem)
{
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    EXPECT_FALSE(item()->isEnabled());
    ASSERT_TRUE(screens::instance(QStringLiteral("fKonsBedarf")));
    screens::closeWindow(s);
    QApplication::processEvents();
    EXPECT_FALSE(screens::instance(QStringLiteral("fKonsBedarf")));
    EXPECT_TRUE(item()->isEnabled());
}

// ---- the release ----

class OrderRelease : public OrderScreen {
protected:
    void SetUp() override
    {
        OrderScreen::SetUp();
        if (IsSkipped()) return;
        db().execute(QStringLiteral("UPDATE blutart SET instnr = '02' WHERE blutart = 'EK'"));
        db().execute(QStringLiteral("UPDATE blutart SET instnr = '01' WHERE blutart = 'TK'"));
        request(QStringLiteral("A +"), QVariant(), 2, "EK");
        request(QStringLiteral("0 -ccddee"), QStringLiteral("-"), 1, "EK");
        request(QStringLiteral("B +"), QVariant(), 3, "TK");
    }
    void header(int bnr, int gesendet)
    {
        row("b_header", {"bnr", "instnr", "status", "gesendet", "aktiv"}, {bnr, QStringLiteral("09"), QStringLiteral("BES"), gesendet, -1});
    }
    QStringList headers() { return rows(QStringLiteral("SELECT bnr, instnr, status, gesendet FROM b_header")); }
    QStringList positions() { return rows(QStringLiteral("SELECT bnr, posnr, bgr, blutart, rhform, kell, anz, erhalten, status FROM b_pos")); }
    // The send folder, the user and the one address row that the EDI file's header records read.
    void ediSite(const QTemporaryDir& folder)
    {
        gEdiSendPath = folder.path() + QLatin1Char('/');
        gEdiFieldSep = QStringLiteral("\t");
        gUserCode = QStringLiteral("12");
        row("pcode", {"CODE", "NAME", "aktiv"}, {12, QStringLiteral("HUBER"), -1});
        row("edibest_adresse", {"instname"}, {QStringLiteral("Spital")});
    }
    void send(fKonsBedarf* s, int option)
    {
        s->Option1[static_cast<size_t>(option)]->setChecked(true);
        s->senden->click();
        QApplication::processEvents();
    }
};

TEST_P(OrderRelease, OrdersPerSupplierNumberedAfterTheHighestAndTheFormCloses)
{
    header(41, -1);
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    const QStringList before = proposals();
    send(s, 2);  // "FAX": orders created, nothing sent
    EXPECT_EQ(headers(), (QStringList{"41|09|BES|-1", "42|01|BES|0", "43|02|BES|0"}));
    EXPECT_EQ(positions(), (QStringList{"42|1|B +|TK|||3|0|BES", "43|1|0 -|EK|ccddee|-|1|0|BES", "43|2|A +|EK|||2|0|BES"}));
    EXPECT_EQ(proposals(), before);
    EXPECT_TRUE(printers_->jobs().empty());
    EXPECT_FALSE(screens::instance(QStringLiteral("fKonsBedarf")));
    EXPECT_TRUE(item()->isEnabled());
}

TEST_P(OrderRelease, AnEmptyOrderListDoesNothingAndTheFirstOrderIsOne)
{
    db().execute(QStringLiteral("DELETE FROM Patkr_a"));
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    send(s, 0);
    EXPECT_TRUE(headers().isEmpty());
    EXPECT_TRUE(printers_->jobs().empty());
    EXPECT_TRUE(screens::instance(QStringLiteral("fKonsBedarf")));
    screens::closeWindow(s);
    request(QStringLiteral("A +"), QVariant(), 2, "EK");
    s = open();
    send(s, 4);  // "E-Mail"
    EXPECT_EQ(headers(), QStringList{"1|02|BES|0"});
}

TEST_P(OrderRelease, TheLetterMarksSentExactlyTheOrdersItPrinted)
{
    header(5, 0);   // an earlier release's unsent order: on this letter too
    header(6, -1);
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    send(s, 0);
    ASSERT_EQ(printers_->jobs().size(), 1u);
    // The letter lists the unsent orders with their positions, the sent one not.
    const QString letter = printedText(0);
    for (const char* order : {"Bestellung Nr. 5", "Bestellung Nr. 7", "Bestellung Nr. 8"}) EXPECT_TRUE(letter.contains(QString::fromLatin1(order))) << order;
    EXPECT_FALSE(letter.contains(QStringLiteral("Bestellung Nr. 6")));
    EXPECT_TRUE(letter.contains(QStringLiteral("1\nTK\nT0002\nB +")));
    EXPECT_EQ(headers(), (QStringList{"5|09|BES|-1", "6|09|BES|-1", "7|01|BES|-1", "8|02|BES|-1"}));
    // A letter that failed marks nothing, also when the user went on.
    header(9, 0);
    gReportPath = QStringLiteral("/nonexistent/");
    ErrDesk::instance().scriptChoices({1, 1, 1});
    EXPECT_NE(Proc::outcomeOf([&] { fKonsBedarf::bestBRIEF(QString(), db()); }), Proc::Completed);
    EXPECT_TRUE(headers().contains(QStringLiteral("9|09|BES|0")));
}

TEST_P(OrderRelease, NoOrderNumberTwiceAndNoneBeyondSixteenBits)
{
    fKonsBedarf::fill_form(db());
    fKonsBedarf::assignDefaultSuppliers(db());
    std::thread other([&] {
        db::Database second = openAnother();
        fKonsBedarf::temp2best(second);
    });
    fKonsBedarf::temp2best(db());
    other.join();
    EXPECT_EQ(rows(QStringLiteral("SELECT bnr, instnr FROM b_header")), (QStringList{"1|01", "2|02", "3|01", "4|02"}));
    EXPECT_EQ(count(QStringLiteral("b_pos")), 6);
    db().execute(QStringLiteral("DELETE FROM b_pos"));
    db().execute(QStringLiteral("DELETE FROM b_header"));
    header(32766, -1);
    ErrDesk::instance().scriptChoices({2});
    EXPECT_EQ(Proc::outcomeOf([&] { fKonsBedarf::temp2best(db()); }), Proc::LeftAfterError);
    EXPECT_EQ(headers(), QStringList{"32766|09|BES|-1"});
    EXPECT_EQ(count(QStringLiteral("b_pos")), 0);
}

// The release orders the lines the user reviewed, once: a line deleted here and brought back by
// another workstation's opening, or lines another workstation ordered meanwhile, order nothing; the
// form says so, shows the lines as they stand and stays open for the next look.
TEST_P(OrderRelease, AReleaseOrdersOnlyTheListShownAndOnlyOnce)
{
    const QString changed = QStringLiteral("Die Bestellvorschläge wurden inzwischen an einem anderen Arbeitsplatz geändert oder bestellt.");
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    const int tk = static_cast<int>(gridRows(s->SSDBGrid3).indexOf(QStringLiteral(" 3|TK|B +||| 2|01.04.2026")));
    ASSERT_GE(tk, 0) << gridRows(s->SSDBGrid3).join(QLatin1Char('\n')).toStdString();
    s->SSIndexTab1->setCurrentIndex(1);
    userClickRow(*s->SSDBGrid3, tk);
    platform::script::answer(platform::vbYes);
    s->Command2->click();
    ASSERT_FALSE(gridRows(s->SSDBGrid3).contains(QStringLiteral(" 3|TK|B +||| 2|01.04.2026")));
    // Another workstation opens the demand screen: its rebuild brings the TK line back.
    {
        db::Database other = openAnother();
        fKonsBedarf::fill_form(other);
        fKonsBedarf::assignDefaultSuppliers(other);
    }
    platform::script::clearShown();
    send(s, 2);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{changed});
    EXPECT_TRUE(headers().isEmpty());
    ASSERT_EQ(screens::instance(QStringLiteral("fKonsBedarf")), s);
    EXPECT_TRUE(gridRows(s->SSDBGrid3).contains(QStringLiteral(" 3|TK|B +||| 2|01.04.2026")));
    // Another workstation releases the same lines: this release, on the list it shows, orders none.
    {
        db::Database other = openAnother();
        fKonsBedarf::temp2best(other);
    }
    const QStringList ordered = headers();
    ASSERT_EQ(ordered.size(), 2);
    platform::script::clearShown();
    send(s, 2);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{changed});
    EXPECT_EQ(headers(), ordered);
    ASSERT_EQ(screens::instance(QStringLiteral("fKonsBedarf")), s);
    // The refilled list is released.
    send(s, 2);
    EXPECT_EQ(headers().size(), 4);
    EXPECT_FALSE(screens::instance(QStringLiteral("fKonsBedarf")));
}

// Lines of a product without a supplier are named before the release, on the list shown: No
// orders nothing and leaves the form open, Yes orders the others.
TEST_P(OrderRelease, LinesWithoutSupplierAreNamedBeforeTheRelease)
{
    db().execute(QStringLiteral("UPDATE blutart SET instnr = NULL WHERE blutart = 'TK'"));
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    const QString question = QStringLiteral("Die Bestellvorschläge für TK werden nicht bestellt, da kein Lieferant eingetragen ist. "
                                            "Die übrigen Vorschläge trotzdem bestellen?");
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    send(s, 2);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{question});
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbQuestion + platform::vbYesNo + platform::vbDefaultButton2);
    EXPECT_TRUE(headers().isEmpty());
    ASSERT_EQ(screens::instance(QStringLiteral("fKonsBedarf")), s);
    platform::script::answer(platform::vbYes);
    send(s, 2);
    EXPECT_EQ(headers(), QStringList{"1|02|BES|0"});
    EXPECT_FALSE(screens::instance(QStringLiteral("fKonsBedarf")));
}

// The EDI order file, byte for byte: a new file with its header records, an open file appended
// to, the code matching, and a failed write that leaves the orders unsent.
TEST_P(OrderRelease, EdiFileCarriesTheUnsentOrdersAndMarksExactlyThoseWhenWritten)
{
    QTemporaryDir send;
    gEdiSendPath = send.path() + QLatin1Char('/');
    gEdiFieldSep = QStringLiteral("\t");
    gUserCode = QStringLiteral("12");
    row("pcode", {"CODE", "NAME", "VORNAME", "aktiv"}, {12, QStringLiteral("HUBER"), QStringLiteral("Eva"), -1});
    row("edibest_adresse", {"instname", "strasse", "plz", "ort", "ctrcode", "instnr", "lainstname", "rpinstname", "rtinstname", "tname", "tincoterm"},
        {QStringLiteral("Spital"), QStringLiteral("Weg 1"), QStringLiteral("4020"), QStringLiteral("Linz"), QStringLiteral("AT"), QStringLiteral("77"),
         QStringLiteral("LA"), QStringLiteral("RP"), QStringLiteral("RT"), QStringLiteral("Trans"), QStringLiteral("FCA")});
    row("edibest_bgrcode", {"bgr", "ab0d2"}, {QStringLiteral("A +"), QStringLiteral("A1")});
    row("edibest_bgrcode", {"bgr", "ab0d2"}, {QStringLiteral("A +"), QStringLiteral("A2")});
    row("edibest_bgrcode", {"bgr", "ab0d2"}, {QStringLiteral("0 -"), QStringLiteral("O6")});
    row("edibest_rhkellcode", {"rhc", "rhe", "kell", "abod3"}, {QStringLiteral("Cc"), QStringLiteral("ee"), QStringLiteral("-"), QStringLiteral("K1")});
    row("edibest_rhkellcode", {"rhc", "rhe", "kell", "abod3"}, {QVariant(), QVariant(), QVariant(), QStringLiteral("N0")});
    const auto pos = [&](int bnr, int posnr, const char* bgr, const QVariant& rh, const QVariant& kell, int anz, const char* dringl, const char* bart) {
        row("b_pos", {"bnr", "posnr", "bgr", "rhform", "kell", "anz", "erhalten", "dringl", "blutart", "status", "aktiv"},
            {bnr, posnr, QString::fromLatin1(bgr), rh, kell, anz, 0, QString::fromLatin1(dringl), QString::fromLatin1(bart), QStringLiteral("BES"), -1});
    };
    header(3, 0);
    pos(3, 1, "A +", QStringLiteral("CcD.ee"), QStringLiteral("-"), 2, " 2", "EK");
    pos(3, 2, "0 -", QVariant(), QVariant(), 10, " 3", "TK");
    header(4, -1);
    pos(4, 1, "A +", QVariant(), QVariant(), 9, " 2", "EK");
    header(5, 0);
    pos(5, 1, "B +", QStringLiteral("ccddee"), QStringLiteral("+"), 1, " 1", "EK");
    const auto rec = [](QStringList f) { return f.join(QLatin1Char('\t')) + QStringLiteral("\r\n"); };
    const auto wb01 = [&](const char* bnr, const char* posnr, const char* anz, QStringList codes, const char* code, const char* prio) {
        QStringList f{QStringLiteral("WB01"), QString::fromLatin1(bnr), QString::fromLatin1(posnr), QString(), QString::fromLatin1(anz)};
        f << codes << QString() << QString() << QString() << QString() << QString::fromLatin1(code) << QStringLiteral("Konzentrat");
        for (int i = 0; i < 25; ++i) f << QString();
        return rec(f << QString::fromLatin1(prio));
    };
    const QString stamp = QStringLiteral("2026.03.3110:15:00");
    const QStringList person{QStringLiteral("HUBER"), QStringLiteral("Eva"), QString(), QStringLiteral("12"), stamp};
    QString expected = rec(QStringList{"WB00"} + person + QStringList{"Spital", "", "", "Weg 1", "4020", "Linz", "", "", "", "", "", "AT", "", "77", "", "", ""}) +
                       rec(QStringList{"WB04"} + person + QStringList{"LA", "", "", "", "", "", "", "", "", "", "", "AT", "", "77", "", "", ""}) +
                       rec(QStringList{"WB07"} + person + QStringList{"", "RP", "", "", "", "", "", "", "", "", "", "", "AT", "", "", "", "", ""}) +
                       rec(QStringList{"WB10", "Trans", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "FCA"}) +
                       rec(QStringList{"WB06"} + person + QStringList{"", "RT", "", "", "", "", "", "", "", "", "", "", "AT", "", "", "", "", ""}) +
                       wb01("3", "1", "2", {"A1K1", "A1", "K1"}, "E0001", "2") + wb01("3", "2", "10", {"O6N0", "O6", "N0"}, "T0002", "3") +
                       wb01("5", "1", "1", {"?", "?", "?"}, "E0001", "1") + QStringLiteral("\r\n");
    const auto fileText = [&](const QString& name) {
        QFile f(send.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<none>");
    };
    fKonsBedarf::bestEDI(db());
    EXPECT_EQ(fileText(QStringLiteral("B0000001.edi")), expected);
    EXPECT_EQ(rows(QStringLiteral("SELECT nr, art, datei, gesendet FROM edidatei")), QStringList{"1|BEST|B0000001|0"});
    EXPECT_EQ(rows(QStringLiteral("SELECT bnr, gesendet FROM b_header")), (QStringList{"3|-1", "4|-1", "5|-1"}));
    // The open file gets the next batch only: no header records, no new number.
    header(6, 0);
    pos(6, 1, "A +", QStringLiteral("CcD.ee"), QStringLiteral("-"), 4, " 2", "EK");
    fKonsBedarf::bestEDI(db());
    expected += wb01("6", "1", "4", {"A1K1", "A1", "K1"}, "E0001", "2") + QStringLiteral("\r\n");
    EXPECT_EQ(fileText(QStringLiteral("B0000001.edi")), expected);
    EXPECT_EQ(count(QStringLiteral("edidatei")), 1);
    // A send folder that is not there: the error, and the order stays unsent for the next release.
    db().execute(QStringLiteral("UPDATE edidatei SET gesendet = -1"));
    header(7, 0);
    pos(7, 1, "A +", QStringLiteral("CcD.ee"), QStringLiteral("-"), 1, " 2", "EK");
    gEdiSendPath = send.path() + QStringLiteral("/missing/");
    ErrDesk::instance().scriptChoices({2});
    EXPECT_EQ(Proc::outcomeOf([&] { fKonsBedarf::bestEDI(db()); }), Proc::LeftAfterError);
    EXPECT_TRUE(rows(QStringLiteral("SELECT bnr, gesendet FROM b_header")).contains(QStringLiteral("7|0")));
    EXPECT_EQ(count(QStringLiteral("edidatei")), 1);
    // A send path without its closing separator: the file lands beside, named after the folder.
    gEdiSendPath = send.path() + QStringLiteral("/out");
    fKonsBedarf::bestEDI(db());
    EXPECT_TRUE(QFile::exists(send.filePath(QStringLiteral("outB0000002.edi"))));
    EXPECT_TRUE(rows(QStringLiteral("SELECT bnr, gesendet FROM b_header")).contains(QStringLiteral("7|-1")));
    // No unsent order: the open file gets the empty line only, and no order is touched.
    const qint64 before = QFileInfo(send.filePath(QStringLiteral("outB0000002.edi"))).size();
    const QStringList marks = rows(QStringLiteral("SELECT bnr, gesendet FROM b_header"));
    fKonsBedarf::bestEDI(db());
    EXPECT_EQ(QFileInfo(send.filePath(QStringLiteral("outB0000002.edi"))).size(), before + 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT bnr, gesendet FROM b_header")), marks);
    gEdiSendPath.clear();
}

// A release whose rename went in but whose commit did not (a failed commit rerun, a stop between
// the two) left its orders' lines in the file and the orders unsent: the next try marks them and
// writes only what the file does not hold yet, on the open file and on a new one alike, and also
// when the transfer has shipped that file meanwhile.
TEST_P(OrderRelease, OrdersTheFileHoldsFromAnUndoneTryAreMarkedNotWrittenAgain)
{
    QTemporaryDir folder;
    ediSite(folder);
    const auto pos = [&](int bnr) {
        row("b_pos", {"bnr", "posnr", "bgr", "anz", "erhalten", "dringl", "blutart", "status", "aktiv"},
            {bnr, 1, QStringLiteral("A +"), bnr, 0, QStringLiteral(" 1"), QStringLiteral("EK"), QStringLiteral("BES"), -1});
    };
    const auto file = [&] {
        QFile f(folder.filePath(QStringLiteral("B0000001.edi")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    for (const bool newFile : {true, false}) {
        SCOPED_TRACE(newFile);
        db().execute(QStringLiteral("DELETE FROM b_pos"));
        db().execute(QStringLiteral("DELETE FROM b_header"));
        db().execute(QStringLiteral("DELETE FROM edidatei"));
        QFile::remove(folder.filePath(QStringLiteral("B0000001.edi")));
        QFile::remove(folder.filePath(QStringLiteral("B0000002.edi")));
        if (!newFile) {
            header(2, 0);
            pos(2);
            fKonsBedarf::bestEDI(db());
        }
        header(3, 0);
        pos(3);
        fKonsBedarf::bestEDI(db());
        const QByteArray placed = file();
        ASSERT_EQ(placed.count("WB01\t3\t"), 1);
        // What the undone commit takes back: the marks, and a new file's registration.
        db().execute(QStringLiteral("UPDATE b_header SET gesendet = 0 WHERE bnr = 3"));
        if (newFile) db().execute(QStringLiteral("DELETE FROM edidatei"));
        header(4, 0);
        pos(4);
        fKonsBedarf::bestEDI(db());
        const QByteArray now = file();
        EXPECT_EQ(now.count("WB01\t3\t"), 1);
        EXPECT_EQ(now.count("WB01\t4\t"), 1);
        EXPECT_EQ(now.count("WB00\t"), 1);
        if (!newFile) {
            EXPECT_TRUE(now.startsWith(placed)) << now.toStdString();
        }
        EXPECT_TRUE(now.endsWith("\r\n\r\n"));
        EXPECT_EQ(rows(QStringLiteral("SELECT bnr, gesendet FROM b_header WHERE gesendet = 0")), QStringList{});
        EXPECT_EQ(rows(QStringLiteral("SELECT nr, gesendet FROM edidatei")), QStringList{"1|0"});
        // Found whole by the next try, nothing is added, not even its empty line.
        db().execute(QStringLiteral("UPDATE b_header SET gesendet = 0 WHERE bnr = 4"));
        fKonsBedarf::bestEDI(db());
        EXPECT_EQ(file(), now);
        EXPECT_EQ(rows(QStringLiteral("SELECT bnr FROM b_header WHERE gesendet = 0")), QStringList{});
        // The transfer ships the file before the next release: order 4, left unsent by its undone
        // try, goes into no second file; the new file holds only the new order 5.
        db().execute(QStringLiteral("UPDATE b_header SET gesendet = 0 WHERE bnr = 4"));
        db().execute(QStringLiteral("UPDATE edidatei SET gesendet = -1"));
        header(5, 0);
        pos(5);
        fKonsBedarf::bestEDI(db());
        QFile second(folder.filePath(QStringLiteral("B0000002.edi")));
        ASSERT_TRUE(second.open(QIODevice::ReadOnly));
        const QByteArray next = second.readAll();
        EXPECT_EQ(next.count("WB01\t4\t"), 0);
        EXPECT_EQ(next.count("WB01\t5\t"), 1);
        EXPECT_EQ(file(), now);
        EXPECT_EQ(rows(QStringLiteral("SELECT bnr FROM b_header WHERE gesendet = 0")), QStringList{});
    }
    gEdiSendPath.clear();
}

// A write cut off midway (here the file size limit of the process) leaves the file the transfer
// collects as it was, no part of the batch in it, nothing beside it, and the orders unsent.
TEST_P(OrderRelease, ACutOffEdiWriteLeavesTheCollectedFileWhole)
{
    QTemporaryDir send;
    gEdiSendPath = send.path() + QLatin1Char('/');
    const QByteArray old = QByteArray(8 << 20, 'x') + "\r\n";
    {
        QFile f(send.filePath(QStringLiteral("B0000009.edi")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    row("edidatei", {"nr", "art", "datei", "gesendet"}, {9, QStringLiteral("BEST"), QStringLiteral("B0000009"), 0});
    header(3, 0);
    row("b_pos", {"bnr", "posnr", "bgr", "anz", "erhalten", "dringl", "blutart", "status", "aktiv"},
        {3, 1, QStringLiteral("A +"), 2, 0, QStringLiteral(" 1"), QStringLiteral("EK"), QStringLiteral("BES"), -1});
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit cut = saved;
    cut.rlim_cur = old.size() + 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    ErrDesk::instance().scriptChoices({2});
    const Proc::Outcome outcome = Proc::outcomeOf([&] { fKonsBedarf::bestEDI(db()); });
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(outcome, Proc::LeftAfterError);
    QFile f(send.filePath(QStringLiteral("B0000009.edi")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == old);
    EXPECT_EQ(QDir(send.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"B0000009.edi"});
    EXPECT_EQ(rows(QStringLiteral("SELECT bnr, gesendet FROM b_header")), QStringList{"3|0"});
    gEdiSendPath.clear();
}

TEST_P(OrderRelease, ReleaseByEdiWritesTheFileAndClosesTheForm)
{
    QTemporaryDir folder;
    ediSite(folder);
    fKonsBedarf* s = open();
    ASSERT_TRUE(s);
    send(s, 1);
    EXPECT_EQ(headers(), (QStringList{"1|01|BES|-1", "2|02|BES|-1"}));
    QFile f(folder.filePath(QStringLiteral("B0000001.edi")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("WB01\t"), 3);
    EXPECT_FALSE(screens::instance(QStringLiteral("fKonsBedarf")));
    gEdiSendPath.clear();
}

// A header another workstation writes while the letter prints is not on what was read before the
// print: it stays unsent for the next letter.
TEST_P(OrderRelease, AnOrderWrittenWhileTheLetterPrintsStaysUnsent)
{
    class InsertingPrinters : public reports::RecordingPrinters {
    public:
        using reports::RecordingPrinters::RecordingPrinters;
        std::function<void()> during;
        void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
        {
            if (during) during();
            reports::RecordingPrinters::print(released, report, printer, paperSource, copies);
        }
    };
    auto printers = std::make_shared<InsertingPrinters>(QList<reports::InstalledPrinter>{{QStringLiteral("P1"), QStringLiteral("drv"), QStringLiteral("LPT1")}});
    header(5, 0);
    row("b_pos", {"bnr", "posnr", "bgr", "blutart", "anz", "erhalten", "status", "aktiv"},
        {5, 1, QStringLiteral("A +"), QStringLiteral("EK"), 1, 0, QStringLiteral("BES"), -1});
    db::Database second = openAnother();
    printers->during = [&] {
        second.execute(QStringLiteral("INSERT INTO b_header (bnr, instnr, status, gesendet, aktiv) VALUES (6, '09', 'BES', 0, -1)"));
    };
    reports::setPrinterSystem(printers);
    EXPECT_EQ(Proc::outcomeOf([&] { fKonsBedarf::bestBRIEF(QString(), db()); }), Proc::Completed);
    reports::setPrinterSystem(printers_);
    ASSERT_EQ(printers->jobs().size(), 1u);
    EXPECT_EQ(headers(), (QStringList{"5|09|BES|-1", "6|09|BES|0"}));
}

// Two workstations releasing by EDI at the same moment: one file number, the header records once,
// and every order's positions in the file exactly once and marked sent.
TEST_P(OrderRelease, TwoEdiReleasesAtOnceShareTheOpenFileWithoutMixingTheirBatches)
{
    QTemporaryDir send;
    ediSite(send);
    fKonsBedarf::fill_form(db());
    fKonsBedarf::assignDefaultSuppliers(db());
    std::atomic<bool> failed{false};
    std::thread other([&] {
        db::Database second = openAnother();
        for (int round = 0; round < 3; ++round)
            if (Proc::outcomeOf([&] { fKonsBedarf::temp2best(second); }) != Proc::Completed ||
                Proc::outcomeOf([&] { fKonsBedarf::bestEDI(second); }) != Proc::Completed)
                failed = true;
    });
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Proc::outcomeOf([&] { fKonsBedarf::temp2best(db()); }), Proc::Completed);
        EXPECT_EQ(Proc::outcomeOf([&] { fKonsBedarf::bestEDI(db()); }), Proc::Completed);
    }
    other.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(rows(QStringLiteral("SELECT nr, datei FROM edidatei")), QStringList{"1|B0000001"});
    QFile f(send.filePath(QStringLiteral("B0000001.edi")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = f.readAll().split('\n');
    QStringList tags, positions;
    for (const QByteArray& r : records) {
        const QList<QByteArray> fields = r.split('\t');
        tags << QString::fromLatin1(fields.at(0).trimmed());
        if (fields.at(0) == "WB01") positions << QString::fromLatin1(fields.at(1) + '/' + fields.at(2));
    }
    // The header records once at the head, then six batches each ended by its empty line.
    EXPECT_EQ(tags.mid(0, 5), (QStringList{"WB00", "WB04", "WB07", "WB10", "WB06"}));
    EXPECT_EQ(tags.count(QStringLiteral("WB00")), 1);
    EXPECT_EQ(tags.count(QString()), 6 + 1);  // and the split after the last CR LF
    // Each release wrote its two orders of three lines; each position once, every order sent.
    EXPECT_EQ(positions.size(), 18);
    EXPECT_EQ(QSet<QString>(positions.begin(), positions.end()).size(), 18);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM b_header WHERE gesendet = -1")), QStringList{"12"});
    // Positions of one order stand together: a batch never runs through another's.
    QStringList orders;
    for (const QString& p : positions)
        if (orders.isEmpty() || orders.last() != p.section(QLatin1Char('/'), 0, 0)) orders << p.section(QLatin1Char('/'), 0, 0);
    EXPECT_EQ(orders.size(), 12) << orders.join(QLatin1Char(',')).toStdString();
    gEdiSendPath.clear();
}

// A value is written as it stands: a TAB inside a product name goes into the file unchanged.
TEST_P(OrderRelease, EdiValuesAreWrittenAsTheyStand)
{
    QTemporaryDir send;
    ediSite(send);
    row("edidatei", {"INTedi", "nr", "art", "datei", "gesendet", "quit"}, {QStringLiteral(" 7x"), 7, QStringLiteral("BEST"), QStringLiteral("B0000007"), 0, 0});
    db().execute(QStringLiteral("UPDATE blutart SET BEZEICHNUN = ? WHERE blutart = 'TK'"), {QStringLiteral("Thrombo\tKonz")});
    header(9, 0);
    row("b_pos", {"bnr", "posnr", "bgr", "blutart", "anz", "erhalten", "dringl", "status", "aktiv"},
        {9, 1, QStringLiteral("B +"), QStringLiteral("TK"), 12, 0, QStringLiteral(" 1"), QStringLiteral("BES"), -1});
    fKonsBedarf::bestEDI(db());
    QFile f(send.filePath(QStringLiteral("B0000007.edi")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList wb01{QStringLiteral("WB01"), QStringLiteral("9"), QStringLiteral("1"), QString(), QStringLiteral("12"), QStringLiteral("?"),
                     QStringLiteral("?"), QStringLiteral("?"), QString(), QString(), QString(), QString(), QStringLiteral("T0002"),
                     QStringLiteral("Thrombo\tKonz")};
    for (int i = 0; i < 25; ++i) wb01 << QString();
    wb01 << QStringLiteral("1");
    EXPECT_EQ(QString::fromLatin1(f.readAll()), wb01.join(QLatin1Char('\t')) + QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(count(QStringLiteral("edidatei")), 1);
    gEdiSendPath.clear();
}

HEMORA_DB_TEST_SUITE(OrderRelease);

// ---- the manual order line ----

class ManualLine : public OrderTest {
protected:
    std::unique_ptr<fKBedManu> dialog(const char* product = "EK")
    {
        auto d = std::make_unique<fKBedManu>();
        d->Combo1->setCurrentIndex(d->Combo1->findText(QString::fromLatin1(product)));
        d->show();
        return d;
    }
    // The user tabs on from the box to the dialog's next control.
    static void leave(QWidget* w)
    {
        QApplication::setActiveWindow(w->window());
        w->setFocus(Qt::OtherFocusReason);
        QWidget* next = w->nextInFocusChain();
        while (next != w && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        next->setFocus(Qt::TabFocusReason);
    }
    static QString shown(fKBedManu& d)
    {
        return QStringList({d.Label6->text(), d.Label1->text(), d.Text3->text(), d.Text2->text(), QString::number(d.prio->value())})
            .join(QLatin1Char('|'));
    }
};

TEST_P(ManualLine, GroupFormulaAndKellMakeTheKeyAndTheInsertedLine)
{
    product("K5", "K0005", 5, 3, "100");
    {
        auto d = dialog();
        EXPECT_TRUE(d->optBgr[0]->isChecked());
        EXPECT_EQ(shown(*d), QStringLiteral("A +|0|2|01.04.2026|2"));
        EXPECT_FALSE(d->Frame4->isVisibleTo(d.get()));
        d->optBgr[2]->click();
        d->Text1->setText(QStringLiteral("CcD.ee"));
        leave(d->Text1);
        d->Check1->click();
        EXPECT_EQ(d->Label6->text(), QStringLiteral("0 +CcD.ee-"));
        d->Check2->click();
        EXPECT_FALSE(d->Check1->isChecked());
        EXPECT_EQ(d->Label6->text(), QStringLiteral("0 +CcD.ee+"));
        d->Check1->click();
        EXPECT_FALSE(d->Check2->isChecked());
        d->bm->setText(QStringLiteral("3"));
        d->Command1->click();
    }
    EXPECT_EQ(proposals(), QStringList{"0 +|CcD.ee|-|EK|E0001|3| 2|01.04.2026"});
    // Formula checks: "A -" gets "dd" silently, "A +" a warning and "D.".
    {
        auto d = dialog();
        d->optBgr[4]->click();
        d->Text1->setText(QStringLiteral("CcDDee"));
        leave(d->Text1);
        EXPECT_EQ(d->Text1->text(), QStringLiteral("Ccddee"));
        EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
        d->Text1->clear();
        d->optBgr[0]->click();
        d->Text1->setText(QStringLiteral("CcDDee"));
        leave(d->Text1);
        EXPECT_EQ(d->Text1->text(), QStringLiteral("CcD.ee"));
        EXPECT_EQ(platform::script::shownPrompts(),
                  QStringList{"Die mittleren zwei Zeichen der Rhesusformel bei Konserven sind falsch (bei positiver Blutgruppe ist nur <D.> oder <Du> erlaubt)!"});
    }
    // Quantity box: its leading number.
    {
        auto d = dialog();
        for (const auto& [typed, kept] : {std::pair{"abc", "0"}, std::pair{"7x", "7"}, std::pair{"", "0"}}) {
            d->bm->setText(QString::fromLatin1(typed));
            leave(d->bm);
            EXPECT_EQ(d->bm->text(), QString::fromLatin1(kept)) << typed;
        }
        d->reject();  // closed without saving
    }
    EXPECT_EQ(count(QStringLiteral("besterf")), 1);
    // Key length 2: the ABO group alone; a second save for "A -" changes the same line.
    for (const auto& [group, qty] : {std::pair{0, "2"}, std::pair{4, "4"}}) {
        auto d = dialog("K5");
        d->optBgr[static_cast<size_t>(group)]->click();
        EXPECT_EQ(d->Label6->text(), QStringLiteral("A "));
        d->bm->setText(QString::fromLatin1(qty));
        d->Command1->click();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT bgr, rh_form, kell, bart, menge FROM besterf WHERE bart = 'K5'")), QStringList{"A |||K5|4"});
}

TEST_P(ManualLine, SavingChangesExactlyTheLineFound)
{
    line("0 +", "", "", "EK", 2, " 3", "05.04.2026");
    line("0 +", "CcD.ee", "-", "EK", 5);
    line("0 +", "", "", "TK", 7);
    {
        auto d = dialog();
        d->optBgr[2]->click();
        // The plain line, not the specific one beside it.
        EXPECT_EQ(shown(*d), QStringLiteral("0 +|2|3|05.04.2026|3"));
        d->bm->setText(QStringLiteral("9"));
        d->Text2->setText(QStringLiteral("10.04.2026"));
        d->prio->setValue(1);
        EXPECT_EQ(d->Text3->text(), QStringLiteral("1"));
        d->Command1->click();
    }
    {
        auto d = dialog();
        d->optBgr[2]->click();
        d->Text1->setText(QStringLiteral("CcD.ee"));
        leave(d->Text1);
        d->Check1->click();
        EXPECT_EQ(d->Label1->text(), QStringLiteral("5"));
        d->bm->setText(QStringLiteral("0"));
        d->Command1->click();
    }
    EXPECT_EQ(proposals(), (QStringList{"0 +|CcD.ee|-|EK|E0001|0| 2|01.04.2026", "0 +|||EK|E0001|9| 1|10.04.2026",
                                        "0 +|||TK|E0001|7| 2|01.04.2026"}));
}

HEMORA_DB_TEST_SUITE(OrderScreen);
HEMORA_DB_TEST_SUITE(ManualLine);

}  // namespace
}  // namespace hemora::test
