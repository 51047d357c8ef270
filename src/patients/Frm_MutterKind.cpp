/*
 * Links mothers to their children, removes such links and displays them, in three frames that
 * share one place on the page. The mode text in the hidden label decides in formstart which frame
 * comes forward and, at unloading, which menu item is released. A link is a row in muki with a
 * mother's and a child's patient number; removing it clears its active mark, and the searches read
 * active rows. Callers enter through open, which sets mode and patient before it sends the start
 * operation. The search handlers fill the grids, and the link and unlink handlers work on the rows
 * marked there. One database connection, opened at construction, serves them all.
 */
#include "patients/Frm_MutterKind.h"
#include "data/PersonMatch.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "core/TableLock.h"
#include "data/Module8_checks.h"
#include "patients/Module6_admission.h"
#include "platform/Platform.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using hemora::HemoraError;
using hemora::Proc;
namespace err = hemora::err;
namespace db = hemora::db;
namespace vb = hemora::vb;

namespace {

// Takes 15 twips to the pixel, which is 96 pixels to the inch. The window's 11640 by 7965 twips
// become 776 by 531 pixels; the integer division drops a remainder.
constexpr int mkPx(int twips) { return twips / 15; }

QPushButton* mkMakeButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A maxLength of 0 sets no limit of its own and leaves Qt's default. The surname fields are
// limited to 30 characters, the first-name fields are not.
QLineEdit* mkMakeEdit(const char* name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QLabel* mkMakeLabel(const char* name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The name is the key by which cell() finds a column, the caption is what the user sees. They must
// stay apart where a grid shows two columns with the same heading. Captions are read as UTF-8
// because some hold umlauts; the names are plain Latin letters.
hemora::GridColumn mkColumn(const char* name, const char* caption)
{
    hemora::GridColumn c;
    c.name = QString::fromLatin1(name);
    c.caption = QString::fromUtf8(caption);
    c.widthTwips = 1300;
    return c;
}

// A row's value trimmed; a null column gives an empty cell.
QString mkCell(const db::Recordset& rs, const char* mkColumn)
{
    // Inside this function mkColumn is the database field's name and hides the helper function of
    // the same name.
    const QString c = QString::fromLatin1(mkColumn);
    return rs.isNull(c) ? QString() : vb::trim(rs.text(c));
}

}  // namespace

Frm_MutterKind::Frm_MutterKind(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Mutter/Kind"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setFixedSize(mkPx(11640), mkPx(7965));
    // Never shown: the label is the store of the current mode, written by setMode and read by
    // formstart and Form_Unload.
    Lbl_Art_ = mkMakeLabel("Lbl_Art", QString(), this);
    Lbl_Art_->hide();

    // Linking.
    Frame1_ = new QGroupBox(QStringLiteral("Mutter/Kind Zuordnung"), this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    FrameSuche_ = new QGroupBox(QStringLiteral("Suche nach..."), Frame1_);
    FrameSuche_->setObjectName(QStringLiteral("FrameSuche"));
    Tname_ = mkMakeEdit("Tname", 30, FrameSuche_);
    TVname_ = mkMakeEdit("TVname", 0, FrameSuche_);
    Text1_ = mkMakeEdit("Text1", 30, FrameSuche_);
    Text2_ = mkMakeEdit("Text2", 0, FrameSuche_);
    LStatus_ = mkMakeLabel("LStatus", QString(), FrameSuche_);
    auto* search = new QGridLayout(FrameSuche_);
    search->addWidget(mkMakeLabel("Label1", QStringLiteral("Mutter....."), FrameSuche_), 0, 0);
    search->addWidget(mkMakeLabel("Label2", QStringLiteral("Name:"), FrameSuche_), 1, 0);
    search->addWidget(Tname_, 1, 1);
    search->addWidget(TVname_, 1, 2);
    search->addWidget(mkMakeLabel("Label3", QStringLiteral("Kind....."), FrameSuche_), 2, 0);
    search->addWidget(mkMakeLabel("Label5", QStringLiteral("Name:"), FrameSuche_), 3, 0);
    search->addWidget(Text1_, 3, 1);
    search->addWidget(Text2_, 3, 2);
    search->addWidget(LStatus_, 4, 0, 1, 3);
    CSuchen_ = mkMakeButton("CSuchen", QStringLiteral("Suchen und &anzeigen"), Frame1_);
    Command1_ = mkMakeButton("Command1", QStringLiteral("Neue Verknüpfung erstellen"), Frame1_);
    // Both search grids share these columns. The fill step in CSuchen_Click adds its values by
    // position, so the order here and the order there must change together.
    const QList<hemora::GridColumn> candidates = {mkColumn("PNR", "PNR"),         mkColumn("SVNR", "SVNR"),
                                                  mkColumn("NAME", "NAME"),       mkColumn("VORNAME", "VORNAME"),
                                                  mkColumn("GDAT", "GEB.DAT."),   mkColumn("BGR", "BGR"),
                                                  mkColumn("GESCHLECHT", "M/W")};
    PatDat_ = new hemora::DataGrid(QStringLiteral("PatDat"), Frame1_);
    PatDat_->setColumns(candidates);
    PatDat_->setCaption(QStringLiteral("Mutter"));
    SSDBGrid1_ = new hemora::DataGrid(QStringLiteral("SSDBGrid1"), Frame1_);
    SSDBGrid1_->setColumns(candidates);
    SSDBGrid1_->setCaption(QStringLiteral("Kind(er)"));
    auto* f1 = new QGridLayout(Frame1_);
    f1->addWidget(FrameSuche_, 0, 0, 2, 1);
    f1->addWidget(CSuchen_, 0, 1);
    f1->addWidget(Command1_, 1, 1);
    f1->addWidget(PatDat_, 2, 0, 1, 2);
    f1->addWidget(SSDBGrid1_, 3, 0, 1, 2);

    // Removing.
    Frame2_ = new QGroupBox(QStringLiteral("Mutter/Kind Zuordnung trennen"), this);
    Frame2_->setObjectName(QStringLiteral("Frame2"));
    Frame3_ = new QGroupBox(QStringLiteral("Suche nach..."), Frame2_);
    Frame3_->setObjectName(QStringLiteral("Frame3"));
    Text3_ = mkMakeEdit("Text3", 30, Frame3_);
    Text4_ = mkMakeEdit("Text4", 0, Frame3_);
    auto* f3 = new QGridLayout(Frame3_);
    f3->addWidget(mkMakeLabel("Label6", QStringLiteral("Mutter oder Kind ....."), Frame3_), 0, 0);
    f3->addWidget(mkMakeLabel("Label4", QStringLiteral("Name:"), Frame3_), 1, 0);
    f3->addWidget(Text3_, 1, 1);
    f3->addWidget(Text4_, 1, 2);
    Command3_ = mkMakeButton("Command3", QStringLiteral("Suchen und &anzeigen"), Frame2_);
    Command2_ = mkMakeButton("Command2", QStringLiteral("Verknüpfung lösen"), Frame2_);
    SSDBGrid2_ = new hemora::DataGrid(QStringLiteral("SSDBGrid2"), Frame2_);
    // Mother and child stand side by side in one row. The child's columns carry a K in their names
    // because the headings repeat: Command2_Click reads PNR for the mother and KPNR for the child.
    // Fill_grid2 supplies the eleven values in exactly this order.
    SSDBGrid2_->setColumns({mkColumn("PNR", "PNR"), mkColumn("NAME", "NAME"), mkColumn("VORNAME", "VORNAME"), mkColumn("GDAT", "GEB.DAT."),
                            mkColumn("BGR", "BGR"), mkColumn("KPNR", "PNR"), mkColumn("KName", "Name"), mkColumn("KVorname", "Vorname"),
                            mkColumn("KGebdat", "GEB.DAT."), mkColumn("KGeschlecht", "M/W"), mkColumn("KBGR", "BGR")});
    // The group bounds are column positions, both ends included: 0 to 4 are the mother's five
    // columns, 5 to 10 the child's six. Adding or moving a column means adjusting them.
    SSDBGrid2_->addGroup(QStringLiteral("Mutter"), 0, 4);
    SSDBGrid2_->addGroup(QStringLiteral("Kind(er)"), 5, 10);
    SSDBGrid2_->setCaption(QStringLiteral("Mutter/Kind(er) Verknüpfungen"));
    auto* f2 = new QGridLayout(Frame2_);
    f2->addWidget(Frame3_, 0, 0, 2, 1);
    f2->addWidget(Command3_, 0, 1);
    f2->addWidget(Command2_, 1, 1);
    f2->addWidget(SSDBGrid2_, 2, 0, 1, 2);

    // Display.
    Frame4_ = new QGroupBox(QStringLiteral("Mutter/Kind Informationen"), this);
    Frame4_->setObjectName(QStringLiteral("Frame4"));
    SSDBGrid3_ = new hemora::DataGrid(QStringLiteral("SSDBGrid3"), Frame4_);
    // Fill_Muttertier fills these six columns by position. The children's grid below has a
    // seventh, the sex, placed before the antibodies.
    SSDBGrid3_->setColumns({mkColumn("PNR", "PNR"), mkColumn("NAME", "NAME"), mkColumn("VORNAME", "VORNAME"), mkColumn("GDAT", "GEB.DAT."),
                            mkColumn("BGR", "BGR"), mkColumn("AK", "Antikörper")});
    SSDBGrid3_->setCaption(QStringLiteral("Mutter"));
    LBL_PNR_ = mkMakeLabel("LBL_PNR", QString(), Frame4_);
    SSDBGrid4_ = new hemora::DataGrid(QStringLiteral("SSDBGrid4"), Frame4_);
    SSDBGrid4_->setColumns({mkColumn("PNR", "PNR"), mkColumn("NAME", "NAME"), mkColumn("VORNAME", "VORNAME"), mkColumn("GDAT", "GEB.DAT."),
                            mkColumn("BGR", "BGR"), mkColumn("GESCHLECHT", "M/W"), mkColumn("AK", "Antikörper")});
    SSDBGrid4_->setCaption(QStringLiteral("Kind(er)"));
    auto* f4 = new QVBoxLayout(Frame4_);
    f4->addWidget(SSDBGrid3_);
    f4->addWidget(LBL_PNR_);
    f4->addWidget(SSDBGrid4_, 1);

    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(Lbl_Art_, 0, 0);
    // The three frames lie in the same layout cell, so which one the user sees depends entirely on
    // bringForward.
    for (QGroupBox* f : {Frame4_, Frame2_, Frame1_}) stack->addWidget(f, 0, 0);

    // Connects a button to its handler through guarded, passing the procedure's name along. With
    // this screen as the context object, Qt drops the connection when the screen is destroyed.
    const auto on = [this](QPushButton* b, const char* proc, void (Frm_MutterKind::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, proc, handler] {
            hemora::guarded("Frm_MutterKind", proc, [this, handler] { (this->*handler)(); });
        });
    };
    on(CSuchen_, "CSuchen_Click", &Frm_MutterKind::CSuchen_Click);
    on(Command1_, "Command1_Click", &Frm_MutterKind::Command1_Click);
    on(Command3_, "Command3_Click", &Frm_MutterKind::Command3_Click);
    on(Command2_, "Command2_Click", &Frm_MutterKind::Command2_Click);
    // Leaving one of these fields normalises its text; eventFilter does the work and has to name
    // each field listed here.
    for (QLineEdit* e : {Tname_, TVname_, Text1_, Text2_, Text3_, Text4_}) e->installEventFilter(this);
    // Comes last because it works on the finished window. The database is therefore opened during
    // construction, before setMode or formstart can be called.
    Form_Load();
}

// Covers a screen destroyed without having been closed. After a close the mark is already set and
// nothing is left to do.
Frm_MutterKind::~Frm_MutterKind()
{
    if (!unloaded_) Form_Unload();
}

// The order matters: formstart reads the mode and the patient number from their labels, so both
// are set before the operation is sent. The window is shown and pending events are handled first,
// so it is on screen while the start queries the database.
void Frm_MutterKind::open(const QString& mode, const QString& pnr, QWidget* caller)
{
    Module2::SetHourglass(caller);
    hemora::screens::setMode(Name, mode);
    // The cast relies on registerWindow having registered this class under Name. Without an
    // instance the patient number is simply not set.
    if (auto* w = static_cast<Frm_MutterKind*>(hemora::screens::instance(Name))) w->setPatient(pnr);
    hemora::screens::show(Name);
    platform::DoEvents();
    hemora::screens::operation(Name, QStringLiteral("formstart"));
    Module2::ResetHourglass(caller);
}

void Frm_MutterKind::setMode(const QString& mode) { Lbl_Art_->setText(mode); }
void Frm_MutterKind::setPatient(const QString& pnr) { LBL_PNR_->setText(pnr); }
QString Frm_MutterKind::mode() const { return Lbl_Art_->text(); }

// The frames share one place and draw no background: the ones behind are hidden, or their
// controls show through the front one.
void Frm_MutterKind::bringForward(QWidget* frame)
{
    for (QGroupBox* f : {Frame1_, Frame2_, Frame4_}) f->setVisible(f == frame);
    frame->raise();
    // Remembers the visible frame by its object name, such as Frame1 for linking.
    front_ = frame->objectName();
}

void Frm_MutterKind::Form_Load()
{
    Proc p("[Frm_MutterKind] Private Sub Form_Load()");
    p(1, [&] { Module2::ResetHourglass(this); });
    p(2, [&] { move(1, 1); });
    p(3, [&] { platform::DoEvents(); });
    p(4, [&] { db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });
}

// Turns the stored mode into a visible frame: ERFASSEN links, AENDERUNG removes, ANZEIGEN
// displays. Another text changes nothing. Modes are compared exactly, upper case included.
void Frm_MutterKind::formstart()
{
    Proc p("[Frm_MutterKind] Sub formstart()");
    p(1, [&] {
        const QString m = Lbl_Art_->text();
        if (m == QLatin1String("ERFASSEN")) {
            FrameSuche_->setEnabled(true);
            Frame1_->setEnabled(true);
            bringForward(Frame1_);
        } else if (m == QLatin1String("AENDERUNG")) {
            Frame3_->setEnabled(true);
            bringForward(Frame2_);
        } else if (m == QLatin1String("ANZEIGEN")) {
            Frame4_->setEnabled(true);
            bringForward(Frame4_);
            // Only a patient number of exactly eight characters after trimming starts the display.
            // An empty or shorter one brings the frame forward without a query and without the
            // message that no link was found.
            if (vb::trim(LBL_PNR_->text()).size() == 8) darstellung_anzeige();
        }
    });
}

// Shows the whole family whether the number belongs to the mother or to a child. It is first
// looked up as a mother's; without children there, it is looked up as a child's and the search
// continues from the mother found. If 10 is linked to 11 and 12, opening with 11 finds no children
// of 11, then mother 10, then lists both 11 and 12.
void Frm_MutterKind::darstellung_anzeige()
{
    Proc p("[Frm_MutterKind] Sub darstellung_anzeige()");
    const QString P = vb::trim(LBL_PNR_->text());
    const auto children = [this](const QString& mother) {
        QStringList out;
        db_.forEachRow(QStringLiteral("SELECT pnrki FROM muki WHERE pnrmu = ? AND aktiv = -1"), {mother},
                       [&](const QVariantList& v) { out << (v.at(0).isNull() ? QString() : vb::trim(v.at(0).toString())); });
        return out;
    };
    p(1, [&] {
        QString mother = P;
        QStringList kids = children(P);
        // A woman who has children and is herself linked as a child is shown as a mother, because
        // her own children are looked for first.
        if (kids.isEmpty()) {
            // One row is enough here: Command1_Click refuses a second active mother for a child.
            const db::Recordset rs = db_.query(QStringLiteral("SELECT pnrmu FROM muki WHERE pnrki = ? AND aktiv = -1"), {P});
            if (rs.isEOF()) {
                platform::MsgBox(QStringLiteral("Die Patientennummer wurde in der MUKI-Verknüpfung nicht gefunden ") + LBL_PNR_->text(),
                                 platform::vbOKOnly);
                return;
            }
            mother = rs.isNull(QStringLiteral("pnrmu")) ? QString() : vb::trim(rs.text(QStringLiteral("pnrmu")));
            kids = children(mother);
            if (kids.isEmpty()) return;
        }
        Fill_Muttertier(mother);
        // Fill_kind adds to the grid and does not empty it, so the clearing has to happen once
        // before the loop. Inside Fill_kind it would leave just the last child.
        SSDBGrid4_->removeAll();
        for (const QString& k : kids) Fill_kind(k);
    });
}

QString Frm_MutterKind::antibodyText(const QString& pnr)
{
    // Tells two empty results apart: no active row at all, and rows whose findings are null or
    // blank. Each gets its own text, so the antibody cell is not left blank.
    bool any = false;
    QString joined;
    db_.forEachRow(QStringLiteral("SELECT befund FROM ak_befun WHERE pnr = ? AND aktiv = -1"), {vb::trim(pnr)},
                   [&](const QVariantList& v) {
                       any = true;
                       if (!v.at(0).isNull()) joined += vb::trim(v.at(0).toString());
                   });
    if (!any) return QStringLiteral("Keine Antikörper-Eintragung vorhanden!");
    if (vb::trim(joined).isEmpty()) return QStringLiteral("Keine verwertbare Eintragung bei den Antikörpern");
    return joined;
}

// Empties the grid in a step of its own before the query, so a mother without an active master row
// leaves an empty grid and not the previous patient's row.
void Frm_MutterKind::Fill_Muttertier(const QString& pnr)
{
    Proc p("[Frm_MutterKind] Sub Fill_Muttertier(Pnr As String)", {{"Pnr", pnr}});
    p(1, [&] { SSDBGrid3_->removeAll(); });
    p(2, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {vb::trim(pnr)});
        if (rs.isEOF()) return;
        SSDBGrid3_->addRow({mkCell(rs, "pnr"), mkCell(rs, "Name"), mkCell(rs, "vorname"), mkCell(rs, "gdat"), mkCell(rs, "BGR"), antibodyText(pnr)});
    });
}

// Appends one child, to be called once for each child after the grid was emptied. A number without
// an active master row adds no line. The antibody text is read separately for each row added.
void Frm_MutterKind::Fill_kind(const QString& pnr)
{
    Proc p("[Frm_MutterKind] Sub Fill_kind(Pnr As String)", {{"Pnr", pnr}});
    p(1, [&] {
        db::Recordset rs = db_.query(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {vb::trim(pnr)});
        for (; !rs.isEOF(); rs.MoveNext())
            SSDBGrid4_->addRow({mkCell(rs, "pnr"), mkCell(rs, "Name"), mkCell(rs, "vorname"), mkCell(rs, "gdat"), mkCell(rs, "BGR"),
                                mkCell(rs, "GESCHLECHT"), antibodyText(pnr)});
    });
}

// The fields' focus losses arrive here because the constructor installed this filter on them. The
// base class's result is returned, so the field still handles the event itself and its cursor and
// focus frame stay correct.
bool Frm_MutterKind::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == Tname_) cleanName(Tname_, "[Frm_MutterKind] Private Sub Tname_LostFocus()");
        else if (watched == TVname_) cleanName(TVname_, "[Frm_MutterKind] Private Sub Tvname_LostFocus()");
        else if (watched == Text1_) cleanName(Text1_, "[Frm_MutterKind] Private Sub Text1_LostFocus()");
        else if (watched == Text2_) cleanName(Text2_, "[Frm_MutterKind] Private Sub Text2_LostFocus()");
        else if (watched == Text3_) cleanName(Text3_, "[Frm_MutterKind] Private Sub text3_lostfocus()");
        else if (watched == Text4_) cleanName(Text4_, "[Frm_MutterKind] Private Sub Text4_LostFocus()");
    }
    return QWidget::eventFilter(watched, event);
}

// Trims, upper-cases and passes the text through namencheck, then upper-cases the result once more
// before writing it back. Blanks around " meier " are gone before namencheck sees "MEIER". The
// signature names the field in the procedure's record.
void Frm_MutterKind::cleanName(QLineEdit* field, const char* signature)
{
    Proc p(signature);
    p(1, [&] {
        // Upper case as the system writes it: "ß" stays.
        QString t = hemora::lookups::ucase(vb::trim(field->text()));
        Module8::namencheck(t);
        field->setText(hemora::lookups::ucase(t));
    });
}

// Searches mothers and children in one go. Both surnames are required, the first names may stay
// empty. Each result goes to its own grid, where the user marks the pair that Command1_Click
// links.
void Frm_MutterKind::CSuchen_Click()
{
    Proc p("[Frm_MutterKind] Private Sub CSuchen_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        // The button is disabled for the duration because DoEvents runs in between and would
        // otherwise let a second click start the search again inside the first.
        CSuchen_->setEnabled(false);
    });
    // A return inside a step leaves only that step's lambda. The decision not to search therefore
    // has to be carried out of step 2 in this variable.
    bool search = true;
    p(2, [&] {
        if (!vb::trim(Tname_->text()).isEmpty() && !vb::trim(Text1_->text()).isEmpty()) return;
        PatDat_->setCaption(QStringLiteral("Keine Patienten mit diesen Suchkriterien vorhanden!"));
        platform::DoEvents();
        search = false;
    });
    // Fills one grid from one pair of name fields; the values are bound as parameters and not
    // written into the SQL text. When pat_such_string gives no statement, the grid keeps its rows
    // and caption.
    const auto fill = [this](hemora::DataGrid* grid, QLineEdit* name, QLineEdit* vorname, const QString& found, const QString& none) {
        QString sql;
        QVariantList params;
        Module6::pat_such_string(sql, params, QStringLiteral("patstamm"), vb::trim(name->text()), vb::trim(vorname->text()), QString(),
                                 QString(), QString());
        if (sql.isEmpty()) return;
        grid->removeAll();
        db::Recordset rs = db_.query(sql, params);
        // Taken before the loop, which runs the recordset to its end and would make every search
        // look empty afterwards.
        const bool any = !rs.isEOF();
        for (; !rs.isEOF(); rs.MoveNext())
            grid->addRow({mkCell(rs, "Pnr"), mkCell(rs, "SVNR"), mkCell(rs, "Name"), mkCell(rs, "vorname"), mkCell(rs, "gdat"), mkCell(rs, "BGR"),
                          mkCell(rs, "GESCHLECHT")});
        grid->setCaption(any ? found : none);
        platform::DoEvents();
    };
    if (search) {
        p(3, [&] { fill(PatDat_, Tname_, TVname_, QStringLiteral("Gefundene Mütter"), QStringLiteral("Keine Mutter mit diesem Namen gefunden")); });
        p(6, [&] { fill(SSDBGrid1_, Text1_, Text2_, QStringLiteral("Gefundene Kinder"), QStringLiteral("Kein Kind mit diesem Namen gefunden")); });
    }
    p(9, [&] {
        CSuchen_->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}

// Links the first marked child to the first marked mother. Without a mark in both grids nothing is
// stored. A refusal and a duplicate key raise the same error, and the variable stored decides
// whether the later steps empty the fields and report success.
void Frm_MutterKind::Command1_Click()
{
    Proc p("[Frm_MutterKind] Private Sub Command1_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        Command1_->setEnabled(false);
    });
    bool marked = false;
    p(2, [&] { marked = SSDBGrid1_->selectedCount() > 0 && PatDat_->selectedCount() > 0; });
    if (p.left()) return;
    bool stored = false;
    if (marked) {
        QString child, mother;
        p.guard(3, [&] {
            // Only the first marked row of each grid counts. With two children marked, the first
            // is linked and the second has to be linked by another press.
            child = vb::trim(SSDBGrid1_->cell(SSDBGrid1_->selectedBookmark(0), QStringLiteral("PNR")));
            mother = vb::trim(PatDat_->cell(PatDat_->selectedBookmark(0), QStringLiteral("PNR")));
            // A patient is not its own mother.
            if (child == mother) throw HemoraError(err::DuplicateKey);
        });
        // A child has one mother: the check and the link in one unit of work, the links locked on
        // the server, so two workstations never give one child two mothers.
        p.guard(4, [&] {
            db_.transaction([&] {
                hemora::db::lockTables(db_, QStringLiteral("muki"));
                // Counts active links alone, so a child whose link was removed with Command2_Click
                // can be given a mother again.
                const auto linked = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM muki WHERE pnrki = ? AND aktiv = -1"), {child});
                if (linked && linked->toLongLong() > 0) throw HemoraError(err::DuplicateKey);
                // Nobody is the mother of her own mother.
                const auto mutual = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM muki WHERE pnrmu = ? AND pnrki = ? AND aktiv = -1"),
                                               {child, mother});
                // Catches what the first count cannot. If 11 is already the child of 10, linking
                // 10 as the child of 11 finds no mother for 10, but the reversed pair is there and
                // the link is refused.
                if (mutual && mutual->toLongLong() > 0) throw HemoraError(err::DuplicateKey);
                // Read once, so the date and the time in the key belong to the same instant, even
                // at midnight.
                const QDateTime now = hemora::clock::now();
                // With eight-character patient numbers the key has 8 + 8 + 10 + 8 = 34 characters.
                // The time part lets a pair be linked again after its removal, since the old row
                // stays in the table with its old key.
                const QString key = mother + child + now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss"));
                Module2::DBExecute(QStringLiteral("INSERT INTO muki (INTMUKI, AKTIV, WEREIN, WANNEIN, PNRMU, PNRKI) VALUES (?, -1, ?, ?, ?, ?)"),
                                   db_, {key, hemora::gUserCode, mod_tools::CreateWannein(), mother, child});
            });
            // Reached only when the transaction returned without an error; a refusal thrown inside
            // it skips this line and stored stays false.
            stored = true;
        });
        // Only a stored link empties the fields and reports success; after a failed insert the
        // search's caption and the typed names stay.
        p(5, [&] {
            if (!stored) return;
            for (QLineEdit* e : {Text1_, Text2_, Tname_, TVname_}) e->clear();
        });
        p(6, [&] {
            if (!stored) return;
            // Both grids keep their rows and lose their marks, so the pair cannot be linked twice by a second press.
            SSDBGrid1_->clearSelection();
            PatDat_->clearSelection();
        });
        p(7, [&] {
            if (!stored) return;
            platform::DoEvents();
            PatDat_->setCaption(QStringLiteral("VERKNÜPFUNG ERFOLGREICH"));
        });
    }
    // In every outcome, a refused link included.
    Module2::ResetHourglass(this);
    Command1_->setEnabled(true);
}

// Finds one person by exact surname and first name and lists the links of that person's family for
// removal. The person may be the mother or a child. Problems are reported in the grid's caption,
// not in a message box.
void Frm_MutterKind::Command3_Click()
{
    Proc p("[Frm_MutterKind] Private Sub Command3_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        Command3_->setEnabled(false);
    });
    p(2, [&] {
        if (vb::trim(Text3_->text()).isEmpty() || vb::trim(Text4_->text()).isEmpty()) {
            SSDBGrid2_->setCaption(QStringLiteral("SIE MÜSSEN DEN EXAKTEN FAMILIENNAMEN UND VORNAMEN EINGEBEN! - "
                                                  "BITTE BEI DEN PATIENTENDATEN NAMEN ÜBERPRÜFEN!!!"));
            return;
        }
        const db::Recordset person = db_.query(QStringLiteral("SELECT pnr FROM patstamm WHERE aktiv = -1 AND Name = ? AND vorname = ?"),
                                               {hemora::lookups::ucase(vb::trim(Text3_->text())), vb::trim(Text4_->text())});
        if (person.isEOF()) {
            SSDBGrid2_->setCaption(QStringLiteral("PERSON NICHT GEFUNDEN - BITTE BEI DEN PATIENTENDATEN NAMEN ÜBERPRÜFEN!!!"));
            return;
        }
        // Checked before the number is used, as a master row may exist without a patient number.
        if (person.isNull(QStringLiteral("pnr"))) {
            SSDBGrid2_->setCaption(QStringLiteral("KIENE PATIENTENNUMMER VORHANDEN - BITTE FA. VELDMARK ANRUFEN!!!"));
            return;
        }
        // Namesakes are different persons: the first row found would show another family.
        QStringList numbers;
        // Collects distinct numbers, not rows. Two active rows that both carry 10 count as one
        // person and the search goes on; rows with 10 and 12 are two persons, and the caption
        // lists "10, 12".
        for (const QVariantList& r : person.rows()) {
            const QString n = r.at(0).isNull() ? QString() : vb::trim(r.at(0).toString());
            if (!numbers.contains(n)) numbers << n;
        }
        if (numbers.size() != 1) {
            SSDBGrid2_->setCaption(QStringLiteral("MEHRERE PERSONEN MIT DIESEM NAMEN (") + numbers.join(QStringLiteral(", ")) +
                                   QStringLiteral(") - BITTE BEI DEN PATIENTENDATEN NAMEN ÜBERPRÜFEN!!!"));
            return;
        }
        // After the test above this number stands for all rows found, so reading it from the
        // current row is enough.
        const QString X = vb::trim(person.text(QStringLiteral("pnr")));
        const auto childrenOf = [this](const QString& mother) {
            QStringList out;
            db_.forEachRow(QStringLiteral("SELECT pnrki FROM muki WHERE aktiv = -1 AND pnrmu = ?"), {mother},
                           [&](const QVariantList& v) { out << (v.at(0).isNull() ? QString() : vb::trim(v.at(0).toString())); });
            return out;
        };
        QString mother = X;
        QStringList kids = childrenOf(X);
        // No children means the person may be a child: the mother is looked up and her children
        // are listed, brothers and sisters included.
        if (kids.isEmpty()) {
            const db::Recordset rs = db_.query(QStringLiteral("SELECT pnrmu FROM muki WHERE aktiv = -1 AND pnrki = ?"), {X});
            if (rs.isEOF()) return;
            mother = rs.isNull(QStringLiteral("pnrmu")) ? QString() : vb::trim(rs.text(QStringLiteral("pnrmu")));
            kids = childrenOf(mother);
        }
        // Every valid link of the mother is listed, however many there are.
        Fill_grid2(mother, kids);
    });
    p(10, [&] {
        Command3_->setEnabled(true);
        Module2::ResetHourglass(this);
        platform::DoEvents();
    });
}

// Reads the mother's five values once and repeats them in front of each child's six, so two
// children give two rows of eleven cells. Each row then carries both numbers that Command2_Click
// needs to remove the link.
void Frm_MutterKind::Fill_grid2(const QString& mother, const QStringList& children)
{
    Proc p("[Frm_MutterKind] Sub Fill_grid2(s_PNRMU As String, s_PNRKI() As String, i_KI_Anz As Integer)",
           {{"i_KI_Anz", static_cast<int>(children.size())}, {"s_PNRKI()", children.join(QLatin1Char(','))}, {"s_PNRMU", mother}});
    QStringList m;
    p.guard(1, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT * FROM patstamm WHERE aktiv = -1 AND pnr = ?"), {mother});
        if (rs.isEOF()) {
            SSDBGrid2_->setCaption(QStringLiteral("Patientennummer der Mutter = ") + mother + QStringLiteral(" NICHT GEFUNDEN!"));
            return;
        }
        m = QStringList{mother, mkCell(rs, "Name"), mkCell(rs, "vorname"), mkCell(rs, "gdat"), mkCell(rs, "BGR")};
    });
    // Still empty when the mother has no active master row. The children are then not listed and
    // the caption keeps the number that was not found.
    if (m.isEmpty()) return;
    p(3, [&] {
        for (const QString& k : children) {
            const db::Recordset rs = db_.query(QStringLiteral("SELECT * FROM patstamm WHERE aktiv = -1 AND pnr = ?"), {k});
            if (rs.isEOF()) {
                SSDBGrid2_->setCaption(QStringLiteral("Patientennummer des Kindes = ") + k + QStringLiteral(" NICHT GEFUNDEN!"));
                SSDBGrid2_->addRow(QStringList());
                // A missing child does not end the list; the remaining children still follow.
                continue;
            }
            SSDBGrid2_->addRow(m + QStringList{k, mkCell(rs, "Name"), mkCell(rs, "vorname"), mkCell(rs, "gdat"), mkCell(rs, "GESCHLECHT"),
                                               mkCell(rs, "BGR")});
        }
    });
}

// Removes the link in the first marked row. The numbers come from the grid as Fill_grid2 wrote
// them, so a search with Command3_Click has to come first. Without a mark the button and the
// cursor are just restored.
void Frm_MutterKind::Command2_Click()
{
    Proc p("[Frm_MutterKind] Private Sub Command2_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        Command2_->setEnabled(false);
    });
    bool marked = false;
    p(2, [&] { marked = SSDBGrid2_->selectedCount() > 0; });
    if (marked) {
        QString mother, child;
        p.guard(3, [&] {
            const hemora::Bookmark b = SSDBGrid2_->selectedBookmark(0);
            mother = vb::trim(SSDBGrid2_->cell(b, QStringLiteral("PNR")));
            child = vb::trim(SSDBGrid2_->cell(b, QStringLiteral("KPNR")));
        });
        p(4, [&] {
            // The row is kept and only loses its active mark. The displays, the searches and the
            // one-mother check read rows with -1, so the link is gone for them while its record
            // remains.
            Module2::DBExecute(QStringLiteral("UPDATE muki SET AKTIV = 0 WHERE PNRMU = ? AND PNRKI = ?"), db_, {mother, child});
        });
        p(5, [&] {
            Text3_->clear();
            Text4_->clear();
            // Emptied, so a removed pair cannot be removed again from a stale row.
            SSDBGrid2_->removeAll();
            platform::DoEvents();
            SSDBGrid2_->setCaption(QStringLiteral("LÖSCHUNG DER VERKNÜPFUNG ERFOLGREICH"));
        });
    }
    p(6, [&] {
        Module2::ResetHourglass(this);
        Command2_->setEnabled(true);
    });
}

void Frm_MutterKind::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

// Runs once, from closeEvent or from the destructor, whichever comes first. The mark is set before
// the work, so a second call returns at once.
void Frm_MutterKind::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    Proc p("[Frm_MutterKind] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] {
        const QString m = Lbl_Art_->text();
        // Gives back the menu item that belongs to the mode: mukizu for linking, MuKiAend for
        // removing. The display mode has none, which the null pointer stands for.
        const char* item = m == QLatin1String("ERFASSEN") ? "mukizu" : m == QLatin1String("AENDERUNG") ? "MuKiAend" : nullptr;
        if (item)
            if (QAction* a = hemora::menus::item(QString::fromLatin1(item))) a->setEnabled(true);
    });
    p(2, [&] {
        // The connection may not be set, for instance when opening it in Form_Load failed.
        if (db_.isSet()) db_.close();
    });
}

// Has to run before open is used, since open reaches the screen through the registry by Name. The
// hooks can cast the widget to this class because create makes exactly this type.
void Frm_MutterKind::registerWindow()
{
    hemora::screens::ScreenHooks muki;
    muki.create = [] { return new Frm_MutterKind; };
    muki.setMode = [](QWidget* w, const QString& mode) { static_cast<Frm_MutterKind*>(w)->setMode(mode); };
    muki.operation = [](QWidget* w, const QString& op) {
        // The start is the one operation this screen knows; other names are ignored.
        if (op == QLatin1String("formstart")) static_cast<Frm_MutterKind*>(w)->formstart();
    };
    muki.closed = [] {};
    hemora::screens::registerScreen(Name, muki);
}
