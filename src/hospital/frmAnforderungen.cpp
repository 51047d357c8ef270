// The ward request workbench: window, connections, overview, selection and detail view.
// Patient and lab data in frmAnforderungen_patient.cpp, positions in frmAnforderungen_positions.cpp.
#include "hospital/frmAnforderungen.h"
#include "hospital/frmAuswahlLeist.h"

#include "controls/DataGrid.h"
#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/mod_tools.h"
#include "data/IAdmissionScreen.h"
#include "hospital/Module7_hospital.h"
#include "hospital/frmAnforderungen_p.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "units/Mod_Write_and_Check_Leistung.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

using namespace hemora;
using namespace ward_requests;

namespace {

// Lets a ward work through the blood product and service requests it has received, in one window
// with an overview and a detail view of which one shows at a time. Loading opens the own database
// first, then the PCS connections whose access data it holds, and last fills the overview with the
// open requests. A click lists a request's positions; editing or a double click copies the chosen
// grid rows into recAnforderung_, and aktRec_ points at the request on display. The detail view
// always draws from that list and from recLeist_, and leaving it empties both. Work runs in
// numbered steps of a Proc, and a return inside a step ends only that step.
const QString kAdmissionScreen = QStringLiteral("frmPateinneux1");

// Each tuple gives name, caption, shown and editable, in that order. Hidden columns stay readable
// by name through cell(), so {"medi_zahl", "Fallzahl", false, false} still carries a value the
// code can compare. Names and captions are read as UTF-8 because captions contain umlauts.
QList<GridColumn> columns(std::initializer_list<std::tuple<const char*, const char*, bool, bool>> list)
{
    QList<GridColumn> out;
    for (const auto& [name, caption, shown, editable] : list) {
        GridColumn c;
        c.name = QString::fromUtf8(name);
        c.caption = QString::fromUtf8(caption);
        c.visible = shown;
        c.editable = editable;
        out << c;
    }
    return out;
}

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::Box);
    l->setMinimumWidth(120);
    return l;
}

// A button passed shown = false is created hidden and also gets the property hiddenByDesign, so
// its state can be read from the widget itself. The other buttons become visible together with the
// group or page that holds them.
QPushButton* button(const char* name, const QString& caption, QWidget* parent, bool shown = true)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setVisible(shown);
    if (!shown) b->setProperty("hiddenByDesign", true);
    return b;
}

}  // namespace

// The widgets must exist before connectHandlers uses their pointers. No database is touched here:
// Form_Load does that after construction. At 15 twips to the pixel the fixed size is 11340 / 15 =
// 756 by 7155 / 15 = 477.
frmAnforderungen::frmAnforderungen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(Name));
    setWindowTitle(QStringLiteral("Anforderungen zuteilen/erledigen/abweisen"));
    // 11340 x 7155 twips.
    setFixedSize(756, 477);
    buildWidgets();
    connectHandlers();
}

frmAnforderungen::~frmAnforderungen() = default;

// Both views are group boxes in the same outer layout, and exactly one is meant to be visible.
// Everything is created with a parent or placed in a layout, so Qt deletes it with the window and
// the member pointers own nothing.
void frmAnforderungen::buildWidgets()
{
    auto* outer = new QVBoxLayout(this);

    // ---- the overview
    frAuswahl_ = new QGroupBox(QStringLiteral("Übersicht Anforderungen"), this);
    frAuswahl_->setObjectName(QStringLiteral("frAuswahl"));
    auto* ov = new QVBoxLayout(frAuswahl_);
    auto* viewButtons = new QHBoxLayout;
    const QString viewCaptions[3] = {QStringLiteral("Offene Anforderungen"), QStringLiteral("Zugeordnete Anforderungen"),
                                     QStringLiteral("Suche...")};
    for (int i = 0; i < 3; ++i) {
        pbUebersichtButton_[i] = new QPushButton(viewCaptions[i], frAuswahl_);
        pbUebersichtButton_[i]->setObjectName(QStringLiteral("pbUebersichtButton_%1").arg(i));
        // Created hidden and disabled; nothing shows them.
        pbUebersichtButton_[i]->setVisible(false);
        pbUebersichtButton_[i]->setEnabled(false);
        viewButtons->addWidget(pbUebersichtButton_[i]);
    }
    pbUebersichtButton_[0]->setProperty("backColor", QStringLiteral("cyan"));
    ov->addLayout(viewButtons);
    gridMAIN_ = new DataGrid(QStringLiteral("gridMAIN"), frAuswahl_);
    gridMAIN_->setCaption(QStringLiteral("Anforderungsübersicht"));
    // The order of these twelve columns is the order in which FuelleMainGrid_PCS appends its
    // cells; inserting or moving a column here means changing the row there too. headFromRow and
    // the click handlers go by the column names instead, so a renamed column breaks them.
    gridMAIN_->setColumns(columns({{"medi_zahl", "Fallzahl", true, false},
                                   {"in_lfdnr", "Lfd.Nr.", true, false},
                                   {"in_dringlich", "Prior.", true, false},
                                   {"Name", "Name", true, false},
                                   {"Vorname", "Vorname", true, false},
                                   {"Geb.dat.", "Geb.dat.", true, false},
                                   {"ch_status", "Status", true, false},
                                   {"in_von_kost", "Anf.Kostenstelle", true, false},
                                   {"da_orderdate", "Anf.Datum", true, false},
                                   {"in_arzt", "ArztNr.", true, false},
                                   {"in_ordertime", "Anf.Zeit", true, false},
                                   {"in_kost_num", "Zielkostenstelle", true, false}}));
    // Several rows may be marked, and pbBearbeiten_Click takes them all into the detail view as
    // one sequence.
    gridMAIN_->setMultiSelect(true);
    ov->addWidget(gridMAIN_, 3);
    gridLEIST_ = new DataGrid(QStringLiteral("gridLEIST"), frAuswahl_);
    gridLEIST_->setCaption(QStringLiteral("Positionen Anforderungen"));
    // The first two columns are hidden but needed: pbDetailAbbrechen_Click compares them with the
    // current main row to decide whether the positions still belong to it.
    gridLEIST_->setColumns(columns({{"medi_zahl", "Fallzahl", false, false},
                                    {"in_lfdnrord", "Lfd.Nr.", false, false},
                                    {"in_lfdnrleist", "Anf.Nr.", true, false},
                                    {"ch_kmlcode", "Leistungscode", true, false},
                                    {"in_kmlanz", "Anzahl", true, false},
                                    {"ch_status", "Status", true, false},
                                    {"ch_info", "Begründung", true, false}}));
    ov->addWidget(gridLEIST_, 2);
    pbBearbeiten_ = button("pbBearbeiten", QStringLiteral("Bearbeiten"), frAuswahl_);
    ov->addWidget(pbBearbeiten_, 0, Qt::AlignRight);
    outer->addWidget(frAuswahl_);

    // ---- the detail view
    frDetailansicht_ = new QGroupBox(QStringLiteral("Detailansicht - Satz 1 von 1"), this);
    frDetailansicht_->setObjectName(QStringLiteral("frDetailansicht"));
    auto* dv = new QVBoxLayout(frDetailansicht_);
    auto* top = new QHBoxLayout;
    auto* frPat = new QGroupBox(QStringLiteral("Patientendaten"), frDetailansicht_);
    frPat->setObjectName(QStringLiteral("frPatientendaten"));
    auto* pl = new QGridLayout(frPat);
    stKisnr_ = valueLabel("stKisnr", frPat);
    stKisnr_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    stKisnr_->setAlignment(Qt::AlignCenter);
    pl->addWidget(stKisnr_, 0, 0, 1, 2);
    // The label pointer is taken by reference, so each call sets the member itself. Row 0 already
    // belongs to stKisnr_, which spans both columns, so the lines start at row 1.
    const auto line = [&](int row, const char* caption, QLabel*& target, const char* name) {
        pl->addWidget(new QLabel(QString::fromUtf8(caption), frPat), row, 0);
        target = valueLabel(name, frPat);
        pl->addWidget(target, row, 1);
    };
    line(1, "Name", stName_, "stName");
    line(2, "Vorname", stVorname_, "stVorname");
    line(3, "Geb.name", stPrename_, "stPrename");
    line(4, "Geschlecht", stGeschlecht_, "stGeschlecht");
    line(5, "Geburtsdat.", stGeburtsdatum_, "stGeburtsdatum");
    line(6, "SVNR", stSvnr_, "stSvnr");
    line(7, "Dringlichkeit", stDringlich_, "stDringlich");
    stName_->setStyleSheet(QStringLiteral("font-weight: bold"));
    stVorname_->setStyleSheet(QStringLiteral("font-weight: bold"));
    stDringlich_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    for (QLabel* l : {stGeschlecht_, stGeburtsdatum_, stDringlich_}) l->setAlignment(Qt::AlignCenter);
    top->addWidget(frPat);
    auto* frBefund = new QGroupBox(QStringLiteral("Befund"), frDetailansicht_);
    frBefund->setObjectName(QStringLiteral("frBefund"));
    auto* bl = new QVBoxLayout(frBefund);
    gridBefund_ = new DataGrid(QStringLiteral("gridBefund"), frBefund);
    gridBefund_->setCaption(QStringLiteral("Befunddaten"));
    gridBefund_->setColumns(columns({{"Analysecode", "Analysecode", true, false}, {"Wert", "Wert", true, false}}));
    bl->addWidget(gridBefund_);
    top->addWidget(frBefund);
    dv->addLayout(top);

    tabAnforderungen_ = new QTabWidget(frDetailansicht_);
    tabAnforderungen_->setObjectName(QStringLiteral("tabAnforderungen"));
    const char* codeCaption[2] = {"Produktcode", "Leistungscode"};
    const char* tabCaption[2] = {"Produkte", "Leistungen"};
    // Page 0 takes products and page 1 services; AusfuellenAnforderungsdaten uses the same indexes
    // to choose the grid. Apart from the caption of the code column the two grids are alike.
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        gridAnforderungen_[i] = new DataGrid(QStringLiteral("gridAnforderungen_%1").arg(i), page);
        gridAnforderungen_[i]->setCaption(QStringLiteral("Anforderungen"));
        // RecNum is hidden and holds the position's index in recLeist_, not its row in the grid.
        // Only the quantity and the reason can be edited in place.
        gridAnforderungen_[i]->setColumns(columns({{"RecNum", "RecNum", false, false},
                                                  {"in_lfdnrleist", "Anf.Nr.", true, false},
                                                  {"ch_kmlcode", codeCaption[i], true, false},
                                                  {"bezeichnung", "Bezeichnung", true, false},
                                                  {"in_kmlanz", "Anzahl", true, true},
                                                  {"ch_status", "Status", true, false},
                                                  {"ch_info", "Begründung", true, true}}));
        l->addWidget(gridAnforderungen_[i]);
        tabAnforderungen_->addTab(page, QString::fromLatin1(tabCaption[i]));
    }
    auto* infoPage = new QWidget;
    auto* il = new QVBoxLayout(infoPage);
    gridPatient_ = new DataGrid(QStringLiteral("gridPatient"), infoPage);
    gridPatient_->setCaption(QStringLiteral("Patienten in Hemora"));
    gridPatient_->setColumns(columns({{"intpst", "intpst", true, false},
                                      {"pnr", "PatNr", true, false},
                                      {"name", "Name", true, false},
                                      {"vorname", "Vorname", true, false},
                                      {"gdat", "Gebdat", true, false},
                                      {"geschlecht", "Geschl.", true, false},
                                      {"svnr", "SVNr", true, false},
                                      {"dvnr1", "DVNr", true, false}}));
    il->addWidget(gridPatient_);
    auto* ib = new QHBoxLayout;
    pbNeuaufnahme_ = button("pbNeuaufnahme", QStringLiteral("Mehrfachaufnahme"), infoPage);
    pbNeuaufnahme_->setStyleSheet(QStringLiteral("font-weight: bold"));
    pbPatienteninfo_ = button("pbPatienteninfo", QStringLiteral("Patienteninfo"), infoPage);
    pbBGR_ = button("pbBGR", QStringLiteral("BGR-Duplikatausdruck"), infoPage);
    pbPatienteninfo_->setEnabled(false);
    pbBGR_->setEnabled(false);
    for (QPushButton* b : {pbNeuaufnahme_, pbPatienteninfo_, pbBGR_}) ib->addWidget(b);
    il->addLayout(ib);
    tabAnforderungen_->addTab(infoPage, QStringLiteral("Patienteninfo"));
    // Page 2 is the patient page, added after the two position pages. The choice is made before
    // connectHandlers runs, so it does not call tabAnforderungen_Click.
    tabAnforderungen_->setCurrentIndex(2);
    dv->addWidget(tabAnforderungen_, 1);
    LPNR_ = new QLabel(QStringLiteral("LPNR"), frDetailansicht_);
    LPNR_->setObjectName(QStringLiteral("LPNR"));
    LPNR_->setVisible(false);

    auto* positionButtons = new QHBoxLayout;
    pbPlus_ = button("pbPlus", QStringLiteral("+"), frDetailansicht_);
    pbMinus_ = button("pbMinus", QStringLiteral("-"), frDetailansicht_);
    pbDetailAbweisen_ = button("pbDetailAbweisen", QStringLiteral("Mark. Anford. abweisen"), frDetailansicht_);
    pbDetailZuteilen_ = button("pbDetailZuteilen", QStringLiteral("Mark. Anford. zuordnen"), frDetailansicht_, false);
    pbDetailErledigen_ = button("pbDetailErledigen", QStringLiteral("Mark. Anford. erledigen"), frDetailansicht_, false);
    pbDetailErledigen_->setEnabled(false);
    pbDetailHinzufuegen_ = button("pbDetailHinzufuegen", QStringLiteral("Neue Anforderung"), frDetailansicht_, false);
    for (QPushButton* b : {pbPlus_, pbMinus_, pbDetailAbweisen_, pbDetailZuteilen_, pbDetailErledigen_, pbDetailHinzufuegen_})
        positionButtons->addWidget(b);
    dv->addLayout(positionButtons);
    auto* requestButtons = new QHBoxLayout;
    pbZuteilen_ = button("pbZuteilen", QStringLiteral("Zuordnen"), frDetailansicht_, false);
    pbErledigen_ = button("pbErledigen", QStringLiteral("Erledigen"), frDetailansicht_, false);
    pbAbweisen_ = button("pbAbweisen", QStringLiteral("Abweisen"), frDetailansicht_);
    pbSichern_ = button("pbSichern", QStringLiteral("Daten sichern"), frDetailansicht_, false);
    pbDetailAbbrechen_ = button("pbDetailAbbrechen", QStringLiteral("Abbrechen"), frDetailansicht_);
    for (QPushButton* b : {pbZuteilen_, pbErledigen_, pbAbweisen_, pbSichern_, pbDetailAbbrechen_}) requestButtons->addWidget(b);
    dv->addLayout(requestButtons);
    outer->addWidget(frDetailansicht_);
    frDetailansicht_->setVisible(false);
}

// Runs once, after buildWidgets; a second run would make every handler fire twice. The loops
// capture i by value, because the loop variable is gone by the time a signal arrives.
void frmAnforderungen::connectHandlers()
{
    for (short i = 0; i < 3; ++i)
        connect(pbUebersichtButton_[i], &QPushButton::clicked, this, [this, i] { pbUebersichtButton_Click(i); });
    connect(gridMAIN_, &DataGrid::clicked, this, [this] { gridMAIN_Click(); });
    connect(gridMAIN_, &DataGrid::doubleClicked, this, [this] { gridMAIN_DblClick(); });
    connect(pbBearbeiten_, &QPushButton::clicked, this, [this] { pbBearbeiten_Click(); });
    connect(pbDetailAbbrechen_, &QPushButton::clicked, this, [this] { pbDetailAbbrechen_Click(); });
    // The key arrives by reference, so the handler can change it for the grid that sent it.
    for (short i = 0; i < 2; ++i)
        connect(gridAnforderungen_[i], &DataGrid::keyPressed, this, [this, i](int& key) { gridAnforderungen_KeyPress(i, key); });
    connect(pbPlus_, &QPushButton::clicked, this, [this] { pbPlus_Click(); });
    connect(pbMinus_, &QPushButton::clicked, this, [this] { pbMinus_Click(); });
    // The three position buttons share one method and differ only in the status they pass: AB to
    // reject, ZU to assign, OK to complete.
    connect(pbDetailAbweisen_, &QPushButton::clicked, this, [this] { SetzePositionsstatus(QStringLiteral("AB")); });
    connect(pbDetailZuteilen_, &QPushButton::clicked, this, [this] { SetzePositionsstatus(QStringLiteral("ZU")); });
    connect(pbDetailErledigen_, &QPushButton::clicked, this, [this] { SetzePositionsstatus(QStringLiteral("OK")); });
    // "Neue Anforderung" stays hidden; behind it the service picker adds a position.
    connect(pbDetailHinzufuegen_, &QPushButton::clicked, this, [this] { pbDetailHinzufuegen_Click(); });
    // The new tab index is ignored and a fixed 0 is passed on; the handler cannot learn the chosen
    // tab from its argument.
    connect(tabAnforderungen_, &QTabWidget::currentChanged, this, [this](int) { tabAnforderungen_Click(0); });
    connect(pbZuteilen_, &QPushButton::clicked, this, [this] { pbZuteilen_Click(); });
    connect(pbErledigen_, &QPushButton::clicked, this, [this] { pbErledigen_Click(); });
    connect(pbAbweisen_, &QPushButton::clicked, this, [this] { pbAbweisen_Click(); });
    connect(pbSichern_, &QPushButton::clicked, this, [this] { pbSichern_Click(); });
    connect(pbPatienteninfo_, &QPushButton::clicked, this, [this] { pbPatienteninfo_Click(); });
    connect(pbBGR_, &QPushButton::clicked, this, [this] { pbBGR_Click(); });
    connect(pbNeuaufnahme_, &QPushButton::clicked, this, [this] { pbNeuaufnahme_Click(); });
}

// ---- statements on the PCS database

db::Recordset frmAnforderungen::pcsQuery(db::Database& cn, const QString& sql, const db::Params& params, const QString& label)
{
    // The trace is written before the statement runs, so one that fails is in the trace as well.
    // The values are written into the text for the trace only; the database still receives them as
    // parameters. The connection is the caller's choice, and FuelleMainGrid_PCS also sends
    // statements on the own database through here.
    if (settings::integer(QStringLiteral("TRACE_PCS")) == 1)
        mod_tools::PCS_LOG_SQLSTMT(Mod_Write_and_Check_Leistung::statementWithValues(sql, params), label);
    return cn.query(sql, params);
}

// The counterpart of pcsQuery for statements that return no rows, with the same order of trace
// first, then execution.
void frmAnforderungen::pcsExecute(db::Database& cn, const QString& sql, const db::Params& params, const QString& label)
{
    if (settings::integer(QStringLiteral("TRACE_PCS")) == 1)
        mod_tools::PCS_LOG_SQLSTMT(Mod_Write_and_Check_Leistung::statementWithValues(sql, params), label);
    cn.execute(sql, params);
}

// W is the write connection, L the lab connection, and any other letter falls to the read
// connection. The pointer refers to a member, so it stays valid as long as the window, even while
// the connection behind it is unset. hasConnection repeats this mapping and has to change with it.
db::Database* frmAnforderungen::connectionFor(char kind)
{
    switch (kind) {
    case 'W': return &cnPcsWrite_;
    case 'L': return &cnPcsLab_;
    default: return &cnPcsRead_;
    }
}

// A connection can be unset because openConnection found no row for its kind, or because
// Form_Unload has released it. isSet is asked first, so isOpen is only called on a connection that
// is set.
bool frmAnforderungen::hasConnection(char kind) const
{
    const db::Database& d = kind == 'W' ? cnPcsWrite_ : kind == 'L' ? cnPcsLab_ : cnPcsRead_;
    return d.isSet() && d.isOpen();
}

void frmAnforderungen::openConnection(char kind)
{
    const QString k = QString(QLatin1Char(kind));
    // The connection data lie in the own database, so dbOwn_ must be open before this runs. Of
    // several active rows of the kind the one with the lowest pos counts.
    const db::Recordset rows =
        dbOwn_.query(QStringLiteral("SELECT * FROM landxrb WHERE hemora_duko = ? AND aktiv = -1 ORDER BY pos"), {k});
    // No row of the kind: no connection, nothing reported; its statements fail where they run.
    if (rows.isEOF()) return;
    QString khnr, dsn, database, uid, pwd, protocol;
    // The row found above supplies only the name; the access data come back through the reference
    // arguments. Of these, DSN, user and password go into the connect string, and the others are
    // not used here.
    Module7::get_kh_landxrb(vb::trim(rows.text(QStringLiteral("KHNAME"))), khnr, dsn, database, uid, pwd, protocol, k, dbOwn_);
    // Held only while connecting; never traced, logged or registered.
    const QString connect = QStringLiteral("DSN=") + dsn + QStringLiteral(";UID=") + uid + QStringLiteral(";PWD=") + pwd;
    *connectionFor(kind) = db::Database::openPeer(connect);
}

// ---- window

void frmAnforderungen::Form_Load()
{
    // The order of the steps matters. openConnection reads landxrb through dbOwn_, so that
    // connection comes first. ownKostnum_ must be set before the last step, because the overview
    // filters by it.
    Proc p("[frmAnforderungen] Private Sub Form_Load()");
    p(1, [&] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->move(0, 0);
    });
    p(2, [&] { dbOwn_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(3, [&] { openConnection('W'); });
    p(4, [&] { openConnection('L'); });
    p(5, [&] { openConnection('P'); });
    p(6, [&] {
        const db::Recordset rs = dbOwn_.query(QStringLiteral("SELECT * FROM whoami WHERE aktiv = -1"));
        if (rs.isEOF()) return;
        // The number is rounded, with halves going away from zero, so 2.5 gives 3. The range is
        // checked before the cast because converting a double outside the qint32 range is
        // undefined in C++; a value such as 3000000000 raises an overflow error instead. Without
        // an active whoami row ownKostnum_ keeps the value it had.
        const double n = std::round(leadingNumber(rs.text(QStringLiteral("RPKTONR"))));
        if (n < INT32_MIN || n > INT32_MAX) raiseError(err::Overflow);
        ownKostnum_ = static_cast<qint32>(n);
    });
    p(7, [&] {
        frDetailansicht_->setVisible(false);
        frAuswahl_->setVisible(true);
    });
    // Index 0 is the list of open requests, so the window starts with it and never with the search
    // dialog.
    p(8, [&] { pbUebersichtButton_Click(0); });
}

// This can be reached from closeEvent or by a direct call, and closing_ keeps the two from calling
// each other in a circle. From closeEvent the flag is already set and the last step does nothing.
// In a direct call that step sets the flag and closes the window, and closeEvent then skips this
// method. Cancel is only recorded, never acted on.
void frmAnforderungen::Form_Unload(short Cancel)
{
    Proc p("[frmAnforderungen] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", static_cast<int>(Cancel)}});
    // The connection is moved to a local variable and the member reset before closing, so the
    // member is already empty if close() fails. A second call finds it unset and returns at once.
    const auto release = [](db::Database& d) {
        if (!d.isSet()) return;
        db::Database gone = std::move(d);
        d = db::Database();
        if (gone.isOpen()) gone.close();
    };
    p(1, [&] { release(cnPcsWrite_); });
    p(2, [&] { release(cnPcsLab_); });
    p(3, [&] { release(cnPcsRead_); });
    p(4, [&] { release(dbOwn_); });
    // The button on the admission screen is enabled again, and that screen is brought forward only
    // if an instance of it exists, so closing the workbench does not create one.
    p(5, [&] {
        if (IAdmissionScreen* s = admissionScreen()) s->setButtonEnabled(IAdmissionScreen::Button::pbAnforderungen, true);
        if (screens::instance(kAdmissionScreen)) screens::show(kAdmissionScreen);
    });
    p(6, [&] {
        if (closing_) return;
        closing_ = true;
        // Inside an MDI area the frame around this widget has to be closed, otherwise an empty
        // subwindow could remain. Standing alone, the widget closes itself.
        QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        outer->close();
    });
}

void frmAnforderungen::closeEvent(QCloseEvent* event)
{
    // Closing is never refused and saves nothing.
    if (!closing_) {
        closing_ = true;
        Form_Unload(0);
    }
    QWidget::closeEvent(event);
}

// ---- overview

void frmAnforderungen::pbUebersichtButton_Click(short Index)
{
    Proc p("[frmAnforderungen] Private Sub pbUebersichtButton_Click(Index As Integer)", {{"Index", static_cast<int>(Index)}});
    p(1, [&] { DataGrids_Fuellen(Index); });
}

// At most one button carries cyan, the one whose index equals paraArt. A value outside 0 to 2
// would leave all three at normal.
void frmAnforderungen::UebersichtButton_FarbeSetzen(short paraArt)
{
    Proc p("[frmAnforderungen] Sub UebersichtButton_FarbeSetzen(paraArt As Integer)", {{"paraArt", static_cast<int>(paraArt)}});
    p(1, [&] {
        for (int i = 0; i < 3; ++i)
            pbUebersichtButton_[i]->setProperty("backColor", i == paraArt ? QStringLiteral("cyan") : QStringLiteral("normal"));
    });
}

// List 0 shows open requests (WA), list 1 assigned ones (ZU), and list 2 the open ones among the
// case numbers entered in the search dialog. The statement and its values grow side by side: each
// value must be appended in the order of its question mark.
void frmAnforderungen::DataGrids_Fuellen(short paraArt)
{
    Proc p("[frmAnforderungen] Sub DataGrids_Fuellen(paraArt As Integer)", {{"paraArt", static_cast<int>(paraArt)}});
    p(1, [&] { UebersichtButton_FarbeSetzen(paraArt); });
    QString sql;
    db::Params params;
    const auto client = clientNumber();
    // List 2 asks for the case numbers first.
    if (paraArt == 2) {
        p(2, [&] {
            // The count is reset before the dialog opens, so that a cancelled search leaves 0 and
            // cannot reuse the case numbers of the search before.
            gSucheAnzahl = 0;
            frmSuche::showModal(this);
        });
    }
    p.guard(3, [&] {
        // The client number is read along while it is in use.
        const QString select = QStringLiteral("SELECT medi_zahl, in_lfdnr, in_dringlich, ch_status, da_orderdate, in_von_kost, "
                                              "in_arzt, in_ordertime, in_kostnum%1 FROM ordmain WHERE ")
                                   .arg(client ? QStringLiteral(", pcs_mand") : QString());
        // The return ends only this step. The steps below still run, with the statement that finds
        // nothing, so the grid is emptied on the same path that fills it.
        if (paraArt == 2 && gSucheAnzahl <= 0) {
            // Cancelled: a statement that finds nothing empties the grid.
            sql = select + QStringLiteral("medi_zahl = ?");
            params << -10;
            addClient(sql, params);
            sql += QStringLiteral(" AND ch_status = 'WA'");
            return;
        }
        // Only requests directed to the cost centre from whoami are listed, in all three lists.
        sql = select + QStringLiteral("in_kostnum = ?");
        params << ownKostnum_;
        addClient(sql, params);
        if (paraArt == 2) {
            // Each case number gets its own placeholder: two numbers give "(medi_zahl = ? or
            // medi_zahl = ?)". The brackets are needed because AND binds tighter than OR; without
            // them the cost centre would restrict only the first number and the status only the
            // last. The loop stops at the smaller of the count and the list size.
            QStringList any;
            for (int i = 0; i < gSucheAnzahl && i < gSucheFallzahlen.size(); ++i) {
                any << QStringLiteral("medi_zahl = ?");
                params << gSucheFallzahlen.at(i);
            }
            sql += QStringLiteral(" AND (") + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
        }
        sql += paraArt == 1 ? QStringLiteral(" AND ch_status = 'ZU'") : QStringLiteral(" AND ch_status = 'WA'");
        sql += QStringLiteral(" ORDER BY medi_zahl, in_lfdnr");
    });
    // Traced here because FuelleMainGrid_PCS runs this statement directly on the connection and
    // not through pcsQuery.
    p(4, [&] {
        if (settings::integer(QStringLiteral("TRACE_PCS")) == 1)
            mod_tools::PCS_LOG_SQLSTMT(Mod_Write_and_Check_Leistung::statementWithValues(sql, params),
                                       QStringLiteral("DataGrids_Fuellen"));
    });
    p(5, [&] { Module2::SetHourglass(this); });
    p(6, [&] { FuelleMainGrid_PCS(sql, params); });
    p(7, [&] {
        gridMAIN_->update();
        platform::DoEvents();
    });
    p(8, [&] { Module2::ResetHourglass(this); });
}

// For every request found, further statements look up patient, ward and doctor, up to four per
// row. A lookup without a result leaves an error text or an empty cell, and the request is still
// listed.
void frmAnforderungen::FuelleMainGrid_PCS(const QString& paraSQLmain, const db::Params& params)
{
    Proc p("[frmAnforderungen] Sub FuelleMainGrid_PCS(paraSQLmain As String)", {{"paraSQLmain", paraSQLmain}});
    p(1, [&] {
        // Emptied before the query, so a failing statement leaves an empty grid and not the rows
        // of the list before.
        gridMAIN_->removeAll();
        platform::DoEvents();
    });
    db::Recordset rs;
    p(2, [&] { rs = cnPcsRead_.query(paraSQLmain, params); });
    // Without this check the loop would go on with a record set that was never filled. The loop
    // condition asks again for each row, so it ends once the procedure has been left.
    if (p.left()) return;
    const QString label = QStringLiteral("FuelleMainGrid_PCS");
    for (; !rs.isEOF() && !p.left(); rs.MoveNext()) {
        QStringList cells;
        QString name, vorname, gebdat;
        // The patient is found in two hops: the case number leads to i_nummer in ka_fall, and that
        // to the name in pat_dat. A missing case and a missing patient give slightly different
        // error texts, so the row shows which hop failed. Active cases are those with kf_aktiv =
        // 0, unlike the own tables, where aktiv = -1 marks the active rows.
        p(3, [&] {
            QString sql = QStringLiteral("SELECT i_nummer FROM ka_fall WHERE fall_zahl = ? AND kf_aktiv = 0");
            db::Params ps{rs.field(QStringLiteral("medi_zahl"))};
            addClient(sql, ps);
            const db::Recordset fall = pcsQuery(cnPcsRead_, sql, ps, label);
            if (fall.isEOF() || fall.isNull(QStringLiteral("i_nummer"))) {
                name = QStringLiteral("FEHLER: UNBEKANNTER PATIENT");
                vorname = QStringLiteral("PATIENT");
                return;
            }
            QString psql = QStringLiteral("SELECT p_name, p_vnam, p_gebdat FROM pat_dat WHERE i_nummer = ?");
            db::Params pps{fall.text(QStringLiteral("i_nummer"))};
            addClient(psql, pps);
            const db::Recordset pat = pcsQuery(cnPcsRead_, psql, pps, label);
            if (pat.isEOF()) {
                name = QStringLiteral("FEHLER: UNBEKANNTER");
                vorname = QStringLiteral("PATIENT");
                return;
            }
            name = pat.text(QStringLiteral("p_name"));
            vorname = pat.text(QStringLiteral("p_vnam"));
            gebdat = pat.text(QStringLiteral("p_gebdat"));
        });
        p(4, [&] {
            // A case number may arrive as a decimal and is cut at the point: "12345.00" becomes
            // "12345". headFromRow and gridMAIN_Click take this shortened text as the case number.
            QString fall = cellText(rs.field(QStringLiteral("medi_zahl")));
            const int dot = fall.indexOf(QLatin1Char('.'));
            if (dot >= 0) fall = fall.left(dot);
            cells << fall << cellText(rs.field(QStringLiteral("in_lfdnr"))) << cellText(rs.field(QStringLiteral("in_dringlich")))
                  << name << vorname << gebdat << cellText(rs.field(QStringLiteral("ch_status")));
        });
        QString ward;
        // The ward name comes from the own database, not from PCS. With no cost centre, or no
        // active account for it, the cell stays empty.
        p(5, [&] {
            const QVariant kost = rs.field(QStringLiteral("in_von_kost"));
            if (kost.isNull()) return;
            const QString sql = QStringLiteral("SELECT * FROM konten WHERE konto = ? AND aktiv = -1");
            const db::Params ps{vb::trim(kost.toString())};
            const db::Recordset k = pcsQuery(dbOwn_, sql, ps, QStringLiteral("FuelleMainGrid_PCS  - konten - "));
            if (!k.isEOF()) ward = k.text(QStringLiteral("STAT"));
        });
        QString doctor;
        p(7, [&] {
            const QVariant arzt = rs.field(QStringLiteral("in_arzt"));
            if (arzt.isNull() || vb::trim(arzt.toString()) == QLatin1String("0") || arzt.toString().toDouble() == 0.0) return;
            const QString number = (QStringLiteral("0000") + vb::trim(arzt.toString())).right(4);
            QString sql = QStringLiteral("SELECT arzt_nam FROM pat_arzt WHERE arzt_num = ?");
            db::Params ps{number};
            addClient(sql, ps);
            const db::Recordset a = pcsQuery(cnPcsRead_, sql, ps, label);
            if (!a.isEOF()) doctor = a.text(QStringLiteral("arzt_nam"));
        });
        // These five cells follow the seven added above and complete the twelve columns. Ward and
        // doctor are appended even when empty, as a left-out cell would shift all that follow it.
        p(9, [&] {
            cells << ward << cellText(rs.field(QStringLiteral("da_orderdate"))) << doctor
                  << cellText(rs.field(QStringLiteral("in_ordertime"))) << cellText(rs.field(QStringLiteral("in_kostnum")));
            gridMAIN_->setFieldSeparator(QLatin1Char('|'));
            gridMAIN_->addRow(cells);
        });
    }
}

// ---- selection and detail view

AnforderungsKopf frmAnforderungen::headFromRow(int row) const
{
    // The head is read back from the grid and not from the database, so it holds what the user
    // saw. in_von_kost and in_arzt therefore carry the ward and doctor names shown there, not the
    // numbers stored in ordmain.
    const auto cell = [&](const char* name) { return gridMAIN_->cell(row, QString::fromLatin1(name)); };
    // Cells shown only (time, urgency, target) may be empty: they then count 0.
    const auto orZero = [](const QString& t) { return vb::trim(t).isEmpty() ? QStringLiteral("0") : t; };
    AnforderungsKopf h;
    h.medi_zahl = cell("medi_zahl");
    // The running number gets no substitute of 0 when empty: together with the case number it
    // identifies the request, and AusfuellenAnforderungsdaten matches positions by both.
    h.in_lfdnr = toShort(cell("in_lfdnr"));
    h.ch_status = cell("ch_status");
    h.in_von_kost = cell("in_von_kost");
    // The grid column is called in_kost_num, while the database field that fills it is in_kostnum.
    h.in_kost_num = toLong(orZero(cell("in_kost_num")));
    h.da_orderdate = cell("da_orderdate");
    h.in_ordertime = toShort(orZero(cell("in_ordertime")));
    h.in_arzt = cell("in_arzt");
    h.in_dringlich = toByte(orZero(cell("in_dringlich")));
    return h;
}

// After pbDetailAbbrechen_Click the list is empty and aktRec_ is 0, so a late call raises the
// subscript error instead of reading past the end. The reference holds only until recAnforderung_
// is assigned or cleared again.
AnforderungsKopf& frmAnforderungen::current()
{
    if (aktRec_ < 0 || aktRec_ >= recAnforderung_.size()) raiseError(err::SubscriptOutOfRange);
    return recAnforderung_[aktRec_];
}

// Shows the positions of the clicked request that still have status WA, whichever list is on
// display. The old positions are removed before the query, so a request without open positions
// leaves the lower grid empty.
void frmAnforderungen::gridMAIN_Click()
{
    Proc p("[frmAnforderungen] Private Sub gridMAIN_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    const int row = gridMAIN_->currentRow();
    if (row >= 0 && row < gridMAIN_->rowCount()) {
        QString fall;
        short lfdnr = 0;
        p(2, [&] {
            fall = gridMAIN_->cell(row, QStringLiteral("medi_zahl"));
            lfdnr = toShort(gridMAIN_->cell(row, QStringLiteral("in_lfdnr")));
        });
        QString sql = QStringLiteral("SELECT * FROM ordleist WHERE medi_zahl = ? AND in_lfdnrord = ? AND ch_status = 'WA'");
        db::Params params;
        p(3, [&] {
            // The case number is text in the grid and is converted back to a whole number for the
            // comparison in the database.
            params << toWhole(fall) << lfdnr;
            addClient(sql, params);
            sql += QStringLiteral(" ORDER BY medi_zahl, in_lfdnrord, in_lfdnrleist");
        });
        p(5, [&] {
            if (gridLEIST_->rowCount() > 0) gridLEIST_->removeAll();
        });
        p(6, [&] {
            const db::Recordset rs = pcsQuery(cnPcsRead_, sql, params, QStringLiteral("gridMAIN_Click - ordleist_lesen"));
            gridLEIST_->setFieldSeparator(QLatin1Char('|'));
            for (const QVariantList& r : rs.rows()) {
                const auto v = [&](const char* c) { return cellText(r.value(rs.indexOf(QString::fromLatin1(c)))); };
                // The reason is read only if the result has such a field; otherwise the cell stays
                // empty.
                const QString info = rs.hasField(QStringLiteral("ch_info")) ? v("ch_info") : QString();
                // The first cell repeats the main grid's own text and not the value from ordleist.
                // This way the text comparison in pbDetailAbbrechen_Click is not upset by a
                // different spelling such as "12345.00".
                gridLEIST_->addRow({fall, v("in_lfdnrord"), v("in_lfdnrleist"), v("ch_kmlcode"), v("in_kmlanz"), v("ch_status"), info});
            }
        });
    }
    // Stands outside the row check, so the hourglass set at the start is also taken back when no
    // valid row was clicked.
    Module2::ResetHourglass(this);
}

void frmAnforderungen::pbBearbeiten_Click()
{
    Proc p("[frmAnforderungen] Private Sub pbBearbeiten_Click()");
    if (gridMAIN_->selectedCount() < 1) return;
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        // The heads are collected in a local list and assigned only when complete, so a cell that
        // cannot be converted does not leave a half-filled recAnforderung_.
        QList<AnforderungsKopf> heads;
        for (const Bookmark b : gridMAIN_->selectedBookmarks()) heads << headFromRow(gridMAIN_->rowOf(b));
        recAnforderung_ = heads;
        anzahlRec_ = static_cast<short>(heads.size());
        aktRec_ = 0;
    });
    // FuelleRecLeist runs once the heads are set and before DetailansichtAnzeigen, which draws its
    // position grids from recLeist_.
    p(3, [&] { FuelleRecLeist(); });
    p(4, [&] { DetailansichtAnzeigen(); });
    p(5, [&] { FuellePatientenInfoGrid(); });
    Module2::ResetHourglass(this);
}

// Takes the same path as pbBearbeiten_Click, but with the current row alone, whatever else is
// marked. The row is checked before the hourglass is set, so the early return has nothing to undo.
void frmAnforderungen::gridMAIN_DblClick()
{
    Proc p("[frmAnforderungen] Private Sub gridMAIN_DblClick()");
    const int row = gridMAIN_->currentRow();
    if (row < 0 || row >= gridMAIN_->rowCount()) return;
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        recAnforderung_ = {headFromRow(row)};
        anzahlRec_ = 1;
        aktRec_ = 0;
    });
    p(3, [&] { FuelleRecLeist(); });
    p(4, [&] { DetailansichtAnzeigen(); });
    p(5, [&] { FuellePatientenInfoGrid(); });
    Module2::ResetHourglass(this);
}

// Redraws everything for the request at aktRec_, both on entry and when NaechsterSatz moves on.
// Since the widgets are reused, each part must be reset before it is filled, or values of the
// previous patient would remain.
void frmAnforderungen::DetailansichtAnzeigen()
{
    Proc p("[frmAnforderungen] Sub DetailansichtAnzeigen()");
    p(1, [&] {
        frAuswahl_->setVisible(false);
        frDetailansicht_->setVisible(true);
    });
    p(2, [&] {
        // aktRec_ counts from 0 and the title from 1: index 0 of three requests reads "Satz 1/3".
        frDetailansicht_->setTitle(QStringLiteral("Detailansicht - Satz ") + QString::number(aktRec_ + 1) + QLatin1Char('/') +
                                   QString::number(anzahlRec_));
    });
    p(3, [&] { Detailansicht_FelderInitialisieren(); });
    // All three are enabled first because the request shown before may have disabled them. The
    // next step then takes back what the status forbids: ZU blocks assigning again, OK blocks all
    // three, and any other status leaves them enabled.
    p(4, [&] {
        pbZuteilen_->setEnabled(true);
        pbErledigen_->setEnabled(true);
        pbAbweisen_->setEnabled(true);
    });
    p(5, [&] {
        const QString status = current().ch_status;
        if (status == QLatin1String("ZU")) {
            pbZuteilen_->setEnabled(false);
        } else if (status == QLatin1String("OK")) {
            pbZuteilen_->setEnabled(false);
            pbErledigen_->setEnabled(false);
            pbAbweisen_->setEnabled(false);
        }
    });
    // Without case or patient nothing of a request shown earlier stays on the view.
    const auto emptyRequest = [&] {
        stDringlich_->clear();
        gridAnforderungen_[0]->removeAll();
        gridAnforderungen_[1]->removeAll();
        gridBefund_->removeAll();
    };
    QString kis;
    p(6, [&] { kis = LeseKisNr_AktuellerRec(); });
    if (p.left()) return;
    // "-1" is the answer for a request whose patient number could not be found. The view then
    // stays open with empty fields, and the patient, position and lab steps are skipped.
    if (kis == QLatin1String("-1")) {
        p(61, emptyRequest);
        return;
    }
    bool found = false;
    // Positions and lab data are only filled once the patient has been found, so they never stand
    // beside empty patient fields.
    p(7, [&] { found = AusfuellenPatientendaten(kis); });
    if (p.left()) return;
    if (!found) {
        p(71, emptyRequest);
        return;
    }
    p(8, [&] { AusfuellenAnforderungsdaten(); });
    p(9, [&] { AusfuellenBefunddaten(kis); });
}

void frmAnforderungen::Detailansicht_FelderInitialisieren()
{
    Proc p("[frmAnforderungen] Sub Detailansicht_FelderInitialisieren()");
    p(1, [&] {
        // stDringlich_ is not among these labels, because it belongs to the request and not to the
        // patient. AusfuellenAnforderungsdaten sets it, and emptyRequest clears it.
        for (QLabel* l : {stKisnr_, stName_, stVorname_, stPrename_, stGeburtsdatum_, stGeschlecht_, stSvnr_}) l->clear();
    });
}

void frmAnforderungen::AusfuellenAnforderungsdaten()
{
    Proc p("[frmAnforderungen] Sub AusfuellenAnforderungsdaten()");
    p(1, [&] {
        Module2::SetHourglass(this);
        stDringlich_->setText(QString::number(current().in_dringlich));
    });
    p(2, [&] {
        // The tabs are hidden while both grids are rebuilt and shown again in the last step.
        tabAnforderungen_->setVisible(false);
        gridAnforderungen_[0]->removeAll();
        gridAnforderungen_[1]->removeAll();
    });
    p(3, [&] {
        const AnforderungsKopf& head = current();
        // recLeist_ can hold the positions of all selected requests, so only those matching both
        // the case number and the running number of the current head are shown.
        for (int i = 0; i < anzLeist_ && i < recLeist_.size(); ++i) {
            const LeistRec& l = recLeist_.at(i);
            if (l.medi_zahl != head.medi_zahl || l.in_lfdnrord != head.in_lfdnr) continue;
            // The trimmed upper-case form serves the lookups only; the grid shows the code as it
            // was read, so " ek1" is searched as "EK1".
            const QString code = vb::trim(l.ch_kmlcode).toUpper();
            int grid = 1;
            QString name;
            // The tables decide the page: a code that is an active product in blutart goes to page
            // 0, everything else to page 1. A code unknown to ref_leistung too still appears
            // there, with an empty name.
            const auto product =
                dbOwn_.query(QStringLiteral("SELECT bezeichnun FROM blutart WHERE blutart = ? AND aktiv = -1"), {code});
            if (!product.isEOF()) {
                grid = 0;
                name = product.text(QStringLiteral("bezeichnun"));
            } else {
                const auto service =
                    dbOwn_.query(QStringLiteral("SELECT bezeichnung FROM ref_leistung WHERE kurzbez = ? AND aktiv = -1"), {code});
                if (!service.isEOF()) name = service.text(QStringLiteral("bezeichnung"));
            }
            gridAnforderungen_[grid]->setFieldSeparator(QLatin1Char('|'));
            // The index i goes into the hidden RecNum column and links the row to its record.
            // Since the loop skips positions of other requests, it can differ from the row number:
            // the first row may carry 4. Reordering recLeist_ while the rows are shown would break
            // the link.
            gridAnforderungen_[grid]->addRow({QString::number(i), QString::number(l.in_lfdnrleist), l.ch_kmlcode, name,
                                              QString::number(l.in_kmlanz), l.ch_status, l.ch_info});
        }
    });
    p(4, [&] { tabAnforderungen_->setVisible(true); });
    Module2::ResetHourglass(this);
}

// With three requests, indexes 0 and 1 lead to the next one, and from 2 the view returns to the
// overview. The positions are not read again, as recLeist_ already covers the selection.
void frmAnforderungen::NaechsterSatz()
{
    Proc p("[frmAnforderungen] Sub NaechsterSatz()");
    p(1, [&] {
        if (aktRec_ < anzahlRec_ - 1) {
            ++aktRec_;
            DetailansichtAnzeigen();
        } else {
            pbDetailAbbrechen_Click();
        }
    });
}

// Also the regular way back after the last request, not just a cancel. It writes nothing and does
// not reload the overview, whose rows stay as they were.
void frmAnforderungen::pbDetailAbbrechen_Click()
{
    Proc p("[frmAnforderungen] Private Sub pbDetailAbbrechen_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        gridMAIN_->update();
        gridLEIST_->update();
    });
    // The positions below the overview are kept only if their first row has the case and running
    // number of the current main row. Otherwise, or when no main row is current, they are removed,
    // so they never appear under a different request.
    p(2, [&] {
        if (gridLEIST_->rowCount() < 1) return;
        gridLEIST_->setCurrentRow(0);
        const int main = gridMAIN_->currentRow();
        const bool same = main >= 0 && gridLEIST_->cell(0, QStringLiteral("medi_zahl")) == gridMAIN_->cell(main, QStringLiteral("medi_zahl")) &&
                          gridLEIST_->cell(0, QStringLiteral("in_lfdnrord")) == gridMAIN_->cell(main, QStringLiteral("in_lfdnr"));
        if (!same) gridLEIST_->removeAll();
    });
    // The counters are reset together with the lists, because the loops and NaechsterSatz go by
    // the counters.
    p(3, [&] {
        recAnforderung_.clear();
        recLeist_.clear();
        anzahlRec_ = 0;
        anzLeist_ = 0;
        aktRec_ = 0;
    });
    p(4, [&] {
        frDetailansicht_->setVisible(false);
        frAuswahl_->setVisible(true);
    });
    Module2::ResetHourglass(this);
}

namespace hemora {

// The screen is created on demand through these hooks. Form_Load belongs to opened and not to
// create, so the connections are made only once the widget exists. The cast in opened is valid
// because create returns nothing but frmAnforderungen.
void registerWardRequestWorkbench()
{
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new frmAnforderungen); };
    h.opened = [](QWidget* w) { static_cast<frmAnforderungen*>(w)->Form_Load(); };
    // Closing enables the admission screen's button itself.
    h.closed = [] {};
    screens::registerScreen(QString::fromLatin1(frmAnforderungen::Name), std::move(h));
}

}  // namespace hemora
