/*
 * Shows a hospital's SAP requests on two pages of one window: an overview with one row per case
 * and status, and a detail page for the cases picked there. Form_Load opens db_ and loads the
 * overview; DataGrids_Fuellen, FuelleMainGrid and gridMAIN_Click then run in that order, so the
 * position list follows the current row. pbBearbeiten_Click copies the selected rows into
 * recFaelle_, FuelleRecLeist reads their positions into recLeist_, and DetailansichtAnzeigen shows
 * the case at aktSatz_. Rejections and cancellations from the overview are written through
 * CDBSAPANF by order ID. pbDetailAbbrechen_Click leads back from either page: it drops the working
 * set and reads the overview again.
 */
#include "hospital/frmAnforderungen_SAP.h"

#include "controls/DataGrid.h"
#include "core/CSQLOrderBys.h"
#include "core/CSQLWheres.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/PersonMatch.h"
#include "hospital/CDBInPat.h"
#include "hospital/CDBSAPANF.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

using hemora::DataGrid;
using hemora::GridColumn;
using hemora::Proc;
namespace settings = hemora::settings;
namespace vb = hemora::vb;
namespace db = hemora::db;

// Named, not anonymous: the folder builds as one unit, where helpers of other files may share a name.
namespace sapwb {

// The parent owns the button, so callers never delete it. The object name is read as Latin-1 and
// should stay plain ASCII; the caption is a QString and may hold umlauts.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// With the default empty text this makes a value label that is filled later; its caption, where it
// has one, is a separate label beside it.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The name is the key by which cell() is asked for a value later, so renaming a column means
// changing its readers too. Hidden columns are passed with width 0 and still carry data:
// pbBearbeiten_Click reads PatID from one. Editing is off unless asked for.
GridColumn column(const QString& name, const QString& caption, int width, bool visible = true, bool editable = false)
{
    GridColumn c;
    c.name = name;
    c.caption = caption;
    c.widthTwips = width;
    c.visible = visible;
    c.editable = editable;
    return c;
}

// Every leading "0" of an activity code goes; a code of zeros only becomes empty.
QString withoutLeadingZeros(const QString& code)
{
    // "000120" stops at index 3 and gives "120"; "0000" runs to index 4, the length, and gives an
    // empty string. The length is tested before the character, otherwise a code of zeros would be
    // read past its end. A leading blank stops the loop at once, so zeros behind it stay.
    int i = 0;
    while (i < code.size() && code.at(i) == QLatin1Char('0')) ++i;
    return code.mid(i);
}

// hmrmenge when its value is above 0, else actquant as stored.
QString quantity(const cSAPANF& r)
{
    // The flag keeps text that is no number apart from a real 0, though both lead to ActQuant. The
    // conversion expects a decimal point: "2.5" is taken from HmrMenge, while "2,5", "0" and an
    // empty text fall back to ActQuant. The chosen text is returned as stored, not reformatted.
    bool ok = false;
    const double m = r.HmrMenge.toDouble(&ok);
    return ok && m > 0 ? r.HmrMenge : r.ActQuant;
}

}  // namespace sapwb

// Only the widgets and an empty working set are prepared here. The database is opened in
// Form_Load, so nothing that queries db_ may run before that.
frmAnforderungen_SAP::frmAnforderungen_SAP(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(Caption);
    // Qt deletes the object once the close is accepted, so a pointer to this window must not be
    // used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    resetWorkingSet();
}

// Closing db_ and telling the admission screen are not done here but in Form_Unload, which
// closeEvent calls while the widgets still exist.
frmAnforderungen_SAP::~frmAnforderungen_SAP() = default;

void frmAnforderungen_SAP::build()
{
    // Both pages go into the same outer layout and take turns by visibility. The order inside
    // matters: widgets come first, the button and tab handlers last, because the handlers reach
    // for widgets through members that must be set by then.
    auto* outer = new QVBoxLayout(this);

    // ---- overview page
    frAuswahl_ = new QGroupBox(QStringLiteral("Übersicht Anforderungen"), this);
    frAuswahl_->setObjectName(QStringLiteral("frAuswahl"));
    QFont bold = frAuswahl_->font();
    bold.setBold(true);
    frAuswahl_->setFont(bold);
    auto* ov = new QGridLayout(frAuswahl_);
    const QString modes[3] = {QStringLiteral("Offene Anforderungen"), QStringLiteral("Zugeordnete Anforderungen"),
                              QStringLiteral("Suche...")};
    auto* modeRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        pbUebersichtButton_[i] = sapwb::makeButton(frAuswahl_, i == 0 ? "pbUebersichtButton_0" : i == 1 ? "pbUebersichtButton_1" : "pbUebersichtButton_2", modes[i]);
        // The mode buttons stay hidden and disabled but have to exist, since DataGrids_Fuellen
        // sets the style of all three on each load.
        pbUebersichtButton_[i]->setVisible(false);
        pbUebersichtButton_[i]->setEnabled(false);
        modeRow->addWidget(pbUebersichtButton_[i]);
    }
    ov->addLayout(modeRow, 0, 0, 1, 2);
    gridMAIN_ = new DataGrid(QStringLiteral("gridMAIN"), frAuswahl_);
    gridMAIN_->setCaption(QStringLiteral("Anforderungsübersicht"));
    // Several cases can be picked for pbBearbeiten_Click, which works on the selection.
    // gridMAIN_Click, in contrast, looks at the current row only.
    gridMAIN_->setMultiSelect(true);
    gridMAIN_->setFieldSeparator(QLatin1Char('|'));
    // FuelleMainGrid adds its cells by position, 14 values for these 14 columns, so a column
    // inserted or moved here needs the same change there.
    gridMAIN_->setColumns({sapwb::column(QStringLiteral("medi_zahl"), QStringLiteral("Fallzahl"), 1931),
                           sapwb::column(QStringLiteral("in_lfdnr"), QStringLiteral("Lfd.Nr."), 1085),
                           sapwb::column(QStringLiteral("in_dringlich"), QStringLiteral("Prior."), 847),
                           sapwb::column(QStringLiteral("Name"), QStringLiteral("Name"), 4022),
                           sapwb::column(QStringLiteral("Vorname"), QStringLiteral("Vorname"), 2408),
                           sapwb::column(QStringLiteral("Geb.dat."), QStringLiteral("Geb.dat."), 1640),
                           sapwb::column(QStringLiteral("ch_status"), QStringLiteral("Status"), 1058),
                           sapwb::column(QStringLiteral("in_von_kost"), QStringLiteral("Anf.Kostenstelle"), 1852),
                           sapwb::column(QStringLiteral("da_orderdate"), QStringLiteral("Anf.Datum"), 1614),
                           sapwb::column(QStringLiteral("ds_solldate"), QStringLiteral("SollDatum"), 1614),
                           sapwb::column(QStringLiteral("in_arzt"), QStringLiteral("ArztNr."), 1244),
                           sapwb::column(QStringLiteral("in_ordertime"), QStringLiteral("Anf.Zeit"), 0, false),
                           sapwb::column(QStringLiteral("in_kost_num"), QStringLiteral("Zielkostenstelle"), 0, false),
                           sapwb::column(QStringLiteral("PatID"), QStringLiteral("PatID"), 0, false)});
    gridLEIST_ = new DataGrid(QStringLiteral("gridLEIST"), frAuswahl_);
    gridLEIST_->setCaption(QStringLiteral("Positionen Anforderungen"));
    gridLEIST_->setFieldSeparator(QLatin1Char('|'));
    // The names do not always tell the content: in_lfdnrleist holds the order ID, which
    // changeShownPositions reads back as the key of the position, and in_lfdnrord holds
    // Einrichtung. gridMAIN_Click fills the seven columns by position.
    gridLEIST_->setColumns({sapwb::column(QStringLiteral("medi_zahl"), QStringLiteral("Fallzahl"), 0, false),
                            sapwb::column(QStringLiteral("in_lfdnrord"), QStringLiteral("Lfd.Nr."), 0, false),
                            sapwb::column(QStringLiteral("in_lfdnrleist"), QStringLiteral("Anf.Nr."), 1773),
                            sapwb::column(QStringLiteral("ch_kmlcode"), QStringLiteral("Leistungscode"), 2831),
                            sapwb::column(QStringLiteral("in_kmlanz"), QStringLiteral("Anzahl"), 1111),
                            sapwb::column(QStringLiteral("ch_status"), QStringLiteral("Status"), 1058),
                            sapwb::column(QStringLiteral("ch_info"), QStringLiteral("Begründung"), 12541)});
    pbBearbeiten_ = sapwb::makeButton(frAuswahl_, "pbBearbeiten", QStringLiteral("Bearbeiten"));
    pbAB_ = sapwb::makeButton(frAuswahl_, "pbAB", QStringLiteral("Abweisen"));
    pbSTO_OK_ = sapwb::makeButton(frAuswahl_, "pbSTO_OK", QStringLiteral("Storno OK"));
    auto* topButtons = new QVBoxLayout;
    topButtons->addWidget(pbBearbeiten_);
    topButtons->addWidget(pbAB_);
    topButtons->addStretch();
    auto* lowButtons = new QVBoxLayout;
    lowButtons->addWidget(pbSTO_OK_);
    lowButtons->addStretch();
    ov->addWidget(gridMAIN_, 1, 0);
    ov->addLayout(topButtons, 1, 1);
    ov->addWidget(gridLEIST_, 2, 0);
    ov->addLayout(lowButtons, 2, 1);
    outer->addWidget(frAuswahl_);

    // ---- detail page
    frDetailansicht_ = new QGroupBox(this);
    frDetailansicht_->setObjectName(QStringLiteral("frDetailansicht"));
    auto* dv = new QVBoxLayout(frDetailansicht_);
    auto* pat = new QGroupBox(QStringLiteral("Patientendaten"), frDetailansicht_);
    pat->setObjectName(QStringLiteral("frPatientendaten"));
    auto* pg = new QGridLayout(pat);
    stKisnr_ = sapwb::makeLabel(pat, "stKisnr");
    stKisnr_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    stKisnr_->setAlignment(Qt::AlignCenter);
    lAnfStat_ = sapwb::makeLabel(pat, "lAnfStat", QStringLiteral("Anf.Station"));
    pg->addWidget(stKisnr_, 0, 0, 1, 2);
    pg->addWidget(lAnfStat_, 0, 2, 1, 2);
    // Each entry names the member that receives the new label, so one loop can create, place and
    // store them all. A label missing here would leave its member unset for the methods that write
    // to it.
    const struct {
        const char* name;
        const char* caption;
        QLabel** target;
        bool bold;
    } labels[] = {{"stName", "Name", &stName_, true},
                  {"stVorname", "Vorname", &stVorname_, true},
                  {"stPrename", "Geb.name", &stPrename_, false},
                  {"stGeschlecht", "Geschlecht", &stGeschlecht_, false},
                  {"stGeburtsdatum", "Geburtsdat.", &stGeburtsdatum_, false},
                  {"stSvnr", "SVNR", &stSvnr_, false},
                  {"stDringlich", "Dringlichkeit", &stDringlich_, true}};
    // Row 0 is taken by the case number and the ward. Each entry uses two columns, caption and
    // value, and c wraps at 4, so the seven entries fill rows 1 to 3 in pairs and the last stands
    // alone in row 4.
    int r = 1;
    int c = 0;
    for (const auto& l : labels) {
        pg->addWidget(new QLabel(QString::fromUtf8(l.caption), pat), r, c);
        *l.target = sapwb::makeLabel(pat, l.name);
        if (l.bold) (*l.target)->setStyleSheet(QStringLiteral("font-weight: bold"));
        pg->addWidget(*l.target, r, c + 1);
        c += 2;
        if (c >= 4) {
            c = 0;
            ++r;
        }
    }
    // A new style sheet replaces the one set in the loop rather than adding to it, which is why
    // bold is named again next to the colour.
    stDringlich_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    dv->addWidget(pat);

    tabAnforderungen_ = new QTabWidget(frDetailansicht_);
    tabAnforderungen_->setObjectName(QStringLiteral("tabAnforderungen"));
    const QString codeCaptions[2] = {QStringLiteral("Produktcode"), QStringLiteral("Leistungscode")};
    // The grid number has a fixed meaning: 0 takes products, 1 takes services.
    // AusfuellenAnforderungsdaten picks the grid by it, and the tabs are added in the same order.
    for (int i = 0; i < 2; ++i) {
        auto* g = new DataGrid(i == 0 ? QStringLiteral("gridAnforderungen_0") : QStringLiteral("gridAnforderungen_1"), tabAnforderungen_);
        g->setCaption(QStringLiteral("Anforderungen"));
        g->setFieldSeparator(QLatin1Char('|'));
        // RecNum is hidden and holds the index of the position in recLeist_, the link from a grid
        // row back to the working set. ch_info is the one column the user may type in.
        g->setColumns({sapwb::column(QStringLiteral("RecNum"), QStringLiteral("RecNum"), 0, false),
                       sapwb::column(QStringLiteral("in_lfdnrleist"), QStringLiteral("Anf.Nr."), 1500),
                       sapwb::column(QStringLiteral("ch_kmlcode"), codeCaptions[i], 1500),
                       sapwb::column(QStringLiteral("bezeichnung"), QStringLiteral("Bezeichnung"), 3000),
                       sapwb::column(QStringLiteral("in_kmlanz"), QStringLiteral("Anzahl"), 900),
                       sapwb::column(QStringLiteral("ch_status"), QStringLiteral("Status"), 900),
                       sapwb::column(QStringLiteral("ch_info"), QStringLiteral("Begründung"), 5000, true, true)});
        gridAnforderungen_[i] = g;
        connect(g, &DataGrid::keyPressed, this, [this, i](int& key) { gridAnforderungen_KeyPress(i, key); });
    }
    tabAnforderungen_->addTab(gridAnforderungen_[0], QStringLiteral("Produkte"));
    tabAnforderungen_->addTab(gridAnforderungen_[1], QStringLiteral("Leistungen"));
    auto* patPage = new QWidget(tabAnforderungen_);
    auto* pp = new QVBoxLayout(patPage);
    gridPatient_ = new DataGrid(QStringLiteral("gridPatient"), patPage);
    gridPatient_->setCaption(QStringLiteral("Patienten in Hemora"));
    gridPatient_->setFieldSeparator(QLatin1Char('|'));
    // The rows of workbenchPatients are copied cell by cell without looking at names, so these
    // eight columns must keep the order in which that query returns its fields.
    gridPatient_->setColumns({sapwb::column(QStringLiteral("intpst"), QStringLiteral("intpst"), 0, false),
                              sapwb::column(QStringLiteral("pnr"), QStringLiteral("PatNr"), 1200),
                              sapwb::column(QStringLiteral("name"), QStringLiteral("Name"), 2000),
                              sapwb::column(QStringLiteral("vorname"), QStringLiteral("Vorname"), 2000),
                              sapwb::column(QStringLiteral("gdat"), QStringLiteral("Gebdat"), 1200),
                              sapwb::column(QStringLiteral("geschlecht"), QStringLiteral("Geschl."), 800),
                              sapwb::column(QStringLiteral("svnr"), QStringLiteral("SVNr"), 1400),
                              sapwb::column(QStringLiteral("dvnr1"), QStringLiteral("DVNr"), 1400)});
    pp->addWidget(gridPatient_);
    auto* patButtons = new QHBoxLayout;
    pbNeuaufnahme_ = sapwb::makeButton(patPage, "pbNeuaufnahme", QStringLiteral("Neuaufnahme"));
    pbPatienteninfo_ = sapwb::makeButton(patPage, "pbPatienteninfo", QStringLiteral("Patienteninfo"));
    pbBGR_ = sapwb::makeButton(patPage, "pbBGR", QStringLiteral("BGR-Duplikatausdruck"));
    patButtons->addWidget(pbNeuaufnahme_);
    patButtons->addWidget(pbPatienteninfo_);
    patButtons->addWidget(pbBGR_);
    patButtons->addStretch();
    pp->addLayout(patButtons);
    // This page becomes tab index 2, the number tabAnforderungen_Click tests for. A tab inserted
    // before it would shift that number.
    tabAnforderungen_->addTab(patPage, QStringLiteral("Patienteninfo"));
    dv->addWidget(tabAnforderungen_, 1);

    auto* posButtons = new QHBoxLayout;
    pbDetailHinzufuegen_ = sapwb::makeButton(frDetailansicht_, "pbDetailHinzufuegen", QStringLiteral("Neue Anforderung"));
    pbDetailZuteilen_ = sapwb::makeButton(frDetailansicht_, "pbDetailZuteilen", QStringLiteral("Mark. Anford. zuordnen"));
    pbDetailErledigen_ = sapwb::makeButton(frDetailansicht_, "pbDetailErledigen", QStringLiteral("Mark. Anford. erledigen"));
    pbDetailAbweisen_ = sapwb::makeButton(frDetailansicht_, "pbDetailAbweisen", QStringLiteral("Mark. Anford. abweisen"));
    pbPlus_ = sapwb::makeButton(frDetailansicht_, "pbPlus", QStringLiteral("+"));
    pbMinus_ = sapwb::makeButton(frDetailansicht_, "pbMinus", QStringLiteral("-"));
    pbSichern_ = sapwb::makeButton(frDetailansicht_, "pbSichern", QStringLiteral("Daten sichern"));
    pbZuteilen_ = sapwb::makeButton(frDetailansicht_, "pbZuteilen", QStringLiteral("Zuordnen"));
    pbErledigen_ = sapwb::makeButton(frDetailansicht_, "pbErledigen", QStringLiteral("Erledigen"));
    pbAbweisen_ = sapwb::makeButton(frDetailansicht_, "pbAbweisen", QStringLiteral("Abweisen"));
    pbDetailAbbrechen_ = sapwb::makeButton(frDetailansicht_, "pbDetailAbbrechen", QStringLiteral("Abbrechen"));
    // Hidden by design: the picker of new positions and the whole-case operations.
    for (QPushButton* b : {pbDetailHinzufuegen_, pbDetailErledigen_, pbZuteilen_, pbErledigen_, pbAbweisen_}) b->setVisible(false);
    // The hidden buttons join the row as well: a Qt layout reserves no room for a hidden widget,
    // and other methods enable or disable these buttons without asking whether they are visible.
    for (QPushButton* b : {pbDetailHinzufuegen_, pbDetailZuteilen_, pbDetailErledigen_, pbDetailAbweisen_, pbPlus_, pbMinus_,
                           pbSichern_, pbZuteilen_, pbErledigen_, pbAbweisen_})
        posButtons->addWidget(b);
    posButtons->addStretch();
    posButtons->addWidget(pbDetailAbbrechen_);
    dv->addLayout(posButtons);
    LPNR_ = sapwb::makeLabel(frDetailansicht_, "LPNR");
    LPNR_->setVisible(false);
    outer->addWidget(frDetailansicht_);
    // The window starts on the overview; the detail page is shown by DetailansichtAnzeigen only.
    frDetailansicht_->setVisible(false);

    // ---- handlers
    connect(gridMAIN_, &DataGrid::clicked, this, [this] { gridMAIN_Click(); });
    connect(pbAB_, &QPushButton::clicked, this, [this] { pbAB_Click(); });
    connect(pbSTO_OK_, &QPushButton::clicked, this, [this] { pbSTO_OK_Click(); });
    connect(pbBearbeiten_, &QPushButton::clicked, this, [this] { pbBearbeiten_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(pbUebersichtButton_[i], &QPushButton::clicked, this, [this, i] { pbUebersichtButton_Click(static_cast<short>(i)); });
    // This connection must come after the tabs and buttons are made. Adding the first tab already
    // changes the current index, and the handler would then touch detail buttons that had not been
    // created.
    connect(tabAnforderungen_, &QTabWidget::currentChanged, this, [this] { tabAnforderungen_Click(); });
    // The three detail buttons share one method and differ only in the status code passed: "ZU" to
    // assign, "AB" to reject, "OK" to complete.
    connect(pbDetailZuteilen_, &QPushButton::clicked, this, [this] { SetzePositionsstatus(QStringLiteral("ZU")); });
    connect(pbDetailAbweisen_, &QPushButton::clicked, this, [this] { SetzePositionsstatus(QStringLiteral("AB")); });
    connect(pbDetailErledigen_, &QPushButton::clicked, this, [this] { SetzePositionsstatus(QStringLiteral("OK")); });
    connect(pbPlus_, &QPushButton::clicked, this, [this] { pbPlusMinus_Click(1); });
    connect(pbMinus_, &QPushButton::clicked, this, [this] { pbPlusMinus_Click(-1); });
    connect(pbSichern_, &QPushButton::clicked, this, [this] { pbSichern_Click(); });
    connect(pbZuteilen_, &QPushButton::clicked, this, [this] { pbZuteilen_Click(); });
    connect(pbErledigen_, &QPushButton::clicked, this, [this] { pbErledigen_Click(); });
    connect(pbAbweisen_, &QPushButton::clicked, this, [this] { pbAbweisen_Click(); });
    connect(pbDetailAbbrechen_, &QPushButton::clicked, this, [this] { pbDetailAbbrechen_Click(); });
    connect(pbDetailHinzufuegen_, &QPushButton::clicked, this, [this] { pbDetailHinzufuegen_Click(); });
    connect(pbNeuaufnahme_, &QPushButton::clicked, this, [this] { pbNeuaufnahme_Click(); });
    connect(pbPatienteninfo_, &QPushButton::clicked, this, [this] { pbPatienteninfo_Click(); });
    connect(pbBGR_, &QPushButton::clicked, this, [this] { pbBGR_Click(); });
    resize(1000, 560);
}

// ---- window

void frmAnforderungen_SAP::Form_Load()
{
    // The work is cut into numbered steps, each a lambda, so a return inside a step leaves that
    // step and not the method. Step 4 needs the connection opened in step 2, and the pages are set
    // before the first load fills them.
    Proc p("[frmAnforderungen_SAP] Private Sub Form_Load()");
    p(1, [&] {
        // Inside an MDI area the frame around this widget is what has to be moved; standing alone,
        // the window moves itself. Form_Unload makes the same choice for closing.
        QWidget* host = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        host->move(0, 0);
        // Never smaller than the admission screen it is opened from.
        if (QWidget* adm = hemora::screens::instance(QStringLiteral("frmPateinneux1"))) {
            // Width and height are compared separately: with this window at 1000 by 560 and an
            // admission screen of 1200 by 500, the result is 1200 by 560.
            QSize s = size();
            s.setWidth(std::max(s.width(), adm->width()));
            s.setHeight(std::max(s.height(), adm->height()));
            resize(s);
        }
    });
    // Its own connection, from the program's database settings; no built-in account.
    p(2, [&] { db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });
    p(3, [&] {
        frDetailansicht_->setVisible(false);
        frAuswahl_->setVisible(true);
    });
    // The first load uses the same path as a click on the first mode button, so the overview has
    // one way of being filled.
    p(4, [&] { pbUebersichtButton_Click(0); });
}

void frmAnforderungen_SAP::closeEvent(QCloseEvent* event)
{
    // Set before Form_Unload, which otherwise would ask the host to close while that close is
    // already under way.
    closing_ = true;
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmAnforderungen_SAP::Form_Unload()
{
    // The clean-up runs once, whichever way it is reached. Called directly, Form_Unload closes the
    // host, the resulting closeEvent calls it a second time, and that call ends here.
    if (unloaded_) return;
    unloaded_ = true;
    Proc p("[frmAnforderungen_SAP] Private Sub Form_Unload(Cancel As Integer)");
    p(1, [&] {
        // The window may be open without an admission screen; then there is no button to release
        // and no window to bring forward, and the step does nothing.
        if (hemora::IAdmissionScreen* s = hemora::admissionScreen()) {
            s->setButtonEnabled(hemora::IAdmissionScreen::Button::pbAnforderungen, true);
            if (QWidget* adm = hemora::screens::instance(QStringLiteral("frmPateinneux1"))) {
                QWidget* host = qobject_cast<QMdiSubWindow*>(adm->parentWidget()) ? adm->parentWidget() : adm;
                host->raise();
                host->activateWindow();
            }
        }
    });
    p(2, [&] {
        resetWorkingSet();
        // Unloading can happen without a connection, for instance when opening it in Form_Load
        // failed, so db_ is closed only if it is set.
        if (db_.isSet()) db_.close();
        QWidget* host = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        // A direct call still has to close the window; a call from closeEvent must not, because
        // there the close is already running.
        if (!closing_) host->close();
    });
}

void frmAnforderungen_SAP::pbUebersichtButton_Click(short Index)
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbUebersichtButton_Click(Index As Integer)", {{"Index", static_cast<int>(Index)}});
    p(1, [&] { DataGrids_Fuellen(Index); });
}

void frmAnforderungen_SAP::DataGrids_Fuellen(short paraArt)
{
    Proc p("[frmAnforderungen_SAP] Private Sub DataGrids_Fuellen(paraArt As Integer)", {{"paraArt", static_cast<int>(paraArt)}});
    // Both objects collect the parts of the query and are passed on by reference; they live
    // outside the steps because steps 2 and 3 fill them and step 4 uses them.
    CSQLWheres wheres;
    CSQLOrderBys orderBys;
    p(1, [&] {
        // The mode button of the mode stands out; the window only ever uses mode 0.
        for (int i = 0; i < 3; ++i) pbUebersichtButton_[i]->setStyleSheet(i == paraArt ? QStringLiteral("background-color: cyan") : QString());
    });
    // FuelleMainGrid merges only neighbouring rows of the same case and status, so it depends on
    // this order. Sorted otherwise, one case could appear in several overview rows.
    p(2, [&] { orderBys.Add(QStringLiteral("HMRSTATUS,FallNummer")); });
    p(3, [&] {
        // The brackets hold the OR together when the condition is joined with others. Only mode 0
        // adds a condition; for another number the list of conditions stays empty.
        if (paraArt == 0) wheres.Add(QStringLiteral("(HMRSTATUS = 'NEW' or HMRSTATUS = 'STO')"));
    });
    p(4, [&] {
        Module2::SetHourglass(this);
        FuelleMainGrid(wheres, orderBys);
    });
    p(5, [&] {
        gridMAIN_->update();
        // Reloading does not count as a click, so the handler is called by hand to bring the
        // position list and the buttons in line with the new current row.
        gridMAIN_Click();
        platform::DoEvents();
    });
    // Placed after the steps, not inside one, so the cursor is reset even if a step was left
    // early.
    Module2::ResetHourglass(this);
}

void frmAnforderungen_SAP::FuelleMainGrid(CSQLWheres& Wheres, CSQLOrderBys& Orderbys)
{
    Proc p("[frmAnforderungen_SAP] Private Sub FuelleMainGrid(Wheres As CSQLWheres, Orderbys As CSQLOrderBys)");
    p(1, [&] {
        gridMAIN_->removeAll();
        platform::DoEvents();
    });
    CSAPANFs rows;
    // The gateway lives only inside step 2, so its error has to be carried out in a variable.
    // Without it the method could not tell a failed read from an empty result.
    bool failed = false;
    p(2, [&] {
        CDBSAPANF gw;
        rows = gw.Query(Wheres, Orderbys, db_);
        if (gw.IsError()) {
            failed = true;
            platform::MsgBox(QStringLiteral("Fehler ") + gw.ErrorText(), platform::vbOKOnly | platform::vbCritical, windowTitle());
        }
    });
    // After a failed read the grid stays empty, since step 1 has already cleared it; no partly
    // read rows are shown.
    if (failed || p.left()) return;
    p(3, [&] {
        // prevFall and prevStatus start empty, so a first record with an empty case number and
        // status would look like a repetition. The flag makes sure the first record is shown.
        bool first = true;
        QString prevFall, prevStatus;
        for (const cSAPANF& r : rows) {
            // The case's present patient as the detail view shows him: a case in conflict is nobody's.
            QString name = QStringLiteral("FEHLER: UNBEKANNTER"), vorname = QStringLiteral("PATIENT"), gebdat;
            const person::Case c = person::caseOf(db_, r.Fallnummer);
            if (c.found()) {
                name = c.field("Name");
                vorname = c.field("Vorname");
                gebdat = c.field("GebDatJJJJMMTT");
            }
            // The table has one record per position, the overview one row per case and status.
            // Sorted records NEW/100, NEW/100, NEW/200, STO/100 give three rows: the second is
            // dropped, and case 100 returns because its status differs. The other cells come from
            // the first record of each group.
            if (first || r.Fallnummer != prevFall || r.HmrStatus != prevStatus) {
                // Cells one by one: a "|" in a text of SAP cannot shift the columns.
                gridMAIN_->addRow({r.Fallnummer, QString(), r.OrderPri, name, vorname, gebdat, r.HmrStatus, r.Demandunip,
                                   r.WANNEIN.left(10),
                                   r.Prefdate.left(4) + QLatin1Char('.') + r.Prefdate.mid(4, 2) + QLatin1Char('.') + r.Prefdate.mid(6, 2),
                                   r.AnfArzt, QString(), QString(), r.PatId});
                prevFall = r.Fallnummer;
                prevStatus = r.HmrStatus;
                first = false;
            }
        }
    });
}

void frmAnforderungen_SAP::gridMAIN_Click()
{
    // Runs on a click and also after each load. It follows the current row, shows the positions of
    // that row's case and status, and offers the buttons that suit the status.
    Proc p("[frmAnforderungen_SAP] Private Sub gridMAIN_Click()");
    Module2::SetHourglass(this);
    const int row = gridMAIN_->currentRow();
    // After a load without results there is no valid row. The hourglass was set above, so this
    // early exit has to reset it itself.
    if (row < 0 || row >= gridMAIN_->rowCount()) {
        Module2::ResetHourglass(this);
        return;
    }
    QString fall, status;
    p(1, [&] {
        fall = gridMAIN_->cell(row, QStringLiteral("medi_zahl"));
        status = gridMAIN_->cell(row, QStringLiteral("ch_status"));
    });
    p(2, [&] {
        // A cancelled request can only be confirmed, any other can be opened for editing, so the
        // two buttons exclude each other. pbAB_ is not switched here.
        const bool sto = status == QLatin1String("STO");
        pbSTO_OK_->setVisible(sto);
        pbSTO_OK_->setEnabled(sto);
        pbBearbeiten_->setVisible(!sto);
        pbBearbeiten_->setEnabled(!sto);
    });
    p(3, [&] {
        gridLEIST_->removeAll();
        CSQLWheres w;
        // The values are bound to the placeholders, not written into the SQL text. The status
        // condition is needed beside the case number: a case can be listed once as NEW and once as
        // STO, and each row must show its own positions.
        w.Add(QStringLiteral("Fallnummer = ?"), QString(), {fall});
        w.Add(QStringLiteral("hmrstatus = ?"), QString(), {status});
        CSQLOrderBys o;
        o.Add(QStringLiteral("orderid"));
        CDBSAPANF gw;
        // A failed read lists what was read before it, without a message.
        for (const cSAPANF& r : gw.Query(w, o, db_))
            gridLEIST_->addRow({r.Fallnummer, r.Einrichtung, r.OrderID, sapwb::withoutLeadingZeros(vb::rtrim(r.ActivityID)), sapwb::quantity(r),
                                r.HmrStatus, r.Anamnesis});
    });
    p(4, [&] { platform::DoEvents(); });
    Module2::ResetHourglass(this);
}

void frmAnforderungen_SAP::pbAB_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbAB_Click()");
    // The rejection covers the positions listed in gridLEIST_, which belong to the current row.
    // Further rows selected in gridMAIN_ are not touched.
    changeShownPositions(p, QStringLiteral("Abweisung bestätigen ?"), &CDBSAPANF::AnfStornoNew);
}

void frmAnforderungen_SAP::pbSTO_OK_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbSTO_OK_Click()");
    // Takes the same path as the rejection, with another question and another gateway method. The
    // button is offered only for a current row with status STO.
    changeShownPositions(p, QStringLiteral("Storno bestätigen ?"), &CDBSAPANF::AnfStornoSTE);
}

// Rejecting open requests and confirming cancellations: asked once, then each shown position's
// status changed until one fails.
void frmAnforderungen_SAP::changeShownPositions(Proc& p, const QString& question,
                                                void (CDBSAPANF::*change)(const cSAPANF&, hemora::db::Database&))
{
    // Starts as no, so if the question could not be shown or answered, nothing is changed.
    bool yes = false;
    p(1, [&] {
        yes = platform::MsgBox(question, platform::vbYesNo | platform::vbQuestion, QStringLiteral("Storno von Anforderungen")) ==
              platform::vbYes;
    });
    if (!yes || p.left()) return;
    p(2, [&] {
        CDBSAPANF gw;
        // Only OrderID is ever set in this record, so a method passed as change must find the
        // position by that alone.
        cSAPANF rec;
        for (int i = 0; i < gridLEIST_->rowCount(); ++i) {
            // The current row moves along with the loop, so after a failure the grid marks the
            // position that could not be changed.
            gridLEIST_->setCurrentRow(i);
            rec.OrderID = gridLEIST_->cell(i, QStringLiteral("in_lfdnrleist"));
            (gw.*change)(rec, db_);
            // Changes made before the failure are not taken back here: with three positions and an
            // error at the second, the first is changed and the third is not tried.
            if (gw.IsError()) {
                platform::MsgBox(QStringLiteral("Fehler beim Ändern Status von Storno Anforderung"),
                                 platform::vbOKOnly | platform::vbCritical, QStringLiteral("Storno Anforderungen"));
                break;
            }
        }
    });
    // Used from the overview for its side effect: it drops the working set and loads the lists
    // again. It also follows a failed change, so the grids show the stored state and not the
    // expected one.
    p(3, [&] { pbDetailAbbrechen_Click(); });
}

// ---- detail view

void frmAnforderungen_SAP::resetWorkingSet()
{
    // Both vectors keep one empty entry even when nothing is loaded, so reading index 0 stays
    // within bounds. The number of real entries is in anzFaelle_ and anzLeist_; the vector sizes
    // are one larger and must not be used as counts.
    recFaelle_.assign(1, RecFall{});
    recLeist_.assign(1, RecLeistEntry{});
    anzLeist_ = 0;
    aktSatz_ = 0;
    anzFaelle_ = 0;
    knownStatus_.clear();
}

void frmAnforderungen_SAP::pbBearbeiten_Click()
{
    // Copies the selected overview rows into the working set and opens the first. The later steps
    // build on each other: positions need the cases, the detail view needs both, and the patient
    // search needs the labels written by the detail view.
    Proc p("[frmAnforderungen_SAP] Private Sub pbBearbeiten_Click()");
    p(1, [&] { lAnfStat_->clear(); });
    // Without a selection only the ward label has been cleared; the overview stays in front and
    // the working set is unchanged.
    if (gridMAIN_->selectedCount() == 0) return;
    Module2::SetHourglass(this);
    const int n = gridMAIN_->selectedCount();
    p(2, [&] {
        // One entry more than there are cases: with 3 selected rows, indexes 0 to 2 are filled and
        // index 3 stays empty.
        recFaelle_.assign(static_cast<size_t>(n) + 1, RecFall{});
        recLeist_.assign(1, RecLeistEntry{});
        anzLeist_ = 0;
        knownStatus_.clear();
        anzFaelle_ = static_cast<short>(n);
        aktSatz_ = 0;
    });
    p(3, [&] {
        const int cur = gridMAIN_->currentRow();
        // The ward is taken from the current row, not from each selected one, so with several
        // cases the label shows a single ward.
        if (cur >= 0 && cur < gridMAIN_->rowCount()) lAnfStat_->setText(gridMAIN_->cell(cur, QStringLiteral("in_von_kost")));
    });
    p(4, [&] {
        for (int i = 0; i < n; ++i) {
            // The rows are addressed by bookmark because the selected rows need not be neighbours;
            // i counts the selection, not the rows of the grid.
            const hemora::Bookmark b = gridMAIN_->selectedBookmark(i);
            const auto c = [&](const char* col) { return gridMAIN_->cell(b, QString::fromLatin1(col)); };
            RecFall& f = recFaelle_[static_cast<size_t>(i)];
            f.medi_zahl = c("medi_zahl");
            f.in_lfdnr = c("in_lfdnr");
            f.ch_status = c("ch_status");
            f.in_von_kost = c("in_von_kost");
            f.in_kost_num = c("in_kost_num");
            f.da_orderdate = c("da_orderdate");
            f.in_ordertime = c("in_ordertime");
            f.in_arzt = c("in_arzt");
            f.patid = c("PatID");
            // The urgency is a byte; SAP may leave it empty. The number reader also takes "nan":
            // no urgency either (it would pass the range check and read as some number).
            const QString pri = vb::trim(c("in_dringlich"));
            // An empty urgency skips the conversion and keeps this 0, so it counts as no urgency
            // and not as an error.
            double v = 0;
            if (!pri.isEmpty()) {
                bool ok = false;
                v = pri.toDouble(&ok);
                if (!ok || !std::isfinite(v))
                    throw hemora::HemoraError(hemora::err::TypeMismatch, hemora::err::text(hemora::err::TypeMismatch));
                // The upper limit is 255.5 because rounding follows: 255.4 becomes 255 and still
                // fits a byte, while 255.5 would become 256 and raises the overflow error instead.
                if (v < -0.5 || v >= 255.5) throw hemora::HemoraError(hemora::err::Overflow, hemora::err::text(hemora::err::Overflow));
            }
            f.in_dringlich = static_cast<int>(std::lround(v));
        }
    });
    p(5, [&] { FuelleRecLeist(); });
    p(6, [&] { DetailansichtAnzeigen(); });
    // Comes after the detail view because it searches with the name, birth date and case number
    // found in the labels.
    p(7, [&] { FuellePatientenInfoGrid(); });
    Module2::ResetHourglass(this);
}

void frmAnforderungen_SAP::FuelleRecLeist()
{
    // Reads the open positions of all selected cases into one list, case after case. The list is
    // not divided by case; readers compare Fallnummer, as AusfuellenAnforderungsdaten does.
    Proc p("[frmAnforderungen_SAP] Private Sub FuelleRecLeist()");
    if (anzFaelle_ < 1) return;
    p(1, [&] {
        // Counts across all cases and is also the place for the next insertion, so it must not
        // start again at 0 for each case.
        int taken = 0;
        for (int i = 0; i < anzFaelle_; ++i) {
            CSQLWheres w;
            w.Add(QStringLiteral("Fallnummer = ?"), QString(), {vb::trim(recFaelle_[static_cast<size_t>(i)].medi_zahl)});
            // Fixed to NEW whatever status the selected row had: only open positions enter the
            // working set, and a case without any adds nothing.
            w.Add(QStringLiteral("HMRSTATUS = 'NEW'"));
            CDBSAPANF gw;
            const CSAPANFs rows = gw.Query(w, CSQLOrderBys(), db_);
            // A failed read must not pass as a short list of positions. When this raises, the
            // count below is not set and keeps the 0 from pbBearbeiten_Click, so positions
            // inserted so far are not shown.
            gw.RaiseError();
            for (const cSAPANF& r : rows) {
                RecLeistEntry e;
                e.PatId = r.PatId;
                e.Fallnummer = r.Fallnummer;
                e.OrderID = r.OrderID;
                e.ActivityID = sapwb::withoutLeadingZeros(r.ActivityID);
                e.Menge = sapwb::quantity(r);
                e.Status = r.HmrStatus;
                e.Info = r.Anamnesis;
                // Inserting at taken, not at the end, keeps the empty entry last: after three
                // positions the list has indexes 0 to 2 filled and the empty one at 3.
                recLeist_.insert(recLeist_.begin() + taken, e);
                ++taken;
                // Remembers for each order ID the status it had when read. Entries without an ID
                // are left out, since they would all share the empty key.
                if (!r.OrderID.isEmpty()) knownStatus_.insert(r.OrderID, r.HmrStatus);
            }
        }
        anzLeist_ = static_cast<short>(taken);
    });
}

void frmAnforderungen_SAP::DetailansichtAnzeigen()
{
    // Shows the case at aktSatz_, for the first case as well as for each step of NaechsterSatz. It
    // first clears what the last case left behind, then fills patient and positions.
    Proc p("[frmAnforderungen_SAP] Private Sub DetailansichtAnzeigen()");
    p(1, [&] {
        frAuswahl_->setVisible(false);
        frDetailansicht_->setVisible(true);
    });
    // aktSatz_ counts from 0, the title from 1: the first of three cases reads "Satz 1/3".
    p(2, [&] { frDetailansicht_->setTitle(QStringLiteral("Detailansicht - Satz %1/%2").arg(aktSatz_ + 1).arg(anzFaelle_)); });
    p(3, [&] { Detailansicht_FelderInitialisieren(); });
    // The access is checked, so an index outside the list throws instead of reading foreign
    // memory. The reference holds only until recFaelle_ is assigned anew.
    const RecFall& f = recFaelle_.at(static_cast<size_t>(aktSatz_));
    p(4, [&] {
        // All three are enabled first because the previous case may have disabled some. Then "ZU"
        // takes away assigning only, "OK" takes away all three, and other statuses leave them on.
        for (QPushButton* b : {pbZuteilen_, pbErledigen_, pbAbweisen_}) b->setEnabled(true);
        if (f.ch_status == QLatin1String("ZU")) pbZuteilen_->setEnabled(false);
        else if (f.ch_status == QLatin1String("OK"))
            for (QPushButton* b : {pbZuteilen_, pbErledigen_, pbAbweisen_}) b->setEnabled(false);
    });
    // Nothing of an earlier view stays visible for a case without a patient or positions.
    p(5, [&] {
        gridAnforderungen_[0]->removeAll();
        gridAnforderungen_[1]->removeAll();
        stDringlich_->clear();
    });
    const QString key = f.medi_zahl;
    // Without a case number there is nothing to look up; the page stays open with the emptied
    // fields.
    if (vb::trim(key).isEmpty()) return;
    bool found = false;
    p(6, [&] { found = AusfuellenPatientendaten(key); });
    p(7, [&] {
        // Positions are listed only for a case whose patient was found. Otherwise the grids stay
        // empty, although recLeist_ may hold positions of the case.
        if (found) AusfuellenAnforderungsdaten();
    });
}

void frmAnforderungen_SAP::Detailansicht_FelderInitialisieren()
{
    Proc p("[frmAnforderungen_SAP] Private Sub Detailansicht_FelderInitialisieren()");
    p(1, [&] {
        // The urgency and the ward are not in this list: DetailansichtAnzeigen clears the first,
        // and pbBearbeiten_Click sets the second.
        for (QLabel* l : {stKisnr_, stName_, stVorname_, stPrename_, stGeburtsdatum_, stGeschlecht_, stSvnr_}) l->clear();
    });
}

bool frmAnforderungen_SAP::AusfuellenPatientendaten(const QString& paraKisNr)
{
    Proc p("[frmAnforderungen_SAP] Private Function AusfuellenPatientendaten(paraKisNr As String) As Boolean",
           {{"paraKisNr", paraKisNr}});
    // Turns true only after the last label is written. The caller reads false as no patient and
    // then shows no positions.
    bool result = false;
    p(1, [&] {
        // The case's present patient, or nobody when its rows carry two numbers.
        const person::Case c = person::caseOf(db_, paraKisNr);
        // Clearing before the test makes sure that a case without a patient does not show the
        // previous one's data.
        Detailansicht_FelderInitialisieren();
        if (!c.found()) return;
        const auto raw = [&](const char* column) {
            // Database nulls become an empty text here, so a missing birth name or insurance
            // number leaves its label blank.
            const QVariant f = c.row.field(QString::fromLatin1(column));
            return f.isNull() ? QString() : f.toString();
        };
        stKisnr_->setText(raw("LIC"));
        stName_->setText(raw("Name"));
        stVorname_->setText(raw("Vorname"));
        stGeschlecht_->setText(raw("Geschlecht"));
        stGeburtsdatum_->setText(raw("GebDatJJJJMMTT"));
        stSvnr_->setText(raw("SVNR"));
        stPrename_->setText(raw("Geburtsname"));
        result = true;
    });
    return result;
}

void frmAnforderungen_SAP::AusfuellenAnforderungsdaten()
{
    // Sorts the positions of the shown case into the two grids. A code found in ref_leistung goes
    // to products if its short name is an active blutart, else to services; a code missing there
    // is looked up in HL7_ANAL_NR and goes to services. A code in neither table is not listed.
    Proc p("[frmAnforderungen_SAP] Private Sub AusfuellenAnforderungsdaten()");
    Module2::SetHourglass(this);
    const RecFall& f = recFaelle_.at(static_cast<size_t>(aktSatz_));
    p(1, [&] { stDringlich_->setText(QString::number(f.in_dringlich)); });
    p(2, [&] {
        // The tabs are hidden while the grids fill and are shown again in step 4, which is why the
        // loop below is left with break and not with return.
        tabAnforderungen_->setVisible(false);
        gridAnforderungen_[0]->removeAll();
        gridAnforderungen_[1]->removeAll();
    });
    // When this setting is not 0, positions with an unknown code are skipped without a message. It
    // is read once, before the loop.
    const bool quiet = settings::integer(QStringLiteral("SAPANF_NOMSG4NOLEISTUNGFOUND")) != 0;
    for (int i = 0; i < anzLeist_; ++i) {
        const RecLeistEntry& e = recLeist_[static_cast<size_t>(i)];
        // recLeist_ holds the positions of all selected cases, so those of the others are passed
        // over. The index i still counts them, because it is the place in the whole list.
        if (e.Fallnummer != f.medi_zahl) continue;
        p(3, [&] {
            const QString code = vb::trim(e.ActivityID.toUpper());
            // Stays -1 as long as no table knows the code; 0 and 1 are the numbers of the product
            // and service grid.
            int grid = -1;
            QString shownCode, shownName;
            const db::Recordset ref = db_.query(
                QStringLiteral("SELECT kurzbez, bezeichnung FROM ref_leistung WHERE aktiv = -1 AND ref_nr = ?"), {code});
            if (!ref.isEOF()) {
                const QString kurz = ref.text(QStringLiteral("kurzbez"));
                // The short name from ref_leistung is the key into blutart. Trailing blanks are
                // removed for the comparison only; if the entry turns out to be a service, the
                // short name is shown as stored.
                const db::Recordset art = db_.query(
                    QStringLiteral("SELECT blutart, bezeichnun FROM blutart WHERE aktiv = -1 AND blutart = ?"), {vb::rtrim(kurz)});
                if (!art.isEOF()) {
                    grid = 0;
                    shownCode = art.text(QStringLiteral("blutart"));
                    shownName = art.text(QStringLiteral("bezeichnun"));
                } else {
                    grid = 1;
                    shownCode = kurz;
                    shownName = ref.text(QStringLiteral("bezeichnung"));
                }
            } else {
                const db::Recordset hl7 = db_.query(
                    QStringLiteral("SELECT kurzname, langname FROM HL7_ANAL_NR WHERE aktiv = -1 AND INTHL7NR = ?"), {code});
                if (!hl7.isEOF()) {
                    grid = 1;
                    shownCode = hl7.text(QStringLiteral("kurzname"));
                    shownName = hl7.text(QStringLiteral("langname"));
                }
            }
            if (grid < 0) {
                if (!quiet)
                    platform::MsgBox(QStringLiteral("Keinen Eintrag Leistungen gefunden\r\nLeistungsnummer: ") + code,
                                     platform::vbOKOnly | platform::vbCritical, Caption);
                // Leaves only the step for this position; the loop goes on with the next one.
                return;
            }
            // The first cell is the index in recLeist_, not the grid row. With positions 0 and 2
            // in the product grid, its second row carries 2.
            gridAnforderungen_[grid]->addRow(
                {QString::number(i), e.OrderID, shownCode, shownName, vb::trim(e.Menge), e.Status, e.Info});
        });
        if (p.left()) break;
    }
    p(4, [&] {
        platform::DoEvents();
        tabAnforderungen_->setVisible(true);
    });
    Module2::ResetHourglass(this);
}

void frmAnforderungen_SAP::FuellePatientenInfoGrid()
{
    // Lists patients already known that match the shown case. The search uses what the labels
    // contain, so AusfuellenPatientendaten has to have run before.
    Proc p("[frmAnforderungen_SAP] Private Sub FuellePatientenInfoGrid()");
    Module2::SetHourglass(this);
    p(1, [&] {
        platform::DoEvents();
        gridPatient_->removeAll();
    });
    QString search;
    p(2, [&] {
        const QString t = vb::trim(stGeburtsdatum_->text());
        // The trimmed text is written back, so the label shows just what the search date is built
        // from.
        stGeburtsdatum_->setText(t);
        const auto sep = [&](int i) { return t.at(i) == QLatin1Char('.') || t.at(i) == QLatin1Char('/'); };
        // The length is tested first, because sep reads a character at a fixed index. "1980/05/17"
        // has its separator at index 4 and becomes "1980.05.17"; "17.05.1980" has it at index 2
        // and is turned round to the same text. Any other form leaves search empty.
        if (t.size() >= 10 && sep(4)) search = t.mid(0, 4) + QLatin1Char('.') + t.mid(5, 2) + QLatin1Char('.') + t.mid(8, 2);
        else if (t.size() >= 10 && sep(2)) search = t.mid(6, 4) + QLatin1Char('.') + t.mid(3, 2) + QLatin1Char('.') + t.mid(0, 2);
    });
    p(3, [&] {
        const db::Recordset rs =
            ward_requests::workbenchPatients(db_, {vb::trim(stKisnr_->text()), stName_->text(), stVorname_->text(), search, {}});
        for (const QVariantList& row : rs.rows()) {
            QStringList cells;
            // Nulls become empty cells instead of being skipped; a skipped one would move the rest
            // of the row one column to the left.
            for (const QVariant& v : row) cells << (v.isNull() ? QString() : v.toString());
            gridPatient_->addRow(cells);
        }
    });
    p(4, [&] {
        const bool any = gridPatient_->rowCount() > 0;
        // The same button serves both cases: with a match in the grid the admission is offered as
        // a further one, without a match as a new one. The other two buttons make sense only with
        // a known patient and are hidden otherwise.
        pbNeuaufnahme_->setText(any ? QStringLiteral("Mehrfachaufnahme") : QStringLiteral("Neuaufnahme"));
        pbBGR_->setVisible(any);
        pbPatienteninfo_->setVisible(any);
        if (any) {
            pbBGR_->setEnabled(true);
            pbPatienteninfo_->setEnabled(true);
        }
    });
    p(5, [&] {
        showTab(0);
        platform::DoEvents();
    });
    Module2::ResetHourglass(this);
}

void frmAnforderungen_SAP::showTab(int index)
{
    // QTabWidget reports a change only when the index really changes. If the wanted tab is already
    // in front, the handler is called directly, or the buttons would keep the state of the
    // previous view.
    if (tabAnforderungen_->currentIndex() != index) tabAnforderungen_->setCurrentIndex(index);
    else tabAnforderungen_Click();
}

void frmAnforderungen_SAP::tabAnforderungen_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub tabAnforderungen_Click(PreviousTab As Integer)");
    p(1, [&] {
        // Tabs 0 and 1 hold positions, tab 2 the patient. The four buttons below act on positions
        // and are disabled on the patient tab; plus, minus and save are not switched here.
        const bool positions = tabAnforderungen_->currentIndex() != 2;
        for (QPushButton* b : {pbDetailHinzufuegen_, pbDetailZuteilen_, pbDetailErledigen_, pbDetailAbweisen_})
            b->setEnabled(positions);
    });
}

void frmAnforderungen_SAP::NaechsterSatz()
{
    Proc p("[frmAnforderungen_SAP] Private Sub NaechsterSatz()");
    p(1, [&] {
        // With three cases aktSatz_ goes from 0 to 1 to 2; the call made at 2 finds no further
        // case and returns to the overview.
        if (aktSatz_ < anzFaelle_ - 1) {
            ++aktSatz_;
            DetailansichtAnzeigen();
        } else {
            pbDetailAbbrechen_Click();
        }
    });
}

void frmAnforderungen_SAP::pbDetailAbbrechen_Click()
{
    // The common way back to the overview, used by the cancel button, after the last case and
    // after changes made from the overview. The working set is dropped without a question, so
    // whatever was to be kept must have been written before.
    Proc p("[frmAnforderungen_SAP] Private Sub pbDetailAbbrechen_Click()");
    Module2::SetHourglass(this);
    p(1, [&] {
        gridMAIN_->update();
        gridLEIST_->update();
    });
    p(2, [&] {
        // With no positions there is no row 0 to compare. This leaves step 2 only; the reset and
        // the reload still follow.
        if (gridLEIST_->rowCount() == 0) return;
        gridLEIST_->setCurrentRow(0);
        const int cur = gridMAIN_->currentRow();
        // Empty when the overview has no current row, so the comparison below works without a
        // further test for that.
        const QString mainFall = cur >= 0 && cur < gridMAIN_->rowCount() ? gridMAIN_->cell(cur, QStringLiteral("medi_zahl")) : QString();
        const QString mainLfd = cur >= 0 && cur < gridMAIN_->rowCount() ? gridMAIN_->cell(cur, QStringLiteral("in_lfdnr")) : QString();
        if (gridLEIST_->cell(0, QStringLiteral("medi_zahl")) != mainFall ||
            mainLfd != gridLEIST_->cell(0, QStringLiteral("in_lfdnrord"))) {
            gridLEIST_->removeAll();
            gridLEIST_->update();
        }
    });
    // Happens before the overview is loaded again, so no counts or positions of the finished cases
    // remain while it is on screen.
    p(3, [&] { resetWorkingSet(); });
    p(4, [&] {
        frDetailansicht_->setVisible(false);
        frAuswahl_->setVisible(true);
    });
    // The overview is read from the database again instead of being corrected in place, which also
    // brings in requests that arrived in the meantime.
    p(5, [&] { pbUebersichtButton_Click(0); });
    Module2::ResetHourglass(this);
}

namespace hemora {

// Has to run before the screen is opened by name; Name is the key under which the registry finds
// these hooks.
void registerSapRequestWorkbench()
{
    screens::ScreenHooks hooks;
    // The new window has no parent and is not deleted here: it deletes itself on closing through
    // WA_DeleteOnClose.
    hooks.create = [] { return new frmAnforderungen_SAP; };
    // The cast relies on create above being the source of the widget. Loading belongs here and not
    // in the constructor, because Form_Load looks at parentWidget to find its frame.
    hooks.opened = [](QWidget* w) { static_cast<frmAnforderungen_SAP*>(w)->Form_Load(); };
    // Nothing is left to do at this point, since closeEvent has already run Form_Unload.
    hooks.closed = [] {};
    screens::registerScreen(frmAnforderungen_SAP::Name, hooks);
}

}  // namespace hemora
