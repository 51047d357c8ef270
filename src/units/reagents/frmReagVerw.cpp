/*
 * Runs the five-tab window for reagent lots: taking in a new lot, browsing lots by view, reporting
 * one as used up, starting one and extending one. Form_Load opens db_ and marks expired lots, a
 * zero-interval timer then does the first fill, and closeEvent closes db_, which the queries and
 * lot actions in between share. Selections from ReagentLots pass through fill_dataliste or addRows
 * into a grid. A click in a short list keeps the lot's running number, and the page's button
 * checks the date, has the lot written and refills the list. The last function registers this
 * window and the day print.
 */
#include "units/reagents/frmReagVerw.h"

#include "controls/DataGrid.h"
#include "controls/FocusLeave.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "units/reagents/ReagentLots.h"
#include "units/reagents/frmReagDruck.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace hemora {

using reagents::Selection;

// Named, not anonymous: the unity build joins this file with the folder's others.
namespace reagverw {

// Sizes of the window are written in twips and divided by this: 13785 / 15 gives 919 pixels of
// width, 6180 / 15 gives 412 of height. Column widths stay in twips, as GridColumn takes them.
constexpr int kRvTwipsPerPixel = 15;

// The groups offered unless REAGENZGRUPPEN_AUS_TABELLE is 1. resetpic1 reads them with fromLatin1,
// so a name with an umlaut would need fromUtf8 there, as the tab titles have it.
const char* const kRvBuiltInGroups[] = {"ABO",        "Rh-Faktor", "Rh-Bestimmung", "Kell",   "AK-Suchtest",
                                      "AK-Bestimmung", "Kreuzprobe", "Coombstest", "Bedside", "Karten",
                                      "Testery",    "Papainisierung", "Antiseren", "D weak", "Andere"};

// The view boxes by rank, highest first: "Aktuelle", "Gestartete", "NICHT Gestartete",
// "Deaktivierte", "Abgelaufene", "Verbrauchte".
constexpr int kRvRanks[] = {3, 4, 5, 0, 1, 2};

// Turns the index of a view box into its selection. Box 3, "Aktuelle", has no case of its own and
// takes the default, as would an index outside 0 to 5.
Selection rvViewOf(int box)
{
    switch (box) {
    case 0: return Selection::Deaktiviert;
    case 1: return Selection::Abgelaufen;
    case 2: return Selection::Verbraucht;
    case 4: return Selection::Gestartet;
    case 5: return Selection::NichtGestartet;
    default: return Selection::Aktuell;
    }
}

short rvSetting(const char* key) { return settings::integer(QString::fromLatin1(key)); }

// Other handlers of this window can run inside this call, so whatever a method needs unchanged
// across it has to be read into a local before, as TabStrip2_Click does with its page number.
void rvYield() { platform::DoEvents(); }

// Today moved by plusDays, in the form the date fields show. With 30 on 15.01.2024 it gives
// 14.02.2024; addDays carries over the end of the month.
QString rvTodayDmy(int plusDays = 0) { return clock::today().addDays(plusDays).toString(QStringLiteral("dd.MM.yyyy")); }

QLabel* rvLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* rvButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* rvEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A width of 0 makes the column invisible but leaves it in the grid. The lfdnr column uses this:
// the user doesn't see it, while the click handlers read the running number from it by name.
GridColumn rvColumn(const char* caption, const char* name, int twips)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.name = QString::fromLatin1(name);
    c.widthTwips = twips;
    c.visible = twips > 0;
    return c;
}

// The fifteen columns stand in the order of the cells from reagentCells, because a row is added as
// a plain list without names. A column moved here must move there too. The second argument of
// rvColumn is the key handlers pass to text(), for example "aktiv" or "print4dayly", so renaming
// one means changing its readers.
DataGrid* rvReagentGrid(QWidget* parent)
{
    auto* g = new DataGrid(QStringLiteral("gridListe"), parent);
    g->setCaption(QStringLiteral("Reagenzienliste"));
    g->setColumns({rvColumn("Produkt", "produkt", 4471), rvColumn("Hersteller", "hersteller", 2619),
                   rvColumn("Analysegruppe", "pgruppe", 2328), rvColumn("lfdnr", "lfdnr", 0),
                   rvColumn("Chargenbezeichnung", "chb", 2990), rvColumn("Menge", "menge", 2355),
                   rvColumn("StartDatum", "StartDatum", 2037), rvColumn("Ablaufdatum", "adatum", 2011),
                   rvColumn("Eingangsdatum/Zeit", "Eingangsdatum/Zeit", 3200), rvColumn("Verbrauchtdatum", "vdatum", 2593),
                   rvColumn("Herstellungsdatum", "hdatum", 2619), rvColumn("abgelaufen?", "abgel", 1799),
                   rvColumn("verbraucht?", "verbraucht", 1931), rvColumn("aktiv?", "aktiv", 1535),
                   rvColumn("Druck bei Dayly", "print4dayly", 3200)});
    g->setFieldSeparator(QLatin1Char('|'));
    return g;
}

// Ten columns in the order of shortCells, which differs from the reagent list: here chb comes
// before pgruppe, there after it. The same grid serves the used-up, start and extension pages;
// entryWidth is the width of the entry date column.
DataGrid* rvShortGrid(const char* name, const QString& caption, int entryWidth, QWidget* parent)
{
    auto* g = new DataGrid(QString::fromLatin1(name), parent);
    g->setCaption(caption);
    g->setColumns({rvColumn("Produktbezeichnung", "produkt", 4233), rvColumn("Hersteller", "hersteller", 2408),
                   rvColumn("Chargenbezeichnung", "chb", 3069), rvColumn("Analysegruppe", "pgruppe", 2275),
                   rvColumn("lfdnr", "lfdnr", 0), rvColumn("Menge", "menge", 2143), rvColumn("Ablaufdatum", "adatum", 2275),
                   rvColumn("Eingangsdatum/Zeit", "Eingangsdatum/Zeit", entryWidth),
                   rvColumn("Verbrauchsdatum", "vdatum", 2646), rvColumn("Herstellungsdatum", "hdatum", 2646)});
    g->setFieldSeparator(QLatin1Char('|'));
    return g;
}

// A page's data sheet for the lot clicked in its list: product, manufacturer, group, a date, a button.
QGroupBox* rvLotSheet(QLabel* product, QLabel* maker, QLabel* group, const QString& dateCaption, QLineEdit* date,
                    QPushButton* action, QWidget* parent)
{
    // The labels, the field and the button arrive as children of the page. Adding them to this
    // box's layout makes the box their parent, so they move and are deleted with it.
    auto* box = new QGroupBox(QStringLiteral("Datenblatt"), parent);
    auto* g = new QGridLayout(box);
    g->addWidget(rvLabel(QStringLiteral("Produkt:"), box), 0, 0);
    g->addWidget(product, 0, 1);
    g->addWidget(rvLabel(QStringLiteral("Hersteller:"), box), 1, 0);
    g->addWidget(maker, 1, 1);
    g->addWidget(rvLabel(QStringLiteral("Analysegruppe:"), box), 2, 0);
    g->addWidget(group, 2, 1);
    g->addWidget(rvLabel(dateCaption, box), 3, 0);
    date->setMaximumWidth(110);
    g->addWidget(date, 3, 1);
    g->addWidget(action, 4, 0, 1, 2);
    g->setColumnStretch(1, 1);
    // The empty row 5 takes up all spare height, which keeps the five filled rows together at the
    // top.
    g->setRowStretch(5, 1);
    box->setFixedWidth(260);
    return box;
}

}  // namespace reagverw

using namespace reagverw;

// Builds the pages and then connects the signals. The connections come last because filling the
// tab bar already changes its current tab, and a handler running at that point would find widgets
// missing and no open database. Nothing is read from the database here; that starts in Form_Load.
frmReagVerw::frmReagVerw(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Reagenzienverwaltung"));
    // Its designed height; at least its designed width, wider where the main window's area gives
    // its lists the room for their columns.
    setMinimumWidth(13785 / kRvTwipsPerPixel);
    setFixedHeight(6180 / kRvTwipsPerPixel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(0);
    TabStrip2_ = new QTabBar(this);
    TabStrip2_->setObjectName(QStringLiteral("TabStrip2"));
    for (const char* t : {"Neue Reagenzien aufnehmen", "Reagenzien-Liste", "Reagenzien als Verbraucht melden",
                          "Reagenz starten", "Reagenz verlängern"})
        TabStrip2_->addTab(QString::fromUtf8(t));
    // The titles above stand in a fixed order: page() turns the position into a number from 1 to
    // 5, and TabStrip2_Click decides by that number which list to fill. A tab inserted in between
    // would shift those numbers.
    TabStrip2_->setExpanding(false);
    outer->addWidget(TabStrip2_);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Pict_Tab"));
    outer->addWidget(pages_, 1);
    // Page i is added to the stack as entry i and belongs to tab i, so a page number minus 1 is
    // the stack index.
    std::array<QWidget*, 5> page{};
    for (int i = 0; i < 5; ++i) {
        page[static_cast<size_t>(i)] = new QWidget(pages_);
        page[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Pict_Tab_%1").arg(i));
        pages_->addWidget(page[static_cast<size_t>(i)]);
    }

    // Page 1: the data sheet of a new lot.
    {
        auto* box = new QGroupBox(QStringLiteral("Datenblatt"), page[0]);
        auto* g = new QGridLayout(box);
        cbHersteller_ = new QComboBox(box);
        cbHersteller_->setObjectName(QStringLiteral("cbHersteller"));
        cbHersteller_->setEditable(true);
        // The box is editable because a new lot may come from a manufacturer not yet in the table.
        // With NoInsert a typed name stays plain text and doesn't become a list entry; pbAdd_Click
        // reads it through currentText().
        cbHersteller_->setInsertPolicy(QComboBox::NoInsert);
        cbProdukt_ = new QComboBox(box);
        cbProdukt_->setObjectName(QStringLiteral("cbProdukt"));
        cbProdukt_->setEditable(true);
        cbProdukt_->setInsertPolicy(QComboBox::NoInsert);
        cbAnalyse_ = new QComboBox(box);
        cbAnalyse_->setObjectName(QStringLiteral("cbAnalyse"));
        g->addWidget(rvLabel(QStringLiteral("Hersteller:"), box), 0, 0);
        g->addWidget(cbHersteller_, 0, 1);
        g->addWidget(rvLabel(QStringLiteral("Produktbezeichnung:"), box), 1, 0);
        g->addWidget(cbProdukt_, 1, 1);
        // The two blank captions keep the index equal to the field number and to the grid row,
        // since rows 0 and 1 hold the combo boxes. Field 2 is the lot name, 3 the manufacturing
        // date, 4 the expiry date and 5 the quantity; entries 0 and 1 of efEintrag_ get no widget.
        const char* captions[] = {"", "", "Chargenbezeichnung:", "Herstelldatum:", "Ablaufdatum:", "Menge:"};
        for (int i = 2; i <= 5; ++i) {
            // The bytes behind constData() live until the end of this statement. That is enough
            // because rvEdit turns the name into a QString before it returns; a helper that kept
            // the pointer would not work here.
            efEintrag_[static_cast<size_t>(i)] = rvEdit(QStringLiteral("efEintrag_%1").arg(i).toLatin1().constData(), box);
            g->addWidget(rvLabel(QString::fromLatin1(captions[i]), box), i, 0);
            g->addWidget(efEintrag_[static_cast<size_t>(i)], i, 1);
            efEintrag_[static_cast<size_t>(i)]->installEventFilter(this);
        }
        efEintrag_[3]->setMaximumWidth(110);
        efEintrag_[4]->setMaximumWidth(110);
        g->addWidget(rvLabel(QStringLiteral("Analysegruppe:"), box), 6, 0);
        g->addWidget(cbAnalyse_, 6, 1);
        g->addWidget(rvLabel(QStringLiteral("Ausdruck bei Dayly:"), box), 7, 0);
        auto* options = new QWidget(box);
        auto* oh = new QHBoxLayout(options);
        oh->setContentsMargins(0, 0, 0, 0);
        o_p4d_ja_ = new QRadioButton(QStringLiteral("JA"), options);
        o_p4d_ja_->setObjectName(QStringLiteral("o_p4d_ja"));
        o_p4d_ja_->setChecked(true);
        o_p4d_nein_ = new QRadioButton(QStringLiteral("NEIN"), options);
        o_p4d_nein_->setObjectName(QStringLiteral("o_p4d_nein"));
        oh->addWidget(o_p4d_ja_);
        oh->addWidget(o_p4d_nein_);
        oh->addStretch(1);
        g->addWidget(options, 7, 1);
        pbAdd_ = rvButton("pbAdd", QStringLiteral("Reagenz aufnehmen"), box);
        g->addWidget(pbAdd_, 8, 1, Qt::AlignRight);
        g->setColumnMinimumWidth(1, 360);
        // eventFilter compares the watched object with this inner line edit, so the filter has to
        // sit on it and not on the combo box around it.
        cbHersteller_->lineEdit()->installEventFilter(this);
        auto* l = new QHBoxLayout(page[0]);
        l->addWidget(box);
        l->addStretch(1);
    }

    // Page 2: the reagent list and its views.
    {
        gridListe_ = rvReagentGrid(page[1]);
        auto* frame = new QGroupBox(QStringLiteral("Anzeigemöglichkeiten"), page[1]);
        frame->setObjectName(QStringLiteral("Frame1"));
        auto* fv = new QVBoxLayout(frame);
        const char* captions[] = {"Deaktivierte Reagenzien", "Abgelaufene Reagenzien", "Verbrauchte Reagenzien",
                                  "Aktuelle Reagenzien",     "Gestartete Reagenzien",  "NICHT Gestartete Reagenzien"};
        // The boxes are created by index, which rvViewOf and the handlers use, but laid out by
        // rank further down. So box 3 stands at the top of the frame although it is the fourth
        // created.
        for (int i = 0; i < 6; ++i) {
            auto* c = new QCheckBox(QString::fromUtf8(captions[i]), frame);
            c->setObjectName(QStringLiteral("chkAnzeige_%1").arg(i));
            chkAnzeige_[static_cast<size_t>(i)] = c;
        }
        QFont f = chkAnzeige_[3]->font();
        f.setBold(true);
        f.setItalic(true);
        chkAnzeige_[3]->setFont(f);
        chkAnzeige_[3]->setToolTip(QStringLiteral("Sie müssen zuerst aktuelle Reagenzien abschalten bevor Sie andere "
                                                  "Kombinationen wählen!"));
        for (int box : kRvRanks) fv->addWidget(chkAnzeige_[static_cast<size_t>(box)]);
        fv->addStretch(1);
        pbAktiv_ = rvButton("pbAktiv", QStringLiteral("Aktivieren / Deaktivieren"), frame);
        pbPrint4Dayly_ = rvButton("pbPrint4Dayly", QStringLiteral("Druckstatus für Dayly ändern"), frame);
        fv->addWidget(pbAktiv_);
        fv->addWidget(pbPrint4Dayly_);
        frame->setFixedWidth(230);
        auto* l = new QHBoxLayout(page[1]);
        l->addWidget(gridListe_, 1);
        l->addWidget(frame);
    }

    // Page 3: used up.
    {
        gridVerbraucht_ = rvShortGrid("gridVerbraucht", QStringLiteral("Derzeit verfügbare Reagenzien"), 3200, page[2]);
        txProdukt_ = rvLabel(QString(), page[2], "txProdukt");
        txHersteller_ = rvLabel(QString(), page[2], "txHersteller");
        txAnalyse_ = rvLabel(QString(), page[2], "txAnalyse");
        efVerbraucht_ = rvEdit("efVerbraucht", page[2]);
        pbVerbraucht_ = rvButton("pbVerbraucht", QStringLiteral("Verbraucht"), page[2]);
        auto* l = new QHBoxLayout(page[2]);
        l->addWidget(gridVerbraucht_, 1);
        l->addWidget(rvLotSheet(txProdukt_, txHersteller_, txAnalyse_, QStringLiteral("Verbraucht am:"), efVerbraucht_,
                              pbVerbraucht_, page[2]));
    }

    // Page 4: start of use.
    {
        SSDBGrid1_ = rvShortGrid("SSDBGrid1", QStringLiteral(" Noch nicht gestartete Reagenzien"), 3200, page[3]);
        // The two bands cover the ten columns without a gap: 0 to 2 are product, manufacturer and
        // lot name, 3 to 9 run from the analysis group to the manufacturing date. A column added
        // to rvShortGrid changes these ranges here and on the extension page.
        SSDBGrid1_->addGroup(QStringLiteral("Reagenz"), 0, 2);
        SSDBGrid1_->addGroup(QStringLiteral("Daten der Charge"), 3, 9);
        Label2_ = rvLabel(QString(), page[3], "Label2");
        Label3_ = rvLabel(QString(), page[3], "Label3");
        Label4_ = rvLabel(QString(), page[3], "Label4");
        Text1_ = rvEdit("Text1", page[3]);
        Command1_ = rvButton("Command1", QStringLiteral("START Einsatz"), page[3]);
        auto* l = new QHBoxLayout(page[3]);
        l->addWidget(SSDBGrid1_, 1);
        l->addWidget(rvLotSheet(Label2_, Label3_, Label4_, QStringLiteral("Start am:"), Text1_, Command1_, page[3]));
    }

    // Page 5: extension.
    {
        SSDBGrid2_ = rvShortGrid("SSDBGrid2", QStringLiteral("Derzeit verfügbare Reagenzien"), 2963, page[4]);
        SSDBGrid2_->addGroup(QStringLiteral("Reagenz"), 0, 2);
        SSDBGrid2_->addGroup(QStringLiteral("Daten der Charge"), 3, 9);
        Label10_ = rvLabel(QString(), page[4], "Label10");
        Label9_ = rvLabel(QString(), page[4], "Label9");
        Label8_ = rvLabel(QString(), page[4], "Label8");
        Text2_ = rvEdit("Text2", page[4]);
        Command2_ = rvButton("Command2", QStringLiteral("START Verlängerung"), page[4]);
        auto* l = new QHBoxLayout(page[4]);
        l->addWidget(SSDBGrid2_, 1);
        l->addWidget(rvLotSheet(Label10_, Label9_, Label8_, QStringLiteral("Verlängern bis:"), Text2_, Command2_, page[4]));
    }

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // The first fill runs once the window stands painted (the next turn of the event loop), not
    // seconds later: the person waits for nothing but the fill.
    Timer1_->setInterval(0);
    Timer1_->setSingleShot(true);  // its handler stops it at the first tick

    // Connects a signal to a handler without arguments and runs it through guarded under the given
    // name. Signal arguments are dropped, which lets one helper serve clicks, toggles and index
    // changes. The inner lambda copies proc as a bare pointer, so the name must be a string
    // literal that outlives this constructor.
    const auto on = [this](auto* sender, auto signal, const char* proc, auto handler) {
        connect(sender, signal, this, [proc, handler] { guarded("frmReagVerw", proc, handler); });
    };
    on(Timer1_, &QTimer::timeout, "Timer1_Timer", [this] { Timer1_Timer(); });
    on(TabStrip2_, &QTabBar::currentChanged, "TabStrip2_Click", [this] { TabStrip2_Click(); });
    // A click on the tab already selected chooses it again (the first fill may have covered its page).
    connect(TabStrip2_, &QTabBar::tabBarClicked, this, [this](int index) {
        // currentChanged stays silent when the chosen tab is already the current one, hence this
        // second path. A click on another tab is left to currentChanged, so the list isn't filled
        // twice.
        if (index == TabStrip2_->currentIndex()) guarded("frmReagVerw", "TabStrip2_Click", [this] { TabStrip2_Click(); });
    });
    // toggled also fires when code changes a box, not just on a user's click. chkAnzeige_Click and
    // anzeige_reset rely on that; a switch to clicked would stop the refill after setChecked.
    for (int i = 0; i < 6; ++i)
        on(chkAnzeige_[static_cast<size_t>(i)], &QCheckBox::toggled, "chkAnzeige_Click", [this, i] { chkAnzeige_Click(i); });
    on(pbAdd_, &QPushButton::clicked, "pbAdd_Click", [this] { pbAdd_Click(); });
    on(Command1_, &QPushButton::clicked, "Command1_Click", [this] { Command1_Click(); });
    on(pbVerbraucht_, &QPushButton::clicked, "pbVerbraucht_Click", [this] { pbVerbraucht_Click(); });
    on(pbAktiv_, &QPushButton::clicked, "pbAktiv_Click", [this] { pbAktiv_Click(); });
    on(pbPrint4Dayly_, &QPushButton::clicked, "pbPrint4Dayly_Click", [this] { pbPrint4Dayly_Click(); });
    on(Command2_, &QPushButton::clicked, "Command2_Click", [this] { Command2_Click(); });
    on(cbProdukt_, &QComboBox::currentIndexChanged, "cbProdukt_Click", [this] { cbProdukt_Click(); });
    // A click in the reagent list keeps no lot number, unlike the three short lists. pbAktiv_Click
    // and pbPrint4Dayly_Click read the grid's current row at the moment they run.
    on(gridListe_, &DataGrid::clicked, "gridListe_Click", [] { rvYield(); });
    on(gridVerbraucht_, &DataGrid::clicked, "gridVerbraucht_Click", [this] { gridVerbraucht_Click(); });
    on(SSDBGrid1_, &DataGrid::clicked, "SSDBGrid1_Click", [this] { SSDBGrid1_Click(); });
    on(SSDBGrid2_, &DataGrid::clicked, "SSDBGRID2_Click", [this] { SSDBGRID2_Click(); });
    // A header click of any list offers its print; of the two group bands only the start list's.
    on(gridListe_, &DataGrid::headClicked, "gridListe_HeadClick", [this] { gridListe_->offerPrint(); });
    on(gridVerbraucht_, &DataGrid::headClicked, "gridVerbraucht_HeadClick", [this] { gridVerbraucht_->offerPrint(); });
    on(SSDBGrid1_, &DataGrid::headClicked, "SSDBGrid1_HeadClick", [this] { SSDBGrid1_->offerPrint(); });
    on(SSDBGrid2_, &DataGrid::headClicked, "SSDBGrid2_HeadClick", [this] { SSDBGrid2_->offerPrint(); });
    on(SSDBGrid1_, &DataGrid::groupHeadClicked, "SSDBGrid1_GrpHeadClick", [this] { SSDBGrid1_->offerPrint(); });
}

frmReagVerw::~frmReagVerw() = default;

// Page number counted from 1: the first tab gives 1, the extension tab 5. Without a current tab
// the result is 0, which matches no page.
int frmReagVerw::page() const { return TabStrip2_->currentIndex() + 1; }

// Runs the field checks when the focus moves on inside the window. The event is passed on in each
// case, so the field still handles its own loss of focus.
bool frmReagVerw::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a field, not the window: a message box or a drop-down taking the focus is no leaving.
    const auto* focus = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(event) : nullptr;
    if (focus && hemora::leftWithinScreen(focus, this)) {
        if (watched == cbHersteller_->lineEdit()) guarded("frmReagVerw", "cbHersteller_LostFocus", [this] { cbHersteller_LostFocus(); });
        for (int i = 2; i <= 5; ++i)
            if (watched == efEintrag_[static_cast<size_t>(i)])
                guarded("frmReagVerw", "efEintrag_LostFocus", [this, i] { efEintrag_LostFocus(i); });
    }
    return QWidget::eventFilter(watched, event);
}

// The timer stops before the connection closes, because a first fill still pending would query
// through db_. The isSet test covers a window whose Form_Load did not get as far as opening the
// database.
void frmReagVerw::closeEvent(QCloseEvent* event)
{
    Proc p("[frmReagVerw] Private Sub Form_Unload(Cancel As Integer)");
    p(1, [&] {
        Timer1_->stop();
        if (db_.isSet()) db_.close();
    });
    event->accept();
}

// The order of the steps matters: the first page is set before the database opens, the expired
// lots are marked before a list is read, and the tabs are adapted to the settings last.
void frmReagVerw::Form_Load()
{
    Proc p("[frmReagVerw] Private Sub Form_Load()");
    p(1, [&] {
        // Inside the main window the frame around this widget has to be moved, since moving the
        // widget would shift it within its frame. Standing alone, the widget is the window and
        // moves itself.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            screens::fixedBorder(this);
            sub->move(0, 0);
        } else {
            move(0, 0);
        }
    });
    // The tick arrives when events are next processed, not at this call. Timer1_Timer queries
    // through db_, so nothing that processes events should come between here and the opening of
    // the database.
    p(2, [&] { Timer1_->start(); });
    p(3, [&] {
        pages_->setCurrentIndex(0);
        // Keeps currentChanged from reaching TabStrip2_Click, which could fill a list before db_
        // is open. The block ends with this step.
        const QSignalBlocker quiet(TabStrip2_);
        TabStrip2_->setCurrentIndex(0);
    });
    p(4, [&] { db_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    // The views and lists rely on abgel: the lots expired since the last opening are marked first.
    p(5, [&] { reagents::markExpired(db_); });
    // Fills at most one list. With REAGENZIEN_START at 0 the start tab and its two view boxes are
    // put away and no list is filled here; at 1 the start list is filled; with another value the
    // extension list follows if its own setting is 1, otherwise the reagent list gets every active
    // lot.
    p(6, [&] {
        if (rvSetting("REAGENZIEN_START") == 0) {
            // The tab loses its title but stays in place. Removing it would move the extension tab
            // from position 5 to 4, and TabStrip2_Click would take it for the start page. That
            // method turns away a click on the blank tab.
            TabStrip2_->setTabText(3, QString());
            for (int box : {5, 4}) {
                chkAnzeige_[static_cast<size_t>(box)]->hide();
                chkAnzeige_[static_cast<size_t>(box)]->setEnabled(false);
            }
        } else if (rvSetting("REAGENZIEN_START") == 1) {
            fill_reagenzien_aktuell_start();
        } else if (rvSetting("REAGENZIEN_VERLAENGERN") == 1) {
            fill_reagenzien_verlaengern();
        } else {
            fill_dataliste(reagents::selectionSql(Selection::AlleAktiven), QStringLiteral("AKTUELL"));
        }
    });
    p(7, [&] {
        if (rvSetting("REAGENZIEN_VERLAENGERN") == 0) TabStrip2_->setTabText(4, QString());
    });
    rvYield();
}

// The first fill, once per opening: entry fields and combo boxes, then the used-up list, then the
// reagent list through the reset of the view boxes. The start and extension lists are filled when
// their tab is chosen.
void frmReagVerw::Timer1_Timer()
{
    Proc p("[frmReagVerw] Private Sub Timer1_Timer()");
    p(1, [&] { Timer1_->stop(); });
    p(2, [&] { resetpic1(); });
    p(3, [&] { fill_reagenzien_aktuell(); });
    // The list page is not filled here with every active lot: the reset below checks "Aktuelle"
    // and fills it with the current lots before anybody sees the page, and a site's thousands of
    // lots would only be read and laid out to be thrown away.
    p(5, [&] { anzeige_reset(); });
    rvYield();
}

// Shows the first page, fills the list of the chosen tab and then turns to its page, so the user
// doesn't watch the list being rebuilt. For a tab switched off by its setting the method returns
// after the first step: with REAGENZIEN_START at 0, tab 4 leaves page 1 in view.
void frmReagVerw::TabStrip2_Click()
{
    Proc p("[frmReagVerw] Private Sub TabStrip2_Click()");
    // Read once, before the fill: the fill yields to other events, and a tab chosen meanwhile must
    // not mix this call's list with another page.
    const int n = page();
    p(1, [&] { pages_->setCurrentIndex(0); });
    if ((n == 4 && rvSetting("REAGENZIEN_START") == 0) || (n == 5 && rvSetting("REAGENZIEN_VERLAENGERN") == 0)) return;
    p(2, [&] {
        if (n == 4 && rvSetting("REAGENZIEN_START") == 1) fill_reagenzien_aktuell_start();
        else if (n == 5 && rvSetting("REAGENZIEN_VERLAENGERN") == 1) fill_reagenzien_verlaengern();
        else if (n == 3) fill_reagenzien_aktuell();
        else if (n == 2) fill_dataliste(reagents::selectionSql(Selection::Aktuell), QStringLiteral("AKTUELL"));
    });
    p(3, [&] {
        rvYield();
        pages_->setCurrentIndex(n - 1);
        rvYield();
    });
}

// The state of all six boxes decides; index goes into the trace and nowhere else. That is why the
// lot actions can call this with 0 merely to refresh the list. With no box checked the list is
// emptied.
void frmReagVerw::chkAnzeige_Click(int index)
{
    Proc p("[frmReagVerw] Private Sub chkAnzeige_Click(Index As Integer)", {{"Index", index}});
    bool any = false;
    int view = -1;
    p(1, [&] {
        for (QCheckBox* c : chkAnzeige_) any = any || c->isChecked();
    });
    // The highest checked box stays; unchecking the others raises this selection again inside.
    p(2, [&] {
        // Example: box 0 is checked and the user checks box 4. The ranks run 3, 4, 5, 0, so view
        // becomes 4 and box 0 is unchecked, which calls this method again; the inner call finds
        // just box 4 and fills the list, then the outer one fills it with the same selection. With
        // box 3 checked, a newly checked box 0 is unchecked at once, as the tooltip on box 3
        // warns.
        for (int box : kRvRanks) {
            QCheckBox* c = chkAnzeige_[static_cast<size_t>(box)];
            if (!c->isChecked()) continue;
            if (view < 0) view = box;
            else c->setChecked(false);
        }
    });
    p(3, [&] { rvYield(); });
    p(4, [&] {
        if (!any || view < 0) gridListe_->removeAll();
        else fill_dataliste(reagents::selectionSql(rvViewOf(view)), QStringLiteral("AKTUELL"));
    });
    p(5, [&] {
        gridListe_->show();
        gridListe_->raise();
        rvYield();
    });
}

void frmReagVerw::anzeige_reset()
{
    Proc p("[frmReagVerw] Private Sub anzeige_reset()");
    p(1, [&] {
        // Boxes 4 and 5 aren't listed because box 3 outranks them: the call for box 3 that follows
        // unchecks them. Unchecking a box that was checked raises a refill of its own.
        for (int box : {0, 1, 2}) chkAnzeige_[static_cast<size_t>(box)]->setChecked(false);
        // Checking the box raises the selection; a box checked already needs the call.
        if (chkAnzeige_[3]->isChecked()) chkAnzeige_Click(3);
        else chkAnzeige_[3]->setChecked(true);
    });
    // Only the page changes, not the tab bar. If another tab was chosen before the first fill
    // ended, it stays marked while page 1 is shown; clicking it again brings its page back.
    p(2, [&] { pages_->setCurrentIndex(0); });
}

// Puts the entry page and the used-up sheet back to their starting state and reloads groups and
// manufacturers. It also runs after a start, a used-up report and an extension, so text typed on
// the entry page is gone after those as well.
void frmReagVerw::resetpic1()
{
    Proc p("[frmReagVerw] Private Sub resetpic1()");
    p(1, [&] {
        for (int i = 2; i <= 5; ++i) efEintrag_[static_cast<size_t>(i)]->clear();
    });
    p(2, [&] {
        cbAnalyse_->clear();
        for (const char* g : kRvBuiltInGroups) cbAnalyse_->addItem(QString::fromLatin1(g));
        cbAnalyse_->setCurrentIndex(0);
    });
    p(3, [&] {
        // The table replaces the built-in groups, it doesn't add to them. Any setting other than 1
        // leaves the built-in list standing; an empty table leaves an empty box, which is why the
        // next step tests the count.
        if (rvSetting("REAGENZGRUPPEN_AUS_TABELLE") != 1) return;
        cbAnalyse_->clear();
        const db::Recordset rs = db_.query(QStringLiteral("select * from REAGENZGRUPPEN order by pos"));
        for (const auto& row : rs.rows()) {
            const QVariant v = row.value(rs.indexOf(QStringLiteral("REAGENZGRUPPE")));
            cbAnalyse_->addItem(v.isNull() ? QString() : v.toString());
        }
    });
    p(4, [&] {
        if (cbAnalyse_->count() > 0) cbAnalyse_->setCurrentIndex(0);
    });
    p(5, [&] {
        cbHersteller_->clear();
        // A manufacturer stored as null appears as a blank entry. The first entry is preselected,
        // but its products aren't loaded until the focus leaves the manufacturer field.
        const db::Recordset rs = db_.query(QStringLiteral("select distinct hersteller from produkt order by hersteller"));
        for (const auto& row : rs.rows()) cbHersteller_->addItem(row.value(0).isNull() ? QString() : row.value(0).toString());
        if (cbHersteller_->count() > 0) cbHersteller_->setCurrentIndex(0);
    });
    p(6, [&] {
        // Clearing the box changes its current index and would call cbProdukt_Click. The box stays
        // empty until cbHersteller_LostFocus loads the products of the chosen manufacturer.
        const QSignalBlocker quiet(cbProdukt_);
        cbProdukt_->clear();
        cbProdukt_->setEditText(QString());
    });
    p(7, [&] {
        txProdukt_->clear();
        txHersteller_->clear();
        txAnalyse_->clear();
        efVerbraucht_->setText(rvTodayDmy());
    });
    rvYield();
}

// Gives the ORDER BY for both kinds of list. A refused setting still yields a usable clause, so
// the caller can append the result without a test.
QString frmReagVerw::orderBy()
{
    bool refused = false;
    const QString clause = reagents::sortClause(&refused);
    // Told once per opening, then the built-in order is used quietly.
    if (refused && !sortTold_) {
        sortTold_ = true;
        reagents::reportRefusedSort();
    }
    return clause;
}

// Reads a selection into the reagent list. sqlstring is taken by value because the sort order is
// appended to it here, and the binding values are derived from that same text. The old rows are
// removed after the query step, just before the new ones go in.
void frmReagVerw::fill_dataliste(QString sqlstring, const QString& modus)
{
    Proc p("[frmReagVerw] Private Sub fill_dataliste(sqlstring As String, modus As String)",
           {{"sqlstring", sqlstring}, {"modus", modus}});
    db::Recordset rs;
    p(1, [&] { sqlstring += QLatin1Char(' ') + orderBy(); });
    p(2, [&] { rs = db_.query(sqlstring, reagents::selectionParams(sqlstring)); });
    p(3, [&] {
        gridListe_->removeAll();
        gridListe_->setFieldSeparator(QLatin1Char('|'));
    });
    const bool aktuell = modus == QLatin1String("AKTUELL");
    for (rs.MoveFirst(); !rs.isEOF() && !p.left(); rs.MoveNext())
        p(4, [&] { gridListe_->addRow(reagents::reagentCells(rs, aktuell)); });
    rvYield();
}

// Shared filler of the three short lists. The used-up and start lists use the same statement, and
// startOnly makes the difference row by row: a lot whose startflag is null appears in both, one
// whose startflag is 0 or -1 only in the used-up list.
void frmReagVerw::addRows(DataGrid* grid, const QString& sql, bool startOnly)
{
    Proc p("[frmReagVerw] Private Sub fill_reagenzien_aktuell()");
    db::Recordset rs;
    p(1, [&] { rs = db_.query(sql + QLatin1Char(' ') + orderBy(), reagents::selectionParams(sql)); });
    p(2, [&] {
        grid->removeAll();
        grid->setFieldSeparator(QLatin1Char('|'));
    });
    for (rs.MoveFirst(); !rs.isEOF() && !p.left(); rs.MoveNext())
        p(3, [&] {
            // A lot with any start flag is not offered for a start.
            if (startOnly && !rs.isNull(QStringLiteral("startflag"))) return;
            // The eleventh value, aktiv, has no column.
            grid->addRow(reagents::shortCells(rs).mid(0, 10));
        });
    rvYield();
}

void frmReagVerw::fill_reagenzien_aktuell() { addRows(gridVerbraucht_, reagents::selectionSql(Selection::KurzListe), false); }

void frmReagVerw::fill_reagenzien_aktuell_start() { addRows(SSDBGrid1_, reagents::selectionSql(Selection::KurzListe), true); }

void frmReagVerw::fill_reagenzien_verlaengern() { addRows(SSDBGrid2_, reagents::selectionSql(Selection::Verlaengern), false); }

// ---- Lot actions -------------------------------------------------------------------------------

void frmReagVerw::pbAdd_Click()
{
    // Each step reads one field, and fault carries a refusal on to the later steps. A return
    // inside a step leaves just that step, so the button and the pointer are restored at the end.
    // The fault tests hold back the messages about further missing entries: with manufacturer and
    // product both empty, the user sees the one about the manufacturer.
    Proc p("[frmReagVerw] Private Sub pbAdd_Click()");
    bool fault = false;
    QString hst, pbez, chb, hdat, adat, menge;
    // Shows the message and records the refusal in one go, so that a message shown through it
    // keeps the lot from being written.
    const auto say = [&](const char* text) {
        platform::MsgBox(QString::fromUtf8(text), platform::vbOKOnly);
        fault = true;
    };
    // A date through the check; false when the check refused it (it has shown its warning).
    const auto checked = [&](QString& date) {
        short err = 0;
        Module8::datum_check(date, err);
        return err == 0;
    };
    p(1, [&] {
        pbAdd_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        hst = vb::trim(cbHersteller_->currentText());
        if (hst.isEmpty()) say("Sie haben keinen Hersteller eingegeben!");
    });
    p(3, [&] {
        pbez = vb::trim(cbProdukt_->currentText());
        if (pbez.isEmpty() && !fault) say("Sie haben keine Produktbezeichnung eingegeben!");
    });
    p(4, [&] {
        chb = vb::trim(efEintrag_[2]->text());
        if (chb.isEmpty() && !fault) say("Sie haben keine Chargenbezeichnung eingegeben!");
    });
    p(5, [&] {
        hdat = vb::trim(efEintrag_[3]->text());
        // The manufacturing date is optional: left empty, it skips the check and is no fault.
        if (hdat.isEmpty() || fault) return;
        // The dates are compared as text, which works because ymd puts the year first: 05.03.2024
        // becomes "2024.03.05" and sorts after "2023.11.20". In the typed form "05.03.2024" would
        // sort before "20.11.2023". Today's date itself passes.
        if (!checked(hdat)) fault = true;
        else if (reagents::ymd(hdat) > reagents::todayYmd()) say("Das Herstelldatum muß kleiner dem aktuellen Datum sein!");
    });
    p(6, [&] {
        adat = vb::trim(efEintrag_[4]->text());
        if (adat.isEmpty() && !fault) return say("Sie haben kein Ablaufdatum eingegeben!");
        // Checked also after an earlier fault.
        if (!checked(adat)) fault = true;
        else if (reagents::ymd(adat) < reagents::todayYmd()) say("Das Ablaufdatum muß größer dem aktuellen Datum sein!");
    });
    p(7, [&] {
        menge = vb::trim(efEintrag_[5]->text());
        // The quantity is optional as well; an empty one is handed on as a single blank.
        if (menge.isEmpty() && !fault) menge = QStringLiteral(" ");
    });
    p(8, [&] {
        if (fault) return;
        // The print flag uses the same two values switchPrintFlag writes later: -1 for yes, 0 for
        // no.
        const QString flag = o_p4d_ja_->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
        // The outcome is asked for here so that the code below can tell a stored lot from a failed
        // one. The fields are cleared and the list refreshed after a completed write.
        const Proc::Outcome o = Proc::outcomeOf([&] {
            Module5::write_produkt_ein(hst, pbez, chb, hdat.isEmpty() ? QString("") : reagents::ymd(hdat), reagents::ymd(adat),
                                       menge, cbAnalyse_->currentText(), flag, db_);
        });
        // A lot not stored keeps its entries for another try.
        if (o != Proc::Completed) return;
        resetpic1();
        chkAnzeige_Click(0);
    });
    pbAdd_->setEnabled(true);
    Module2::ResetHourglass(this);
    rvYield();
}

// Starts the lot last clicked in the start list, from today or a later day. A missing choice or a
// refused date ends the second step alone: the list is still refilled, the entry fields are reset
// and the button is enabled again.
void frmReagVerw::Command1_Click()
{
    Proc p("[frmReagVerw] Private Sub Command1_Click()");
    p(1, [&] {
        Command1_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        // The running number comes from toLong, which gives 0 for an empty or unreadable cell, so
        // 0 means that no lot is chosen.
        if (selStart_ <= 0) return;
        QString date = vb::trim(Text1_->text());
        short err = 0;
        Module8::datum_check(date, err);
        if (err != 0) return;
        // With today at 10.06.2024, the 09.06.2024 is refused and the 10.06.2024 goes on as
        // "2024.06.10".
        if (reagents::ymd(date) < reagents::todayYmd()) {
            platform::MsgBox(QStringLiteral("Das Startdatum muß größer oder gleich dem aktuellen Datum sein!"), platform::vbOKOnly);
            return;
        }
        reagents::startLot(db_, selStart_, reagents::ymd(date));
    });
    p(3, [&] {
        if (rvSetting("REAGENZIEN_START") == 1 || rvSetting("REAGENZIEN_VERLAENGERN") == 1) fill_reagenzien_aktuell_start();
        else fill_dataliste(reagents::selectionSql(Selection::AlleAktiven), QStringLiteral("AKTUELL"));
    });
    p(4, [&] { resetpic1(); });
    Command1_->setEnabled(true);
    Module2::ResetHourglass(this);
    rvYield();
}

// Reports the lot last clicked as used up, today or on an earlier day. Here the limit runs the
// other way than for a start or an extension: the date may not lie in the future.
void frmReagVerw::pbVerbraucht_Click()
{
    Proc p("[frmReagVerw] Private Sub pbVerbraucht_Click()");
    p(1, [&] {
        pbVerbraucht_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        if (selVerbraucht_ <= 0) return;
        QString date = vb::trim(efVerbraucht_->text());
        short err = 0;
        Module8::datum_check(date, err);
        if (err != 0) return;
        if (reagents::ymd(date) > reagents::todayYmd()) {
            platform::MsgBox(QStringLiteral("Das Verbrauchsdatum muß kleiner oder gleich dem aktuellen Datum sein!"),
                             platform::vbOKOnly);
            return;
        }
        // False means the row changed since the list showed it, and nothing was written. The
        // refill in the next step then replaces the outdated list, so the user can choose again
        // from the current state.
        if (!reagents::reportUsedUp(db_, selVerbraucht_, reagents::ymd(date)))
            platform::MsgBox(reagents::lotChangedMessage(), platform::vbOKOnly);
    });
    p(3, [&] { fill_reagenzien_aktuell(); });
    p(4, [&] { resetpic1(); });
    pbVerbraucht_->setEnabled(true);
    Module2::ResetHourglass(this);
    rvYield();
}

// Switches the current row of the reagent list between active and inactive. The new value is
// derived from the aktiv text the grid shows, not from a fresh read of the row.
void frmReagVerw::pbAktiv_Click()
{
    Proc p("[frmReagVerw] Private Sub pbAktiv_Click()");
    p(1, [&] {
        if (gridListe_->currentRow() < 0) return;
        const QString lfdnr = vb::trim(gridListe_->text(QStringLiteral("lfdnr")));
        if (lfdnr.isEmpty()) return;
        reagents::switchActive(db_, lfdnr.toLong(), gridListe_->text(QStringLiteral("aktiv")));
    });
    // Refills the view whose box is checked; the 0 does not select box 0. Under "Aktuelle" a lot
    // just deactivated drops out of the list, since that view holds active lots.
    p(2, [&] { chkAnzeige_Click(0); });
}

void frmReagVerw::pbPrint4Dayly_Click()
{
    Proc p("[frmReagVerw] Private Sub pbPrint4Dayly_Click()");
    p(1, [&] {
        if (gridListe_->currentRow() < 0) return;
        const QString lfdnr = vb::trim(gridListe_->text(QStringLiteral("lfdnr")));
        if (lfdnr.isEmpty()) return;
        // The confirmation is tied to the outcome, so the user isn't told of a change that did not
        // complete. The list is refilled in either case.
        const Proc::Outcome o = Proc::outcomeOf(
            [&] { reagents::switchPrintFlag(db_, lfdnr.toLong(), gridListe_->text(QStringLiteral("print4dayly"))); });
        if (o == Proc::Completed) platform::MsgBox(QStringLiteral("Druckstatus für Dayly geändert"), platform::vbOKOnly);
    });
    p(2, [&] { chkAnzeige_Click(0); });
}

// Extends the lot last clicked in the extension list to today or a later day. extendLot replaces
// the row by a copy with a new running number, so the list has to be refilled before the lot can
// be chosen again.
void frmReagVerw::Command2_Click()
{
    Proc p("[frmReagVerw] Private Sub Command2_Click()");
    p(1, [&] {
        Command2_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        if (selVerlaengern_ <= 0) return;
        QString date = vb::trim(Text2_->text());
        short err = 0;
        Module8::datum_check(date, err);
        if (err != 0) return;
        if (reagents::ymd(date) < reagents::todayYmd()) {
            platform::MsgBox(QStringLiteral("Das Verlängerungsdatum muß größer oder gleich dem aktuellen Datum sein!"),
                             platform::vbOKOnly);
            return;
        }
        reagents::extendLot(db_, selVerlaengern_, reagents::ymd(date));
    });
    p(3, [&] {
        if (rvSetting("REAGENZIEN_VERLAENGERN") == 1) fill_reagenzien_verlaengern();
        else fill_dataliste(reagents::selectionSql(Selection::AlleAktiven), QStringLiteral("AKTUELL"));
    });
    p(4, [&] { resetpic1(); });
    // Runs the choice of the current tab once more, which refills its list and turns back to its
    // page.
    p(5, [&] { TabStrip2_Click(); });
    Command2_->setEnabled(true);
    Module2::ResetHourglass(this);
    rvYield();
}

// Loads the products of the manufacturer just entered. The name is trimmed and written back first,
// because the query compares it exactly, and it is bound as a value, so an apostrophe in it does
// no harm. An unknown manufacturer leaves just the blank entry, and the product can be typed.
void frmReagVerw::cbHersteller_LostFocus()
{
    Proc p("[frmReagVerw] Private Sub cbHersteller_LostFocus()");
    QString maker;
    p(1, [&] {
        maker = vb::trim(cbHersteller_->currentText());
        cbHersteller_->setEditText(maker);
    });
    p(2, [&] {
        cbProdukt_->clear();
        // The blank entry has to come first. The first item added to an empty combo box becomes
        // the current one and raises cbProdukt_Click; with a real product there, the focus would
        // jump to the lot name before the user had chosen anything.
        cbProdukt_->addItem(QString());
        const db::Recordset rs = db_.query(
            QStringLiteral("select distinct produkt from produkt where hersteller = ? order by produkt"), {maker});
        for (const auto& row : rs.rows()) cbProdukt_->addItem(row.value(0).isNull() ? QString() : row.value(0).toString());
        cbProdukt_->setCurrentIndex(0);
        cbProdukt_->setEditText(QString());
    });
}

// After a product is chosen the cursor goes to the lot name, the next field to fill. The test for
// blank text matters because clearing and reloading the box raise this handler too.
void frmReagVerw::cbProdukt_Click()
{
    if (!vb::trim(cbProdukt_->currentText()).isEmpty()) efEintrag_[2]->setFocus();
}

// Tidies a field of the entry page when it is left. Lot name and quantity are trimmed, so "  A17 "
// becomes "A17". A date that passes the check is written back, a refused one is replaced by today,
// and an empty one stays empty, so leaving the optional manufacturing date blank is possible.
void frmReagVerw::efEintrag_LostFocus(int index)
{
    Proc p("[frmReagVerw] Private Sub efEintrag_LostFocus(Index As Integer)", {{"Index", index}});
    QLineEdit* field = efEintrag_[static_cast<size_t>(index)];
    p(1, [&] {
        QString t = vb::trim(field->text());
        if (index == 2 || index == 5) field->setText(t);
        else if (!t.isEmpty()) {
            short err = 0;
            Module8::datum_check(t, err);
            field->setText(err == 0 ? t : rvTodayDmy());
        }
    });
}

// ---- Row choice --------------------------------------------------------------------------------

void frmReagVerw::gridVerbraucht_Click()
{
    // Copies the clicked row into the data sheet and keeps its running number for
    // pbVerbraucht_Click. The date field isn't touched: resetpic1 has already put today into it,
    // and a date typed before the click is kept.
    Proc p("[frmReagVerw] Private Sub gridVerbraucht_Click()");
    p(1, [&] {
        if (gridVerbraucht_->currentRow() < 0) return;
        txProdukt_->setText(gridVerbraucht_->text(QStringLiteral("produkt")));
        txHersteller_->setText(gridVerbraucht_->text(QStringLiteral("hersteller")));
        txAnalyse_->setText(gridVerbraucht_->text(QStringLiteral("pgruppe")));
        selVerbraucht_ = gridVerbraucht_->text(QStringLiteral("lfdnr")).toLong();
    });
}

void frmReagVerw::SSDBGrid1_Click()
{
    Proc p("[frmReagVerw] Private Sub SSDBGrid1_Click()");
    p(1, [&] {
        if (SSDBGrid1_->currentRow() < 0) return;
        Label2_->setText(SSDBGrid1_->text(QStringLiteral("produkt")));
        Label3_->setText(SSDBGrid1_->text(QStringLiteral("hersteller")));
        Label4_->setText(SSDBGrid1_->text(QStringLiteral("pgruppe")));
        // Each click proposes today again and overwrites a date typed for another lot. Today is
        // also the earliest day Command1_Click accepts.
        Text1_->setText(rvTodayDmy());
        selStart_ = SSDBGrid1_->text(QStringLiteral("lfdnr")).toLong();
    });
}

void frmReagVerw::SSDBGRID2_Click()
{
    Proc p("[frmReagVerw] Private Sub SSDBGRID2_Click()");
    p(1, [&] {
        if (SSDBGrid2_->currentRow() < 0) return;
        Label10_->setText(SSDBGrid2_->text(QStringLiteral("produkt")));
        Label9_->setText(SSDBGrid2_->text(QStringLiteral("hersteller")));
        Label8_->setText(SSDBGrid2_->text(QStringLiteral("pgruppe")));
        // Proposes 30 days from today, not from the lot's old expiry date. The user may change it
        // to any day from today on.
        Text2_->setText(rvTodayDmy(30));
        selVerlaengern_ = SSDBGrid2_->text(QStringLiteral("lfdnr")).toLong();
    });
}

// Makes both windows known under their names. In each pair opened casts the widget to the class
// that create built, without a check at run time, so the two have to be changed together.
// Form_Load belongs in opened and not in the constructor, because it looks for the frame around
// the widget, which does not exist while the widget is being created.
void registerReagentScreens()
{
    screens::ScreenHooks verw;
    verw.create = [] { return new frmReagVerw; };
    verw.opened = [](QWidget* w) { static_cast<frmReagVerw*>(w)->Form_Load(); };
    screens::registerScreen(frmReagVerw::Name, verw);
    screens::ScreenHooks druck;
    druck.create = [] { return new frmReagDruck; };
    druck.opened = [](QWidget* w) { static_cast<frmReagDruck*>(w)->Form_Load(); };
    screens::registerScreen(frmReagDruck::Name, druck);
}

}  // namespace hemora
