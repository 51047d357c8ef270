// The antigen-typing result screen: controls, loading and closing, the work list, the walk through
// the marked patients, cancelling, dropping a unit's typing request and the result entry per unit.
#include "serology/frmAnaAK4Kons.h"
#include "core/ScreenRegistry.h"

#include "controls/DataGrid.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5_Assignment.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace hemora;

namespace {

// Shows one of two frames: the list of patients with open antigen typings, or the units of one
// patient with their result text being built. Form_Load opens dbAna and fills the list;
// Command2_Click starts at the first marked patient, FillPat copies its row into the labels, and
// FillKons reads its units by the number in Label1. The labels then serve as the patient's key, so
// they must be filled before units are read or deleted. Picked or typed antigens gather in the AK
// cell of the current unit, while pbDeleAna_Click writes to the database at once.
const QString kAnTitle = QStringLiteral("Blutprodukt Antigenbestimmung");

// Hands back the pointer it was given, with its own type, so a control can be created, named and
// assigned in one expression. The name is what findChild and style sheets see.
template <class T>
T* anNamed(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Sets name, caption and width and leaves the rest at the defaults of GridColumn; callers change
// style, editable or visible afterwards. The name is the key by which other methods read cells, so
// renaming a column means changing those reads too. Widths are in twips, 1440 to the inch: 1800 is
// 1.25 inches.
GridColumn anColumn(const char* name, const char* caption, int twips)
{
    GridColumn c;
    c.name = QString::fromLatin1(name);
    c.caption = QString::fromUtf8(caption);
    c.widthTwips = twips;
    return c;
}

}  // namespace

// Builds the list once, on the first call, and returns the same list from then on. Upper and lower
// case are different antigens here (C and c, K and k, S and s), so entries must be compared with
// case.
const QStringList& ak4konsAntigenChoices()
{
    static const QStringList list = [] {
        QStringList out;
        for (const char* a : {"D", "C", "E", "c", "e", "Cw", "K", "k", "Kpa", "Kpb", "Jsa", "Jsb", "Fya", "Fyb", "Jka", "Jkb", "Lea",
                              "Leb", "P1", "H", "I", "IH", "H+I", "M", "N", "S", "s", "Lua", "Lub", "Xga", "XgM", "XgW", "A1"}) {
            // Each antigen gives two neighbouring entries: D becomes "D +" and "D -". The blank
            // keeps the sign apart from a plus within the name, as in "H+I +".
            out << QString::fromLatin1(a) + QStringLiteral(" +") << QString::fromLatin1(a) + QStringLiteral(" -");
        }
        return out;
    }();
    return list;
}

// The controls must exist before Form_Load runs, because loading already writes rows into
// SSDataGrid1 and may enable Command2.
frmAnaAK4Kons::frmAnaAK4Kons(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAnaAK4Kons"));
    setWindowTitle(kAnTitle);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    buildControls();
    Form_Load();
}

// The child controls belong to their Qt parents and are deleted with them. The database is closed
// by Form_Unload, which closeEvent calls.
frmAnaAK4Kons::~frmAnaAK4Kons() = default;

// The name is put into the SQL text with arg, since a column name cannot be bound as a parameter.
// It must therefore be a plain column name of ak4kons; values such as the patient number are
// bound.
QString frmAnaAK4Kons::flagColumn() const { return QString::fromLatin1(Module5::konszuFlagColumn()); }

void frmAnaAK4Kons::buildControls()
{
    // The work list.
    Frame2 = anNamed(new QFrame(this), "Frame2");
    SSDataGrid1 = new DataGrid(QStringLiteral("SSDataGrid1"), Frame2);
    SSDataGrid1->setCaption(QStringLiteral("Offene Antigen-Untersuchungen für Konserven"));
    // The order here is the order of the values RefreshAnzPat passes to addRow; change both
    // together, or patient data lands under the wrong heading and in the wrong label.
    SSDataGrid1->setColumns({anColumn("PNR", "PNr.", 1800), anColumn("aufnahme", "Aufnahme", 1300), anColumn("nachname", "Name", 3000),
                             anColumn("vorname", "Vorname", 2600), anColumn("gdat", "GebDat.", 1500),
                             anColumn("blutgruppe", "Patient-Blutgruppe ", 1900), anColumn("geschlecht", "M/W", 700)});
    // Several patients can be marked; iPatIndex counts within the marked ones and is not a row
    // number of the grid.
    SSDataGrid1->setMultiSelect(true);
    Command2 = anNamed(new QPushButton(QStringLiteral("&Untersuchungsergebnis erfassen"), Frame2), "Command2");
    hemora::screens::greenButton(Command2);
    // Off until RefreshAnzPat has loaded at least one row.
    Command2->setEnabled(false);
    auto* l2 = new QVBoxLayout(Frame2);
    l2->addWidget(SSDataGrid1, 1);
    l2->addWidget(Command2, 0, Qt::AlignRight);

    // The entry for one patient.
    Frame1 = anNamed(new QFrame(this), "Frame1");
    Label1 = anNamed(new QLabel(Frame1), "Label1");
    Label2 = anNamed(new QLabel(Frame1), "Label2");
    Label3 = anNamed(new QLabel(Frame1), "Label3");
    Label4 = anNamed(new QLabel(Frame1), "Label4");
    Label5 = anNamed(new QLabel(Frame1), "Label5");
    Label6 = anNamed(new QLabel(Frame1), "Label6");
    Label7 = anNamed(new QLabel(Frame1), "Label7");
    QFont big = font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    for (QLabel* l : {Label1, Label2, Label3, Label4}) l->setFont(big);
    for (QLabel* l : {Label2, Label3}) l->setStyleSheet(QStringLiteral("color: red;"));
    auto* h = new QGridLayout;
    h->addWidget(anNamed(new QLabel(QStringLiteral("PNr.:"), Frame1), "LPNR"), 0, 0);
    h->addWidget(Label1, 0, 1);
    h->addWidget(anNamed(new QLabel(QStringLiteral("Aufnahme:"), Frame1), "LAufnahme"), 0, 2);
    h->addWidget(Label4, 0, 3);
    h->addWidget(Label2, 1, 0, 1, 2);
    h->addWidget(Label3, 1, 2, 1, 2);
    h->addWidget(anNamed(new QLabel(QStringLiteral("Geb.Dat.:"), Frame1), "LGebDat"), 2, 0);
    h->addWidget(Label5, 2, 1);
    h->addWidget(anNamed(new QLabel(QStringLiteral("Geschlecht:"), Frame1), "LGeschlecht"), 2, 2);
    h->addWidget(Label6, 2, 3);
    h->addWidget(anNamed(new QLabel(QStringLiteral("Patient Blutgruppe:"), Frame1), "LBgr"), 2, 4);
    h->addWidget(Label7, 2, 5);
    h->setColumnStretch(6, 1);

    grAnaKons = new DataGrid(QStringLiteral("grAnaKons"), Frame1);
    grAnaKons->setCaption(QStringLiteral("Konserven"));
    // The column serves for picking alone: the chosen entry is appended to AK, so one unit can
    // collect several antigens through the same cell.
    GridColumn akausw = anColumn("AKAUSW", "Antigen-Auswahl", 1500);
    akausw.style = GridColumn::DropDown;
    akausw.editable = true;
    akausw.entries = ak4konsAntigenChoices();
    GridColumn kp = anColumn("KP", "KP", 500);
    kp.style = GridColumn::CheckBox;
    kp.editable = true;
    GridColumn anm = anColumn("ANM", "allg. Anmerkung Konserve", 3200);
    anm.editable = true;
    GridColumn abldat = anColumn("ABLDAT", "ABLDAT", 1200);
    // Hidden from the user but still filled by FillKons, so the value stays with its unit's row.
    abldat.visible = false;
    // FillKons passes its eight values in this same order, including the empty ones for AK, AKAUSW
    // and ANM.
    grAnaKons->setColumns({anColumn("KNR", "KonservenNR", 2000), anColumn("BART", "Blutprod.", 1000),
                           anColumn("AK", "Antigen-Ergebnis für Konserve", 3600), akausw, kp, anColumn("KONSBGR", "KONSBGR", 1000), anm,
                           abldat});
    CAbbrechen = anNamed(new QPushButton(QStringLiteral("Ab&brechen"), Frame1), "CAbbrechen");
    pbClearAK = anNamed(new QPushButton(QStringLiteral("leeren Antigen-Erg."), Frame1), "pbClearAK");
    pbFreeAK = anNamed(new QPushButton(QStringLiteral("Antigen - nicht aus der Liste"), Frame1), "pbFreeAK");
    pbDeleAna = anNamed(new QPushButton(QStringLiteral("Anforderung löschen"), Frame1), "pbDeleAna");
    CWeiter = anNamed(new QPushButton(QStringLiteral("&Weiter"), Frame1), "CWeiter");
    hemora::screens::greenButton(CWeiter);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {CAbbrechen, pbClearAK, pbFreeAK, pbDeleAna, CWeiter}) buttons->addWidget(b);
    auto* l1 = new QVBoxLayout(Frame1);
    l1->addLayout(h);
    l1->addWidget(grAnaKons, 1);
    l1->addLayout(buttons);
    Frame1->hide();

    auto* top = new QGridLayout(this);
    // Both frames lie in the same layout cell, so showing one and hiding the other swaps the whole
    // view.
    top->addWidget(Frame2, 0, 0);
    top->addWidget(Frame1, 0, 0);
    resize(1180, 600);

    // Wraps a handler so that it runs through guarded under its procedure name. The body is moved
    // into the returned lambda, which outlives this method; proc is kept as a bare pointer, so
    // pass string literals.
    auto on = [](const char* proc, std::function<void()> body) {
        return [proc, body = std::move(body)] { guarded("frmAnaAK4Kons", proc, body); };
    };
    connect(Command2, &QPushButton::clicked, this, on("Command2_Click", [this] { Command2_Click(); }));
    // A double click takes the same way as the button, including its check for marked patients.
    connect(SSDataGrid1, &DataGrid::doubleClicked, this, on("SSDataGrid1_DblClick", [this] { Command2_Click(); }));
    connect(CAbbrechen, &QPushButton::clicked, this, on("CAbbrechen_Click", [this] { CAbbrechen_Click(); }));
    connect(pbDeleAna, &QPushButton::clicked, this, on("pbDeleAna_Click", [this] { pbDeleAna_Click(); }));
    connect(pbFreeAK, &QPushButton::clicked, this, on("pbFreeAK_Click", [this] { pbFreeAK_Click(); }));
    connect(pbClearAK, &QPushButton::clicked, this, on("pbClearAK_Click", [this] { pbClearAK_Click(); }));
    connect(CWeiter, &QPushButton::clicked, this, on("CWeiter_Click", [this] { CWeiter_Click(); }));
    // The grid raises this only when an entry was picked, so closing the list unchosen adds nothing.
    connect(grAnaKons, &DataGrid::comboClosedUp, this, [this](int col) {
        // The column is looked up by name, so moving it in setColumns does not break the test, and
        // another drop-down column would not feed the AK text.
        if (col == grAnaKons->column(QStringLiteral("AKAUSW")))
            guarded("frmAnaAK4Kons", "grAnaKons_ComboCloseUp", [this] { grAnaKons_ComboCloseUp(); });
    });
}

void frmAnaAK4Kons::Form_Load()
{
    Proc p("[frmAnaAK4Kons] Private Sub Form_Load()");
    p(1, [&] { move(0, 0); });
    // The configured database and connect string only; no account of our own.
    p(2, [&] { dbAna = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(3, [&] { RefreshAnzPat(); });
    p(4, [&] { Module2::ResetHourglass(this); });
}

void frmAnaAK4Kons::closeEvent(QCloseEvent* event)
{
    // Closing an already unloaded window again skips the unload; the event still goes to QWidget.
    if (!unloaded_) Form_Unload();
    QWidget::closeEvent(event);
}

void frmAnaAK4Kons::Form_Unload()
{
    Proc p("[frmAnaAK4Kons] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] {
        // The handle may be unset if the database was never opened.
        if (dbAna.isSet()) dbAna.close();
    });
    unloaded_ = true;
}

// Empties the list before reading, so a repeated call rebuilds it instead of appending the
// patients a second time.
void frmAnaAK4Kons::RefreshAnzPat()
{
    Proc p("[frmAnaAK4Kons] Sub RefreshAnzPat(db1 As Database)", {{"db1", objParam}});
    p(1, [&] { SSDataGrid1->removeAll(); });
    db::Recordset rs;
    p(2, [&] { rs = dbAna.query(QStringLiteral("SELECT * FROM offene_ak4kons")); });
    p(3, [&] {
        for (; !rs.isEOF(); rs.MoveNext()) {
            auto t = [&](const char* c) { return rs.text(QString::fromLatin1(c)); };
            SSDataGrid1->addRow({t("Pnr"), t("AUFNAHME"), t("Name"), t("vorname"), t("gebdat"), t("BGR"), t("GESCHLECHT")});
        }
    });
    p(4, [&] {
        // An empty list has no row 0, hence the check.
        if (SSDataGrid1->rowCount() > 0) SSDataGrid1->setCurrentRow(0);
    });
    p(5, [&] {
        if (SSDataGrid1->rowCount() > 0) Command2->setEnabled(true);
    });
}

// Entry begins with the first marked patient, whatever row is current. With nothing marked it
// reports this and leaves the list in view.
void frmAnaAK4Kons::Command2_Click()
{
    Proc p("[frmAnaAK4Kons] Private Sub Command2_Click()");
    if (SSDataGrid1->selectedCount() == 0) {
        p(1, [&] { platform::MsgBox(QStringLiteral("Es sind keine Patienten markiert!"), platform::vbOKOnly); });
        return;
    }
    p(2, [&] {
        iPatIndex = 0;
        // The bookmark is turned into a row number and made current first, because FillPat reads
        // the current row.
        SSDataGrid1->setCurrentRow(SSDataGrid1->rowOf(SSDataGrid1->selectedBookmark(0)));
    });
    p(3, [&] { FillPat(); });
}

// Expects the wanted patient to be the current row of SSDataGrid1. The order matters: FillKons
// filters by Label1, so filling the labels later would show the previous patient's units.
void frmAnaAK4Kons::FillPat()
{
    Proc p("[frmAnaAK4Kons] Sub FillPat()");
    p(1, [&] {
        const int r = SSDataGrid1->currentRow();
        auto c = [&](const char* key) { return SSDataGrid1->cell(r, QString::fromLatin1(key)); };
        Label1->setText(c("PNR"));
        Label4->setText(c("aufnahme"));
        Label2->setText(c("nachname"));
        Label3->setText(c("vorname"));
        Label5->setText(c("gdat"));
        Label6->setText(c("geschlecht"));
        Label7->setText(c("blutgruppe"));
    });
    p(2, [&] {
        Frame1->show();
        Frame2->hide();
    });
    p(3, [&] { FillKons(); });
}

// Selects by patient number, not by admission, so the list can hold units from other admissions
// than the one in Label4. That is why pbDeleAna_Click looks up the unit's own admission.
void frmAnaAK4Kons::FillKons()
{
    Proc p("[frmAnaAK4Kons] Sub FillKons(db1 As Database)", {{"db1", objParam}});
    p(1, [&] { grAnaKons->removeAll(); });
    db::Recordset rs;
    p(2, [&] {
        // arg fills in the flag column while the patient number stays a bound parameter.
        rs = dbAna.query(QStringLiteral("SELECT knr, bart, konsbgr, abldat FROM ak4kons WHERE pnr = ? AND aktiv = -1 AND %1 = -1 "
                                        "ORDER BY bart, knr")
                             .arg(flagColumn()),
                         {Label1->text()});
    });
    p(3, [&] {
        for (; !rs.isEOF(); rs.MoveNext())
            grAnaKons->addRow({rs.text(QStringLiteral("knr")), rs.text(QStringLiteral("bart")), QString(), QString(),
                               QStringLiteral("0"), vb::rtrim(rs.text(QStringLiteral("konsbgr"))), QString(),
                               rs.text(QStringLiteral("abldat"))});
    });
    p(4, [&] {
        if (grAnaKons->rowCount() > 0) grAnaKons->setCurrentRow(0);
    });
    // Set in both directions, so a patient without waiting units also switches off the button left
    // on by the previous one.
    p(5, [&] { CWeiter->setEnabled(grAnaKons->rowCount() > 0); });
}

// Writes nothing: results typed so far are dropped when FillKons next empties the grid. The
// patient list is read again because units may have been deleted in the meantime.
void frmAnaAK4Kons::CAbbrechen_Click()
{
    Proc p("[frmAnaAK4Kons] Private Sub CAbbrechen_Click()");
    p(1, [&] {
        Frame1->hide();
        Frame2->show();
    });
    p(2, [&] { RefreshAnzPat(); });
    p(3, [&] { platform::DoEvents(); });
}

// Takes the current unit out of the typing work. Its ak4kons row gets flag 0 and stat 'DEL', and
// k_rest of the matching patkr_a request falls by one, for example from 3 to 2. The unit is found
// by patient, number and product together, so the same number with another product is left alone.
void frmAnaAK4Kons::pbDeleAna_Click()
{
    Proc p("[frmAnaAK4Kons] Private Sub pbDeleAna_Click()");
    const int row = grAnaKons->currentRow();
    if (row < 0) return;
    // Both changes stand or fall together, on the unit's own typing row as it stands: the count of
    // its own admission goes down once, and a unit typed or deleted elsewhere meanwhile is named.
    bool meanwhile = false;
    // Declared outside the step because the message below names the unit.
    QString knr;
    p(1, [&] {
        knr = vb::rtrim(grAnaKons->cell(row, QStringLiteral("KNR")));
        const QString bart = vb::rtrim(grAnaKons->cell(row, QStringLiteral("BART")));
        const QString pnr = Label1->text();
        dbAna.transaction([&] {
            // Set afresh inside the body, so a repeated run would not inherit the outcome of an
            // earlier one.
            meanwhile = false;
            // The text from forUpdate has to stay at the end, after the WHERE clause. The
            // conditions match those of the UPDATE below.
            const db::Recordset waiting = dbAna.query(
                QStringLiteral("SELECT Aufnahme FROM ak4kons WHERE aktiv = -1 AND pnr = ? AND knr = ? AND bart = ? AND stat = 'ANA' AND %1 = -1")
                        .arg(flagColumn()) +
                    dbAna.forUpdate(),
                {pnr, knr, bart});
            // The admission comes from the unit's row and falls back to the one on screen if that
            // field is blank; it decides which request is counted down.
            QString auf = waiting.isEOF() ? QString() : vb::trim(waiting.text(QStringLiteral("Aufnahme")));
            if (auf.isEmpty()) auf = Label4->text();
            // With no waiting row the UPDATE is not run at all. If it runs and changes no row,
            // that counts as the same case, and the return skips the countdown, so k_rest cannot
            // fall for a unit that was not deleted.
            if (waiting.isEOF() ||
                dbAna.execute(QStringLiteral("UPDATE ak4kons SET %1 = 0, stat = 'DEL' WHERE aktiv = -1 AND pnr = ? AND knr = ? AND bart = ? "
                                             "AND stat = 'ANA' AND %1 = -1")
                                  .arg(flagColumn()),
                              {pnr, knr, bart}) == 0) {
                meanwhile = true;
                return;
            }
            // Only the typing request of the unit's own product is counted down.
            dbAna.execute(QStringLiteral("UPDATE patkr_a SET k_rest = k_rest - 1 WHERE aktiv = -2 AND pnr = ? AND aufnahme = ? AND "
                                         "RTRIM(BART) = ?"),
                          {pnr, auf, bart});
        });
    });
    // Shown after the transaction has ended, so it is not held open while the user reads.
    if (meanwhile)
        platform::MsgBox(QStringLiteral("Die Konserve ") + knr +
                             QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz bestimmt oder gelöscht; nichts wurde gespeichert."),
                         platform::vbExclamation, QStringLiteral("Blutprodukte Antigenbestimmung"));
    // The row also goes when the unit was dealt with elsewhere, since it is no longer waiting.
    p(2, [&] { grAnaKons->removeRow(row); });
}

// Appends to the AK cell of the current row with a semicolon between entries: an empty cell plus
// "D +" gives "D +", then "K -" gives "D +;K -". Duplicates are not filtered, and without a
// current row nothing happens.
void frmAnaAK4Kons::AddAK(const QString& sAK)
{
    const int row = grAnaKons->currentRow();
    if (row < 0) return;
    QString ak = grAnaKons->cell(row, QStringLiteral("AK"));
    if (!vb::rtrim(ak).isEmpty()) ak += QLatin1Char(';');
    grAnaKons->setCell(row, QStringLiteral("AK"), ak + sAK);
}

QString frmAnaAK4Kons::AddFreeAK()
{
    return platform::InputBox(QStringLiteral("AG eingeben:\n"), kAnTitle);
}

// Relies on the picked entry already standing in the AKAUSW cell of the current row when the grid
// raises its signal.
void frmAnaAK4Kons::grAnaKons_ComboCloseUp()
{
    const int row = grAnaKons->currentRow();
    if (row < 0) return;
    AddAK(grAnaKons->cell(row, QStringLiteral("AKAUSW")));
}

// Checks for a current row before asking, so no text is typed that would have nowhere to go. A
// blank answer adds nothing; other text is appended as typed, and a semicolon in it looks the same
// as the separator between two picks.
void frmAnaAK4Kons::pbFreeAK_Click()
{
    if (grAnaKons->currentRow() < 0) return;
    const QString typed = AddFreeAK();
    if (!vb::rtrim(typed).isEmpty()) AddAK(typed);
}

// Empties the whole AK text of the current unit, not just the last entry; its other cells stay.
// The next pick then starts without a semicolon.
void frmAnaAK4Kons::pbClearAK_Click()
{
    const int row = grAnaKons->currentRow();
    if (row >= 0) grAnaKons->setCell(row, QStringLiteral("AK"), QString());
}
