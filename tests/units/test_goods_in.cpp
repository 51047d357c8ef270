// The goods-in screen: loading, the delivery frame and its "Weiter", the product choice and the
// manufacturer grid.
#include "units/UnitsFixture.h"

#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QMdiSubWindow>

namespace hemora::test {
namespace {

// Drives the goods-in screen through its own controls. A test writes its settings and table rows,
// calls open(), then types, chooses and presses as a user would, and reads back the controls, the
// recorded prompts and the tables. The settings and rows have to be in place before open(),
// because the loading test finds their effect as soon as it returns. A test that runs several
// cases calls open() again for a fresh screen, or chooses another product on the same one.
struct GoodsIn : UnitsTest {};

// The logger frame needs both the workstation "TTPC" in exactly this case and TEMPTALE 1; the
// delivery frame appears for the logger or for KONS_EINGANG_MFD 1. TT_VERSION counts only together
// with the logger: version 3 chooses option 0 there, but with TEMPTALE 0 the same version 3 leaves
// option 3 chosen.
TEST_P(GoodsIn, LoadingShowsTheDeliveryFrameByWorkstationAndSettings)
{
    struct Case {
        const char* workstation;
        int temptale, mfd, version;
        bool frame, logger;
        // The index of the Opt_tt_Version_ button expected to be checked; 3 is the one that stays
        // when no version applies.
        int versionChosen;
    };
    const Case cases[] = {
        {"TTPC", 1, 0, 4, true, true, 1},   // the logger workstation, even without KONS_EINGANG_MFD
        {"ttpc", 1, 0, 4, false, false, 3},  // case counts
        {"TTPC", 0, 1, 3, true, false, 3},
        {"WS1", 1, 1, 5, true, false, 3},
        {"WS1", 0, 0, 3, false, false, 3},
        {"TTPC", 1, 0, 6, true, true, 3},   // no such version: "Temptale 7" stays
        {"TTPC", 1, 0, 3, true, true, 0},
    };
    for (const Case& c : cases) {
        gWorkstation = QString::fromLatin1(c.workstation);
        // Each round writes every setting, zeros included, so that nothing carries over from the
        // case before.
        settings::setInteger(QStringLiteral("TEMPTALE"), static_cast<short>(c.temptale));
        settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), static_cast<short>(c.mfd));
        settings::setInteger(QStringLiteral("TT_VERSION"), static_cast<short>(c.version));
        frmKonsEin& s = open();
        SCOPED_TRACE(c.workstation);
        // isHidden() tells whether the control itself was hidden, not whether it can be seen on
        // screen, so the check also holds while its window is not showing.
        EXPECT_EQ(!w("Frm_Lieferung")->isHidden(), c.frame);
        EXPECT_EQ(!w("Frm_Temptale")->isHidden(), c.logger);
        // The transport number follows the logger. Without the delivery frame its own state is
        // left unchecked.
        if (c.frame) {
            EXPECT_EQ(!w("Txt_TransportNummer")->isHidden(), c.logger);
        }
        // The Latin-1 bytes are a temporary that lives to the end of this statement. Keeping the
        // constData() pointer in a variable would leave it dangling.
        EXPECT_TRUE(w<QRadioButton>(QStringLiteral("Opt_tt_Version_%1").arg(c.versionChosen).toLatin1().constData())->isChecked());
        // None of the three recordings is preselected, so the user has to make the choice.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(w<QRadioButton>(QStringLiteral("Opt_temperatur_%1").arg(i).toLatin1().constData())->isChecked());
        EXPECT_EQ(s.windowTitle(), "Blutkonserven - Eingang");
        EXPECT_EQ(w<QLabel>("Label10")->text(), "1");
    }
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
}

// Choosing how the delivery's temperature was recorded shows or hides the transport number and
// "TempTale starten": nothing below them moves under the pointer.
TEST_P(GoodsIn, TheRecordingChoiceMovesNoControl)
{
    // TEMPTALE 1 on "TTPC" brings up the logger frame, so the controls measured below are really
    // laid out.
    settings::setInteger(QStringLiteral("TEMPTALE"), 1);
    gWorkstation = QStringLiteral("TTPC");
    frmKonsEin& s = open();
    // The size is fixed and the pending layout work done before the first measurement; otherwise
    // the first event round could move controls without any choice being made.
    s.resize(s.sizeHint());
    QCoreApplication::processEvents();
    // Positions are mapped into the screen's coordinates, so a move of a surrounding frame shows
    // up as well as a move of the control inside it.
    const auto places = [&] {
        QStringList at;
        for (const char* name : {"Txt_LSNummer", "Frm_Temptale", "Txt_Anmerkung", "Cmnd_weiter", "chkTT_Kontrolle_SOP"})
            at << QStringLiteral("%1@%2,%3").arg(QString::fromLatin1(name)).arg(w(name)->mapTo(&s, QPoint()).x()).arg(w(name)->mapTo(&s, QPoint()).y());
        return at;
    };
    const QStringList before = places();
    // Option 1 comes last on purpose: the check after the loop expects the transport number
    // hidden, which is the state that option leaves.
    for (int option : {0, 2, 1}) {
        w<QRadioButton>(QStringLiteral("Opt_temperatur_%1").arg(option).toLatin1().constData())->setChecked(true);
        QCoreApplication::processEvents();
        EXPECT_EQ(places(), before) << option;
    }
    EXPECT_TRUE(w("Txt_TransportNummer")->isHidden());
}

// The preset is a zero-based position in the box, not an institution number. With two suppliers 0
// and 1 choose an entry, while -1 and 2 lie outside and leave the box empty. An entry reads name,
// tab, number.
TEST_P(GoodsIn, SuppliersAreTheActiveInstitutionsAndThePresetChoosesByPosition)
{
    for (const auto& [set, expected] : std::vector<std::pair<int, QString>>{
             {-1, QString()}, {0, QStringLiteral("Blutspende Nord\t100")}, {1, QStringLiteral("Blutspende Süd\t200")}, {2, QString()}}) {
        settings::setInteger(QStringLiteral("KONSEIN_LIEFERANT_SET"), static_cast<short>(set));
        open();
        auto* box = w<QComboBox>("Combo2");
        EXPECT_EQ(box->count(), 2);
        EXPECT_EQ(box->currentText(), expected) << set;
    }
    // The popup shows every entry whole ("100", not "10" cut at the edge): no entry's ink reaches
    // the list's right edge, and the list is as wide as its entries ask.
    auto* box = w<QComboBox>("Combo2");
    // The popup is laid out and painted only with its window showing and the events processed, so
    // both must happen before the list is measured and grabbed.
    box->window()->show();
    box->showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = box->view();
    EXPECT_GE(view->viewport()->width(), view->sizeHintForColumn(0));
    const QImage shot = view->viewport()->grab().toImage();
    for (int i = 0; i < box->count(); ++i) {
        const QRect item = view->visualRect(view->model()->index(i, 0));
        bool inkAtEdge = false;
        // Looks at the last six pixel columns, for a width of 200 those from 194 to 199, and takes
        // a grey value below 128 as ink. The lower bound of 0 keeps a very narrow list from giving
        // negative columns.
        for (int x = std::max(0, shot.width() - 6); x < shot.width(); ++x)
            for (int y = item.top(); y <= item.bottom() && y < shot.height(); ++y)
                if (qGray(shot.pixel(x, y)) < 128) inkAtEdge = true;
        EXPECT_FALSE(inkAtEdge) << box->itemText(i).toStdString();
    }
    box->hidePopup();
}

// The supplier is checked before the numbers. For a missing delivery note number the recording
// decides the text: options 0 and 1 name that number alone, option 2 and no choice name the
// transport number too. Two blanks count as missing.
TEST_P(GoodsIn, WeiterChecksSupplierAndNumbersWithTheirMessages)
{
    settings::setInteger(QStringLiteral("TEMPTALE"), 1);
    gWorkstation = QStringLiteral("TTPC");
    struct Case {
        int supplier;
        const char* ls;
        int option;  // -1: none
        const char* message;
        bool passes;
    };
    const Case cases[] = {
        {-1, "4711", 2, "Sie müssen einen Lieferanten wählen!", false},
        {0, "  ", 0, "Die Lieferschein-Nummer MUSS vorhanden sein!", false},
        {0, "", 1, "Die Lieferschein-Nummer MUSS vorhanden sein!", false},
        {0, "", 2, "Die Lieferschein-Nummer und die Transport-Nummer MÜSSEN vorhanden sein!", false},
        {0, "", -1, "Die Lieferschein-Nummer und die Transport-Nummer MÜSSEN vorhanden sein!", false},
        {0, "4711", 2, nullptr, true},  // the transport number is not asked for here
    };
    for (const Case& c : cases) {
        open();
        // Cleared after opening, so that the count of one below covers just what "Weiter" shows.
        platform::script::clearShown();
        w<QComboBox>("Combo2")->setCurrentIndex(c.supplier);
        if (c.option >= 0) w<QRadioButton>(QStringLiteral("Opt_temperatur_%1").arg(c.option).toLatin1().constData())->setChecked(true);
        type("Txt_LSNummer", QString::fromLatin1(c.ls));
        press("Cmnd_weiter");
        SCOPED_TRACE(c.ls);
        // A passed check is seen by the delivery frame going away; a refused one leaves it in
        // place for correction.
        EXPECT_EQ(w("Frm_Lieferung")->isHidden(), c.passes);
        if (c.message) {
            // Asserted rather than expected, since reading entry 0 of an empty list would abort
            // the whole run.
            ASSERT_EQ(platform::script::shown().size(), 1);
            EXPECT_EQ(platform::script::shown().at(0).prompt, QString::fromUtf8(c.message));
            EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbOKOnly);
        } else {
            EXPECT_TRUE(prompts().isEmpty());
        }
    }
}

TEST_P(GoodsIn, WeiterWorksOutAnInternalSupplierAndListsItsSapNumbers)
{
    // Shows the delivery frame without a logger workstation, so "Weiter" can be pressed here.
    settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), 1);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    settings::setInteger(QStringLiteral("SAPMAT_GET_SAPMATNR"), 2);
    // The third supplier, at index 2 of the box. Its SAP number carries trailing blanks, which the
    // label must not show.
    supplier("Extern", "400", 4, -1, -1, QStringLiteral("SAP400  "));
    row("SAPMAT_BART_LIEFERANT_SAPMATNR", {"BLUTART", "SAPLIEFERANTNR", "sapmaterialnr", "aktiv"}, {"EK", "100", "M-1 ", -1});
    row("SAPMAT_BART_LIEFERANT_SAPMATNR", {"BLUTART", "SAPLIEFERANTNR", "sapmaterialnr", "aktiv"}, {"EK", "100", "M-2", -1});
    // The inactive row: the list holds two of the three numbers, and "M-1 " appears there without
    // its blank.
    row("SAPMAT_BART_LIEFERANT_SAPMATNR", {"BLUTART", "SAPLIEFERANTNR", "sapmaterialnr", "aktiv"}, {"EK", "100", "M-3", 0});

    open();
    press("Cmnd_weiter");  // no supplier: the early end shows no list
    EXPECT_EQ(prompts(), QStringList{"Sie müssen einen Lieferanten wählen!"});
    EXPECT_TRUE(w("cmbSAPMATNR")->isHidden());

    w<QComboBox>("Combo2")->setCurrentIndex(0);
    type("Txt_LSNummer", "LS1");
    press("Cmnd_weiter");
    EXPECT_EQ(w<QLabel>("lHerstellerIntExt")->text(), "INT");
    EXPECT_EQ(w<QLabel>("lInstNr")->text(), "100");
    auto* sap = w<QComboBox>("cmbSAPMATNR");
    EXPECT_FALSE(sap->isHidden());
    ASSERT_EQ(sap->count(), 2);
    EXPECT_EQ(sap->itemText(0), "M-1");

    open();
    w<QComboBox>("Combo2")->setCurrentIndex(2);
    type("Txt_LSNummer", "LS1");
    press("Cmnd_weiter");
    EXPECT_EQ(w<QLabel>("lHerstellerIntExt")->text(), "EXT");
    // An external supplier is shown by its SAP number instead of its institution number 400, and
    // gets no list of material numbers.
    EXPECT_EQ(w<QLabel>("lInstNr")->text(), "SAP400");
    EXPECT_TRUE(w("cmbSAPMATNR")->isHidden());
}

// The product's type and flags decide which frames, labels and button text appear. All cases run
// on one open screen, so each choice must also undo what the previous one showed, such as the grid
// of KNO1 before EB.
TEST_P(GoodsIn, ProductChoiceSetsOneOfTheFourLayouts)
{
    product("OKT1", "Plasma OKT", 365, 3, "OKT", 0, 0);
    product("APO1", "Apotheke", 700, 4, "APO", 0, 0);
    product("KNO1", "Knochen", 700, 5, "KNO", 0, -1);
    product("EB", "Eigenblut", 35, 6, "EBT", -1, 0);
    product("FFP", "Plasma", 700, 7, "", 0, -1);
    product("OLD", "inaktiv", 1, 8, "", 0, 0, 0);
    struct Case {
        const char* code;
        short suchlaenge;
        const char* typ;
        bool frame3, frame9, grid, quantity;
        const char* label3;
        const char* command1;
    };
    const Case cases[] = {
        {"EK", 10, "", true, false, false, false, "Konservennummer", "&Konserve aufnehmen"},
        {"OKT1", 2, "OKT", true, false, false, false, "Konservennummer", "&Konserve aufnehmen"},
        {"APO1", 0, "APO", false, false, true, false, "Konservennummer", "&Konserve aufnehmen"},
        {"KNO1", 0, "KNO", false, false, true, true, "Knochen-ID:", "&Konserven aufnehmen"},
        // An autologous bag's group is read on the normal set beside its donor's frame.
        {"EB", 10, "EBT", true, true, false, false, "Konservennummer", "&Konserve aufnehmen"},
        {"FFP", 10, "", true, false, false, true, "Ch.B.:", "&Konserven aufnehmen"},
    };
    frmKonsEin& s = open();
    auto* box = w<QComboBox>("Combo1");
    // The fixture's EK and TK plus the five active products added here; the inactive "OLD" is left
    // out.
    EXPECT_EQ(box->count(), 7);
    EXPECT_EQ(box->findText("OLD"), -1);
    EXPECT_EQ(box->currentText(), "EK");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Given before every choice, so the patient is already known when the autologous product
        // EB is chosen.
        s.setAutologousPatient("12345678", "Muster", "Max", "A +");
        choose(QString::fromLatin1(c.code));
        EXPECT_EQ(s.iSuchlaenge(), c.suchlaenge);
        EXPECT_EQ(s.sBartTyp(), QString::fromLatin1(c.typ));
        EXPECT_EQ(!w("Frame3")->isHidden(), c.frame3);
        EXPECT_EQ(!w("Frame9")->isHidden(), c.frame9);
        EXPECT_EQ(!w("SSDBGrid_Hersteller")->isHidden(), c.grid);
        EXPECT_EQ(!w("Text6")->isHidden(), c.quantity);
        EXPECT_EQ(w<QLabel>("Label3")->text(), QString::fromUtf8(c.label3));
        EXPECT_EQ(w<QPushButton>("Command1")->text(), QString::fromUtf8(c.command1));
        EXPECT_EQ(w<QLabel>("Label7")->text(), "-");
        EXPECT_EQ(w<QLabel>("Label11")->text(), "-");
    }
    choose("OKT1");
    EXPECT_TRUE(w("Frame6")->isHidden());
    EXPECT_TRUE(w("vlxRh1")->isHidden());
    choose("TK");
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), "");  // no expiry proposed: the label's is typed or scanned
    EXPECT_EQ(w<QLabel>("Label18")->text(), "Thrombozytenkonzentrat");
}

TEST_P(GoodsIn, ManufacturerGridListsEachActiveManufacturerOnce)
{
    product("APO1", "Apotheke", 700, 4, "APO", 0, 0);
    product("APO2", "Apotheke 2", 700, 5, "APO", 0, 0);
    product("APO3", "Apotheke 3", 700, 6, "APO", 0, 0);
    // The number 200 is entered twice for APO1 and before 100, yet the grid must show it once and
    // after 100.
    for (const auto& [nr, bart] : std::vector<std::pair<const char*, const char*>>{{"200", "APO1"}, {"100", "APO1"}, {"200", "APO1"}, {"300", "APO2"}})
        row("instnrbart", {"instnr", "bart", "aktiv"}, {QString::fromLatin1(nr), QString::fromLatin1(bart), -1});
    open();
    auto& g = *w<DataGrid>("SSDBGrid_Hersteller");
    choose("APO1");
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.cell(0, 0), "100");
    EXPECT_EQ(g.cell(0, 1), "Blutspende Nord");
    EXPECT_EQ(g.cell(1, 0), "200");
    EXPECT_EQ(g.caption(), "WÄHLEN SIE BITTE EINEN LIEFERANTEN AUS!");
    EXPECT_TRUE(w("Command1")->isEnabled());
    // The caption and the button depend on whether any assignment exists, the lines on the
    // manufacturer being active. APO2 has an assignment, so its grid is empty but the button stays
    // enabled; APO3 has none and the button is disabled.
    choose("APO2");  // its only manufacturer is not active
    EXPECT_EQ(g.rowCount(), 0);
    EXPECT_EQ(g.caption(), "WÄHLEN SIE BITTE EINEN LIEFERANTEN AUS!");
    EXPECT_TRUE(w("Command1")->isEnabled());
    choose("APO3");  // no manufacturer at all
    EXPECT_EQ(g.caption(), "SIE MÜSSEN ZUERST EINEN LIEFERATEN DEFINIERN!");
    EXPECT_FALSE(w("Command1")->isEnabled());
}

// The collection date is checked, but the expiry stays the label's: nothing derives it.
TEST_P(GoodsIn, CollectionDateIsCheckedAndDerivesNoExpiry)
{
    settings::setInteger(QStringLiteral("ABNAHME_DATUM_KONSEIN"), 1);
    open();
    choose("TK");
    EXPECT_FALSE(w("Text7")->isHidden());
    type("Text7", "31.03.2026");
    // The handler is called directly, so the check does not depend on the focus really moving
    // between controls.
    screen_->Text7_LostFocus();
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), "");
    type("Text2", "04.04.2026");
    // One day later than the date accepted above, and still before the expiry of 04.04.2026, so
    // the refusal does not come from comparing the two fields.
    type("Text7", "01.04.2026");
    screen_->Text7_LostFocus();
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), "04.04.2026");
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), "");
    ASSERT_FALSE(platform::script::shown().isEmpty());
    EXPECT_EQ(platform::script::shown().last().prompt, "Sie haben ein ungültiges Abnahmedatum - 01.04.2026 - eingegeben");
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbExclamation);
    // A text that is no date is refused with the check's own text and emptied.
    platform::script::clearShown();
    type("Text7", "32.13.2026");
    screen_->Text7_LostFocus();
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), "");
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().last().prompt, "Sie haben ein falsches Datum eingegeben\n(Form = TT.MM.JJJ oder JJJJ.MM.TT)!");
}

TEST_P(GoodsIn, NoActiveProductLeavesNothingToTakeIn)
{
    // Must run before open(), so that the product box finds nothing active when it is filled.
    db().execute(QStringLiteral("UPDATE blutart SET aktiv = 0"));
    open();
    EXPECT_EQ(w<QComboBox>("Combo1")->count(), 0);
    EXPECT_FALSE(w("Command1")->isEnabled());
}

TEST_P(GoodsIn, ClosingDiscardsTheListAndFreesTheMenuItem)
{
    frmKonsEin& s = open();
    type("Text2", "10.04.2026");
    type("Text3", "123456789");
    s.bgr_gesamt_KONSEIN(QStringLiteral("NORMAL"));
    EXPECT_EQ(IGoodsInScreen::current(), &s);
    s.close();
    // The screen is still read after close(), so closing may hide and empty it but must not
    // destroy it at once.
    EXPECT_EQ(s.list()->grdGrid1()->rowCount(), 0);
    EXPECT_TRUE(s.list()->isHidden());
    EXPECT_EQ(IGoodsInScreen::current(), nullptr);
}

TEST_P(GoodsIn, OpensOnceFromTheMenuAndSavingClosesIt)
{
    menus::resetMenuService();
    auto main = std::make_unique<MDIForm1>();
    main->show();
    QAction* command = menus::item(QStringLiteral("kons_eingang_manuell"), main.get());
    ASSERT_NE(command, nullptr);
    command->trigger();
    auto* s = dynamic_cast<frmKonsEin*>(screens::instance(QStringLiteral("frmKonsEin")));
    ASSERT_NE(s, nullptr);
    // The disabled menu item is what keeps a second screen from being opened while this one is up.
    EXPECT_FALSE(command->isEnabled());
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(s->parentWidget()), nullptr);
    EXPECT_LE(s->width(), 1280);
    EXPECT_LE(s->height(), 1024);

    // This screen came from the menu and not from the fixture's open(), so its controls are looked
    // up on the instance itself.
    s->findChild<vlxBlutgruppe*>("vlxBlutgruppe1")->setValue("A");
    s->findChild<vlxRh*>("vlxRh1")->setValue("+");
    s->bgr_gesamt_KONSEIN(QStringLiteral("NORMAL"));
    s->findChild<QLineEdit*>("Text2")->setText("20.04.2026");
    s->findChild<QLineEdit*>("Text3")->setText("MENU00001");
    s->findChild<QPushButton*>("Command1")->click();
    s->findChild<QPushButton*>("Command2")->click();
    // A deferred deletion is not carried out by the clicks themselves. It is delivered here
    // explicitly, so that the instance is gone before the checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screens::instance(QStringLiteral("frmKonsEin")), nullptr);
    EXPECT_TRUE(command->isEnabled());
    EXPECT_EQ(count(QStringLiteral("blutban1")), 1);
    EXPECT_EQ(IGoodsInScreen::current(), nullptr);
    // The main window goes before the menu service is reset, and the command pointer must not be
    // used from here on.
    main.reset();
    menus::resetMenuService();
}

HEMORA_DB_TEST_SUITE(GoodsIn);

}  // namespace
}  // namespace hemora::test
