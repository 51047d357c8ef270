/*
 * Searches the blood units by status, product and blood group and shows the hits in a grid, from
 * which the user can go on to further actions. The constructor builds the widgets, connects the
 * signals and runs Form_Load, which opens the database and starts a one-shot timer that fills the
 * product list. A search turns the ticked boxes into an SQL condition with a matching parameter
 * list, adds the site's sort and hands all three to ssdbgrid1_fill. Clicking a row releases the
 * buttons that act on a unit. The database handle is shared by all queries here and is closed
 * once, on closing or in the destructor.
 */
#include "units/frmKonsList.h"
#include "units/SupplierBox.h"
#include "units/frmKonsZuweis.h"

#include "controls/DataGrid.h"
#include "controls/ListView.h"
#include "core/CDBTblBkutban1.h"
#include "core/CSQLOrderBys.h"
#include "core/CSQLWheres.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/SqlDialect.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using hemora::DataGrid;
using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;

namespace hemora::stock {

// Returns the sort columns without the keyword. A blank setting or a bare "ORDER BY" yields an
// empty string and counts as accepted. If the setting is refused, accepted becomes false and the
// result is the clause that stockOrderClause returned in its place.
QString stockListSort(const QString& setting, bool& accepted)
{
    accepted = true;
    QString text = hemora::vb::trim(setting);
    if (text.left(8).toUpper() == QLatin1String("ORDER BY")) text = hemora::vb::trim(text.mid(8));
    if (text.isEmpty()) return QString();
    // The assignment's check of the same setting, so both lists accept the same orders.
    bool refused = false;
    // The untouched setting goes into the check; the stripped text above serves the test for
    // emptiness.
    const QString clause = stockOrderClause(setting, &refused);
    accepted = !refused;
    // The keyword takes eight characters, so "ORDER BY knr1" becomes " knr1".
    return clause.mid(8);  // without "ORDER BY", keeping the leading blank
}

// Decides by status whether a unit may be given away. A blank status passes, "RES" passes for an
// autologous unit, and "EXT" passes where LINDGAU_EIGENBLUT is 1; other values are refused, so
// "RES" with autologous false gives false.
bool mayLeaveStock(const QString& stat, bool autologous)
{
    const QString s = hemora::vb::trim(stat);
    if (s.isEmpty()) return true;
    if (s == QLatin1String("RES") && autologous) return true;
    // Only trailing blanks are cut here, so " EXT" with a leading blank does not match, whereas "
    // RES" does in the test above.
    return hemora::vb::rtrim(stat) == QLatin1String("EXT") && settings::integer(QStringLiteral("LINDGAU_EIGENBLUT")) == 1;
}

}  // namespace hemora::stock

namespace {

QPushButton* listButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QCheckBox* listCheck(const QString& name, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// A switch counts as on at exactly 1; any other number means off.
bool on(const char* key) { return settings::integer(QString::fromLatin1(key)) == 1; }

// Tells once that the site's sort was replaced; whatever the user chooses, the search goes on.
void reportReplacedSort()
{
    Proc p("[frmKonsList] Private Sub SortBeiKonszu()");
    // The message is thrown inside the step so that Proc deals with it like any other error and
    // the caller can carry on with the search.
    p(1, [&] {
        throw hemora::HemoraError(hemora::err::InvalidProcedureCall,
                                  QStringLiteral("Die Sortierung der Einstellung SORT_BEI_KONSZU ist nicht zulässig; "
                                                 "die Liste wird nach der Vorgabe sortiert."));
    });
}

}  // namespace

// The order matters: connectSignals needs the widgets that buildWidgets creates, and Form_Load
// hides, shows and fills them.
frmKonsList::frmKonsList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKonsList"));
    setWindowTitle(QStringLiteral("Blutkonserven"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    buildWidgets();
    connectSignals();
    Form_Load();
}

frmKonsList::~frmKonsList()
{
    // Covers a screen that is deleted without having been closed; after closeEvent the flag is
    // already set.
    if (!unloaded_) Form_Unload();
}

void frmKonsList::buildWidgets()
{
    Frame3_ = new QGroupBox(QStringLiteral("Status"), this);
    Frame3_->setObjectName(QStringLiteral("Frame3"));
    Check1_ = listCheck(QStringLiteral("Check1"), QStringLiteral("Frei"), Frame3_);
    Check2_ = listCheck(QStringLiteral("Check2"), QStringLiteral("Reserviert"), Frame3_);
    Check3_ = listCheck(QStringLiteral("Check3"), QStringLiteral("Bereitgestellt"), Frame3_);
    Check4_ = listCheck(QStringLiteral("Check4"), QStringLiteral("Ausgegeben"), Frame3_);
    auto* st = new QVBoxLayout(Frame3_);
    for (QCheckBox* c : {Check1_, Check2_, Check3_, Check4_}) st->addWidget(c);

    Frame1_ = new QGroupBox(QStringLiteral("Blutgruppe"), this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Check11_ = listCheck(QStringLiteral("Check11"), QStringLiteral("A +/-"), Frame1_);
    Check13_ = listCheck(QStringLiteral("Check13"), QStringLiteral("B +/-"), Frame1_);
    Check15_ = listCheck(QStringLiteral("Check15"), QStringLiteral("0 +/-"), Frame1_);
    Check17_ = listCheck(QStringLiteral("Check17"), QStringLiteral("AB+/-"), Frame1_);
    auto* gr = new QVBoxLayout(Frame1_);
    for (QCheckBox* c : {Check11_, Check13_, Check15_, Check17_}) gr->addWidget(c);

    pic_bart_ = new QWidget(this);
    pic_bart_->setObjectName(QStringLiteral("pic_bart"));
    ListBart_ = new hemora::ListView(QStringLiteral("ListBart"), pic_bart_);
    ListBart_->setColumns({QStringLiteral("Blutart")}, {120});
    Command4_ = listButton(QStringLiteral("Command4"), QStringLiteral("KONSHIST"), pic_bart_);
    Command6_ = listButton(QStringLiteral("Command6"), QStringLiteral("Subdepot Liste"), pic_bart_);
    auto* pb = new QHBoxLayout(pic_bart_);
    pb->setContentsMargins(0, 0, 0, 0);
    pb->addWidget(ListBart_, 1);
    auto* pbButtons = new QVBoxLayout;
    pbButtons->addWidget(Command4_);
    pbButtons->addWidget(Command6_);
    pbButtons->addStretch();
    pb->addLayout(pbButtons);

    Picture1_ = new QWidget(this);
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    Command3_ = listButton(QStringLiteral("Command3"), QStringLiteral("Liste &ausdrucken"), Picture1_);
    Chk_komprimiert_ = listCheck(QStringLiteral("Chk_komprimiert"), QStringLiteral("Komprimierte Liste freier Bestand"), Picture1_);
    auto* pr = new QVBoxLayout(Picture1_);
    pr->addWidget(Command3_);
    pr->addWidget(Chk_komprimiert_);
    pr->addStretch();

    Command1_ = listButton(QStringLiteral("Command1"), QStringLiteral("&Suchen und anzeigen"), this);
    Command1_->setDefault(true);
    Command1_->setAutoDefault(true);
    Cmnd_Weiter_Retour_ = listButton(QStringLiteral("Cmnd_Weiter_Retour"), QStringLiteral("Konserve Weiter-/Retourgabe oder Vernichtung"), this);
    Cmnd_Weiter_Retour_->setToolTip(QStringLiteral("Betrifft ausschließlich Konserven mut den Status FREI oder Autologe mit den Status RES"));
    CMD_Bestrahlt_ = listButton(QStringLiteral("CMD_Bestrahlt"), QStringLiteral("Konserve wird/wurde bestrahlt"), this);
    Command2_ = listButton(QStringLiteral("Command2"), QStringLiteral("Konserve &löschen"), this);
    Command2_->setToolTip(QStringLiteral("Ist ausschließlich für Konserven die irrtümlich oder falsch erfaßt wurden."));
    Command2_->setEnabled(false);

    grid_ = new DataGrid(QStringLiteral("SSDBGrid1"), this);
    QList<hemora::GridColumn> cols;
    // Captions and names are parallel lists, and ssdbgrid1_fill supplies its cells in this same
    // order. A new column has to be added in all three places.
    const QStringList captions = {"Konserve Nr.:", "Blutgruppe", "Blutart", "Ablaufdatum", "Status", "PatientNr.:", "Aufnahme", "Anmerkung"};
    const QStringList names = {"knr1", "bgr", "bart", "abldatum", "stat", "pnr", "aufnahme", "Anmerkung"};
    for (int i = 0; i < captions.size(); ++i) {
        hemora::GridColumn c;
        c.caption = captions.at(i);
        c.name = names.at(i);
        // The last column, index 7, holds the remark and is therefore wider than the others.
        c.widthTwips = i == 7 ? 4800 : 1300;
        cols << c;
    }
    grid_->setColumns(cols);

    Label1_ = new QLabel(this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setAutoFillBackground(true);
    Label1_->setStyleSheet(QStringLiteral("background-color: #FFFF00; font-weight: bold; font-size: 12pt;"));
    Label1_->setAlignment(Qt::AlignCenter);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(0);
    timer_->setSingleShot(true);  // the product list's fill, once, at the next turn of the loop

    auto* top = new QHBoxLayout;
    top->addWidget(Frame3_);
    top->addWidget(Frame1_);
    top->addWidget(pic_bart_, 1);
    top->addWidget(Picture1_);
    auto* row = new QHBoxLayout;
    row->addWidget(Command1_);
    row->addWidget(Cmnd_Weiter_Retour_);
    row->addWidget(CMD_Bestrahlt_);
    row->addWidget(Command2_);
    row->addStretch();
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(row);
    auto* area = new QGridLayout;
    area->addWidget(grid_, 0, 0);
    // The label shares the grid's cell, so its message appears in the middle of the list area.
    area->addWidget(Label1_, 0, 0, Qt::AlignCenter);
    main->addLayout(area, 1);

    // Has to run before the signals are connected and before the first resize event, because
    // resizeEvent uses Frame2_ without a check.
    buildFrame2();
    // The choices and buttons stay where they are when the list and its print buttons appear.
    hemora::screens::keepPlaceWhenHidden({grid_, Picture1_, Command2_, Cmnd_Weiter_Retour_});
    setFixedSize(945, 556);
}

void frmKonsList::connectSignals()
{
    // Within this method the name hides the settings helper of the same name. The lambda drops
    // whatever arguments a signal carries and runs the handler through guarded under its procedure
    // name.
    const auto on = [this](auto* sender, auto signal, const char* proc, auto body) {
        connect(sender, signal, this, [proc, body](auto&&...) { hemora::guarded("frmKonsList", proc, body); });
    };
    on(timer_, &QTimer::timeout, "Timer1_Timer", [this] { Timer1_Timer(); });
    on(Command1_, &QPushButton::clicked, "Command1_Click", [this] { Command1_Click(); });
    on(grid_, &DataGrid::clicked, "SSDBGrid1_Click", [this] { SSDBGrid1_Click(); });
    // Connected directly because the handler needs the column index, which the lambda above would
    // discard.
    connect(grid_, &DataGrid::headClicked, this,
            [this](int c) { hemora::guarded("frmKonsList", "SSDBGrid1_HeadClick", [this, c] { SSDBGrid1_HeadClick(c); }); });
    on(Cmnd_Weiter_Retour_, &QPushButton::clicked, "Cmnd_Weiter_Retour_Click", [this] { Cmnd_Weiter_Retour_Click(); });
    // The index is captured by value, so each button keeps its own number after the loop has
    // ended.
    for (int i = 0; i < 3; ++i)
        connect(Option1_[i], &QRadioButton::clicked, this,
                [this, i] { hemora::guarded("frmKonsList", "Option1_Click", [this, i] { Option1_Click(i); }); });
    on(Cmnd_W_R_BEST_, &QPushButton::clicked, "Cmnd_W_R_BEST_Click", [this] { Cmnd_W_R_BEST_Click(); });
    on(Command5_, &QPushButton::clicked, "Command5_Click", [this] { Command5_Click(); });
    on(Command4_, &QPushButton::clicked, "Command4_Click", [this] { Command4_Click(); });
    on(CMD_Bestrahlt_, &QPushButton::clicked, "CMD_Bestrahlt_Click", [this] { CMD_Bestrahlt_Click(); });
    on(Command2_, &QPushButton::clicked, "Command2_Click", [this] { Command2_Click(); });
    on(Command3_, &QPushButton::clicked, "Command3_Click", [this] { Command3_Click(); });
    on(Command6_, &QPushButton::clicked, "Command6_Click", [this] { Command6_Click(); });

    connect(Txt_Anmerkungen_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = Txt_Anmerkungen_->toPlainText();
        // Cuts the remark to the limit; 0 or less means no limit. With a limit of 50, a text of 53
        // characters is set again with 50. That emits textChanged once more, but the second pass
        // finds the length within the limit and ends.
        if (anmMaxLen_ > 0 && t.size() > anmMaxLen_) Txt_Anmerkungen_->setPlainText(t.left(anmMaxLen_));
    });
}

void frmKonsList::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The forwarding frame lies over the list area.
    Frame2_->setGeometry(40, 240, width() - 80, height() - 250);
}

// Starts with the result area and the unit buttons hidden, then reveals what settings and user
// level permit. The database is opened before combo1_fill, which already queries it.
void frmKonsList::Form_Load()
{
    Proc p("[frmKonsList] Private Sub Form_Load()");
    p(1, [&] {
        Module2::SetHourglass(this);
        move(1, 1);
    });
    // Read before the user can type, since the textChanged handler applies this value.
    p(2, [&] { anmMaxLen_ = settings::integer(QStringLiteral("ANM1_MAX_LEN")); });
    p(3, [&] {
        grid_->hide();
        Picture1_->hide();
        Command2_->hide();
        Cmnd_Weiter_Retour_->hide();
        // Stays disabled until SSDBGrid1_Click sees a selected row, even where the button is
        // visible.
        Cmnd_Weiter_Retour_->setEnabled(false);
        Label1_->hide();
        Frame2_->hide();
    });
    p(4, [&] {
        Command4_->setVisible(on("LONG_DEPOTREPORT"));
        Command4_->setEnabled(on("LONG_DEPOTREPORT"));
    });
    p(5, [&] {
        const short level = hemora::gUserLevel;
        // User levels 2, 3 and 4 see the delete button; forwarding also needs WEITER_RETOUR. At
        // other levels both stay hidden.
        if (level == 2 || level == 3 || level == 4) {
            Command2_->show();
            if (on("WEITER_RETOUR")) Cmnd_Weiter_Retour_->show();
        }
    });
    p(6, [&] { db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });
    p(7, [&] { combo1_fill(QStringLiteral("STANDARD")); });
    p(8, [&] {
        Command6_->setVisible(on("AUSGABE_IN_SUBDEPOT"));
        Command6_->setEnabled(on("AUSGABE_IN_SUBDEPOT"));
    });
    p(9, [&] { CMD_Bestrahlt_->setVisible(on("BESTRAHLTE_KONSERVEN")); });
    p(10, [&] {
        if (on("BEFUND_LINDGAU")) {
            Option1_[0]->setEnabled(false);
            Option1_[0]->hide();
            // With the first choice gone, the second is preselected. setChecked does not emit
            // clicked, so Option1_Click is not run by this.
            Option1_[1]->setChecked(true);
        }
    });
    p(11, [&] { Module2::ResetHourglass(this); });
    // Started last: the timeout arrives once control is back in the event loop, after the
    // constructor's work is done.
    timer_->start();
}

void frmKonsList::Timer1_Timer()
{
    Proc p("[frmKonsList] Private Sub Timer1_Timer()");
    timer_->stop();
    p(1, [&] {
        // The value -1 marks an active product, and pos sets the order in the list.
        const db::Recordset rs = db_.query(QStringLiteral("SELECT blutart FROM blutart WHERE aktiv = -1 ORDER BY pos"));
        for (const auto& r : rs.rows()) ListBart_->addItem(r.at(0).isNull() ? QString("") : r.at(0).toString());
    });
}

// Builds the condition piece by piece. Every "?" must be matched by a value appended to params in
// the same order, so text and list have to be changed together. A missing choice ends the search
// through warn, which also resets the hourglass.
void frmKonsList::Command1_Click()
{
    Proc p("[frmKonsList] Private Sub Command1_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        Label1_->hide();
    });
    const auto done = [&] { Module2::ResetHourglass(this); };
    const auto warn = [&](const QString& text) {
        platform::MsgBox(text, platform::vbOKOnly | platform::vbExclamation);
        done();
    };
    if (!Check1_->isChecked() && !Check2_->isChecked() && !Check3_->isChecked() && !Check4_->isChecked()) {
        warn(QStringLiteral("Kein Status markiert!"));
        return;
    }
    QStringList states;
    if (Check1_->isChecked()) {
        // Free means NULL, blank or a trimmed status shorter than three characters: "AB" counts as
        // free, "RES" does not. The function names come from sqldialect because they differ
        // between databases.
        QString free = QStringLiteral("stat IS NULL OR stat = ' '");
        if (on("LINDGAU_EIGENBLUT")) free += QStringLiteral(" OR stat = 'EXT'");
        free += QStringLiteral(" OR ") + hemora::sqldialect::lengthFunction() + QLatin1Char('(') +
                hemora::sqldialect::trimFunction() + QStringLiteral("(stat)) < 3");
        states << free;
    }
    if (Check2_->isChecked()) states << QStringLiteral("stat = 'RES'");
    if (Check3_->isChecked()) states << QStringLiteral("stat = 'BER' OR stat = 'BEE'");
    if (Check4_->isChecked()) states << QStringLiteral("stat = 'AUS'");
    // The brackets keep the OR terms together. Without them the product test added below would
    // bind to the last status alone, and units of other products would be found.
    QString condition = QLatin1Char('(') + states.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    QVariantList params;

    // A negative row means nothing is selected; the search needs a product because the condition
    // compares bart with exactly one value.
    if (ListBart_->selectedRow() < 0) {
        warn(QStringLiteral("Keine Blutart markiert!"));
        return;
    }
    // CHKlistbart: the product condition.
    const QString product = ListBart_->selectedText();
    condition += QStringLiteral(" AND bart = ?");
    params << product;

    // Tells whether the product can be searched without a blood group. That takes slen 0 and the
    // type APO or KNO once blanks are removed. An unknown product or a NULL in either field leaves
    // it false, so a group must be ticked.
    bool independent = false;
    p(2, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT BARTTYP, slen FROM blutart WHERE blutart = ? AND aktiv = -1"), {product});
        if (rs.isEOF() || rs.isNull(QStringLiteral("BARTTYP")) || rs.isNull(QStringLiteral("slen"))) return;
        QString typ = rs.text(QStringLiteral("BARTTYP"));
        typ.remove(QLatin1Char(' '));
        independent = rs.field(QStringLiteral("slen")).toDouble() == 0 && (typ == QLatin1String("APO") || typ == QLatin1String("KNO"));
    });
    if (!independent) {
        QStringList groups;
        const QString any = settings::text(QStringLiteral("SQL_DELI1"));
        // Each prefix is two characters long. The blank in "A " keeps group AB out of a search for
        // A.
        const std::pair<QCheckBox*, const char*> boxes[] = {{Check11_, "A "}, {Check13_, "B "}, {Check15_, "0 "}, {Check17_, "AB"}};
        for (const auto& [box, prefix] : boxes) {
            if (!box->isChecked()) continue;
            groups << QStringLiteral("bgr LIKE ?");
            // The setting supplies the rest of the pattern. If it holds "%", box A searches for "A
            // %".
            params << QString::fromLatin1(prefix) + any;
        }
        if (groups.isEmpty()) {
            warn(QStringLiteral("Keine Blutgruppe oder Kell... markiert!"));
            return;
        }
        condition += QStringLiteral(" AND (") + groups.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // Inactive units are left out whatever the user ticked.
    condition += QStringLiteral(" AND aktiv = -1");

    bool accepted = true;
    const QString sort = hemora::stock::stockListSort(settings::text(QStringLiteral("SORT_BEI_KONSZU")), accepted);
    // The flag keeps the message to one showing per screen; later searches use the replacement
    // sort silently.
    if (!accepted && !sortReported_) {
        sortReported_ = true;
        reportReplacedSort();
    }
    p(4, [&] {
        grid_->hide();
        // Lets the hiding take effect on screen before the fill occupies the thread.
        platform::DoEvents();
        ssdbgrid1_fill(condition, params, sort);
    });
    p(5, [&] {
        if (grid_->rowCount() > 0) {
            grid_->setCaption(QString::number(grid_->rowCount()) + QStringLiteral(" Konserven gefunden"));
            grid_->show();
            Picture1_->show();
        } else {
            grid_->hide();
            Picture1_->hide();
            Label1_->setText(QStringLiteral("Keine Konserve entspricht dieser Anfrage!"));
            Label1_->show();
            // Grid and label lie in the same cell, so the label is brought to the front.
            Label1_->raise();
        }
    });
    done();
}

// Runs the query through the table gateway and adds one grid row per unit. The condition arrives
// with its placeholders, and params holds their values.
void frmKonsList::ssdbgrid1_fill(const QString& condition, const QVariantList& params, const QString& orderby)
{
    Proc p("[frmKonsList] Private Sub ssdbgrid1_fill(sqlstmt As String, orderby As String)",
           {{"sqlstmt", condition}, {"orderby", orderby}});
    // Emptied before the query, so rows of an earlier search cannot stay behind if reading fails.
    p(1, [&] { grid_->removeAll(); });
    CSQLWheres wheres;
    CSQLOrderBys orders;
    p(2, [&] {
        // The values travel with their condition, so the placeholders and their parameters stay
        // together.
        wheres.Add(condition, QString(), params);
        const QString sort = hemora::vb::trim(orderby);
        // Takes the sort with or without its keyword: "ORDER BY knr1" and " knr1" both end up as
        // the bare column. A blank sort adds no order at all.
        if (!sort.isEmpty()) orders.Add(sort.left(8).toUpper() == QLatin1String("ORDER BY") ? sort.mid(8) : sort);
    });
    CDBTblBkutban1 gateway;
    cBlutban1s units;
    p(3, [&] { units = gateway.Query(wheres, orders, db_); });
    // The gateway reports a failed read through its flag, which is checked before any rows are
    // added.
    if (gateway.IsError()) {
        platform::MsgBox(QStringLiteral("Fehler beim Lesen von Tabelle BLUTBAN1 ") + condition, platform::vbOKOnly | platform::vbCritical,
                         QStringLiteral("frmKonsList - ssdbgrid1_fill"));
        return;
    }
    p(4, [&] {
        for (const auto& u : units) {
            QStringList cells = {u.KNR, u.BGR, u.bart, u.ABLDATUM, u.stat, u.Pnr, u.AUFNAHME};
            // The remark is looked up separately for each unit, by product and unit number, so a
            // long list means as many extra lookups.
            const QString remark = hemora::vb::trim(Module7::GetKonsAnmerkung(u.bart, u.KNR, db_));
            cells << (hemora::vb::rtrim(remark).isEmpty() ? QString("") : remark);
            grid_->addRow(cells);
        }
    });
}

void frmKonsList::SSDBGrid1_Click()
{
    Proc p("[frmKonsList] Private Sub SSDBGrid1_Click()");
    p(1, [&] {
        // A click that selects no row changes nothing. Buttons released once are not locked again
        // here.
        if (grid_->selectedCount() < 1) return;
        Command2_->setEnabled(true);
        Cmnd_Weiter_Retour_->setEnabled(true);
    });
}

// A click on a heading does not sort: it offers to print the list, and any answer but yes ends it.
// The column index appears just in the procedure's parameters.
void frmKonsList::SSDBGrid1_HeadClick(int colIndex)
{
    Proc p("[frmKonsList] Private Sub SSDBGrid1_HeadClick(ColIndex As Integer)", {{"ColIndex", colIndex}});
    p(1, [&] {
        if (platform::MsgBox(QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"), platform::vbYesNo | platform::vbQuestion) !=
            platform::vbYes)
            return;
        grid_->printRows(false);
    });
}

// Fills the supplier box with the active institutions in the order of pos. "STANDARD" takes all of
// them; any other value keeps those with a non-blank refinst.
void frmKonsList::combo1_fill(const QString& s_Was)
{
    Proc p("[frmKonsList] Private Sub combo1_fill(s_Was As String)", {{"s_Was", s_Was}});
    p(1, [&] {
        Combo1_->clear();
        const db::Recordset rs = db_.query(QStringLiteral("SELECT INSTNAME, INSTNr, Aktiv, refinst FROM inst ORDER BY pos"));
        for (const auto& r : rs.rows()) {
            // NULL counts as inactive, as does any value other than -1.
            if (r.at(2).isNull() || r.at(2).toInt() != -1) continue;
            if (s_Was != QLatin1String("STANDARD") && (r.at(3).isNull() || hemora::vb::trim(r.at(3).toString()).isEmpty())) continue;
            const auto t = [](const QVariant& v) { return v.isNull() ? QString("") : v.toString(); };
            // Name and number share one entry, separated by a tab; a NULL part becomes empty text,
            // so the tab is still there.
            Combo1_->addItem(t(r.at(0)) + QLatin1Char('\t') + t(r.at(1)));
        }
        hemora::units::fitSupplierBox(*Combo1_);
        // An empty box has no first entry to select, hence the test.
        if (Combo1_->count() > 0) Combo1_->setCurrentIndex(0);
    });
}

void frmKonsList::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void frmKonsList::Form_Unload()
{
    if (unloaded_) return;
    // Set before the work starts, so the destructor that follows a close returns at once and the
    // database is not closed twice.
    unloaded_ = true;
    Proc p("[frmKonsList] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    // A screen closed before its first timeout must not query the database after it has been
    // closed.
    timer_->stop();
    p(1, [&] {
        // The handle is not set if opening failed in Form_Load, and then there is nothing to
        // close.
        if (db_.isSet()) db_.close();
    });
}
