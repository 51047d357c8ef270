/*
 * Runs the ordering screen with three pages: one product's stock and proposal lines, the active
 * lines of the whole order, and the release to suppliers. Form_Load opens db_, fills the lists
 * from the tables as they stand, recounts the stock through Module11, runs fill_form and then
 * reads the lists again. User changes go to besterf and bestinst by SQL, and the lists are
 * refilled from the tables rather than edited in place. While filling the order list,
 * fill_bestellliste records in shown_ the lines displayed and the highest order number, so that a
 * release can be checked against them.
 */
#include "units/ordering/fKonsBedarf.h"

#include "controls/DataGrid.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"
#include "units/ordering/Module11.h"
#include "units/ordering/fKBedManu.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hemora {

namespace {

// 13320 x 7680 twips at 15 twips a pixel.
constexpr int kBedarfWidth = 888;
constexpr int kBedarfHeight = 512;

// Column widths in twips, so every list fits its page without scrolling sideways.
int bedarfWidth(const QString& column)
{
    // At 15 twips a pixel the seven columns of an order list add up to 6050 twips, about 403
    // pixels, and the five supplier columns to 7500, or 500 pixels. Widening a column eats into
    // what its page has left.
    static const QHash<QString, int> widths{{QStringLiteral("MENGE"), 750},   {QStringLiteral("BART"), 800},
                                            {QStringLiteral("BGR"), 700},     {QStringLiteral("RH_FORM"), 1100},
                                            {QStringLiteral("KELL"), 600},    {QStringLiteral("DRINGL"), 800},
                                            {QStringLiteral("SOLLTERM"), 1300}, {QStringLiteral("BESTAND"), 1000},
                                            {QStringLiteral("BARTCODE"), 1400}, {QStringLiteral("BGRUKELL"), 2000},
                                            {QStringLiteral("INSTNR"), 900},  {QStringLiteral("INSTNAME"), 2200},
                                            {QStringLiteral("ORT"), 1400},    {QStringLiteral("STRASSE"), 2000},
                                            {QStringLiteral("TEL"), 1000}};
    // A name without an entry gets width 0, so a new grid column needs its width added above.
    return widths.value(column, 0);
}

QList<GridColumn> bedarfColumns(std::initializer_list<const char*> names)
{
    QList<GridColumn> cols;
    for (const char* n : names) {
        GridColumn c;
        // The name is both the heading and the key by which cell() finds the column, as in
        // Command2_Click; renaming a heading here breaks those reads.
        c.name = c.caption = QString::fromLatin1(n);
        c.widthTwips = bedarfWidth(c.name);
        cols << c;
    }
    return cols;
}

DataGrid* bedarfGrid(const char* name, const QString& caption, std::initializer_list<const char*> columns, QWidget* parent)
{
    auto* g = new DataGrid(QString::fromLatin1(name), parent);
    if (!caption.isEmpty()) g->setCaption(caption);
    g->setColumns(bedarfColumns(columns));
    return g;
}

// A cell as the lists show it: a Null as one blank.
QString bedarfCell(const QVariant& v, bool trimmed = false)
{
    // An empty string stays empty while a Null becomes one blank. Code that turns cells back into
    // conditions, such as Command2_Click, has to accept both.
    if (v.isNull()) return QStringLiteral(" ");
    return trimmed ? vb::trim(v.toString()) : v.toString();
}

// The quantity as Str$ writes it: a blank before a number that is not negative.
QString bedarfQuantity(const QVariant& v)
{
    if (v.isNull()) return QStringLiteral(" ");
    const long long n = v.toLongLong();
    // 5 becomes " 5", -3 stays "-3". The blank becomes part of the joined lines in shown_, so
    // activeProposalLines has to format quantities through here as well.
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

QLabel* bedarfValue(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(150);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

}  // namespace

// Creates and connects widgets without touching the database; the queries start with Form_Load,
// which the opened hook calls once the widget exists. The signals are connected last, so the
// initial settings made on the way trigger no handler.
fKonsBedarf::fKonsBedarf(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(Name));
    setWindowTitle(QStringLiteral("Konserven - Bedarfsermittlung"));

    SSIndexTab1 = new QTabWidget(this);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(SSIndexTab1);

    // Page 1: product, its stock and its proposal lines.
    auto* page1 = new QWidget;
    auto* left = new QVBoxLayout;
    auto* comboCaption = new QLabel(QStringLiteral("Blutprodukt und Produktcode"), page1);
    comboCaption->setObjectName(QStringLiteral("Label3"));
    Combo1 = new QComboBox(page1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    // The box accepts typed product types, but Enter must not add them to the list, whose entries
    // have the form "type (code)" that productType takes apart.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    left->addWidget(comboCaption);
    left->addWidget(Combo1);
    auto* data = new QGroupBox(page1);
    data->setObjectName(QStringLiteral("Frame1"));
    auto* dg = new QGridLayout(data);
    Label1 = bedarfValue("Label1", data);
    Label4 = bedarfValue("Label4", data);
    Label5 = bedarfValue("Label5", data);
    Label9 = bedarfValue("Label9", data);
    const std::pair<const char*, QLabel*> rows[] = {{"Produktbezeichnung:", Label1}, {"Haltbarkeit:", Label4},
                                                    {"Produktcode:", Label5}, {"Kreuzprobe:", Label9}};
    int r = 0;
    for (const auto& [caption, value] : rows) {
        auto* c = new QLabel(QString::fromUtf8(caption), data);
        c->setObjectName(QStringLiteral("Label%1").arg(10 + r));
        dg->addWidget(c, r, 0);
        // The row counter advances here, after caption and value have shared the row; the captions
        // are named Label10 to Label13 from it.
        dg->addWidget(value, r++, 1);
    }
    left->addWidget(data);
    left->addStretch(1);
    Command1 = new QPushButton(QStringLiteral("Produkt bestellen"), page1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setMinimumHeight(36);
    left->addWidget(Command1);
    SSDBGrid2 = bedarfGrid("SSDBGrid2", QStringLiteral("Konserven-Bestandsliste"), {"BESTAND", "BART", "BARTCODE", "BGRUKELL"}, page1);
    SSDBGrid1 = bedarfGrid("SSDBGrid1", QStringLiteral("Bestell-Liste"),
                           {"MENGE", "BART", "BGR", "RH_FORM", "KELL", "DRINGL", "SOLLTERM"}, page1);
    auto* right = new QVBoxLayout;
    right->addWidget(SSDBGrid2, 1);
    right->addWidget(SSDBGrid1, 1);
    auto* p1 = new QHBoxLayout(page1);
    p1->addLayout(left, 0);
    p1->addLayout(right, 1);
    SSIndexTab1->addTab(page1, QStringLiteral("Bestell-Auswahl"));

    // Page 2: every proposal line.
    auto* page2 = new QWidget;
    SSDBGrid3 = bedarfGrid("SSDBGrid3", QStringLiteral("Bestell-Liste"),
                           {"MENGE", "BART", "BGR", "RH_FORM", "KELL", "DRINGL", "SOLLTERM"}, page2);
    Command2 = new QPushButton(QStringLiteral("Bestellposition löschen"), page2);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setMinimumHeight(36);
    auto* p2 = new QVBoxLayout(page2);
    p2->addWidget(SSDBGrid3, 1);
    auto* p2b = new QHBoxLayout;
    p2b->addStretch(1);
    p2b->addWidget(Command2);
    p2->addLayout(p2b);
    SSIndexTab1->addTab(page2, QStringLiteral("Gesamtbestellung"));

    // Page 3: the release.
    auto* page3 = new QWidget;
    auto* way = new QGroupBox(QStringLiteral("Übermittlung durch..."), page3);
    way->setObjectName(QStringLiteral("Frame3"));
    auto* wl = new QVBoxLayout(way);
    const char* ways[5] = {"Ausdruck, Brief...", "EDI", "FAX", "Direktverbindung", "E-Mail"};
    for (int i = 0; i < 5; ++i) {
        Option1[static_cast<size_t>(i)] = new QRadioButton(QString::fromUtf8(ways[i]), way);
        Option1[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        wl->addWidget(Option1[static_cast<size_t>(i)]);
    }
    Option1[0]->setChecked(true);
    // The direct connection is listed but cannot be chosen.
    Option1[3]->setEnabled(false);
    auto* whom = new QGroupBox(QStringLiteral("Anfordern bei..."), page3);
    whom->setObjectName(QStringLiteral("Frame4"));
    auto* hl = new QVBoxLayout(whom);
    for (const auto& [name, text] : {std::pair{"Option2_0", "nur Standardlieferanten"}, std::pair{"Option2_1", "mehreren Lieferanten"}}) {
        auto* o = new QRadioButton(QString::fromUtf8(text), whom);
        o->setObjectName(QString::fromLatin1(name));
        hl->addWidget(o);
    }
    whom->hide();
    // One column only: fill_bestellliste adds a single cell per row for grid number 5.
    SSDBGrid5 = bedarfGrid("SSDBGrid5", QString(), {"BART"}, page3);
    SSDBGrid4 = bedarfGrid("SSDBGrid4", QString(), {"INSTNR", "INSTNAME", "ORT", "STRASSE", "TEL"}, page3);
    senden = new QPushButton(QStringLiteral("Senden / Drucken"), page3);
    senden->setObjectName(QStringLiteral("senden"));
    senden->setMinimumHeight(36);
    auto* p3left = new QVBoxLayout;
    p3left->addWidget(way);
    p3left->addWidget(whom);
    p3left->addStretch(1);
    p3left->addWidget(senden);
    auto* p3 = new QHBoxLayout(page3);
    p3->addLayout(p3left, 0);
    p3->addWidget(SSDBGrid5, 1);
    p3->addWidget(SSDBGrid4, 5);
    SSIndexTab1->addTab(page3, QStringLiteral("Bestellung-Durchführen"));
    // The screen opens on the release page, the third tab.
    SSIndexTab1->setCurrentIndex(2);

    setFixedSize(kBedarfWidth, kBedarfHeight);

    // Fires for program changes too, which is why Form_Load blocks the signals while it fills the
    // list.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { guarded("fKonsBedarf", "Combo1_Change", [this] { Combo1_Change(); }); });
    // textEdited reports typing but not text set by the program, so picking an entry does not
    // reload the product twice. Each keystroke reloads it with the text typed so far.
    connect(Combo1->lineEdit(), &QLineEdit::textEdited, this, [this] { guarded("fKonsBedarf", "Combo1_KeyPress", [this] { Combo1_Change(); }); });
    connect(Command1, &QPushButton::clicked, this, [this] { guarded("fKonsBedarf", "Command1_Click", [this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { guarded("fKonsBedarf", "Command2_Click", [this] { Command2_Click(); }); });
    connect(senden, &QPushButton::clicked, this, [this] { guarded("fKonsBedarf", "senden_Click", [this] { senden_Click(); }); });
    connect(SSDBGrid1, &DataGrid::selectionChanged, this,
            [this] { guarded("fKonsBedarf", "SSDBGrid1_SelChange", [this] { SSDBGrid1_SelChange(); }); });
}

fKonsBedarf::~fKonsBedarf() = default;

// Maps the grid numbers that fill_bestellliste accepts. The stock list and the supplier list have
// fill methods of their own, and for another number the nullptr makes fill_bestellliste return
// without doing anything.
DataGrid* fKonsBedarf::grid(short number) const
{
    switch (number) {
    case 1: return SSDBGrid1;
    case 3: return SSDBGrid3;
    case 5: return SSDBGrid5;
    default: return nullptr;
    }
}

void fKonsBedarf::Form_Load()
{
    Proc p("[fKonsBedarf] Private Sub Form_Load()");
    p(1, [&] {
        // The parent is a sub-window only when the screen sits in an MDI area; otherwise the
        // position is left alone.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->move(0, 0);
        Module2::ResetHourglass(this);
    });
    p(2, [&] { db_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    // The steps that follow query db_, so they are skipped when opening it failed.
    if (p.left()) return;
    // With 0 the whole stock list is shown and the blank passed as product is not used. These
    // first fills show the tables as the last run left them, before the long count begins.
    p(3, [&] { fill_bestandsliste(0, QStringLiteral(" ")); platform::Pause(0); });
    p(4, [&] { fill_bestellliste(Lines::ActiveOrdered, 3); platform::Pause(0); });
    p(5, [&] { fill_instliste(); platform::Pause(0); });
    p(6, [&] { fill_bestellliste(Lines::Products, 5); platform::Pause(0); });
    p(7, [&] {
        // Clearing and adding items change the current index, and each change would run
        // Combo1_Change in the middle of filling; step 8 runs it once instead.
        const QSignalBlocker quiet(Combo1);
        Combo1->clear();
        // Products without a bartcode are left out, since the code is part of the entry's text.
        for (const db::Recordset rs_ = db_.query(QStringLiteral("SELECT blutart, bartcode FROM blutart WHERE aktiv = -1 AND eigenblut = 0 "
                                                      "AND bartcode IS NOT NULL ORDER BY pos"))
                                 ; const auto& r : rs_.rows())
            Combo1->addItem(vb::trim(r.at(0).toString()) + QStringLiteral(" (") + vb::trim(r.at(1).toString()) + QLatin1Char(')'));
        Combo1->setCurrentIndex(Combo1->count() > 0 ? 0 : -1);
    });
    p(8, [&] { Combo1_Change(); });
    p(9, [&] { showbest(); showinst(); });
    // Setting an index that is already current emits nothing, so the handler is called directly as
    // well. Label5 then holds the code of the first product, which the next step uses.
    p(10, [&] { Combo1->setCurrentIndex(Combo1->count() > 0 ? 0 : -1); Combo1_Change(); });
    // The stock is counted before the proposals, so the minimum stock is compared with the stock
    // of this moment, not with the count an earlier opening left.
    p(11, [&] {
        // A local copy, because bestand_fuellen takes its argument by non-const reference. The
        // count uses this code for products that have none of their own in blutart.
        QString code = Label5->text();
        Module11::bestand_fuellen(code, db_);
        platform::Pause(0);
    });
    p(12, [&] { fill_form(); platform::Pause(0); });
    // The lists and the default suppliers from the new tables.
    p(13, [&] {
        Combo1_Change();
        fill_bestellliste(Lines::ActiveOrdered, 3);
        showinst();
    });
    p(14, [&] { Module2::ResetHourglass(this); });
}

void fKonsBedarf::fill_form()
{
    fill_form(db_);
}

// Recovers the product type from an entry's text by cutting at the first bracket and dropping the
// blank before it. In "EK (12)" the bracket is at 3, so left(2) gives "EK". Text that starts with
// a bracket gives "", because the length is held at 0 where -1 would mean the whole string.
QString fKonsBedarf::productType() const
{
    const QString text = Combo1->currentText();
    const qsizetype at = text.indexOf(QLatin1Char('('));
    // Typed text without an entry's code is taken as the product type itself.
    if (at < 0) return vb::trim(text);
    return text.left(std::max<qsizetype>(0, at - 1));
}

void fKonsBedarf::Combo1_Change()
{
    Proc p("[fKonsBedarf] Private Sub Combo1_Change()");
    p(1, [&] { Module2::SetHourglass(this); });
    // Read once up front, so the details and the stock list are for the same product.
    const QString bart = productType();
    p(2, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT bezeichnun, haltbar, bartcode, kr_test FROM blutart "
                                                          "WHERE TRIM(blutart) = ? AND eigenblut = 0 AND aktiv = -1"),
                                           {vb::trim(bart)});
        // Leaves this step only. For an unknown type the labels keep the previous product's
        // details, while the lists below are still filled for the typed text and come out empty if
        // nothing matches.
        if (rs.isEOF()) return;
        Label1->setText(vb::trim(rs.text(QStringLiteral("bezeichnun"))));
        Label4->setText(vb::trim(rs.text(QStringLiteral("haltbar"))) + QStringLiteral(" Tage"));
        Label5->setText(vb::trim(rs.text(QStringLiteral("bartcode"))));
        const QVariant kr = rs.field(QStringLiteral("kr_test"));
        // A Null kr_test is shown as "Nein", the same as 0.
        Label9->setText(!kr.isNull() && kr.toInt() != 0 ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    });
    p(3, [&] { fill_bestandsliste(1, bart); });
    p(4, [&] { showbest(); });
    p(5, [&] { Module2::ResetHourglass(this); });
}

void fKonsBedarf::showbest()
{
    Proc p("[fKonsBedarf] Public Sub showbest()");
    p(1, [&] { Module2::SetHourglass(this); });
    // Selects by product alone, so inactive lines of that product appear here too, unlike in the
    // order list of the second page.
    p(2, [&] { fill_bestellliste(Lines::OfProduct, 1, productType()); });
    p(3, [&] { Module2::ResetHourglass(this); });
}

void fKonsBedarf::assignDefaultSuppliers(db::Database& db)
{
    // Checked and written in one unit under the lock: two workstations never enter one product twice.
    db.transaction([&] {
        hemora::db::lockTables(db, QStringLiteral("bestinst"));
        QStringList products;
        // Products come from both tables, because one may have stock without proposal lines or
        // lines without stock. Names are trimmed before the comparison, so "EK" and "EK " are
        // entered once.
        for (const char* sql : {"SELECT bart FROM konsbest", "SELECT DISTINCT bart FROM besterf"})
            for (const db::Recordset rs_ = db.query(QString::fromLatin1(sql)); const auto& r : rs_.rows()) {
                const QString bart = vb::trim(r.at(0).toString());
                if (!bart.isEmpty() && !products.contains(bart)) products << bart;
            }
        for (const QString& bart : products) {
            // A product that already has an entry is skipped, so its existing supplier assignment
            // stays as it is and repeated calls add nothing.
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM bestinst WHERE TRIM(bart) = ?"), {bart})->toInt() > 0) continue;
            // stored throws when the writer did not complete, which ends the transaction for all
            // products of this call and not just for the current one.
            Module11::stored(db, [&] { Module5::write_to_bestinst(bart, db); });
        }
    });
}

void fKonsBedarf::showinst()
{
    Proc p("[fKonsBedarf] Public Sub showinst()");
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] { fill_bestellliste(Lines::Products, 5); });
    p(3, [&] { fill_instliste(); });
    // Every product in stock or with proposal lines gets its default supplier, so no product with
    // lines is left out of the release.
    p(4, [&] { assignDefaultSuppliers(db_); });
    p(5, [&] { Module2::ResetHourglass(this); });
}

// Brings the three pages up to date after the manual order dialog. The second call replaces the
// contents of the first grid, so that it ends up with the active lines of all products until
// showbest runs again.
void fKonsBedarf::refreshAfterChange()
{
    Combo1_Click();
    fill_bestellliste(Lines::Active, 1);
    fill_bestellliste(Lines::ActiveOrdered, 3);
    showinst();
}

void fKonsBedarf::Command1_Click()
{
    Proc p("[fKonsBedarf] Private Sub Command1_Click()");
    p(1, [&] {
        fKBedManu dialog(this);
        dialog.setWindowTitle(QStringLiteral("Bestellung hinzufügen"));
        // An exact match of the whole text is needed, since the dialog's entries hold the product
        // type without a code. If typed text matches none, the dialog keeps its first product.
        const int at = dialog.Combo1->findText(productType(), Qt::MatchExactly);
        // The index change runs the dialog's own Combo1_Click, which sets the key length for this
        // product and loads its stored line.
        if (at >= 0) dialog.Combo1->setCurrentIndex(at);
        platform::execModal(dialog);
    });
    // Runs whether the dialog saved or was closed, and covers the lines of every product. A
    // quantity of 0 saved in the dialog thus deletes its line, while a Null quantity does not
    // satisfy the comparison and stays.
    p(2, [&] { Module2::DBExecute(QStringLiteral("DELETE FROM besterf WHERE menge <= 0"), db_); });
    p(3, [&] { refreshAfterChange(); });
}

void fKonsBedarf::Command2_Click()
{
    Proc p("[fKonsBedarf] Private Sub Command2_Click()");
    p(1, [&] {
        // This return and the one after the question end only this step; the lists are refilled
        // below even when nothing was deleted.
        if (SSDBGrid3->selectedCount() == 0) return;
        if (platform::MsgBox(QStringLiteral("Sind Sie sicher das Sie diese Bestellung löschen wollen?"), platform::vbQuestion + platform::vbYesNo) !=
            platform::vbYes)
            return;
        // The current row has priority; without one the first selected row is taken, its bookmark
        // turned into a row number first.
        const int row = SSDBGrid3->currentRow() >= 0 ? SSDBGrid3->currentRow() : SSDBGrid3->rowOf(SSDBGrid3->selectedBookmark(0));
        const auto cell = [&](const char* key) { return SSDBGrid3->cell(row, QString::fromLatin1(key)); };
        // These two values match the first two placeholders, and the loop below appends the others
        // in the order in which it extends the text. The grid cells were filled untrimmed, so the
        // values bound equal the stored ones, blanks included.
        db::Params params{cell("BART"), cell("BGR")};
        QString where = QStringLiteral("bart = ? AND bgr = ?");
        // With a blank RH_FORM cell and KELL "-", the condition gains the Null-or-blank test for
        // rh_form and "kell = ?", and three values are bound in all. The column names put into the
        // text come from this list, not from the grid.
        for (const auto& [key, col] : {std::pair{"RH_FORM", "rh_form"}, std::pair{"KELL", "kell"}}) {
            const QString v = cell(key);
            const QString c = QString::fromLatin1(col);
            // An empty or one-blank cell stands for an empty or Null column.
            if (v.isEmpty() || v == QLatin1String(" ")) {
                where += QStringLiteral(" AND (") + c + QStringLiteral(" IS NULL OR TRIM(") + c + QStringLiteral(") = '')");
            } else {
                where += QStringLiteral(" AND ") + c + QStringLiteral(" = ?");
                params << v;
            }
        }
        // Deletes each line that agrees in product, group, formula and Kell; quantity, priority
        // and due date are not compared.
        Module2::DBExecute(QStringLiteral("DELETE FROM besterf WHERE ") + where, db_, params);
    });
    p(2, [&] { fill_bestellliste(Lines::ActiveOrdered, 3); });
    p(3, [&] { showbest(); });
    p(4, [&] { showinst(); });
}

// Selecting a proposal line makes sure that the product has a supplier entry, but the product is
// taken from the row selected in the stock list and not from the proposal line.
void fKonsBedarf::SSDBGrid1_SelChange()
{
    Proc p("[fKonsBedarf] Private Sub SSDBGrid1_SelChange(SelType As Integer, Cancel As Integer, DispSelRowOverflow As Integer)",
           {{"SelType", 0}, {"Cancel", 0}, {"DispSelRowOverflow", 0}});
    p(1, [&] {
        // Without a selected stock row there is no product to enter; an entered one is left as it is.
        if (SSDBGrid2->selectedCount() == 0) return;
        const QString bart = vb::trim(SSDBGrid2->cell(SSDBGrid2->selectedBookmark(0), QStringLiteral("BART")));
        if (bart.isEmpty()) return;
        db_.transaction([&] {
            hemora::db::lockTables(db_, QStringLiteral("bestinst"));
            // The return leaves only the transaction's lambda, which then ends normally with
            // nothing written.
            if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM bestinst WHERE TRIM(bart) = ?"), {bart})->toInt() > 0) return;
            Module11::stored(db_, [&] { Module5::write_to_bestinst(bart, db_); });
        });
    });
}


// Shows one product's rows of konsbest, ordered by group, when selektiert is 1; for another value
// it lists the whole table and ignores bart.
void fKonsBedarf::fill_bestandsliste(short selektiert, const QString& bart)
{
    Proc p("[fKonsBedarf] Public Sub fill_bestandsliste(selektiert As Integer, bart As String)",
           {{"selektiert", static_cast<int>(selektiert)}, {"bart", bart}});
    // Emptied before the query runs, so a failed read does not leave rows of another product on
    // view.
    p(1, [&] { SSDBGrid2->removeAll(); });
    db::Recordset rs;
    p(2, [&] {
        rs = selektiert == 1 ? db_.query(QStringLiteral("SELECT bestand, bart, bartcode, bgrukell FROM konsbest WHERE bart = ? ORDER BY bgrukell"), {bart})
                             : db_.query(QStringLiteral("SELECT bestand, bart, bartcode, bgrukell FROM konsbest"));
    });
    p(3, [&] {
        // Stock numbers are written without the leading blank that the order lists use: 5 is shown
        // as "5", a Null as one blank.
        for (const auto& r : rs.rows())
            SSDBGrid2->addRow({r.at(0).isNull() ? QStringLiteral(" ") : QString::number(r.at(0).toLongLong()), bedarfCell(r.at(1)),
                               bedarfCell(r.at(2)), bedarfCell(r.at(3))});
    });
}

// Gives the active lines as text in the same order, with the same columns and cell formats as
// fill_bestellliste stores them in shown_.lines, so the two lists can be compared string by
// string. A change to one of the two methods has to be made in the other. Five units of "EK" for
// "A +" with priority "2" and neither formula nor Kell give " 5|EK|A +| | |2|" followed by the due
// date.
QStringList fKonsBedarf::activeProposalLines(db::Database& db)
{
    QStringList out;
    const db::Recordset rs = db.query(QStringLiteral("SELECT menge, bart, bgr, rh_form, kell, dringl, sollterm FROM besterf "
                                                     "WHERE aktiv = -1 ORDER BY bart, bgr, rh_form, kell"));
    for (const auto& r : rs.rows())
        out << QStringList{bedarfQuantity(r.at(0)), bedarfCell(r.at(1)), bedarfCell(r.at(2)), bedarfCell(r.at(3)), bedarfCell(r.at(4)),
                           bedarfCell(r.at(5)), bedarfCell(r.at(6))}
                   .join(QLatin1Char('|'));
    return out;
}

// Fills one of the three order grids from a fixed set of queries. Grid 5 has one column and goes
// with Lines::Products; grids 1 and 3 take the seven-column queries, and mixing the two would read
// or add the wrong number of cells.
void fKonsBedarf::fill_bestellliste(Lines lines, short gridnummer, const QString& bart)
{
    Proc p("[fKonsBedarf] Public Sub fill_bestellliste(sqlstmt As String, gridnummer As Integer)",
           {{"sqlstmt", static_cast<int>(lines)}, {"gridnummer", static_cast<int>(gridnummer)}, {"bart", bart}});
    DataGrid* g = grid(gridnummer);
    if (!g) return;
    p(1, [&] { g->removeAll(); });
    // The order list is what a release orders: the highest order number is read before its lines,
    // so an order numbered after this reading is seen at the release.
    const bool orderList = gridnummer == 3 && lines == Lines::ActiveOrdered;
    // Reset before the first query, so after a failed read no lines of an earlier filling remain
    // that a release could take for the current ones.
    if (orderList) shown_ = {};
    db::Recordset rs;
    p(2, [&] {
        if (orderList) {
            const auto top = db_.scalar(QStringLiteral("SELECT MAX(bnr) FROM b_header"));
            // MAX over an empty b_header is Null, which counts as 0.
            shown_.highestBnr = top && !top->isNull() ? top->toLongLong() : 0;
        }
        const QString cols = QStringLiteral("SELECT menge, bart, bgr, rh_form, kell, dringl, sollterm FROM besterf");
        switch (lines) {
        // The sort makes the recorded lines comparable in sequence, and activeProposalLines uses
        // the same one.
        case Lines::ActiveOrdered: rs = db_.query(cols + QStringLiteral(" WHERE aktiv = -1 ORDER BY bart, bgr, rh_form, kell")); break;
        case Lines::Active: rs = db_.query(cols + QStringLiteral(" WHERE aktiv = -1")); break;
        // The only seven-column query without the aktiv condition.
        case Lines::OfProduct: rs = db_.query(cols + QStringLiteral(" WHERE bart = ?"), {bart}); break;
        case Lines::Products: rs = db_.query(QStringLiteral("SELECT DISTINCT bart FROM besterf")); break;
        }
    });
    p(3, [&] {
        for (const auto& r : rs.rows()) {
            if (gridnummer == 5) {
                g->addRow({bedarfCell(r.at(0))});
                continue;
            }
            const QStringList cells{bedarfQuantity(r.at(0)), bedarfCell(r.at(1)), bedarfCell(r.at(2)), bedarfCell(r.at(3)),
                                    bedarfCell(r.at(4)), bedarfCell(r.at(5)), bedarfCell(r.at(6))};
            g->addRow(cells);
            // Recorded row by row from the very cells added to the grid, so shown_ holds what the
            // user sees.
            if (orderList) shown_.lines << cells.join(QLatin1Char('|'));
        }
    });
}

void fKonsBedarf::fill_instliste()
{
    Proc p("[fKonsBedarf] Public Sub fill_instliste()");
    p(1, [&] { SSDBGrid4->removeAll(); });
    db::Recordset rs;
    p(2, [&] { rs = db_.query(QStringLiteral("SELECT INSTNR, INSTNAME, ORT, STRASSE FROM inst WHERE aktiv = -1 ORDER BY pos")); });
    p(3, [&] {
        // The query supplies four columns; the fifth cell, TEL, is filled with an empty string so
        // that the row matches the grid's five columns. Cells are trimmed here, unlike in the
        // order lists, whose values serve as keys.
        for (const auto& r : rs.rows())
            SSDBGrid4->addRow({bedarfCell(r.at(0), true), bedarfCell(r.at(1), true), bedarfCell(r.at(2), true), bedarfCell(r.at(3), true),
                               QString()});
    });
}

// Registers the screen under its name with two hooks. create only constructs the widget; opened
// works on its window and then loads the data, since Form_Load moves the surrounding sub-window
// and needs it to be the parent by then.
void registerOrderScreens()
{
    screens::ScreenHooks hooks;
    hooks.create = [] { return new fKonsBedarf; };
    hooks.opened = [](QWidget* w) {
        // A fixed border without minimise and maximise box.
        screens::fixedBorder(w);
        // Fits the sub-window to the fixed size of the screen after the border has been changed.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->adjustSize();
        // The cast relies on create above being the source of the widget passed in, so the two
        // hooks must keep to the same class.
        static_cast<fKonsBedarf*>(w)->Form_Load();
    };
    screens::registerScreen(QString::fromLatin1(fKonsBedarf::Name), hooks);
}

}  // namespace hemora
