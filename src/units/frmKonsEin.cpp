/*
 * Builds the goods-in screen for blood units and carries it from loading to unloading. The
 * constructor creates the widgets, connects their signals and then runs Form_Load, which opens the
 * database connection, fills the supplier and product lists and, depending on the settings, lays
 * the delivery frame over the window. Cmnd_weiter_Click takes that frame away once a supplier and
 * a delivery note number are entered, which uncovers the unit panel. Combo1_ and iHaltbar_ are
 * filled together and must stay in step, as haltbar() finds its value by the combo's position.
 * Form_Unload does its work once, whether closeEvent or the destructor reaches it first.
 */
#include "units/frmKonsEin.h"
#include "units/SupplierBox.h"

#include "controls/DataGrid.h"
#include "controls/FocusLeave.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/Globals.h"
#include "core/MenuService.h"
#include "core/Module2.h"
#include "core/ScreenRegistry.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "units/frmKonsEinList.h"
#include "units/mTempTale.h"
#include "units/mod_SAPMAT.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace hemora;

namespace {

// The helpers from here to button() create a widget owned by `parent`, so nobody deletes it by
// hand, and give it an object name by which it can be found. The name must be plain Latin-1 text.
QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A maxLength of 32767 is Qt's own default, so callers passing it set no tighter limit.
QLineEdit* lineEdit(const char* name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

QGroupBox* frame(const char* name, const QString& caption, QWidget* parent)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A multi-line box that takes at most `max` characters, as the original's MaxLength did.
void limitLength(QPlainTextEdit* box, const int* max)
{
    // The limit is read through the pointer at each change, so a value loaded after the connection
    // still takes effect, and *max must live as long as the box. Zero or less means no limit. With
    // a limit of 5, "abcdefg" becomes "abcde". setPlainText raises textChanged again, but that
    // second pass finds the text short enough and ends.
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, max] {
        const QString t = box->toPlainText();
        if (*max > 0 && t.size() > *max) {
            box->setPlainText(t.left(*max));
            box->moveCursor(QTextCursor::End);
        }
    });
}

// Kept at namespace level because limitLength stores its address for the life of the box; a local
// variable would leave a dangling pointer.
const int kKonsAnmMax = 1024;

}  // namespace

// The order matters: the signals must be connected before Form_Load, since choosing the first
// product there has to run Combo1_Click, and the widgets must exist before both.
frmKonsEin::frmKonsEin(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKonsEin"));
    setWindowTitle(QStringLiteral("Blutkonserven - Eingang"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    buildWidgets();
    connectSignals();
    setCurrent(this);
    Form_Load();
}

frmKonsEin::~frmKonsEin()
{
    // Covers a screen destroyed without having been closed; after a close unloaded_ is set and
    // this is skipped.
    if (!unloaded_) Form_Unload();
    // Another screen may have registered itself meanwhile, so the entry is cleared only if it
    // still points here.
    if (IGoodsInScreen::current() == this) setCurrent(nullptr);
}

// Creates and lays out the widgets and sets their first visibility. Apart from the length limits
// no signal is connected yet, so the values set here run no handler.
void frmKonsEin::buildWidgets()
{
    // ---- unit panel
    Frame5_ = frame("Frame5", QStringLiteral("Lfd. Nummer"), this);
    Label10_ = label("Label10", QStringLiteral("1"), Frame5_);
    QFont big = Label10_->font();
    big.setPointSize(28);
    big.setBold(true);
    Label10_->setFont(big);
    Label10_->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(Frame5_))->addWidget(Label10_);

    Frame1_ = frame("Frame1", QStringLiteral("Blutprodukt"), this);
    Combo1_ = new QComboBox(Frame1_);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setToolTip(QStringLiteral("Wählen Sie das entsprechende Blutprodukt aus."));
    Label18_ = label("Label18", QString(), Frame1_);
    auto* f1 = new QVBoxLayout(Frame1_);
    f1->addWidget(Combo1_);
    f1->addWidget(Label18_);

    Frame4_ = frame("Frame4", QStringLiteral("Konservendaten"), this);
    Label2_ = label("Label2", QStringLiteral("Ablaufdatum"), Frame4_);
    // Ten characters are just enough for a date in the form shown beside it, TT.MM.JJJJ.
    Text2_ = lineEdit("Text2", 10, Frame4_);
    Label5_ = label("Label5", QStringLiteral("TT.MM.JJJJ"), Frame4_);
    Label13_ = label("Label13", QStringLiteral("Abnahmedatum"), Frame4_);
    Text7_ = lineEdit("Text7", 10, Frame4_);
    Label3_ = label("Label3", QStringLiteral("Konservennummer"), Frame4_);
    Text3_ = lineEdit("Text3", 20, Frame4_);
    Label4_ = label("Label4", QStringLiteral("Standort"), Frame4_);
    Text4_ = lineEdit("Text4", 7, Frame4_);
    Label12_ = label("Label12", QStringLiteral("Menge"), Frame4_);
    Text6_ = lineEdit("Text6", 32767, Frame4_);
    lKonsAnm_ = label("lKonsAnm", QStringLiteral("Anmerkung"), Frame4_);
    txtKonsAnm_ = new QPlainTextEdit(Frame4_);
    txtKonsAnm_->setObjectName(QStringLiteral("txtKonsAnm"));
    limitLength(txtKonsAnm_, &kKonsAnmMax);
    lSAPMATNR_ = label("lSAPMATNR", QStringLiteral("SAP-MaterialNr"), Frame4_);
    cmbSAPMATNR_ = new QComboBox(Frame4_);
    cmbSAPMATNR_->setObjectName(QStringLiteral("cmbSAPMATNR"));
    cmbSAPMATNR_->setEditable(true);
    // This label and the next serve as storage as well as display: Cmnd_weiter_Click writes the
    // supplier's number and INT or EXT into them and reads the latter back. They work while
    // hidden.
    lInstNr_ = label("lInstNr", QStringLiteral("InstNr"), Frame4_);
    lHerstellerIntExt_ = label("lHerstellerIntExt", QStringLiteral("HerstellerIntExt"), Frame4_);
    Command1_ = button("Command1", QStringLiteral("&Konserve aufnehmen"), Frame4_);
    Label16_ = label("Label16", QStringLiteral("3"), Frame4_);
    auto* f4 = new QGridLayout(Frame4_);
    f4->addWidget(Label2_, 0, 0);
    f4->addWidget(Text2_, 0, 1);
    f4->addWidget(Label5_, 0, 2);
    f4->addWidget(Label13_, 1, 0);
    f4->addWidget(Text7_, 1, 1);
    f4->addWidget(Label3_, 2, 0);
    f4->addWidget(Text3_, 2, 1, 1, 2);
    f4->addWidget(Label4_, 3, 0);
    f4->addWidget(Text4_, 3, 1);
    f4->addWidget(Label12_, 4, 0);
    f4->addWidget(Text6_, 4, 1);
    f4->addWidget(lKonsAnm_, 5, 0);
    f4->addWidget(txtKonsAnm_, 5, 1, 1, 2);
    f4->addWidget(lSAPMATNR_, 6, 0);
    f4->addWidget(cmbSAPMATNR_, 6, 1, 1, 2);
    f4->addWidget(Command1_, 7, 0, 1, 3);
    f4->addWidget(lInstNr_, 8, 0);
    f4->addWidget(lHerstellerIntExt_, 8, 1);
    f4->addWidget(Label16_, 8, 2);
    // Hidden fields keep their place in the code but not in the layout. The SAP material choice is
    // brought back by Cmnd_weiter_Click when the supplier is an internal one and the settings ask
    // for it.
    Text4_->hide();
    Label4_->hide();
    lInstNr_->hide();
    lHerstellerIntExt_->hide();
    Label16_->hide();
    lKonsAnm_->hide();
    txtKonsAnm_->hide();
    lSAPMATNR_->hide();
    cmbSAPMATNR_->hide();

    // Blood group of the unit.
    Frame3_ = frame("Frame3", QStringLiteral("Blutgruppenbeschreibung"), this);
    Frame2_ = frame("Frame2", QStringLiteral("Blutgruppe"), Frame3_);
    vlxBlutgruppe1_ = new vlxBlutgruppe(QStringLiteral("vlxBlutgruppe1"), -1, Frame2_);
    vlxRh1_ = new vlxRh(QStringLiteral("vlxRh1"), -1, Frame2_);
    auto* f2 = new QHBoxLayout(Frame2_);
    f2->addWidget(vlxBlutgruppe1_);
    f2->addWidget(vlxRh1_);
    Frame6_ = frame("Frame6", QStringLiteral("RH-Formel"), Frame3_);
    vlxRhC1_ = new vlxRhC(QStringLiteral("vlxRhC1"), -1, Frame6_);
    vlxRhD_1_m1_ = new vlxRhD_1_m(QStringLiteral("vlxRhD_1_m1"), -1, Frame6_);
    vlxRhE1_ = new vlxRhE(QStringLiteral("vlxRhE1"), -1, Frame6_);
    auto* f6 = new QHBoxLayout(Frame6_);
    f6->addWidget(vlxRhC1_);
    f6->addWidget(vlxRhD_1_m1_);
    f6->addWidget(vlxRhE1_);
    vlxPosNegNT1_ = new vlxPosNegNT(QStringLiteral("vlxPosNegNT1"), -1, Frame3_);
    Frame7_ = frame("Frame7", QStringLiteral("Blutgruppe"), Frame3_);
    Label6_ = label("Label6", QString(), Frame7_);
    QFont bg = Label6_->font();
    bg.setPointSize(16);
    bg.setBold(true);
    Label6_->setFont(bg);
    (new QVBoxLayout(Frame7_))->addWidget(Label6_);
    fr4BC_ = frame("fr4BC", QStringLiteral("Eingaben mit Barcode"), Frame3_);
    txtProduktcode4BC_ = lineEdit("txtProduktcode4BC", 32767, fr4BC_);
    txtBGR4BC_ = lineEdit("txtBGR4BC", 32767, fr4BC_);
    txtAblDat4BC_ = lineEdit("txtAblDat4BC", 32767, fr4BC_);
    pbStartBC_ = button("pbStartBC", QStringLiteral("Start"), fr4BC_);
    pbBCClean_ = button("pbBCClean", QStringLiteral("Leeren"), fr4BC_);
    auto* fbc = new QGridLayout(fr4BC_);
    fbc->addWidget(new QLabel(QStringLiteral("Produktcode:"), fr4BC_), 0, 0);
    fbc->addWidget(txtProduktcode4BC_, 0, 1);
    fbc->addWidget(new QLabel(QStringLiteral("Blutgruppe:"), fr4BC_), 1, 0);
    fbc->addWidget(txtBGR4BC_, 1, 1);
    fbc->addWidget(new QLabel(QStringLiteral("Ablaufdatum:"), fr4BC_), 2, 0);
    fbc->addWidget(txtAblDat4BC_, 2, 1);
    fbc->addWidget(pbStartBC_, 3, 0);
    fbc->addWidget(pbBCClean_, 3, 1);
    auto* f3 = new QGridLayout(Frame3_);
    f3->addWidget(Frame2_, 0, 0);
    f3->addWidget(Frame6_, 0, 1);
    f3->addWidget(vlxPosNegNT1_, 1, 0);
    f3->addWidget(Frame7_, 1, 1);
    f3->addWidget(fr4BC_, 2, 0, 1, 2);

    SSDBGrid_Hersteller_ = new DataGrid(QStringLiteral("SSDBGrid_Hersteller"), this);
    {
        GridColumn nr, name, tick;
        nr.name = nr.caption = QStringLiteral("InstNr");
        name.name = name.caption = QStringLiteral("Hersteller");
        tick.name = QStringLiteral("Auswahl");
        tick.caption = QStringLiteral("Auswahl");
        tick.style = GridColumn::CheckBox;
        // The tick is the only column made editable here; number and name are for reading.
        tick.editable = true;
        SSDBGrid_Hersteller_->setColumns({nr, name, tick});
    }
    SSDBGrid_Hersteller_->hide();
    // The grid keeps a visible flag of its own beside the widget's state, so both are set
    // together.
    SSDBGrid_Hersteller_->setVisibleFlag(false);

    // Autologous unit: the patient and the patient's blood group.
    Frame9_ = frame("Frame9", QStringLiteral("Eigenblutdaten"), this);
    Label7_ = label("Label7", QStringLiteral("-"), Frame9_);
    Label8_ = label("Label8", QStringLiteral("-"), Frame9_);
    Label9_ = label("Label9", QStringLiteral("-"), Frame9_);
    Label11_ = label("Label11", QStringLiteral("-"), Frame9_);
    Command4_ = button("Command4", QStringLiteral("&Patientenzuteilung"), Frame9_);
    auto* f9 = new QGridLayout(Frame9_);
    f9->addWidget(new QLabel(QStringLiteral("Pnr.:"), Frame9_), 0, 0);
    f9->addWidget(Label7_, 0, 1);
    f9->addWidget(new QLabel(QStringLiteral("Name:"), Frame9_), 1, 0);
    f9->addWidget(Label8_, 1, 1);
    f9->addWidget(new QLabel(QStringLiteral("Vorname:"), Frame9_), 2, 0);
    f9->addWidget(Label9_, 2, 1);
    f9->addWidget(new QLabel(QStringLiteral("Blutgruppe:"), Frame9_), 3, 0);
    f9->addWidget(Label11_, 3, 1);
    f9->addWidget(Command4_, 0, 2);
    // The hidden state of this frame is also the mode switch: autologousMode() reads it, so
    // showing or hiding the frame changes what the screen reports.
    Frame9_->hide();

    Command3_ = button("Command3", QStringLiteral("Aufgenommene Konserven &anzeigen"), this);
    Command2_ = button("Command2", QStringLiteral("B&eenden und Speichern"), this);
    Command2_->setStyleSheet(QStringLiteral("background-color: #FF0000; color: white;"));
    Frame8_ = frame("Frame8", QStringLiteral("Station"), this);
    station_ = new QComboBox(Frame8_);
    station_->setObjectName(QStringLiteral("station"));
    (new QVBoxLayout(Frame8_))->addWidget(station_);
    Frame8_->hide();

    auto* main = new QGridLayout(this);
    main->addWidget(Frame5_, 0, 0);
    main->addWidget(Frame1_, 0, 1);
    main->addWidget(Frame4_, 1, 0, 1, 2);
    // The blood-group frame, the autologous frame and the manufacturer grid share one place.
    main->addWidget(Frame3_, 0, 2, 2, 1);
    // Widgets in the same cells are drawn over each other, the layout does not choose between
    // them. Which one is seen depends on their visibility alone.
    main->addWidget(Frame9_, 0, 2, 2, 1);
    main->addWidget(SSDBGrid_Hersteller_, 0, 2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Frame8_);
    buttons->addStretch();
    buttons->addWidget(Command3_);
    buttons->addWidget(Command2_);
    main->addLayout(buttons, 2, 0, 1, 3);
    main->setColumnStretch(2, 1);

    // ---- delivery frame, over the whole window
    Frm_Lieferung_ = frame("Frm_Lieferung", QStringLiteral("Lieferungsdaten"), this);
    // Without a filled background the unit panel underneath would show through. The frame is in no
    // layout; resizeEvent gives it its size.
    Frm_Lieferung_->setAutoFillBackground(true);
    Label17_ = label("Label17", QStringLiteral("Transport Nummer:"), Frm_Lieferung_);
    Txt_TransportNummer_ = lineEdit("Txt_TransportNummer", 20, Frm_Lieferung_);
    Txt_TransportNummer_->setToolTip(QStringLiteral("Ein Transport kann mehrere Lieferungen umfassen."));
    Label14_ = label("Label14", QStringLiteral("Lieferschein Nummer:"), Frm_Lieferung_);
    Txt_LSNummer_ = lineEdit("Txt_LSNummer", 20, Frm_Lieferung_);
    Txt_LSNummer_->setToolTip(QStringLiteral("Die Lieferscheinnummer muß erfaßt werden!"));
    Frame11_ = frame("Frame11", QStringLiteral("Lieferant"), Frm_Lieferung_);
    Combo2_ = new QComboBox(Frame11_);
    Combo2_->setObjectName(QStringLiteral("Combo2"));
    (new QVBoxLayout(Frame11_))->addWidget(Combo2_);
    Frm_Temptale_ = frame("Frm_Temptale", QStringLiteral("TempTale"), Frm_Lieferung_);
    // The position in these arrays is the index that Opt_temperatur_Click receives: 0 no
    // recording, 1 the last one, 2 a recording present. Reordering the captions means changing
    // that method too.
    const QString tempCaptions[3] = {QStringLiteral("Keine TempTale Aufzeichnung vorhanden"),
                                     QStringLiteral("Daten der letzten TempTale Aufzeichnung nehmen"),
                                     QStringLiteral("TempTale vorhanden")};
    const QString tempTips[3] = {QStringLiteral("Lieferung ohne TempTale Aufzeichnung"),
                                 QStringLiteral("Wenn eine Versandeinheit mehrere Lieferungen beinhaltet"),
                                 QStringLiteral("Versandeinheit mit TempTale")};
    // The positions 0 to 3 stand for the versions 3, 4, 5 and 7, the same order as in
    // Opt_tt_Version_Click and in the switch of Form_Load.
    const QString versionCaptions[4] = {QStringLiteral("Temptale 3 = *.TTD"), QStringLiteral("Temptale 4 = *.TT4"),
                                        QStringLiteral("Temptale 5 = *.TTX"), QStringLiteral("Temptale 7 = *.TTX")};
    // Radio buttons with one parent exclude each other by default. The two groups keep the
    // recording choice and the version choice apart; without them, picking a version would clear
    // the recording choice.
    auto* tempGroup = new QButtonGroup(Frm_Temptale_);
    auto* versionGroup = new QButtonGroup(Frm_Temptale_);
    auto* ft = new QGridLayout(Frm_Temptale_);
    for (int i = 0; i < 3; ++i) {
        Opt_temperatur_[i] = new QRadioButton(tempCaptions[i], Frm_Temptale_);
        Opt_temperatur_[i]->setObjectName(QStringLiteral("Opt_temperatur_") + QString::number(i));
        Opt_temperatur_[i]->setToolTip(tempTips[i]);
        tempGroup->addButton(Opt_temperatur_[i], i);
        ft->addWidget(Opt_temperatur_[i], i, 0);
    }
    for (int i = 0; i < 4; ++i) {
        Opt_tt_Version_[i] = new QRadioButton(versionCaptions[i], Frm_Temptale_);
        Opt_tt_Version_[i]->setObjectName(QStringLiteral("Opt_tt_Version_") + QString::number(i));
        versionGroup->addButton(Opt_tt_Version_[i], i);
        ft->addWidget(Opt_tt_Version_[i], i, 1);
    }
    // Checked before the signals are connected, so this default does not write the TT_VERSION
    // setting.
    Opt_tt_Version_[3]->setChecked(true);
    CommandButton2_ = button("CommandButton2", QStringLiteral("TempTale starten"), Frm_Temptale_);
    chkTT_Kontrolle_SOP_ = new QCheckBox(QStringLiteral("Temperaturkontrolle lt. SOP durchgeführt und in Ordnung"), Frm_Temptale_);
    chkTT_Kontrolle_SOP_->setObjectName(QStringLiteral("chkTT_Kontrolle_SOP"));
    ft->addWidget(CommandButton2_, 3, 0);
    ft->addWidget(chkTT_Kontrolle_SOP_, 4, 0, 1, 2);
    Label15_ = label("Label15", QStringLiteral("Anmerkungen:"), Frm_Lieferung_);
    Txt_Anmerkung_ = new QPlainTextEdit(Frm_Lieferung_);
    Txt_Anmerkung_->setObjectName(QStringLiteral("Txt_Anmerkung"));
    // ttAnmerkungMax_ gets its value later, in Form_Load; the box follows because it holds the
    // address and not a copy.
    limitLength(Txt_Anmerkung_, &ttAnmerkungMax_);
    Cmnd_weiter_ = button("Cmnd_weiter", QStringLiteral("Weiter"), Frm_Lieferung_);
    Cmnd_weiter_->setStyleSheet(QStringLiteral("background-color: #00C000;"));
    auto* fl = new QGridLayout(Frm_Lieferung_);
    fl->addWidget(Label17_, 0, 0);
    fl->addWidget(Txt_TransportNummer_, 0, 1);
    fl->addWidget(Label14_, 1, 0);
    fl->addWidget(Txt_LSNummer_, 1, 1);
    fl->addWidget(Frame11_, 2, 0, 1, 2);
    fl->addWidget(Frm_Temptale_, 3, 0, 1, 2);
    fl->addWidget(Label15_, 4, 0);
    fl->addWidget(Txt_Anmerkung_, 4, 1);
    fl->addWidget(Cmnd_weiter_, 5, 1);
    fl->setRowStretch(6, 1);
    // The recording choice shows or hides these: the rows below them stay where they are.
    screens::keepPlaceWhenHidden({Label17_, Txt_TransportNummer_, CommandButton2_, Label15_});
    Frm_Lieferung_->hide();

    // Belongs to this screen and is emptied in Form_Unload.
    list_ = new frmKonsEinList(this);
    setFixedSize(1180, 720);
}

// Keeps the delivery frame as large as the window, since no layout does it. Frm_Lieferung_ is used
// unchecked, so it has to exist before the first resize arrives; buildWidgets creates it ahead of
// setFixedSize.
void frmKonsEin::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Frm_Lieferung_->setGeometry(rect());
}

void frmKonsEin::connectSignals()
{
    // Connects a signal to a body run by guarded under the handler's name. The inner lambda
    // swallows whatever arguments the signal carries, so one form fits clicked(bool) and
    // currentIndexChanged(int) alike. `proc` is kept as a bare pointer, so it must be a string
    // literal. With `this` as context the connection ends with the screen.
    const auto on = [this](auto* sender, auto signal, const char* proc, auto body) {
        connect(sender, signal, this, [proc, body](auto&&...) { guarded("frmKonsEin", proc, body); });
    };
    // This signal also comes when code changes the index, not just on a user's choice. fill_form
    // relies on that for the first product and blocks the signal while it rebuilds the list.
    on(Combo1_, &QComboBox::currentIndexChanged, "Combo1_Click", [this] { Combo1_Click(); });
    on(Cmnd_weiter_, &QPushButton::clicked, "Cmnd_weiter_Click", [this] { Cmnd_weiter_Click(); });
    on(Command1_, &QPushButton::clicked, "Command1_Click", [this] { Command1_Click(); });
    on(Command2_, &QPushButton::clicked, "Command2_Click", [this] { Command2_Click(); });
    on(Command3_, &QPushButton::clicked, "Command3_Click", [this] { Command3_Click(); });
    on(Command4_, &QPushButton::clicked, "Command4_Click", [this] { Command4_Click(); });
    on(CommandButton2_, &QPushButton::clicked, "CommandButton2_Click", [this] { CommandButton2_Click(); });
    on(pbStartBC_, &QPushButton::clicked, "pbStartBC_Click", [this] { pbStartBC_Click(); });
    on(pbBCClean_, &QPushButton::clicked, "pbBCClean_Click", [this] { pbBCClean_Click(); });
    // Enter after a scan moves on to the next code.
    connect(txtProduktcode4BC_, &QLineEdit::returnPressed, this, [this] { txtBGR4BC_->setFocus(); });
    connect(txtBGR4BC_, &QLineEdit::returnPressed, this, [this] { txtAblDat4BC_->setFocus(); });
    // A scanner ends the unit number with Enter: the number's check as on leaving the field, then
    // the unit is taken; the focus stays in the field (the reset puts it back), so the next scan
    // lands there and not on a button.
    connect(Text3_, &QLineEdit::returnPressed, this, [this] {
        guarded("frmKonsEin", "text3_lostfocus", [this] { text3_lostfocus(); });
        // A number the check refused (too short, or against its check character) was named there
        // with its message: the road ends, the number kept for correcting.
        if (knrRefused_) return;
        guarded("frmKonsEin", "Command1_Click", [this] { Command1_Click(); });
    });
    for (int i = 0; i < 3; ++i)
        connect(Opt_temperatur_[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            // A change raises toggled twice, once for the button going off and once for the one
            // going on; only the latter may run the handler. Checking a button from code counts as
            // well, as Form_Load does with the version.
            if (checked) guarded("frmKonsEin", "Opt_temperatur_Click", [this, i] { Opt_temperatur_Click(i); });
        });
    for (int i = 0; i < 4; ++i)
        connect(Opt_tt_Version_[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked) guarded("frmKonsEin", "Opt_tt_Version_Click", [this, i] { Opt_tt_Version_Click(i); });
        });
    // Only these two fields are watched; a further field with a check on leaving needs its filter
    // here and its branch in eventFilter.
    Text3_->installEventFilter(this);
    Text7_->installEventFilter(this);

    on(vlxBlutgruppe1_, &vlxEntryBase::clicked, "vlxBlutgruppe1_Click", [this] { vlxBlutgruppe1_Click(); });
    on(vlxRh1_, &vlxEntryBase::clicked, "vlxRh1_Click", [this] { vlxRh1_Click(); });
    on(vlxRhD_1_m1_, &vlxEntryBase::clicked, "vlxRhD_1_m1_Click", [this] { vlxRhD_1_m1_Click(); });
    // These three parts have no handler of their own and go straight to the composed group, while
    // the controls above pass through their own click methods first.
    for (vlxEntryBase* c : std::initializer_list<vlxEntryBase*>{vlxRhC1_, vlxRhE1_, vlxPosNegNT1_})
        on(c, &vlxEntryBase::clicked, "bgr_gesamt_KONSEIN", [this] { bgr_gesamt_KONSEIN(QStringLiteral("NORMAL")); });
}

// Runs the checks for the unit number and the collection date field when focus leaves them. The
// event is not consumed: it goes on to the base class, so the field still handles its loss of
// focus as usual. The cast to QFocusEvent is valid because the event type is tested before it.
bool frmKonsEin::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a field for another control of the screen; another window, a message or the menu
    // taking the focus checks nothing.
    if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
        if (watched == Text3_) guarded("frmKonsEin", "text3_lostfocus", [this] { text3_lostfocus(); });
        else if (watched == Text7_) guarded("frmKonsEin", "Text7_LostFocus", [this] { Text7_LostFocus(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Loads the screen in numbered steps whose order counts: the connection of step 1 serves the
// queries of steps 6 and 7, and the hourglass set in step 4 is taken back in step 14.
void frmKonsEin::Form_Load()
{
    Proc p("[frmKonsEin] Private Sub Form_Load()");
    p(1, [&] { dbKonsEin_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(2, [&] { move(1, 1); });
    p(3, [&] {
        // Sets the length limit of the delivery remarks, which limitLength reads through its
        // pointer; zero leaves them unlimited.
        ttAnmerkungMax_ = settings::integer(QStringLiteral("ANM1_MAX_LEN"));
        iPatZuteilung_ = 0;
    });
    p(4, [&] { Module2::SetHourglass(this); });
    p(5, [&] {
        Text2_->clear();
        Text4_->clear();
        // The number field starts with the preset from the settings, not necessarily empty.
        Text3_->setText(settings::text(QStringLiteral("KONSNR_VORGABE")));
        Label10_->setText(QStringLiteral("1"));
    });
    p(6, [&] { fill_form(); });
    p(7, [&] {
        Combo2_->clear();
        // Each active supplier (Aktiv = -1, null counting as inactive) becomes one entry of name,
        // tab and number. supplierInstNr() cuts the number out behind the tab, so the separator
        // must stay the same in both places.
        const db::Recordset rs = dbKonsEin_.query(QStringLiteral("SELECT INSTNAME, INSTNr, Aktiv FROM inst ORDER BY pos"));
        for (const auto& r : rs.rows())
            if (!r.at(2).isNull() && r.at(2).toInt() == -1)
                Combo2_->addItem(r.at(0).toString() + QLatin1Char('\t') + r.at(1).toString());
        hemora::units::fitSupplierBox(*Combo2_);
        // The setting is a zero-based position among the active suppliers in their pos order: with
        // three entries 2 chooses the last, and 3 or a negative value chooses none.
        const int set = settings::integer(QStringLiteral("KONSEIN_LIEFERANT_SET"));
        // A position past the list chooses no supplier.
        Combo2_->setCurrentIndex(set >= 0 && set < Combo2_->count() ? set : -1);
    });
    p(8, [&] {
        const bool shown = settings::integer(QStringLiteral("ABNAHME_DATUM_KONSEIN")) == 1;
        Label13_->setVisible(shown);
        Text7_->setVisible(shown);
    });
    p(9, [&] {
        Label6_->clear();
        Label6_->hide();
        Frm_Lieferung_->hide();
        Frm_Temptale_->hide();
    });
    p(10, [&] { Module10::Kons_Eingang_Liste(*list_); });
    p(11, [&] {
        // The TempTale workstation comes first; the plain delivery frame is tried only if that
        // case does not hold. If neither applies, the delivery frame stays hidden and the unit
        // panel can be used at once.
        if (gWorkstation == gTempTaleRechner && settings::integer(QStringLiteral("TEMPTALE")) == 1) {
            Frm_Lieferung_->show();
            Frm_Temptale_->show();
            Frm_Lieferung_->raise();
            Txt_TransportNummer_->clear();
            Txt_TransportNummer_->show();
            // Turns the stored version into its button, 5 into index 2 for example. An unlisted
            // value changes nothing, so the button checked in buildWidgets stays.
            switch (settings::integer(QStringLiteral("TT_VERSION"))) {
            case 3: Opt_tt_Version_[0]->setChecked(true); break;
            case 4: Opt_tt_Version_[1]->setChecked(true); break;
            case 5: Opt_tt_Version_[2]->setChecked(true); break;
            case 7: Opt_tt_Version_[3]->setChecked(true); break;
            default: break;
            }
            Label17_->show();
        } else if (settings::integer(QStringLiteral("KONS_EINGANG_MFD")) == 1) {
            Frm_Lieferung_->show();
            Frm_Temptale_->hide();
            Frm_Lieferung_->raise();
            Txt_LSNummer_->clear();
            Txt_TransportNummer_->clear();
            // Without temperature recording no transport number is asked for, so field and caption
            // go.
            Txt_TransportNummer_->hide();
            Label17_->hide();
        }
    });
    p(12, [&] { Txt_Anmerkung_->clear(); });
    p(13, [&] {
        const bool bc = settings::integer(QStringLiteral("KONSEIN_WITH_BC")) == 1;
        fr4BC_->setVisible(bc);
        fr4BC_->setEnabled(bc);
    });
    p(14, [&] {
        update();
        platform::DoEvents();
        Module2::ResetHourglass(this);
    });
}

// Fills the product list and chooses its first entry, unless iPatZuteilung_ is -1. That value asks
// for one pass in which the list and the chosen product are left as they are.
void frmKonsEin::fill_form()
{
    Proc p("[frmKonsEin] Sub fill_form()");
    p(1, [&] {
        vlxPosNegNT1_->setMode(QStringLiteral("KELL"));
    });
    if (iPatZuteilung_ == -1) {
        // Used up here, so the next call rebuilds the list again.
        iPatZuteilung_ = 0;
    } else {
        p(3, [&] {
            // Clearing the combo changes its index; unblocked, that would run the product choice
            // in the middle of the rebuild.
            const QSignalBlocker quiet(Combo1_);
            Combo1_->clear();
        });
        p(4, [&] {
            const db::Recordset rs = dbKonsEin_.query(QStringLiteral("SELECT Blutart, Haltbar, aktiv FROM blutart ORDER BY pos"));
            // Slot 0 stays unused, so the product at combo position i has its value in slot i + 1.
            // The vector is sized by all records, active or not, so `next` cannot run past its
            // end.
            iHaltbar_.assign(static_cast<size_t>(rs.RecordCount()) + 1, 0);
            size_t next = 1;
            const QSignalBlocker quiet(Combo1_);
            for (const auto& r : rs.rows()) {
                // An inactive product is skipped before `next` moves, which keeps both lists in
                // step. With A active (42), B inactive and C active (5), the combo holds A and C,
                // and slots 1 and 2 hold 42 and 5.
                if (r.at(2).isNull() || r.at(2).toInt() != -1) continue;
                Combo1_->addItem(r.at(0).toString());
                iHaltbar_[next++] = static_cast<short>(r.at(1).toInt());
            }
            // A combo box selects its first entry by itself when it was empty. Going back to -1
            // under the blocker makes the setCurrentIndex(0) of step 6 a real change, which then
            // raises the signal and runs Combo1_Click.
            Combo1_->setCurrentIndex(-1);
        });
        p(6, [&] {
            // Choosing the first product runs the product choice; no active product leaves the list
            // empty and nothing can be taken in.
            if (Combo1_->count() > 0) Combo1_->setCurrentIndex(0);
            else Command1_->setEnabled(false);
            update();
        });
    }
    p(7, [&] { vlxRhD_1_m1_->setMode(QStringLiteral("KONSERVE")); });
}

// Checks the delivery data and uncovers the unit panel. Step 1, run only with its setting on, also
// finds out whether the supplier is internal or external; step 4 uses that to offer the SAP
// material numbers.
void frmKonsEin::Cmnd_weiter_Click()
{
    Proc p("[frmKonsEin] Private Sub Cmnd_weiter_Click()");
    const QString noSupplier = QStringLiteral("Sie müssen einen Lieferanten wählen!");
    if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1) {
        // A return inside a step leaves only that step's lambda, so this flag carries the refusal
        // out to the method. Without it step 2 would show the same message a second time.
        bool stop = false;
        p(1, [&] {
            if (vb::rtrim(Combo2_->currentText()).isEmpty()) {
                platform::MsgBox(noSupplier, platform::vbOKOnly);
                Combo2_->setFocus();
                stop = true;
                return;
            }
            const QString instnr = supplierInstNr();
            lInstNr_->setText(instnr);
            if (mod_SAPMAT::IsInstExtern(instnr, dbKonsEin_)) {
                lHerstellerIntExt_->setText(QStringLiteral("EXT"));
                // For an external supplier the number written just above is replaced by the one
                // looked up for SAP; an internal one keeps its own.
                lInstNr_->setText(mod_SAPMAT::GetSAPMATLieferantNr(instnr, dbKonsEin_));
            } else {
                lHerstellerIntExt_->setText(QStringLiteral("INT"));
            }
        });
        if (stop || p.left()) return;
    }
    p(2, [&] {
        if (vb::trim(Combo2_->currentText()).isEmpty()) {
            platform::MsgBox(noSupplier, platform::vbOKOnly);
            Combo2_->setFocus();
            return;
        }
        if (!vb::trim(Txt_LSNummer_->text()).isEmpty()) {
            // Hiding the frame is what opens the unit panel. On the other branches it stays, with
            // the focus put where the entry is missing.
            Frm_Lieferung_->hide();
        } else if (Opt_temperatur_[0]->isChecked() || Opt_temperatur_[1]->isChecked()) {
            platform::MsgBox(QStringLiteral("Die Lieferschein-Nummer MUSS vorhanden sein!"), platform::vbOKOnly);
            Txt_LSNummer_->setFocus();
        } else {
            platform::MsgBox(QStringLiteral("Die Lieferschein-Nummer und die Transport-Nummer MÜSSEN vorhanden sein!"),
                             platform::vbOKOnly);
            Txt_LSNummer_->setFocus();
        }
    });
    p(4, [&] {
        // Reads back what step 1 wrote into the label. The caption given in buildWidgets is
        // neither INT nor EXT, so it does not open the material choice by itself.
        if (lHerstellerIntExt_->text() == QLatin1String("INT") && settings::integer(QStringLiteral("SAPMAT_GET_SAPMATNR")) == 2) {
            lSAPMATNR_->show();
            cmbSAPMATNR_->show();
            mod_SAPMAT::FillSAPMatNr4Bart(vb::rtrim(Combo1_->currentText()), *cmbSAPMATNR_, dbKonsEin_);
        }
    });
}

// Sets up the transport fields for the chosen kind of recording. All are shown first and then
// hidden again for index 0 and 1, so the result does not depend on the choice before.
void frmKonsEin::Opt_temperatur_Click(int index)
{
    Proc p("[frmKonsEin] Private Sub Opt_temperatur_Click(Index As Integer)", {{"Index", index}});
    p(1, [&] {
        Txt_TransportNummer_->show();
        Txt_TransportNummer_->setFocus();
        Label17_->show();
        Label15_->show();
        if (index == 0 || index == 1) {
            CommandButton2_->hide();
            Txt_TransportNummer_->clear();
            Txt_TransportNummer_->hide();
            Label17_->hide();
            // Only "no recording" empties the remarks; taking over the last recording keeps them.
            if (index == 0) Txt_Anmerkung_->clear();
        } else {
            CommandButton2_->show();
        }
    });
}

void frmKonsEin::Opt_tt_Version_Click(int index)
{
    static const short versions[4] = {3, 4, 5, 7};
    // Writes the version behind the button, index 3 giving 7, and 0 for an index outside the four.
    // Form_Load reads the setting back into a button.
    settings::setInteger(QStringLiteral("TT_VERSION"), index >= 0 && index < 4 ? versions[index] : 0);
}

// Starts the temperature run once both the delivery note number and the transport number are
// filled; blanks alone count as empty.
void frmKonsEin::CommandButton2_Click()
{
    Proc p("[frmKonsEin] Private Sub CommandButton2_Click()");
    p(1, [&] {
        if (vb::trim(Txt_LSNummer_->text()).isEmpty() || vb::trim(Txt_TransportNummer_->text()).isEmpty()) {
            platform::MsgBox(QStringLiteral("Die Lieferschein-Nummer und die Transport-Nummer MÜSSEN vorhanden sein!"),
                             platform::vbOKOnly);
            Txt_LSNummer_->setFocus();
            return;
        }
        // The run lets events through while it waits: no second start meanwhile, and the screen
        // may be closed before it ends.
        const QPointer<frmKonsEin> self(this);
        CommandButton2_->setEnabled(false);
        // The destructor enables the button again on every way out of the step, an exception
        // included. The QPointer turns null if the button was destroyed with the screen during the
        // run, and then nothing is touched.
        const struct Reenable {
            QPointer<QPushButton> button;
            ~Reenable()
            {
                if (button) button->setEnabled(true);
            }
        } reenable{CommandButton2_};
        // The run works on a local copy, because sTTDatei_ disappears with the screen. The path is
        // stored back only if `self` shows that the screen still exists.
        QString path = sTTDatei_;
        // Both paths have to be handed over before the run starts.
        mTempTale::SetFilePath(gTempTaleFilePath);
        mTempTale::SetTempTalePath(gTempTaleProgramPath);
        mTempTale::GetAllTemperatures(path, dbKonsEin_);
        if (self) sTTDatei_ = path;
    });
}

// Unloads before the base class handles the event; nothing here refuses the close.
void frmKonsEin::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void frmKonsEin::Form_Unload()
{
    if (unloaded_) return;
    // Set before the work begins, so a second call, such as the destructor's after a close,
    // returns at once and the menu is not restored twice.
    unloaded_ = true;
    Proc p("[frmKonsEin] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] { menus::restore(QStringLiteral("kons_eingang_manuell")); });
    p(2, [&] {
        // The rows of a receipt that was not stored go with the list.
        list_->hide();
        list_->grdGrid1()->removeAll();
    });
    p(3, [&] {
        // Deregisters only itself, as in the destructor, so that a screen registered since then
        // stays current. The connection is closed last, after the list has been emptied.
        if (IGoodsInScreen::current() == this) setCurrent(nullptr);
        dbKonsEin_.close();
    });
}

// Inside an MDI area the surrounding subwindow is closed, which closes this widget with it;
// closing the widget alone would leave an empty frame standing. The cast gives null for no parent
// or another kind of parent, and then the widget closes itself.
void frmKonsEin::closeScreen()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

// ---- IGoodsInScreen

void frmKonsEin::setAutologousPatient(const QString& pnr, const QString& name, const QString& firstName,
                                      const QString& bloodGroup)
{
    // Fills the labels only. The frame around them is not shown here, so autologousMode() gives
    // the same answer before and after.
    Label7_->setText(pnr);
    Label8_->setText(name);
    Label9_->setText(firstName);
    // Her stored group, shown only: the bag's own group is read from its label.
    Label11_->setText(bloodGroup);
}

// This and the transport number are returned as typed, blanks included, whereas the checks in this
// screen trim them first.
QString frmKonsEin::deliveryNoteNumber() const { return Txt_LSNummer_->text(); }
QString frmKonsEin::transportNumber() const { return Txt_TransportNummer_->text(); }

// Gives the part behind the first tab of the chosen supplier: "Haus A", tab, "123" yields "123".
// An entry without a tab comes back whole, and with no supplier chosen the result is empty.
QString frmKonsEin::supplierInstNr() const
{
    const QString entry = Combo2_->currentText();
    const int tab = entry.indexOf(QLatin1Char('\t'));
    return tab < 0 ? entry : entry.mid(tab + 1);
}

// Reads the value stored for the chosen product, one slot further than its combo position:
// position 1 reads slot 2. No choice, or a position beyond the vector, gives 0, so a caller cannot
// tell these from a stored 0.
short frmKonsEin::haltbar() const
{
    const size_t at = static_cast<size_t>(Combo1_->currentIndex() + 1);
    return Combo1_->currentIndex() >= 0 && at < iHaltbar_.size() ? iHaltbar_[at] : 0;
}

// isHidden() asks whether the frame itself was hidden. isVisible() would also be false whenever
// the window around it is not on screen, and the mode would then be reported wrongly.
bool frmKonsEin::autologousMode() const { return !Frame9_->isHidden(); }
