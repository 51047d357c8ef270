// frmBgranalyse: the window, its panels and controls, load, activation, closing, the layout timers,
// the tab choice and the page change, and the interface the other modules drive.
#include "serology/frmBgranalyse.h"
#include "serology/frmBgranalyse_p.h"

#include "controls/CaptionBeside.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"
#include "core/Globals.h"
#include "core/MenuService.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module6_summaries.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace hemora;
using bgranalyse::setText;
using hemora::vb::trim;

namespace {

// Twips of the original layout to pixels of a 1280 x 1024 screen.
int bgrPx(int twips) { return twips / 12; }

// A pointSize of 0 keeps the size inherited from the parent. Labels are bold unless the caller
// passes false.
QLabel* bgrLabel(QWidget* parent, const char* name, const QString& text, int pointSize = 0, bool bold = true)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    if (pointSize > 0) f.setPointSizeF(pointSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QPushButton* bgrButton(QWidget* parent, const QString& name, const QString& text, bool green = false)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (green) screens::greenButton(b);
    return b;
}

// The button is both hidden and disabled. A disabled button ignores click() from code too, so
// whoever wants to use it has to enable it first, as showAnaRhFormel does with pbCheckRhFo.
QPushButton* bgrHiddenButton(QWidget* parent, const char* name, const QString& text)
{
    QPushButton* b = bgrButton(parent, QString::fromLatin1(name), text);
    b->setVisible(false);
    b->setEnabled(false);
    return b;
}

QGroupBox* bgrFrame(QWidget* parent, const char* name, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}


}  // namespace

// The constructor builds the window but reads no patient data and opens no database; that begins
// with Form_Opened. The controls and timers must exist before connectHandlers, which uses their
// pointers.
frmBgranalyse::frmBgranalyse(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBgranalyse"));
    setWindowTitle(QStringLiteral("Blutgruppenanalyse"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    // bgrPx divides by 12 and drops the remainder: 11790 by 7695 twips become 982 by 641 pixels.
    setFixedSize(bgrPx(11790), bgrPx(7695));

    // The four pages are siblings placed by hand. picmain covers the whole window, picPatient the
    // upper strip, and picBlutgruppen and picBefund share the area below it, so those two are not
    // meant to show together.
    picmain = new QWidget(this);
    picmain->setObjectName(QStringLiteral("picmain"));
    picmain->setGeometry(0, 0, bgrPx(11775), bgrPx(7635));
    picPatient = new QWidget(this);
    picPatient->setObjectName(QStringLiteral("picPatient"));
    picPatient->setGeometry(bgrPx(30), 0, bgrPx(11775), bgrPx(2325));
    picBlutgruppen = new QWidget(this);
    picBlutgruppen->setObjectName(QStringLiteral("picBlutgruppen"));
    picBlutgruppen->setGeometry(0, bgrPx(2280), bgrPx(11775), bgrPx(5400));
    picBefund = new QWidget(this);
    picBefund->setObjectName(QStringLiteral("picBefund"));
    picBefund->setGeometry(0, bgrPx(2400), bgrPx(11775), bgrPx(5235));
    // The pages lie on each other: each paints its own background, so the one on top hides the
    // controls of those beneath whole.
    for (QWidget* page : {picmain, picPatient, picBlutgruppen, picBefund}) page->setAutoFillBackground(true);

    buildList();
    buildHeader();
    buildEntry();
    buildFindings();

    // The list loads (4, 5), the list shown after them (1) and the detail controls' redraw (2) run
    // once the window stands painted, the next turn of the event loop, in the order they were
    // started: nothing comes a moment later under the person's pointer.
    for (int i = 0; i < 5; ++i) {
        // The array counts from 0 and the names from 1: timers_[3] is Timer4. An interval of 0
        // fires at the next turn of the event loop, and a single shot has to be started again for
        // each run.
        timers_[i] = new QTimer(this);
        timers_[i]->setObjectName(QStringLiteral("Timer%1").arg(i + 1));
        timers_[i]->setSingleShot(true);
        timers_[i]->setInterval(0);
    }
    connectHandlers();

    // The list page alone at first: the pages beneath it wait hidden until a result is entered
    // (the list covered them whole, and the first turn of the timers hid them anyway).
    picPatient->setVisible(false);
    picBlutgruppen->setVisible(false);
    picBefund->setVisible(false);
    picmain->raise();
    // The screen is registered last, so other modules that fetch it find its controls already
    // built.
    setBgrAnalysisScreen(this);
}

// keepBgr_ was made from dbBgr and is released before the connection closes. closeEvent does the
// same work; the tests here make a second pass harmless and cover a window destroyed without being
// closed.
frmBgranalyse::~frmBgranalyse()
{
    keepBgr_.reset();
    if (dbBgr.isSet() && dbBgr.isOpen()) dbBgr.close();
    // The registration is removed only if it is still this window's, so another one registered
    // since then stays.
    if (bgrAnalysisScreen() == this) setBgrAnalysisScreen(nullptr);
}

void frmBgranalyse::buildList()
{
    auto* v = new QVBoxLayout(picmain);
    gridPatienten = new DataGrid(QStringLiteral("gridPatienten"), picmain);
    gridPatienten->setCaption(QStringLiteral("Offene Blutgruppenbestimmung"));
    // Several rows can be selected at once, so handlers must not assume a single one.
    gridPatienten->setMultiSelect(true);
    // Widths are given in twips. A column with shown set to false stays in the grid's column list
    // without being displayed.
    const auto column = [](const char* name, const char* caption, int twips, bool shown = true) {
        GridColumn c;
        c.name = QString::fromLatin1(name);
        c.caption = QString::fromLatin1(caption);
        c.widthTwips = twips;
        c.visible = shown;
        return c;
    };
    // stammBGR, bgr_aBGR, CODE1 and CODE2 are hidden columns: part of the grid's layout, but not
    // on view for the person.
    gridPatienten->setColumns({column("PNR", "PNr.", 2672), column("aufnahme", "ANr.", 1852), column("name", "Nachname", 6059),
                               column("vorname", "Vorname", 4683), column("gdat", "GebDat.", 2593),
                               column("stammBGR", "stammBGR", 3200, false), column("bgr_aBGR", "bgr_aBGR", 3200, false),
                               column("CODE1", "CODE1", 3200, false), column("CODE2", "CODE2", 3200, false),
                               column("geschlecht", "M/W", 1429)});
    // The stretch of 1 gives the grid all the height that the button row and the note leave over.
    v->addWidget(gridPatienten, 1);
    auto* buttons = new QHBoxLayout;
    pbErgeberf = bgrButton(picmain, QStringLiteral("pbErgeberf"), QStringLiteral("Blutgruppenergebnis erfassen"), true);
    QFont big = pbErgeberf->font();
    big.setPointSize(12);
    big.setBold(true);
    pbErgeberf->setFont(big);
    Cmd_Analyse_Retour = bgrButton(picmain, QStringLiteral("Cmd_Analyse_Retour"), QStringLiteral("Analyse zurückweisen"));
    pbCheckASTM = bgrButton(picmain, QStringLiteral("pbCheckASTM"), QStringLiteral("Prüfe ASTM-Daten"));
    pbReadFile = bgrButton(picmain, QStringLiteral("pbReadFile"), QStringLiteral("Orthodatei einlesen"));
    // Each caption whole in its polished font: the row never squeezes a button below its text, and
    // the view's toggle is as wide as the wider of the captions it takes.
    for (QPushButton* b : {pbErgeberf, Cmd_Analyse_Retour, pbReadFile}) {
        // Polishing applies the style and font before the size hint is asked for; otherwise the
        // width could be measured with a font the button does not end up with.
        b->ensurePolished();
        b->setMinimumWidth(b->sizeHint().width());
    }
    screens::roomForCaptions(pbCheckASTM, {"Prüfe ASTM-Daten", "Prüfe Automaten Daten", "Lade alle offenen BGR",
                                           "Lade alle offenen BG", "Lade alle offenen Rhesusformeln"});
    // The view's note on a line of its own across the window, its place kept while hidden.
    stHinweis = bgrLabel(picmain, "stHinweis", QStringLiteral("Achtung: Sie arbeiten zur Zeit mit einer Ortho-Datei!"));
    stHinweis->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    stHinweis->setWordWrap(true);
    // The ignored width keeps a long note from widening the window. It wraps instead, and the
    // fixed height below holds two lines.
    stHinweis->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    stHinweis->setFixedHeight(2 * stHinweis->fontMetrics().lineSpacing());
    stHinweis->setVisible(false);
    // This button is a child of the page but is put into no layout, so it takes no room in the
    // row.
    pbSetASTMLERG = bgrHiddenButton(picmain, "pbSetASTMLERG", QString());
    for (QWidget* w : std::initializer_list<QWidget*>{pbErgeberf, Cmd_Analyse_Retour, pbCheckASTM, pbReadFile}) buttons->addWidget(w);
    // A button coming or going never moves the others under the pointer.
    screens::keepPlaceWhenHidden({pbErgeberf, Cmd_Analyse_Retour, pbCheckASTM, pbReadFile, stHinweis});
    buttons->addStretch();
    v->addLayout(buttons);
    v->addWidget(stHinweis);
}

void frmBgranalyse::buildHeader()
{
    auto* g = new QGridLayout(picPatient);
    QLabel* l10 = bgrLabel(picPatient, "Label10", QStringLiteral("Blutgruppen - Ergebnis für:"), 13);
    QFont it = l10->font();
    it.setItalic(true);
    l10->setFont(it);
    g->addWidget(l10, 0, 0, 1, 2);
    g->addWidget(bgrLabel(picPatient, "Label32", QStringLiteral("Patient Nr.:"), 12), 1, 0);
    stPatNr = bgrLabel(picPatient, "stPatNr", QString(), 12);
    g->addWidget(stPatNr, 1, 1);
    g->addWidget(bgrLabel(picPatient, "Label33", QStringLiteral("Aufnahme Nr.:")), 2, 0);
    stAufNr = bgrLabel(picPatient, "stAufNr", QString());
    g->addWidget(stAufNr, 2, 1);
    stNachname = bgrLabel(picPatient, "stNachname", QString(), 24);
    g->addWidget(stNachname, 0, 2);
    stVorname = bgrLabel(picPatient, "stVorname", QString(), 18);
    g->addWidget(stVorname, 1, 2);
    g->addWidget(bgrLabel(picPatient, "Label41", QStringLiteral("Geburtsdatum:")), 3, 0);
    stGebDatum = bgrLabel(picPatient, "stGebDatum", QString());
    g->addWidget(stGebDatum, 3, 1);
    // L_erg and L_BGR_DISP lie in the same grid cell, rows 2 and 3 of column 2. One of them is to
    // be visible at a time; showDisplayForm switches from the first to the second.
    L_erg = bgrLabel(picPatient, "L_erg", QString(), 24);
    L_erg->setStyleSheet(QStringLiteral("color: red;"));
    // Left-aligned: the group stays where it stood when "Kell negativ" comes or goes behind it.
    L_erg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    g->addWidget(L_erg, 2, 2, 2, 1);
    L_BGR_DISP = bgrLabel(picPatient, "L_BGR_DISP", QString(), 24);
    L_BGR_DISP->setStyleSheet(QStringLiteral("color: red;"));
    L_BGR_DISP->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    L_BGR_DISP->setVisible(false);
    g->addWidget(L_BGR_DISP, 2, 2, 2, 1);
    // The result grows to "AB+CcD.ee    Kell positiv": its column has that room from the opening, so
    // the name above it never moves when the Kell part comes or goes.
    L_erg->setMinimumWidth(L_erg->fontMetrics().horizontalAdvance(QStringLiteral("AB+CcD.ee    Kell positiv")) + 8);
    pbStatInfo = bgrButton(picPatient, QStringLiteral("pbStatInfo"), QStringLiteral("&Stationsinformation"));
    g->addWidget(pbStatInfo, 0, 3);
    L_Eingabe = bgrLabel(picPatient, "L_Eingabe", QString(), 12);
    L_Eingabe->setStyleSheet(QStringLiteral("color: navy;"));
    // The column is given the width of "Zweiteingabe" from the start, so the header does not shift
    // when the text is set.
    L_Eingabe->setMinimumWidth(L_Eingabe->fontMetrics().horizontalAdvance(QStringLiteral("Zweiteingabe")) + 8);
    screens::keepPlaceWhenHidden({L_Eingabe});
    g->addWidget(L_Eingabe, 1, 3);
}

void frmBgranalyse::buildEntry()
{
    auto* top = new QHBoxLayout(picBlutgruppen);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 2);

    frDetail = bgrFrame(picBlutgruppen, "frDetail", QStringLiteral("Blutgruppe-Detailergebnis"));
    auto* fd = new QVBoxLayout(frDetail);
    SSTab1 = new QTabWidget(frDetail);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    const QString pages[2] = {QStringLiteral("ID"), QStringLiteral("RÖ")};
    // Page 0 is ID and page 1 is RÖ. The same index selects the three detail controls of a page in
    // the vlxKT arrays, so page order and array order must stay equal.
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("SSTab1_page_%1").arg(i));
        auto* h = new QHBoxLayout(page);
        vlxKT_BGErg[i] = new vlxBgrDetail(QStringLiteral("vlxKT_BGErg"), i, QStringLiteral("BGR"), page);
        vlxKT_SGPErg[i] = new vlxBgrDetail(QStringLiteral("vlxKT_SGPErg"), i, QStringLiteral("SGP"), page);
        vlxKT_RhErg[i] = new vlxBgrDetail(QStringLiteral("vlxKT_RhErg"), i, QString(), page);
        h->addWidget(vlxKT_BGErg[i]);
        h->addWidget(vlxKT_SGPErg[i]);
        h->addWidget(vlxKT_RhErg[i]);
        // Adding the first page already raises currentChanged. The handler is connected later, in
        // connectHandlers, so building the tabs does not run SSTab1_Click.
        SSTab1->addTab(page, pages[i]);
    }
    fd->addWidget(SSTab1);
    left->addWidget(frDetail, 1);

    auto* groups = new QHBoxLayout;
    frBlutgruppe = bgrFrame(picBlutgruppen, "frBlutgruppe", QStringLiteral("Blutgruppe"));
    auto* fb = new QHBoxLayout(frBlutgruppe);
    // The index -1 is given to controls that stand alone; the detail controls on the tab pages get
    // their page number instead.
    vlxBlutgruppePlus1 = new vlxBlutgruppePlus(QStringLiteral("vlxBlutgruppePlus1"), -1, frBlutgruppe);
    vlxRhplus1 = new vlxRhplus(QStringLiteral("vlxRhplus1"), -1, frBlutgruppe);
    chkRHPosNeg = new QCheckBox(QStringLiteral("Empf.  - / Spender +"), frBlutgruppe);
    chkRHPosNeg->setObjectName(QStringLiteral("chkRHPosNeg"));
    fb->addWidget(vlxBlutgruppePlus1);
    fb->addWidget(vlxRhplus1);
    fb->addWidget(chkRHPosNeg);
    groups->addWidget(frBlutgruppe);

    frRH = bgrFrame(picBlutgruppen, "frRH", QStringLiteral("Rh"));
    auto* fr = new QGridLayout(frRH);
    vlxRhC1 = new vlxRhC(QStringLiteral("vlxRhC1"), -1, frRH);
    vlxRhD_1_m1 = new vlxRhD_1_m(QStringLiteral("vlxRhD_1_m1"), -1, frRH);
    vlxRhE1 = new vlxRhE(QStringLiteral("vlxRhE1"), -1, frRH);
    lDWLang = bgrLabel(frRH, "lDWLang", QStringLiteral("Dw Langtext"));
    cmbDWLang = new QComboBox(frRH);
    cmbDWLang->setObjectName(QStringLiteral("cmbDWLang"));
    // The field is editable, so it can hold a text that is not in its list. Form_Load hides and
    // disables it together with its label.
    cmbDWLang->setEditable(true);
    fr->addWidget(vlxRhC1, 0, 0);
    fr->addWidget(vlxRhD_1_m1, 0, 1);
    fr->addWidget(vlxRhE1, 0, 2);
    fr->addWidget(lDWLang, 1, 0);
    fr->addWidget(cmbDWLang, 1, 1, 1, 2);
    groups->addWidget(frRH);
    vlxPosNegNT1 = new vlxPosNegNT(QStringLiteral("vlxPosNegNT1"), -1, picBlutgruppen);
    groups->addWidget(vlxPosNegNT1);
    left->addLayout(groups);

    FrAK = bgrFrame(picBlutgruppen, "FrAK", QStringLiteral("Antikörper"));
    auto* fa = new QVBoxLayout(FrAK);
    vlxPosNegNT2 = new vlxPosNegNT(QStringLiteral("vlxPosNegNT2"), -1, FrAK);
    vlxKT_Erg = new vlxKT_Detail(QStringLiteral("vlxKT_Erg"), -1, FrAK);
    pbAKErgebnis = bgrButton(FrAK, QStringLiteral("pbAKErgebnis"), QStringLiteral("AK-Ergebnis"));
    fa->addWidget(vlxPosNegNT2);
    fa->addWidget(vlxKT_Erg);
    fa->addWidget(pbAKErgebnis);
    right->addWidget(FrAK);

    // This control holds the Rh formula readings that setRhFormulaReading and rhFormulaReading
    // pass through. It starts hidden and can be filled all the same.
    vlxBgrDetail1 = new vlxBgrDetail(QStringLiteral("vlxBgrDetail1"), -1, QString(), picBlutgruppen);
    vlxBgrDetail1->setVisible(false);
    right->addWidget(vlxBgrDetail1);

    frAnmerkung = bgrFrame(picBlutgruppen, "frAnmerkung", QStringLiteral("Anmerkung"));
    auto* fm = new QGridLayout(frAnmerkung);
    efAnmerkung = new QLineEdit(frAnmerkung);
    efAnmerkung->setObjectName(QStringLiteral("efAnmerkung"));
    efAnmerkung->setToolTip(QStringLiteral("Für diese Anmerkung müssen Sie mindestens 5 Zeichen eingeben!"));
    TInt = new QLineEdit(frAnmerkung);
    TInt->setObjectName(QStringLiteral("TInt"));
    fm->addWidget(efAnmerkung, 0, 0, 1, 2);
    fm->addWidget(bgrLabel(frAnmerkung, "Label1", QStringLiteral("Interne Anmerkung:")), 1, 0);
    fm->addWidget(TInt, 1, 1);
    left->addWidget(frAnmerkung);

    auto* actions = new QHBoxLayout;
    pbWeiter = bgrButton(picBlutgruppen, QStringLiteral("pbWeiter"), QStringLiteral("&Weiter"), true);
    pbBGRAbbrechen = bgrButton(picBlutgruppen, QStringLiteral("pbBGRAbbrechen"), QStringLiteral("Ab&brechen"));
    // Element 1 belongs to the entry page and element 0 to the findings page. Form_Load hides both
    // unless BEFUND_LINDGAU is 1.
    pbshowKorvadoc[1] = bgrButton(picBlutgruppen, QStringLiteral("pbshowKorvadoc_1"), QStringLiteral("Anzeige Daten Korvadoc"));
    pbCheckRhFo = bgrHiddenButton(picBlutgruppen, "pbCheckRhFo", QStringLiteral("Rh-Formel bestätigen"));
    pbASTMBGRClick = bgrHiddenButton(picBlutgruppen, "pbASTMBGRClick", QStringLiteral("Click ASTMBGR"));
    pbClick = bgrHiddenButton(picBlutgruppen, "pbClick", QStringLiteral("Click nach ASTM-Load"));
    LStatus = bgrLabel(picBlutgruppen, "LStatus", QString());
    LStatus->setVisible(false);
    // pbCheckRhFo and LStatus get a place although they start hidden, so they can appear in the
    // row later. pbASTMBGRClick and pbClick are left out of the layout.
    for (QWidget* w : std::initializer_list<QWidget*>{pbWeiter, pbBGRAbbrechen, pbshowKorvadoc[1], pbCheckRhFo, LStatus})
        actions->addWidget(w);
    actions->addStretch();
    right->addStretch();
    right->addLayout(actions);
}

void frmBgranalyse::buildFindings()
{
    auto* v = new QVBoxLayout(picBefund);
    v->addWidget(bgrLabel(picBefund, "Label38", QStringLiteral("Befundtext"), 12));
    auto* picBefTexte = new QWidget(picBefund);
    picBefTexte->setObjectName(QStringLiteral("picBefTexte"));
    auto* g = new QGridLayout(picBefTexte);
    // Each check box stands beside two label lines: box i sits in row 2 * i and goes with labels 2
    // * i and 2 * i + 1. The second box is therefore in row 2, beside labels 2 and 3.
    for (int i = 0; i < 3; ++i) {
        Check[i] = new QCheckBox(picBefTexte);
        Check[i]->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        g->addWidget(Check[i], i * 2, 0);
    }
    for (int i = 0; i < 6; ++i) {
        LBeftext[i] = bgrLabel(picBefTexte, "LBeftext", QString(), 0, false);
        LBeftext[i]->setObjectName(QStringLiteral("LBeftext_%1").arg(i));
        g->addWidget(LBeftext[i], i, 1);
    }
    for (int i = 0; i < 3; ++i) captionBeside(Check[i], {LBeftext[2 * i], LBeftext[2 * i + 1]});
    g->setColumnStretch(1, 1);
    efBefundtxt = new QPlainTextEdit(picBefTexte);
    efBefundtxt->setObjectName(QStringLiteral("efBefundtxt"));
    // With the scroll bar always there, the width for the text stays the same and lines do not
    // wrap anew when the text outgrows the box.
    efBefundtxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Row 6 is the first one below the six label rows 0 to 5; a further label would need this row
    // moved.
    g->addWidget(efBefundtxt, 6, 0, 1, 2);
    v->addWidget(picBefTexte, 1);
    auto* h = new QHBoxLayout;
    pbBefWeiter = bgrButton(picBefund, QStringLiteral("pbBefWeiter"), QStringLiteral("Weiter"), true);
    pbBefAbbrechen = bgrButton(picBefund, QStringLiteral("pbBefAbbrechen"), QStringLiteral("Abbrechen"));
    pbshowKorvadoc[0] = bgrButton(picBefund, QStringLiteral("pbshowKorvadoc_0"), QStringLiteral("Anzeige Daten Korvadoc"));
    LStatusp11 = bgrLabel(picBefund, "LStatusp11", QString());
    LStatusp11->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{pbBefWeiter, pbBefAbbrechen, pbshowKorvadoc[0], LStatusp11}) h->addWidget(w);
    h->addStretch();
    v->addLayout(h);
}

void frmBgranalyse::connectHandlers()
{
    // The helper runs each handler through guarded under its procedure name and drops the signal's
    // arguments. The body is captured by value, because the std::function passed in is gone once
    // connectHandlers returns.
    const auto on = [this](auto* sender, auto signal, const char* procedure, std::function<void()> body) {
        connect(sender, signal, this, [procedure, body] { guarded("frmBgranalyse", procedure, body); });
    };
    on(timers_[0], &QTimer::timeout, "Timer1_Timer", [this] { Timer1_Timer(); });
    on(timers_[1], &QTimer::timeout, "Timer2_Timer", [this] { Timer2_Timer(); });
    on(timers_[2], &QTimer::timeout, "Timer3_Timer", [this] { Timer3_Timer(); });
    on(timers_[3], &QTimer::timeout, "Timer4_Timer", [this] { Timer4_Timer(); });
    on(timers_[4], &QTimer::timeout, "Timer5_Timer", [this] { Timer5_Timer(); });
    on(gridPatienten, &DataGrid::clicked, "gridPatienten_Click", [this] { gridPatienten_Click(); });
    on(gridPatienten, &DataGrid::doubleClicked, "gridPatienten_DblClick", [this] { gridPatienten_DblClick(); });
    // This signal is connected by hand because its handler needs the column number, which the
    // helper would drop.
    connect(gridPatienten, &DataGrid::headClicked, this,
            [this](int c) { guarded("frmBgranalyse", "gridPatienten_HeadClick", [this, c] { gridPatienten_HeadClick(c); }); });
    on(pbErgeberf, &QPushButton::clicked, "pbErgeberf_Click", [this] { pbErgeberf_Click(); });
    on(pbBGRAbbrechen, &QPushButton::clicked, "pbBGRAbbrechen_click", [this] { pbBGRAbbrechen_click(); });
    on(pbBefAbbrechen, &QPushButton::clicked, "pbBefAbbrechen_Click", [this] { pbBefAbbrechen_Click(); });
    // The page change also comes when code sets the page.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) {
        // currentChanged reports just the new page, so the old one is remembered in lastPage_. It
        // is updated before the handler runs, so a further page change from inside the handler
        // sees the right previous page.
        const int previous = lastPage_;
        lastPage_ = SSTab1->currentIndex();
        guarded("frmBgranalyse", "SSTab1_Click", [this, previous] { SSTab1_Click(previous); });
    });
    on(vlxBlutgruppePlus1, &vlxEntryBase::clicked, "vlxBlutgruppeplus1_Click", [this] { vlxBlutgruppeplus1_Click(); });
    on(vlxRhplus1, &vlxEntryBase::clicked, "vlxRhplus1_Click", [this] { vlxRhplus1_Click(); });
    on(vlxPosNegNT1, &vlxEntryBase::clicked, "vlxPosNegNT1_Click", [this] { vlxPosNegNT1_Click(); });
    on(vlxPosNegNT2, &vlxEntryBase::clicked, "vlxPosNegNT2_Click", [this] { vlxPosNegNT2_Click(); });
    on(vlxKT_Erg, &vlxEntryBase::clicked, "vlxKT_Erg_Click", [this] { vlxKT_Erg_Click(); });
    on(pbCheckASTM, &QPushButton::clicked, "pbCheckASTM_Click", [this] { pbCheckASTM_Click(); });
    on(pbReadFile, &QPushButton::clicked, "pbReadFile_Click", [this] { pbReadFile_Click(); });
    on(pbCheckRhFo, &QPushButton::clicked, "pbCheckRhFo_Click", [this] { pbCheckRhFo_Click(); });
    on(pbClick, &QPushButton::clicked, "pbClick_Click", [this] { pbClick_Click(); });
    on(pbSetASTMLERG, &QPushButton::clicked, "pbSetASTMLERG_Click", [this] { pbSetASTMLERG_Click(); });
    on(pbASTMBGRClick, &QPushButton::clicked, "pbASTMBGRClick_Click", [this] { pbASTMBGRClick_Click(); });
    // Each change of the findings text is checked against the limit, whether typed, pasted or set
    // by code.
    on(efBefundtxt, &QPlainTextEdit::textChanged, "efBefundtxt_Change", [this] { limitFindingsText(); });
    connectEntryHandlers();

    on(pbWeiter, &QPushButton::clicked, "pbWeiter_Click", [this] { pbWeiter_Click(); });
    on(pbBefWeiter, &QPushButton::clicked, "pbBefWeiter_Click", [this] { pbBefWeiter_Click(); });
    connectSideCommands();
}

void frmBgranalyse::limitFindingsText()
{
    // A plain-text box has no maximum length of its own.
    const QString t = efBefundtxt->toPlainText();
    // setPlainText raises textChanged and so comes back here once more; the text then fits and
    // nothing further happens. The limit itself is read in Form_Activate.
    if (t.size() > anm1MaxLen_) efBefundtxt->setPlainText(t.left(anm1MaxLen_));
}

// Takes the number in the timer's name, 1 to 5, and turns it into the array index 0 to 4.
QTimer* frmBgranalyse::timer(int n) const { return timers_.at(static_cast<size_t>(n - 1)); }

// ---- lifecycle -------------------------------------------------------------------------------

void frmBgranalyse::Form_Load()
{
    Proc p("[frmBgranalyse] Private Sub Form_Load()");
    p(1, [&] {
        // No timer left running may start a load while the controls are still being set up; the
        // one that is wanted is started in step 4.
        for (QTimer* t : timers_) t->stop();
        const bool posNeg = settings::integer("RHPOSNEG") != 0;
        chkRHPosNeg->setEnabled(posNeg);
        chkRHPosNeg->setVisible(posNeg);
        if (posNeg) chkRHPosNeg->setChecked(false);
    });
    p(2, [&] {
        if (settings::integer("DWLANG") == 1) {
            // bgrPx(3825) is 318 pixels as a minimum, which makes room for the Dw long text.
            // Without that setting the frame is held to at most bgrPx(2050), 170 pixels.
            frRH->setMinimumWidth(bgrPx(3825));
        } else {
            frRH->setMaximumWidth(bgrPx(2050));
        }
        // The long text starts hidden and disabled under either setting.
        lDWLang->setVisible(false);
        cmbDWLang->setVisible(false);
        cmbDWLang->setEnabled(false);
    });
    p(3, [&] {
        if (settings::integer("BEFUND_LINDGAU") != 1)
            for (QPushButton* b : pbshowKorvadoc) {
                b->setEnabled(false);
                b->setVisible(false);
            }
    });
    // One of the two list loads is chosen: Timer5 when gRhFormulaMode is -1, Timer4 otherwise. It
    // runs when control returns to the event loop or at the next DoEvents, not inside this step.
    p(4, [&] { timer(gRhFormulaMode == -1 ? 5 : 4)->start(); });
    p(5, [&] { leaveAstmView(); });
    p(6, [&] { Module2::ResetHourglass(this); });
}

void frmBgranalyse::Form_Activate()
{
    Proc p("[frmBgranalyse] Private Sub Form_Activate()");
    p(1, [&] {
        if (auto* sub = parentWidget()) sub->move(0, 0);
    });
    p(2, [&] {
        // The limit is read again at each activation, so a changed setting takes effect without
        // reopening the window. limitFindingsText then shortens a findings text that is already
        // too long.
        anm1MaxLen_ = settings::integer("ANM1_MAX_LEN");
        efAnmerkung->setMaxLength(anm1MaxLen_);
        TInt->setMaxLength(anm1MaxLen_);
        limitFindingsText();
    });
    // The ASTM view is left whole: no forced setting stays on for the normal list or other screens.
    p(3, [&] { leaveAstmView(); });
    p(4, [&] {
        // The new connection is opened before the old one is given up, so dbBgr is replaced only
        // once open has returned. keepBgr_ is released before the old connection closes and set up
        // again on the new one.
        db::Database fresh = db::Database::open(gDbArt, gDbName, gDbConnect);
        keepBgr_.reset();
        if (dbBgr.isSet() && dbBgr.isOpen()) dbBgr.close();
        dbBgr = std::move(fresh);
        keepBgr_.emplace(dbBgr);
    });
    // The counter is noted before the events are processed. If it stood at 0 and a pending load
    // raises it to 1 during step 5, listJustRead_ becomes true; with no load in between, it
    // becomes false.
    const int loadsBefore = listLoads_;
    p(5, [&] { platform::DoEvents(); });
    // A load already started (at an opening, Form_Load's) ran in those events on this activation's
    // connection: the load started next shows the list it read rather than reading it again.
    listJustRead_ = listLoads_ != loadsBefore;
    p(6, [&] { timer(gRhFormulaMode == -1 ? 5 : 4)->start(); });
    p(7, [&] {
        // This reads through dbBgr and therefore comes after step 4 has set up the connection.
        if (settings::integer("DWLANG") == 1) LoadDWLang(dbBgr);
    });
    p(8, [&] {
        if (settings::integer("DW4POS") == 1) vlxRhD_1_m1->setDw4Pos(1);
    });
    // A pending Timer1 is dropped, so the list is not put on show before the load started in step
    // 6 has had its turn.
    p(9, [&] { timer(1)->stop(); });
}

void frmBgranalyse::Form_Opened()
{
    // Form_Load comes first: it puts controls and timers in their starting state, on which
    // Form_Activate builds.
    Form_Load();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (QMdiArea* mdi = sub->mdiArea())
            connect(mdi, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* w) {
                // The area sends this signal for every window that becomes active, and with a null
                // pointer when none is, so it is compared with this one. The closing_ test keeps a
                // late activation from opening the database again while the window goes away.
                if (w == sub && !closing_) guarded("frmBgranalyse", "Form_Activate", [this] { Form_Activate(); });
            });
    // The opening itself is served by this direct call. It is also the one activation a window
    // gets when it does not stand in an MDI area.
    Form_Activate();
}

void frmBgranalyse::Form_Unloaded()
{
    Proc p("[frmBgranalyse] Private Sub Form_Unload(Cancel As Integer)");
    p(1, [&] {
        // The menu entry for the blood group screen is restored here, and the Rhesus one as well
        // where RHFORMEL is 1.
        menus::restore(QStringLiteral("BGR"));
        if (settings::integer("RHFORMEL") == 1) menus::restore(QStringLiteral("rhesus"));
    });
}

void frmBgranalyse::closeEvent(QCloseEvent* event)
{
    // closing_ lets the clean-up run once even if a second close event arrives, and it also
    // switches off the activation handler from Form_Opened.
    if (!closing_) {
        closing_ = true;
        // The timers are stopped before the connection closes, so no load can start on a closed
        // database.
        for (QTimer* t : timers_) t->stop();
        Proc p("[frmBgranalyse] Private Sub Form_Unload(Cancel As Integer)");
        p(2, [&] {
            keepBgr_.reset();
            if (dbBgr.isSet() && dbBgr.isOpen()) dbBgr.close();
            else platform::DoEvents();
        });
        // The screen is taken out of the registry now, not only when the object is destroyed,
        // which may happen later. The comparison leaves another registered window alone.
        if (bgrAnalysisScreen() == this) setBgrAnalysisScreen(nullptr);
    }
    QWidget::closeEvent(event);
}

// ---- timers ----------------------------------------------------------------------------------

void frmBgranalyse::Timer1_Timer()
{
    Proc p("[frmBgranalyse] Private Sub Timer1_Timer()");
    p(1, [&] { timer(1)->stop(); });
    p(2, [&] {
        // The three other pages are hidden before the list is shown, so whatever page was open,
        // the window returns to the list.
        picBlutgruppen->setVisible(false);
        picPatient->setVisible(false);
        picBefund->setVisible(false);
        showList();
    });
    // The list shows only now: the window grows to its columns.
    p(3, [&] { screens::fitToContent(this); });
}

void frmBgranalyse::Timer2_Timer()
{
    Proc p("[frmBgranalyse] Private Sub Timer2_Timer()");
    p(1, [&] { timer(2)->stop(); });
    p(2, [&] {
        // iDetailTab is a shared member that clearDetailResults also uses as its loop counter, so
        // it is set from the tab again before it serves as an index.
        iDetailTab = SSTab1->currentIndex();
        for (vlxBgrDetail* d : {vlxKT_BGErg[iDetailTab], vlxKT_SGPErg[iDetailTab], vlxKT_RhErg[iDetailTab]}) {
            // Hiding and showing again makes each detail control of the current page draw itself
            // anew.
            d->setVisible(false);
            d->setVisible(true);
        }
    });
    p(3, [&] {
        // This must follow step 2, which has just made all three controls of the page visible.
        // Index 1 is the RÖ page, index 0 the ID page.
        if (settings::integer("DONT_VISIBLE_SGP_DETAIL_ROE") == 1) vlxKT_SGPErg[1]->setVisible(false);
        if (settings::integer("DONT_VISIBLE_SGP_DETAIL_ID") == 1) vlxKT_SGPErg[0]->setVisible(false);
        if (settings::integer("RHERG_VISIBLE") == 0) {
            vlxKT_RhErg[1]->setVisible(false);
            vlxKT_RhErg[0]->setVisible(false);
        }
    });
    p(4, [&] { platform::DoEvents(); });
}

void frmBgranalyse::Timer3_Timer()
{
    Proc p("[frmBgranalyse] Private Sub Timer3_Timer()");
    p(1, [&] { timer(3)->stop(); });
    // The redraw the list once needed: the list as it stands, shown again in its final form.
    p(2, [&] { showList(); });
}

// The list page in its final form: the grid, empty or not, with the result button (disabled
// without rows) and the rejection only where there is something to reject.
void frmBgranalyse::showList()
{
    // An empty list disables both buttons. With rows present their enabled state is left as it is,
    // so showing the list does not enable anything by itself.
    const bool rows = gridPatienten->rowCount() > 0;
    picmain->setVisible(true);
    gridPatienten->setVisibleFlag(true);
    gridPatienten->raise();
    pbErgeberf->setVisible(true);
    if (!rows) {
        pbErgeberf->setEnabled(false);
        Cmd_Analyse_Retour->setEnabled(false);
    }
    // The button keeps its place in the row while hidden, as arranged in buildList, so the others
    // do not move.
    Cmd_Analyse_Retour->setVisible(rows);
}

// ---- tabs ------------------------------------------------------------------------------------

void frmBgranalyse::setPage(int page)
{
    // A change of page runs the page change (currentChanged).
    SSTab1->setCurrentIndex(page);
}

// Picks the detail page to start on from the settings and the request at hand. A page that really
// changes runs SSTab1_Click, which clears readings and results, so this belongs before readings
// are filled in.
void frmBgranalyse::set_reiter()
{
    Proc p("[frmBgranalyse] Public Sub set_reiter()");
    // isHidden asks whether the frame itself was hidden, as showAnaRhFormel does, and not whether
    // it can be seen now. The page around it may therefore still be covered or hidden.
    if (frDetail->isHidden()) return;
    p(1, [&] { timer(2)->start(); });
    p(2, [&] {
        // When iCode1 is not 0 and ALWAYS_ROE is 0, the branches for DETAIL_FIRST and the default
        // go on from their first page to the other one.
        const bool secondMayChange = iCode1 != 0 && settings::integer("ALWAYS_ROE") == 0;
        if (settings::text(QStringLiteral("DETAIL_FIRST")).toUpper() == QLatin1String("ROE")) {
            // With DETAIL_FIRST set to ROE and iCode1 at 0 the tab stays on page 1; with iCode1 at
            // 2 and ALWAYS_ROE at 0 it ends on page 0.
            setPage(1);
            if (secondMayChange) setPage(0);
            platform::DoEvents();
            return;
        }
        const QString auf = trim(stAufNr->text());
        // The RÖ page is taken here when the control setting names ROE, exactly one entry is
        // configured and the admission number is not "0001".
        if (settings::text(QStringLiteral("BGR_KONTROLLE_ID_ROE")) == QLatin1String("ROE") &&
            settings::integer("BGR_KONTROLLE_ANZ_EINGABEN") == 1 && auf != QLatin1String("0001")) {
            setPage(1);
            platform::DoEvents();
        } else if (auf == QLatin1String("0001") && settings::integer("REITER_SET_NACH_VORUNTERSUCHUNG") == 1) {
            setPage(0);
            // The page opposite to sDetailBestimmung is chosen: "ID" leads to page 1, RÖ, and
            // "ROE" to page 0, ID. Any other value stays on page 0.
            if (sDetailBestimmung == QLatin1String("ID")) setPage(1);
            else if (sDetailBestimmung == QLatin1String("ROE")) setPage(0);
        } else {
            // This mirrors the DETAIL_FIRST branch: ID first, then RÖ when the second page may be
            // taken. Setting a page that is already current raises no signal and clears nothing.
            setPage(0);
            if (secondMayChange) setPage(1);
            platform::DoEvents();
        }
    });
}

void frmBgranalyse::clearDetailResults(bool processEvents)
{
    // The member iDetailTab is the counter here and stands at 2 after the loop, one past the last
    // page. Timer2_Timer sets it from the tab again before using it.
    for (iDetailTab = 0; iDetailTab <= 1; ++iDetailTab) {
        vlxKT_BGErg[iDetailTab]->clearCells();
        vlxKT_SGPErg[iDetailTab]->clearCells();
        vlxKT_RhErg[iDetailTab]->clearCells();
        // The result is set to two spaces and not to an empty string; code that tests it for a
        // value has to trim it.
        vlxKT_BGErg[iDetailTab]->setResult(QStringLiteral("  "));
        vlxKT_SGPErg[iDetailTab]->setResult(QStringLiteral("  "));
        vlxKT_RhErg[iDetailTab]->setResult(QStringLiteral("  "));
        if (processEvents) platform::DoEvents();
    }
}

void frmBgranalyse::SSTab1_Click(int PreviousTab)
{
    Proc p("[frmBgranalyse] Private Sub SSTab1_Click(PreviousTab As Integer)", {{"PreviousTab", PreviousTab}});
    // The redraw is merely requested here. It runs at the earliest when step 5 processes events,
    // by which time the old page's values have been cleared.
    p(1, [&] { timer(2)->start(); });
    // No events are processed between the pages, so nothing else can run while only one of them is
    // cleared.
    p(2, [&] { clearDetailResults(false); });
    p(3, [&] {
        vlxBlutgruppePlus1->clear();
        vlxRhplus1->clear();
    });
    // The composed result goes together with the readings and the group and Rh entries it was
    // based on, so no result of the previous page stays in sight.
    p(4, [&] { L_erg->setText(QString()); });
    p(5, [&] { platform::DoEvents(); });
}

// ---- cancel ----------------------------------------------------------------------------------

void frmBgranalyse::pbBefAbbrechen_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbBefAbbrechen_Click()");
    p(1, [&] {
        // The list page is shown before the others are hidden, and the entries are reset only
        // after that, out of the person's sight.
        picmain->setVisible(true);
        picPatient->setVisible(false);
        picBlutgruppen->setVisible(false);
        picBefund->setVisible(false);
    });
    p(2, [&] { all_reset(); });
}

void frmBgranalyse::pbBGRAbbrechen_click()
{
    Proc p("[frmBgranalyse] Private Sub pbBGRAbbrechen_click()");
    // Both cancel buttons take the same path, so the window returns to the list in the same state
    // from either page.
    p(1, [&] { pbBefAbbrechen_Click(); });
}

// ---- the interface ---------------------------------------------------------------------------

QString frmBgranalyse::resultText() const { return L_erg->text(); }

void frmBgranalyse::showDisplayForm(const QString& caption)
{
    // L_erg is only hidden and keeps its text, so resultText still returns the result itself and
    // not the caption shown in its place.
    L_erg->setVisible(false);
    L_BGR_DISP->setText(caption);
    L_BGR_DISP->setVisible(true);
}

// The sample is returned by value: changing it has no effect on the screen until it is handed back
// through setAstmSample.
IBgrAnalysisScreen::AstmSample frmBgranalyse::astmSample(AstmSet set) const { return astm.at(static_cast<size_t>(set)); }
void frmBgranalyse::setAstmSample(AstmSet set, const AstmSample& sample) { astm.at(static_cast<size_t>(set)) = sample; }
// Each of these functions puts one set back to a default sample and leaves the other four as they
// are.
void frmBgranalyse::ClearASTMVAR() { astm[size_t(AstmSet::Bgr)] = {}; }
void frmBgranalyse::ClearASTMVARRHFO() { astm[size_t(AstmSet::Rhfo)] = {}; }
void frmBgranalyse::ClearASTMABD() { astm[size_t(AstmSet::Abd)] = {}; }
void frmBgranalyse::ClearASTMAB0() { astm[size_t(AstmSet::Ab0)] = {}; }
void frmBgranalyse::ClearASTMSGP() { astm[size_t(AstmSet::Sgp)] = {}; }

void frmBgranalyse::setAboGroup(const QString& group) { vlxBlutgruppePlus1->setText(group); }
void frmBgranalyse::setRhSign(const QString& sign) { vlxRhplus1->setText(sign); }
void frmBgranalyse::setRhC(const QString& pair) { vlxRhC1->setText(pair); }
void frmBgranalyse::setRhD(const QString& part) { vlxRhD_1_m1->setText(part); }
void frmBgranalyse::setRhE(const QString& pair) { vlxRhE1->setText(pair); }
void frmBgranalyse::setKell(const QString& text) { vlxPosNegNT1->setText(text); }
void frmBgranalyse::setScreening(const QString& text)
{
    vlxPosNegNT2->setText(text);
    // The mark is cleared with each value set through this function, so it cannot stay on from an
    // earlier screening result.
    aksFromGrid_ = false;
}
QString frmBgranalyse::screening() const { return vlxPosNegNT2->text(); }

// Finds the control for a kind of row and a page, 0 for ID and 1 for RÖ. Any other element gives
// nullptr, which the callers test, so a wrong page number changes nothing.
vlxBgrDetail* frmBgranalyse::detailRow(DetailRow row, int element) const
{
    const auto& rows = row == DetailRow::Abo ? vlxKT_BGErg : row == DetailRow::Sgp ? vlxKT_SGPErg : vlxKT_RhErg;
    return element == 0 || element == 1 ? rows[static_cast<size_t>(element)] : nullptr;
}

void frmBgranalyse::setDetailReading(DetailRow row, int element, int cell, const QString& reading)
{
    // The page number is checked through detailRow; the cell number goes to the control as it is.
    if (vlxBgrDetail* d = detailRow(row, element)) d->setCellValue(cell, reading);
}

QString frmBgranalyse::detailReading(DetailRow row, int element, int cell) const
{
    const vlxBgrDetail* d = detailRow(row, element);
    // An element without a control reads as an empty string, so callers cannot tell it from an
    // empty cell.
    return d ? d->cellValue(cell) : QString();
}

void frmBgranalyse::setSgpResult(int element, const QString& result)
{
    if (vlxBgrDetail* d = detailRow(DetailRow::Sgp, element)) d->setResult(result);
}

void frmBgranalyse::setScreeningReading(int cell, const QString& reading) { vlxKT_Erg->setCellText(cell, reading); }
QString frmBgranalyse::screeningReading(int cell) const { return vlxKT_Erg->cellText(cell); }
void frmBgranalyse::setRhFormulaReading(int cell, const QString& reading) { vlxBgrDetail1->setCellValue(cell, reading); }
QString frmBgranalyse::rhFormulaReading(int cell) const { return vlxBgrDetail1->cellValue(cell); }
// A real change of page clears the readings, the group, the Rh sign and the result text through
// SSTab1_Click. Callers therefore set the page first and fill in the values afterwards.
void frmBgranalyse::setDetailPage(int page) { setPage(page); }
int frmBgranalyse::detailPage() const { return SSTab1->currentIndex(); }
void frmBgranalyse::setResultText(const QString& text) { L_erg->setText(text); }
void frmBgranalyse::setAntibodyFrameVisible(bool on) { FrAK->setVisible(on); }
// isHidden reports the frame's own state, so the answer is also right while the page around it is
// not on show.
bool frmBgranalyse::antibodyFrameVisible() const { return !FrAK->isHidden(); }

// Prepares the entry page for an Rh formula alone: antibody and detail frames go, the stored group
// and sign are filled in from sbgr, and the D part is preset. The steps build on each other, so
// their order matters.
void frmBgranalyse::showAnaRhFormel(const QString& sbgr)
{
    Proc p("[mod_rhformel] Public Sub ShowAnaRhFormel(sbgr As String)", {{"sbgr", sbgr}});
    p(1, [&] {
        pbCheckRhFo->setEnabled(false);
        pbCheckRhFo->setVisible(false);
        FrAK->setEnabled(false);
        FrAK->setVisible(false);
        // The blood group frame is opened for the time its two controls are filled in step 5; step
        // 7 disables and hides it again.
        frBlutgruppe->setEnabled(true);
        frBlutgruppe->setVisible(true);
        frDetail->setEnabled(false);
        frDetail->setVisible(false);
    });
    p(2, [&] {
        vlxPosNegNT1->setActive(true);
        vlxPosNegNT1->setVisible(true);
    });
    p(3, [&] {
        pbBGRAbbrechen->setEnabled(true);
        pbWeiter->setEnabled(true);
    });
    QString abo, sign;
    p(4, [&] {
        // sbgr has fixed places: two characters for the group, padded with a space if it has one
        // letter, then the sign. "A +" gives "A" and "+", "AB-" gives "AB" and "-".
        const QString t = vb::rtrim(sbgr);
        if (t.size() >= 2) abo = vb::rtrim(sbgr.left(2));
        if (t.size() >= 3) sign = sbgr.mid(2, 1);
    });
    p(5, [&] {
        if (!trim(abo).isEmpty()) vlxBlutgruppePlus1->setText(abo);
        if (!trim(sign).isEmpty()) vlxRhplus1->setText(sign);
        // The hidden Rh control raises no Click for the stored sign, and the D part preset below keeps
        // the Rh-formula completion from running the Rh entry: the sign is the result's Rh part here,
        // or every formula entry would compose a text without it and empty the label.
        if (!trim(sign).isEmpty()) sRhEingabe = sRhErg = sign;
    });
    p(6, [&] {
        // "+" presets "D." and "-" presets "dd"; without a known sign the D part is left empty for
        // entry.
        vlxRhD_1_m1->presetFromRh(sign == QLatin1String("+") ? QStringLiteral("D.")
                                  : sign == QLatin1String("-") ? QStringLiteral("dd")
                                                               : QString());
    });
    p(7, [&] {
        frBlutgruppe->setEnabled(false);
        frBlutgruppe->setVisible(false);
    });
    // The label is written after the presets, so any text they may have caused there is replaced
    // by the stored result.
    p(8, [&] { L_erg->setText(sbgr); });
    p(9, [&] {
        if (settings::integer("DISPLAY_BLUTGRUPPE") == 1) Module6::Display_Blutgruppe();
    });
    p(10, [&] {
        // With ASTM at 3 the label is emptied again and the button for confirming the Rh formula
        // appears. This has to come after step 1, which hid that button, and after step 8, which
        // filled the label.
        if (settings::integer("ASTM") == 3) {
            L_erg->setText(QString());
            pbCheckRhFo->setEnabled(true);
            pbCheckRhFo->setVisible(true);
        }
    });
    p(11, [&] { platform::DoEvents(); });
}
