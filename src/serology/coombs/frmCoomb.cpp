// frmCoomb: the window with its two pages, the test modes and their set-up, the work list with the
// analyser view, opening the selected requests, the archive display and closing.
#include "serology/coombs/frmCoomb.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_extratests.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/SqlDialect.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "platform/Platform.h"
#include "serology/ReactionEntry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

const QString kCoombCaption = QStringLiteral("Coombs");

QLabel* coombLabel(QWidget* parent, const QString& name, const QString& text, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QPushButton* coombButton(QWidget* parent, const char* name, const QString& text, bool green = false)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (green) hemora::screens::greenButton(b);
    return b;
}

serology::ClickEntryBox* coombBox(QWidget* parent, const char* array, int index)
{
    auto* b = new serology::ClickEntryBox(QStringLiteral("%1_%2").arg(QString::fromLatin1(array)).arg(index), parent);
    // Four characters hold the longest reading of the click cycle, "++++".
    b->setMaxLength(4);
    b->setCursor(Qt::UpArrowCursor);
    b->setAlignment(Qt::AlignCenter);
    b->setFixedWidth(54);
    return b;
}

QGroupBox* coombFrame(QWidget* parent, const char* name, const QString& caption)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setAutoFillBackground(true);  // a frame in front covers the ones behind it
    return g;
}

}  // namespace

// Builds the work list only. The entry page is costlier and is left to buildEntryPage, which
// entryFace_ runs when the page is first needed; Form_Load and setUpMode therefore hand their
// changes to that page over as queued steps.
frmCoomb::frmCoomb(QWidget* parent) : QWidget(parent)
{
    // What the opening and the modes do to the entry page waits for it, in their order.
    entryFace_.buildWith([this] { buildEntryPage(); });
    setObjectName(QStringLiteral("frmCoomb"));
    setWindowTitle(kCoombCaption);
    resize(960, 680);
    auto* outer = new QVBoxLayout(this);
    // This invisible label holds the key of the test mode. setTestMode writes it, setUpMode
    // chooses the layout by it, and Timer1_Timer derives the view and the request table from it.
    LTabelle = coombLabel(this, QStringLiteral("LTabelle"), QString());
    LTabelle->setVisible(false);
    // Each start of this timer means one complete fill of the list. Form_Load starts it for the
    // opening and pbCheckASTM_Click for a change of view. While it is active, setTestMode knows
    // that a fill is still to come.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The list fills at the next turn of the event loop, once the window stands painted: a
    // person waits for no pause of ours, and an extra test the site does not configure reports its
    // unknown table only from the fill. One tick: the handler stops it.
    Timer1->setSingleShot(true);
    Timer1->setInterval(0);

    // ---- work-list page
    Frame2 = new QWidget(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* listLayout = new QVBoxLayout(Frame2);
    SSDataGrid1 = new DataGrid(QStringLiteral("SSDataGrid1"), Frame2);
    SSDataGrid1->setMultiSelect(true);
    const auto column = [](const char* name, const char* caption, int twips) {
        GridColumn c;
        c.name = QString::fromLatin1(name);
        c.caption = QString::fromUtf8(caption);
        c.widthTwips = twips;
        return c;
    };
    // The sequence of these columns must stay the same as that of the columns array in
    // Timer1_Timer, because the rows are added as plain cell lists without column names.
    SSDataGrid1->setColumns({column("Pnr", "Pnr", 1300), column("AUFNAHME", "Aufnahme", 1000), column("Name", "Name", 2200),
                             column("vorname", "Vorname", 2000), column("gebdat", "Geb.Dat.", 1300), column("BGR", "BGr.", 1700),
                             column("GESCHLECHT", "Geschl.", 900)});
    listLayout->addWidget(SSDataGrid1, 1);
    stHinweis = coombLabel(Frame2, QStringLiteral("stHinweis"), QString(), true);
    // Red in its palette: the same picture as a style sheet's colour, without polishing the label
    // through the style-sheet style at each opening.
    QPalette red = stHinweis->palette();
    // The colour is set for all three groups, so the warning stays red when the window loses the
    // focus or the label is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) red.setColor(g, QPalette::WindowText, Qt::red);
    stHinweis->setPalette(red);
    listLayout->addWidget(stHinweis);
    auto* listButtons = new QHBoxLayout;
    Command2 = coombButton(Frame2, "Command2", QStringLiteral("&Untersuchungsergebnis erfassen"), true);
    Command3 = coombButton(Frame2, "Command3", QStringLiteral("Untersuchungsanforderung löschen"));
    pbCheckASTM = coombButton(Frame2, "pbCheckASTM", QStringLiteral("Prüfe ASTM-Daten"));
    listButtons->addWidget(Command2);
    listButtons->addWidget(Command3);
    listButtons->addStretch(1);
    listButtons->addWidget(pbCheckASTM);
    listLayout->addLayout(listButtons);
    outer->addWidget(Frame2);


    connect(Timer1, &QTimer::timeout, this, [this] { guarded("frmCoomb", "Timer1_Timer", [this] { Timer1_Timer(); }); });
    connect(SSDataGrid1, &DataGrid::clicked, this, &frmCoomb::SSDataGrid1_Click);
    connect(SSDataGrid1, &DataGrid::doubleClicked, this, &frmCoomb::SSDataGrid1_DblClick);
    connect(Command2, &QPushButton::clicked, this, &frmCoomb::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmCoomb::Command3_Click);
    connect(pbCheckASTM, &QPushButton::clicked, this, &frmCoomb::pbCheckASTM_Click);
    // Makes this window the one that other code reaches through CoombsScreen. closeEvent and the
    // destructor withdraw it again, but only while it is still the registered one.
    CoombsScreen::setCurrent(this);
}

QWidget* frmCoomb::entryPage()
{
    // The page has to be reached before the frame is asked for, since Frame1 is created in
    // buildEntryPage and not in the constructor.
    entryFace_.reach();
    return Frame1.ifBuilt();
}

// The entry page as designed: patient header, result frame with the detail frames of each mode,
// the Rh controls, remarks and the buttons; hidden until a request is opened.
void frmCoomb::buildEntryPage()
{
    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* entry = new QVBoxLayout(Frame1);
    auto* patient = new QGridLayout;
    Label1 = coombLabel(Frame1, QStringLiteral("Label1"), QString(), true);
    Label4 = coombLabel(Frame1, QStringLiteral("Label4"), QString(), true);
    Label2 = coombLabel(Frame1, QStringLiteral("Label2"), QString(), true);
    QFont big = Label2->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    Label2->setFont(big);
    Label3 = coombLabel(Frame1, QStringLiteral("Label3"), QString(), true);
    Label5 = coombLabel(Frame1, QStringLiteral("Label5"), QString(), true);
    Label6 = coombLabel(Frame1, QStringLiteral("Label6"), QString(), true);
    Label7 = coombLabel(Frame1, QStringLiteral("Label7"), QString(), true);
    patient->addWidget(coombLabel(Frame1, QStringLiteral("LPNR"), QStringLiteral("PNr.:")), 0, 0);
    patient->addWidget(Label1, 0, 1);
    patient->addWidget(coombLabel(Frame1, QStringLiteral("LAufnahme"), QStringLiteral("Aufnahme:")), 0, 2);
    patient->addWidget(Label4, 0, 3);
    patient->addWidget(Label2, 1, 0, 1, 2);
    patient->addWidget(Label3, 1, 2, 1, 2);
    patient->addWidget(coombLabel(Frame1, QStringLiteral("LGebDat"), QStringLiteral("Geb.Dat.:")), 2, 0);
    patient->addWidget(Label5, 2, 1);
    patient->addWidget(coombLabel(Frame1, QStringLiteral("LGeschlecht"), QStringLiteral("Geschlecht:")), 2, 2);
    patient->addWidget(Label6, 2, 3);
    patient->addWidget(coombLabel(Frame1, QStringLiteral("LBgr"), QStringLiteral("Blutgruppe:")), 3, 0);
    patient->addWidget(Label7, 3, 1, 1, 3);
    entry->addLayout(patient);

    FAKErgebnis = coombFrame(Frame1, "FAKErgebnis", QStringLiteral("Coombs-Ergebnis"));
    auto* result = new QGridLayout(FAKErgebnis);
    result->addWidget(coombLabel(FAKErgebnis, QStringLiteral("LEndergebnis"), QStringLiteral("Endergebnis:")), 0, 0);
    Text_AK_Screening = new serology::ClickEntryBox(QStringLiteral("Text_AK_Screening"), FAKErgebnis);
    Text_AK_Screening->setCursor(Qt::UpArrowCursor);
    QFont resultFont = Text_AK_Screening->font();
    resultFont.setPointSizeF(resultFont.pointSizeF() * 1.6);
    resultFont.setBold(true);
    Text_AK_Screening->setFont(resultFont);
    result->addWidget(Text_AK_Screening, 0, 1);
    Check1 = new QCheckBox(QStringLiteral("M-Coombs Anforderung erstellen"), FAKErgebnis);
    Check1->setObjectName(QStringLiteral("Check1"));
    result->addWidget(Check1, 0, 2);
    Label15 = coombLabel(FAKErgebnis, QStringLiteral("Label15"), QString());
    Label15->setWordWrap(true);
    result->addWidget(Label15, 1, 0, 1, 3);

    // The direct Coombs details.
    frDetail = coombFrame(FAKErgebnis, "frDetail", QStringLiteral("Detailergebnisse"));
    auto* detail = new QGridLayout(frDetail);
    for (int i = 0; i < 2; ++i) {
        L_Bez[i] = coombLabel(frDetail, QStringLiteral("L_Bez_%1").arg(i), QStringLiteral("ID-%1").arg(i + 1));
        T_Erg[i] = coombBox(frDetail, "T_Erg", i);
        detail->addWidget(L_Bez[i], 0, i);
        detail->addWidget(T_Erg[i], 1, i);
    }
    result->addWidget(frDetail, 2, 0, 1, 3);

    // The detail frames, stacked on one place.
    frTabDetail = coombFrame(FAKErgebnis, "frTabDetail", QStringLiteral("Detailergebnisse"));
    // The tab widget, Frame3, Frame5 and Frame7 all go into cell (0, 0) of this grid. Which of
    // them is seen depends on visibility and stacking order alone, and setUpMode decides both.
    auto* stack = new QGridLayout(frTabDetail);
    static const char* mono[] = {"IgG", "IgA", "IgM", "C3c", "C3d", "Ctrl"};
    SSIndexTab1 = new QTabWidget(frTabDetail);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    SSIndexTab1->setAutoFillBackground(true);
    for (int tab = 0; tab < 2; ++tab) {
        auto* page = new QWidget(SSIndexTab1);
        auto* g = new QGridLayout(page);
        for (int i = 0; i < 6; ++i) {
            // One label array serves both tabs: 0 to 5 belong to the ID tab and 6 to 11 to the RÖ
            // tab. The C3d label is therefore number 4 on the first and 1 * 6 + 4 = 10 on the
            // second, which is why Form_Load changes such labels in pairs.
            const int l = tab * 6 + i;
            L_MonoC[l] = coombLabel(page, QStringLiteral("L_MonoC_%1").arg(l), QString::fromLatin1(mono[i]));
            g->addWidget(L_MonoC[l], 0, i);
            // Unlike the labels, the boxes live in two arrays, so both tabs count from 0: the same
            // column is T_ID[i] on one and T_ROE[i] on the other.
            serology::ClickEntryBox* box = coombBox(page, tab == 0 ? "T_ID" : "T_ROE", i);
            (tab == 0 ? T_ID[i] : T_ROE[i]) = box;
            g->addWidget(box, 1, i);
        }
        SSIndexTab1->addTab(page, tab == 0 ? QStringLiteral("ID") : QStringLiteral("RÖ"));
    }
    // The RÖ tab is in front by default. The MCoombs mode turns to the ID tab when MCT_ID_FIRST is
    // 1, and showIdTab does so on request.
    SSIndexTab1->setCurrentIndex(1);
    stack->addWidget(SSIndexTab1, 0, 0);

    Frame3 = coombFrame(frTabDetail, "Frame3", QString());
    {
        auto* g = new QGridLayout(Frame3);
        g->addWidget(coombLabel(Frame3, QStringLiteral("LIgG1"), QStringLiteral("IgG1")), 0, 0, 1, 2, Qt::AlignCenter);
        g->addWidget(coombLabel(Frame3, QStringLiteral("LIgG3"), QStringLiteral("IgG 3")), 0, 2, 1, 2, Qt::AlignCenter);
        g->addWidget(coombLabel(Frame3, QStringLiteral("LAntiIgG"), QStringLiteral("Anti-IgG")), 0, 5, Qt::AlignCenter);
        static const char* captions[] = {"1:1", "1:100", "1:1", "1:100", "ctrl", "1:10"};
        // T_ID 6 to 11 stand in the order in which iggSubclassList names its readings: 6 and 7 are
        // IgG1 at 1:1 and 1:100, 8 and 9 are IgG3, 10 is the control and 11 is Anti-IgG 1:10.
        // Moving a box here without changing that list would put a reading under the wrong name.
        for (int i = 0; i < 6; ++i) {
            g->addWidget(coombLabel(Frame3, QStringLiteral("LIgGSub_%1").arg(i), QString::fromLatin1(captions[i])), 1, i, Qt::AlignCenter);
            T_ID[6 + i] = coombBox(Frame3, "T_ID", 6 + i);
            g->addWidget(T_ID[6 + i], 2, i);
        }
    }
    stack->addWidget(Frame3, 0, 0);

    Frame5 = coombFrame(frTabDetail, "Frame5", QString());
    {
        auto* g = new QGridLayout(Frame5);
        // Numbers 13, 15 and 19 of L_MonoC are captions of this frame and have nothing to do with
        // the two tabs, which use 0 to 11. They are kept as members because setUpMode rewrites
        // them when it changes between the two modes that share the frame.
        L_MonoC[19] = coombLabel(Frame5, QStringLiteral("L_MonoC_19"), QStringLiteral("PATIENT"));
        L_MonoC[15] = coombLabel(Frame5, QStringLiteral("L_MonoC_15"), QStringLiteral("POSITIV-KONTROLLE"));
        g->addWidget(L_MonoC[19], 0, 0, 1, 3, Qt::AlignCenter);
        g->addWidget(L_MonoC[15], 0, 3, 1, 3, Qt::AlignCenter);
        Label20 = coombLabel(Frame5, QStringLiteral("Label20"), QStringLiteral("IgG"));
        Label19 = coombLabel(Frame5, QStringLiteral("Label19"), QStringLiteral("Totem"));
        Label18 = coombLabel(Frame5, QStringLiteral("Label18"), QStringLiteral("ctl"));
        Label17 = coombLabel(Frame5, QStringLiteral("Label17"), QStringLiteral("IgG"));
        L_MonoC[13] = coombLabel(Frame5, QStringLiteral("L_MonoC_13"), QStringLiteral("Totem"));
        Label16 = coombLabel(Frame5, QStringLiteral("Label16"), QStringLiteral("ctl"));
        QLabel* captions[] = {Label20, Label19, Label18, Label17, L_MonoC[13], Label16};
        // The columns run in the order weakDSearch expects its boxes. With all six filled, the
        // third character of a pattern such as "**-++-" is the third column on the screen,
        // T_ID(15).
        for (int col = 0; col < 6; ++col) {
            g->addWidget(captions[col], 1, col, Qt::AlignCenter);
            const int index = 17 - col;  // left to right: T_ID(17) down to T_ID(12)
            T_ID[index] = coombBox(Frame5, "T_ID", index);
            g->addWidget(T_ID[index], 2, col);
        }
    }
    stack->addWidget(Frame5, 0, 0);

    Frame7 = coombFrame(frTabDetail, "Frame7", QString());
    {
        auto* g = new QGridLayout(Frame7);
        g->addWidget(coombLabel(Frame7, QStringLiteral("LAntiD"), QStringLiteral("Anti D")), 0, 0, 1, 6, Qt::AlignCenter);
        // T_ID 18 to 23 are D1 to D6 from left to right, the order dVariants expects; its patterns
        // compare by position, so the two must agree.
        for (int i = 0; i < 6; ++i) {
            g->addWidget(coombLabel(Frame7, QStringLiteral("LD_%1").arg(i + 1), QStringLiteral("D%1").arg(i + 1)), 1, i, Qt::AlignCenter);
            T_ID[18 + i] = coombBox(Frame7, "T_ID", 18 + i);
            g->addWidget(T_ID[18 + i], 2, i);
        }
    }
    stack->addWidget(Frame7, 0, 0);
    result->addWidget(frTabDetail, 3, 0, 1, 3);

    vlxICTSGP = new vlxBgrDetail(QStringLiteral("vlxICTSGP"), -1, QString(), FAKErgebnis);
    vlxICTSGP->setOrientation(Qt::Horizontal);
    result->addWidget(vlxICTSGP, 4, 0, 1, 3);

    frRH = coombFrame(FAKErgebnis, "frRH", QStringLiteral("Rh"));
    {
        auto* g = new QHBoxLayout(frRH);
        vlxRhC1 = new vlxRhC(QStringLiteral("vlxRhC1"), -1, frRH);
        vlxRhD_1_m1 = new vlxRhD_1_m(QStringLiteral("vlxRhD_1_m1"), -1, frRH);
        vlxRhE1 = new vlxRhE(QStringLiteral("vlxRhE1"), -1, frRH);
        g->addWidget(vlxRhC1);
        g->addWidget(vlxRhD_1_m1);
        g->addWidget(vlxRhE1);
        g->addStretch(1);
    }
    result->addWidget(frRH, 5, 0, 1, 3);

    Txt_Anmerkung = new QLineEdit(FAKErgebnis);
    Txt_Anmerkung->setObjectName(QStringLiteral("Txt_Anmerkung"));
    txtIntAnmerkung = new QLineEdit(FAKErgebnis);
    txtIntAnmerkung->setObjectName(QStringLiteral("txtIntAnmerkung"));
    result->addWidget(coombLabel(FAKErgebnis, QStringLiteral("LAnmerkung"), QStringLiteral("Anmerkung:")), 6, 0);
    result->addWidget(Txt_Anmerkung, 6, 1, 1, 2);
    result->addWidget(coombLabel(FAKErgebnis, QStringLiteral("LIntAnm"), QStringLiteral("Int. Anm.:")), 7, 0);
    result->addWidget(txtIntAnmerkung, 7, 1, 1, 2);
    entry->addWidget(FAKErgebnis);

    auto* entryButtons = new QHBoxLayout;
    CAbbrechen = coombButton(Frame1, "CAbbrechen", QStringLiteral("Ab&brechen"));
    Command1 = coombButton(Frame1, "Command1", QStringLiteral("Anzeige Korvadoc Daten"));
    CWeiter = coombButton(Frame1, "CWeiter", QStringLiteral("&Weiter"), true);
    entryButtons->addWidget(CAbbrechen);
    entryButtons->addStretch(1);
    entryButtons->addWidget(Command1);
    entryButtons->addWidget(CWeiter);
    entry->addLayout(entryButtons);
    entry->addStretch(1);
    // The page is appended below the list in the window's own layout. The cast holds because the
    // constructor installed a QVBoxLayout on this widget; another layout type there would make it
    // invalid.
    static_cast<QVBoxLayout*>(layout())->addWidget(Frame1);
    Frame1->setVisible(false);

    // The design state of the entry page.
    for (QWidget* w : {static_cast<QWidget*>(frDetail), static_cast<QWidget*>(frRH), static_cast<QWidget*>(Frame3),
                       static_cast<QWidget*>(Frame5), static_cast<QWidget*>(Frame7), static_cast<QWidget*>(Label15),
                       static_cast<QWidget*>(Check1)})
        w->setVisible(false);
    // The Rh frame is disabled as well as hidden. The rh helper in setUpMode switches both
    // together, so its controls take input only in the modes that show them.
    frRH->setEnabled(false);

    connect(Command1, &QPushButton::clicked, this, &frmCoomb::Command1_Click);
    connect(CAbbrechen, &QPushButton::clicked, this, &frmCoomb::CAbbrechen_Click);
    connect(CWeiter, &QPushButton::clicked, this, &frmCoomb::CWeiter_Click);
    connect(Text_AK_Screening, &serology::ClickEntryBox::clicked, this, &frmCoomb::Text_AK_Screening_Click);
    connect(Text_AK_Screening, &serology::ClickEntryBox::keyPressed, this, &frmCoomb::Text_AK_Screening_KeyPress);
    connect(vlxRhD_1_m1, &vlxRhD_1_m::clicked, this, &frmCoomb::vlxRhD_1_m1_Click);
    for (int i = 0; i < 2; ++i) {
        connect(T_Erg[i], &serology::ClickEntryBox::clicked, this, [this, i] { T_Erg_Click(i); });
        // The key code travels by reference, so a handler can hand a changed one back to the box.
        // That works only while the signal calls its handler directly, not through a queued
        // connection.
        connect(T_Erg[i], &serology::ClickEntryBox::keyPressed, this, [this, i](int& k) { T_Erg_KeyPress(i, k); });
    }
    // The 24 boxes come from four places above: 0 to 5 on the ID tab, 6 to 11 in Frame3, 12 to 17
    // in Frame5 and 18 to 23 in Frame7. The loop has to come after all of them, because an index
    // no frame has filled has nothing to connect. The index is captured by value, so each box
    // reports its own number.
    for (int i = 0; i < 24; ++i) {
        connect(T_ID[i], &serology::ClickEntryBox::clicked, this, [this, i] { T_ID_Click(i); });
        connect(T_ID[i], &serology::ClickEntryBox::keyPressed, this, [this, i](int& k) { T_ID_KeyPress(i, k); });
    }
    for (int i = 0; i < 6; ++i) {
        connect(T_ROE[i], &serology::ClickEntryBox::clicked, this, [this, i] { T_ROE_Click(i); });
        connect(T_ROE[i], &serology::ClickEntryBox::keyPressed, this, [this, i](int& k) { T_ROE_KeyPress(i, k); });
    }
}

frmCoomb::~frmCoomb()
{
    // keep_ was set up on dbCoomb and is released first. After a normal close closeEvent has done
    // this already, and a second reset does nothing.
    keep_.reset();
    if (CoombsScreen::current() == this) CoombsScreen::setCurrent(nullptr);
}

// ---- start-up -------------------------------------------------------------------------------------

void frmCoomb::Form_Load()
{
    // Settings are read at once, while changes to the entry page are queued in the order of the
    // steps. That order counts where steps touch the same labels: with ASTM = 3 and MCOOMBS_LAYOUT
    // = 2, step 5 queues the reduced captions and step 6 then queues the full set, so the full set
    // is what stands.
    Proc p("[frmCoomb] Private Sub Form_Load()");
    const short astm = settings::integer("ASTM");
    const short layout = settings::integer("MCOOMBS_LAYOUT");
    // The entry page's part of each step reaches the page when it is built, with what the step read.
    const auto reduceMonoLabels = [this] {
        // Removes the captions IgA, IgM and C3c from both tabs, 1 to 3 on the first and 7 to 9 on
        // the second. IgG, the renamed C3d and Ctrl remain.
        for (int i : {1, 2, 3, 7, 8, 9}) L_MonoC[i]->setVisible(false);
        L_MonoC[4]->setText(QStringLiteral("C3d/3b"));
        L_MonoC[10]->setText(QStringLiteral("C3d/3b"));
    };
    p(1, [&] {
        // The cast gives null when the window does not sit directly in an MDI subwindow, and then
        // nothing is moved.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->move(0, 0);
    });
    p(2, [&] {
        pbCheckASTM->setVisible(false);
        pbCheckASTM->setEnabled(false);
        stHinweis->clear();
    });
    p(3, [&] {
        // The length is captured by value because the queued step may run long after this function
        // has returned.
        const int maxLen = settings::integer("ANM1_MAX_LEN");
        entryFace_.whenStanding([this, maxLen] {
            Txt_Anmerkung->setMaxLength(maxLen);
            txtIntAnmerkung->setMaxLength(maxLen);
        });
    });
    p(4, [&] {
        if (layout == 1) entryFace_.whenStanding(reduceMonoLabels);
    });
    p(5, [&] {
        // Without an analyser the button stays as step 2 left it, hidden and disabled. Any
        // positive value shows it; the value 3 also changes its caption and reduces the labels.
        if (astm <= 0) return;
        // Room for each caption it takes, measured only where the site shows it (hidden, it takes none).
        screens::roomForCaptions(pbCheckASTM, {"Prüfe Automaten Daten", "prüfe Automaten Daten", "prüfe offene Tests"});
        pbCheckASTM->setEnabled(true);
        pbCheckASTM->setVisible(true);
        if (astm == 3) {
            pbCheckASTM->setText(QStringLiteral("Prüfe Automaten Daten"));
            entryFace_.whenStanding(reduceMonoLabels);
        }
    });
    p(6, [&] {
        if (layout != 2) return;
        entryFace_.whenStanding([this] {
            static const char* captions[] = {"IgG", "IgA", "IgM", "C3c", "C3d", "Ctrl"};
            // i % 6 gives both tabs the same six captions: label 10 takes captions[4], "C3d".
            // Visibility is set too, because an earlier queued step may have hidden some of these
            // labels.
            for (int i = 0; i < 12; ++i) {
                L_MonoC[i]->setVisible(true);
                L_MonoC[i]->setText(QString::fromLatin1(captions[i % 6]));
            }
        });
    });
    p(7, [&] {
        if (settings::integer("BEFUND_LINDGAU") != 1)
            entryFace_.whenStanding([this] {
                Command1->setEnabled(false);
                Command1->setVisible(false);
            });
    });
    // The configured database only: no account of the program's own.
    p(8, [&] {
        // keep_ refers to the connection that is about to be replaced, so it is released before
        // dbCoomb gets a new one and set up again only after the opening.
        keep_.reset();
        dbCoomb = db::Database::open(gDbArt, gDbName, gDbConnect);
        keep_.emplace(dbCoomb);
        // This is a flag and not a row count: 0 until a query has returned a row, then 1. The fill
        // and the click on the grid disable the buttons by it.
        iListeHatZeilen = 0;
    });
    // The window is painted once it stands filled (the registry holds its paint until the opening
    // has run): a turn of the event loop here would only lay out the empty window once more.
    p(10, [&] { Timer1->start(); });
    p(11, [&] { Module2::ResetHourglass(this); });
}

// Builds the statement for the list. The direct Coombs test has its query written out here, as
// addCoombsViews defines no view for it; the others select from their stored view. The comparison
// ignores case, so "offene_DCoombs" as Timer1_Timer composes it is recognised. A result that is
// null or only blanks counts as open in the written-out query.
QString frmCoomb::openRequestsSql(const QString& view)
{
    // CROSS JOIN: the file's engine keeps the tables in the order written; the server plans it as
    // the join it is. Patients of the same name stay in number order, as the other lists have them.
    if (view.toUpper() == QLatin1String("OFFENE_DCOOMBS"))
        return QStringLiteral("SELECT patstamm.pnr, patstamm.name, patstamm.vorname, patstamm.gebdat, patstamm.bgr, "
                              "patstamm.geschlecht, dcoombs.AUFNAHME FROM dcoombs CROSS JOIN patstamm WHERE dcoombs.AKTIV = -1 "
                              "AND patstamm.aktiv = -1 AND patstamm.pnr = dcoombs.pnr AND (dcoombs.erg IS NULL OR ") +
               sqldialect::trimFunction() +
               QStringLiteral("(dcoombs.erg) = '') ORDER BY patstamm.name, patstamm.vorname, patstamm.pnr, dcoombs.AUFNAHME");
    // The view name becomes part of the statement and cannot be bound as a value. Callers have to
    // check it first, as step 7 of Timer1_Timer does.
    return QStringLiteral("SELECT * FROM ") + view + QStringLiteral(" order by name, vorname, pnr, aufnahme");
}

int frmCoomb::extraTestIndex() const
{
    // The mode can be the name of an extra test or that of its table. Both are compared because
    // setUpMode replaces the former with the latter, and a later fill must still find the same
    // entry.
    const QString mode = rtrim(LTabelle->text());
    // The loop stops at the configured count or at the end of the name list, whichever comes
    // first, and the first match wins.
    for (int i = 0; i < gExtraTestCount && i < static_cast<int>(gExtraTestBez.size()); ++i)
        if (rtrim(gExtraTestTabelle[i]) == mode || rtrim(gExtraTestBez[i]) == mode) return i;
    return -1;
}

// The list's caption for a mode of its own (empty for an extra test: its name comes with its set-up).
QString frmCoomb::listCaption(const QString& mode)
{
    // For these modes the site names the test itself, and the text of the setting completes the
    // caption.
    const auto named = [](const char* setting) { return QStringLiteral("Offene Untersuchungen ") + trim(settings::text(QString::fromLatin1(setting))); };
    if (mode == QLatin1String("MCoombs")) return QStringLiteral("Offene Untersuchungen monospezifischer Coombs");
    if (mode == QLatin1String("Coombs")) return QStringLiteral("Offene Untersuchungen ICT/SGP");
    if (mode == QLatin1String("DCoombs")) return QStringLiteral("Offene Untersuchungen direkter Coombs");
    if (mode == QLatin1String("IGG-Subklassen")) return named("IGG_SUBKLASSEN");
    if (mode == QLatin1String("Dweak-Suche") || mode == QLatin1String("Dweak")) return named("DU_SUCHE");
    if (mode == QLatin1String("Dweak-Bestimmung")) return named("DU_BESTIMMUNG");
    return {};
}

// The entry page as designed, before a mode lays it out: a mode change while the screen is open
// must not leave the previous mode's frames in front. The list's part is done now; the page's part
// when the page stands, with the settings read now.
void frmCoomb::setUpMode()
{
    const QString mode = LTabelle->text();
    // This helper captures by reference and may only be used during the call. The helpers below it
    // and the page functions capture by value, as they can run after setUpMode has returned.
    const auto caption = [&](const QString& t) { SSDataGrid1->setCaption(t); };
    const auto rh = [this](bool on) {
        frRH->setVisible(on);
        frRH->setEnabled(on);
    };
    // Making the frame visible is not enough: it shares its cell with the tab widget and the other
    // frames, so it is also raised to the front.
    const auto front = [this](QWidget* w) {
        frTabDetail->setVisible(true);
        w->setVisible(true);
        w->raise();
    };
    // Common to both weak-D modes and the D variants: the given frame in front, the Rh controls
    // switched on, Label15 shown and the ICT/SGP control hidden.
    const auto weakD = [this, rh, front](QWidget* frameInFront) {
        vlxICTSGP->setVisible(false);
        front(frameInFront);
        Label15->setVisible(true);
        rh(true);
    };
    // Each branch leaves here what it wants done to the entry page. It stays empty when no branch
    // applies, for instance for an extra test whose mode is not DCT, and the page then keeps the
    // design state.
    std::function<void()> page;
    if (mode == QLatin1String("MCoombs")) {
        const bool idFirst = settings::integer("MCT_ID_FIRST") == 1;
        page = [this, rh, idFirst] {
            frDetail->setVisible(false);
            vlxICTSGP->setVisible(false);
            rh(false);
            if (idFirst) SSIndexTab1->setCurrentIndex(0);
        };
        caption(listCaption(mode));
        // The analyser's name for the test, used to filter the list and to load a result. Only the
        // three Coombs modes set it; in the others it stays empty, as Timer1_Timer cleared it, and
        // the analyser view then shows no rows.
        sASTMTest = QStringLiteral("MCT");
    } else if (mode == QLatin1String("Coombs")) {
        page = [this, rh] {
            frTabDetail->setVisible(false);
            frDetail->setVisible(false);
            vlxICTSGP->setVisible(true);
            rh(false);
        };
        caption(listCaption(mode));
        sASTMTest = QStringLiteral("ICT");
    } else if (mode == QLatin1String("DCoombs")) {
        // The two test names are read only when the detail boxes are in use; otherwise the
        // captions are left alone.
        const bool detail = settings::integer("DC_DETAIL") == 1;
        const QString name1 = detail ? settings::text(QStringLiteral("COOMBS_DETAIL_TEST_NAME1")) : QString();
        const QString name2 = detail ? settings::text(QStringLiteral("COOMBS_DETAIL_TEST_NAME2")) : QString();
        page = [this, rh, detail, name1, name2] {
            vlxICTSGP->setVisible(false);
            frTabDetail->setVisible(false);
            frDetail->setVisible(detail);
            if (detail) {
                L_Bez[0]->setText(name1);
                L_Bez[1]->setText(name2);
            }
            rh(false);
        };
        caption(listCaption(mode));
        sASTMTest = QStringLiteral("DCT");
    } else if (mode == QLatin1String("IGG-Subklassen")) {
        page = [this, rh, front] {
            SSIndexTab1->setVisible(false);
            vlxICTSGP->setVisible(false);
            front(Frame3);
            Text_AK_Screening->setVisible(false);
            Label15->setVisible(true);
            rh(false);
        };
        caption(listCaption(mode));
    } else if (mode == QLatin1String("Dweak-Suche") || mode == QLatin1String("Dweak")) {
        // Both modes work on Frame5 with the same boxes. They differ in the captions and in the
        // final result field, which "Dweak" hides. Every caption is set in both cases, so changing
        // from one mode to the other leaves none of the old texts behind.
        const bool dweak = mode == QLatin1String("Dweak");
        page = [this, weakD, dweak] {
            weakD(Frame5);
            Text_AK_Screening->setVisible(!dweak);
            Label20->setText(dweak ? QStringLiteral("DW KO") : QStringLiteral("IgG"));
            Label19->setText(QStringLiteral("Totem"));
            Label18->setText(dweak ? QStringLiteral("DCT") : QStringLiteral("ctl"));
            Label17->setText(dweak ? QStringLiteral("D-Human") : QStringLiteral("IgG"));
            L_MonoC[13]->setText(dweak ? QStringLiteral("MonoKL") : QStringLiteral("Totem"));
            Label16->setText(dweak ? QStringLiteral("ROE") : QStringLiteral("ctl"));
            L_MonoC[15]->setText(dweak ? QString() : QStringLiteral("POSITIV-KONTROLLE"));
            L_MonoC[19]->setText(dweak ? QStringLiteral("PATIENT -") : QStringLiteral("PATIENT"));
        };
        caption(listCaption(mode));
    } else if (mode == QLatin1String("Dweak-Bestimmung")) {
        page = [this, weakD] {
            weakD(Frame7);
            Text_AK_Screening->setVisible(false);
        };
        caption(listCaption(mode));
    } else {
        const int i = extraTestIndex();
        if (i >= 0) {
            // From here on the label holds the table name, even if the mode was given as the
            // test's name. Timer1_Timer reads it after this function and composes the view and
            // table names from it.
            LTabelle->setText(rtrim(gExtraTestTabelle[i]));
            if (gExtraTestModus[i] == QLatin1String("DCT")) {
                setWindowTitle(gExtraTestBez[i]);
                // Inside an MDI area the frame around the window has a title of its own, so both
                // are set.
                if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(gExtraTestBez[i]);
                const QString d1 = gExtraTestD1Bez[i], d2 = gExtraTestD2Bez[i];
                page = [this, rh, d1, d2] {
                    vlxICTSGP->setVisible(false);
                    frTabDetail->setVisible(false);
                    // Without a first name the test has no detail boxes at all. With a first but
                    // no second name, the second caption keeps the text it has.
                    const bool detail = !d1.isEmpty();
                    frDetail->setVisible(detail);
                    if (detail) {
                        L_Bez[0]->setText(d1);
                        if (!d2.isEmpty()) L_Bez[1]->setText(d2);
                    }
                    rh(false);
                };
                caption(QStringLiteral("Offene Untersuchungen ") + gExtraTestBez[i]);
            }
        }
        // The analyser view is not offered for extra tests, nor for a mode that is not recognised.
        pbCheckASTM->setEnabled(false);
    }
    // First the page returns to its design state, then the mode's own changes follow. In the
    // reverse order the reset would undo them. The copy of page is needed because the entry page
    // may be built only later.
    entryFace_.whenStanding([this, page] {
        for (QWidget* w : {static_cast<QWidget*>(frTabDetail), static_cast<QWidget*>(SSIndexTab1),
                           static_cast<QWidget*>(vlxICTSGP), static_cast<QWidget*>(Text_AK_Screening)})
            w->setVisible(true);
        for (QWidget* w : {static_cast<QWidget*>(frDetail), static_cast<QWidget*>(frRH), static_cast<QWidget*>(Frame3),
                           static_cast<QWidget*>(Frame5), static_cast<QWidget*>(Frame7), static_cast<QWidget*>(Label15)})
            w->setVisible(false);
        frRH->setEnabled(false);
        SSIndexTab1->raise();
        if (page) page();
    });
}

// Tells whether an analyser result waits for this patient: at least one active sample with the
// status RESULT for the current test. A mode without an analyser test gets false without a query.
// In the analyser view this runs once for each row of the list.
bool frmCoomb::instrumentConditionHolds(const QString& pnr)
{
    const QString test = rtrim(sASTMTest);
    if (test.isEmpty()) return false;
    CSQLWheres w;
    w.Add(QStringLiteral("PNR = ?"), QString(), {pnr});
    // The direct Coombs test accepts two analyser names, so a patient with only a DCT2 result is
    // listed too. The brackets keep the OR together when the conditions are joined.
    if (test.toUpper() == QLatin1String("DCT"))
        w.Add(QStringLiteral("(HEMORATEST = ? OR HEMORATEST = ?)"), QString(), {QStringLiteral("DCT"), QStringLiteral("DCT2")});
    else
        w.Add(QStringLiteral("HEMORATEST = ?"), QString(), {test});
    w.Add(QStringLiteral("ASTMSTATUS = 'RESULT'"));
    w.Add(QStringLiteral("aktiv = -1"));
    CASTMDBWork gateway;
    const cASTMSampless samples = gateway.QueryASTMSamples(w, CSQLOrderBys(), dbCoomb);
    gateway.RaiseError();  // a failed read is no "nothing there"
    return samples.Count() > 0;
}

// Fills the list from the start: clear the analyser test, lay out the mode, derive the view and
// table names, check them, query and add the rows. Each step relies on the ones before it, and the
// same path serves the opening and the change to or from the analyser view.
void frmCoomb::Timer1_Timer()
{
    Proc p("[frmCoomb] Private Sub Timer1_Timer()");
    db::Recordset rs;
    p(1, [&] { Timer1->stop(); });
    // Cleared before setUpMode because several modes set no analyser test and would otherwise keep
    // that of the previous mode.
    p(2, [&] { sASTMTest.clear(); });
    // The mode's page and the list are laid out and painted together when the fill ends: no turn
    // of the event loop in between paints a list about to be replaced.
    p(3, [&] { setUpMode(); });
    p(5, [&] {
        // Read only now, since setUpMode may have replaced the name of an extra test with its
        // table name.
        const QString mode = LTabelle->text();
        if (mode == QLatin1String("IGG-Subklassen")) {
            // The modes up to the last branch have names that differ from their tables, so view
            // and table are written out. Both weak-D modes share one table and therefore the same
            // open requests.
            sOffeneView = QStringLiteral("offene_IGGSUB");
            sTestTabelle = QStringLiteral("IGGSUB");
        } else if (mode == QLatin1String("Dweak-Suche") || mode == QLatin1String("Dweak")) {
            sOffeneView = QStringLiteral("offene_DU_Such");
            sTestTabelle = QStringLiteral("DU_SUCH");
        } else if (mode == QLatin1String("Dweak-Bestimmung")) {
            sOffeneView = QStringLiteral("offene_DU_BEST");
            sTestTabelle = QStringLiteral("DU_BEST");
        } else {
            // Here the mode is the table name itself: "MCoombs" gives the view "offene_MCoombs"
            // and the table "MCoombs". A configured extra test follows the same rule.
            sOffeneView = QStringLiteral("offene_") + mode;
            sTestTabelle = mode;
        }
    });
    // The view's name goes into the statement: only the request tables of the Coombs-type tests
    // and of the configured extra tests.
    bool unknown = false;
    // Both names must pass: the table has to be a known request table and the view a plain name. A
    // return inside a step leaves only that step, so the variable unknown carries the outcome to
    // the function.
    p.guard(7, [&] {
        if (Module9::isRequestTable(sTestTabelle) && schema::Catalog::isPlainName(sOffeneView)) return;
        // An extra test the site names without its request table is a set-up gap, said as such:
        // the list stays empty and nothing of the screen acts on a table that is not there.
        unknown = true;
        platform::MsgBox(QStringLiteral("Die Untersuchung ") + trim(LTabelle->text()) +
                             QStringLiteral(" ist an diesem Arbeitsplatz nicht eingerichtet: ihre Anforderungstabelle fehlt."),
                         platform::vbOKOnly | platform::vbExclamation);
        // Both names are emptied so that no later action finds the rejected table in them.
        sTestTabelle.clear();
        sOffeneView.clear();
    });
    if (unknown) return;
    p(8, [&] {
        rs = dbCoomb.query(openRequestsSql(sOffeneView));
    });
    p(9, [&] {
        // Enabled in advance for the case that rows arrive; step 11 takes it back when there are
        // none.
        Command2->setEnabled(true);
        SSDataGrid1->removeAll();
    });
    p(10, [&] {
        if (rs.isEOF()) return;
        // Set as soon as the query returns a row, before the analyser filter below has looked at
        // any of them.
        iListeHatZeilen = 1;
        // Fields are fetched by name, so it does not matter that the written-out query delivers
        // AUFNAHME last while the stored views have it second. The sequence here is that of the
        // grid.
        static const char* columns[] = {"Pnr", "AUFNAHME", "Name", "vorname", "gebdat", "BGR", "GESCHLECHT"};
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
            QStringList cells;
            for (const char* c : columns) {
                const QVariant v = rs.field(QString::fromLatin1(c));
                // A null field becomes a single blank, so each row has all seven cells and none
                // shifts to the left. The birth date is the only field that is converted for
                // display.
                if (v.isNull()) cells << QStringLiteral(" ");
                else if (qstrcmp(c, "gebdat") == 0) cells << trim(Module8::ChangeDat2DDMMYYYY(rtrim(v.toString())));
                else cells << trim(v.toString());
            }
            // In the analyser view a request without a waiting result is left out of the grid. Its
            // patient number is taken from the record and not from the trimmed cell.
            if (bASTMAnsicht == -1 && !instrumentConditionHolds(rs.field(QStringLiteral("Pnr")).toString())) continue;
            SSDataGrid1->addRow(cells);
        }
    });
    p(11, [&] {
        if (iListeHatZeilen == 0) {
            Command2->setEnabled(false);
            Command3->setEnabled(false);
        }
    });
}

// Switches between all open requests (0) and those with analyser results (-1). The button's text
// names the view the next click leads to, not the one shown, while stHinweis marks the analyser
// view.
void frmCoomb::pbCheckASTM_Click()
{
    if (bASTMAnsicht != 0) {
        bASTMAnsicht = 0;
        pbCheckASTM->setText(QStringLiteral("prüfe Automaten Daten"));
        stHinweis->clear();
    } else {
        bASTMAnsicht = -1;
        pbCheckASTM->setText(QStringLiteral("prüfe offene Tests"));
        stHinweis->setText(QStringLiteral("Achtung Ansicht mit ASTM-Ergebnissen"));
    }
    // Nothing is filtered in place: the timer runs the whole fill again, including the query and
    // the layout of the mode.
    Timer1->start();
}

void frmCoomb::SSDataGrid1_Click()
{
    Proc p("[frmCoomb] Private Sub SSDataGrid1_Click()");
    p(1, [&] {
        // Enabled first and then taken back for an empty list, so a click always leaves the button
        // in a state that fits the flag.
        Command2->setEnabled(true);
        if (iListeHatZeilen == 0) {
            Command2->setEnabled(false);
            Command3->setEnabled(false);
        }
    });
}

void frmCoomb::SSDataGrid1_DblClick()
{
    Proc p("[frmCoomb] Private Sub SSDataGrid1_DblClick()");
    // A double click takes the same path as the button and so works on the selection of the grid.
    p(1, [&] { Command2_Click(); });
}

// Puts the selected row at this position of the selection on the entry page, and takes its
// analyser result over in the analyser view.
void frmCoomb::openSelected(int position)
{
    // The position counts within the selection, not within the list. With rows 2 and 5 selected in
    // that order, position 1 leads to row 5. The row has to be made current before the entry page
    // is filled.
    SSDataGrid1->setCurrentRow(SSDataGrid1->rowOf(SSDataGrid1->selectedBookmark(position)));
    fill_pict2();
    // The analyser result comes after fill_pict2, because loadAnalyserResult takes patient and
    // admission from the labels of the page. The view is available for any positive ASTM setting,
    // but results are taken over only for the value 3.
    if (bASTMAnsicht == -1 && settings::integer("ASTM") == 3) loadAnalyserResult();
}

void frmCoomb::loadAnalyserResult()
{
    bool okay = false;
    // Label1 and Label4 show the patient number and the admission, and together with sASTMTest
    // they say which result is wanted. The takeover works on this screen's connection.
    mod_astm::LoadResult4Coombs(Label1->text(), Label4->text(), sASTMTest, okay, dbCoomb);
}

void frmCoomb::Command2_Click()
{
    Proc p("[frmCoomb] Private Sub Command2_Click()");
    p(1, [&] {
        // Nothing selected ends the step here, so openSelected is not called with a position that
        // does not exist.
        if (SSDataGrid1->selectedCount() == 0) {
            platform::MsgBox(QStringLiteral("Es sind keine Patienten zur Coombs-Untersuchung markiert!"), platform::vbOKOnly);
            return;
        }
        // Starts at the first of the selected requests. The position is kept in a member, as the
        // grid allows several rows to be selected at once.
        iAuswahlIndex = 0;
        openSelected(iAuswahlIndex);
    });
}

void frmCoomb::Command1_Click()
{
    Proc p("[frmCoomb] Private Sub Command1_Click()");
    p(1, [&] {
        service(lookupServices().ShowKorvadocDaten, "ShowKorvadocDaten")(Label1->text(), QString(), QString(), QStringLiteral("S"),
                                                                         QStringLiteral("J"));
    });
}

// ---- the interface of the menu commands and the analyser takeover --------------------------------

void frmCoomb::setTestMode(const QString& lTabelle)
{
    // Stores the mode and nothing more: layout, names and rows follow with the next fill.
    LTabelle->setText(lTabelle);
    // Opening, before the first fill: the caption stands in the window's first picture, so the
    // fill does not lay the whole window out again for it. An open list keeps its caption until it
    // is filled for the new mode.
    if (Timer1->isActive())
        if (const QString c = listCaption(lTabelle); !c.isEmpty()) SSDataGrid1->setCaption(c);
}
QString frmCoomb::testMode() const { return LTabelle->text(); }

CoombsScreen::AstmSample frmCoomb::astmSample() const
{
    // The braces fill the members of AstmSample by position, so this sequence has to follow the
    // declaration of the struct. A change there must be carried over here.
    return {sASTMPNR, sASTMAUFNAHME, sASTMKISNR, sASTMWANNEIN, sASTMHEMORATEST};
}

void frmCoomb::setAstmSample(const AstmSample& s)
{
    sASTMPNR = s.pnr;
    sASTMAUFNAHME = s.aufnahme;
    sASTMKISNR = s.kisnr;
    sASTMWANNEIN = s.wannein;
    sASTMHEMORATEST = s.hemoratest;
}

// An empty sample overwrites all five values, so nothing of one patient's sample is left for the
// next.
void frmCoomb::ClearASTMVAR() { setAstmSample({}); }

void frmCoomb::setDetailReaction(int index, const QString& reading)
{
    // Only the two boxes of the direct Coombs test can be reached; any other index is ignored
    // without a message.
    if (index >= 0 && index < 2) T_Erg[index]->setText(reading);
}

void frmCoomb::setMonoReaction(int index, const QString& reading)
{
    // Limited to the six boxes of the ID tab although T_ID has 24. A larger index would write into
    // the subclass, weak-D or D-variant frames.
    if (index >= 0 && index < 6) T_ID[index]->setText(reading);
}

void frmCoomb::setICTSGPReaction(int cell, const QString& reading) { vlxICTSGP->setCellValue(cell, reading); }

// Index 0 is the ID tab, whose boxes setMonoReaction fills; with the RÖ tab in front those
// readings would not be seen.
void frmCoomb::showIdTab() { SSIndexTab1->setCurrentIndex(0); }

// ---- closing -------------------------------------------------------------------------------------

void frmCoomb::closeEvent(QCloseEvent* event)
{
    // The work of closing is done once even if another close event arrives, which can happen while
    // DoEvents below lets the event loop run. The base class still gets each event.
    if (!closing_) {
        closing_ = true;
        // A fill that is still waiting must not run once the connection is closed.
        Timer1->stop();
        Proc p("[frmCoomb] Private Sub Form_Unload(Cancel As Integer)");
        // The menu items the commands disabled for this screen come back through the registry's
        // restore when the window has closed.
        p(1, [&] {
            // As in Form_Load, keep_ lets go of the connection before anything happens to the
            // connection itself.
            keep_.reset();
            if (dbCoomb.isSet() && dbCoomb.isOpen()) dbCoomb.close();
            else platform::DoEvents();
        });
        // Another Coombs window may have registered since, and its entry must stay.
        if (CoombsScreen::current() == this) CoombsScreen::setCurrent(nullptr);
    }
    QWidget::closeEvent(event);
}
