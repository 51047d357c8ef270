/*
 * Runs the window in which the whereabouts of issued units are recorded. A unit is picked from the
 * grid of open units (list mode) or typed as number and product; either way mKnr_ and mBart_ are
 * set and handed to fillpage2. The parts of the window sit in one layout and are swapped by
 * showing and hiding, so searching and stepping back are a matter of visibility and enabled
 * buttons. Form_Load has to run before a search, because it fixes the mode, opens mDb_ and fills
 * the choices. Closing moves booked units to the history while mDb_ is still open, then restores
 * the menus and closes the connection.
 */
#include "units/frmKonsVerabreicht.h"

#include <QHash>
#include <QSet>

#include "controls/DataGrid.h"
#include "controls/ListView.h"
#include "controls/FocusLeave.h"
#include "core/CDBVWOffeneVerabreicht.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MDIForm1_menus.h"
#include "core/MenuService.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/mod_sendkeys.h"
#include "core/mod_tools.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/HMLOCREP_1_unitdocs.h"
#include "reports/ReportEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

// Hands out one shared table by reference, so an entry replaced by a caller stays replaced for
// later callers. The local static is filled on the first call, which keeps it independent of the
// order in which globals are initialised.
TransfusionHooks& transfusionHooks()
{
    static TransfusionHooks hooks = [] {
        TransfusionHooks h;
        // Unpacks fourteen values by position, so the list's order is the contract with the
        // caller. Positions 9 and 10 are numbers, the others text. QStringList::value gives an
        // empty string past the end, so a short list prints blanks and zeros instead of failing.
        h.komplika_druck = [](const QStringList& a, db::Database& db) {
            HMLOCREP_1::komplika_druck(a.value(0), a.value(1), a.value(2), a.value(3), a.value(4), a.value(5), a.value(6),
                                       a.value(7), a.value(8), static_cast<short>(a.value(9).toInt()),
                                       static_cast<short>(a.value(10).toInt()), a.value(11), a.value(12), a.value(13), db);
        };
        return h;
    }();
    return hooks;
}

namespace {

// This helper and the four that follow give a widget its object name along with its caption, so
// that it can be found by name later. The parent passed in owns the widget.
QPushButton* verabButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* verabLabel(const char* name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A maxLength of 0 means no limit of its own: the field then keeps Qt's default length instead of
// being set to zero, which would block typing.
QLineEdit* verabEdit(const char* name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QCheckBox* verabCheck(const char* name, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QGroupBox* verabFrame(const char* name, const QString& caption, QWidget* parent)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// The caption is decoded as UTF-8 so that umlauts survive, while the name is plain Latin-1. The
// name is the key by which a row's cell is read later, so it must not follow a change of caption.
GridColumn verabColumn(const char* name, const char* caption, int twips)
{
    GridColumn c;
    c.name = QString::fromLatin1(name);
    c.caption = QString::fromUtf8(caption);
    c.widthTwips = twips;
    return c;
}

}  // namespace

// Builds the widgets and nothing more: settings, database and lists wait for Form_Load, so a
// window just constructed has no open connection and empty choices.
frmKonsVerabreicht::frmKonsVerabreicht(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKonsVerabreicht"));
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(1024, 564);  // the grid of open units and the page beside it show whole
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    buildWidgets();
}

frmKonsVerabreicht::~frmKonsVerabreicht() = default;

// Creates the parts first, then stacks them in one vertical layout, then hides what a search has
// yet to bring up, and connects the signals last. Signals raised while the fields are being built
// therefore reach no handler.
void frmKonsVerabreicht::buildWidgets()
{
    // The list page.
    Tabelle_ = verabFrame("Tabelle", QStringLiteral("Tabellenauswahl..."), this);
    SSDataGrid1_ = new QFrame(Tabelle_);
    SSDataGrid1_->setObjectName(QStringLiteral("SSDataGrid1"));
    SSDBGrid1_ = new DataGrid(QStringLiteral("SSDBGrid1"), SSDataGrid1_);
    SSDBGrid1_->setCaption(QStringLiteral("Ausgegebene Konserven"));
    // The order here is the order in which ssdbgrid1_fill hands over its cells, and the names
    // "bart" and "knr" are what ssdatagrid1_dblclick reads. Moving or renaming a column means
    // changing those places too.
    SSDBGrid1_->setColumns({verabColumn("pnr", "PNR", 2011), verabColumn("aufnahme", "AUFNAHME", 1032),
                            verabColumn("name", "Name", 2884), verabColumn("vorname", "Vorname", 2223),
                            verabColumn("gebdat", "GebDat", 2302), verabColumn("bgr", "Blutgruppe", 1852),
                            verabColumn("Station", "Station", 1588), verabColumn("bart", "Blutprodukt", 1984),
                            verabColumn("knr", "Konserve Nr.:", 4683), verabColumn("ausdatum", "Ausgabedatum", 2858),
                            verabColumn("abldat", "Ablaufdatum", 1984)});
    // The groups are given by first and last column index: 0 to 6 cover the patient, 7 to 10 the
    // unit. A column added or removed above shifts these bounds.
    SSDBGrid1_->addGroup(QStringLiteral("Patient"), 0, 6);
    SSDBGrid1_->addGroup(QStringLiteral("Konserve"), 7, 10);
    (new QVBoxLayout(SSDataGrid1_))->addWidget(SSDBGrid1_);
    (new QVBoxLayout(Tabelle_))->addWidget(SSDataGrid1_);

    // The barcode entry.
    Konservendaten_ = verabFrame("Konservendaten", QStringLiteral("Konservendaten"), this);
    Text1_ = verabEdit("Text1", 20, Konservendaten_);
    Combo1_ = new QComboBox(Konservendaten_);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setEditable(true);
    auto* kd = new QGridLayout(Konservendaten_);
    kd->addWidget(new QLabel(QStringLiteral("KonservenNr.:"), Konservendaten_), 0, 0);
    kd->addWidget(Text1_, 0, 1);
    kd->addWidget(new QLabel(QStringLiteral("Blutart:"), Konservendaten_), 1, 0);
    kd->addWidget(Combo1_, 1, 1);

    // The message area.
    Frame1_ = verabFrame("Frame1", QString(), this);
    Label5_ = verabLabel("Label5", QStringLiteral("Konserve nicht gefunden!"), Frame1_);
    (new QVBoxLayout(Frame1_))->addWidget(Label5_);

    // The unit and patient header.
    Frame2_ = verabFrame("Frame2", QStringLiteral("Konservendaten"), this);
    Label3_ = verabLabel("Label3", QString(), Frame2_);
    Label4_ = verabLabel("Label4", QString(), Frame2_);
    Label2_ = verabLabel("Label2", QString(), Frame2_);
    Label6_ = verabLabel("Label6", QString(), Frame2_);
    Label7_ = verabLabel("Label7", QString(), Frame2_);
    Label8_ = verabLabel("Label8", QString(), Frame2_);
    Label9_ = verabLabel("Label9", QString(), Frame2_);
    L_Station_ = verabLabel("L_Station", QString(), Frame2_);
    auto* f2 = new QGridLayout(Frame2_);
    f2->addWidget(new QLabel(QStringLiteral("KNr.:"), Frame2_), 0, 0);
    f2->addWidget(Label3_, 0, 1);
    f2->addWidget(new QLabel(QStringLiteral("Blutart:"), Frame2_), 0, 2);
    f2->addWidget(Label4_, 0, 3);
    f2->addWidget(new QLabel(QStringLiteral("PNr.:"), Frame2_), 1, 0);
    f2->addWidget(Label2_, 1, 1);
    f2->addWidget(new QLabel(QStringLiteral("Aufnahme:"), Frame2_), 1, 2);
    f2->addWidget(Label6_, 1, 3);
    f2->addWidget(Label7_, 2, 0, 1, 2);
    f2->addWidget(Label8_, 2, 2);
    f2->addWidget(Label9_, 2, 3);
    f2->addWidget(L_Station_, 3, 0, 1, 4);

    // The administration page.
    Frame3_ = verabFrame("Frame3", QStringLiteral("Verabreichung"), this);
    Text2_ = verabEdit("Text2", 10, Frame3_);
    Text5_ = verabEdit("Text5", 60, Frame3_);
    Text4_ = verabEdit("Text4", 0, Frame3_);
    Text3_ = new QPlainTextEdit(Frame3_);
    Text3_->setObjectName(QStringLiteral("Text3"));
    Text3_->setMaximumHeight(70);
    Combo2_ = new QComboBox(Frame3_);
    Combo2_->setObjectName(QStringLiteral("Combo2"));
    cmbTransport_ = new QComboBox(Frame3_);
    cmbTransport_->setObjectName(QStringLiteral("cmbTransport"));
    cmbTransport_->setEditable(true);
    List_OEBIG_ = new ListView(QStringLiteral("List_OEBIG"), Frame3_);
    List_OEBIG_->setColumns({QStringLiteral("Kürzel"), QStringLiteral("Leistung")}, {80, 220});
    List_OEBIG_->setToolTip(QStringLiteral("Bitte markieren Sie die entsprechende Leistung!"));
    L_OEBIG_ = verabLabel("L_OEBIG", QStringLiteral("OEBIG-Leistung"), Frame3_);
    chkNotfallverab_ = verabCheck("chkNotfallverab", QStringLiteral("Notfall"), Frame3_);
    Check1_ = verabCheck("Check1", QStringLiteral("Komplikationen:"), Frame3_);
    Label10_ = verabLabel("Label10", QStringLiteral("Bitte UNBEDINGT Anmerkung eintragen!"), Frame3_);
    Label10_->setStyleSheet(QStringLiteral("color: red"));
    LabelArzt_ = verabLabel("Label1_10", QStringLiteral("Arzt:"), Frame3_);
    LabelIndikation_ = verabLabel("Label1_4", QStringLiteral("Indikation:"), Frame3_);

    FrmBedside_ = verabFrame("FrmBedside", QStringLiteral("Bedside-Test"), Frame3_);
    ChkPatient_ = verabCheck("ChkPatient", QStringLiteral("für Patienten durchgeführt"), FrmBedside_);
    Check3_ = verabCheck("Check3", QStringLiteral("für Konserve durchgeführt"), FrmBedside_);
    txtBSTCHB_ = verabEdit("txtBSTCHB", 50, FrmBedside_);
    auto* fb = new QGridLayout(FrmBedside_);
    fb->addWidget(ChkPatient_, 0, 0, 1, 2);
    fb->addWidget(Check3_, 1, 0, 1, 2);
    fb->addWidget(new QLabel(QStringLiteral("Chargenbezeichnung"), FrmBedside_), 2, 0);
    fb->addWidget(txtBSTCHB_, 2, 1);

    FrmKons_vernichtet_ = verabFrame("FrmKons_vernichtet", QStringLiteral("Konserve vernichtet"), Frame3_);
    Check2_ = verabCheck("Check2", QStringLiteral("Konserve auf der Station vernichtet"), FrmKons_vernichtet_);
    // Three characters allow at most 999; eventFilter additionally passes the keys typed here
    // through only_number.
    txtmlverni_ = verabEdit("txtmlverni", 3, FrmKons_vernichtet_);
    txtvernibegr_ = verabEdit("txtvernibegr", 250, FrmKons_vernichtet_);
    auto* fv = new QGridLayout(FrmKons_vernichtet_);
    fv->addWidget(Check2_, 0, 0, 1, 2);
    fv->addWidget(new QLabel(QStringLiteral("ml vernichtet: "), FrmKons_vernichtet_), 1, 0);
    fv->addWidget(txtmlverni_, 1, 1);
    fv->addWidget(new QLabel(QStringLiteral("Begründung:"), FrmKons_vernichtet_), 2, 0);
    fv->addWidget(txtvernibegr_, 2, 1);

    FrmKons_unbekannt_ = verabFrame("FrmKons_unbekannt", QStringLiteral("Unbekannter Konservenverbleib"), Frame3_);
    Check4_ = verabCheck("Check4",
                         QStringLiteral("Konservenstatus wird trotz mehrmaliger Aufforderung von der Station nicht gemeldet."),
                         FrmKons_unbekannt_);
    (new QVBoxLayout(FrmKons_unbekannt_))->addWidget(Check4_);

    Picture1_ = new QFrame(Frame3_);
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    Text6_ = verabEdit("Text6", 0, Picture1_);
    Text7_ = verabEdit("Text7", 0, Picture1_);
    Text9_ = verabEdit("Text9", 0, Picture1_);
    Text8_ = verabEdit("Text8", 0, Picture1_);
    auto* p1 = new QGridLayout(Picture1_);
    // Keeps the labels in timeLabels_ so that Form_Load can show or hide them together with the
    // time fields. The index becomes part of the object name, 11 giving "Label1_11". The temporary
    // byte array lives until the call ends, long enough for verabLabel to copy the name.
    const auto timeLabel = [&](int index, const QString& caption, int r, int c) {
        QLabel* l = verabLabel(QStringLiteral("Label1_%1").arg(index).toLatin1().constData(), caption, Picture1_);
        timeLabels_ << l;
        p1->addWidget(l, r, c);
    };
    timeLabel(11, QStringLiteral("Uhrzeit"), 0, 0);
    timeLabel(12, QStringLiteral("hh"), 0, 1);
    timeLabel(13, QStringLiteral("mm"), 0, 3);
    timeLabel(14, QStringLiteral("Start:"), 1, 0);
    timeLabel(15, QStringLiteral(":"), 1, 2);
    timeLabel(16, QStringLiteral("Ende:"), 2, 0);
    timeLabel(17, QStringLiteral(":"), 2, 2);
    p1->addWidget(Text6_, 1, 1);
    p1->addWidget(Text7_, 1, 3);
    p1->addWidget(Text9_, 2, 1);
    p1->addWidget(Text8_, 2, 3);

    Picture2_ = new QFrame(Frame3_);
    Picture2_->setObjectName(QStringLiteral("Picture2"));
    Text10_ = verabEdit("Text10", 5, Picture2_);
    auto* p2 = new QHBoxLayout(Picture2_);
    p2->addWidget(verabLabel("Label11", QStringLiteral("Operateur:"), Picture2_));
    p2->addWidget(Text10_);

    auto* f3 = new QGridLayout(Frame3_);
    f3->addWidget(new QLabel(QStringLiteral("Verabreichungsdatum:"), Frame3_), 0, 0);
    f3->addWidget(Text2_, 0, 1);
    f3->addWidget(Picture1_, 0, 2, 3, 1);
    f3->addWidget(Picture2_, 3, 2);
    f3->addWidget(LabelIndikation_, 1, 0);
    f3->addWidget(Text5_, 1, 1);
    f3->addWidget(LabelArzt_, 2, 0);
    f3->addWidget(Text4_, 2, 1);
    f3->addWidget(new QLabel(QStringLiteral("Anmerkung:"), Frame3_), 3, 0);
    f3->addWidget(Text3_, 3, 1);
    f3->addWidget(new QLabel(QStringLiteral("Verabreicht auf Station:"), Frame3_), 4, 0);
    f3->addWidget(Combo2_, 4, 1);
    f3->addWidget(verabLabel("lTransport", QStringLiteral("Transport:"), Frame3_), 5, 0);
    f3->addWidget(cmbTransport_, 5, 1);
    f3->addWidget(Check1_, 6, 0);
    f3->addWidget(Label10_, 6, 1);
    f3->addWidget(chkNotfallverab_, 7, 0);
    f3->addWidget(L_OEBIG_, 8, 0);
    f3->addWidget(List_OEBIG_, 8, 1);
    f3->addWidget(FrmBedside_, 0, 3, 3, 1);
    f3->addWidget(FrmKons_vernichtet_, 3, 3, 3, 1);
    f3->addWidget(FrmKons_unbekannt_, 6, 3, 2, 1);

    Chk_DATENUB_ = verabCheck("Chk_DATENUB", QStringLiteral("Datenübernahme zwingend"), this);
    Command1_ = verabButton("Command1", QStringLiteral("&Weiter"), this);
    Command2_ = verabButton("Command2", QStringLiteral("S&uchen"), this);
    Command3_ = verabButton("Command3", QStringLiteral("Liste Ausdrucken"), this);
    Command4_ = verabButton("Command4", QStringLiteral("&Ab&brechen"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Chk_DATENUB_);
    buttons->addStretch(1);
    buttons->addWidget(Command2_);
    buttons->addWidget(Command1_);
    buttons->addWidget(Command4_);
    buttons->addWidget(Command3_);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Tabelle_, 1);
    main->addWidget(Konservendaten_);
    main->addWidget(Frame1_);
    main->addWidget(Frame2_);
    main->addWidget(Frame3_, 1);
    main->addLayout(buttons);

    // The starting state is the search: result page, message area and their buttons stay hidden.
    // Tabelle_ and Konservendaten_ are absent from this list because which of them shows depends
    // on the mode, and Form_Load decides that.
    for (QWidget* w : std::initializer_list<QWidget*>{Frame1_, Label5_, Frame2_, Frame3_, Command1_, Command3_, Command4_,
                                                      List_OEBIG_, L_OEBIG_, Picture1_, Picture2_, Label10_})
        w->hide();
    Command3_->setEnabled(false);

    connect(SSDBGrid1_, &DataGrid::doubleClicked, this, [this] { guarded("frmKonsVerabreicht", "ssdatagrid1_dblclick", [this] { ssdatagrid1_dblclick(); }); });
    // Clicks on a column head and on a group head lead to the same print offer, so the index is
    // dropped.
    connect(SSDBGrid1_, &DataGrid::headClicked, this, [this](int) { SSDBGrid1_HeadClick(); });
    connect(SSDBGrid1_, &DataGrid::groupHeadClicked, this, [this](int) { SSDBGrid1_HeadClick(); });
    connect(SSDBGrid1_, &DataGrid::printInitialize, this, [](QString& header, QString& footer) {
        header = QStringLiteral("Ausgegebene Konserven     Seite: ") + DataGrid::PageNumber;
        footer = QStringLiteral("Druckdatum/Zeit ") + DataGrid::PrintDate + QStringLiteral(" / ") + DataGrid::PrintTime;
    });
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3_, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4_, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(List_OEBIG_, &ListView::clicked, this, [this] { List_OEBIG_Click(); });
    connect(Check1_, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(Check2_, &QCheckBox::toggled, this, [this] { Check2_Click(); });
    connect(Check4_, &QCheckBox::toggled, this, [this] { Check4_Click(); });
    // The end time is checked on each change of text, also when code changes it, whereas the start
    // time is checked in eventFilter when the focus leaves. Clearing a filled field thus runs
    // timeField too.
    connect(Text9_, &QLineEdit::textChanged, this, [this] {
        timeField(Text9_, 23, mEndeStd_, QStringLiteral("Die eingegebene Uhrzeit muß größer/gleich 0 und kleiner/gleich 23 sein!"));
    });
    connect(Text8_, &QLineEdit::textChanged, this, [this] {
        timeField(Text8_, 59, mEndeMin_,
                  QStringLiteral("Die eingegebenen Minuten müssen größer/gleich 0 und kleiner/gleich 59 sein!"));
    });
    connect(Text3_, &QPlainTextEdit::textChanged, this, [this] {
        // The remark holds at most ANM1_MAX_LEN characters.
        const int max = settings::integer(QStringLiteral("ANM1_MAX_LEN"));
        // Setting the text raises textChanged again, but the nested run finds the length within
        // the limit and stops. With a limit of 250, a text of 251 characters is cut to 250, and
        // 250 > 250 is false. A setting of 0 or less means no limit.
        if (max > 0 && Text3_->toPlainText().length() > max) Text3_->setPlainText(Text3_->toPlainText().left(max));
    });
    for (QWidget* w : std::initializer_list<QWidget*>{Text1_, Text2_, Text4_, Text6_, Text7_, txtmlverni_})
        w->installEventFilter(this);
    // Mouse presses on a text edit arrive at its viewport, not at the edit itself, so the filter
    // has to sit there for the right click to be seen.
    Text3_->viewport()->installEventFilter(this);
}

// Sends focus, key and mouse events of the watched fields to their handlers. Returning true
// swallows an event; the focus branch does not do so, because the field must still process losing
// the focus, and falls through to the base class.
bool frmKonsVerabreicht::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
        if (watched == Text1_) Text1_LostFocus();
        else if (watched == Text2_) Text2_LostFocus();
        else if (watched == Text4_) Text4_LostFocus();
        else if (watched == Text6_)
            timeField(Text6_, 23, mStartStd_, QStringLiteral("Die eingegebene Uhrzeit muß größer/gleich 0 und kleiner/gleich 23 sein!"));
        else if (watched == Text7_)
            timeField(Text7_, 59, mStartMin_,
                      QStringLiteral("Die eingegebenen Minuten müssen größer/gleich 0 und kleiner/gleich 59 sein!"));
    } else if (event->type() == QEvent::KeyPress && watched == txtmlverni_) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, skip the check and keep working in the field.
        if (!key->text().isEmpty()) {
            int code = key->text().at(0).unicode();
            mod_tools::only_number(code);
            // only_number works on the code in place; a code it has turned to 0 is a rejected
            // character, and the key press is swallowed before the field sees it.
            if (code == 0) return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == Text3_->viewport()) {
        // The right button calls the handler, and the press ends here. Other buttons pass on, so
        // placing the cursor and marking text still work.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            Text3_MouseDown(2);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The steps depend on their order: step 3 opens mDb_, which the lists of steps 4, 5, 8 and 9 are
// read from, and step 7 hides both search areas before step 8 shows the one that fits the mode.
void frmKonsVerabreicht::Form_Load()
{
    Proc p("[frmKonsVerabreicht] Private Sub Form_Load()");
    // Read once and kept, so that a later change of the global does not switch a window already
    // open; searching and stepping back go by listMode_.
    listMode_ = gTransfusionEntryCode == QLatin1String("L");
    p(1, [&] {
        mProduktPrefix_ = QString("");
        // The cast gives null when the window is not inside an MDI sub-window, and the position is
        // then left alone.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->move(1, 1);
    });
    p(2, [&] {
        L_OEBIG_->setText(settings::text(QStringLiteral("OEBIG_LABEL_BEZ")));
    });
    p(3, [&] { mDb_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(4, [&] {
        Combo2_->clear();
        Combo2_->addItem(QStringLiteral(" "));
        const bool subdepot = settings::integer(QStringLiteral("AUSGABE_IN_SUBDEPOT")) == 1;
        const db::Recordset rs = mDb_.query(QStringLiteral("SELECT stat FROM konten WHERE aktiv = -1 ORDER BY stat"));
        // Counts the wards listed before "OP", so that Command2_Click can select it. Since entry 0
        // is the blank, "OP" sits at mOpIndex_ + 1. With wards CH, IN, OP the count stops at 2 and
        // "OP" is entry 3. Without "OP" among three wards the count reaches 3, and the entry
        // appended below lands at 4. The count has a use only with the subdepot setting on.
        mOpIndex_ = 0;
        bool opSeen = false;
        for (const auto& r : rs.rows()) {
            const QString stat = r.at(0).isNull() ? QString("") : r.at(0).toString();
            if (subdepot && !opSeen && trim(stat) == QLatin1String("OP")) opSeen = true;
            if (!opSeen) ++mOpIndex_;
            Combo2_->addItem(stat);
        }
        if (subdepot && !opSeen) Combo2_->addItem(QStringLiteral("OP"));
        // No ward is preselected, not even the blank, so an index of -1 tells an untouched choice
        // from a chosen blank.
        Combo2_->setCurrentIndex(-1);
    });
    p(5, [&] {
        if (settings::integer(QStringLiteral("OEBIG")) == 1) {
            L_OEBIG_->show();
            List_OEBIG_->show();
            List_OEBIG_->clear();
            List_OEBIG_->addItem(QString(""));
            const db::Recordset rs =
                mDb_.query(QStringLiteral("SELECT abkuerzung, opleistung FROM oebig WHERE aktiv = -1 ORDER BY abkuerzung"));
            for (const auto& r : rs.rows()) {
                const int at = List_OEBIG_->addItem(trim(r.at(0).toString()));
                List_OEBIG_->setSubItem(at, 1, trim(r.at(1).toString()));
            }
        }
        // Starts without a selection; List_OEBIG_Click treats a negative row as nothing chosen.
        List_OEBIG_->setSelectedRow(-1);
    });
    // Today's date in this form has exactly the ten characters that Text2_ accepts.
    p(6, [&] { Text2_->setText(clock::today().toString(QStringLiteral("dd.MM.yyyy"))); });
    p(7, [&] {
        Tabelle_->hide();
        Konservendaten_->hide();
        mLetzteAufnahme_ = QString("");
        mLetztePnr_ = QString("");
        Chk_DATENUB_->setChecked(true);
    });
    p(8, [&] {
        if (listMode_) {
            Chk_DATENUB_->hide();
            Chk_DATENUB_->setEnabled(false);
            ssdbgrid1_fill(QString(""), QStringLiteral("pnr, aufnahme, bgr, bart"), mDb_);
            // With no open unit there is nothing to select, so searching is switched off.
            if (SSDBGrid1_->rowCount() == 0) Command2_->setEnabled(false);
            mDatumOk_ = 0;
            mGebucht_ = 0;
            Tabelle_->show();
        } else {
            // Outside list mode the table stays hidden, so it is filled under one fixed patient
            // condition and the full list of open units is not loaded.
            ssdbgrid1_fill(QStringLiteral("PNR = 'A9000000'"), QString(""), mDb_);
            Combo1_->clear();
            const db::Recordset rs = mDb_.query(QStringLiteral("SELECT Blutart FROM blutart WHERE aktiv = -1 ORDER BY pos"));
            for (const auto& r : rs.rows()) Combo1_->addItem(r.at(0).toString());
            if (Combo1_->count() > 0) Combo1_->setCurrentIndex(0);
            Konservendaten_->show();
            Chk_DATENUB_->show();
            Chk_DATENUB_->setEnabled(true);
            // The field starts with the configured beginning of a number. The cursor goes to its
            // end without marking the text, so that typing continues after it instead of replacing
            // it.
            Text1_->setText(settings::text(QStringLiteral("KONSNR_VORGABE")));
            Text1_->setFocus();
            Text1_->end(false);
        }
    });
    p(9, [&] {
        cmbTransport_->clear();
        const db::Recordset rs = mDb_.query(QStringLiteral("SELECT transportart FROM transport ORDER BY pos"));
        for (const auto& r : rs.rows()) cmbTransport_->addItem(r.at(0).toString());
        cmbTransport_->addItem(QStringLiteral(" "));
        // The blank added last counts as an entry, so a count above 1 means that at least one
        // transport was read, and the first is chosen. Two transports give a count of 3 and index
        // 0; an empty table gives a count of 1 and no selection.
        cmbTransport_->setCurrentIndex(cmbTransport_->count() > 1 ? 0 : -1);
    });
    p(10, [&] {
        Picture1_->hide();
        Picture2_->hide();
        // Three cases: 1 shows the start and end time fields, 0 shows neither area, and another
        // value shows the text entry of Picture2_, provided VERAB_TIME_AS_TEXT is 1.
        const short time = settings::integer(QStringLiteral("VERABREICHT_TIME"));
        const bool shown = time == 1;
        for (QLabel* l : timeLabels_) l->setVisible(shown);
        for (QLineEdit* e : {Text6_, Text7_, Text8_, Text9_}) e->setVisible(shown);
        if (shown) Picture1_->show();
        else if (time != 0 && settings::integer(QStringLiteral("VERAB_TIME_AS_TEXT")) == 1) Picture2_->show();
    });
    p(11, [&] {
        // The setting is read as text and converted; an empty or non-numeric value becomes 0 and
        // leaves the button hidden and disabled, as buildWidgets set it.
        if (trim(settings::text(QStringLiteral("LISTE_AUSGEGEBENE_KONSERVEN"))).toInt() == 1) {
            Command3_->show();
            Command3_->setEnabled(true);
        }
    });
    p(12, [&] {
        const bool notfall = settings::integer(QStringLiteral("KONSVERAB_NOTFALL")) == 1;
        chkNotfallverab_->setVisible(notfall);
        chkNotfallverab_->setEnabled(notfall);
    });
    p(13, [&] { Module2::ResetHourglass(this); });
    // Messages of earlier records a crash or "leave" kept from going.
    if (!p.left()) sendDueMessages();
}

// Reads the open units, then their wards in blocks, then adds the rows, joining the two in memory.
// Where and Order are pieces of SQL without their keywords; a blank one is left out, giving no
// restriction or no fixed order.
void frmKonsVerabreicht::ssdbgrid1_fill(const QString& Where, const QString& Order, db::Database& db1)
{
    Proc p("[frmKonsVerabreicht] Public Sub ssdbgrid1_fill(Where As String, Order As String, db1 As Database)",
           {{"Where", Where}, {"Order", Order}, {"db1", objParam}});
    CSQLWheres wheres;
    CSQLOrderBys orders;
    // Emptied before the read, so that a failed query leaves an empty grid and not the rows of an
    // earlier fill.
    p(1, [&] { SSDBGrid1_->removeAll(); });
    p(2, [&] {
        if (!trim(Where).isEmpty()) wheres.Add(Where);
        if (!trim(Order).isEmpty()) orders.Add(Order);
    });
    CDBVWOffeneVerabreicht gateway;
    CVWOffeneVerabrechts rows;
    p(3, [&] { rows = gateway.Query(wheres, orders, db1); });
    if (p.left()) return;
    if (gateway.IsError()) {
        p(4, [&] {
            platform::MsgBox(QStringLiteral("Fehler beim Lesen von View Offene Verabreicht"), platform::vbCritical,
                             QStringLiteral("frmKonsVerabreicht - ssdbgrid1_fill"));
        });
        return;
    }
    // The listed admissions' wards, read once for the list: a read a row grew with every unit issued
    // and not yet recorded. An admission's first active ward row names its ward.
    QHash<QString, QString> wards;
    // The separator keeps the two parts apart: without it, patient "A1" with admission "23" and
    // patient "A12" with admission "3" would share the key "A123". Storing and looking up both go
    // through this function, so the keys are built alike.
    const auto admission = [](const QString& pnr, const QString& aufnahme) { return pnr + QChar(0x1f) + aufnahme; };
    p(5, [&] {
        QStringList pnrs;
        QSet<QString> seen;
        for (const auto& r : rows)
            if (!seen.contains(r.Pnr)) {
                // A patient with several open units is asked for once; the set answers the
                // question quickly and the list keeps the order.
                seen.insert(r.Pnr);
                pnrs << r.Pnr;
            }
        // Blocks of 500 keep the number of bound values per statement limited. With 1201 patients
        // the reads take 500, 500 and 201, since mid stops at the end of the list. With no
        // patients the loop does not run, so an empty IN list is not sent.
        for (qsizetype i = 0; i < pnrs.size(); i += 500) {
            const QStringList part = pnrs.mid(i, 500);
            db::Params params;
            for (const QString& pnr : part) params << pnr;
            const db::Recordset rs = db1.query(QStringLiteral("SELECT pnr, aufnahme, stat FROM pat_stat WHERE aktiv = -1 AND pnr IN (") +
                                                   QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
                                               params);
            for (const QVariantList& w : rs.rows()) {
                const QString key = admission(w.at(0).toString(), w.at(1).toString());
                // The first row met for an admission stays, as a later one is not allowed to
                // overwrite it. A null ward is stored as empty text and also counts as the first.
                if (!wards.contains(key)) wards.insert(key, w.at(2).isNull() ? QString("") : w.at(2).toString());
            }
        }
    });
    for (const auto& r : rows) {
        if (p.left()) break;
        p(5, [&] {
            // An admission without an active ward row gets an empty cell; the unit still appears
            // in the list.
            const QString ward = wards.value(admission(r.Pnr, r.AUFNAHME), QString(""));
            QString issued = r.AUSDATUM;
            const QString vonwo = rtrim(r.VONWO);
            // The issue time is cut from the end of the entry: the last eight characters, then the
            // first five of those, so an ending of "14:05:33" shows as "14:05". Trailing blanks
            // are removed beforehand because they would shift the cut. Entries of 14 characters or
            // fewer add no time.
            if (vonwo.length() > 14) issued += QLatin1Char(' ') + vonwo.right(8).left(5);
            // Released in an emergency, crossmatched incompatible after: still at her ward.
            if (trim(r.stat) == QLatin1String("RES")) issued += QStringLiteral(" UNVERTRÄGLICH");
            SSDBGrid1_->addRow({r.Pnr, r.AUFNAHME, r.Name, r.vorname, Module8::ChangeDat2DDMMYYYY(rtrim(r.gebdat)), r.BGR,
                                ward, r.bart, r.KNR, issued, Module8::ChangeDat2DDMMYYYY(rtrim(r.abldat))});
        });
    }
}

// Takes the first selected row and passes its unit on to fillpage2. Without a selection it returns
// early, leaving mBart_ and mKnr_ as they were. Command2_Click uses it as the search of list mode.
void frmKonsVerabreicht::ssdatagrid1_dblclick()
{
    Proc p("[frmKonsVerabreicht] Private Sub ssdatagrid1_dblclick()");
    p(1, [&] {
        if (SSDBGrid1_->selectedCount() == 0) return;
        const GridRow row = SSDBGrid1_->row(SSDBGrid1_->selectedBookmark(0));
        mBart_ = trim(row.cell(QStringLiteral("bart")));
        mKnr_ = trim(row.cell(QStringLiteral("knr")));
        fillpage2(mKnr_, mBart_);
    });
}

// Resets the fields, looks the unit up through fillpage2, and then sets what depends on the unit
// or on settings: ward, batch and destruction fields. The later steps rely on mKnr_ and mBart_
// from step 2.
void frmKonsVerabreicht::Command2_Click()
{
    Proc p("[frmKonsVerabreicht] Private Sub Command2_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        // Both buttons are off during the search because DoEvents in the next step handles waiting
        // clicks, and a second search could otherwise start inside the first.
        Command2_->setEnabled(false);
        Command1_->setEnabled(false);
        L_Station_->clear();
        for (QLineEdit* e : {Text6_, Text7_, Text8_, Text9_}) e->clear();
        // Set after the fields are cleared, since clearing Text8_ and Text9_ can run timeField,
        // which is handed the end values.
        mEndeMin_ = mEndeStd_ = mStartStd_ = mStartMin_ = 0;
        chkNotfallverab_->setChecked(false);
    });
    p(2, [&] {
        if (listMode_) {
            ssdatagrid1_dblclick();
            // Leaves step 2 alone, not the method: the buttons are enabled again and the later
            // steps run in list mode too.
            return;
        }
        mBart_ = trim(Combo1_->currentText());
        // Upper case makes a number typed in small letters find the same unit.
        mKnr_ = trim(Text1_->text().toUpper());
        short err = 0;
        Module8::tstknr(mKnr_, trim(Combo1_->currentText()), err, mDb_);
        platform::DoEvents();
        fillpage2(trim(mKnr_), trim(mBart_));
    });
    p(3, [&] {
        Command1_->setEnabled(true);
        Command2_->setEnabled(true);
    });
    p(4, [&] {
        if (trim(settings::text(QStringLiteral("LISTE_AUSGEGEBENE_KONSERVEN"))).toInt() == 1) {
            // The list cannot be printed while a unit is open; Command4_Click brings the button
            // back under the same setting.
            Command3_->hide();
            Command3_->setEnabled(false);
        }
    });
    p(5, [&] {
        if (settings::integer(QStringLiteral("AUSGABE_IN_SUBDEPOT")) != 1) return;
        // A unit with an active row in the subdepot gets "OP" preselected; the added 1 skips the
        // blank entry at the top of the list.
        if (mDb_.scalar(QStringLiteral("SELECT 1 FROM kons_subdepot WHERE knr = ? AND bart = ? AND aktiv = -1"), {mKnr_, mBart_}))
            Combo2_->setCurrentIndex(mOpIndex_ + 1);
    });
    p(6, [&] {
        // Cleared first, so that with the setting off the batch of the unit before does not carry
        // over.
        txtBSTCHB_->clear();
        if (settings::integer(QStringLiteral("BEDSIDECHB")) == 1) txtBSTCHB_->setText(mod_hemorauh::GetBSTCHB(mDb_));
    });
    p(7, [&] {
        txtmlverni_->clear();
        txtvernibegr_->clear();
        // The amount and the reason start empty and locked after a search, so nothing entered for
        // the previous unit remains.
        txtmlverni_->setEnabled(false);
        txtvernibegr_->setEnabled(false);
    });
    p(8, [&] { Module2::ResetHourglass(this); });
}

// Goes back to the search without writing anything. The fields of the hidden page keep their
// contents here; time, emergency, batch and destruction entries are reset by the next search.
void frmKonsVerabreicht::Command4_Click()
{
    Proc p("[frmKonsVerabreicht] Private Sub Command4_Click()");
    p(1, [&] {
        Frame1_->hide();
        Frame2_->hide();
        Frame3_->hide();
        Command1_->hide();
        Command2_->show();
        Command4_->hide();
    });
    p(2, [&] {
        if (listMode_) {
            Tabelle_->show();
            Konservendaten_->hide();
        } else {
            Konservendaten_->show();
            Tabelle_->hide();
            Text1_->setText(settings::text(QStringLiteral("KONSNR_VORGABE")));
            Text1_->setFocus();
            Text1_->end(false);
        }
    });
    p(3, [&] {
        if (trim(settings::text(QStringLiteral("LISTE_AUSGEGEBENE_KONSERVEN"))).toInt() == 1) {
            Command3_->show();
            Command3_->setEnabled(true);
        }
    });
}

void frmKonsVerabreicht::Command3_Click()
{
    Proc p("[frmKonsVerabreicht] Private Sub Command3_Click()");
    // Shared ownership: the application object and the report are both handed on to report_out, so
    // the object can outlive this method if the output still holds it.
    auto app = std::make_shared<reports::Application>();
    reports::ReportPtr rpt;
    p(1, [&] { rpt = app->OpenReport(reports::templatePath(QStringLiteral("bl_ausgegeben.RPT"))); });
    p.release(2, [&](const hemora::Released& r) {
        reports::PrinterSet set = reports::printerSet(1);
        HMLOCREP_1::report_out(r, QStringLiteral("bl_ausgegeben.RPT"), 1, 1, set.name, set.port, set.driver, 1, 0, rpt, app);
    });
}

void frmKonsVerabreicht::SSDBGrid1_HeadClick()
{
    Proc p("[frmKonsVerabreicht] Private Sub SSDBGrid1_HeadClick(ColIndex As Integer)");
    p(1, [&] { SSDBGrid1_->offerPrint(false); });
}

void frmKonsVerabreicht::List_OEBIG_Click()
{
    Proc p("[frmKonsVerabreicht] Private Sub List_OEBIG_Click()");
    p(1, [&] {
        if (settings::integer(QStringLiteral("OEBIG")) != 1) return;
        const int row = List_OEBIG_->selectedRow();
        if (row < 0) return;
        // Code and service are joined by a tab, and the part after it becomes the indication. For
        // "X1", tab, "Knie" the tab is at 2 and the text is taken from 3. An indication typed
        // earlier is overwritten, and Text5_ cuts a name at 60 characters.
        const QString line = List_OEBIG_->itemText(row) + QLatin1Char('\t') + List_OEBIG_->subItem(row, 1);
        if (trim(line).isEmpty()) return;
        Text5_->setText(trim(line.mid(line.indexOf(QLatin1Char('\t')) + 1)));
    });
}

void frmKonsVerabreicht::closeEvent(QCloseEvent* e)
{
    // Runs before the base class handles the event, while the widgets and the connection still
    // exist. The result is not used to refuse the close.
    Form_Unload();
    QWidget::closeEvent(e);
}

// The order matters: schliessen needs the connection for moving units, so closing it comes last.
bool frmKonsVerabreicht::Form_Unload()
{
    if (unloaded_) return true;
    // Set before the work begins, so that a second close event, even one arriving during the
    // steps, neither moves units nor restores menus again.
    unloaded_ = true;
    Proc p("[frmKonsVerabreicht] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] {
        Module2::SetHourglass(this);
        schliessen();
        Module2::ResetHourglass(this);
    });
    p(2, [&] {
        // With the setting at 0 both menu entries come back; otherwise just the one belonging to
        // the entry mode, "BC" giving VERABRETOURB.
        if (settings::integer(QStringLiteral("MNU_BC_LISTE_SINGLE")) == 0) {
            menus::restore(QStringLiteral("VERABRETOUR"));
            menus::restore(QStringLiteral("VERABRETOURB"));
        } else if (gTransfusionEntryMode == QLatin1String("BC")) {
            menus::restore(QStringLiteral("VERABRETOURB"));
        } else {
            menus::restore(QStringLiteral("VERABRETOUR"));
        }
    });
    p(3, [&] {
        // The connection may be unset or closed if opening it in Form_Load failed.
        if (mDb_.isSet() && mDb_.isOpen()) mDb_.close();
    });
    return true;
}

// Moves units to the history at closing, and only if mGebucht_ is 1; a window closed without a
// booking leaves the stock untouched.
void frmKonsVerabreicht::schliessen()
{
    Proc p("[frmKonsVerabreicht] Private Sub schliessen()");
    p(1, [&] { Command2_->setEnabled(false); });
    p(2, [&] {
        if (mGebucht_ != 1) return;
        Label5_->setText(QStringLiteral("Konserve aus der aktuellen Blutbank löschen"));
        // Draws at once instead of waiting for the event loop, which gets no turn while the move
        // below is running.
        repaint();
        Module9::edit_blutban1_to_ban1old(mDb_);
    });
    p(3, [&] { Command2_->setEnabled(true); });
}
