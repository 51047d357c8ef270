/*
 * Runs the window in which blood units that stand ready are issued, either from a grid of units or
 * through a barcode panel, as gIssueByBarcode decides. Form_Load opens the window's connection,
 * sets the controls for the mode and starts a timer; the timer's handler rebuilds the issue list
 * on a second connection and fills the grid. Selecting rows then enables the issue, print and
 * information buttons. mIssueRunning is -1 during a rebuild, and Form_Unload refuses to close the
 * window until it is 0 again. Handlers work in numbered steps of a Proc.
 */
#include "units/frmKonsAusgabe.h"

#include "reports/HMLOCREP_1_unitdocs.h"

#include "controls/DataGrid.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MDIForm1_menus.h"
#include "core/MenuService.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/Module5.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_output.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

// The table is filled on the first call and shared from then on. It is returned by reference, so a
// caller that replaces an entry changes the document routine for everyone who uses the table.
IssueDocuments& issueDocuments()
{
    static IssueDocuments docs = [] {
        IssueDocuments d;
        d.LS_EINZEL_DRUCK_START = HMLOCREP_1::LS_EINZEL_DRUCK_START;
        // An adapter: the report routine wants the number of lines as a separate short, which is
        // taken from the list here so that the two cannot disagree.
        d.kt_einzelbef_druck = [](const Released& r, const QStringList& labels, const QStringList& lines, db::Database& db) {
            HMLOCREP_1::kt_einzelbef_druck(r, labels, lines, static_cast<short>(lines.size()), db);
        };
        d.konsbegleitschein_bar = HMLOCREP_1::konsbegleitschein_bar;
        d.kreuz_dru = HMLOCREP_1::kreuz_dru;
        d.kons_retour_print = HMLOCREP_1::kons_retour_print;
        return d;
    }();
    return docs;
}

namespace {

// This helper and the two below set the object name, by which Qt can find a child widget, and
// leave ownership to the parent, so nothing made here is deleted by hand.
QPushButton* issueButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* issueLabel(const char* name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* issueEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

const QString kIssueGroupPatient = QStringLiteral("Patienteninfo");
const QString kIssueGroupUnit = QStringLiteral("Blutproduktinfo");

}  // namespace

// Only builds the widgets; no database is touched before Form_Load. The title bar loses its
// minimize, maximize and close buttons, which leaves pbExit as the window's own way out.
frmKonsAusgabe::frmKonsAusgabe(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKonsAusgabe"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint));
    // 501 rows of nine empty texts, so the row indexes 0 to 500 can be used without growing the
    // table.
    mUnitTable.resize(501, QStringList(9));
    buildWidgets();
}

frmKonsAusgabe::~frmKonsAusgabe() = default;

// Creates the widgets, places them and connects the signals last, when every sender exists. Panels
// that are needed only at certain moments, such as the taker dialog and the serum panel, start
// hidden.
void frmKonsAusgabe::buildWidgets()
{
    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    SSDBGrid1_ = new DataGrid(QStringLiteral("SSDBGrid1"), Frame1_);
    SSDBGrid1_->setCaption(QStringLiteral("Bitte wählen Sie die gewünschten Konserven zur Ausgabe:"));
    SSDBGrid1_->setMultiSelect(true);
    const auto column = [](const char* key, const char* caption, bool shown = true) {
        GridColumn c;
        c.name = QString::fromLatin1(key);
        c.caption = QString::fromUtf8(caption);
        c.visible = shown;
        return c;
    };
    // PNR and AUFNAHME are hidden but must stay, since Command2_Click reads them from the selected
    // row. The groups below go by position, counted from 0: columns 0 to 8 belong to the patient
    // and 9 to 12 to the unit, so a column added or moved here means new group limits.
    SSDBGrid1_->setColumns({column("PNR", "PNR", false), column("AUFNAHME", "AUFNAHME", false), column("NAME", "NAME"),
                            column("VORNAME", "VORNAME"), column("GDAT", "GDAT"), column("GESCHLECHT", "M/W"),
                            column("PATBGR", "PATBGR"), column("OPDATUM", "OPDATUM"), column("XDATUM", "XDATUM"),
                            column("BART", "BART"), column("BGR", "BGR"), column("KNR", "KNR"), column("ABLDATUM", "ABLDATUM")});
    SSDBGrid1_->addGroup(kIssueGroupPatient, 0, 8);
    SSDBGrid1_->addGroup(kIssueGroupUnit, 9, 12);
    LStatus_ = issueLabel("LStatus", QStringLiteral("Status"), Frame1_);
    LBerStatus_ = issueLabel("LBerStatus", QStringLiteral("Keine Konserven mit dem Status >Bereit< vorhanden!"), Frame1_);
    pbRefresh_ = issueButton("pbRefresh", QStringLiteral("Anzeige erneuern"), Frame1_);
    Command2_ = issueButton("Command2", QStringLiteral("S&tationsinformation"), Frame1_);

    // The taker dialog.
    Frm_Uebernehmer_ = new QGroupBox(Frame1_);
    Frm_Uebernehmer_->setObjectName(QStringLiteral("Frm_Uebernehmer"));
    Label5_ = issueLabel("Label5", QStringLiteral("Das (Die) Blutprodukt(e) wurde(n) übernommen von:"), Frm_Uebernehmer_);
    Text1_ = issueEdit("Text1", Frm_Uebernehmer_);
    Picture2_ = new QFrame(Frm_Uebernehmer_);
    Picture2_->setObjectName(QStringLiteral("Picture2"));
    // Both buttons have Picture2_ as parent, which makes them exclude each other, and the external
    // house is the preset. The tag property gives each a fixed word that does not depend on its
    // caption.
    OptionButton1_[0] = new QRadioButton(QStringLiteral("EXTERNES HAUS"), Picture2_);
    OptionButton1_[0]->setObjectName(QStringLiteral("OptionButton1_0"));
    OptionButton1_[0]->setProperty("tag", QStringLiteral("EXTERN"));
    OptionButton1_[0]->setChecked(true);
    OptionButton1_[1] = new QRadioButton(QStringLiteral("Intern"), Picture2_);
    OptionButton1_[1]->setObjectName(QStringLiteral("OptionButton1_1"));
    OptionButton1_[1]->setProperty("tag", QStringLiteral("INTERN"));
    auto* p2 = new QHBoxLayout(Picture2_);
    p2->addWidget(OptionButton1_[0]);
    p2->addWidget(OptionButton1_[1]);
    Frame4_ = new QGroupBox(QStringLiteral("Selektionen für externe Häuser"), Frm_Uebernehmer_);
    Frame4_->setObjectName(QStringLiteral("Frame4"));
    Txt_TT_Nr_ = issueEdit("Txt_TT_Nr", Frame4_);
    Txt_Transportmittel_ = issueEdit("Txt_Transportmittel", Frame4_);
    Txt_Kontaktperson_ = issueEdit("Txt_Kontaktperson", Frame4_);
    Txt_TransportNr_ = issueEdit("Txt_TransportNr", Frame4_);
    auto* f4 = new QGridLayout(Frame4_);
    f4->addWidget(new QLabel(QStringLiteral("TempTale Nummer:"), Frame4_), 0, 0);
    f4->addWidget(Txt_TT_Nr_, 0, 1);
    f4->addWidget(new QLabel(QStringLiteral("Transportmittel:"), Frame4_), 1, 0);
    f4->addWidget(Txt_Transportmittel_, 1, 1);
    f4->addWidget(new QLabel(QStringLiteral("Kontaktperson:"), Frame4_), 2, 0);
    f4->addWidget(Txt_Kontaktperson_, 2, 1);
    auto* transportNr = new QLabel(QStringLiteral("Transport Nr:"), Frame4_);
    f4->addWidget(transportNr, 3, 0);
    f4->addWidget(Txt_TransportNr_, 3, 1);
    transportNr->hide();
    Txt_TransportNr_->hide();
    Command1_ = issueButton("Command1", QStringLiteral("Weiter"), Frm_Uebernehmer_);
    auto* fu = new QVBoxLayout(Frm_Uebernehmer_);
    fu->addWidget(Label5_);
    fu->addWidget(Text1_);
    fu->addWidget(Picture2_);
    fu->addWidget(Frame4_);
    fu->addWidget(Command1_);
    Frm_Uebernehmer_->hide();

    // The serum-freezing panel: it covers the list while patients are still to be answered.
    PictFrieren_ = new QFrame(Frame1_);
    PictFrieren_->setObjectName(QStringLiteral("PictFrieren"));
    PictFrieren_->setFrameShape(QFrame::StyledPanel);
    List1_ = new QListWidget(PictFrieren_);
    List1_->setObjectName(QStringLiteral("List1"));
    Label2_ = issueLabel("Label2", QStringLiteral("Patientenserum einfrieren für:"), PictFrieren_);
    LName_ = issueLabel("LName", QStringLiteral("Name"), PictFrieren_);
    LVorname_ = issueLabel("LVorname", QStringLiteral("Vorname"), PictFrieren_);
    LGebdat_ = issueLabel("LGebdat", QStringLiteral("Geburtsdatum"), PictFrieren_);
    LGeschl_ = issueLabel("LGeschl", QStringLiteral("G"), PictFrieren_);
    LPnr_ = issueLabel("LPnr", QStringLiteral("PNR"), PictFrieren_);
    LAufnahme_ = issueLabel("LAufnahme", QStringLiteral("Aufnahme"), PictFrieren_);
    Lknr_ = issueLabel("Lknr", QString(), PictFrieren_);
    LBart_ = issueLabel("LBart", QString(), PictFrieren_);
    // These two labels are placed in no layout; if shown, they would lie at the panel's corner
    // over other controls.
    Lknr_->hide();
    LBart_->hide();
    PictRack_ = new QFrame(PictFrieren_);
    PictRack_->setObjectName(QStringLiteral("PictRack"));
    TxtRack_ = issueEdit("TxtRack", PictRack_);
    TxtRPos_ = issueEdit("TxtRPos", PictRack_);
    auto* rack = new QGridLayout(PictRack_);
    rack->addWidget(new QLabel(QStringLiteral("Rackbezeichnung"), PictRack_), 0, 0);
    rack->addWidget(TxtRack_, 0, 1);
    rack->addWidget(new QLabel(QStringLiteral("Rackposition"), PictRack_), 1, 0);
    rack->addWidget(TxtRPos_, 1, 1);
    Command4_ = issueButton("Command4", QStringLiteral("Weiter"), PictFrieren_);
    auto* who = new QGridLayout;
    who->addWidget(Label2_, 0, 0, 1, 4);
    who->addWidget(new QLabel(QStringLiteral("Name:"), PictFrieren_), 1, 0);
    who->addWidget(LName_, 1, 1);
    who->addWidget(new QLabel(QStringLiteral("Vorname:"), PictFrieren_), 1, 2);
    who->addWidget(LVorname_, 1, 3);
    who->addWidget(new QLabel(QStringLiteral("Geburtsdatum:"), PictFrieren_), 2, 0);
    who->addWidget(LGebdat_, 2, 1);
    who->addWidget(new QLabel(QStringLiteral("Geschlecht:"), PictFrieren_), 2, 2);
    who->addWidget(LGeschl_, 2, 3);
    who->addWidget(new QLabel(QStringLiteral("PNR:"), PictFrieren_), 3, 0);
    who->addWidget(LPnr_, 3, 1);
    who->addWidget(new QLabel(QStringLiteral("Aufnahme:"), PictFrieren_), 3, 2);
    who->addWidget(LAufnahme_, 3, 3);
    who->addWidget(PictRack_, 4, 0, 1, 4);
    who->addWidget(Command4_, 5, 3);
    who->setRowStretch(6, 1);
    auto* pf = new QHBoxLayout(PictFrieren_);
    pf->addWidget(List1_, 1);
    pf->addLayout(who, 1);
    PictFrieren_->hide();

    auto* f1 = new QGridLayout(Frame1_);
    f1->addWidget(SSDBGrid1_, 0, 0, 1, 3);
    // Takes the same cells as the grid, row 0 and columns 0 to 2. The panel was created after the
    // grid, so Qt stacks it on top when it is shown.
    f1->addWidget(PictFrieren_, 0, 0, 1, 3);
    f1->addWidget(Frm_Uebernehmer_, 0, 3);
    f1->addWidget(LBerStatus_, 1, 0, 1, 4);
    f1->addWidget(LStatus_, 2, 0);
    f1->addWidget(pbRefresh_, 2, 1);
    f1->addWidget(Command2_, 2, 2);
    f1->setColumnStretch(0, 1);

    // Must come before the main layout is filled, because Picture1_ is added there and is not
    // created in this method.
    buildBarcodePanel();

    pbExit_ = issueButton("pbExit", QStringLiteral("Ende"), this);
    Command3_ = issueButton("Command3", QStringLiteral("Liste drucken"), this);
    CmdAnforderungRuecknahme_ = issueButton("CmdAnforderungRuecknahme", QStringLiteral("Anforderung Rücknahme"), this);
    Cmd_Konserven_Kreuzprobe_ = issueButton("Cmd_Konserven_Kreuzprobe", QStringLiteral("Erneute Kreuzprobe"), this);
    CMD_Bestrahlt_ = issueButton("CMD_Bestrahlt", QStringLiteral("Konserve wird/wurde bestrahlt"), this);
    schliessen_ = issueButton("schliessen", QStringLiteral("&Ausgabe bestätigen"), this);
    chk_notfallausgabe_ = new QCheckBox(QStringLiteral("Notfall"), this);
    chk_notfallausgabe_->setObjectName(QStringLiteral("chk_notfallausgabe"));
    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // The list's rebuild runs at the next turn of the loop; its handler stops it at the first tick.
    Timer1_->setInterval(0);
    Timer1_->setSingleShot(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(schliessen_);
    buttons->addWidget(chk_notfallausgabe_);
    buttons->addWidget(CmdAnforderungRuecknahme_);
    buttons->addWidget(Cmd_Konserven_Kreuzprobe_);
    buttons->addWidget(CMD_Bestrahlt_);
    buttons->addStretch(1);
    buttons->addWidget(Command3_);
    buttons->addWidget(pbExit_);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Frame1_, 1);
    main->addWidget(Picture1_);
    main->addLayout(buttons);

    // Each connection names this window as its context object, so Qt drops it when the window is
    // destroyed and no handler runs on a dead window.
    connect(Timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(SSDBGrid1_, &DataGrid::clicked, this, [this] { SSDBGrid1_Click(); });
    connect(SSDBGrid1_, &DataGrid::headClicked, this, [this](int) { SSDBGrid1_HeadClick(); });
    connect(SSDBGrid1_, &DataGrid::groupHeadClicked, this, [this](int) { SSDBGrid1_HeadClick(); });
    connect(SSDBGrid1_, &DataGrid::printInitialize, this, [](QString& header, QString& footer) {
        header = QStringLiteral("Bereitgestellte Konserven     Seite: ") + DataGrid::PageNumber;
        footer = QStringLiteral("Druckdatum/Zeit ") + DataGrid::PrintDate + QStringLiteral(" / ") + DataGrid::PrintTime;
    });
    connect(pbRefresh_, &QPushButton::clicked, this, [this] { pbRefresh_Click(); });
    connect(Command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3_, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(pbExit_, &QPushButton::clicked, this, [this] { pbExit_Click(); });
    connect(schliessen_, &QPushButton::clicked, this, [this] { schliessen_Click(); });
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(OptionButton1_[i], &QRadioButton::clicked, this, [this, i] { OptionButton1_Click(i); });
    connect(CmdAnforderungRuecknahme_, &QPushButton::clicked, this, [this] { CmdAnforderungRuecknahme_Click(); });
    connect(Cmd_Konserven_Kreuzprobe_, &QPushButton::clicked, this, [this] { Cmd_Konserven_Kreuzprobe_Click(); });
    connect(CMD_Bestrahlt_, &QPushButton::clicked, this, [this] { CMD_Bestrahlt_Click(); });
    connect(List1_, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    connect(Command4_, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

// Always starts from mListCaption, the caption saved in Form_Load before any stamp, so repeated
// refreshes replace the time instead of adding one stamp after another.
QString frmKonsAusgabe::stampedCaption() const
{
    return mListCaption + QStringLiteral(" Stand ") + clock::now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// Adds one line per opening: date and time joined without a blank, a tab, then the connect text.
// That text goes through maskConnect first and must not be written directly.
void frmKonsAusgabe::logDsn()
{
    const QDateTime now = clock::now();
    appendAnsi(platform::ProgramFile(QStringLiteral("DSN_AUSGABE.Log")),
               now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\t') +
                   db::maskConnect(gDbConnect) + QStringLiteral("\r\n"));
}

// Prepares the window and leaves the slow part to the timer. A return inside a step ends that step
// only; the following ones still run. The exit button is disabled and the hourglass set here, and
// both are undone at the end of Timer1_Timer, so the two methods belong together.
void frmKonsAusgabe::Form_Load()
{
    Proc p("[frmKonsAusgabe] Private Sub Form_Load()");
    p(1, [&] {
        if (parentWidget()) parentWidget()->move(1, 1);
    });
    p(2, [&] {
        mIssueRunning = 0;
        pbExit_->setEnabled(false);
    });
    p(3, [&] { Module2::SetHourglass(this); });
    p(4, [&] {
        if (settings::integer("LOG_DSN_BEI_KONS_AUSGABE") == 1) logDsn();
    });
    p(5, [&] {
        // keep_ is built on db_, so it is let go before db_ is replaced and set again on the new
        // connection. Form_Unload keeps the same order.
        keep_.reset();
        db_ = db::Database::open(gDbArt, gDbName, gDbConnect);
        keep_.emplace(db_);
    });
    p(6, [&] {
        Frame1_->hide();
        LBerStatus_->hide();
    });
    p(7, [&] {
        // In list mode the step ends here, and the blood type box is left unfilled because only
        // the barcode panel is used with it.
        if (gIssueByBarcode != 1) {
            Frame1_->show();
            Picture1_->hide();
            return;
        }
        db::Recordset rs = db_.query(QStringLiteral("select * from blutart order by pos"));
        Combo1_->clear();
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QVariant aktiv = rs.field(QStringLiteral("aktiv"));
            // Only rows with aktiv = -1 are offered; NULL counts as not active and is tested
            // first, since toInt would turn it into 0.
            if (!aktiv.isNull() && aktiv.toInt() == -1) Combo1_->addItem(rs.text(QStringLiteral("Blutart")));
        }
        if (Combo1_->count() > 0) Combo1_->setCurrentIndex(0);
        Frame1_->hide();
        Picture1_->show();
        schliessen_->hide();
        Command3_->hide();
    });
    p(8, [&] { CMD_Bestrahlt_->setVisible(gIssueByBarcode != 1 && settings::integer("BESTRAHLTE_KONSERVEN") == 1); });
    p(9, [&] {
        SSDBGrid1_->setColumnWidthTwips(QStringLiteral("NAME"), 2000);
        SSDBGrid1_->setColumnWidthTwips(QStringLiteral("VORNAME"), 1700);
        SSDBGrid1_->setColumnWidthTwips(QStringLiteral("GDAT"), 1200);
        SSDBGrid1_->setColumnWidthTwips(QStringLiteral("GESCHLECHT"), 300);
        SSDBGrid1_->setColumnCaption(QStringLiteral("GESCHLECHT"), QStringLiteral("G"));
        SSDBGrid1_->setColumnWidthTwips(QStringLiteral("PATBGR"), 1300);
        SSDBGrid1_->setColumnWidthTwips(QStringLiteral("OPDATUM"), 1100);
        // Only the value 2 shows the XDATUM column. Otherwise it is hidden and NAME becomes wider,
        // 2600 instead of 2000 twips.
        if (settings::integer("X_TEST_DATUM") == 2) {
            SSDBGrid1_->setColumnWidthTwips(QStringLiteral("XDATUM"), 1100);
        } else {
            SSDBGrid1_->setColumnWidthTwips(QStringLiteral("NAME"), 2600);
            SSDBGrid1_->setColumnWidthTwips(QStringLiteral("VORNAME"), 1700);
            SSDBGrid1_->setColumnWidthTwips(QStringLiteral("XDATUM"), 0);
            SSDBGrid1_->setColumnVisible(QStringLiteral("XDATUM"), false);
        }
    });
    p(10, [&] {
        const bool notfall = settings::integer("KONSAUS_NOTFALL") == 1;
        chk_NotfallausgabeBC_->setEnabled(false);
        chk_NotfallausgabeBC_->hide();
        // In barcode mode the panel's own box marks the issue; the list's box would mark nothing.
        const bool listBox = notfall && gIssueByBarcode != 1;
        chk_notfallausgabe_->setEnabled(listBox);
        chk_notfallausgabe_->setVisible(listBox);
        chk_notfallausgabe_->setChecked(false);
        chk_NotfallausgabeBC_->setChecked(false);
    });
    // Nothing is selected yet, so the actions that need a row are off until SSDBGrid1_Click or
    // status_end calls setRowActions. That method enables buttons but does not show them, so the
    // two hidden here stay out of sight until something else shows them.
    p(11, [&] {
        Cmd_Konserven_Kreuzprobe_->hide();
        CmdAnforderungRuecknahme_->hide();
        schliessen_->setEnabled(false);
        Command2_->setEnabled(false);
    });
    p(12, [&] {
        // Saved before the stamp is added. If the order were turned round, the first time stamp
        // would become part of the caption and appear in every later one.
        mListCaption = SSDBGrid1_->caption();
        const bool refresh = settings::integer("REFRESHBUTTON_KONSAUS") == 1;
        if (refresh) SSDBGrid1_->setCaption(stampedCaption());
        pbRefresh_->setEnabled(refresh);
        pbRefresh_->setVisible(refresh);
    });
    // Started last, because the handler relies on the connection, the mode and the saved caption.
    // The rebuild begins only when control is back in the event loop.
    p(13, [&] { Timer1_->start(); });
}

// Serves both the first load and each refresh. It rebuilds the stored list, fills the grid from
// it, adjusts the columns and finally releases the window. The rebuild has a connection of its
// own, so its transaction stays apart from what db_ does for the window.
void frmKonsAusgabe::Timer1_Timer()
{
    Proc p("[frmKonsAusgabe] Private Sub Timer1_Timer()");
    db::Database work;
    p(1, [&] { work = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(2, [&] {
        Command3_->setEnabled(false);
        Timer1_->stop();
        // From here until the end of this method Form_Unload refuses to close the window, so the
        // grid and connection cannot vanish under the rebuild.
        mIssueRunning = -1;
        pbExit_->setEnabled(false);
    });
    // The whole rebuild is one unit of work: two workstations never interleave their deletes and
    // inserts, and a failure leaves the last list standing.
    p(3, [&] {
        // Without a second connection the rebuild is left out, but the later steps still run and
        // the grid shows the list as it was last stored.
        if (!work.isSet()) return;
        work.transaction([&] {
            // The outcome is turned into an exception on purpose: the transaction learns of a
            // failure only by a throw, and a rebuild that merely stopped early would otherwise be
            // kept half done.
            const Proc::Outcome o = Proc::outcomeOf([&] { Module5::rebuild_issue_list(work); });
            if (o != Proc::Completed)
                throw HemoraError(err::InternalError,
                                  QStringLiteral("Ausgabeliste nicht erneuert: ein Teilschritt ist fehlgeschlagen"));
        });
    });
    // Closing the second connection never fails the rebuild.
    if (work.isSet()) work.close();
    p(5, [&] { fill_grid(); });
    p(6, [&] {
        const int x = settings::integer("X_TEST_DATUM");
        // With 1 the OPDATUM column is shown under the heading X-DATUM, with 2 both columns
        // appear, and with any other value only OPDATUM under its own heading.
        if (x == 1) SSDBGrid1_->setColumnCaption(QStringLiteral("OPDATUM"), QStringLiteral("X-DATUM"));
        if (x != 2) SSDBGrid1_->setColumnVisible(QStringLiteral("XDATUM"), false);
    });
    p(7, [&] {
        if (gIssueByBarcode == 1) reset_barcode();
    });
    // The list's columns fit their values now: the window grows to show them all.
    p(8, [&] { screens::fitToContent(this); });
    // The rest runs whatever happened above, so the screen can always be closed again.
    pbExit_->setEnabled(true);
    mIssueRunning = 0;
    Module2::ResetHourglass(this);
    Command3_->setEnabled(true);
}

// Tells through i_ok whether the selected units go to one external house: 0 when no row names an
// active one, 1 when all rows name the same one, 2 when they are mixed. Rows H1, H1 give 1; H1, H2
// give 2; a row without a house next to H1 gives 2 in either order.
void frmKonsAusgabe::check_externe_haeuser(short& i_ok)
{
    Proc p("[frmKonsAusgabe] Sub check_externe_haeuser(i_ok As Integer)", {{"i_ok", static_cast<int>(i_ok)}});
    static const QString kNone = QStringLiteral("KEIN EXTERNES HAUS");
    i_ok = 0;
    QString remembered;
    // A copy of the selection, so the loop goes over a fixed list even though DoEvents below lets
    // other events run in between.
    const QList<Bookmark> marked = SSDBGrid1_->selectedBookmarks();
    for (int i = 0; i < marked.size() && !p.left(); ++i) {
        // A step is a lambda and cannot break the loop around it, so it sets this flag, which is
        // tested after the step.
        bool stop = false;
        p(1, [&] {
            LStatus_->setText(QStringLiteral("Konserven für externe Häuser prüfen!"));
            platform::DoEvents();
            // Read by position, unlike Command2_Click, which asks for cells by column key. A
            // change to the order of the grid's columns has to be carried over to this index.
            const QString code = trim(SSDBGrid1_->row(marked.at(i)).cells.value(7));
            const db::Recordset rs =
                db_.query(QStringLiteral("SELECT ext_kurz FROM ext_haus WHERE ext_kurz = ? AND AKTIV = -1"), {code});
            if (rs.isEOF()) {
                // The first row without a house stores the marker kNone. Later rows without one
                // agree with it, while a later house differs from it and gives 2 in the comparison
                // below.
                if (i == 0) remembered = kNone;
                else if (remembered != kNone) {
                    i_ok = 2;
                    stop = true;
                }
                return;
            }
            const QString house = trim(rs.text(QStringLiteral("ext_kurz")));
            if (remembered.isEmpty()) remembered = house;
            else if (remembered != house) {
                i_ok = 2;
                stop = true;
                return;
            }
            i_ok = 1;
        });
        if (stop) break;
    }
}

// One switch for the buttons that act on the selection, so that the grid click and status_end
// cannot enable different sets.
void frmKonsAusgabe::setRowActions(bool on)
{
    schliessen_->setEnabled(on);
    Command2_->setEnabled(on);
    Command3_->setEnabled(on);
    CmdAnforderungRuecknahme_->setEnabled(on);
    Cmd_Konserven_Kreuzprobe_->setEnabled(on);
}

void frmKonsAusgabe::SSDBGrid1_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub SSDBGrid1_Click()");
    p(1, [&] {
        // Only ever switches on: a click that leaves nothing selected keeps the buttons as they
        // are, which is why the handlers must test the selection themselves, as Command2_Click
        // does.
        if (SSDBGrid1_->selectedCount() > 0) setRowActions(true);
    });
}

void frmKonsAusgabe::SSDBGrid1_HeadClick()
{
    Proc p("[frmKonsAusgabe] Private Sub SSDBGrid1_HeadClick(ColIndex As Integer)");
    p(1, [&] { SSDBGrid1_->offerPrint(false); });
}

// Restarts the single-shot timer instead of calling the rebuild. Several clicks before the tick
// therefore lead to one rebuild, since starting a running QTimer only resets it.
void frmKonsAusgabe::pbRefresh_Click()
{
    if (settings::integer("REFRESHBUTTON_KONSAUS") == 1) SSDBGrid1_->setCaption(stampedCaption());
    Timer1_->start();
}

// Opens the ward information for the first selected row; further selected rows are ignored. The
// mode text is PNR, a tab and AUFNAHME, for example 123, tab, 45, and it has to be set before
// showModal so that the screen has it when it opens.
void frmKonsAusgabe::Command2_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub Command2_Click()");
    p(1, [&] {
        if (SSDBGrid1_->rowCount() == 0) return;
        screens::requireRegistered(QStringLiteral("frmStatInfo"));
        if (SSDBGrid1_->selectedCount() == 0) return;
        const GridRow row = SSDBGrid1_->row(SSDBGrid1_->selectedBookmark(0));
        screens::setMode(QStringLiteral("frmStatInfo"),
                         trim(row.cell(QStringLiteral("PNR"))) + QLatin1Char('\t') + trim(row.cell(QStringLiteral("AUFNAHME"))));
        screens::operation(QStringLiteral("frmStatInfo"), QStringLiteral("showModal"));
    });
}

// Prints the list from a report template after filling in the names of the institution and
// department. The button is off while this runs, so a second click cannot start the same print
// again.
void frmKonsAusgabe::Command3_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub Command3_Click()");
    auto app = std::make_shared<reports::Application>();
    reports::ReportPtr rpt;
    p(1, [&] { Command3_->setEnabled(false); });
    p(2, [&] { rpt = app->OpenReport(reports::templatePath(QStringLiteral("konsaus_32.rpt"))); });
    // The report and its application are both handed on as shared pointers, so neither depends on
    // this method's local variables to stay alive.
    p.release(3, [&](const hemora::Released& r) {
        reports::fillFormulas(*rpt, {{QStringLiteral("instname"), gInstName}, {QStringLiteral("abteilung"), gDeptName}});
        reports::PrinterSet set = reports::printerSet(1);
        HMLOCREP_1::report_out(r, QStringLiteral("konsaus_32.rpt"), 1, 1, set.name, set.port, set.driver, 1, 0, rpt, app);
    });
    // Placed outside the steps so that the button comes back even when opening or printing the
    // report did not succeed.
    Command3_->setEnabled(true);
}

void frmKonsAusgabe::pbExit_Click()
{
    // Inside an MDI area the surrounding subwindow must be closed, or its empty frame would
    // remain. Qt then closes this widget too, so closeEvent still decides whether the window may
    // go.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

// Returns the window to the list after other work: the grid is shown and filled again, without the
// rebuild that Timer1_Timer does. The row buttons are enabled whether or not a row is selected.
void frmKonsAusgabe::status_end()
{
    Proc p("[frmKonsAusgabe] Sub status_end()");
    p(1, [&] {
        SSDBGrid1_->setVisibleFlag(true);
        SSDBGrid1_->show();
    });
    p(2, [&] { fill_grid(); });
    p(3, [&] { setRowActions(true); });
    p(4, [&] { platform::DoEvents(); });
    p(5, [&] { Module2::ResetHourglass(this); });
}

// Form_Unload does the closing work and has the last word; when it returns false the event is
// ignored and the window stays open and usable.
void frmKonsAusgabe::closeEvent(QCloseEvent* e)
{
    if (!Form_Unload()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

// Refuses while a rebuild runs; otherwise it disables the actions, makes the exit check, gives the
// menu entries back and closes the connection. Once it has succeeded, any further call returns
// true at once, so none of this happens twice.
bool frmKonsAusgabe::Form_Unload()
{
    if (unloaded_) return true;
    Proc p("[frmKonsAusgabe] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    bool refused = false;
    p(1, [&] {
        Module2::SetHourglass(this);
        platform::DoEvents();
    });
    p(2, [&] {
        // This return leaves only the step, so the refusal is carried out of the lambda in
        // `refused` and acted on after it.
        if (mIssueRunning != -1) return;
        refused = true;
        platform::MsgBox(QStringLiteral("Fenster kann nicht geschlossen werden,\r\nda Computer mit Ausgabe noch nicht fertig ist\r\n"
                                        "Bitte versuchen Sie es später noch einmal"),
                         platform::vbInformation, QStringLiteral("Ausgabe"));
    });
    if (refused) {
        // The window stays in use after a refusal, so the hourglass set in the first step has to
        // be taken back here.
        Module2::ResetHourglass(this);
        return false;
    }
    // Set before the closing work starts, so a close event that arrives while that work runs does
    // not begin it a second time.
    unloaded_ = true;
    p(3, [&] {
        CmdAnforderungRuecknahme_->setEnabled(false);
        Cmd_Konserven_Kreuzprobe_->setEnabled(false);
        Command3_->setEnabled(false);
        Command2_->setEnabled(false);
        schliessen_->setEnabled(false);
    });
    // Nothing is marked printed here: a unit the work sheet did not print waits for the next one.
    p(5, [&] { check_on_exit_Ausgabe(); });
    p(6, [&] { Module2::ResetHourglass(this); });
    p(7, [&] {
        // With 0 both menu entries are given back. With any other value only the entry that
        // matches gIssueEntryMode returns: AUS_BC for "BC", otherwise Kons_aus_bereit.
        if (settings::integer("MNU_BC_LISTE_SINGLE") == 0) {
            menus::restore(QStringLiteral("Kons_aus_bereit"));
            menus::restore(QStringLiteral("AUS_BC"));
        } else if (gIssueEntryMode == QLatin1String("BC")) {
            menus::restore(QStringLiteral("AUS_BC"));
        } else {
            menus::restore(QStringLiteral("Kons_aus_bereit"));
        }
    });
    p(8, [&] {
        // keep_ goes first because it is built on db_. The connection is closed last, after the
        // exit check, and only if it was opened, since Form_Load may have failed to do so.
        keep_.reset();
        if (db_.isSet() && db_.isOpen()) db_.close();
    });
    return true;
}
