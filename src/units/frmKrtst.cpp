// frmKrtst: the window with its four panels, opening, the first fill, the open-request list with its
// print, closing, and the interface the takeover and the commit read and write.
#include "controls/ResultPreset.h"
#include "units/frmKrtst.h"

#include "controls/CaptionBeside.h"
#include "units/frmKtrstDup.h"

#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"
#include "core/Globals.h"
#include "core/MenuService.h"
#include "core/Module10_locks.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QEvent>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace hemora;
using hemora::vb::trim;

namespace {

// A point size of 0 keeps the inherited font. The object name is more than decoration: label()
// finds its labels by it through findChild.
QLabel* krLabel(QWidget* parent, const QString& name, const QString& text, int pointSize = 0)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (pointSize > 0) {
        QFont f = l->font();
        f.setPointSize(pointSize);
        l->setFont(f);
    }
    return l;
}

QPushButton* krButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QGroupBox* krFrame(QWidget* parent, const char* name, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// Cuts blanks at the end only; leading blanks stay, and a tab stops the cut. "AB  " becomes "AB",
// while " AB" is returned unchanged.
QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

}  // namespace

namespace krtst {

// Maps a verdict caption to the button's colour and font size. The comparison is exact, so another
// case or a trailing blank falls through to size 0, which showVerdictLook takes as "leave the
// button alone". Longer captions get smaller type: 24 points for JA, 16 for OHNE KREUZTEST.
VerdictLook verdictLook(const QString& caption)
{
    if (caption == QLatin1String("JA")) return {QColor(0, 255, 0), 24};
    if (caption == QLatin1String("NEIN")) return {QColor(255, 0, 0), 24};
    if (caption == QLatin1String("OHNE KREUZTEST")) return {QColor(255, 255, 0), 16};
    if (caption == QLatin1String("OHNE BEFUND")) return {QColor(0, 0, 255), 20};
    return {QColor(), 0};
}

}  // namespace krtst

// Builds the widgets and connects them but opens no database; that waits for Form_Load, which the
// opened hook calls on the finished window. The order inside is fixed: the build methods need
// their panels, and connectHandlers needs the widgets and timers created before it.
frmKrtst::frmKrtst(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKrtst"));
    setWindowTitle(QStringLiteral("Kreuztest"));
    resize(1000, 700);
    auto* v = new QVBoxLayout(this);
    Picture3 = new QWidget(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture11 = new QWidget(this);
    Picture11->setObjectName(QStringLiteral("Picture11"));
    // The order of this list is the order on screen, and it gives the stretch calls their indices:
    // 0 is the list, 2 the entry and 3 the verdict. Index 1, the unit panel, gets no stretch.
    for (QWidget* p : {Picture3, Picture1, Picture2, Picture11}) v->addWidget(p);
    v->setStretch(0, 1);
    v->setStretch(2, 1);
    v->setStretch(3, 1);

    buildList();
    buildUnitPanel();
    buildEntry();
    buildVerdict();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // A QTimer repeats unless told otherwise, so once started this one ticks twice a second until
    // it is stopped; closeEvent stops it at the latest.
    timer1_->setInterval(500);
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    // The list refills at the next turn of the loop: settled at once, not a moment later.
    timer2_->setInterval(0);
    timer2_->setSingleShot(true);
    connectHandlers();

    // Maximum keeps the unit panel from growing beyond its size hint, so spare height goes to the
    // stretched panels.
    Picture1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    Picture1->setVisible(false);
    Picture2->setVisible(false);
    Picture11->setVisible(false);
    // CommandButton1 was built without a caption. This gives it the first one, and verdict() reads
    // the caption itself, so the window starts out with the verdict JA.
    showVerdictLook(QStringLiteral("JA"));
    // From here on the takeover and the commit reach this window through the interface. closeEvent
    // and the destructor withdraw it again.
    ICrossmatchScreen::setCurrent(this);
}

// Covers a window that is destroyed without having been closed; after closeEvent the checks find
// nothing left to do. keep_ goes before the database it was built on, and the registration is
// cleared only if it still points here, so a newer window keeps its own.
frmKrtst::~frmKrtst()
{
    keep_.reset();
    if (db.isSet() && db.isOpen()) db.close();
    if (ICrossmatchScreen::current() == this) ICrossmatchScreen::setCurrent(nullptr);
}

void frmKrtst::buildList()
{
    auto* v = new QVBoxLayout(Picture3);
    QGroupBox* frame1 = krFrame(Picture3, "Frame1", QString());
    auto* fv = new QVBoxLayout(frame1);
    SSDBGrid1 = new DataGrid(QStringLiteral("SSDBGrid1"), frame1);
    SSDBGrid1->setCaption(QStringLiteral("Offene Kreuztestanalysen"));
    SSDBGrid1->setMultiSelect(true);
    // Name and caption pass through fromLatin1, so they must stay plain ASCII here: an umlaut from
    // a UTF-8 source would be shown as two wrong characters.
    const auto column = [](const char* name, const char* caption, int twips) {
        GridColumn c;
        c.name = QString::fromLatin1(name);
        c.caption = QString::fromLatin1(caption);
        c.widthTwips = twips;
        return c;
    };
    // frmKrtst_ssdbgrid1_fill fills the cells by position, so these eleven columns must stand in
    // the order of its SELECT. Whoever moves or adds one has to change the query, the two date
    // positions 4 and 10 there, and the group ranges below: 0 to 6 for the patient, 7 to 10 for
    // the unit.
    SSDBGrid1->setColumns({column("PNR", "PNR", 1300), column("AUFNAHME", "AUFNAHME", 1100), column("NAME", "NAME", 1900),
                           column("VORNAME", "VORNAME", 1500), column("GEBDAT", "GEBDAT", 1150),
                           column("GESCHLECHT", "M/W", 500), column("BGR", "BGR", 1300), column("KNR", "KNR", 1600),
                           column("BART", "BART", 700), column("KONSBGR", "KONSBGR", 1100), column("ABLDAT", "ABLDAT", 1150)});
    SSDBGrid1->addGroup(QStringLiteral("Patientendaten"), 0, 6);
    SSDBGrid1->addGroup(QStringLiteral("Blutprodukt-Info"), 7, 10);
    fv->addWidget(SSDBGrid1);
    v->addWidget(frame1, 1);

    stHinweis = krLabel(Picture3, QStringLiteral("stHinweis"), QString());
    stHinweis->setStyleSheet(QStringLiteral("color: red;"));
    v->addWidget(stHinweis);

    auto* summary = new QGridLayout;
    // Puts a bold value label one column to the right of its caption and stores it in the member
    // passed by reference. An empty caption leaves its cell free without shifting the value:
    // Label20, placed at column 0, still lands in column 1 right under Label14.
    const auto pair = [&](int row, int col, const QString& caption, QLabel*& value, const char* name) {
        if (!caption.isEmpty()) summary->addWidget(krLabel(Picture3, QString(), caption), row, col);
        value = krLabel(Picture3, QString::fromLatin1(name), QString());
        value->setStyleSheet(QStringLiteral("font-weight: bold;"));
        summary->addWidget(value, row, col + 1);
    };
    pair(0, 0, QStringLiteral("Für Patient Nr.:"), Label14, "Label14");
    pair(0, 2, QStringLiteral("Aufnahme Nr.:"), Label45, "Label45");
    pair(1, 0, QString(), Label20, "Label20");
    pair(1, 2, QString(), Label21, "Label21");
    pair(2, 0, QStringLiteral("Konserve Nr.:"), Label16, "Label16");
    pair(2, 2, QStringLiteral("Konserve BGr.:"), Label17, "Label17");
    pair(3, 0, QStringLiteral("Patient BGr.:"), Label46, "Label46");
    v->addLayout(summary);

    auto* buttons = new QHBoxLayout;
    pbASTM = krButton(Picture3, "pbASTM", QStringLiteral("ASTM Daten prüfen"));
    Command5 = krButton(Picture3, "Command5", QStringLiteral("Anforderung zurückweisen"));
    Command4 = krButton(Picture3, "Command4", QStringLiteral("Orthodatei einlesen"));
    Command2 = krButton(Picture3, "Command2", QStringLiteral("Kreuztest-Anforderung Drucken"));
    Command3 = krButton(Picture3, "Command3", QStringLiteral("&Analysendaten eingeben"));
    // A button shown or hidden later keeps its place, so the others never move under the pointer;
    // the rejection stands apart on a row of its own, away from the entry button, so every caption
    // is shown whole in a window of the area's width.
    for (QPushButton* b : {pbASTM, Command4, Command2, Command3, Command5}) screens::keepPlaceWhenHidden({b});
    // The caption of pbASTM changes at run time; Form_Load sets one of the first two texts by the
    // ASTM setting. A new caption for this button belongs in this list as well.
    screens::roomForCaptions(pbASTM, {"prüfe Automaten Daten", "prüfe ASTM Daten", "prüfe offene KP"});
    for (QPushButton* b : {pbASTM, Command4, Command2, Command3}) buttons->addWidget(b);
    buttons->addStretch();
    v->addLayout(buttons);
    auto* rejection = new QHBoxLayout;
    rejection->addStretch();
    rejection->addWidget(Command5);
    v->addLayout(rejection);
}

// Sets the unit on the left and the patient on the right. The value labels start empty, and most
// of their object names also stand in the list inside label(), so a label is renamed in both
// places or the interface returns an empty text for it.
void frmKrtst::buildUnitPanel()
{
    auto* h = new QHBoxLayout(Picture1);
    QGroupBox* frame4 = krFrame(Picture1, "Frame4", QStringLiteral("Konservendaten..."));
    auto* g4 = new QGridLayout(frame4);
    g4->addWidget(krLabel(frame4, QString(), QStringLiteral("Konserve Nr.:")), 0, 0);
    Label7 = krLabel(frame4, QStringLiteral("Label7"), QString(), 12);
    g4->addWidget(Label7, 0, 1, 1, 3);
    g4->addWidget(krLabel(frame4, QString(), QStringLiteral("Blutart:")), 1, 0);
    Label8 = krLabel(frame4, QStringLiteral("Label8"), QString());
    g4->addWidget(Label8, 1, 1);
    g4->addWidget(krLabel(frame4, QString(), QStringLiteral("/")), 1, 2);
    Label26 = krLabel(frame4, QStringLiteral("Label26"), QString());
    g4->addWidget(Label26, 1, 3);
    g4->addWidget(krLabel(frame4, QString(), QStringLiteral("Blutgruppe:")), 2, 0);
    Label4 = krLabel(frame4, QStringLiteral("Label4"), QString());
    g4->addWidget(Label4, 2, 1, 1, 3);
    g4->addWidget(krLabel(frame4, QString(), QStringLiteral("Ablaufdatum:")), 3, 0);
    Labldat = krLabel(frame4, QStringLiteral("Labldat"), QString());
    g4->addWidget(Labldat, 3, 1, 1, 3);
    h->addWidget(frame4);

    QGroupBox* frame3 = krFrame(Picture1, "Frame3", QStringLiteral("Kreuztestergebnis für..."));
    auto* g3 = new QGridLayout(frame3);
    g3->addWidget(krLabel(frame3, QString(), QStringLiteral("Patient Nr.:")), 0, 0);
    Label9 = krLabel(frame3, QStringLiteral("Label9"), QString(), 12);
    g3->addWidget(Label9, 0, 1);
    g3->addWidget(krLabel(frame3, QString(), QStringLiteral("Aufnahme Nr.:")), 1, 0);
    Label23 = krLabel(frame3, QStringLiteral("Label23"), QString());
    g3->addWidget(Label23, 1, 1);
    Label1 = krLabel(frame3, QStringLiteral("Label1"), QString(), 14);
    g3->addWidget(Label1, 0, 2, 1, 3);
    Label2 = krLabel(frame3, QStringLiteral("Label2"), QString(), 12);
    g3->addWidget(Label2, 1, 2, 1, 3);
    g3->addWidget(krLabel(frame3, QString(), QStringLiteral("Geburtsdatum:")), 2, 0);
    Label3 = krLabel(frame3, QStringLiteral("Label3"), QString());
    g3->addWidget(Label3, 2, 1);
    g3->addWidget(krLabel(frame3, QString(), QStringLiteral("Geschlecht:")), 2, 2);
    LGeschl = krLabel(frame3, QStringLiteral("LGeschl"), QString());
    g3->addWidget(LGeschl, 2, 3);
    g3->addWidget(krLabel(frame3, QString(), QStringLiteral("Blutgruppe:")), 3, 0);
    Label28 = krLabel(frame3, QStringLiteral("Label28"), QString());
    g3->addWidget(Label28, 3, 1);
    g3->addWidget(krLabel(frame3, QString(), QStringLiteral("Station:")), 3, 2);
    LStation = krLabel(frame3, QStringLiteral("LStation"), QString());
    g3->addWidget(LStation, 3, 3);
    g3->addWidget(krLabel(frame3, QString(), QStringLiteral("/")), 3, 4);
    LKonto = krLabel(frame3, QStringLiteral("LKonto"), QString());
    g3->addWidget(LKonto, 3, 5);
    // Spans all six columns and wraps, so a long text grows downwards instead of widening the
    // frame.
    LAK = krLabel(frame3, QStringLiteral("LAK"), QString());
    LAK->setWordWrap(true);
    LAK->setStyleSheet(QStringLiteral("color: red;"));
    g3->addWidget(LAK, 4, 0, 1, 6);
    h->addWidget(frame3, 1);
}

// Lays out the entry panel: verdict button and side controls on the left, the detail tabs on the
// right. What depends on settings is not decided here: Form_Load hides FRhFormel and vlxPosNegNT1,
// and Timer2_Timer shows or hides Frame2.
void frmKrtst::buildEntry()
{
    auto* g = new QGridLayout(Picture2);
    QGroupBox* frame6 = krFrame(Picture2, "Frame6", QStringLiteral("Verträglichkeit"));
    auto* f6 = new QVBoxLayout(frame6);
    CommandButton1 = krButton(frame6, "CommandButton1", QString());
    CommandButton1->setMinimumSize(260, 70);
    f6->addWidget(CommandButton1);
    Check5 = new QCheckBox(QStringLiteral("Nachträgliche Kreuztestung"), frame6);
    Check5->setObjectName(QStringLiteral("Check5"));
    Check5->setVisible(false);
    f6->addWidget(Check5);
    g->addWidget(frame6, 0, 0);

    Frame2 = krFrame(Picture2, "Frame2", QStringLiteral("Detailergebnis"));
    auto* f2 = new QVBoxLayout(Frame2);
    SSIndexTab1 = new QTabWidget(Frame2);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    // Both pages are created without a parent; addTab below passes them to SSIndexTab1, which owns
    // them from then on.
    auto* picture4 = new QWidget;
    picture4->setObjectName(QStringLiteral("Picture4"));
    auto* picture5 = new QWidget;
    picture5->setObjectName(QStringLiteral("Picture5"));
    vlxKT_Detail1 = new vlxKT_Detail(QStringLiteral("vlxKT_Detail1"), -1, picture4);
    vlxKT_Detail2 = new vlxKT_Detail(QStringLiteral("vlxKT_Detail2"), -1, picture5);
    for (auto [page, detail] : {std::pair{picture4, vlxKT_Detail1}, std::pair{picture5, vlxKT_Detail2}}) {
        // With this, a "line" of the control stands as a column on screen and a "method" as a test
        // line. That is why the rest of the class calls cellIndex(column, testLine), sets ID and
        // ROE as line captions, and reads a test's name with methodCaption.
        detail->setLinesAsColumns(true);
        (new QVBoxLayout(page))->addWidget(detail);
    }
    SSIndexTab1->addTab(picture4, QStringLiteral("Kreuzprobe"));
    SSIndexTab1->addTab(picture5, QStringLiteral("Eigenkontrolle"));
    f2->addWidget(SSIndexTab1);
    g->addWidget(Frame2, 0, 1, 3, 1);

    auto* side = new QVBoxLayout;
    vlxPosNegNT1 = new vlxPosNegNT(QStringLiteral("vlxPosNegNT1"), -1, Picture2);
    vlxPosNegNT2 = new vlxPosNegNT(QStringLiteral("vlxPosNegNT2"), -1, Picture2);
    side->addWidget(vlxPosNegNT1);
    side->addWidget(vlxPosNegNT2);
    FRhFormel = krFrame(Picture2, "FRhFormel", QStringLiteral("Rh-Formel"));
    auto* rh = new QHBoxLayout(FRhFormel);
    vlxRhC1 = new vlxRhC(QStringLiteral("vlxRhC1"), -1, FRhFormel);
    vlxRhD_1_m1 = new vlxRhD_1_m(QStringLiteral("vlxRhD_1_m1"), -1, FRhFormel);
    vlxRhE1 = new vlxRhE(QStringLiteral("vlxRhE1"), -1, FRhFormel);
    rh->addWidget(vlxRhC1);
    rh->addWidget(vlxRhD_1_m1);
    rh->addWidget(vlxRhE1);
    side->addWidget(FRhFormel);
    g->addLayout(side, 1, 0);

    auto* remark = new QHBoxLayout;
    remark->addWidget(krLabel(Picture2, QStringLiteral("Label35"), QStringLiteral("Int.Anm.:")));
    TIntAnm = new QLineEdit(Picture2);
    TIntAnm->setObjectName(QStringLiteral("TIntAnm"));
    remark->addWidget(TIntAnm, 1);
    g->addLayout(remark, 3, 0, 1, 2);
    QLabel* label11 = krLabel(Picture2, QStringLiteral("Label11"),
                              QStringLiteral("Die Kreuzprobe wurde aus dem Röhrchen mit dem Abnahmedatum vom ....... durchgeführt."));
    g->addWidget(label11, 4, 0, 1, 2);
    auto* text2 = new QLineEdit(Picture2);
    text2->setObjectName(QStringLiteral("Text2"));
    text2->setVisible(false);
    Command1 = krButton(Picture2, "Command1", QStringLiteral("&Weiter"));
    g->addWidget(Command1, 5, 1, Qt::AlignRight);
}

// Builds the last panel: the verdict in large type, the finding text, and three check boxes with
// two text lines each. The texts of the lines are filled in by Form_Load.
void frmKrtst::buildVerdict()
{
    auto* v = new QVBoxLayout(Picture11);
    QGroupBox* frame5 = krFrame(Picture11, "Frame5", QStringLiteral("Verträglichkeit..."));
    auto* f5 = new QVBoxLayout(frame5);
    Label10 = krLabel(frame5, QStringLiteral("Label10"), QString(), 28);
    Label10->setAlignment(Qt::AlignCenter);
    f5->addWidget(Label10);
    v->addWidget(frame5);

    auto* t = new QHBoxLayout;
    t->addWidget(krLabel(Picture11, QStringLiteral("Label38"), QStringLiteral("Befundtext")));
    Text1 = new QLineEdit(Picture11);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Keeps Qt's own edit menu away from the right mouse button, which the event filter installed
    // below reports to Text1_MouseDown.
    Text1->setContextMenuPolicy(Qt::NoContextMenu);
    Text1->installEventFilter(this);
    t->addWidget(Text1, 1);
    v->addLayout(t);

    auto* lines = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        Check[i] = new QCheckBox(Picture11);
        Check[i]->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        lines->addWidget(Check[i], i, 0);
        for (int k = 0; k < 2; ++k) {
            LBeftext[2 * i + k] = krLabel(Picture11, QStringLiteral("LBeftext_%1").arg(2 * i + k), QString());
            lines->addWidget(LBeftext[2 * i + k], i, 1 + k);
        }
        captionBeside(Check[i], {LBeftext[2 * i], LBeftext[2 * i + 1]});
        LScreeningNote[i] = krLabel(Picture11, QStringLiteral("LScreeningNote_%1").arg(i), QString());
        LScreeningNote[i]->setStyleSheet(QStringLiteral("color: red;"));
        LScreeningNote[i]->hide();
        lines->addWidget(LScreeningNote[i], i, 3);
    }
    lines->setColumnStretch(4, 1);  // the captions stay beside their boxes
    v->addLayout(lines);

    auto* buttons = new QHBoxLayout;
    Command8 = krButton(Picture11, "Command8", QStringLiteral("W&eiter"));
    Command7 = krButton(Picture11, "Command7", QStringLiteral("Ab&brechen"));
    Command6 = krButton(Picture11, "Command6", QStringLiteral("&Zurück"));
    buttons->addStretch();
    for (QPushButton* b : {Command6, Command7, Command8}) buttons->addWidget(b);
    v->addLayout(buttons);
}

void frmKrtst::connectHandlers()
{
    // The name goes to guarded by hand, so a renamed handler needs its string changed too. The
    // lambda keeps only the pointer, which is why name must be a literal that outlives this call.
    // With this as the context object, Qt drops the connection when the window is destroyed.
    const auto on = [this](QPushButton* b, const char* name, void (frmKrtst::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, name, handler] { guarded("frmKrtst", name, [this, handler] { (this->*handler)(); }); });
    };
    on(pbASTM, "pbASTM_Click", &frmKrtst::pbASTM_Click);
    on(Command3, "Command3_Click", &frmKrtst::Command3_Click);
    on(Command4, "Command4_Click", &frmKrtst::Command4_Click);
    on(CommandButton1, "CommandButton1_Click", &frmKrtst::CommandButton1_Click);
    on(Command1, "Command1_Click", &frmKrtst::Command1_Click);
    on(Command6, "Command6_Click", &frmKrtst::Command6_Click);
    on(Command7, "Command7_Click", &frmKrtst::Command7_Click);
    on(Command2, "Command2_Click", &frmKrtst::Command2_Click);
    on(Command5, "Command5_Click", &frmKrtst::Command5_Click);
    on(Command8, "Command8_Click", &frmKrtst::Command8_Click);

    connect(SSDBGrid1, &DataGrid::clicked, this, [this] { guarded("frmKrtst", "SSDBGrid1_Click", [this] { SSDBGrid1_Click(); }); });
    // The group index of the signal is dropped here, so both group heads lead to the same question
    // and the same printout.
    connect(SSDBGrid1, &DataGrid::groupHeadClicked, this,
            [this](int) { guarded("frmKrtst", "SSDBGrid1_GrpHeadClick", [this] { SSDBGrid1_GrpHeadClick(); }); });
    connect(vlxKT_Detail1, &vlxKT_Detail::clicked, this,
            [this] { guarded("frmKrtst", "vlxKT_Detail1_Click", [this] { vlxKT_Detail1_Click(); }); });
    connect(vlxRhC1, &vlxEntryBase::clicked, this, [this] { guarded("frmKrtst", "vlxRhC1_Click", [this] { vlxRhC1_Click(); }); });
    connect(vlxRhD_1_m1, &vlxEntryBase::clicked, this,
            [this] { guarded("frmKrtst", "vlxRhD_1_m1_Click", [this] { vlxRhD_1_m1_Click(); }); });
    connect(vlxRhE1, &vlxEntryBase::clicked, this, [this] { guarded("frmKrtst", "vlxRhE1_Click", [this] { vlxRhE1_Click(); }); });
    connect(timer1_, &QTimer::timeout, this, [this] { guarded("frmKrtst", "Timer1_Timer", [this] { Timer1_Timer(); }); });
    connect(timer2_, &QTimer::timeout, this, [this] { guarded("frmKrtst", "Timer2_Timer", [this] { Timer2_Timer(); }); });
}

// Reports mouse presses in Text1 as a number: 2 for right, 1 for left, 4 for any other button. The
// event is then passed on and not swallowed, so the field still places its cursor and takes the
// focus.
bool frmKrtst::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const int button = m->button() == Qt::RightButton ? 2 : m->button() == Qt::LeftButton ? 1 : 4;
        guarded("frmKrtst", "Text1_MouseDown", [this, button] { Text1_MouseDown(button); });
    }
    return QWidget::eventFilter(watched, event);
}

// Limits ERG_DETAIL_KT_ANZ before it is used as a loop bound or a method count: a setting of 6
// gives 4, and -1 gives 0. With 0 the loops in presetDetails, set_defa and Timer2_Timer do
// nothing.
int frmKrtst::detailLines() const
{
    // The screen has captions and presets for four test lines.
    return std::clamp<int>(settings::integer(QStringLiteral("ERG_DETAIL_KT_ANZ")), 0, 4);
}

// ---- lifecycle -------------------------------------------------------------------------------

void frmKrtst::Form_Load()
{
    // Runs through the opened hook, after the constructor. The database must be open before the
    // due documents and papers are handled and before the list is read, and the settings-dependent
    // buttons are set in between. The list itself is not filled here but by the tick of timer2_,
    // which is started at the end.
    Proc p("[frmKrtst] Private Sub Form_Load()");
    p(1, [&] {
        Module2::SetHourglass(this);
        // 0 means the list shows open requests without regard to analyser results; the fill
        // compares with -1 to restrict it to waiting ones.
        bopenASTM = 0;
    });
    p(2, [&] {
        // In an MDI area the parent is the sub-window, and that is what has to move. Anywhere else
        // the cast gives null and the position stays.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->move(0, 0);
    });
    p(3, [&] {
        sLDGAOldPNR.clear();
        LAK->clear();
        TIntAnm->setMaxLength(settings::integer(QStringLiteral("ANM1_MAX_LEN")));
        Text1->setMaxLength(settings::integer(QStringLiteral("ANMKP_MAX_LEN")));
        stHinweis->clear();
    });
    p(4, [&] {
        // keep_ is built on db, so it is dropped before db is replaced and made anew afterwards.
        // closeEvent and the destructor keep the same order.
        keep_.reset();
        db = db::Database::open(gDbArt, gDbName, gDbConnect);
        keep_.emplace(db);
    });
    p(5, [&] {
        // The grid stays off and hidden until Timer2_Timer has read the requests; that method
        // shows it only if there are rows.
        SSDBGrid1->setEnabled(false);
        SSDBGrid1->setVisibleFlag(false);
    });
    p(6, [&] {
        const bool ortho = settings::integer(QStringLiteral("ORTHO_AUTOVIEW")) == 1;
        Command4->setEnabled(ortho);
        Command4->setVisible(ortho);
    });
    p(7, [&] {
        const short astm = settings::integer(QStringLiteral("ASTM"));
        pbASTM->setEnabled(astm > 0);
        pbASTM->setVisible(astm > 0);
        // Any positive ASTM value shows the button, and the value only chooses the caption: 3
        // gives the analyser text, 1 or 2 the ASTM text. At 0 or below the button is hidden and
        // its caption does not matter.
        if (astm > 0) pbASTM->setText(astm == 3 ? QStringLiteral("prüfe Automaten Daten") : QStringLiteral("prüfe ASTM Daten"));
    });
    p(8, [&] {
        // The default is hidden; step 9 brings the button back when MEHRFACHKREUZEN is 1, so step
        // 9 has to come after this one.
        Command5->setVisible(false);
        Command5->setEnabled(true);
        FRhFormel->setVisible(false);
        vlxPosNegNT1->setVisible(false);
        bKellEntry_ = 0;
        TIntAnm->clear();
    });
    p(9, [&] {
        if (settings::integer(QStringLiteral("MEHRFACHKREUZEN")) == 1) {
            Command5->setVisible(true);
            Command5->setEnabled(true);
        }
    });
    p(10, [&] {
        for (int i = 0; i < 6; ++i) LBeftext[i]->setText(settings::text(QStringLiteral("KR_BEFUND_TEXT_%1").arg(i + 1)));
    });
    p(11, [&] { platform::DoEvents(); });
    p(12, [&] {
        vlxPosNegNT1->setMode(QStringLiteral("KELL"));
        vlxPosNegNT2->setMode(QStringLiteral("AK-Screening"));
    });
    // What an earlier verdict still owes the archive goes before the list is shown.
    if (p.whole()) {
        handOverDueDocuments();
        printDuePapers();
    }
    p(13, [&] {
        // Started last because the interval is zero: the tick comes as soon as control is back in
        // the event loop, and it expects an open database and finished panels.
        timer2_->start();
        Module2::ResetHourglass(this);
    });
}

void frmKrtst::Form_Unloaded()
{
    // Static, because the closed hook gets no window to work on: only global services may be used
    // here, no member and no db. The window's own part is step 1 in closeEvent under the same
    // procedure name, so the steps here begin at 2.
    Proc p("[frmKrtst] Private Sub Form_Unload(Cancel As Integer)");
    p(2, [&] { Module10::krtest_check_on_login(); });
    p(3, [&] { menus::restore(QStringLiteral("Kreuztest")); });
}

void frmKrtst::closeEvent(QCloseEvent* event)
{
    // A widget can receive more than one close event; the flag lets the clean-up run once. The
    // timers stop before the database closes, so that no later tick queries a closed connection.
    if (!closing_) {
        closing_ = true;
        timer1_->stop();
        timer2_->stop();
        Proc p("[frmKrtst] Private Sub Form_Unload(Cancel As Integer)");
        p(1, [&] {
            keep_.reset();
            if (db.isSet() && db.isOpen()) db.close();
        });
        if (ICrossmatchScreen::current() == this) ICrossmatchScreen::setCurrent(nullptr);
    }
    QWidget::closeEvent(event);
}

// Empties both detail controls and then puts the hints into column 0, the one captioned ID; column
// 1, ROE, stays blank. The crossmatch takes KT_ERG_1 onwards, the self-control KT_ERG_EK_1
// onwards. Since the cells are cleared first, calling this discards readings already entered.
void frmKrtst::presetDetails()
{
    // The site's usual readings are hints: a line counts as read only once a person or the analyser
    // set it for this request.
    for (vlxKT_Detail* d : {vlxKT_Detail1, vlxKT_Detail2}) d->clearCells();
    for (int i = 0; i < detailLines(); ++i) {
        vlxKT_Detail1->setCellHint(vlxKT_Detail::cellIndex(0, i), settings::text(QStringLiteral("KT_ERG_%1").arg(i + 1)));
        vlxKT_Detail2->setCellHint(vlxKT_Detail::cellIndex(0, i), settings::text(QStringLiteral("KT_ERG_EK_%1").arg(i + 1)));
    }
}

void frmKrtst::Timer2_Timer()
{
    Proc p("[frmKrtst] Private Sub Timer2_Timer()");
    short N = 0;
    p(1, [&] {
        timer2_->stop();
        SSDBGrid1->setEnabled(true);
    });
    // An empty filter asks for the requests of all patients, not for none. N comes back by
    // reference and decides which of the two branches below prepares the window.
    p(2, [&] { frmKrtst_ssdbgrid1_fill({}, N); });
    if (N > 0) {
        p(3, [&] {
            SSDBGrid1->setVisibleFlag(true);
            clearSummary();
            // The list shows only now: the window grows to its columns.
            screens::fitToContent(this);
        });
        p(4, [&] { vlxPosNegNT1->setHint(resultPreset::hint(QStringLiteral("KELL_BEI_KREUZTEST"))); });
        p(5, [&] { Picture11->setVisible(false); });
        // Steps 6 and 7 both depend on it. With any value but 1 the detail frame is hidden, and
        // counts, captions and presets are left alone.
        const bool detail = settings::integer(QStringLiteral("ERG_DETAIL_KT")) == 1;
        p(6, [&] {
            Frame2->setVisible(detail);
            if (!detail) return;
            for (vlxKT_Detail* d : {vlxKT_Detail1, vlxKT_Detail2}) {
                // The counts are set before step 7 addresses captions and cells by index.
                // ERG_DETAIL_COL_ANZ is limited like the number of test lines: -1 gives 0 columns,
                // and anything above MaxLines gives MaxLines.
                d->setMethodCount(detailLines());
                d->setLineCount(std::clamp<int>(settings::integer(QStringLiteral("ERG_DETAIL_COL_ANZ")), 0, vlxKT_Detail::MaxLines));
                d->setLineCaption(0, QStringLiteral("ID"));
                d->setLineCaption(1, QStringLiteral("ROE"));
                d->setLineCaption(2, QString());
            }
        });
        p(7, [&] {
            if (!detail) return;
            for (int i = 0; i < detailLines(); ++i)
                for (vlxKT_Detail* d : {vlxKT_Detail1, vlxKT_Detail2})
                    d->setMethodCaption(i, settings::text(QStringLiteral("ERG_DETAIL_%1").arg(i + 1)));
            presetDetails();
        });
    } else {
        // Without an open request only the list panel is left, and the entry button goes too,
        // because there is no row to enter results for.
        p(8, [&] {
            Picture11->setVisible(false);
            Picture2->setVisible(false);
            Picture1->setVisible(false);
            Picture3->setVisible(true);
            Command3->setVisible(false);
        });
    }
}

// ---- the list --------------------------------------------------------------------------------

void frmKrtst::frmKrtst_ssdbgrid1_fill(const QStringList& patientFilter, short& N)
{
    // Reads the active units with status RES from konszu and turns each row into eleven text
    // cells. An empty patientFilter sets no limit on patients; N is purely an output and is reset
    // in step 1, so its value on entry is ignored.
    Proc p("[frmKrtst] Public Sub frmKrtst_ssdbgrid1_fill(sWhere As String, N As Integer)",
           {{"sWhere", patientFilter.join(QLatin1Char(','))}, {"N", int(N)}});
    // Declared outside the steps because step 2 opens it and step 3 walks through it.
    db::Recordset rs;
    // The view of waiting analyser results: the waiting pairs, read once.
    std::optional<krtst::WaitingCrossmatches> waiting;
    p(1, [&] {
        SSDBGrid1->removeAll();
        N = 0;
    });
    p(2, [&] {
        QString sql = QStringLiteral(
            "SELECT Pnr, AUFNAHME, NAME, vorname, gebdat, GESCHLECHT, bgr, knr, bart, konsbgr, abldat FROM konszu "
            "WHERE stat = 'RES' AND aktiv = -1");
        db::Params params;
        // Adds one marker for each patient number and passes the values as parameters, so a number
        // is never part of the SQL text. Two numbers give " AND pnr IN (?, ?)". An empty list has
        // to skip this, since "IN ()" is not standard SQL.
        if (!patientFilter.isEmpty()) {
            QStringList marks;
            for (const QString& pnr : patientFilter) {
                marks << QStringLiteral("?");
                params << pnr;
            }
            sql += QStringLiteral(" AND pnr IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // Keeps the units of one patient and admission together in the list and on its printout.
        sql += QStringLiteral(" ORDER BY pnr, aufnahme, knr");
        rs = db.query(sql, params);
    });
    p(3, [&] {
        for (; !rs.isEOF(); rs.MoveNext()) {
            ++N;
            QStringList cells;
            for (int i = 0; i < 11; ++i) {
                const QVariant v = rs.field(i);
                // A NULL becomes an empty cell and still takes its place; leaving it out would
                // move the following values one column to the left.
                QString cell = v.isNull() ? QString() : trim(v.toString());
                // Positions 4 and 10 are gebdat and abldat, the two dates of the SELECT.
                if (i == 4 || i == 10) cell = Module8::ChangeDat2DDMMYYYY(rtrim(cell));
                cells << cell;
            }
            if (bopenASTM == -1) {
                // Read at the first row that needs it, so neither the plain list nor an empty
                // result causes this extra read.
                if (!waiting) waiting = krtst::waitingCrossmatchResults(db);
                // The lookup takes the patient number as the database gave it and the unit number
                // without trailing blanks, not the trimmed cells meant for display.
                if (!waiting->contains(rs.field(0), rtrim(rs.text(QStringLiteral("knr"))))) continue;
            }
            // Cells are added apart, so a TAB inside a stored value cannot shift the columns.
            SSDBGrid1->addRow(cells);
        }
    });
}

// Takes the list's buttons away while a click is handled and brings them back afterwards. Command4
// and pbASTM are touched only under the settings that also show them in Form_Load; otherwise
// switching on would bring up a button that the site has turned off.
void frmKrtst::showListButtons(bool on)
{
    for (QPushButton* b : {Command2, Command3, Command5}) {
        b->setEnabled(on);
        b->setVisible(on);
    }
    if (settings::integer(QStringLiteral("ORTHO_AUTOVIEW")) == 1) {
        Command4->setEnabled(on);
        Command4->setVisible(on);
    }
    if (settings::integer(QStringLiteral("ASTM")) > 0) {
        pbASTM->setEnabled(on);
        pbASTM->setVisible(on);
    }
}

void frmKrtst::SSDBGrid1_Click()
{
    // Grid and buttons are off while fill_label runs, so neither a second click nor a button can
    // act on a row whose data is still being filled in. Both are switched on again afterwards.
    Proc p("[frmKrtst] Private Sub SSDBGrid1_Click()");
    p(1, [&] { SSDBGrid1->setEnabled(false); });
    p(2, [&] { showListButtons(false); });
    p(3, [&] { fill_label(); });
    p(4, [&] { SSDBGrid1->setEnabled(true); });
    p(5, [&] { showListButtons(true); });
}

void frmKrtst::SSDBGrid1_GrpHeadClick()
{
    Proc p("[frmKrtst] Private Sub SSDBGrid1_GrpHeadClick(ByVal GrpIndex As Integer)");
    p(1, [&] {
        if (platform::MsgBox(QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"), platform::vbYesNo) == platform::vbYes)
            SSDBGrid1->printRows();
    });
}

// Overwrites columns 0 and 1 of each crossmatch test line with a single blank, but only for sw 1
// and a verdict other than JA. With JA the readings stay, and the self-control in vlxKT_Detail2 is
// not touched in either case.
void frmKrtst::set_defa(short sw)
{
    Proc p("[frmKrtst] Public Sub set_defa(sw As Integer)", {{"sw", int(sw)}});
    p(1, [&] {
        if (sw != 1 || CommandButton1->text() == QLatin1String("JA")) return;
        for (int i = 0; i < detailLines(); ++i) {
            vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(0, i), QStringLiteral(" "));
            vlxKT_Detail1->setCellText(vlxKT_Detail::cellIndex(1, i), QStringLiteral(" "));
        }
    });
}

// ---- ICrossmatchScreen -----------------------------------------------------------------------

QString frmKrtst::verdict() const { return CommandButton1->text(); }

// Changes caption, colour and size together for a known verdict. Any other text leaves the button
// as it was, and with it what verdict() returns.
void frmKrtst::showVerdictLook(const QString& caption)
{
    const krtst::VerdictLook look = krtst::verdictLook(caption);
    if (look.fontSize == 0) return;
    setVerdictButton(caption, look.back, look.fontSize);
}

void frmKrtst::setVerdictButton(const QString& caption, const QColor& back, int fontSize)
{
    // The caption is the stored verdict, not just a display: verdict() and set_defa read it back.
    // Changing its wording means changing the comparisons in verdictLook and set_defa as well.
    CommandButton1->setText(caption);
    // Keeps the colour readable as a value of its own; the style sheet below holds it only as
    // text.
    CommandButton1->setProperty("BackColor", back);
    CommandButton1->setStyleSheet(QStringLiteral("background-color: %1;").arg(back.name()));
    QFont f = CommandButton1->font();
    f.setPointSize(fontSize);
    f.setBold(true);
    CommandButton1->setFont(f);
}

void frmKrtst::setVerdictButtonShown(bool visible, bool enabled)
{
    CommandButton1->setVisible(visible);
    CommandButton1->setEnabled(enabled);
}

// Asks for the button's own flag. isVisible() would also be false while the surrounding Picture2
// is hidden, although the button itself is switched on.
bool frmKrtst::verdictButtonVisible() const { return !CommandButton1->isHidden(); }

// Concerns Command1, the button that leaves the entry panel; Command8 on the verdict panel has
// nearly the same caption and keeps its size.
void frmKrtst::setWeiterFontSize(int size)
{
    QFont f = Command1->font();
    f.setPointSize(size);
    Command1->setFont(f);
}

bool frmKrtst::followUpChecked() const { return Check5->isChecked(); }
void frmKrtst::setFollowUpVisible(bool visible) { Check5->setVisible(visible); }
QString frmKrtst::findingText() const { return Text1->text(); }
void frmKrtst::setFindingText(const QString& text) { Text1->setText(text); }
QString frmKrtst::internalRemark() const { return TIntAnm->text(); }

QString frmKrtst::detailCell(Detail control, int testLine, int column) const
{
    return (control == Detail::Crossmatch ? vlxKT_Detail1 : vlxKT_Detail2)->cellText(vlxKT_Detail::cellIndex(column, testLine));
}

void frmKrtst::setDetailCell(Detail control, int testLine, int column, const QString& reading)
{
    (control == Detail::Crossmatch ? vlxKT_Detail1 : vlxKT_Detail2)->setCellText(vlxKT_Detail::cellIndex(column, testLine), reading);
}

QString frmKrtst::testCaption(Detail control, int testLine) const
{
    return (control == Detail::Crossmatch ? vlxKT_Detail1 : vlxKT_Detail2)->methodCaption(testLine);
}

// Reads a line caption, as the control's lines are the columns on screen: with the captions set by
// Timer2_Timer, 0 gives ID and 1 gives ROE.
QString frmKrtst::columnCaption(Detail control, int column) const
{
    return (control == Detail::Crossmatch ? vlxKT_Detail1 : vlxKT_Detail2)->lineCaption(column);
}

// Returns the text of a label by its object name, but only for the names in this list; any other
// name, or a label that is not found, gives an empty string. To open a further label to the
// interface, add its name here. findChild searches all nested widgets, so the name must be unique
// in the window.
QString frmKrtst::label(const QString& name) const
{
    static const char* const names[] = {"Label9", "Label23", "Label7", "Label8", "Label28", "Labldat", "Label4", "Label1",
                                        "Label2", "Label3", "LGeschl", "Label26", "LStation", "LKonto", "LAK"};
    for (const char* n : names)
        if (name == QLatin1String(n))
            if (auto* l = findChild<QLabel*>(name)) return l->text();
    return {};
}

void frmKrtst::setLabel28(const QString& text) { Label28->setText(text); }
// The range is tested before Check is indexed, so block -1 or 3 answers false instead of reading
// outside the three boxes. findingLine guards its six lines in the same way and returns an empty
// text.
bool frmKrtst::findingBlockChecked(int block) const { return block >= 0 && block < 3 && Check[block]->isChecked(); }
QString frmKrtst::findingLine(int line) const { return line >= 0 && line < 6 ? LBeftext[line]->text() : QString(); }
QString frmKrtst::kellResult() const { return vlxPosNegNT1->text(); }
QString frmKrtst::screeningResult() const { return vlxPosNegNT2->text(); }
int frmKrtst::markedRowCount() const { return SSDBGrid1->selectedCount(); }

// ---- registration ----------------------------------------------------------------------------

namespace hemora {

// Ties the window to its name and its life cycle: create only builds it, opened runs Form_Load on
// it, and closed works without it. The static_cast in opened relies on create returning a
// frmKrtst; if create ever builds another class, the cast has to change with it.
void registerCrossmatchScreen()
{
    screens::ScreenHooks h;
    h.create = [] { return new frmKrtst; };
    h.opened = [](QWidget* w) { static_cast<frmKrtst*>(w)->Form_Load(); };
    h.closed = [] { frmKrtst::Form_Unloaded(); };
    screens::registerScreen(QStringLiteral("frmKrtst"), h);
    // The crossmatch finding duplicate of the routines menu.
    registerCrossmatchDuplicateScreen();
}

}  // namespace hemora
