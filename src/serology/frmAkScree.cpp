// frmAkScree: the window, its two faces, the work list with the analyser view and the hand-over
// of the blood-group analysis, the entry controls and their rules, cancelling and closing.
#include "serology/frmAkScree.h"

#include "controls/vlxKT_Detail.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "instruments/takeover/mod_astm_bgr.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/HMLOCREP_1_findings.h"
#include "serology/Module10.h"
#include "serology/ReactionEntry.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace serology {

// The pattern is anchored at both ends, so the whole setting has to fit, not just a part of it.
// Empty or blank text passes because the "order by" group is optional. "order by name desc, pnr"
// passes; "name" without "order by" fails, as does "order by name" followed by a semicolon and
// more text. A new sortable column has to be added to both column lists in the pattern.
bool screeningSortAllowed(const QString& sort)
{
    // The list statement takes the setting as text: only an ORDER BY of the view's own columns.
    static const QRegularExpression allowed(
        QStringLiteral("^\\s*(order\\s+by\\s+(pnr|aufnahme|name|vorname|gebdat|bgr|geschlecht)(\\s+(asc|desc))?"
                       "(\\s*,\\s*(pnr|aufnahme|name|vorname|gebdat|bgr|geschlecht)(\\s+(asc|desc))?)*)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return allowed.match(sort).hasMatch();
}

// The name is compared after trimming and upper-casing, so " liss " becomes "LISS" and gives
// "AKS/L". An unknown name falls through the comparisons and gives an empty string, which callers
// have to expect.
QString screeningMediumService(const QString& columnName)
{
    const QString t = trim(columnName).toUpper();
    if (t == QLatin1String("LISS") || t == QLatin1String("COOMBS") || t == QLatin1String("AKS/L")) return QStringLiteral("AKS/L");
    if (t == QStringLiteral("ENZ/KÄ") || t == QLatin1String("ENZYM") || t == QLatin1String("FICIN") ||
        t == QLatin1String("BROMELIN") || t == QLatin1String("BR"))
        return QStringLiteral("AKS/E");
    if (t == QLatin1String("PAPAIN") || t == QLatin1String("P")) return QStringLiteral("AKS/P");
    return {};
}

ScreeningPrints& screeningPrints()
{
    // One table for the whole process, made at the first call and handed out by reference: a
    // function put in its place stays in force for later callers until it is replaced again.
    static ScreeningPrints prints{
        [](const QString& pnr, const QString& aufnahme, short ausgabe, db::Database& db) {
            // Local copies go to the print routine, so the caller's const strings stay as they are
            // whatever the routine does with its arguments.
            QString auf = aufnahme;
            QString job;
            HMLOCREP_1::bgrbef_dru(pnr, auf, job, 0, 0, ausgabe, db);
        },
        [](const hemora::Released& r, const QString& pnr, const QString& aufnahme, const QString& ergebnis, db::Database& db) {
            QString auf = aufnahme;
            HMLOCREP_1::akscree_dru(r, pnr, auf, ergebnis, db);
        }};
    return prints;
}

}  // namespace serology

namespace {

const QString kCaption = QStringLiteral("Antikörper-Screening");

QLabel* label(QWidget* parent, const char* name, const QString& text, bool bold = false)
{
    // The parent widget owns the label and deletes it; the form's pointers to such controls are
    // plain references and must not be deleted by hand.
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, bool green = false)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (green) hemora::screens::greenButton(b);
    return b;
}

}  // namespace

// Builds both faces, wires the signals and registers the window as the current screening screen,
// but opens no database and loads no rows. Form_Load does that and has to run afterwards, since it
// relies on the controls, the bound data source and the rowLoaded connection made here.
frmAkScree::frmAkScree(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAkScree"));
    setWindowTitle(kCaption);
    resize(900, 620);
    // The two faces in one place, each keeping its room when hidden: the window's limits are those
    // of both, so a switch between them leaves the child window's frame as it stands (Qt works its
    // limits out anew, the title elided for each of its regions, whenever they change).
    auto* outer = new QGridLayout(this);

    // ---- list face
    Frame2 = new QWidget(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* listLayout = new QVBoxLayout(Frame2);
    SSDataGrid1 = new DataGrid(QStringLiteral("SSDataGrid1"), Frame2);
    SSDataGrid1->setCaption(QStringLiteral("Offene AK-Screening-Untersuchungen"));
    SSDataGrid1->setMultiSelect(true);
    const auto column = [](const char* name, const char* caption, int twips) {
        GridColumn c;
        c.name = QString::fromLatin1(name);
        c.caption = QString::fromUtf8(caption);
        c.widthTwips = twips;
        return c;
    };
    // The order of the first two columns matters: SSDataGrid1_RowLoaded compares cells 0 and 1
    // with the handed-over patient number and admission. The captions matter too: fill_pict2 asks
    // for cells by keys such as "Geb.Dat." and "Geschl.", which are captions here and not column
    // names, so renaming one affects the entry face as well.
    SSDataGrid1->setColumns({column("pnr", "Pnr", 1300), column("aufnahme", "Aufnahme", 1000), column("NAME", "Name", 2200),
                             column("VORNAME", "Vorname", 2000), column("gebdat", "Geb.Dat.", 1300), column("BGR", "BGr.", 1700),
                             column("geschlecht", "Geschl.", 900)});
    listLayout->addWidget(SSDataGrid1, 1);
    stHinweis = label(Frame2, "stHinweis", QString(), true);
    stHinweis->setStyleSheet(QStringLiteral("color: red;"));
    listLayout->addWidget(stHinweis);
    auto* listButtons = new QHBoxLayout;
    Command2 = button(Frame2, "Command2", QStringLiteral("&Untersuchungsergebnis"), true);
    Command3 = button(Frame2, "Command3", QStringLiteral("Untersuchungsanforderung löschen"));
    pbASTM = button(Frame2, "pbASTM", QStringLiteral("Prüfe Automaten Daten"));
    // These are the two texts pbASTM_Click switches between; a caption changed there has to be
    // changed here too.
    screens::roomForCaptions(pbASTM, {"prüfe Automaten Daten", "prüfe offene AKS"});
    listButtons->addWidget(Command2);
    listButtons->addWidget(Command3);
    listButtons->addStretch(1);
    listButtons->addWidget(pbASTM);
    listLayout->addLayout(listButtons);
    outer->addWidget(Frame2, 0, 0);

    // ---- entry face
    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* entry = new QVBoxLayout(Frame1);
    auto* patient = new QGridLayout;
    Label1 = label(Frame1, "Label1", QString(), true);
    Label4 = label(Frame1, "Label4", QString(), true);
    Label2 = label(Frame1, "Label2", QString(), true);
    QFont big = Label2->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    Label2->setFont(big);
    Label3 = label(Frame1, "Label3", QString(), true);
    Label5 = label(Frame1, "Label5", QString(), true);
    Label6 = label(Frame1, "Label6", QString(), true);
    Label7 = label(Frame1, "Label7", QString(), true);
    patient->addWidget(label(Frame1, "LPNR", QStringLiteral("PNr.:")), 0, 0);
    patient->addWidget(Label1, 0, 1);
    patient->addWidget(label(Frame1, "LAufnahme", QStringLiteral("Aufnahme:")), 0, 2);
    patient->addWidget(Label4, 0, 3);
    patient->addWidget(Label2, 1, 0, 1, 2);
    patient->addWidget(Label3, 1, 2, 1, 2);
    patient->addWidget(label(Frame1, "LGebDat", QStringLiteral("Geb.Dat.:")), 2, 0);
    patient->addWidget(Label5, 2, 1);
    patient->addWidget(label(Frame1, "LGeschlecht", QStringLiteral("Geschlecht:")), 2, 2);
    patient->addWidget(Label6, 2, 3);
    patient->addWidget(label(Frame1, "LBgr", QStringLiteral("Blutgruppe:")), 3, 0);
    patient->addWidget(Label7, 3, 1, 1, 3);
    entry->addLayout(patient);
    // Kept as a member because entryRoomAnew has to invalidate this nested layout while the entry
    // face is hidden.
    patientRows_ = patient;

    FAKErgebnis = new QGroupBox(QStringLiteral("Antikörper-Screening-Ergebnis"), Frame1);
    FAKErgebnis->setObjectName(QStringLiteral("FAKErgebnis"));
    auto* resultLayout = new QHBoxLayout(FAKErgebnis);
    Text_AK_Screening = new serology::ClickEntryBox(QStringLiteral("Text_AK_Screening"), FAKErgebnis);
    Text_AK_Screening->setMaxLength(20);
    QFont resultFont = Text_AK_Screening->font();
    resultFont.setPointSizeF(resultFont.pointSizeF() * 1.8);
    resultFont.setBold(true);
    Text_AK_Screening->setFont(resultFont);
    resultLayout->addWidget(Text_AK_Screening);
    entry->addWidget(FAKErgebnis);

    Frame3 = new QGroupBox(QStringLiteral("Detailergebnisse"), Frame1);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* detailLayout = new QHBoxLayout(Frame3);
    vlxKT_DetErg = new vlxKT_Detail(QStringLiteral("vlxKT_DetErg"), -1, Frame3);
    detailLayout->addWidget(vlxKT_DetErg);
    entry->addWidget(Frame3);

    auto* remarks = new QGridLayout;
    // The numbering runs against the layout: Text2, in the upper row, is the remark
    // vlxKT_DetErg_Click may clear and fill, while Text1 below it is the internal one.
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2 = new QLineEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    remarks->addWidget(label(Frame1, "Label8", QStringLiteral("Anmerkung:")), 0, 0);
    remarks->addWidget(Text2, 0, 1);
    remarks->addWidget(label(Frame1, "Label9", QStringLiteral("Interne Anmerkung:")), 1, 0);
    remarks->addWidget(Text1, 1, 1);
    entry->addLayout(remarks);

    auto* entryButtons = new QHBoxLayout;
    CAbbrechen = button(Frame1, "CAbbrechen", QStringLiteral("Ab&brechen"));
    Command1 = button(Frame1, "Command1", QStringLiteral("Anzeige Korvadoc Daten"));
    CWeiter = button(Frame1, "CWeiter", QStringLiteral("&Weiter"), true);
    entryButtons->addWidget(CAbbrechen);
    entryButtons->addStretch(1);
    entryButtons->addWidget(Command1);
    entryButtons->addWidget(CWeiter);
    entry->addLayout(entryButtons);
    entry->addStretch(1);
    outer->addWidget(Frame1, 0, 0);
    screens::keepPlaceWhenHidden({Frame1, Frame2});
    // The window starts on the list face. fill_pict2 and CAbbrechen_Click each switch both frames,
    // as the two share one grid cell.
    Frame1->setVisible(false);

    Data1 = new GridDataSource(this);
    Data1->bind(SSDataGrid1);

    connect(SSDataGrid1, &DataGrid::clicked, this, &frmAkScree::SSDataGrid1_Click);
    connect(SSDataGrid1, &DataGrid::doubleClicked, this, &frmAkScree::SSDataGrid1_DblClick);
    connect(SSDataGrid1, &DataGrid::headClicked, this, &frmAkScree::SSDataGrid1_HeadClick);
    // Has to be connected before the first load: the handed-over row is noticed while the rows
    // come in, and openHandedOver looks at the result right after refreshList returns.
    connect(SSDataGrid1, &DataGrid::rowLoaded, this, &frmAkScree::SSDataGrid1_RowLoaded);
    connect(Command2, &QPushButton::clicked, this, &frmAkScree::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmAkScree::Command3_Click);
    connect(pbASTM, &QPushButton::clicked, this, &frmAkScree::pbASTM_Click);
    connect(vlxKT_DetErg, &vlxKT_Detail::clicked, this, &frmAkScree::vlxKT_DetErg_Click);
    connect(Text_AK_Screening, &serology::ClickEntryBox::clicked, this, &frmAkScree::Text_AK_Screening_Click);
    connect(Text_AK_Screening, &serology::ClickEntryBox::keyPressed, this, &frmAkScree::Text_AK_Screening_KeyPress);
    connect(Command1, &QPushButton::clicked, this, &frmAkScree::Command1_Click);
    connect(CAbbrechen, &QPushButton::clicked, this, &frmAkScree::CAbbrechen_Click);
    connect(CWeiter, &QPushButton::clicked, this, &frmAkScree::CWeiter_Click);
    serology::attachStandardTexts(Text2, FormZuatzTexte::Member::AKScreening, QStringLiteral("FormZuatzTexteAKScreening.Text3.text"));

    // The window constructed last becomes the current one, which is why the destructor and
    // closeEvent compare before they clear the entry.
    IAntibodyScreeningScreen::setCurrent(this);
}

frmAkScree::~frmAkScree()
{
    // A newer window may have registered itself meanwhile; without the comparison, destroying this
    // one would unregister the other.
    if (IAntibodyScreeningScreen::current() == this) IAntibodyScreeningScreen::setCurrent(nullptr);
}

// ---- work list -----------------------------------------------------------------------------------

QString frmAkScree::listStatement() const
{
    // The setting is appended as plain SQL text, and the blank at the end of each SELECT keeps it
    // apart from the view's name. The check of that text is in refreshList, so the statement
    // should not be run by a path that leaves the check out.
    return (bASTMAnsicht ? QStringLiteral("SELECT * FROM offene_ak_sc_astm3 ") : QStringLiteral("SELECT * FROM offene_ak_sc ")) +
           settings::text(QStringLiteral("SORT_AK_SCREE"));
}

// Checks the sort setting in a step of its own before the statement is built from it, then reloads
// whichever view bASTMAnsicht selects. Callers that want a handed-over request opened call
// openHandedOver afterwards; the reload itself merely notes the row.
void frmAkScree::refreshList()
{
    Proc p("[frmAkScree] Private Sub Data1_Refresh()");
    p.guard(1, [&] {
        const QString sort = settings::text(QStringLiteral("SORT_AK_SCREE"));
        if (!serology::screeningSortAllowed(sort))
            throw HemoraError(err::InvalidProcedureCall,
                              QStringLiteral("Die Einstellung SORT_AK_SCREE ist keine zulässige Sortierung: ") + sort);
    });
    p(2, [&] {
        // Zero means "no row found". It is cleared before the load because SSDataGrid1_RowLoaded
        // takes a match only while it is zero; a bookmark left from the previous load would block
        // the search and point into old rows.
        handOverRow_ = 0;
        Data1->setRecordSource(&dbList, listStatement());
        Data1->refresh();
    });
}

// The order of the steps counts: the databases open before the list is read, the list is read
// before its row count decides on Command2, and the reset of the entry comes before
// openHandedOver, which may already fill that entry with a patient.
void frmAkScree::Form_Load()
{
    Proc p("[frmAkScree] Private Sub Form_Load()");
    p(1, [&] {
        // It is the surrounding parent that moves to the corner, not this widget; without a parent
        // nothing moves.
        if (parentWidget()) parentWidget()->move(0, 0);
    });
    p(2, [&] {
        const int maxLen = settings::integer("ANM1_MAX_LEN");
        // Both remarks share one limit. Qt cuts longer text to it, so with a setting of 40 the
        // first 40 characters stay.
        Text1->setMaxLength(maxLen);
        Text2->setMaxLength(maxLen);
        pbASTM->setVisible(false);
        pbASTM->setEnabled(false);
    });
    // The configured database only: no account of the program's own.
    p(3, [&] {
        // The keeper is built on dbAks, so it is dropped before the handle is reassigned and made
        // anew on the opened database. The list connection below and closeEvent follow the same
        // order.
        keepAks_.reset();
        dbAks = db::Database::open(gDbArt, gDbName, gDbConnect);
        keepAks_.emplace(dbAks);
    });
    p(4, [&] {
        keepList_.reset();
        // The list reads through its own handle with its own name and connect text, while the
        // entry face and the analyser results work on dbAks.
        dbList = db::Database::open(gDbArt, gDbNameCopy, gDbConnectCopy);
        keepList_.emplace(dbList);
        refreshList();
    });
    p(5, [&] {
        Command2->setEnabled(true);
        stHinweis->clear();
    });
    p(6, [&] {
        // A positive setting shows the button, but pbASTM_Click admits just 1 and 3 to the
        // analyser view: with 2 the button is there and a click ends in the message.
        if (settings::integer("ASTM") > 0) {
            pbASTM->setText(QStringLiteral("Prüfe Automaten Daten"));
            pbASTM->setEnabled(true);
            pbASTM->setVisible(true);
        }
    });
    p(7, [&] { Frame3->setVisible(settings::integer("DETAIL_BEI_AK_SCRE") != 0); });
    p(8, [&] {
        if (settings::integer("BEFUND_LINDGAU") != 1) {
            Command1->setEnabled(false);
            Command1->setVisible(false);
        }
    });
    // Takes back the enabling of step 5 when the load brought no rows, so it has to stay behind
    // both that step and the refresh.
    p(9, [&] {
        if (SSDataGrid1->rowCount() == 0) Command2->setEnabled(false);
    });
    p(10, [&] {
        reset_erfassung();
        Module2::ResetHourglass(this);
    });
    // What the settings and the reset showed or hid in the hidden entry counts in the window's room now.
    entryRoomAnew();
    // Comes last because it may switch to the entry face and, through Command2_Click, fill it; a
    // reset after it would wipe what was just set up.
    p(11, [&] { openHandedOver(); });
}

// Toggles between the open requests and those with analyser results. bASTMAnsicht is 0 or -1, and
// Command2_Click tests for exactly -1, so another non-zero value would pick the analyser view in
// listStatement without loading analyser results.
void frmAkScree::pbASTM_Click()
{
    if (bASTMAnsicht != 0) {
        bASTMAnsicht = 0;
        pbASTM->setText(QStringLiteral("prüfe Automaten Daten"));
        stHinweis->clear();
        refreshList();
        // The other view may hold the handed-over request that the previous one lacked, so the
        // search result of this load is used as well.
        openHandedOver();
        return;
    }
    // Switched on first and taken back below if the setting does not admit the view. That path
    // returns without a reload, so the rows on display still belong to the list of open requests.
    bASTMAnsicht = -1;
    pbASTM->setText(QStringLiteral("prüfe offene AKS"));
    stHinweis->setText(QStringLiteral("Achtung Ansicht offene AKS mit ASTM-Ergebnissen"));
    const short astm = settings::integer("ASTM");
    if (astm != 1 && astm != 3) {
        bASTMAnsicht = 0;
        pbASTM->setText(QStringLiteral("prüfe Automaten Daten"));
        stHinweis->clear();
        platform::MsgBox(QStringLiteral("ASTM für AKS nicht möglich"));
        return;
    }
    refreshList();
    openHandedOver();
}

void frmAkScree::SSDataGrid1_Click()
{
    Proc p("[frmAkScree] Private Sub SSDataGrid1_Click()");
    p(1, [&] {
        Command2->setEnabled(true);
        // Command2 depends on rows being present, not on a selection; Command2_Click itself deals
        // with a click while nothing is marked.
        if (SSDataGrid1->rowCount() == 0) Command2->setEnabled(false);
    });
}

void frmAkScree::SSDataGrid1_DblClick()
{
    Proc p("[frmAkScree] Private Sub SSDataGrid1_DblClick()");
    p(1, [&] {
        // A double click with nothing selected is passed over silently instead of raising the
        // message Command2_Click would show.
        if (SSDataGrid1->selectedCount() > 0) Command2_Click();
    });
}

void frmAkScree::SSDataGrid1_HeadClick(int ColIndex)
{
    Proc p("[frmAkScree] Private Sub SSDataGrid1_HeadClick(ByVal ColIndex As Integer)", {{"ColIndex", ColIndex}});
    // A click on a column head offers the list for printing and does not sort; the order comes
    // from SORT_AK_SCREE. The column index plays no part beyond being handed to Proc.
    p(1, [&] { SSDataGrid1->offerPrint(); });
}

void frmAkScree::SSDataGrid1_RowLoaded(Bookmark bookmark)
{
    Proc p("[frmAkScree] Private Sub SSDataGrid1_RowLoaded(ByVal Bookmark As Variant)", {{"Bookmark", QString::number(bookmark)}});
    p(1, [&] {
        // Nothing to look for without a handed-over patient number, and the first match of a load
        // stands: later rows with the same pair are passed over.
        if (trim(gAkPnr).isEmpty() || handOverRow_ != 0) return;
        const int row = SSDataGrid1->rowOf(bookmark);
        // Both parts have to agree after trimming, so "4711 " matches "4711", but the same patient
        // under another admission does not. An empty admission matches an empty cell.
        if (trim(SSDataGrid1->cell(row, 0)) == trim(gAkPnr) && trim(SSDataGrid1->cell(row, 1)) == trim(gAkAufnahme))
            handOverRow_ = bookmark;
    });
}

// The handed-over request opens once per hand-over: the pair it opened is remembered, so a reload
// of the list does not open it again.
void frmAkScree::openHandedOver()
{
    if (handOverRow_ == 0) return;
    // Taken over and cleared before anything is opened, because the opening runs pending events in
    // reset_erfassung and the same row must not be picked up again from there.
    const Bookmark b = handOverRow_;
    handOverRow_ = 0;
    // The bar keeps the two parts apart: "12" with "3" gives "12|3", and "1" with "23" gives
    // "1|23".
    const QString pair = trim(gAkPnr) + QLatin1Char('|') + trim(gAkAufnahme);
    // The pair is remembered only after this test, so a request whose row is no longer in the grid
    // stays eligible for a later load.
    if (pair == handedOver_ || SSDataGrid1->rowOf(b) < 0) return;
    handedOver_ = pair;
    SSDataGrid1->setCurrentRow(SSDataGrid1->rowOf(b));
    // The old selection has to go first: Command2_Click opens selected bookmark 0, which must be
    // the handed-over row.
    SSDataGrid1->clearSelection();
    SSDataGrid1->addToSelection(b);
    SSDataGrid1_DblClick();
}

void frmAkScree::Command2_Click()
{
    Proc p("[frmAkScree] Private Sub Command2_Click()");
    // A return inside a step leaves just its lambda, so this flag carries the empty selection out
    // to the method.
    bool none = false;
    p(1, [&] {
        if (SSDataGrid1->selectedCount() == 0) {
            platform::MsgBox(QStringLiteral("Es sind keine Patienten zur AK-Screening-Untersuchung markiert!"));
            none = true;
        }
    });
    if (none || p.left()) return;
    p(2, [&] {
        // The run starts at the first selected row: index 0 and its bookmark are set together, and
        // fill_pict2 reads the patient through that bookmark.
        iAuswahlNr = 0;
        vAuswahlBookmark = SSDataGrid1->selectedBookmark(0);
    });
    p(3, [&] { fill_pict2(); });
    p(4, [&] {
        // Analyser results are loaded in the analyser view alone, and after fill_pict2, which
        // empties the sample fields and the entry and would otherwise wipe them. Patient and
        // admission are taken from the labels it has just filled.
        if (bASTMAnsicht != -1) return;
        bool okay = false;
        mod_astm::LoadResult4AKST(Label1->text(), Label4->text(), okay, dbAks);
    });
}

QString frmAkScree::rowCell(Bookmark b, const QString& key) const { return trim(SSDataGrid1->cell(b, key)); }

// Puts the row at vAuswahlBookmark on the entry face, so the bookmark has to be set beforehand and
// still belong to the loaded list.
void frmAkScree::fill_pict2()
{
    Proc p("[frmAkScree] Private Sub fill_pict2()");
    // The previous request's sample data goes first, so that it cannot be taken for that of the
    // patient now shown.
    p(1, [&] { ClearASTMVAR(); });
    p(2, [&] {
        Label1->setText(rowCell(vAuswahlBookmark, QStringLiteral("PNR")));
        Label4->setText(rowCell(vAuswahlBookmark, QStringLiteral("AUFNAHME")));
        Label2->setText(rowCell(vAuswahlBookmark, QStringLiteral("NAME")));
        Label3->setText(rowCell(vAuswahlBookmark, QStringLiteral("VORNAME")));
        Label5->setText(rowCell(vAuswahlBookmark, QStringLiteral("Geb.Dat.")));
        Label6->setText(rowCell(vAuswahlBookmark, QStringLiteral("Geschl.")));
        Label7->setText(rowCell(vAuswahlBookmark, QStringLiteral("BGR.")));
    });
    p(3, [&] {
        Frame1->setVisible(true);
        Frame2->setVisible(false);
    });
    p(4, [&] { reset_erfassung(); });
}

// Empties the result, both remarks and the detail table, but leaves the patient labels and the
// analyser sample alone; fill_pict2 and CAbbrechen_Click see to the labels.
void frmAkScree::reset_erfassung()
{
    Proc p("[frmAkScree] Private Sub reset_erfassung()");
    p(1, [&] {
        // Each request opens without a result: a site's preset would stand as read.
        sAKSErgebnis.clear();
        Text_AK_Screening->setText(sAKSErgebnis);
    });
    p(2, [&] {
        Text1->clear();
        Text2->clear();
    });
    p(3, [&] { Module10::reset_ak_screening(*vlxKT_DetErg); });
    // Pending events are handled here, so other handlers may run before the caller goes on; state
    // that callers rely on has to be in order by this point.
    p(4, [&] { platform::DoEvents(); });
}

// ---- entry rules --------------------------------------------------------------------------------

void frmAkScree::vlxKT_DetErg_Click()
{
    Proc p("[frmAkScree] Private Sub vlxKT_DetErg_Click()");
    // Read once for both steps: it limits the columns examined below and decides which cells count
    // as the own control.
    const int media = settings::integer("AK_SCR_ANZ");
    p(1, [&] {
        // "negativ" only when every examined cell holds a reading; a blank cell was not read.
        bool positive = false;
        // With no media configured the loops examine nothing; starting from false then gives an
        // empty result instead of "negativ".
        bool allRead = media > 0;
        // The limit keeps a larger setting from reaching past the columns the table has; three
        // rows are read in each column.
        for (int c = 0; c < std::min(media, vlxKT_Detail::MaxMethods); ++c)
            for (int r = 0; r < 3; ++r) {
                const QString reading = vlxKT_DetErg->cellText(vlxKT_Detail::cellIndex(r, c));
                if (serology::isPositiveReaction(reading)) positive = true;
                if (trim(reading).isEmpty()) allRead = false;
            }
        // A positive cell decides even when others are blank. Without one, a single blank cell
        // leaves the result empty, and "negativ" needs a reading in each examined cell.
        sAKSErgebnis = positive ? QStringLiteral("positiv") : allRead ? QStringLiteral("negativ") : QString();
        Text_AK_Screening->setText(sAKSErgebnis);
    });
    p(2, [&] {
        // With the setting blank the remark is left untouched. Otherwise each click on the table
        // clears Text2 first, typed text included, and writes it anew if the own control is
        // positive.
        if (trim(settings::text(QStringLiteral("EK_ON_AKSUCHTEST"))).isEmpty()) return;
        Text2->clear();
        const bool cell2 = serology::isPositiveReaction(vlxKT_DetErg->cellText(2));
        const bool cell3 = serology::isPositiveReaction(vlxKT_DetErg->cellText(3));
        // These are running cell numbers, not rows and columns. With three media cell 2 counts,
        // with four cells 2 and 3: cell 3 alone being positive sets the remark for four media but
        // not for three. Other media counts leave it empty.
        if ((media == 3 && cell2) || (media == 4 && (cell2 || cell3))) Text2->setText(QStringLiteral("Eigenkontrolle positiv"));
    });
}

void frmAkScree::Text_AK_Screening_Click()
{
    Proc p("[frmAkScree] Private Sub Text_AK_Screening_Click()");
    p(1, [&] {
        // The next value follows from the text on display, and box and sAKSErgebnis are set
        // together, because the key handler restores the box from that member.
        sAKSErgebnis = serology::nextResultBoxValue(Text_AK_Screening->text());
        Text_AK_Screening->setText(sAKSErgebnis);
    });
}

void frmAkScree::Text_AK_Screening_KeyPress(int& keyascii)
{
    // Keys that do not count as a click keep their code and are left to the box; the others are
    // swallowed by setting the code to zero.
    if (!serology::keyCountsAsClick(keyascii)) return;
    keyascii = 0;
    // The step starts from the stored result, not from whatever the box holds at the moment;
    // Text_AK_Screening_Click reads the box, so it has to be put back first.
    Text_AK_Screening->setText(sAKSErgebnis);
    Text_AK_Screening_Click();
}

void frmAkScree::Command1_Click()
{
    // Form_Load leaves this button visible only when BEFUND_LINDGAU is 1. The patient is named by
    // the number in Label1, so the entry face must be filled.
    Proc p("[frmAkScree] Private Sub Command1_Click()");
    p(1, [&] {
        service(lookupServices().ShowKorvadocDaten, "ShowKorvadocDaten")(Label1->text(), QString(), QString(), QStringLiteral("S"),
                                                                         QStringLiteral("J"));
    });
}

// The hidden entry's room worked out anew, its patient rows with it: hidden, its layouts keep the room
// they last had until it shows, and the window's limits would change there.
void frmAkScree::entryRoomAnew()
{
    // The cached sizes of the nested rows are dropped first; the geometry update after it would
    // otherwise build on their old values.
    patientRows_->invalidate();
    Frame1->updateGeometry();
}

// Goes back to the list without storing the entry. The rest of the selection is not continued: the
// list is reloaded in the view that was active.
void frmAkScree::CAbbrechen_Click()
{
    Proc p("[frmAkScree] Private Sub CAbbrechen_Click()");
    p(1, [&] {
        Frame1->setVisible(false);
        // The patient leaves the hidden entry with it: a wide name would hold the window's room.
        for (QLabel* l : {Label1, Label4, Label2, Label3, Label5, Label6, Label7}) l->clear();
        entryRoomAnew();
    });
    p(2, [&] { refreshList(); });
    p(3, [&] {
        Frame2->setVisible(true);
        SSDataGrid1->setVisible(true);
    });
    p(4, [&] { platform::DoEvents(); });
    p(5, [&] { reset_erfassung(); });
    // Has to come after the list face is shown and the entry reset, since it may switch to the
    // entry face again; run earlier, those steps would bring the list back and empty the new
    // entry.
    p(6, [&] { openHandedOver(); });
}

// ---- the interface of the analyser takeover ------------------------------------------------------

IAntibodyScreeningScreen::AstmSample frmAkScree::astmSample() const
{
    // The values are matched by position, so their order has to follow the field order of
    // AstmSample, whereas setAstmSample below assigns by name.
    return {sASTMPNR, sASTMAUFNAHME, sASTMKISNR, sASTMWANNEIN, sASTMHEMORATEST};
}

void frmAkScree::setAstmSample(const AstmSample& s)
{
    sASTMPNR = s.pnr;
    sASTMAUFNAHME = s.aufnahme;
    sASTMKISNR = s.kisnr;
    sASTMWANNEIN = s.wannein;
    sASTMHEMORATEST = s.hemoratest;
}

void frmAkScree::ClearASTMVAR() { setAstmSample({}); }

QString frmAkScree::screeningResult() const { return Text_AK_Screening->text(); }

void frmAkScree::setScreeningResult(const QString& text)
{
    Text_AK_Screening->setText(text);
    // The stored result has to follow the box: otherwise the next key that counts as a click would
    // restore the old value and step on from there.
    sAKSErgebnis = text;
}

// The cell is the table's running number, as vlxKT_Detail::cellIndex makes it from row and column,
// and it is passed on unchanged.
QString frmAkScree::reactionCell(int cell) const { return vlxKT_DetErg->cellText(cell); }
void frmAkScree::setReactionCell(int cell, const QString& reading) { vlxKT_DetErg->setCellText(cell, reading); }

// ---- closing -------------------------------------------------------------------------------------

void frmAkScree::closeEvent(QCloseEvent* event)
{
    // A window can receive more than one close event; the flag lets the clean-up run once, while
    // the base class still handles each event.
    if (!closing_) {
        closing_ = true;
        Proc p("[frmAkScree] Private Sub Form_Unload(Cancel As Integer)");
        p(1, [&] {
            // The kept statements are released before their connections close, as they were made
            // on them.
            keepAks_.reset();
            keepList_.reset();
            // A handle may be unset if Form_Load never ran or its opening failed, so this is asked
            // before isOpen.
            if (dbAks.isSet() && dbAks.isOpen()) dbAks.close();
            if (dbList.isSet() && dbList.isOpen()) dbList.close();
        });
        // Unregistered already at closing, since the object can outlive its closed window; the
        // destructor's own test then finds nothing left to do.
        if (IAntibodyScreeningScreen::current() == this) IAntibodyScreeningScreen::setCurrent(nullptr);
    }
    QWidget::closeEvent(event);
}
