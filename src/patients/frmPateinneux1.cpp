// The admission screen's widgets, their layout and the operations of its interface.
#include "patients/frmPateinneux1.h"

#include "core/HemoraError.h"
#include "core/ScreenRegistry.h"

#include "controls/DataGrid.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hemora {

namespace {

// Turns an enumerator into the index of its widget in boxes_, buttons_, fields_, captions_,
// panels_ and grids_. The enumerator's number is the slot, so each array needs room for the
// highest one, and a slot is valid only after its build method has run.
template <class E>
constexpr size_t at(E e) { return static_cast<size_t>(e); }

// The control's own Visible and Enabled, whatever its tab page or frame shows.
bool visibleFlag(const QWidget* w)
{
    // Qt also marks a child as hidden while its parent has never been shown. Only together with
    // the explicit mark does it mean that hide() was called on the widget itself. A field on a tab
    // page not yet opened therefore counts as visible, where isVisible() would say no.
    return !(w->testAttribute(Qt::WA_WState_Hidden) && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
}
// This attribute is set by setEnabled(false) on the widget itself. isEnabled() would also be false
// for a child of a disabled frame, and a caller that saves and restores the state would then keep
// the frame's state as the child's.
bool enabledFlag(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

// Sets name and caption only; the other members of GridColumn keep their defaults. The name is the
// key by which cells are read, the caption is what the user sees.
GridColumn gc(const char* name, const char* caption)
{
    GridColumn c;
    c.name = QString::fromUtf8(name);
    c.caption = QString::fromUtf8(caption);
    return c;
}

// Creates a named frame but enters it in no array. A frame that is shown, hidden or disabled
// through the interface must be stored in panels_ by the caller, as the build methods do.
QGroupBox* group(QWidget* parent, const char* name, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

}  // namespace

// The order matters: the timers exist before the handlers are connected, the widgets before the
// handlers too, and the screen registers itself last, so others can reach it only when all its
// slots are filled.
frmPateinneux1::frmPateinneux1(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Patientenaufnahme "));
    // Laid out for 1280 x 1024: about 1230 x 900 pixels of the main window's area.
    resize(1230, 880);
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // The timers are only prepared here, not started. This one runs every two seconds once
    // setBlinking(true) is called.
    timer1_->setInterval(2000);
    timer3_ = new QTimer(this);
    timer3_->setObjectName(QStringLiteral("Timer3"));
    timer4_ = new QTimer(this);
    timer4_->setObjectName(QStringLiteral("Timer4"));
    timer4_->setInterval(500);
    timer5_ = new QTimer(this);
    timer5_->setObjectName(QStringLiteral("Timer5"));
    // The name field's focus after a reset, at the next turn of the loop.
    timer5_->setInterval(0);
    timer5_->setSingleShot(true);
    buildLayout();
    connectHandlers();
    setAdmissionScreen(this);
}

// Takes back the registration only if it is still this screen's own; if another admission screen
// has registered in the meantime, its entry stays.
frmPateinneux1::~frmPateinneux1()
{
    if (admissionScreen() == this) setAdmissionScreen(nullptr);
}

// ---- building

QCheckBox* frmPateinneux1::box(Box b, const char* name, const QString& text)
{
    // The form is only the first parent. When a layout takes the box, Qt moves it to the widget
    // that layout belongs to.
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::fromLatin1(name));
    boxes_[at(b)] = c;
    return c;
}

// Radio buttons share the array with the check boxes, so boxState and setBoxState have to test
// which kind they hold. Which buttons exclude each other follows from their common parent after
// layout, not from this method.
QAbstractButton* frmPateinneux1::option(Box b, const char* name, const QString& text)
{
    auto* r = new QRadioButton(text, this);
    r->setObjectName(QString::fromLatin1(name));
    boxes_[at(b)] = r;
    return r;
}

QPushButton* frmPateinneux1::button(Button b, const char* name, const QString& text)
{
    auto* p = new QPushButton(text, this);
    p->setObjectName(QString::fromLatin1(name));
    // In a dialog Qt would otherwise let a focused button take over the Enter key. Only CSuchen is
    // made the default button, in buildSearchTab.
    p->setAutoDefault(false);
    buttons_[at(b)] = p;
    return p;
}

// A maxLength of 0 sets no limit of its own and leaves Qt's default in place. The event filter
// sends the field's events to this form, and fieldOf_ leads back from the widget to its
// enumerator, so a field created without this method would lack both.
QLineEdit* frmPateinneux1::field(Field f, const char* name, int maxLength)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    e->installEventFilter(this);
    fields_[at(f)] = e;
    fieldOf_.insert(e, f);
    return e;
}

// Like plainLabel, but entered in captions_, so the interface methods can read, change and hide
// it.
QLabel* frmPateinneux1::label(Caption c, const char* name, const QString& text)
{
    QLabel* l = plainLabel(name, text);
    captions_[at(c)] = l;
    return l;
}

// For texts that no enumerator addresses: apart from its object name the label is reachable only
// through the returned pointer, so a caller that needs it later has to keep that.
QLabel* frmPateinneux1::plainLabel(const char* name, const QString& text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Builds the four pages first and then sets the starting states. The second part reads the widget
// arrays, which are filled only by the page builders, so nothing from it may move up. A new widget
// that must start hidden or disabled belongs in the second part.
void frmPateinneux1::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    tab_ = new QTabWidget(this);
    tab_->setObjectName(QStringLiteral("SSIndexTab1"));
    // The order of adding gives the page numbers: 0 search, 1 queue, 2 request, 3 hospital data.
    // The test for page 2 below and the numbers passed to setTabEnabled and setCurrentTab depend
    // on it.
    tab_->addTab(buildSearchTab(), QStringLiteral("Patienten Suche"));
    tab_->addTab(buildQueueTab(), QStringLiteral("Aufnahmen zur BGR-Bestg."));
    tab_->addTab(buildRequestTab(), QStringLiteral("Anforderung erfassen"));
    tab_->addTab(buildHospitalTab(), QStringLiteral("Patientendaten vom KIS"));
    // Qt sends this signal only when the page changes, so the sample time is proposed on each
    // arrival at the request page and not on a click on the tab already open.
    connect(tab_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 2) proposeSampleTime();
    });
    outer->addWidget(tab_);
    // The user code for the request program's link, never shown.
    QLabel* code = label(Caption::l_anwendercode, "l_anwendercode", QStringLiteral("Anwendercode"));
    outer->addWidget(code);

    // Designed states at creation.
    // "Nachdruck BGR ARB-Liste" stays in reach: hidden, the work list could not be reprinted here.
    for (Button b : {Button::pbAnforderungen, Button::Command_MUKI}) {
        buttons_[at(b)]->hide();
        // Hidden and disabled are separate states: whoever shows one of these buttons later must
        // enable it as well, or it appears greyed out. The same holds for the boxes in the next
        // loop.
        buttons_[at(b)]->setEnabled(false);
    }
    for (Box b : {Box::C_E_BLUT_SPENDE, Box::chk_infektioes, Box::Chk_HEPA, Box::ChK_Thrombo_funktion, Box::C_DU_SUCHE,
                  Box::C_DU_BEST, Box::C_IGG_Subklassen, Box::chk_ExtraTest_0, Box::chk_ExtraTest_1,
                  Box::chk_ExtraTest_2, Box::chBGRLang4Automat, Box::chkAuftrtag4Automaten}) {
        boxes_[at(b)]->hide();
        boxes_[at(b)]->setEnabled(false);
    }
    // Ticked although hidden and disabled, so boxState returns 1 for it until something changes
    // it. The cast holds because this slot was filled by box() and not by option().
    static_cast<QCheckBox*>(boxes_[at(Box::chkAuftrtag4Automaten)])->setCheckState(Qt::Checked);
    buttons_[at(Button::cmddde)]->hide();
    // These boxes are only hidden and stay enabled, so making them visible is enough to use them.
    for (Box b : {Box::Rhesus, Box::Antigen_Konserven, Box::Kell_Positiv_Chk, Box::Ch_Kreuzblut, Box::ChBestrahlt})
        boxes_[at(b)]->hide();
    fields_[at(Field::t_Ortho_ExtAufnr)]->hide();
    for (Caption c : {Caption::l_ortho_extaufnr, Caption::lblEigenblut, Caption::LblKonserveAusgegeben, Caption::L_KELL,
                      Caption::lTagesnummer, Caption::l_anwendercode})
        captions_[at(c)]->hide();
    panels_[at(Panel::FKis)]->hide();
    // The emergency entry takes the analysis frame's place only when an admission asks for it.
    panels_[at(Panel::FrameBgrAkut)]->hide();
    buttons_[at(Button::Command3)]->setEnabled(false);
    buttons_[at(Button::pbBGRFromKorvadoc)]->setEnabled(false);
    fields_[at(Field::TStartSerie)]->setEnabled(false);
    // Disabling the frame disables the labels in it as well, while their own flags, as enabledFlag
    // reads them, stay unchanged.
    panels_[at(Panel::FrameLfd)]->setEnabled(false);
    combo1_->hide();
}

// Arranges the page in three columns: search fields, buttons, and the child and series frames. The
// result list lies below in row 3 across all three and takes the spare height.
QWidget* frmPateinneux1::buildSearchTab()
{
    auto* page = new QWidget(this);
    auto* lay = new QGridLayout(page);

    QGroupBox* suche = group(page, "FrameSuche", QStringLiteral("Suche nach..."));
    panels_[at(Panel::FrameSuche)] = suche;
    auto* g = new QGridLayout(suche);
    g->addWidget(plainLabel("LKisNr", QStringLiteral("MAC:")), 0, 0);
    g->addWidget(field(Field::TKisNr, "TKisNr", 20), 0, 1);
    g->addWidget(plainLabel("LPatNr", QStringLiteral("Pat.Nr.:")), 1, 0);
    g->addWidget(field(Field::TPnr, "TPnr", 8), 1, 1);
    g->addWidget(plainLabel("LName", QStringLiteral("Name:")), 2, 0);
    g->addWidget(field(Field::Tname, "Tname", 30), 2, 1);
    g->addWidget(plainLabel("LVorname", QStringLiteral("Vorname:")), 3, 0);
    g->addWidget(field(Field::TVname, "TVname", 24), 3, 1);
    g->addWidget(plainLabel("lSVNR", QStringLiteral("SVNR:")), 4, 0);
    g->addWidget(field(Field::txtSVNR, "txtSVNR", 8), 4, 1);
    combo1_ = new QComboBox(suche);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    g->addWidget(combo1_, 5, 1);
    QCheckBox* notfall = box(Box::Chk_Notfall, "Chk_Notfall", QStringLiteral("Notaufnahme"));
    notfall->setToolTip(QStringLiteral("NOTAUFNAHME dient ausschließlich zur Aufnahme bei Massenunfällen bei denen "
                                       "alphanumerische Notfallanhänger statt Patientennamen verwendet werden"));
    g->addWidget(notfall, 6, 1);
    g->addWidget(plainLabel("LStatus", QString()), 7, 0, 1, 2);
    lay->addWidget(suche, 0, 0, 3, 1);

    auto* buttonsBox = new QVBoxLayout;
    QPushButton* suchen = button(Button::CSuchen, "CSuchen", QStringLiteral("Suchen und &anzeigen"));
    // Enter starts the search; the other buttons are created without automatic default behaviour.
    suchen->setDefault(true);
    buttonsBox->addWidget(suchen);
    buttonsBox->addWidget(button(Button::CAufnehmen, "CAufnehmen", QStringLiteral("&Markierten Patienten aufnehmen")));
    buttonsBox->addWidget(button(Button::CNeuaufnahme, "CNeuaufnahme", QStringLiteral("&Neuaufnahme")));
    buttonsBox->addWidget(button(Button::cmddde, "cmddde", QStringLiteral("DDE")));
    buttonsBox->addWidget(button(Button::CBefDru, "CBefDru", QStringLiteral("B&GR Befund Duplikat drucken")));
    buttonsBox->addWidget(button(Button::Command4, "Command4", QStringLiteral("Nachdruck BGR ARB-Liste")));
    buttonsBox->addWidget(button(Button::pbAnforderungen, "pbAnforderungen", QStringLiteral("Anforderungen zu &Patienten")));
    // A button shown or hidden later keeps its place, so the others never move under the pointer.
    for (int i = 0; i < buttonsBox->count(); ++i)
        if (QWidget* b = buttonsBox->itemAt(i)->widget()) screens::keepPlaceWhenHidden({b});
    // Added after the loop above, which looks at widgets only. It keeps the buttons together at
    // the top of the column.
    buttonsBox->addStretch();
    lay->addLayout(buttonsBox, 0, 1, 3, 1);

    QGroupBox* kind = group(page, "FrameKind", QString());
    panels_[at(Panel::FrameKind)] = kind;
    auto* k = new QVBoxLayout(kind);
    k->addWidget(box(Box::Chkind, "Chkind", QStringLiteral("Kind")));
    // The options have a container of their own inside the child frame, so they can be hidden
    // while Chkind stays visible. As its only radio buttons they also exclude each other and
    // nothing else.
    auto* nkind = new QWidget(kind);
    nkind->setObjectName(QStringLiteral("PictureNKind"));
    panels_[at(Panel::PictureNKind)] = nkind;
    auto* n = new QVBoxLayout(nkind);
    // The two arrays run in parallel and the caption counts from 1: index 0 is Option1_0 with "1.
    // Kind", index 4 is Option1_4 with "5. Kind". A change to one array needs the same change in
    // the other.
    const Box options[] = {Box::Option1_0, Box::Option1_1, Box::Option1_2, Box::Option1_3, Box::Option1_4};
    const char* optionNames[] = {"Option1_0", "Option1_1", "Option1_2", "Option1_3", "Option1_4"};
    for (int i = 0; i < 5; ++i) n->addWidget(option(options[i], optionNames[i], QStringLiteral("%1. Kind").arg(i + 1)));
    k->addWidget(nkind);
    lay->addWidget(kind, 0, 2);
    // The child frame comes and goes with the field searched by: its place stays, the buttons beside it never move.
    screens::keepPlaceWhenHidden({kind});

    QGroupBox* lfd = group(page, "FrameLfd", QStringLiteral("Bg.Best.LfdNr./Serie"));
    panels_[at(Panel::FrameLfd)] = lfd;
    auto* l = new QHBoxLayout(lfd);
    l->addWidget(label(Caption::lfd, "lfd"));
    l->addWidget(plainLabel("Label4", QStringLiteral("/")));
    l->addWidget(label(Caption::Serie, "Serie"));
    lay->addWidget(lfd, 1, 2);

    auto* patDat = new DataGrid(QStringLiteral("PatDat"), page);
    grids_[at(Grid::PatDat)] = patDat;
    patDat->setCaption(QStringLiteral("Gefundene Patienten"));
    // patientListCell finds a value by the first text, the column name, so the captions can be
    // reworded freely: a caller asks for GDAT, not for GEB.DAT. Rows are added as plain lists of
    // cells and must follow this order.
    patDat->setColumns({gc("PNR", "PNR"),
                        gc("SVNR", "SVNR"),
                        gc("NAME", "NAME"),
                        gc("VORNAME", "VORNAME"),
                        gc("GDAT", "GEB.DAT."),
                        gc("BGR", "BGR"),
                        gc("GESCHLECHT", "M/W")});
    lay->addWidget(patDat, 3, 0, 1, 3);
    lay->setRowStretch(3, 1);
    return page;
}

// Builds the page with the queue of admitted patients and the start number of the next series. The
// start number field gets no length limit here and is disabled by buildLayout.
QWidget* frmPateinneux1::buildQueueTab()
{
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    QGroupBox* next = group(page, "FrameNextSerie", QStringLiteral("Die nächste Serie beginnt mit Nr.:"));
    auto* n = new QHBoxLayout(next);
    n->addWidget(field(Field::TStartSerie, "TStartSerie", 0));
    row->addWidget(next);
    row->addWidget(button(Button::CArbeitsliste, "CArbeitsliste", QStringLiteral("Arbeitsliste 10er Paket &Drucken")));
    row->addStretch();
    lay->addLayout(row);
    auto* queue = new DataGrid(QStringLiteral("PatEinGrid"), page);
    grids_[at(Grid::PatEinGrid)] = queue;
    queue->setCaption(QStringLiteral("Aufgenommene Patienten zur Blutgruppenbestimmung"));
    QList<GridColumn> cols;
    const char* names[] = {"LFDNR", "SVNR", "MAC", "PNR", "AUFNAHME", "NAME", "VORNAME", "GDAT", "WANNEIN",
                           "GESCHLECHT", "WEREIN", "AKTIV", "TITEL", "PRENAME"};
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        // The caption is the column name except in two cases: MAC is shown as AZ and GESCHLECHT as
        // M/W. Code that reads cells goes on using the name.
        const QString caption = name == QLatin1String("MAC") ? QStringLiteral("AZ")
                                : name == QLatin1String("GESCHLECHT") ? QStringLiteral("M/W") : name;
        GridColumn c;
        c.name = name;
        c.caption = caption;
        // Every queued row is active: "-1" in each row tells a person nothing.
        c.visible = name != QLatin1String("AKTIV");
        // The column is added even when it is not visible, so the cells of a row keep their
        // positions: AKTIV remains the twelfth and TITEL the thirteenth.
        cols.append(c);
    }
    queue->setColumns(cols);
    lay->addWidget(queue, 1);
    return page;
}

// Builds the request page. Known and new patient have separate panels in rows 0 and 1 on the left,
// with the analyses and the emergency entry below; ward, units, remarks and blood count stand on
// the right. The panels are stored singly, so the handlers can show the ones an admission needs.
QWidget* frmPateinneux1::buildRequestTab()
{
    auto* page = new QWidget(this);
    auto* lay = new QGridLayout(page);

    // Known patient.
    auto* known = new QWidget(page);
    known->setObjectName(QStringLiteral("PicPatN2"));
    panels_[at(Panel::PicPatN2)] = known;
    auto* kp = new QGridLayout(known);
    // The index is the number of the Known enumerator, so the order must follow that enumeration.
    // Index 5 has no label here; knownLabel answers Known::KisNumber with the label LKisNr2 in the
    // ward frame instead.
    const char* knownNames[] = {"LName2", "LVorname2", "LGebDat2", "LBgr2", "LPnr2", nullptr, "LKSvNr", "LGeschl2"};
    for (int i = 0; i < 8; ++i) {
        if (!knownNames[i]) continue;
        QLabel* l = plainLabel(knownNames[i], QString());
        known_.insert(i, l);
        // Four to a row: index 3 lands in row 0, column 3, and index 6 in row 1, column 2. The
        // skipped index 5 leaves row 1, column 1 empty.
        kp->addWidget(l, i / 4, i % 4);
    }
    // Must follow the loop: before it the map has no entry and value() would give a null pointer,
    // which setBloodGroupShown uses without a test.
    lBgr2_ = known_.value(int(Known::BloodGroup));
    kp->addWidget(label(Caption::L_BGR_Korr, "L_BGR_Korr"), 2, 0);
    kp->addWidget(label(Caption::L_KELL, "L_KELL", QStringLiteral("KEIN KELL BEI DER BLUTGRUPPE!")), 2, 1, 1, 2);
    kp->addWidget(button(Button::CBGRBest, "CBGRBest", QStringLiteral("BGR-Bestimmung")), 2, 3);
    kp->addWidget(label(Caption::LabelInfo, "LabelInfo"), 3, 0, 1, 2);
    kp->addWidget(label(Caption::LIntAnm, "LIntAnm"), 3, 2, 1, 2);
    kp->addWidget(label(Caption::Label24, "Label24"), 4, 0, 1, 2);
    kp->addWidget(label(Caption::LAK, "LAK"), 4, 2, 1, 2);
    kp->addWidget(label(Caption::L_AKST, "L_AKST", QStringLiteral("AK-ST")), 5, 0);
    kp->addWidget(label(Caption::l_DCT, "l_DCT"), 5, 1);
    kp->addWidget(label(Caption::lblEigenblut, "lblEigenblut", QStringLiteral("Eigenblut ist für diesen Patienten vorhanden!")), 5, 2);
    kp->addWidget(label(Caption::LblKonserveAusgegeben, "LblKonserveAusgegeben", QStringLiteral("Ausgegebene Konserven")), 5, 3);
    kp->addWidget(label(Caption::L_Transfusionszwischenfall, "L_Transfusionszwischenfall"), 6, 0, 1, 2);
    kp->addWidget(label(Caption::AK_TXT, "AK_TXT"), 6, 2, 1, 2);
    // The antibodies are shown once, in LAK; AK_TXT only carries their text to the store.
    captions_[at(Caption::AK_TXT)]->hide();
    screens::keepPlaceWhenHidden({captions_[at(Caption::AK_TXT)]});
    // The blinking notes keep their rows, so the boxes below never move under the pointer.
    for (Caption c : {Caption::LabelInfo, Caption::Label24, Caption::LIntAnm, Caption::lblEigenblut,
                      Caption::LblKonserveAusgegeben, Caption::L_AKST})
        screens::keepPlaceWhenHidden({captions_[at(c)]});
    kp->addWidget(label(Caption::L_GebName_Mehrfach, "L_GebName_Mehrfach"), 7, 0);
    kp->addWidget(label(Caption::L_titel_mehrfach, "L_titel_mehrfach"), 7, 1);
    QGroupBox* frame1 = group(known, "Frame1", QString());
    panels_[at(Panel::Frame1)] = frame1;
    auto* f1 = new QHBoxLayout(frame1);
    f1->addWidget(box(Box::C_auftrag, "C_auftrag", QStringLiteral("Auftragserweiterung")));
    f1->addWidget(plainLabel("Label8", QStringLiteral("Letzte Auftragnummer:")));
    f1->addWidget(label(Caption::Label7, "Label7"));
    kp->addWidget(frame1, 7, 2, 1, 2);
    lay->addWidget(known, 0, 0, 1, 2);

    // New patient.
    auto* neu = new QWidget(page);
    neu->setObjectName(QStringLiteral("PicNeuaufnahme"));
    panels_[at(Panel::PicNeuaufnahme)] = neu;
    auto* np = new QGridLayout(neu);
    np->addWidget(label(Caption::LPnr, "LPnr"), 0, 0);
    np->addWidget(label(Caption::LNameNeu, "LNameNeu"), 0, 1);
    np->addWidget(plainLabel("LVornameNeu", QStringLiteral("Vorname:")), 1, 0);
    np->addWidget(field(Field::vorname, "vorname", 24), 1, 1);
    np->addWidget(plainLabel("LGebdatNeu", QStringLiteral("Geburtsdatum: (TT.MM.JJJJ)")), 2, 0);
    // Ten characters are exactly the length of the TT.MM.JJJJ that the caption beside it asks for.
    np->addWidget(field(Field::TGebdat, "TGebdat", 10), 2, 1);
    np->addWidget(plainLabel("LSvnrNeu", QStringLiteral("SVNR:")), 3, 0);
    np->addWidget(field(Field::TSVNR, "TSVNR", 0), 3, 1);
    QGroupBox* frame7 = group(neu, "Frame7", QStringLiteral("Geschlecht"));
    auto* f7 = new QHBoxLayout(frame7);
    // The three options become children of Frame7 through its layout. This makes them exclude each
    // other without touching the child options on the search page.
    f7->addWidget(option(Box::OptionGeschlecht_0, "OptionGeschlecht_0", QStringLiteral("männlich")));
    f7->addWidget(option(Box::OptionGeschlecht_1, "OptionGeschlecht_1", QStringLiteral("weiblich")));
    f7->addWidget(option(Box::OptionGeschlecht_2, "OptionGeschlecht_2", QStringLiteral("unbekannt")));
    np->addWidget(frame7, 0, 2, 2, 1);
    np->addWidget(label(Caption::L_Titel, "L_Titel"), 2, 2);
    np->addWidget(label(Caption::L_Geburtsname, "L_Geburtsname"), 3, 2);
    np->addWidget(label(Caption::LKisNr1, "LKisNr1"), 4, 2);
    lay->addWidget(neu, 1, 0, 1, 2);

    // Ward.
    QGroupBox* frame4 = group(page, "Frame4", QStringLiteral("Station"));
    panels_[at(Panel::Frame4)] = frame4;
    auto* f4 = new QGridLayout(frame4);
    f4->addWidget(plainLabel("Label11", QStringLiteral("Anford. von Station:")), 0, 0);
    comboStat_ = new QComboBox(frame4);
    comboStat_->setObjectName(QStringLiteral("ComboStat"));
    f4->addWidget(comboStat_, 0, 1);
    f4->addWidget(box(Box::ChKlasse, "ChKlasse", QStringLiteral("Klassepatient")), 0, 2);
    f4->addWidget(field(Field::TKlasse, "TKlasse", 1), 0, 3);
    f4->addWidget(plainLabel("Label5", QStringLiteral("MAC:")), 1, 0);
    // This label is also what knownPatient and setKnownPatient use for Known::KisNumber. tkisnr3
    // beside it is written by setHospitalMac.
    f4->addWidget(label(Caption::LKisNr2, "LKisNr2"), 1, 1);
    f4->addWidget(label(Caption::tkisnr3, "tkisnr3"), 1, 2);
    f4->addWidget(plainLabel("Label16", QStringLiteral("Aufnahme Nr.:")), 2, 0);
    f4->addWidget(label(Caption::LAufnahme, "LAufnahme"), 2, 1);
    f4->addWidget(label(Caption::l_ortho_extaufnr, "l_ortho_extaufnr", QStringLiteral("Ortho Auftrag-NR")), 3, 0);
    f4->addWidget(field(Field::t_Ortho_ExtAufnr, "t_Ortho_ExtAufnr", 0), 3, 1);
    f4->addWidget(box(Box::chkAuftrtag4Automaten, "chkAuftrtag4Automaten", QStringLiteral("Auftrag für Automaten")), 3, 2, 1, 2);
    lay->addWidget(frame4, 0, 2);

    // Unit request.
    QGroupBox* req = group(page, "FrameKonservenanforderung", QStringLiteral("Konservenanforderung"));
    panels_[at(Panel::FrameKonservenanforderung)] = req;
    auto* r = new QGridLayout(req);
    r->addWidget(plainLabel("LBlutart", QStringLiteral("Blutart:")), 0, 0);
    comboBart_ = new QComboBox(req);
    comboBart_->setObjectName(QStringLiteral("ComboBart"));
    r->addWidget(comboBart_, 0, 1);
    r->addWidget(label(Caption::LbL_Blutarttext, "LbL_Blutarttext"), 0, 2, 1, 2);
    r->addWidget(plainLabel("LAnzahl", QStringLiteral("Anzahl:")), 1, 0);
    r->addWidget(field(Field::TKonsanzahl, "TKonsanzahl", 3), 1, 1);
    r->addWidget(plainLabel("LOpDatum", QStringLiteral("OP-Datum:")), 1, 2);
    r->addWidget(field(Field::Text1, "Text1", 10), 1, 3);
    r->addWidget(label(Caption::Anfo_Arzt_Inf_0, "Anfo_Arzt_Inf_0", QStringLiteral("Anfordernder Arzt:")), 2, 0);
    r->addWidget(field(Field::Arzt_0, "Arzt_0", 0), 2, 1);
    r->addWidget(label(Caption::Anfo_Arzt_Inf_1, "Anfo_Arzt_Inf_1", QStringLiteral("Abnehmender Arzt:")), 2, 2);
    r->addWidget(field(Field::Arzt_1, "Arzt_1", 0), 2, 3);
    r->addWidget(plainLabel("LDiagnose", QStringLiteral("Diagnose:")), 3, 0);
    r->addWidget(field(Field::TDiagnose, "TDiagnose", 59), 3, 1, 1, 3);
    r->addWidget(plainLabel("LInt", QStringLiteral("Interne Anmerkung:")), 4, 0);
    r->addWidget(field(Field::TInt, "TInt", 254), 4, 1, 1, 3);
    r->addWidget(label(Caption::lAbnahmeDat, "lAbnahmeDat", QStringLiteral("Abnahme-Datum:")), 5, 0);
    r->addWidget(field(Field::txtAbDat, "txtAbDat", 10), 5, 1);
    r->addWidget(label(Caption::lAbnahmeZeit, "lAbnahmeZeit", QStringLiteral("Abnahme-Uhrzeit:")), 5, 2);
    r->addWidget(field(Field::txtAbZeit, "txtAbZeit", 5), 5, 3);
    r->addWidget(plainLabel("LHb", QStringLiteral("Hb")), 6, 0);
    r->addWidget(field(Field::txtHb, "txtHb", 10), 6, 1);
    r->addWidget(plainLabel("LThrombo", QStringLiteral("Thrombo")), 6, 2);
    r->addWidget(field(Field::txtThrombo, "txtThrombo", 10), 6, 3);
    r->addWidget(box(Box::Ch_Kreuzblut, "Ch_Kreuzblut", QStringLiteral("Kreuzblut vorhanden")), 7, 0);
    r->addWidget(box(Box::ChBestrahlt, "ChBestrahlt", QStringLiteral("Bestrahlte Kons.")), 7, 1);
    r->addWidget(box(Box::Kell_Positiv_Chk, "Kell_Positiv_Chk", QStringLiteral("Kell-Positiv")), 7, 2);
    r->addWidget(box(Box::chk_infektioes, "chk_infektioes", QStringLiteral("Infektiös")), 7, 3);
    lay->addWidget(req, 1, 2);

    QGroupBox* frame6 = group(page, "Frame6", QStringLiteral("Anmerkungen:"));
    panels_[at(Panel::Frame6)] = frame6;
    auto* f6 = new QHBoxLayout(frame6);
    f6->addWidget(field(Field::TAnm, "TAnm", 60));
    lay->addWidget(frame6, 2, 2);

    // Analysis requests.
    QGroupBox* ana = group(page, "FrameAnalysen", QStringLiteral("Analysenanforderung"));
    panels_[at(Panel::FrameAnalysen)] = ana;
    auto* a = new QGridLayout(ana);
    // One entry for each check box: its slot, its object name and its caption. The order of the
    // table decides the place on the screen, so a new analysis added in the middle moves the ones
    // after it.
    struct B { Box b; const char* name; QString text; };
    const B analyses[] = {
        {Box::ChBgrBest, "ChBgrBest", QStringLiteral("Blutgruppenbestimmung")},
        {Box::C_AK_scr, "C_AK_scr", QStringLiteral("AK - Screening")},
        {Box::ChAKUnter, "ChAKUnter", QStringLiteral("AK-Suche, AK-Titer")},
        {Box::CdirCoombs, "CdirCoombs", QStringLiteral("Dir. Coombs")},
        {Box::CMonoCoombs, "CMonoCoombs", QStringLiteral("Monosp. Coombs")},
        {Box::Chk_kaelte, "Chk_kaelte", QStringLiteral("Kälteagglutinine")},
        {Box::cICTSGP, "cICTSGP", QStringLiteral("ICT/SGP")},
        {Box::Rhesus, "Rhesus", QStringLiteral("Bestimmung der Rhesusformel")},
        {Box::Antigen_Konserven, "Antigen_Konserven", QStringLiteral("Antigene bei Blutprodukten")},
        {Box::C_IGG_Subklassen, "C_IGG_Subklassen", QStringLiteral("IgG-Subklassen")},
        {Box::C_DU_BEST, "C_DU_BEST", QStringLiteral("Dweak-Bestimmung")},
        {Box::C_DU_SUCHE, "C_DU_SUCHE", QStringLiteral("Dweak-Suche")},
        {Box::ChK_Thrombo_funktion, "ChK_Thrombo_funktion", QStringLiteral("Thrombocytenfunktionsdiagnostik")},
        {Box::Chk_HEPA, "Chk_HEPA", QStringLiteral("Heparindiagnostik")},
        {Box::chk_ExtraTest_0, "chk_ExtraTest_0", QStringLiteral("ET")},
        {Box::chk_ExtraTest_1, "chk_ExtraTest_1", QStringLiteral("ET")},
        {Box::chk_ExtraTest_2, "chk_ExtraTest_2", QStringLiteral("ET")},
        {Box::chBGRLang4Automat, "chBGRLang4Automat", QStringLiteral("Lange BGR für Automat")},
        {Box::C_E_BLUT_SPENDE, "C_E_BLUT_SPENDE", QStringLiteral("Eigenblutspende")},
    };
    int i = 0;
    for (const B& b : analyses) {
        // Fills column by column, ten boxes each: entry 9 goes to row 9 of column 0, entry 10 to
        // row 0 of column 1. Boxes that buildLayout hides keep their grid position, so showing one
        // does not reorder the others.
        a->addWidget(box(b.b, b.name, b.text), i % 10, i / 10);
        ++i;
    }
    // Row 10 is the first one below the ten rows of boxes. With more than ten rows per column the
    // label would have to move.
    a->addWidget(label(Caption::lTagesnummer, "lTagesnummer"), 10, 0);
    lay->addWidget(ana, 2, 0, 1, 2);

    buildBgrAkut();
    // buildBgrAkut has to run first because it fills this panel's slot. The frame is created with
    // the form as parent and becomes part of this page here.
    lay->addWidget(panels_[at(Panel::FrameBgrAkut)], 3, 0, 1, 2);

    auto* rb = new DataGrid(QStringLiteral("SSDBGrid_RB"), page);
    grids_[at(Grid::SSDBGrid_RB)] = rb;
    rb->setCaption(QStringLiteral("Rotes Blutbild"));
    rb->setColumns({gc("Parameter", "Parameter"),
                    gc("Wert", "Wert"),
                    gc("Datun", "Datun")});
    lay->addWidget(rb, 3, 2);

    auto* bottom = new QHBoxLayout;
    QPushButton* weiter = button(Button::CWeiter, "CWeiter", QStringLiteral("&Weiter"));
    weiter->setStyleSheet(QStringLiteral("background-color: rgb(0, 192, 0);"));
    bottom->addWidget(weiter);
    bottom->addWidget(button(Button::Command1, "Command1", QStringLiteral("&Detailinformationen")));
    bottom->addWidget(button(Button::CAbbrPatDat, "CAbbrPatDat", QStringLiteral("Abb&rechen")));
    bottom->addWidget(button(Button::Command_MUKI, "Command_MUKI", QStringLiteral("Mutter/Kind Informationen vorhanden")));
    bottom->addWidget(button(Button::pbshowKorvadoc, "pbshowKorvadoc", QStringLiteral("Anzeige Daten Korvadoc")));
    bottom->addStretch();
    lay->addLayout(bottom, 4, 0, 1, 3);
    // The row with the emergency entry and the blood count takes the spare height, so the rows
    // above and the buttons below keep their size.
    lay->setRowStretch(3, 1);
    return page;
}

// Builds the frame for entering a blood group by hand and keeps each control in a member of its
// own. emergencyWidget maps the Emergency enumerators to these members, so a control added here
// also needs a case there. The caller puts the frame into the page.
void frmPateinneux1::buildBgrAkut()
{
    QGroupBox* akut = group(this, "FrameBgrAkut", QStringLiteral("Blutgruppenbeschreibung"));
    panels_[at(Panel::FrameBgrAkut)] = akut;
    auto* l = new QHBoxLayout(akut);
    QGroupBox* frame9 = group(akut, "Frame9", QStringLiteral("Blutgruppe"));
    auto* f9 = new QHBoxLayout(frame9);
    abo_ = new vlxBlutgruppePlus(QStringLiteral("vlxBlutgruppePlus1"), -1, frame9);
    rh_ = new vlxRhplus(QStringLiteral("vlxRhplus1"), -1, frame9);
    f9->addWidget(abo_);
    f9->addWidget(rh_);
    l->addWidget(frame9);
    QGroupBox* frRh = group(akut, "frRH", QStringLiteral("Rh"));
    auto* fr = new QHBoxLayout(frRh);
    rhC_ = new vlxRhC(QStringLiteral("vlxRhC1"), -1, frRh);
    rhD_ = new vlxRhD_1_m(QStringLiteral("vlxRhD_1_m1"), -1, frRh);
    rhE_ = new vlxRhE(QStringLiteral("vlxRhE1"), -1, frRh);
    fr->addWidget(rhC_);
    fr->addWidget(rhD_);
    fr->addWidget(rhE_);
    l->addWidget(frRh);
    posNeg2_ = new vlxPosNegNT(QStringLiteral("vlxPosNegNT2"), -1, akut);
    posNeg1_ = new vlxPosNegNT(QStringLiteral("vlxPosNegNT1"), -1, akut);
    // Number 2 stands to the left of number 1: the screen order is the reverse of the numbering.
    l->addWidget(posNeg2_);
    l->addWidget(posNeg1_);
    serumCheck_ = new vlxBgrDetail(QStringLiteral("vlxKT_SGPErg"), 1, QStringLiteral("SGP"), akut);
    l->addWidget(serumCheck_);
    l->addWidget(plainLabel("Laktext", QString()));
}

// Builds the page with the hospital's data above and the matching local patients below. The two
// halves are separate panels, FKis and FLokal. buildLayout hides the upper one at the start, and
// the lower one takes the spare height.
QWidget* frmPateinneux1::buildHospitalTab()
{
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    QGroupBox* kis = group(page, "FKis", QString());
    panels_[at(Panel::FKis)] = kis;
    auto* k = new QGridLayout(kis);
    struct C { Caption c; const char* name; const char* title; };
    struct T { const char* name; const char* title; };
    // Entry n of this table stands beside entry n of the titles below, for example Lkismac20 at
    // index 4 beside "MAC:". Both have eleven entries, and the loop runs over this one only, so a
    // value added here without a title would read past the end of the other.
    const C values[] = {{Caption::Lkisname, "Lkisname", nullptr},         {Caption::LKISVorname, "LKISVorname", nullptr},
                        {Caption::LKISGEBDAT, "LKISGEBDAT", nullptr}, {Caption::LKisGeschl, "LKisGeschl", nullptr},
                        {Caption::Lkismac20, "Lkismac20", nullptr},         {Caption::Lkislic, "Lkislic", nullptr},
                        {Caption::Lkissvnr, "Lkissvnr", nullptr},          {Caption::Lkistitel, "Lkistitel", nullptr},
                        {Caption::LKISGebname, "LKISGebname", nullptr}, {Caption::Lkisstation, "Lkisstation", nullptr},
                        {Caption::LKISKlasse, "LKISKlasse", nullptr}};
    // Each value's caption label, shown with its value.
    const T titles[] = {{"Lkname", "Name"},       {"Lkvorname", "Vorname"}, {"LKGebdat", "Geburtsdatum"}, {"LKGeschl", "M/W"},
                        {"LKMAC20", "MAC:"},      {"LKLIC", "LIC:"},        {"LKSvNrTitel", "SVNR:"},      {"LkTitel", "Titel:"},
                        {"LKGebName", "Geburtsname"}, {"LKStation", "Station:"}, {"LKlasse", "Klasse:"}};
    int row = 0;
    for (const C& c : values) {
        QLabel* title = plainLabel(titles[row].name, QString::fromUtf8(titles[row].title));
        k->addWidget(title, row, 0);
        k->addWidget(label(c.c, c.name), row, 1);
        ++row;
    }
    // After the eleven values row is 11 and goes on counting. Where two widgets share a line only
    // the second one advances it, so the order of these calls matters.
    k->addWidget(label(Caption::LkisMeldung, "LkisMeldung"), row++, 0, 1, 2);
    k->addWidget(label(Caption::lkorvadoc, "lkorvadoc", QStringLiteral("Korvadoc-Daten:")), row, 0);
    k->addWidget(label(Caption::lKISkorvadoc, "lKISkorvadoc"), row++, 1);
    k->addWidget(label(Caption::lKISBGR, "lKISBGR"), row, 0);
    k->addWidget(label(Caption::lKISBGRKH, "lKISBGRKH"), row++, 1);
    auto* kb = new QHBoxLayout;
    kb->addWidget(button(Button::pbshowKorvadoc2, "pbshowKorvadoc2", QStringLiteral("Anzeige Daten Korvadoc")));
    kb->addWidget(button(Button::pbBGRFromKorvadoc, "pbBGRFromKorvadoc",
                                QStringLiteral("Neuer Patient -                        BGR aus korvadoc übernehmen")));
    kb->addWidget(button(Button::Command2, "Command2", QStringLiteral("Erweiterte Suche starten")));
    kb->addWidget(button(Button::Command3, "Command3", QStringLiteral("Neuaufnahme")));
    k->addLayout(kb, row, 0, 1, 2);
    lay->addWidget(kis);

    QGroupBox* lokal = group(page, "FLokal", QString());
    panels_[at(Panel::FLokal)] = lokal;
    auto* lo = new QVBoxLayout(lokal);
    auto* matches = new DataGrid(QStringLiteral("SSDataGrid1"), lokal);
    grids_[at(Grid::SSDataGrid1)] = matches;
    matches->setCaption(QStringLiteral("Idente Patienten in Hemora"));
    // matchingPatientCell reads by the first text of each pair, so a caller asks for BGR and not
    // for the caption BLUTGRUPPE. The names are this grid's own and are not all spelled like those
    // of the search list.
    matches->setColumns({gc("PNR", "PNR"),
                         gc("Name", "NAME"),
                         gc("VorName", "VORNAME"),
                         gc("gdat", "Geb.Datum"),
                         gc("BGR", "BLUTGRUPPE"),
                         gc("geschlecht", "M/W"),
                         gc("LIC", "LIC"),
                         gc("SVNR", "SVNR")});
    lo->addWidget(matches, 1);
    auto* lb = new QHBoxLayout;
    lb->addWidget(button(Button::CKISLOkal, "CKISLOkal",
                         QStringLiteral("KIS-Daten zu markierten, lokalen Daten übernehmen - MEHRFACHAUFNAHME")));
    lb->addWidget(button(Button::CBefDru2, "CBefDru2", QStringLiteral("&BGR Befund Duplikat drucken")));
    lb->addWidget(button(Button::Command5, "Command5", QStringLiteral("&Detailinformationen")));
    // Has no Caption enumerator, so the pointer is kept in a member for later use.
    lPNR3_ = plainLabel("lPNR3", QStringLiteral("Patientennummer"));
    lb->addWidget(lPNR3_);
    lo->addLayout(lb);
    lay->addWidget(lokal, 1);
    return page;
}

// ---- the interface: patient summaries

void frmPateinneux1::setAntibodyText(const QString& t)
{
    // Both labels are written together, so after this call the text carried to the store equals
    // the text on the screen. Setting only one of them through setCaption would separate the two.
    captions_[at(Caption::LAK)]->setText(t);
    captions_[at(Caption::AK_TXT)]->setText(t);
}
// This setter and its neighbours write to the label directly. That skips nothing, because
// setCaption has change handlers only for LAufnahme, tkisnr3 and LkisMeldung.
void frmPateinneux1::setAntibodyHistoryNote(const QString& t) { captions_[at(Caption::Label24)]->setText(t); }
void frmPateinneux1::setScreeningText(const QString& t) { captions_[at(Caption::L_AKST)]->setText(t); }
void frmPateinneux1::setCoombsText(const QString& t) { captions_[at(Caption::l_DCT)]->setText(t); }
void frmPateinneux1::setIncidentText(const QString& t) { captions_[at(Caption::L_Transfusionszwischenfall)]->setText(t); }
QString frmPateinneux1::unitsText() const { return captions_[at(Caption::lblEigenblut)]->text(); }
void frmPateinneux1::setUnitsText(const QString& t) { captions_[at(Caption::lblEigenblut)]->setText(t); }
void frmPateinneux1::setIssuedUnitsText(const QString& t) { captions_[at(Caption::LblKonserveAusgegeben)]->setText(t); }
void frmPateinneux1::enableFirstName() { fields_[at(Field::vorname)]->setEnabled(true); }
void frmPateinneux1::setBloodGroupRequestEnabled(bool e) { setBoxEnabled(Box::ChBgrBest, e); }
// Uses the numeric states of setBoxState: true gives 1 and false gives 0, so the half-ticked state
// 2 cannot arise here.
void frmPateinneux1::setBloodGroupRequested(bool t) { setBoxState(Box::ChBgrBest, t ? 1 : 0); }
void frmPateinneux1::setScreeningRequestEnabled(bool e) { setBoxEnabled(Box::C_AK_scr, e); }
void frmPateinneux1::setScreeningRequested(bool t) { setBoxState(Box::C_AK_scr, t ? 1 : 0); }
void frmPateinneux1::showUnitRequest() { setPanelVisible(Panel::FrameKonservenanforderung, true); }

// Finds the label for one item of the known patient. The case number has its label in the ward
// frame; the rest come from known_. For an enumerator without an entry the result is null, and the
// methods below use it untested, so each enumerator needs its label in buildRequestTab.
QLabel* frmPateinneux1::knownLabel(Known f) const
{
    if (f == Known::KisNumber) return captions_[at(Caption::LKisNr2)];
    return known_.value(int(f));
}
QString frmPateinneux1::knownPatient(Known f) const { return knownLabel(f)->text(); }
void frmPateinneux1::setKnownPatient(Known f, const QString& t) { knownLabel(f)->setText(t); }
// Goes through setCaption and not straight to the label, so that tkisnr3_Change runs.
void frmPateinneux1::setHospitalMac(const QString& t) { setCaption(Caption::tkisnr3, t); }
// Reads the label's own flag. The answer is therefore the same whether or not the request page is
// in front or its panel is shown.
bool frmPateinneux1::isBloodGroupShown() const { return visibleFlag(lBgr2_); }
void frmPateinneux1::setBloodGroupShown(bool s) { lBgr2_->setVisible(s); }
QString frmPateinneux1::bloodGroupDisplay() const { return captions_[at(Caption::L_BGR_Korr)]->text(); }
// A label separate from lBgr2_, with its own text and visibility. Writing or hiding one leaves the
// other as it is.
void frmPateinneux1::setBloodGroupDisplay(const QString& t) { captions_[at(Caption::L_BGR_Korr)]->setText(t); }
void frmPateinneux1::setBloodGroupDisplayShown(bool s) { captions_[at(Caption::L_BGR_Korr)]->setVisible(s); }

QString frmPateinneux1::hospitalPatient(Hospital f) const
{
    // The number kept in kisSvnrWhole_ takes precedence over the label's text; the label is read
    // only while that member is empty.
    if (f == Hospital::SvNumber) return kisSvnrWhole_.isEmpty() ? captions_[at(Caption::Lkissvnr)]->text() : kisSvnrWhole_;
    // The enumerator's number is the index, so the order must follow Hospital: date of birth at 2,
    // sex at 5. SvNumber is dealt with before. Any other enumerator beyond 5 would read past the
    // end of the table.
    static const Caption map[] = {Caption::Lkisname, Caption::LKISVorname, Caption::LKISGEBDAT,
                                  Caption::Lkismac20, Caption::Lkislic, Caption::LKisGeschl};
    return captions_[at(map[int(f)])]->text();
}

// Without a marked row the read fails: no admission may go on with an empty patient number.
QString frmPateinneux1::matchingPatientCell(const QString& column) const
{
    // Asks for the marked row, not the one the cursor is on: merely moving through the list does
    // not choose a patient.
    const int r = selectedGridRow(Grid::SSDataGrid1);
    if (r < 0) throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord));
    return gridRow(Grid::SSDataGrid1, r).cell(column);
}

// The same rule for the search list: without a marked row it throws, so a caller cannot mistake a
// missing choice for an empty cell.
QString frmPateinneux1::patientListCell(const QString& column) const
{
    const int r = selectedGridRow(Grid::PatDat);
    if (r < 0) throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord));
    return gridRow(Grid::PatDat, r).cell(column);
}

void frmPateinneux1::setRemarksNote(const QString& t) { captions_[at(Caption::LabelInfo)]->setText(t); }
void frmPateinneux1::setInternalRemarksNote(const QString& t) { captions_[at(Caption::LIntAnm)]->setText(t); }
// Gives out a reference to the screen's own control, not a copy. It shows later entries as well
// and is valid only as long as the screen exists.
const ReactionRowReader& frmPateinneux1::serumCheckCard() const { return *serumCheck_; }

// ---- the interface: controls

int frmPateinneux1::boxState(Box b) const
{
    QAbstractButton* w = boxes_[at(b)];
    // A check box gives 1 for ticked, 2 for half-ticked and 0 for empty. A radio button has no
    // third state, so the line below gives only 1 or 0.
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
    return w->isChecked() ? 1 : 0;
}

// The counterpart of boxState. On a check box 1 and 2 are the ticked and half-ticked states and
// other numbers clear it; on a radio button anything but 0 selects it. Setting 2 on a radio button
// is therefore read back as 1.
void frmPateinneux1::setBoxState(Box b, int state)
{
    QAbstractButton* w = boxes_[at(b)];
    if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    else
        w->setChecked(state != 0);
}

// Returns what setBoxEnabled last set, even inside a disabled frame. The enabled and visible
// queries for buttons and fields work in the same way, so a state can be saved and put back
// without picking up that of the surroundings.
bool frmPateinneux1::isBoxEnabled(Box b) const { return enabledFlag(boxes_[at(b)]); }
void frmPateinneux1::setBoxEnabled(Box b, bool e) { boxes_[at(b)]->setEnabled(e); }
bool frmPateinneux1::isBoxVisible(Box b) const { return visibleFlag(boxes_[at(b)]); }
void frmPateinneux1::setBoxVisible(Box b, bool v) { boxes_[at(b)]->setVisible(v); }
QString frmPateinneux1::boxCaption(Box b) const { return boxes_[at(b)]->text(); }
void frmPateinneux1::setBoxCaption(Box b, const QString& t) { boxes_[at(b)]->setText(t); }
bool frmPateinneux1::isButtonEnabled(Button b) const { return enabledFlag(buttons_[at(b)]); }
void frmPateinneux1::setButtonEnabled(Button b, bool e) { buttons_[at(b)]->setEnabled(e); }
bool frmPateinneux1::isButtonVisible(Button b) const { return visibleFlag(buttons_[at(b)]); }
void frmPateinneux1::setButtonVisible(Button b, bool v) { buttons_[at(b)]->setVisible(v); }
QString frmPateinneux1::fieldText(Field f) const { return fields_[at(f)]->text(); }
void frmPateinneux1::setFieldText(Field f, const QString& t) { fields_[at(f)]->setText(t); }
bool frmPateinneux1::isFieldEnabled(Field f) const { return enabledFlag(fields_[at(f)]); }
void frmPateinneux1::setFieldEnabled(Field f, bool e) { fields_[at(f)]->setEnabled(e); }
bool frmPateinneux1::isFieldVisible(Field f) const { return visibleFlag(fields_[at(f)]); }
void frmPateinneux1::setFieldVisible(Field f, bool v) { fields_[at(f)]->setVisible(v); }
int frmPateinneux1::fieldMaxLength(Field f) const { return fields_[at(f)]->maxLength(); }
void frmPateinneux1::focusField(Field f)
{
    // Own flags, not whether the field's tab is the current one.
    QLineEdit* e = fields_[at(f)];
    // A hidden or disabled field is passed over silently and the focus stays where it was. Unlike
    // isFieldEnabled, isEnabled() is also false if a surrounding frame is disabled.
    if (!e->isHidden() && e->isEnabled()) e->setFocus(Qt::OtherFocusReason);
}
QString frmPateinneux1::caption(Caption c) const { return captions_[at(c)]->text(); }

void frmPateinneux1::setCaption(Caption c, const QString& t)
{
    // The text is set before the handler is called, so the handler finds the new value in the
    // label. Code that writes one of these three labels directly leaves its handler out.
    captions_[at(c)]->setText(t);
    // Labels with a change handler run it on every assignment.
    if (c == Caption::LAufnahme) LAufnahme_Change();
    else if (c == Caption::tkisnr3) tkisnr3_Change();
    else if (c == Caption::LkisMeldung) LkisMeldung_Change();
}

bool frmPateinneux1::isCaptionVisible(Caption c) const { return visibleFlag(captions_[at(c)]); }
void frmPateinneux1::setCaptionVisible(Caption c, bool v) { captions_[at(c)]->setVisible(v); }
bool frmPateinneux1::isPanelVisible(Panel p) const { return visibleFlag(panelWidget(p)); }
void frmPateinneux1::setPanelVisible(Panel p, bool v) { panelWidget(p)->setVisible(v); }
bool frmPateinneux1::isTabEnabled(int t) const { return tab_->isTabEnabled(t); }
void frmPateinneux1::setTabEnabled(int t, bool e) { tab_->setTabEnabled(t, e); }
int frmPateinneux1::currentTab() const { return tab_->currentIndex(); }
// Moving to page 2 from another page also sets off proposeSampleTime through the signal connected
// in buildLayout.
void frmPateinneux1::setCurrentTab(int t) { tab_->setCurrentIndex(t); }

QStringList frmPateinneux1::listEntries(List l) const
{
    QStringList out;
    for (int i = 0; i < combo(l)->count(); ++i) out << combo(l)->itemText(i);
    return out;
}
int frmPateinneux1::listIndex(List l) const { return combo(l)->currentIndex(); }
QString frmPateinneux1::listText(List l) const { return combo(l)->currentText(); }

// Runs the blood product handler by hand after the index is set, even if the index is the same as
// before. A negative index empties the choice and does not call the handler.
void frmPateinneux1::setListIndex(List l, int index)
{
    combo(l)->setCurrentIndex(index);
    if (l == List::ComboBart && index >= 0) ComboBart_Click();
}

// Compares the whole entry, upper and lower case included, and takes the first match. If there is
// none, the current choice stays and the caller gets false. A match goes through setListIndex, so
// the blood product handler runs here too.
bool frmPateinneux1::chooseListEntry(List l, const QString& t)
{
    const int i = combo(l)->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) return false;
    setListIndex(l, i);
    return true;
}

QString frmPateinneux1::gridCaption(Grid g) const { return grid(g)->caption(); }
void frmPateinneux1::setGridCaption(Grid g, const QString& t) { grid(g)->setCaption(t); }
bool frmPateinneux1::isGridVisible(Grid g) const { return grid(g)->visibleFlag(); }
void frmPateinneux1::setGridVisible(Grid g, bool v) { grid(g)->setVisibleFlag(v); }
int frmPateinneux1::gridRowCount(Grid g) const { return grid(g)->rowCount(); }

// Hands out column names and cells as a row type of the interface, so callers can look up a cell
// by name without knowing the grid class.
AdmissionGridRow frmPateinneux1::gridRow(Grid g, int r) const
{
    const GridRow row = grid(g)->row(r);
    return {row.names, row.cells};
}

void frmPateinneux1::clearGrid(Grid g) { grid(g)->removeAll(); }
void frmPateinneux1::addGridRow(Grid g, const QStringList& cells) { grid(g)->addRow(cells); }

void frmPateinneux1::addGridRows(Grid g, const QList<QStringList>& rows) { grid(g)->addRows(rows); }

// Returns the marked row, or -1 if none is marked. If several are marked only the first bookmark
// counts. The grid marks rows by bookmark, so it has to be turned into a row number before gridRow
// can use it.
int frmPateinneux1::selectedGridRow(Grid g) const
{
    const DataGrid* d = grid(g);
    return d->selectedCount() == 0 ? -1 : d->rowOf(d->selectedBookmark(0));
}

// The row the cursor is on, which need not be marked; selectedGridRow may return -1 at the same
// time.
int frmPateinneux1::currentGridRow(Grid g) const { return grid(g)->currentRow(); }

// Clears the old marks first, so exactly this row is marked, and then moves the cursor there as
// well. Afterwards selectedGridRow and currentGridRow agree; without the last call they could name
// different rows.
void frmPateinneux1::selectGridRow(Grid g, int r)
{
    DataGrid* d = grid(g);
    d->clearSelection();
    d->addToSelection(d->bookmark(r));
    d->setCurrentRow(r);
}

// The one place that ties an Emergency enumerator to its control. The switch has no default
// branch, so a compiler can warn about a missing case. The null at the end is for a value outside
// the cases, and callers such as setEmergencyVisible use the result untested.
QWidget* frmPateinneux1::emergencyWidget(Emergency e) const
{
    switch (e) {
    case Emergency::vlxBlutgruppePlus1: return abo_;
    case Emergency::vlxRhplus1: return rh_;
    case Emergency::vlxRhC1: return rhC_;
    case Emergency::vlxRhD_1_m1: return rhD_;
    case Emergency::vlxRhE1: return rhE_;
    case Emergency::vlxPosNegNT1: return posNeg1_;
    case Emergency::vlxPosNegNT2: return posNeg2_;
    case Emergency::vlxKT_SGPErg_1: return serumCheck_;
    }
    return nullptr;
}

// This cast and the next give null if the control is of another kind. The value methods below use
// that to choose: first a choice control, then a positive/negative control, and what is left is
// the serum check card.
vlxChoice* frmPateinneux1::emergencyChoice(Emergency e) const { return qobject_cast<vlxChoice*>(emergencyWidget(e)); }
vlxPosNegNT* frmPateinneux1::emergencyPosNeg(Emergency e) const { return qobject_cast<vlxPosNegNT*>(emergencyWidget(e)); }

// For vlxPosNegNT2 the first cast gives null and the second supplies text(). For vlxKT_SGPErg_1
// both give null and the card's result is returned. A new kind of control needs a branch of its
// own, or it would be answered with the card's result.
QString frmPateinneux1::emergencyValue(Emergency e) const
{
    if (vlxChoice* c = emergencyChoice(e)) return c->value();
    if (vlxPosNegNT* p = emergencyPosNeg(e)) return p->text();
    return serumCheck_->resultText();
}

// Chooses in the same order as emergencyValue, so a value is written to the control it is read
// from. The two methods, and clearEmergency, have to be extended together.
void frmPateinneux1::setEmergencyValue(Emergency e, const QString& v)
{
    if (vlxChoice* c = emergencyChoice(e)) c->setValue(v);
    else if (vlxPosNegNT* p = emergencyPosNeg(e)) p->setText(v);
    else serumCheck_->setResult(v);
}

// Only the positive/negative controls have a hint; for the other enumerators the call does
// nothing.
void frmPateinneux1::setEmergencyHint(Emergency e, const QString& preset)
{
    if (vlxPosNegNT* p = emergencyPosNeg(e)) p->setHint(preset);
}

void frmPateinneux1::clearEmergency(Emergency e)
{
    if (vlxChoice* c = emergencyChoice(e)) c->clear();
    else if (vlxPosNegNT* p = emergencyPosNeg(e)) p->clear();
    else serumCheck_->clearCells();
}

// Returns an empty text for controls without a mode, so a caller need not know the kind of control
// beforehand.
QString frmPateinneux1::emergencyKind(Emergency e) const
{
    if (vlxPosNegNT* p = emergencyPosNeg(e)) return p->mode();
    return {};
}

void frmPateinneux1::setEmergencyKind(Emergency e, const QString& k)
{
    if (vlxPosNegNT* p = emergencyPosNeg(e)) p->setMode(k);
}

// The cast is not checked at run time: every control that emergencyWidget returns must derive from
// vlxEntryBase.
bool frmPateinneux1::isEmergencyVisible(Emergency e) const { return static_cast<vlxEntryBase*>(emergencyWidget(e))->visibleFlag(); }
void frmPateinneux1::setEmergencyVisible(Emergency e, bool v) { emergencyWidget(e)->setVisible(v); }
bool frmPateinneux1::setSerumCheckLayout(const QString& layout) { return serumCheck_->setTest(layout); }
QString frmPateinneux1::serumCheckLayout() const { return serumCheck_->test(); }
void frmPateinneux1::setSerumCheckTitle(const QString& t) { serumCheck_->setTitle(t); }
void frmPateinneux1::setSerumCheckReadings(const QString& r) { serumCheck_->setResult(r); }
// The timer itself is the state; there is no separate flag that could differ from it.
bool frmPateinneux1::isBlinking() const { return timer1_->isActive(); }

// Switching on while already on starts the two seconds afresh. Switching off only stops the timer
// and does not change the visibility of any label here.
void frmPateinneux1::setBlinking(bool on)
{
    if (on) timer1_->start();
    else timer1_->stop();
}

}  // namespace hemora
