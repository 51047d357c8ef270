// frmHepaFunktion: the window, its three panels, the work list with opening and withdrawal, the
// old-findings search, and closing. The result panel's handlers and the commit are in
// frmHepaFunktion_result.cpp.
#include "serology/frmHepaFunktion.h"

#include "controls/ListView.h"
#include "controls/FocusLeave.h"
#include "core/FormZuatzTexte.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_advListView.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_findings.h"
#include "serology/ReactionEntry.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTreeView>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::trim;
namespace hs = serology::haemostasis;

// ---- the old-findings search, shared by the haemostasis screens ---------------------------------

namespace serology::haemostasis {

bool isFindingTable(const QString& table)
{
    const QString t = table.toLower();
    return t == QLatin1String("hepa_befun") || t == QLatin1String("thr_befun");
}

db::Recordset searchOldFindings(db::Database& db, const QString& table, const QString& surname, const QString& firstName)
{
    if (!isFindingTable(table))
        throw HemoraError(err::InvalidProcedureCall, QStringLiteral("Keine Befundtabelle: ") + table);
    const QString t = table.toLower();
    const QString deli = settings::text(QStringLiteral("SQL_DELI1"));
    QString sql = QStringLiteral("SELECT DISTINCT patstamm.pnr, patstamm.aktiv, patstamm.name, patstamm.vorname, patstamm.gdat, "
                                 "patstamm.bgr, patstamm.geschlecht, ") +
                  t + QStringLiteral(".aufnahme FROM patstamm, patdat, ") + t +
                  QStringLiteral(" WHERE patstamm.pnr = patdat.pnr AND patstamm.pnr = ") + t +
                  QStringLiteral(".pnr AND patstamm.name LIKE ?");
    db::Params params{surname + deli};
    if (!firstName.isEmpty()) {
        sql += QStringLiteral(" AND patstamm.vorname LIKE ?");
        params << firstName + deli;
    }
    sql += QStringLiteral(" AND patstamm.aktiv = -1 AND patdat.aktiv = -1 AND ") + t +
           QStringLiteral(".aktiv = -1 ORDER BY patstamm.name, patstamm.vorname");
    return db.query(sql, params);
}

void addOldFindings(ListView& list, const db::Recordset& rs)
{
    const auto cell = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    // Item text: pnr; sub-items: admission, name, first name, gdat, blood group, sex.
    for (const QVariantList& r : rs.rows())
        list.addRow({cell(r.value(0)), cell(r.value(7)), cell(r.value(2)), cell(r.value(3)), cell(r.value(4)), cell(r.value(5)),
                     cell(r.value(6))});
    list.sortBy(1);
    // The shares leave some columns narrower than a birth date or their header: those widen, so
    // nothing shown is cut off.
    if (auto* tree = qobject_cast<QTreeView*>(list.view()))
        for (int c = 0; c < 7; ++c) {
            const int wanted = std::max(list.view()->sizeHintForColumn(c), tree->header()->sectionSizeHint(c)) + 4;
            if (tree->columnWidth(c) < wanted) tree->setColumnWidth(c, wanted);
        }
}

void setOldFindingsColumns(ListView& list, int width)
{
    static const double shares[] = {0.07, 0.10, 0.26, 0.18, 0.09, 0.12, 0.03};
    QList<int> widths;
    for (double s : shares) widths << static_cast<int>(width * s);
    list.setColumns({QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("NAME"), QStringLiteral("VORNAME"),
                     QStringLiteral("GEBDATUM"), QStringLiteral("BGR"), QStringLiteral("M/W")},
                    widths);
}

db::Recordset readOpenRequests(db::Database& db, const QString& table)
{
    if (!isFindingTable(table))
        throw HemoraError(err::InvalidProcedureCall, QStringLiteral("Keine Befundtabelle: ") + table);
    const QString t = table.toLower();
    return db.query(QStringLiteral("SELECT %1.pnr, %1.aufnahme, patstamm.name, patstamm.vorname, patstamm.gebdat, patstamm.bgr, "
                                   "patstamm.geschlecht FROM patstamm, %1 WHERE %1.aktiv = -1 AND patstamm.pnr = %1.pnr "
                                   "AND patstamm.aktiv = -1 AND %1.werein IS NULL "
                                   "ORDER BY patstamm.name, patstamm.vorname, %1.pnr, %1.aufnahme")
                        .arg(t));
}

void fillRequestGrid(DataGrid& grid, const db::Recordset& rs)
{
    grid.removeAll();
    for (const QVariantList& r : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : r) cells << (v.isNull() ? QString() : trim(v.toString()));
        // The birth date is shown, and so printed, as a person reads it; the rows stay in the
        // statement's order.
        if (cells.size() > 4) cells[4] = Module8::ChangeDat2DDMMYYYY(cells[4]);
        grid.addRow(cells);
    }
}

void searchOldFindingsInto(Proc& p, int firstStep, db::Database& db, const QString& table, QLineEdit* surname, QLineEdit* firstName,
                           ListView& list)
{
    p(firstStep, [&] {
        surname->setText(trim(lookups::ucase(surname->text())));
        firstName->setText(trim(lookups::ucase(firstName->text())));
    });
    bool search = false;
    p(firstStep + 1, [&] { search = surname->text().size() > 2; });
    if (search) {
        db::Recordset rs;
        p(firstStep + 2, [&] { rs = searchOldFindings(db, table, surname->text(), firstName->text()); });
        p(firstStep + 3, [&] {
            if (rs.BOF()) platform::MsgBox(QStringLiteral("Kein Patient entspricht Ihrer Anfrage!"), platform::vbOKOnly);
        });
        p(firstStep + 4, [&] {
            if (rs.BOF()) return;
            list.setEnabled(true);
            addOldFindings(list, rs);
        });
    }
    p(firstStep + 5, [&] {
        surname->setFocus();
        surname->selectAll();
    });
}


void green(QPushButton* b, double scale)
{
    hemora::screens::greenButton(b);
    QFont f = b->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    b->setFont(f);
}


void buildListFaces(QWidget* screen, QVBoxLayout* outer, ScreenControls& c, const QString& surnameLabel, const QString& firstNameLabel)
{
    c.Frame2 = new QWidget(screen);
    c.Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* stack = new QGridLayout(c.Frame2);
    stack->setContentsMargins(0, 0, 0, 0);

    c.Frame3 = new QGroupBox(QStringLiteral("Alte Befunde / Duplikate"), c.Frame2);
    c.Frame3->setObjectName(QStringLiteral("Frame3"));
    c.Frame3->setAutoFillBackground(true);
    auto* old = new QVBoxLayout(c.Frame3);
    auto* names = new QHBoxLayout;
    c.Text16 = new QLineEdit(c.Frame3);
    c.Text16->setObjectName(QStringLiteral("Text16"));
    c.Text16->setMaxLength(20);
    c.TVname = new QLineEdit(c.Frame3);
    c.TVname->setObjectName(QStringLiteral("TVname"));
    c.CSuchen = namedButton(c.Frame3, "CSuchen", QStringLiteral("Suchen und &anzeigen"));
    c.CSuchen->setDefault(true);
    names->addWidget(namedLabel(c.Frame3, surnameLabel, QStringLiteral("Name:")));
    names->addWidget(c.Text16, 2);
    names->addWidget(namedLabel(c.Frame3, firstNameLabel, QStringLiteral("Vorname:")));
    names->addWidget(c.TVname, 2);
    names->addWidget(c.CSuchen);
    old->addLayout(names);
    // The list between the name boxes and the buttons, in the tab order after the search. Until
    // it is built a bare widget keeps its room, so nothing on the face moves when it comes.
    auto* room = new QWidget(c.Frame3);
    old->addWidget(room, 1);
    c.oldFindingsList.buildWith([&c, old, room] {
        c.ListView1 = new ListView(QStringLiteral("ListView1"), c.Frame3);
        delete old->replaceWidget(room, c.ListView1);
        delete room;
        c.ListView1.ifBuilt()->show();  // at once, not after the next pass of the event loop
        QWidget::setTabOrder(c.CSuchen, c.ListView1.ifBuilt()->view());
    });
    auto* oldButtons = new QHBoxLayout;
    c.CBefDrucken = namedButton(c.Frame3, "CBefDrucken", QStringLiteral("B&GR Befund Duplikat drucken"));
    c.Command3 = namedButton(c.Frame3, "Command3", QStringLiteral("Weiter"));
    oldButtons->addWidget(c.CBefDrucken);
    oldButtons->addStretch(1);
    oldButtons->addWidget(c.Command3);
    old->addLayout(oldButtons);
    stack->addWidget(c.Frame3, 0, 0);

    auto* listFace = new QWidget(c.Frame2);
    listFace->setObjectName(QStringLiteral("Frame2_list"));
    listFace->setAutoFillBackground(true);
    auto* list = new QVBoxLayout(listFace);
    list->setContentsMargins(0, 0, 0, 0);
    c.SSDBGrid1 = new DataGrid(QStringLiteral("SSDBGrid1"), listFace);
    c.SSDBGrid1->setCaption(QStringLiteral("Untersuchungsanforderungen"));
    c.SSDBGrid1->setMultiSelect(true);
    const auto column = [](const char* caption, int twips) {
        GridColumn col;
        col.name = QString::fromLatin1(caption);
        col.caption = col.name;
        col.widthTwips = twips;
        return col;
    };
    c.SSDBGrid1->setColumns({column("PNR", 1300), column("AUFNAHME", 1100), column("NAME", 2400), column("VORNAME", 2000),
                             column("GEBURTSDATUM", 1500), column("BLUTGRUPPE", 1400), column("M/W", 700)});
    list->addWidget(c.SSDBGrid1, 1);
    auto* listButtons = new QHBoxLayout;
    c.Command4 = namedButton(listFace, "Command4", QStringLiteral("Untersuchungsanforderung löschen"));
    c.Command1 = namedButton(listFace, "Command1", QStringLiteral("Alte Befunde / Duplikate"));
    c.Command2 = namedButton(listFace, "Command2", QStringLiteral("&Untersuchungsergebnis erfassen"));
    green(c.Command2, 1.0);
    listButtons->addWidget(c.Command4);
    listButtons->addStretch(1);
    listButtons->addWidget(c.Command1);
    listButtons->addStretch(1);
    listButtons->addWidget(c.Command2);
    list->addLayout(listButtons);
    stack->addWidget(listFace, 0, 0);
    listFace->raise();
    outer->addWidget(c.Frame2);
}

void prepareOldFindingsList(QWidget* screen, ScreenControls& c)
{
    c.oldFindingsList.whenStanding([screen, &c] {
        ListView& list = *c.ListView1.ifBuilt();
        mod_advListView::SetExtendedStyle(list.view(), mod_advListView::LVS_EX_FULLROWSELECT);
        // The shares need the list's laid-out width (a list built later, its face's layout too).
        if (screen->layout()) screen->layout()->activate();
        if (c.Frame3->layout()) c.Frame3->layout()->activate();
        setOldFindingsColumns(list, list.width());
    });
}

void fillWorkList(Proc& p, db::Database& db, const QString& table, DataGrid& grid)
{
    p(1, [&] { grid.removeAll(); });
    db::Recordset rs;
    p(2, [&] { rs = readOpenRequests(db, table); });
    p(3, [&] { fillRequestGrid(grid, rs); });
}

void dockSubWindow(QWidget* screen)
{
    screens::fixedBorder(screen);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget())) {
        sub->adjustSize();
        sub->setFixedSize(sub->size());
        sub->move(0, 0);
    }
}

void openSelectedRequest(Proc& p, db::Database& db, const QString& table, ScreenControls& c)
{
    bool none = false;
    p(1, [&] { none = c.SSDBGrid1->selectedCount() == 0; });
    if (none || p.left()) return;
    Bookmark b = 0;
    p(2, [&] { b = c.SSDBGrid1->selectedBookmark(0); });
    // The header names the request the commit stores into: it is emptied first and the request
    // read as a guard, so a failed read never leaves the last patient's keys beside this
    // patient's names.
    p(3, [&] {
        c.Label1->clear();
        c.Label4->clear();
    });
    p.guard(4, [&] {
        if (!isFindingTable(table))
            throw HemoraError(err::InvalidProcedureCall, QStringLiteral("Keine Befundtabelle: ") + table);
        db::Recordset rs = db.query(QStringLiteral("SELECT pnr, aufnahme FROM %1 WHERE pnr = ? AND aufnahme = ?").arg(table.toLower()),
                                    {trim(c.SSDBGrid1->cell(b, QStringLiteral("PNR"))), trim(c.SSDBGrid1->cell(b, QStringLiteral("AUFNAHME")))});
        c.Label1->setText(rs.text(QStringLiteral("pnr")));
        c.Label4->setText(rs.text(QStringLiteral("aufnahme")));
    });
    p(5, [&] {
        c.Label2->setText(trim(c.SSDBGrid1->cell(b, QStringLiteral("NAME"))));
        c.Label3->setText(trim(c.SSDBGrid1->cell(b, QStringLiteral("VORNAME"))));
        c.Label5->setText(trim(c.SSDBGrid1->cell(b, QStringLiteral("GEBURTSDATUM"))));
        c.Label6->setText(trim(c.SSDBGrid1->cell(b, QStringLiteral("M/W"))));
        c.Label7->setText(trim(c.SSDBGrid1->cell(b, QStringLiteral("BLUTGRUPPE"))));
    });
    p(6, [&] {
        c.Frame1->setVisible(true);
        c.Frame2->setVisible(false);
    });
}

void withdrawMarkedRequests(db::Database& db, const QString& table, DataGrid& grid)
{
    QList<QPair<QString, QString>> keys;
    for (Bookmark b : grid.selectedBookmarks())
        keys << qMakePair(trim(grid.cell(b, QStringLiteral("PNR"))), trim(grid.cell(b, QStringLiteral("AUFNAHME"))));
    for (const auto& k : keys) Module9::edit_reset_ANF(k.first, k.second, table, db);
}

void showOldFindings(ScreenControls& c)
{
    c.oldFindingsList.reach();
    c.Frame3->setVisible(true);
    c.Frame3->raise();
    c.Text16->clear();
    c.TVname->clear();
}

void showListFace(ScreenControls& c)
{
    c.Frame1->setVisible(false);
    c.Frame2->setVisible(true);
    c.SSDBGrid1->setVisible(true);
}

void fileInternalRemark(QLineEdit* remark, const QString& pnr, const QString& aufnahme, db::Database& db)
{
    const QString t = remark->text();
    if (trim(t).isEmpty()) return;
    Module5::write_to_anmerkung(pnr, aufnahme, t, QStringLiteral("IntAnm"), db);
}

QString station(const QString& pnr, const QString& aufnahme, db::Database& db)
{
    QString station;
    QString auf = aufnahme;
    Module7::get_station(pnr, auf, station, db);
    return station;
}

}  // namespace serology::haemostasis

// ---- the window ----------------------------------------------------------------------------------

namespace {

// 11625 x 7380 twips at 15 twips a pixel.
constexpr int kWidth = 11625 / 15;
constexpr int kHeight = 7380 / 15;

QLabel* label(QWidget* parent, const char* name, const QString& text, bool bold = false, double scale = 1.0)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (bold || scale != 1.0) {
        QFont f = l->font();
        f.setBold(bold);
        f.setPointSizeF(f.pointSizeF() * scale);
        l->setFont(f);
    }
    return l;
}

}  // namespace

frmHepaFunktion::frmHepaFunktion(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmHepaFunktion"));
    setWindowTitle(QStringLiteral("Heparin Funktionsuntersuchung"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setFixedSize(kWidth, kHeight);
    auto* outer = new QVBoxLayout(this);

    // ---- work-list panel, with the old-findings panel in the same place behind its grid and buttons
    hs::buildListFaces(this, outer, *this, QStringLiteral("Label9"), QStringLiteral("Label10"));
    // ---- result panel, built when first reached
    entryFace.buildWith([this] { buildEntryFace(); });
    hs::connectListFaces(this);
}

void frmHepaFunktion::buildEntryFace()
{
    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* entry = new QVBoxLayout(Frame1);
    entry->setContentsMargins(0, 0, 0, 0);
    auto* header = new QGridLayout;
    Label1 = label(Frame1, "Label1", QString(), true);
    Label4 = label(Frame1, "Label4", QString(), true);
    Label2 = label(Frame1, "Label2", QString(), true, 1.5);
    Label3 = label(Frame1, "Label3", QString(), true, 1.5);
    Label5 = label(Frame1, "Label5", QString(), true);
    Label6 = label(Frame1, "Label6", QString(), true);
    Label7 = label(Frame1, "Label7", QString(), true);
    header->addWidget(label(Frame1, "LPNr", QStringLiteral("PNr.:")), 0, 0);
    header->addWidget(Label1, 0, 1);
    header->addWidget(label(Frame1, "LAufnahme", QStringLiteral("Aufnahme:")), 0, 2);
    header->addWidget(Label4, 0, 3);
    header->addWidget(Label2, 1, 0, 1, 2);
    header->addWidget(Label3, 1, 2, 1, 4);
    header->addWidget(label(Frame1, "LGebDat", QStringLiteral("Geb.Dat.:")), 2, 0);
    header->addWidget(Label5, 2, 1);
    header->addWidget(label(Frame1, "LGeschlecht", QStringLiteral("Geschlecht:")), 2, 2);
    header->addWidget(Label6, 2, 3);
    header->addWidget(label(Frame1, "LBlutgruppe", QStringLiteral("Blutgruppe:")), 2, 4);
    header->addWidget(Label7, 2, 5);
    header->setColumnStretch(5, 1);
    entry->addLayout(header);

    FAKErgebnis = new QGroupBox(QStringLiteral("Ergebnis"), Frame1);
    FAKErgebnis->setObjectName(QStringLiteral("FAKErgebnis"));
    auto* result = new QGridLayout(FAKErgebnis);
    result->setVerticalSpacing(2);
    Label8 = label(FAKErgebnis, "Label8", QStringLiteral("Heparin/Pf4 Antikörpertest"), true);
    result->addWidget(Label8, 0, 0, 1, 2);
    auto* results = new QWidget(FAKErgebnis);
    results->setObjectName(QStringLiteral("Option1_box"));
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new QRadioButton(resultCaptions().at(i), results);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        resultsLayout->addWidget(Option1[i]);
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] {
            request_.resultChosen = true;
            Option1_Click(i);
        });
    }
    resultsLayout->addStretch(1);
    result->addWidget(results, 1, 0);
    // The interpretations wrap beside their buttons; a click on the text is a click on the button.
    Picture1 = new QWidget(FAKErgebnis);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* texts = new QGridLayout(Picture1);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setVerticalSpacing(2);
    texts->setColumnStretch(1, 1);
    for (int i = 0; i < 4; ++i) {
        Option2[i] = new QRadioButton(Picture1);
        Option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        texts->addWidget(Option2[i], i, 0, Qt::AlignTop);
        connect(Option2[i], &QRadioButton::clicked, this, [this, i] { Option2_Click(i); });
        if (i < 3) {
            Option2[i]->setAccessibleName(interpretationCaptions().at(i));
            QLabel* caption = label(Picture1, "", interpretationCaptions().at(i));
            caption->setObjectName(QStringLiteral("Option2_%1_caption").arg(i));
            caption->setWordWrap(true);
            caption->installEventFilter(this);
            texts->addWidget(caption, i, 1, Qt::AlignTop);
        }
    }
    Text3 = new QLineEdit(Picture1);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->installEventFilter(this);
    texts->addWidget(Text3, 3, 1);
    result->addWidget(Picture1, 1, 1);
    result->setColumnStretch(1, 1);
    Frame4 = new QGroupBox(QStringLiteral("Ergebnis:"), FAKErgebnis);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    auto* shown = new QVBoxLayout(Frame4);
    shown->setContentsMargins(6, 2, 6, 2);
    shown->setSpacing(1);
    Label11 = label(Frame4, "Label11", QString(), true);
    Label12 = label(Frame4, "Label12", QString(), true);
    Label12->setWordWrap(true);
    shown->addWidget(Label11);
    shown->addWidget(Label12);
    result->addWidget(Frame4, 2, 0, 1, 2);
    entry->addWidget(FAKErgebnis);

    auto* remarks = new QGridLayout;
    Text1 = new QPlainTextEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setTabChangesFocus(true);
    Text1->setFixedHeight(48);
    Text2 = new QLineEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    remarks->addWidget(label(Frame1, "Label13", QStringLiteral("Anmerkungen/ Zusammenfassung:")), 0, 0, Qt::AlignTop);
    remarks->addWidget(Text1, 0, 1);
    remarks->addWidget(label(Frame1, "Label14", QStringLiteral("Interne Anmerkungen:")), 1, 0);
    remarks->addWidget(Text2, 1, 1);
    entry->addLayout(remarks);
    auto* entryButtons = new QHBoxLayout;
    CAbbrechen = serology::namedButton(Frame1, "CAbbrechen", QStringLiteral("Ab&brechen / Storno"));
    CWeiter = serology::namedButton(Frame1, "CWeiter", QStringLiteral("&Weiter"));
    hs::green(CWeiter, 1.4);
    entryButtons->addWidget(CAbbrechen);
    entryButtons->addStretch(1);
    entryButtons->addWidget(CWeiter);
    entry->addLayout(entryButtons);
    static_cast<QVBoxLayout*>(layout())->addWidget(Frame1);
    Frame1->setVisible(false);

    // A paste as well as typing stays within ANM1_MAX_LEN.
    connect(Text1, &QPlainTextEdit::textChanged, this, &frmHepaFunktion::limitText1);
    // Mouse presses land on the text area's viewport.
    serology::attachStandardTexts(Text1->viewport(), FormZuatzTexte::Member::Antibody, QStringLiteral("frmhepafunktion.Text1.text"));
}

frmHepaFunktion::~frmHepaFunktion() = default;

const QStringList& frmHepaFunktion::resultCaptions()
{
    static const QStringList c{QStringLiteral("negativ"), QStringLiteral("positiv"), QStringLiteral("Kontrolle erforderlich"),
                               QStringLiteral("Befund ergeht in Kürze")};
    return c;
}

const QStringList& frmHepaFunktion::interpretationCaptions()
{
    static const QStringList c{
        QStringLiteral("Verdacht auf HAT nicht bestätigt. Sollte der Verdacht auf HAT weiter bestehen ist eine erneute Untersuchung angezeigt."),
        QStringLiteral("Verdacht auf HAT bestätigt. Eine entsprechende Therapie ist einzuleiten."),
        QStringLiteral("Eine Befundkontrolle durch ein Fremdlabor ist erforderlich. Der endgültige Befund wird in Kürze mitgeteilt.")};
    return c;
}

bool frmHepaFunktion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
        if (watched == Text3.ifBuilt()) text3_lostfocus();
        else if (watched == Text16) Text16_LostFocus();
        else if (watched == TVname) TVname_LostFocus();
    } else if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 3; ++i)
            if (watched->objectName() == QStringLiteral("Option2_%1_caption").arg(i)) {
                Option2[i]->click();
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void frmHepaFunktion::limitText1()
{
    const QString t = Text1->toPlainText();
    if (t.size() <= anm1MaxLen_) return;
    Text1->setPlainText(t.left(anm1MaxLen_));
    Text1->moveCursor(QTextCursor::End);
}

// ---- loading and the work list -------------------------------------------------------------------

void frmHepaFunktion::Form_Load()
{
    Proc p("[frmHepaFunktion] Private Sub Form_Load()");
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] { hs::dockSubWindow(this); });
    // The entry face takes its part of the opening when it is built.
    p(3, [&] {
        anm1MaxLen_ = settings::integer("ANM1_MAX_LEN");
        entryFace.whenStanding([this, maxLen = anm1MaxLen_] {
            Text2->setMaxLength(maxLen);
            limitText1();
        });
    });
    // The configured database only: no account of the program's own.
    p(4, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(5, [&] { hs::prepareOldFindingsList(this, *this); });
    p(6, [&] { ssdbgrid_fill(db); });
    p(7, [&] { Module2::ResetHourglass(this); });
}

void frmHepaFunktion::ssdbgrid_fill(db::Database& db1)
{
    Proc p("[frmHepaFunktion] Public Sub ssdbgrid_fill(db1 As Database)", {{"db1", objParam}});
    hs::fillWorkList(p, db1, QStringLiteral("hepa_befun"), *SSDBGrid1);
}

void frmHepaFunktion::ssdbgrid1_Click()
{
    Proc p("[frmHepaFunktion] Private Sub ssdbgrid1_Click()");
    p(1, [&] {
        if (SSDBGrid1->rowCount() == 0) Command4->setEnabled(false);
    });
}

void frmHepaFunktion::ssdbgrid1_dblclick()
{
    Proc p("[frmHepaFunktion] Private Sub ssdbgrid1_dblclick()");
    // Nothing of the last patient and no result from code: each opening starts empty.
    request_ = {};
    emptyResultPanel();
    hs::openSelectedRequest(p, db, QStringLiteral("hepa_befun"), *this);
    p(7, [&] {
        Text1->clear();
        Text2->clear();
    });
}

void frmHepaFunktion::emptyResultPanel()
{
    Label11->clear();
    Label12->clear();
    Text3->clear();
    for (auto* options : {&Option1, &Option2})
        for (QRadioButton* o : *options) {
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
}

void frmHepaFunktion::Command2_Click()
{
    Proc p("[frmHepaFunktion] Private Sub Command2_Click()");
    p(1, [&] { ssdbgrid1_dblclick(); });
}

void frmHepaFunktion::Command4_Click()
{
    Proc p("[frmHepaFunktion] Private Sub Command4_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] { hs::withdrawMarkedRequests(db, QStringLiteral("hepa_befun"), *SSDBGrid1); });
    p(3, [&] { ssdbgrid_fill(db); });
    p(4, [&] { Module2::ResetHourglass(this); });
}

// ---- old findings --------------------------------------------------------------------------------

void frmHepaFunktion::Command1_Click()
{
    Proc p("[frmHepaFunktion] Private Sub Command1_Click()");
    p(1, [&] { hs::showOldFindings(*this); });
}

void frmHepaFunktion::Command3_Click()
{
    Proc p("[frmHepaFunktion] Private Sub Command3_Click()");
    p(1, [&] { Frame3->setVisible(false); });
}

void frmHepaFunktion::Text16_LostFocus()
{
    Proc p("[frmHepaFunktion] Private Sub Text16_LostFocus()");
    p(1, [&] { Text16->setText(trim(lookups::ucase(Text16->text()))); });
}

void frmHepaFunktion::TVname_LostFocus()
{
    Proc p("[frmHepaFunktion] Private Sub TVname_LostFocus()");
    p(1, [&] { TVname->setText(trim(lookups::ucase(TVname->text()))); });
}

void frmHepaFunktion::CSuchen_Click()
{
    Proc p("[frmHepaFunktion] Private Sub CSuchen_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    hs::searchOldFindingsInto(p, 2, db, QStringLiteral("hepa_befun"), Text16, TVname, *ListView1);
    p(8, [&] { Module2::ResetHourglass(this); });
}

// ---- closing -------------------------------------------------------------------------------------

void frmHepaFunktion::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        Proc p("[frmHepaFunktion] Private Sub Form_Unload(Cancel As Integer)");
        p(1, [&] {
            if (db.isSet() && db.isOpen()) db.close();
        });
    }
    QWidget::closeEvent(event);
}
