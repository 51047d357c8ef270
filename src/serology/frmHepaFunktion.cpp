// frmHepaFunktion: the window, its three panels, the work list with opening and withdrawal, the
// old-findings search, and closing. The result panel's handlers and the commit are in
// frmHepaFunktion_result.cpp.
#include "serology/frmHepaFunktion.h"

#include "controls/ListView.h"
#include "core/FormZuatzTexte.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_advListView.h"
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

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void green(QPushButton* b, double scale)
{
    b->setStyleSheet(QStringLiteral("background-color: #00c000;"));
    QFont f = b->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    b->setFont(f);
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
    Frame2 = new QWidget(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* stack = new QGridLayout(Frame2);
    stack->setContentsMargins(0, 0, 0, 0);

    Frame3 = new QGroupBox(QStringLiteral("Alte Befunde / Duplikate"), Frame2);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setAutoFillBackground(true);
    auto* old = new QVBoxLayout(Frame3);
    auto* names = new QHBoxLayout;
    Text16 = new QLineEdit(Frame3);
    Text16->setObjectName(QStringLiteral("Text16"));
    Text16->setMaxLength(20);
    TVname = new QLineEdit(Frame3);
    TVname->setObjectName(QStringLiteral("TVname"));
    CSuchen = hs::button(Frame3, "CSuchen", QStringLiteral("Suchen und &anzeigen"));
    CSuchen->setDefault(true);
    names->addWidget(label(Frame3, "Label9", QStringLiteral("Name:")));
    names->addWidget(Text16, 2);
    names->addWidget(label(Frame3, "Label10", QStringLiteral("Vorname:")));
    names->addWidget(TVname, 2);
    names->addWidget(CSuchen);
    old->addLayout(names);
    ListView1 = new ListView(QStringLiteral("ListView1"), Frame3);
    old->addWidget(ListView1, 1);
    auto* oldButtons = new QHBoxLayout;
    CBefDrucken = hs::button(Frame3, "CBefDrucken", QStringLiteral("B&GR Befund Duplikat drucken"));
    Command3 = hs::button(Frame3, "Command3", QStringLiteral("Weiter"));
    oldButtons->addWidget(CBefDrucken);
    oldButtons->addStretch(1);
    oldButtons->addWidget(Command3);
    old->addLayout(oldButtons);
    stack->addWidget(Frame3, 0, 0);

    auto* listFace = new QWidget(Frame2);
    listFace->setObjectName(QStringLiteral("Frame2_list"));
    listFace->setAutoFillBackground(true);
    auto* list = new QVBoxLayout(listFace);
    list->setContentsMargins(0, 0, 0, 0);
    SSDBGrid1 = new DataGrid(QStringLiteral("SSDBGrid1"), listFace);
    SSDBGrid1->setCaption(QStringLiteral("Untersuchungsanforderungen"));
    SSDBGrid1->setMultiSelect(true);
    const auto column = [](const char* caption, int twips) {
        GridColumn c;
        c.name = QString::fromLatin1(caption);
        c.caption = c.name;
        c.widthTwips = twips;
        return c;
    };
    SSDBGrid1->setColumns({column("PNR", 1300), column("AUFNAHME", 1100), column("NAME", 2400), column("VORNAME", 2000),
                           column("GEBURTSDATUM", 1500), column("BLUTGRUPPE", 1400), column("M/W", 700)});
    list->addWidget(SSDBGrid1, 1);
    auto* listButtons = new QHBoxLayout;
    Command4 = hs::button(listFace, "Command4", QStringLiteral("Untersuchungsanforderung löschen"));
    Command1 = hs::button(listFace, "Command1", QStringLiteral("Alte Befunde / Duplikate"));
    Command1->setVisible(false);
    Command2 = hs::button(listFace, "Command2", QStringLiteral("&Untersuchungsergebnis erfassen"));
    hs::green(Command2, 1.0);
    listButtons->addWidget(Command4);
    listButtons->addStretch(1);
    listButtons->addWidget(Command1);
    listButtons->addStretch(1);
    listButtons->addWidget(Command2);
    list->addLayout(listButtons);
    stack->addWidget(listFace, 0, 0);
    listFace->raise();
    outer->addWidget(Frame2);

    // ---- result panel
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
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    resultsLayout->addStretch(1);
    Option1[0]->setChecked(true);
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
    Option2[0]->setChecked(true);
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
    CAbbrechen = hs::button(Frame1, "CAbbrechen", QStringLiteral("Ab&brechen / Storno"));
    CWeiter = hs::button(Frame1, "CWeiter", QStringLiteral("&Weiter"));
    hs::green(CWeiter, 1.4);
    entryButtons->addWidget(CAbbrechen);
    entryButtons->addStretch(1);
    entryButtons->addWidget(CWeiter);
    entry->addLayout(entryButtons);
    outer->addWidget(Frame1);
    Frame1->setVisible(false);

    connect(SSDBGrid1, &DataGrid::clicked, this, &frmHepaFunktion::ssdbgrid1_Click);
    connect(SSDBGrid1, &DataGrid::doubleClicked, this, &frmHepaFunktion::ssdbgrid1_dblclick);
    connect(Command2, &QPushButton::clicked, this, &frmHepaFunktion::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &frmHepaFunktion::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &frmHepaFunktion::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmHepaFunktion::Command3_Click);
    connect(CSuchen, &QPushButton::clicked, this, &frmHepaFunktion::CSuchen_Click);
    connect(CBefDrucken, &QPushButton::clicked, this, &frmHepaFunktion::CBefDrucken_Click);
    connect(CWeiter, &QPushButton::clicked, this, &frmHepaFunktion::CWeiter_Click);
    connect(CAbbrechen, &QPushButton::clicked, this, &frmHepaFunktion::CAbbrechen_Click);
    // The search button is the window's default: Return in a name box searches.
    connect(Text16, &QLineEdit::returnPressed, CSuchen, &QPushButton::click);
    connect(TVname, &QLineEdit::returnPressed, CSuchen, &QPushButton::click);
    Text16->installEventFilter(this);
    TVname->installEventFilter(this);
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
    if (event->type() == QEvent::FocusOut) {
        if (watched == Text3) text3_lostfocus();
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
    p(2, [&] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            // A fixed single border without minimise and maximise buttons, at the area's top left.
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint);
            sub->adjustSize();
            sub->setFixedSize(sub->size());
            sub->move(0, 0);
        }
    });
    p(3, [&] {
        anm1MaxLen_ = settings::integer("ANM1_MAX_LEN");
        Text2->setMaxLength(anm1MaxLen_);
        limitText1();
    });
    // The configured database only: no account of the program's own.
    p(4, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(5, [&] {
        mod_advListView::SetExtendedStyle(ListView1->view(), mod_advListView::LVS_EX_FULLROWSELECT);
        if (layout()) layout()->activate();
        serology::haemostasis::setOldFindingsColumns(*ListView1, ListView1->width());
    });
    p(6, [&] { ssdbgrid_fill(db); });
    p(7, [&] { Module2::ResetHourglass(this); });
}

void frmHepaFunktion::ssdbgrid_fill(db::Database& db1)
{
    Proc p("[frmHepaFunktion] Public Sub ssdbgrid_fill(db1 As Database)", {{"db1", objParam}});
    p(1, [&] { SSDBGrid1->removeAll(); });
    db::Recordset rs;
    p(2, [&] { rs = serology::haemostasis::readOpenRequests(db1, QStringLiteral("hepa_befun")); });
    p(3, [&] { serology::haemostasis::fillRequestGrid(*SSDBGrid1, rs); });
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
    bool none = false;
    p(1, [&] { none = SSDBGrid1->selectedCount() == 0; });
    if (!none && !p.left()) {
        Bookmark b = 0;
        p(2, [&] { b = SSDBGrid1->selectedBookmark(0); });
        // The header names the request the commit stores into: it is emptied first and the
        // request read as a guard, so a failed read never leaves the last patient's keys beside
        // this patient's names.
        p(3, [&] {
            Label1->clear();
            Label4->clear();
        });
        p.guard(4, [&] {
            db::Recordset rs = db.query(QStringLiteral("SELECT pnr, aufnahme FROM hepa_befun WHERE pnr = ? AND aufnahme = ?"),
                                        {trim(SSDBGrid1->cell(b, QStringLiteral("PNR"))), trim(SSDBGrid1->cell(b, QStringLiteral("AUFNAHME")))});
            Label1->setText(rs.text(QStringLiteral("pnr")));
            Label4->setText(rs.text(QStringLiteral("aufnahme")));
        });
        p(5, [&] {
            Label2->setText(trim(SSDBGrid1->cell(b, QStringLiteral("NAME"))));
            Label3->setText(trim(SSDBGrid1->cell(b, QStringLiteral("VORNAME"))));
            Label5->setText(trim(SSDBGrid1->cell(b, QStringLiteral("GEBURTSDATUM"))));
            Label6->setText(trim(SSDBGrid1->cell(b, QStringLiteral("M/W"))));
            Label7->setText(trim(SSDBGrid1->cell(b, QStringLiteral("BLUTGRUPPE"))));
        });
        p(6, [&] {
            Frame1->setVisible(true);
            Frame2->setVisible(false);
        });
    }
    p(7, [&] {
        Text1->clear();
        Text2->clear();
    });
}

void frmHepaFunktion::Command2_Click()
{
    Proc p("[frmHepaFunktion] Private Sub Command2_Click()");
    p(1, [&] { ssdbgrid1_dblclick(); });
    p(2, [&] { Option1_Click(0); });
    p(3, [&] { Option2_Click(0); });
}

void frmHepaFunktion::Command4_Click()
{
    Proc p("[frmHepaFunktion] Private Sub Command4_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        // In marking order; the keys are read before any write.
        QList<QPair<QString, QString>> keys;
        for (Bookmark b : SSDBGrid1->selectedBookmarks())
            keys << qMakePair(trim(SSDBGrid1->cell(b, QStringLiteral("PNR"))), trim(SSDBGrid1->cell(b, QStringLiteral("AUFNAHME"))));
        for (const auto& k : keys) Module9::edit_reset_ANF(k.first, k.second, QStringLiteral("hepa_befun"), db);
    });
    p(3, [&] { ssdbgrid_fill(db); });
    p(4, [&] { Module2::ResetHourglass(this); });
}

// ---- old findings --------------------------------------------------------------------------------

void frmHepaFunktion::Command1_Click()
{
    Proc p("[frmHepaFunktion] Private Sub Command1_Click()");
    p(1, [&] {
        Frame3->setVisible(true);
        Frame3->raise();
        Text16->clear();
        TVname->clear();
    });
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
    serology::haemostasis::searchOldFindingsInto(p, 2, db, QStringLiteral("hepa_befun"), Text16, TVname, *ListView1);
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
