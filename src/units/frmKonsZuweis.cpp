// The assignment screen: controls, loading and closing, the request list, opening a request with
// its patient header, the selection-extension boxes and the list prints.
#include "units/frmKonsZuweis.h"
#include "core/ScreenRegistry.h"

#include "data/UnitGate.h"
#include "core/ErrDesk.h"

#include "reports/HMLOCREP_1_labels.h"
#include "reports/HMLOCREP_1_unitdocs.h"

#include "controls/CaptionBeside.h"
#include "controls/DataGrid.h"
#include "controls/FocusLeave.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module10_locks.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module5_Assignment.h"
#include "data/Module6_summaries.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace hemora;

namespace {

// Title of the window and of the yes/no questions asked while a request is opened.
const QString kZuweisCaption = QStringLiteral("Konservenzuweisung");

// Hands back the same pointer in its own type, so creating and naming a control fit in one
// expression. The name has to be set before zuColour is called, which builds its selector from it.
template <class T>
T* zuNamed(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton* zuButton(const QString& caption, const char* name, QWidget* parent, bool green = false)
{
    auto* b = zuNamed(new QPushButton(caption, parent), name);
    if (green) hemora::screens::greenButton(b);
    return b;
}

// The name is the key by which cell() finds the column later; the caption is only what the user
// reads. Both go through fromLatin1, so a caption with an umlaut in a UTF-8 source would come out
// garbled here; such texts need QStringLiteral.
GridColumn zuColumn(const char* name, const char* caption, int twips, bool visible = true)
{
    GridColumn c;
    c.name = QString::fromLatin1(name);
    c.caption = QString::fromLatin1(caption);
    c.widthTwips = twips;
    c.visible = visible;
    return c;
}

// The selector carries the object name, so the colour stays on this one frame and is not passed
// down to group boxes or labels inside it. Both %1 places take the name and %2 takes the colour.
void zuColour(QWidget* w, const char* c)
{
    w->setStyleSheet(QStringLiteral("QGroupBox#%1, QFrame#%1 { background-color: %2; }")
                         .arg(w->objectName(), QString::fromLatin1(c)));
}

}  // namespace

namespace {

// Builds a fresh table of the printing and checking functions the screen calls through, so that
// any single entry can be exchanged without touching the screen. Each call starts from the
// defaults again, which is what the reset relies on.
KonsZuweisServices zuDefaultServices()
{
    {
        KonsZuweisServices d;
        d.konsbegleitschein_bar = HMLOCREP_1::konsbegleitschein_bar;
        d.kreuz_dru = HMLOCREP_1::kreuz_dru;
        // The assignment row's unit, the request's patient and admission, the birth date shown and
        // the compatibility text "JA"; the finding reads the rest itself.
        d.PrintKonsBefFK = [](const hemora::Released& r, const QString& knr, const QString& pnr, const QString& bart, const QString& auf,
                              const QString& abldat, const QString& bgr, const QString& gebdat, const QString& erg,
                              KonsZuweisServices::Db& db) {
            const QString none;
            // The list is positional: the birth date has to stay ninth and the compatibility text
            // fifteenth. The empty texts in between hold those places, so leaving one out would
            // move every later value into the wrong field.
            HMLOCREP_1::PrintKonsBefFK(r, {knr, pnr, bart, auf, abldat, bgr, none, none, gebdat, none, none, none, none, none, erg}, db);
        };
        d.LS_EINZEL_DRUCK_START = HMLOCREP_1::LS_EINZEL_DRUCK_START;
        d.kons_ein_etikette = HMLOCREP_1::kons_ein_etikette;
        // With this default the third autologous question of the opening is not asked, whatever
        // LINDGAU_EIGENBLUT says; it can come up only once another function has been put in this
        // place.
        d.EigenblutVorhanden4Patient = [](const QString&, KonsZuweisServices::Db&) { return false; };
        // The wait after the work sheet gave a spooler time to take the job; our print has handed
        // the job to the printer system when kreuz_dru returns, so the screen does not stand still.
        d.pause = [](int) {};
        return d;
    }
}

}  // namespace

// The table is built on the first call and lives until the program ends. It is returned by
// reference, so an entry assigned through it holds for every later caller, not just for one
// screen.
KonsZuweisServices& konsZuweisServices()
{
    static KonsZuweisServices s = zuDefaultServices();
    return s;
}

// Assigns into the existing table instead of replacing it, so references taken earlier stay valid
// and see the defaults too.
void resetKonsZuweisServices()
{
    konsZuweisServices() = zuDefaultServices();
}

// The controls must exist before Form_Load runs, because loading fills the request grid and the
// findings labels. The database is therefore already opened by the time the constructor returns.
frmKonsZuweis::frmKonsZuweis(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKonsZuweis"));
    setWindowTitle(kZuweisCaption);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE0));
    setPalette(pal);
    buildControls();
    Form_Load();
}

// keep_ is built on db1, so it is let go here, while db1 still exists, whatever order the members
// are declared in.
frmKonsZuweis::~frmKonsZuweis() { keep_.reset(); }

// Creates the three pages, lays them out and connects the signals last, so that nothing set during
// the building can start a handler. Pages 2 and 3 start hidden; the other methods move between
// pages by showing and hiding the frames.
void frmKonsZuweis::buildControls()
{
    // Page 1: the open requests.
    Frame1 = zuNamed(new QFrame(this), "Frame1");
    SSDBGrid1 = new DataGrid(QStringLiteral("SSDBGrid1"), Frame1);
    SSDBGrid1->setCaption(QStringLiteral("Offene Anforderungen"));
    // The order is fixed by ssdbgrid1_fill, which appends its cells in exactly this sequence.
    // AUTOSEARCH is hidden from the user but read back when a request is opened, so it must stay
    // in the list.
    SSDBGrid1->setColumns({zuColumn("PNR", "PNR", 2461),
                           zuColumn("AUFNAHME", "AUF- NAHME", 1588),
                           zuColumn("NAME", "NAME", 3704),
                           zuColumn("VORNAME", "VORNAME", 3122),
                           zuColumn("GDAT", "GEB.DAT", 2408),
                           zuColumn("GESCHLECHT", "M/W", 1164),
                           zuColumn("BGR", "BGR", 3149),
                           zuColumn("BART", "BLUT- PRODUKT", 2487),
                           zuColumn("K_REST", "ANZAHL OFFEN", 2540),
                           zuColumn("KANZ", "ANZAHL GESAMT", 1879),
                           zuColumn("AUTOSEARCH", "AUTOSEARCH", 0, false)});
    // Groups go by column number: 0 to 6 run from PNR to BGR, 7 to 10 from BART to the hidden
    // AUTOSEARCH. A column added or removed above moves these limits.
    SSDBGrid1->addGroup(QStringLiteral("PATIENTENDATEN"), 0, 6);
    SSDBGrid1->addGroup(QStringLiteral("BLUTPRODUKTINFO"), 7, 10);
    Command2 = zuButton(QStringLiteral("&Konservenzuweisung"), "Command2", Frame1, true);
    auto* l1 = new QVBoxLayout(Frame1);
    l1->addWidget(SSDBGrid1, 1);
    l1->addWidget(Command2, 0, Qt::AlignRight);

    // Page 2: one request.
    Frame2 = zuNamed(new QFrame(this), "Frame2");
    Frame3 = zuNamed(new QGroupBox(QStringLiteral("Patientendaten"), Frame2), "Frame3");
    zuColour(Frame3, "#ffff80");
    Label1 = zuNamed(new QLabel(Frame3), "Label1");
    Label2 = zuNamed(new QLabel(Frame3), "Label2");
    Label6 = zuNamed(new QLabel(Frame3), "Label6");
    Label7 = zuNamed(new QLabel(Frame3), "Label7");
    Label8 = zuNamed(new QLabel(Frame3), "Label8");
    Label9 = zuNamed(new QLabel(Frame3), "Label9");
    Label15 = zuNamed(new QLabel(Frame3), "Label15");
    LBgr = zuNamed(new QLabel(Frame3), "LBgr");
    LAK = zuNamed(new QLabel(Frame3), "LAK");
    for (QLabel* l : {LBgr, LAK}) l->setStyleSheet(QStringLiteral("color: red;"));
    auto* h = new QGridLayout(Frame3);
    h->addWidget(new QLabel(QStringLiteral("PNr.:"), Frame3), 0, 0);
    h->addWidget(Label6, 0, 1);
    h->addWidget(new QLabel(QStringLiteral("Aufnahme:"), Frame3), 0, 2);
    h->addWidget(Label7, 0, 3);
    Label5 = zuNamed(new QLabel(QStringLiteral("GebDat.:"), Frame3), "Label5");
    h->addWidget(Label5, 0, 4);
    h->addWidget(Label8, 0, 5);
    h->addWidget(new QLabel(QStringLiteral("Kons. Rest:"), Frame3), 0, 6);
    h->addWidget(Label9, 0, 7);
    h->addWidget(Label1, 1, 0, 1, 2);
    h->addWidget(Label2, 1, 2, 1, 2);
    h->addWidget(LBgr, 1, 4, 1, 4);
    h->addWidget(LAK, 2, 0, 1, 5);
    h->addWidget(Label15, 2, 5, 1, 3);

    SSDBGrid3 = new DataGrid(QStringLiteral("SSDBGrid3"), Frame2);
    SSDBGrid3->setCaption(QStringLiteral("Verfügbare Konserven"));
    SSDBGrid3->setColumns({zuColumn("KNR", "KNR", 2990),
                           zuColumn("BART", "BART", 1667),
                           zuColumn("BGR", "BGR", 2461),
                           zuColumn("ABLDAT", "ABLDAT", 2302),
                           zuColumn("ANMERKUNG", "ANMERKUNG", 3200)});
    SSDBGrid3->setMultiSelect(true);
    SSDBGrid2 = new DataGrid(QStringLiteral("SSDBGrid2"), Frame2);
    SSDBGrid2->setCaption(QStringLiteral("Zugewiesene Konserven Status 'RES'"));
    SSDBGrid2->setColumns({zuColumn("KNR", "KNR", 2990),
                           zuColumn("BART", "BART", 1667),
                           zuColumn("STAT", "STAT", 1191),
                           zuColumn("ABLDAT", "ABLDAT", 2037),
                           zuColumn("KONSBGR1", "BGR", 2514),
                           zuColumn("PNR", "PNR", 1931),
                           zuColumn("AUFNAHME", "AUFNAHME", 2117)});
    SSDBGrid2->setMultiSelect(true);

    txt_knr = zuNamed(new QLineEdit(Frame2), "txt_knr");
    // The field has no signal connection of its own; Enter and leaving it reach txt_knr_LostFocus
    // through eventFilter.
    txt_knr->installEventFilter(this);
    Command4 = zuButton(QStringLiteral("Konserve &zuteilen ->"), "Command4", Frame2);
    Command5 = zuButton(QStringLiteral("<- Konserve freigeben"), "Command5", Frame2);
    Command4->setEnabled(false);
    Command5->setEnabled(false);
    Frame4 = zuNamed(new QGroupBox(QStringLiteral("Konservenzahl"), Frame2), "Frame4");
    zuColour(Frame4, "#80ffff");
    Label13 = zuNamed(new QLabel(Frame4), "Label13");
    Command6 = zuButton(QStringLiteral("+1"), "Command6", Frame4);
    Command7 = zuButton(QStringLiteral("-1"), "Command7", Frame4);
    auto* f4 = new QHBoxLayout(Frame4);
    f4->addWidget(Label13);
    f4->addWidget(Command6);
    f4->addWidget(Command7);
    chkFK = zuNamed(new QCheckBox(QStringLiteral("Fremdgekreuztes Produkt"), Frame2), "chkFK");
    chkFK->setToolTip(QStringLiteral("Bitte markieren Sie Fremdgekreuzt BEVOR Sie Konserve-Zuteilen drücken!"));
    // Stays hidden until the opening of a request finds that its product allows the choice and
    // that a report for it is set.
    chkFK->hide();

    Frame6 = zuNamed(new QGroupBox(QStringLiteral("Selektionserweiterung"), Frame2), "Frame6");
    zuColour(Frame6, "#80ffff");
    Check_Kell = zuNamed(new QCheckBox(QStringLiteral("Kell berücksichtigen"), Frame6), "Check_Kell");
    Check_RhForm = zuNamed(new QCheckBox(QStringLiteral("Rhesusformel berücksichtigen"), Frame6), "Check_RhForm");
    Check_Pos_by_Neg = zuNamed(new QCheckBox(QStringLiteral("Positive Konserven bei negativen Patienten"), Frame6), "Check_Pos_by_Neg");
    Check_Mehrfachkreuzen = zuNamed(new QCheckBox(QStringLiteral("Mehrfachkreuzen"), Frame6), "Check_Mehrfachkreuzen");
    Chk_Alternative_Blutprodukte =
        zuNamed(new QCheckBox(QStringLiteral("Alternative Blutprodukte berücksichtigen"), Frame6), "Chk_Alternative_Blutprodukte");
    Chk_Alternative_Blutprodukte->setToolTip(
        QStringLiteral("Bei Aktivierung werden entsprechend den Vorgaben alternative Blutprodukte mit angezeigt."));
    TxtAlarm = zuNamed(new QLineEdit(Frame6), "TxtAlarm");
    TxtAlarm->setReadOnly(true);
    TxtAlarm->setStyleSheet(QStringLiteral("color: red;"));
    TxtAlarm->hide();
    auto* f6 = new QGridLayout(Frame6);
    // These eight boxes define the eight columns of this layout, and the rows below span them as 4
    // + 4 or as 8. They start hidden, disabled and without a caption.
    for (int i = 0; i < 8; ++i) {
        Check_BGR[i] = new QCheckBox(Frame6);
        Check_BGR[i]->setObjectName(QStringLiteral("Check_BGR_%1").arg(i));
        Check_BGR[i]->hide();
        Check_BGR[i]->setEnabled(false);
        f6->addWidget(Check_BGR[i], 0, i);
    }
    // Two boxes a row at most, the long one alone, so each caption is shown whole beside the lists.
    f6->addWidget(Check_Kell, 1, 0, 1, 4);
    f6->addWidget(Check_RhForm, 1, 4, 1, 4);
    f6->addWidget(Check_Pos_by_Neg, 2, 0, 1, 8);
    f6->addWidget(Check_Mehrfachkreuzen, 3, 0, 1, 4);
    f6->addWidget(Chk_Alternative_Blutprodukte, 3, 4, 1, 4);
    f6->addWidget(TxtAlarm, 4, 0, 1, 8);
    Frame6->hide();

    Frm_Warnung = zuNamed(new QGroupBox(QStringLiteral("WARNUNG"), Frame2), "Frm_Warnung");
    zuColour(Frm_Warnung, "#ffff80");
    TxtWarnung = zuNamed(new QPlainTextEdit(Frm_Warnung), "TxtWarnung");
    TxtWarnung->setReadOnly(true);
    QFont wf(QStringLiteral("Arial"), 12);
    wf.setBold(true);
    TxtWarnung->setFont(wf);
    Cmd_Warnung_Akzeptiert = zuButton(QStringLiteral("Warnung gelesen!"), "Cmd_Warnung_Akzeptiert", Frm_Warnung);
    auto* fw = new QVBoxLayout(Frm_Warnung);
    fw->addWidget(TxtWarnung);
    fw->addWidget(Cmd_Warnung_Akzeptiert);
    Frm_Warnung->hide();
    Command3 = zuButton(QStringLiteral("&Weiter"), "Command3", Frame2, true);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(txt_knr);
    middle->addWidget(Command4);
    middle->addWidget(Command5);
    middle->addWidget(Frame4);
    middle->addWidget(chkFK);
    middle->addStretch();
    auto* g2 = new QGridLayout(Frame2);
    g2->addWidget(Frame3, 0, 0, 1, 3);
    g2->addWidget(SSDBGrid3, 1, 0);
    // The warning shares its cell with the list of available units, so it appears in the place of
    // that list and not beside it. Its button does nothing but hide the warning again.
    g2->addWidget(Frm_Warnung, 1, 0);
    g2->addLayout(middle, 1, 1);
    g2->addWidget(SSDBGrid2, 1, 2);
    g2->addWidget(Frame6, 2, 0, 1, 2);
    g2->addWidget(Command3, 2, 2, Qt::AlignRight | Qt::AlignBottom);
    g2->setRowStretch(1, 1);
    g2->setColumnStretch(0, 1);
    g2->setColumnStretch(2, 1);
    Frame2->hide();

    // Page 3: the findings texts.
    Picture12 = zuNamed(new QFrame(this), "Picture12");
    zuColour(Picture12, "#80ffff");
    auto* g3 = new QGridLayout(Picture12);
    // Each of the three boxes stands beside two of these lines: Check11 with 0 and 1, Check10 with
    // 2 and 3, Check9 with 4 and 5. The same pairs are repeated in showFindingLines and have to be
    // changed together.
    for (int k = 0; k < 6; ++k) {
        LBeftext[k] = new QLabel(Picture12);
        LBeftext[k]->setObjectName(QStringLiteral("LBeftext_%1").arg(k));
        g3->addWidget(LBeftext[k], k, 1);
    }
    Check11 = zuNamed(new QCheckBox(Picture12), "Check11");
    Check10 = zuNamed(new QCheckBox(Picture12), "Check10");
    Check9 = zuNamed(new QCheckBox(Picture12), "Check9");
    g3->addWidget(Check11, 0, 0, 2, 1);
    g3->addWidget(Check10, 2, 0, 2, 1);
    g3->addWidget(Check9, 4, 0, 2, 1);
    captionBeside(Check11, {LBeftext[0], LBeftext[1]});
    captionBeside(Check10, {LBeftext[2], LBeftext[3]});
    captionBeside(Check9, {LBeftext[4], LBeftext[5]});
    g3->setColumnStretch(1, 1);
    Text1 = zuNamed(new QPlainTextEdit(Picture12), "Text1");
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g3->addWidget(Text1, 6, 0, 1, 2);
    Command1 = zuButton(QStringLiteral("W&eiter"), "Command1", Picture12, true);
    g3->addWidget(Command1, 7, 1, Qt::AlignRight);
    Picture12->hide();

    auto* top = new QGridLayout(this);
    // All three pages lie in the same cell, so each takes the full window when it is shown. Two
    // pages visible at once would cover each other, which is why a change of page hides one frame
    // as it shows the next.
    top->addWidget(Frame1, 0, 0);
    top->addWidget(Frame2, 0, 0);
    top->addWidget(Picture12, 0, 0);
    resize(1020, 540);  // 15300 x 8100 twips

    // Wraps a handler so that it runs inside guarded under its procedure name. The wrapper takes
    // no arguments, so Qt drops the bool that clicked and toggled deliver, and the handlers read
    // the state from the controls themselves.
    auto on = [](const char* proc, std::function<void()> body) {
        return [proc, body = std::move(body)] { guarded("frmKonsZuweis", proc, body); };
    };
    connect(SSDBGrid1, &DataGrid::doubleClicked, this, on("SSdbGrid1_DblClick", [this] { SSdbGrid1_DblClick(); }));
    connect(Command2, &QPushButton::clicked, this, on("Command2_Click", [this] { Command2_Click(); }));
    connect(Command1, &QPushButton::clicked, this, on("Command1_Click", [this] { Command1_Click(); }));
    connect(Command3, &QPushButton::clicked, this, on("Command3_Click", [this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, on("Command4_Click", [this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, on("Command5_Click", [this] { Command5_Click(); }));
    connect(Command6, &QPushButton::clicked, this, on("Command6_Click", [this] { Command6_Click(); }));
    connect(Command7, &QPushButton::clicked, this, on("Command7_Click", [this] { Command7_Click(); }));
    connect(SSDBGrid3, &DataGrid::clicked, this, on("ssdbgrid3_Click", [this] { ssdbgrid3_Click(); }));
    connect(SSDBGrid2, &DataGrid::clicked, this, on("SSDBGRID2_Click", [this] { SSDBGRID2_Click(); }));
    connect(chkFK, &QCheckBox::toggled, this, on("chkFK_Click", [this] { chkFK_Click(); }));
    connect(Cmd_Warnung_Akzeptiert, &QPushButton::clicked, this, [this] { Frm_Warnung->hide(); });
    for (DataGrid* g : {SSDBGrid1, SSDBGrid2, SSDBGrid3})
        connect(g, &DataGrid::headClicked, this, [this, g](int) { guarded("frmKonsZuweis", "HeadClick", [&] { HeadClick(g); }); });
    // toggled also fires when code changes a tick, not just on a user's click, so every setChecked
    // that really changes one of these boxes fills the list of units again. Setting a box to the
    // state it already has fires nothing.
    for (QCheckBox* b : {Check_Kell, Check_RhForm, Check_Mehrfachkreuzen, Chk_Alternative_Blutprodukte})
        connect(b, &QCheckBox::toggled, this, on("Check_Click", [this] { boxClicked(false); }));
    for (QCheckBox* b : Check_BGR) connect(b, &QCheckBox::toggled, this, on("Check_BGR_Click", [this] { boxClicked(false); }));
    // Unlike the boxes above, this one also has the selection rebuilt before the list is filled.
    connect(Check_Pos_by_Neg, &QCheckBox::toggled, this, on("Check_Pos_by_Neg_Click", [this] { boxClicked(true); }));
    // Cuts the text to the length set; a setting of 0 or less means no limit. setPlainText fires
    // textChanged again, but the second pass ends at once: with a limit of 200, a text of 205
    // characters is cut to 200, and 200 is no longer greater than 200.
    connect(Text1, &QPlainTextEdit::textChanged, this, [this] {
        const int max = static_cast<int>(settings::integer("ANM1_MAX_LEN"));
        const QString t = Text1->toPlainText();
        if (max > 0 && t.size() > max) Text1->setPlainText(t.left(max));
    });
}

void frmKonsZuweis::Form_Load()
{
    Proc p("[frmKonsZuweis] Private Sub Form_Load()");
    p(1, [&] { bManuellWeiter = -1; });
    p(2, [&] { move(1, 1); });
    p(3, [&] {
        Frame1->show();
        Frame1->raise();
        Picture12->hide();
    });
    p(5, [&] {
        // The hold on the old connection is released before db1 is replaced and is then taken anew
        // on the new one. In another order keep_ would still refer to a database that is being
        // exchanged.
        keep_.reset();
        db1 = db::Database::open(gDbArt, gDbName, gDbConnect);
        keep_.emplace(db1);
    });
    // The opening takes no assignment's mark: a marked row is a movement still due, another
    // workstation's between its assignment and its completion, or one whose completion never ran.
    // Only a completion, having judged the row's movement under the unit's lock, takes the mark off.
    p(7, [&] { ssdbgrid1_fill(); });
    p(8, [&] {
        // The settings count from 1 and the labels from 0, so KR_BEFUND_TEXT_1 goes to LBeftext[0]
        // and KR_BEFUND_TEXT_6 to LBeftext[5]. The texts have to be in place before
        // showFindingLines looks at them.
        for (int k = 0; k < 6; ++k) LBeftext[k]->setText(settings::text(QStringLiteral("KR_BEFUND_TEXT_%1").arg(k + 1)));
        showFindingLines();
    });
}

void frmKonsZuweis::showFindingLines()
{
    hideWithoutCaption(Check11, {LBeftext[0], LBeftext[1]});
    hideWithoutCaption(Check10, {LBeftext[2], LBeftext[3]});
    hideWithoutCaption(Check9, {LBeftext[4], LBeftext[5]});
}

// Once the unloading has gone through, a further close event is let pass without running it a
// second time. If Form_Unload says no, the event is ignored and the window stays.
void frmKonsZuweis::closeEvent(QCloseEvent* event)
{
    if (unloaded_ || Form_Unload()) QWidget::closeEvent(event);
    else event->ignore();
}

// Returns true when the screen may go. While a request is open on page 2 it completes that request
// and returns false, so this close only ends the assignment and the user has to close once more to
// leave the screen.
bool frmKonsZuweis::Form_Unload()
{
    Proc p("[frmKonsZuweis] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] { check_on_exit_Zuweisung(); });
    bool cancel = false;
    // An open assignment is completed first; its work sheet vouches for the clean-up before it too.
    if (!p.left() && !Frame2->isHidden()) {
        cancel = true;
        // The flag is 0 just for the completion started by closing and goes back to -1, the value
        // Form_Load gives it, right afterwards.
        bManuellWeiter = 0;
        completeAfter(p, 2);
        bManuellWeiter = -1;
    }
    if (cancel) return false;
    p(3, [&] { Module10::konszu_check_on_login(); });
    // Same order as in loading: first the hold, then the connection it was built on.
    p(4, [&] {
        keep_.reset();
        if (db1.isSet()) db1.close();
    });
    // From here on closeEvent lets the window go and showRequestsAnew no longer touches the closed
    // database.
    unloaded_ = true;
    return true;
}

// Inside an MDI area the parent is the subwindow, and closing it passes the close on to this
// widget, which can still refuse. Closing just the widget would leave an empty frame behind.
void frmKonsZuweis::closeScreen()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

// Joins two groups of requests: those with units still to be assigned, and those whose admission
// still holds a reservation even if nothing is left to assign. UNION removes duplicates, so a
// request with KANZ 3, K_REST 1 and a reservation meets both conditions but is listed once.
// Autologous products are excluded in both halves. ssdbgrid1_fill reads the columns by number, so
// their order is part of the contract.
db::Recordset frmKonsZuweis::requestList(db::Database& db)
{
    // Only the requests the list shows: one with a pattern to search by, or of a product asked
    // for without one. The others stay on the server, however many stand open.
    const QString cols = QStringLiteral(
        "SELECT p.pnr, s.Name, s.Vorname, s.Gdat, s.Bgr, s.Geschlecht, p.bgrMuster, p.aufnahme, p.BART, "
        "p.autosearch, p.Kanz, p.K_rest, b.BARTTYP FROM Patkr_a p, patstamm s, blutart b "
        "WHERE p.aktiv = -1 AND s.pnr = p.pnr AND s.aktiv = -1 AND b.blutart = p.BART AND b.aktiv = -1 "
        "AND b.EIGENBLUT = 0 AND (TRIM(COALESCE(p.bgrMuster, '')) <> '' OR TRIM(COALESCE(b.BARTTYP, '')) IN ('KNO', 'APO')) ");
    // The admissions with a reservation as one list the requests are looked up by (their index),
    // not the reservations scanned again for every request of the site.
    return db.query(cols +
                    QStringLiteral("AND p.Kanz > 0 AND (p.pnr, p.aufnahme) IN (SELECT z.pnr, z.Aufnahme FROM konszu z WHERE "
                                   "z.stat = 'RES' AND z.aktiv = -1) UNION ") +
                    cols + QStringLiteral("AND p.K_rest > 0"));
}

// Leaves the list alone while a request is open on page 2 and after the screen has been unloaded,
// when db1 is already closed.
void frmKonsZuweis::showRequestsAnew()
{
    if (Frame2->isHidden() && !unloaded_) ssdbgrid1_fill();
}

void frmKonsZuweis::ssdbgrid1_fill()
{
    Proc p("[frmKonsZuweis] Public Sub ssdbgrid1_fill(db1 As Database)", {{"db1", objParam}});
    db::Recordset rs;
    p(1, [&] { rs = requestList(db1); });
    p(3, [&] { SSDBGrid1->removeAll(); });
    p(4, [&] {
        // NULL becomes an empty text and padding is trimmed off, so the comparisons below and the
        // cells read back later work on bare values.
        auto t = [&](int i) { return rs.field(i).isNull() ? QString() : vb::trim(rs.field(i).toString()); };
        QList<QStringList> rows;
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString muster = t(6), typ = t(12);
            // Applies the condition of the query once more to the trimmed values, so that a row
            // without a pattern gets into the grid only for the types KNO and APO.
            if (muster.isEmpty() && typ != QLatin1String("KNO") && typ != QLatin1String("APO")) continue;
            // Puts the query's order into the grid's order. Note the crossings: admission (7)
            // moves to second place, sex (5) comes before blood group (4), and the open number
            // (11) before the total (10).
            rows.append({t(0), t(7), t(1), t(2), t(3), t(5), t(4), t(8), t(11), t(10), t(9)});
        }
        SSDBGrid1->addRows(rows);
    });
}

// Gives -1 for yes and 0 for no. A missing sex or "-" is treated as a woman, so an unknown patient
// gets the stricter answer. Calendar years are compared, not birthdays: in 2024 someone born in
// 1975 counts as 49 and gives -1, someone born in 1974 counts as 50 and gives 0 for the whole
// year.
short frmKonsZuweis::frauUnter50(const QString& geschlecht, const QString& gdat, int currentYear)
{
    const bool woman = vb::trim(geschlecht).isEmpty() || geschlecht == QLatin1String("W") || geschlecht == QLatin1String("-");
    if (!woman) return 0;
    // Stored as "dd.mm.yyyy" or "yyyy.mm.dd"; any other text by its last four characters.
    const QString d = vb::rtrim(gdat);
    QString year = d.right(4);
    // A dot at index 4 tells the two forms apart. For "1980.03.12" the last four characters would
    // be "3.12", which reads as year 3, so the first four are taken; "12.03.1980" has a digit
    // there and keeps its last four.
    if (d.size() == 10 && d.at(4) == QLatin1Char('.')) year = d.left(4);
    const long long born = lookups::leadingNumber(vb::trim(year));
    return currentYear - born < 50 ? -1 : 0;
}

// Opens the chosen request in stages: it takes the values from the row, checks them against the
// database, fills page 2, shows it and then puts the autologous questions. opened_ turns true only
// after all of that has passed; Command2_Click goes by it to decide whether to carry on.
void frmKonsZuweis::SSdbGrid1_DblClick()
{
    Proc p("[frmKonsZuweis] Private Sub SSdbGrid1_DblClick()");
    opened_ = false;
    p(1, [&] { Command2->setEnabled(false); });
    if (SSDBGrid1->rowCount() == 0) {
        Command2->setEnabled(true);
        return;
    }
    int row = SSDBGrid1->currentRow();
    // With rows in the list but none selected, the first one is opened.
    if (row < 0) row = 0;
    p(2, [&] { bAutosearch = SSDBGrid1->cell(row, QStringLiteral("AUTOSEARCH")) == QLatin1String("-1") ? -1 : 0; });
    p(4, [&] {
        sPnr = SSDBGrid1->cell(row, QStringLiteral("PNR"));
        sAufnahme = SSDBGrid1->cell(row, QStringLiteral("AUFNAHME"));
        sGdat = SSDBGrid1->cell(row, QStringLiteral("GDAT"));
        sName = SSDBGrid1->cell(row, QStringLiteral("NAME"));
        sVorname = SSDBGrid1->cell(row, QStringLiteral("VORNAME"));
        iKanz = static_cast<short>(lookups::leadingNumber(SSDBGrid1->cell(row, QStringLiteral("KANZ"))));
        iKRest = static_cast<short>(lookups::leadingNumber(SSDBGrid1->cell(row, QStringLiteral("K_REST"))));
        sPatBgr = SSDBGrid1->cell(row, QStringLiteral("BGR"));
        sBart = SSDBGrid1->cell(row, QStringLiteral("BART"));
        sGeschlecht = SSDBGrid1->cell(row, QStringLiteral("GESCHLECHT"));
    });
    // The request opens as master and request rows stand now, not as the list read them: a group
    // corrected or a count changed meanwhile is said and the list read again.
    bool changed = false;
    p(4, [&] {
        // Looks the request up by patient, admission and product, the three values that identify
        // it here, and demands that request and patient are both still active.
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT s.Bgr, p.Kanz, p.K_rest, s.RHPosNeg FROM patkr_a p, patstamm s WHERE p.pnr = ? AND p.aufnahme = ? AND "
                           "p.BART = ? AND p.aktiv = -1 AND s.pnr = p.pnr AND s.aktiv = -1"),
            {sPnr, sAufnahme, sBart});
        const auto t = [&](int i) { return rs.field(i).isNull() ? QString() : vb::trim(rs.field(i).toString()); };
        patGroup_ = rs.isEOF() ? bloodgroup::Reference() : bloodgroup::referenceOf(t(0), rs.field(3));
        // A row that is gone counts as changed too. If the list showed K_REST 2 and another
        // workstation has assigned a unit since, the database says 1, the values differ and the
        // request is not opened.
        changed = rs.isEOF() || t(0) != vb::trim(sPatBgr) || lookups::leadingNumber(t(1)) != iKanz ||
                  lookups::leadingNumber(t(2)) != iKRest;
    });
    if (changed) {
        platform::MsgBox(QStringLiteral("Die Daten des Patienten ") + vb::trim(sPnr) +
                             QStringLiteral(" wurden inzwischen an einem anderen Arbeitsplatz geändert.\r\nDie Liste wird neu gelesen."),
                         platform::vbExclamation, QStringLiteral("Konservenzuweisung"));
        // The return below leaves page 1 in view and opened_ false, so the user chooses again from
        // the fresh list.
        ssdbgrid1_fill();
        Command2->setEnabled(true);
        return;
    }
    p(5, [&] { bFrauUnter50 = frauUnter50(sGeschlecht, sGdat, clock::now().date().year()); });
    p(6, [&] { Label13->setText(QString::number(iKanz)); });
    p(7, [&] { ssdbgrid2_fill(); });
    p(8, [&] {
        // Cleared first, so a product without a type does not keep the type of the request opened
        // before.
        sBartTyp.clear();
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT KR_TEST, slen, BARTTYP FROM blutart WHERE blutart = ? AND aktiv = -1"), {sBart});
        // This return leaves just the step, not the procedure; the opening goes on with the next
        // one.
        if (rs.isEOF()) return;
        iKonsArt = static_cast<short>(lookups::leadingNumber(rs.text(QStringLiteral("slen"))));
        if (!rs.isNull(QStringLiteral("BARTTYP"))) sBartTyp = vb::trim(rs.text(QStringLiteral("BARTTYP")));
        if (rs.isNull(QStringLiteral("KR_TEST"))) {
            chkFK->hide();
            return;
        }
        // The choice is offered only if the product's KR_TEST is -1 and a report is named in
        // FK_REPORT; either one missing hides the box and sets iFK to 0.
        const bool offer = rs.field(QStringLiteral("KR_TEST")).toInt() == -1 && !vb::trim(settings::text("FK_REPORT")).isEmpty();
        chkFK->setVisible(offer);
        const QSignalBlocker quiet(chkFK);  // clearing the tick here sets iFK itself
        chkFK->setChecked(false);
        iFK = offer ? 1 : 0;
    });
    p(9, [&] { set_page2(); });
    p(10, [&] {
        Frame1->hide();
        Frame2->show();
    });
    p(11, [&] { enableMinus(); });
    p(12, [&] {
        // Page 2 has been filled already. A tick left from the previous request fires toggled when
        // it is cleared, and boxClicked then fills the list again without that restriction.
        Check_Kell->setChecked(false);
        Check_RhForm->setChecked(false);
    });
    p(13, [&] {
        // Three conditions have to meet: the patient's group admits the choice, the site has
        // switched it on, and iKonsArt, read from the product a few steps earlier, is at least 3.
        // The group comes from the fresh reading of the master data, not from the list's text.
        const bool offer = unitgate::rhPositiveChoice(patGroup_) && settings::integer("PATNEG_BLUTPOS") == 1 && iKonsArt >= 3;
        Check_Pos_by_Neg->setVisible(offer);
        Check_Pos_by_Neg->setEnabled(offer);
        if (offer) Check_Pos_by_Neg->setChecked(false);
    });
    // The autologous questions are guard steps: a check that failed, whatever the user chose on
    // its error, counts as "No", so no foreign unit is assigned on a check that never ran.
    bool goOn = true;
    const auto check = [&](const std::function<bool()>& body) {
        if (!goOn) return;
        // goOn is taken back before the body runs and given again only for a completed check with
        // a yes. After a "No" to the first question it stays false, so the two later checks return
        // at once and the user is not asked again.
        goOn = false;
        bool yes = false;
        const Proc::Outcome outcome = Proc::outcomeOf([&] { yes = body(); });
        goOn = outcome == Proc::Completed && yes;
    };
    const auto ask = [&](const QString& text) {
        return platform::MsgBox(text, platform::vbYesNo + platform::vbInformation, kZuweisCaption) != platform::vbNo;
    };
    p.guard(14, [&] {
        check([&] {
            // The question is put only when the check finds autologous units; without any the left
            // side is already true and the opening goes on silently.
            return !Module8::CheckKonsAutho4Patient(sPnr, db1) ||
                   ask(QStringLiteral("Für den Patienten sind bereits Eigenblut - Konserven vorhanden !!!!\r\n"
                                      "wollen Sie wirklich Fremdblutkonserven zuweisen ?"));
        });
    });
    p.guard(15, [&] {
        check([&] {
            // With the setting off, the name comparison is not run at all and the step counts as a
            // yes.
            return settings::integer("CHECK_EB_4_NAMENSGLEICHE_PATIENTEN") != 1 ||
                   Module8::Check4AuthologeKonservenWithName_Vorname(sName, sVorname, sGdat, sPnr, sBart, QStringLiteral("KONSZU"));
        });
    });
    p.guard(16, [&] {
        check([&] {
            const long lg = settings::integer("LINDGAU_EIGENBLUT");
            return !((lg == 1 || lg == -1) && konsZuweisServices().EigenblutVorhanden4Patient(sPnr, db1)) ||
                   ask(QStringLiteral("Für den Patienten sind bereits Eigenblut - Konserven im Eigenblutmodul vorhanden !!!!\r\n"
                                      "wollen Sie wirklich Fremdblutkonserven zuweisen ?"));
        });
    });
    if (!goOn) {
        // Page 2 is already showing here, so the close goes through Form_Unload, which completes
        // the request just opened and turns the close down. opened_ is still false, so
        // Command2_Click does nothing further.
        closeScreen();
        return;
    }
    if (p.left()) return;
    opened_ = true;
    p(17, [&] {
        Command2->setEnabled(true);
        txt_knr->setFocus();
    });
}

// The button takes the same way as a double click and then adds the site's default ticks, which a
// double click does not set.
void frmKonsZuweis::Command2_Click()
{
    Proc p("[frmKonsZuweis] Private Sub Command2_Click()");
    p(1, [&] { Command2->setEnabled(false); });
    p(2, [&] { SSdbGrid1_DblClick(); });
    p(3, [&] { Command2->setEnabled(true); });
    // opened_ is false after an empty list, a changed request or a "No", and unloaded_ means the
    // screen has gone; in none of these cases may the boxes of page 2 be touched.
    if (!opened_ || unloaded_) return;
    p(4, [&] {
        // Each tick that is newly set fires toggled and so fills the list of units again with the
        // wider selection.
        if (settings::integer("KONSZU_MEHRFACHKREUZEN_ON") == 1) Check_Mehrfachkreuzen->setChecked(true);
        if (settings::integer("KONSZU_ALTERNATIVE_BGR_ON") == 1) Chk_Alternative_Blutprodukte->setChecked(true);
    });
    p(5, [&] { txt_knr->setFocus(); });
}

// The selection is set before the list of units is filled, the same order boxClicked keeps.
void frmKonsZuweis::set_page2()
{
    Proc p("[frmKonsZuweis] Private Sub set_page2()");
    p(1, [&] { set_header(); });
    p(2, [&] { set_selektion(); });
    p(3, [&] { Fill_Grid_Konserven(); });
}

// Writes the header from the values the opening has stored, so those must be set first. Only the
// antibody status and the kisnr are read from the database.
void frmKonsZuweis::set_header()
{
    Proc p("[frmKonsZuweis] Private Sub set_header()");
    p(1, [&] {
        Label6->setText(sPnr);
        Label7->setText(sAufnahme);
    });
    p(2, [&] { Label8->setText(Module8::ChangeDat2DDMMYYYY(vb::rtrim(sGdat))); });
    p(3, [&] {
        Label1->setText(sName);
        Label2->setText(sVorname);
        Label9->setText(QString::number(iKRest));
        Label15->clear();
    });
    p(4, [&] {
        // The display form is made on a copy. sPatBgr keeps the group as the list gave it.
        QString shown = sPatBgr;
        if (settings::integer("DISPLAY_BLUTGRUPPE") == 1) Module6::Display_Blutgruppe_allg(shown);
        LBgr->setText(shown);
    });
    p(5, [&] {
        QString text;
        bool found = false;
        // A status that fails shows nothing of the request opened before.
        LAK->clear();
        if (settings::integer("BEFUND_LINDGAU") == 1) {
            QString first, second;
            const short ask = settings::integer("LDGA_READLDGAAKSTATUS4KONSZU") == 1 ? -1 : 0;
            service(lookupServices().AKStatus4Patient, "AKStatus4Patient")(sPnr, first, second, QString(), ask, db1);
            // The first text has priority; the second is shown only when the first is blank. Blank
            // in both means nothing was found, and the screening result is looked for below.
            text = vb::rtrim(first).isEmpty() ? second : first;
            found = !vb::rtrim(text).isEmpty();
        } else {
            short gefunden = 0;
            Module6::get_ak_befund(text, gefunden, sPnr, 1, db1);
            found = gefunden != 0;
        }
        LAK->setText(text);
        if (found) return;
        // Sorted by time ascending, so the last row is the newest screening. If its time or its
        // result is NULL, nothing is taken from it and no older row is used instead.
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT WANNEIN, erg FROM ak_scree WHERE pnr = ? AND aktiv = -1 ORDER BY wannein"), {sPnr});
        if (rs.isEOF()) return;
        db::Recordset last = rs;
        last.MoveLast();
        if (last.isNull(QStringLiteral("WANNEIN")) || last.isNull(QStringLiteral("erg"))) return;
        const QString stamp = last.text(QStringLiteral("WANNEIN"));
        // Splits the stamp by position: of "dd.mm.yyyy hh:mm:ss" the first ten characters are the
        // date and the last eight the time. A stamp with fractions of a second at its end would
        // not fit this cut.
        const QString date = Module8::ChangeDat2DDMMYYYY(vb::trim(stamp.left(10)));
        const QString time = stamp.right(8);
        const QString erg = vb::trim(last.text(QStringLiteral("erg")));
        LAK->setText(erg == QLatin1String("negativ")
                         ? QStringLiteral("Letzter neg. AK-ST vom ") + date + QLatin1Char(' ') + time
                         : QStringLiteral("Letzter AK-ST ") + erg + QStringLiteral(" vom ") + date + QLatin1Char(' ') + time);
    });
    p(6, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT kisnr FROM Patdat WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {sPnr, sAufnahme});
        // Label15 was emptied above, so an admission without a kisnr shows nothing rather than the
        // number of the previous patient.
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("kisnr"))) Label15->setText(rs.text(QStringLiteral("kisnr")));
    });
}

void frmKonsZuweis::boxClicked(bool selectionToo)
{
    Module2::SetHourglass(this);
    if (selectionToo) set_selektion();
    Fill_Grid_Konserven();
    Module2::ResetHourglass(this);
}

void frmKonsZuweis::HeadClick(DataGrid* grid)
{
    // Serves all three grids, whichever column was clicked. Anything but a clear yes ends it
    // without printing.
    if (platform::MsgBox(QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"), platform::vbYesNo) != platform::vbYes)
        return;
    // The argument is true for the list of requests and false for the two lists of units.
    grid->printRows(grid == SSDBGrid1);
}

bool frmKonsZuweis::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_knr) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                guarded("frmKonsZuweis", "txt_knr_KeyPress", [this] { txt_knr_LostFocus(); });
                // Returning true uses the key up here, so Enter does not travel on to the field or
                // its parents.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
            guarded("frmKonsZuweis", "txt_knr_LostFocus", [this] { txt_knr_LostFocus(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The label itself carries the open number while page 2 is up; set_header starts it from iKRest,
// and this reads it back as a number.
short frmKonsZuweis::label9() const { return static_cast<short>(lookups::leadingNumber(Label9->text())); }

// With nothing left open the "-1" button is off, so a request at 0 cannot be lowered further. It
// has to run after Label9 is written, as the opening does by calling it after set_page2.
void frmKonsZuweis::enableMinus() { Command7->setEnabled(label9() != 0); }
