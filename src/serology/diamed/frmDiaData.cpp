// frmDiaData: the window, the patient and card lists, the evaluation of a patient's cards and the
// result check. The corrections and the transfer are in frmDiaData_transfer.cpp.
#include "serology/diamed/frmDiaData.h"

#include "controls/ReactionRules.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxKT_Detail.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "serology/ReactionEntry.h"
#include "serology/frmBgranalyse.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::trim;
using serology::ClickEntryBox;

namespace diamed_review {

QLabel* label(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

ClickEntryBox* entryBox(QWidget* parent, const char* name, int maxLength)
{
    auto* b = new ClickEntryBox(QString::fromLatin1(name), parent);
    b->setMaxLength(maxLength);
    b->setReadOnly(true);  // the value comes from the cycle, never from typing
    b->setFixedWidth(14 + 11 * maxLength);
    b->setStyleSheet(QStringLiteral("QLineEdit { background-color: #ff4040; color: white; font-weight: bold; }"
                                    "QLineEdit:disabled { background-color: #e0a0a0; }"));
    return b;
}

GridColumn column(const char* caption, const char* field)
{
    GridColumn c;
    c.name = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.field = c.name;
    return c;
}

// The group as the cards give it: only a group the program knows counts as read.
bool knownGroup(const QString& g)
{
    return g == QLatin1String("A") || g == QLatin1String("B") || g == QLatin1String("AB") || g == QLatin1String("0");
}

}  // namespace diamed_review

frmDiaData::frmDiaData(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDiaData"));
    setWindowTitle(QStringLiteral("Diamed Ergebnisdaten"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setFixedSize(960, 640);
    auto* main = new QVBoxLayout(this);

    // ---- the patient line
    auto* patient = new QGroupBox(QStringLiteral("Patient"), this);
    auto* pl = new QGridLayout(patient);
    Label1 = diamed_review::label(patient, "Label1");
    Label2 = diamed_review::label(patient, "Label2");
    Label3 = diamed_review::label(patient, "Label3");
    lblVorname = diamed_review::label(patient, "lblVorname");
    lblgebdat = diamed_review::label(patient, "lblgebdat");
    Lblgeschl = diamed_review::label(patient, "Lblgeschl");
    const std::pair<const char*, QLabel*> heads[] = {{"PNR:", Label1},     {"Aufnahme:", Label2}, {"Name:", Label3},
                                                     {"Vorname:", lblVorname}, {"Geb.Dat.:", lblgebdat}, {"M/W:", Lblgeschl}};
    int col = 0;
    for (const auto& [text, l] : heads) {
        pl->addWidget(diamed_review::label(patient, nullptr, QString::fromUtf8(text)), 0, col++);
        l->setMinimumWidth(70);
        pl->addWidget(l, 0, col++);
    }
    main->addWidget(patient);

    // ---- the derived values: display labels and the red entry boxes in their place
    Picture2 = new QGroupBox(QStringLiteral("Ergebnis"), this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    auto* rl = new QHBoxLayout(Picture2);
    const auto pair = [&](const QString& caption, QLabel* display, std::initializer_list<ClickEntryBox*> boxes, QLabel* head,
                          int width) {
        rl->addWidget(head ? head : diamed_review::label(Picture2, nullptr, caption));
        display->setMinimumWidth(width);
        rl->addWidget(display);
        for (ClickEntryBox* b : boxes) rl->addWidget(b);
        rl->addSpacing(16);
    };
    Label4 = diamed_review::label(Picture2, "Label4");
    Label5 = diamed_review::label(Picture2, "Label5");
    Label6 = diamed_review::label(Picture2, "Label6");
    Label8 = diamed_review::label(Picture2, "Label8");
    Label10 = diamed_review::label(Picture2, "Label10");
    Label7 = diamed_review::label(Picture2, "Label7", QStringLiteral("Kell:"));
    Label9 = diamed_review::label(Picture2, "Label9", QStringLiteral("Antikörper Suchtest:"));
    Text1 = diamed_review::entryBox(Picture2, "Text1", 2);
    Text2 = diamed_review::entryBox(Picture2, "Text2", 1);
    txtc = diamed_review::entryBox(Picture2, "txtc", 3);
    txtd = diamed_review::entryBox(Picture2, "txtd", 2);
    txte = diamed_review::entryBox(Picture2, "txte", 2);
    txtkell = diamed_review::entryBox(Picture2, "txtkell", 1);
    txtak = diamed_review::entryBox(Picture2, "txtak", 1);
    pair(QStringLiteral("Blutgruppe:"), Label4, {Text1}, nullptr, 28);
    pair(QStringLiteral("Rh:"), Label5, {Text2}, nullptr, 16);
    pair(QStringLiteral("Rh-Formel:"), Label6, {txtc, txtd, txte}, nullptr, 70);
    pair(QString(), Label8, {txtkell}, Label7, 60);
    pair(QString(), Label10, {txtak}, Label9, 120);
    rl->addStretch();
    main->addWidget(Picture2);

    // ---- the tabs and their panels
    TabStrip1 = new QTabWidget(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    const char* tabs[] = {"PATIENTENDATEN", "ANALYSENDATEN", "ANALYSEN-DETAILERGEBNISSE"};
    for (int i = 0; i < 3; ++i) {
        SSIndexTab1[i] = new QWidget;
        SSIndexTab1[i]->setObjectName(QStringLiteral("SSIndexTab1_%1").arg(i));
        TabStrip1->addTab(SSIndexTab1[i], QString::fromLatin1(tabs[i]));
    }
    main->addWidget(TabStrip1, 1);

    auto* p0 = new QVBoxLayout(SSIndexTab1[0]);
    SSDBGrid2 = new DataGrid(QStringLiteral("SSDBGrid2"), SSIndexTab1[0]);
    SSDBGrid2->setCaption(QStringLiteral("Patienten mit DiaMed-Ergebnissen"));
    SSDBGrid2->setColumns({diamed_review::column("PNR", "pnr"), diamed_review::column("Aufnahme", "aufnahme"), diamed_review::column("Name", "name"),
                           diamed_review::column("Vorname", "vorname"), diamed_review::column("Gebdat", "gebdat"), diamed_review::column("M/W", "geschlecht")});
    p0->addWidget(SSDBGrid2, 1);
    auto* buttons = new QHBoxLayout;
    lbldo = diamed_review::label(SSIndexTab1[0], "lbldo");
    QFont big = lbldo->font();
    big.setPointSize(big.pointSize() + 4);
    lbldo->setFont(big);
    buttons->addWidget(lbldo, 1);
    Command2 = new QPushButton(QStringLiteral("Plausiblen Daten pauschal übernehmen"), SSIndexTab1[0]);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setVisible(false);
    Command2->setEnabled(false);
    buttons->addWidget(Command2);
    Command1 = new QPushButton(QStringLiteral("Daten übernehmen"), SSIndexTab1[0]);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setMinimumHeight(36);
    buttons->addWidget(Command1);
    cmdOhneBlutgruppe = new QPushButton(QStringLiteral("Karten ohne Blutgruppe archivieren"), SSIndexTab1[0]);
    cmdOhneBlutgruppe->setObjectName(QStringLiteral("cmdOhneBlutgruppe"));
    cmdOhneBlutgruppe->setEnabled(false);
    buttons->addWidget(cmdOhneBlutgruppe);
    p0->addLayout(buttons);

    auto* p1 = new QVBoxLayout(SSIndexTab1[1]);
    SSDBGrid1 = new DataGrid(QStringLiteral("SSDBGrid1"), SSIndexTab1[1]);
    SSDBGrid1->setColumns({diamed_review::column("Test", "test"), diamed_review::column("KartenNr.:", "kartennr"), diamed_review::column("Bezeichnung", "bezeichnun"),
                           diamed_review::column("Ergebnis", "ergebnis")});
    SSDBGrid1->setColumnWidthTwips(QStringLiteral("ergebnis"), 6000);
    SSDBGrid1->setColumnWidthTwips(QStringLiteral("bezeichnun"), 2400);
    SSDBGrid3 = new DataGrid(QStringLiteral("SSDBGrid3"), SSIndexTab1[1]);
    SSDBGrid3->setColumns({diamed_review::column("E1", "e1"), diamed_review::column("E2", "e2"), diamed_review::column("E3", "e3"), diamed_review::column("E4", "e4"), diamed_review::column("E5", "e5"),
                           diamed_review::column("E6", "e6"), diamed_review::column("Wannerg", "wannerg"), diamed_review::column("WerEin", "wererg"),
                           diamed_review::column("knnr1", "knnr1"), diamed_review::column("wannerg2", "wannerg2"),
                           diamed_review::column("intdia", "intdia")});
    // The row's key: the transfer archives and removes the rows listed, by it.
    SSDBGrid3->setColumnVisible(QStringLiteral("intdia"), false);
    p1->addWidget(SSDBGrid1, 1);
    p1->addWidget(SSDBGrid3, 1);

    auto* p2 = new QHBoxLayout(SSIndexTab1[2]);
    vlxBgrDetail1 = new vlxBgrDetail(QStringLiteral("vlxBgrDetail1"), -1, QString(), SSIndexTab1[2]);
    vlxBgrDetail2 = new vlxBgrDetail(QStringLiteral("vlxBgrDetail2"), -1, QString(), SSIndexTab1[2]);
    vlxBgrDetail3 = new vlxBgrDetail(QStringLiteral("vlxBgrDetail3"), -1, QString(), SSIndexTab1[2]);
    vlxKT_Detail1 = new vlxKT_Detail(QStringLiteral("vlxKT_Detail1"), -1, SSIndexTab1[2]);
    for (QWidget* w : std::initializer_list<QWidget*>{vlxBgrDetail1, vlxBgrDetail2, vlxBgrDetail3, vlxKT_Detail1})
        p2->addWidget(w, 0, Qt::AlignTop);
    p2->addStretch();

    Data1 = new GridDataSource(this);
    Data2 = new GridDataSource(this);
    Data3 = new GridDataSource(this);
    Data1->bind(SSDBGrid1);
    Data1->bind(SSDBGrid3);
    Data2->bind(SSDBGrid2);

    connect(TabStrip1, &QTabWidget::currentChanged, this, [this] { guarded("frmDiaData", "TabStrip1_Click", [this] { TabStrip1_Click(); }); });
    connect(SSDBGrid2, &DataGrid::clicked, this, [this] { guarded("frmDiaData", "SSDBGRID2_Click", [this] { SSDBGRID2_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, [this] { guarded("frmDiaData", "Command1_Click", [this] { Command1_Click(); }); });
    connect(cmdOhneBlutgruppe, &QPushButton::clicked, this,
            [this] { guarded("frmDiaData", "cmdOhneBlutgruppe_Click", [this] { cmdOhneBlutgruppe_Click(); }); });
    const std::pair<ClickEntryBox*, const char*> boxes[] = {{Text1, "text1_click"}, {Text2, "Text2_Click"}, {txtc, "txtc_Click"},
                                                            {txtd, "txtd_Click"},   {txte, "txte_Click"},   {txtkell, "txtkell_Click"},
                                                            {txtak, "txtak_Click"}};
    for (const auto& [box, name] : boxes) {
        connect(box, &ClickEntryBox::clicked, this, [this, b = box, n = name] { guarded("frmDiaData", n, [&] { cycle(b); }); });
        connect(box, &ClickEntryBox::keyPressed, this, [this, b = box](int& key) {
            guarded("frmDiaData", "KeyPress", [&] { KeyPress(b, key); });
            key = 0;  // the typed character never becomes the value
        });
    }
    Form_Load();
}

frmDiaData::~frmDiaData() = default;

void frmDiaData::Form_Load()
{
    Proc p("[frmDiaData] Private Sub Form_Load()");
    p(1, [&] { db1 = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(2, [&] {
        ak_methoden = 2;
        ak_zellen = 3;
    });
    p(3, [&] {
        Data1->setRecordSource(&db1, QStringLiteral("SELECT * FROM DiaErg"));
        Data2->setRecordSource(&db1, QStringLiteral("SELECT DISTINCT name, pnr, aufnahme, vorname, gebdat, geschlecht FROM DiaErg "
                                                    "WHERE transmit = 0 AND aktiv = -1"));
        Data3->setRecordSource(&db1, QStringLiteral("SELECT * FROM DIAE1OLD"));
    });
    p(4, [&] {
        Data1->refresh();
        Data2->refresh();
    });
    p(5, [&] { reset_picture(); });
}

void frmDiaData::Form_Unload(int& Cancel)
{
    Proc p("[frmDiaData] Private Sub form_unload(Cancel As Integer)", {{"Cancel", Cancel}});
    p(1, [&] {
        if (db1.isSet()) db1.close();
    });
}

void frmDiaData::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        int cancel = 0;
        Form_Unload(cancel);
        unloaded_ = true;
    }
    QWidget::closeEvent(event);
}

void frmDiaData::TabStrip1_Click()
{
    Proc p("[frmDiaData] Private Sub TabStrip1_Click()");
    p(1, [&] { SSIndexTab1[TabStrip1->currentIndex()]->raise(); });
}

void frmDiaData::reset_picture()
{
    Proc p("[frmDiaData] Private Sub reset_picture()");
    p(1, [&] {
        Command1->setEnabled(false);
        cmdOhneBlutgruppe->setEnabled(false);
        Label7->setVisible(false);
        Label9->setVisible(false);
    });
    p(2, [&] {
        for (ClickEntryBox* b : {Text1, Text2, txtc, txtd, txte, txtkell, txtak}) b->setVisible(false);
        for (QLabel* l : {Label4, Label5, Label6, Label8, Label10}) l->setVisible(true);
        txtc->setEnabled(true);
        txte->setEnabled(true);
    });
    p(3, [&] {
        TabStrip1->setFocus();
        TabStrip1->setCurrentIndex(0);
        SSIndexTab1[0]->raise();
    });
    p(4, [&] {
        vlxKT_Detail1->setMethodCount(ak_methoden);
        vlxKT_Detail1->setLineCount(ak_zellen);
        vlxKT_Detail1->setLineCaption(0, QStringLiteral("I"));
        vlxKT_Detail1->setLineCaption(1, QStringLiteral("II"));
        vlxKT_Detail1->setLineCaption(2, QStringLiteral("III"));
        vlxKT_Detail1->setMethodCaption(0, QStringLiteral("LISS"));
        vlxKT_Detail1->setMethodCaption(1, QStringLiteral("ENZYM"));
        for (int cell : {0, 5, 10, 1, 6, 11}) vlxKT_Detail1->setCellText(cell, QString());
    });
    p(5, [&] {
        vlxBgrDetail1->setTest(QStringLiteral("SGP"));
        vlxBgrDetail1->setTitle(QStringLiteral("Serum-GP"));
        vlxBgrDetail2->setTest(QStringLiteral("BGR"));
        vlxBgrDetail2->setTitle(QStringLiteral("BlutGruppe"));
        vlxBgrDetail3->setCellCount(4);
        vlxBgrDetail3->setCellLabel(0, QStringLiteral("D"));
        vlxBgrDetail3->setCellLabel(1, QStringLiteral("CDE"));
        vlxBgrDetail3->setCellLabel(2, QStringLiteral("Du"));
        vlxBgrDetail3->setCellLabel(3, QStringLiteral("RhKO"));
        vlxBgrDetail3->setTitle(QStringLiteral("Rhesus"));
        // Nothing of the patient shown before stays in the wells.
        for (vlxBgrDetail* d : {vlxBgrDetail1, vlxBgrDetail2, vlxBgrDetail3}) d->clearCells();
    });
}

void frmDiaData::reset_variable()
{
    Proc p("[frmDiaData] Private Sub reset_variable()");
    p(1, [&] {
        // kell, kelltext and the D part of the card go as well: nothing of one patient reaches the next.
        for (QString* s : {&bgr, &rh, &rhformel, &ak, &rhformel_c, &rhformel_d, &rhformel_e, &kell, &kelltext, &rhformel_d_karte})
            s->clear();
        for (ClickEntryBox* b : {Text1, Text2, txtc, txtd, txte, txtkell, txtak}) b->clear();
        for (QLabel* l : {lbldo, Label1, Label2, Label3, Label4, Label5, Label6, lblVorname, lblgebdat, Lblgeschl, Label8, Label10})
            l->clear();
        bgr_ok = rh_ok = rhformel_mit_d = rhformel_ohne_d = kell_ok = ak_ok = 0;
        for (auto& t : gDiaErg)
            for (auto& v : t) v.clear();
        zeile_test1 = zeile_test3 = zeile_test4 = -1;
    });
}

void frmDiaData::SSDBGRID2_Click()
{
    Proc p("[frmDiaData] Private Sub SSDBGRID2_Click()");
    const int row = SSDBGrid2->currentRow();
    if (row < 0) return;
    p(1, [&] {
        Module2::SetHourglass(this);
        reset_picture();
        reset_variable();
        SSDBGrid2->setEnabled(false);
    });
    p(2, [&] {
        Label1->setText(trim(SSDBGrid2->cell(row, QStringLiteral("pnr"))));
        Label2->setText(trim(SSDBGrid2->cell(row, QStringLiteral("aufnahme"))));
        Label3->setText(trim(SSDBGrid2->cell(row, QStringLiteral("name"))));
        lblVorname->setText(trim(SSDBGrid2->cell(row, QStringLiteral("vorname"))));
        lblgebdat->setText(trim(SSDBGrid2->cell(row, QStringLiteral("gebdat"))));
        Lblgeschl->setText(trim(SSDBGrid2->cell(row, QStringLiteral("geschlecht"))));
    });
    p(3, [&] {
        // The stored values may carry blanks the labels dropped: compared trimmed, always bound.
        Data1->setRecordSource(&db1,
                               QStringLiteral("SELECT DISTINCT * FROM DiaErg WHERE TRIM(pnr) = ? AND TRIM(aufnahme) = ? AND "
                                              "aktiv = -1 AND transmit = 0"),
                               {Label1->text(), Label2->text()});
        Data1->refresh();
        Label7->setVisible(true);
        Label9->setVisible(true);
    });
    p(4, [&] {
        zeile_test3 = zeile_test4 = zeile_test1 = -1;
        for (int zeile = 0; zeile < SSDBGrid1->rowCount(); ++zeile) {
            lbldo->setText(QStringLiteral("Ergebnis ") + QString::number(zeile + 1));
            platform::DoEvents();
            const QString test = trim(SSDBGrid1->cell(zeile, QStringLiteral("test")));
            for (int t = 1; t <= gDiaProfileCount && t <= 9; ++t) {
                if (gDiaProfileCode[static_cast<size_t>(t)] != test) continue;
                if (t == 1) zeile_test1 = zeile;
                if (t == 3) zeile_test3 = zeile;
                if (t == 4) zeile_test4 = zeile;
                diamed::cutResult(t, trim(SSDBGrid1->cell(zeile, QStringLiteral("ergebnis"))), gDiaErg);
            }
        }
    });
    p(5, [&] {
        Blutgruppe();
        rhesus();
        rhesusformel();
        Kell_txt();
        antikoerper();
        ergebnis_check();
    });
    p(6, [&] {
        SSDBGrid2->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}

void frmDiaData::Blutgruppe()
{
    Proc p("[frmDiaData] Private Sub Blutgruppe()");
    const auto well = [&](int row, const char* e) { return trim(SSDBGrid3->cell(row, QString::fromLatin1(e))); };
    p(1, [&] { bgr_ok = 0; });
    p(2, [&] {
        if (gDiaErg[1][1] != gDiaErg[4][1]) return;
        bgr = trim(gDiaErg[1][1]);
        if (bgr == QLatin1String("O")) bgr = QStringLiteral("0");
        if (!diamed_review::knownGroup(bgr)) {
            bgr.clear();
            return;
        }
        Label4->setText(bgr);
        bgr_ok = -1;
    });
    p(3, [&] { SSDBGrid3->clearSelection(); });
    p(4, [&] {
        // Reverse grouping from the test-4 card: the half of the wells the card's control number stored.
        for (int w = 0; w < 3; ++w) vlxBgrDetail1->setCellValue(w, QString());
        if (zeile_test4 < 0) return;
        const bool upper = trim(SSDBGrid3->cell(zeile_test4, QStringLiteral("knnr1"))) == QLatin1String("07");
        const char* e[] = {"e1", "e2", "e3", "e4", "e5", "e6"};
        for (int w = 0; w < 3; ++w) vlxBgrDetail1->setCellValue(w, well(zeile_test4, e[upper ? w + 3 : w]));
    });
    p(5, [&] {
        // ABO and Rh wells from the patient's test-1 card, wherever it stands in the list.
        if (zeile_test1 < 0) return;
        vlxBgrDetail2->setCellValue(0, well(zeile_test1, "e1"));
        vlxBgrDetail2->setCellValue(1, well(zeile_test1, "e2"));
        vlxBgrDetail2->setCellValue(2, well(zeile_test1, "e3"));
        vlxBgrDetail3->setCellValue(0, well(zeile_test1, "e4"));
        vlxBgrDetail3->setCellValue(1, well(zeile_test1, "e5"));
        vlxBgrDetail3->setCellValue(3, well(zeile_test1, "e6"));
    });
    p(6, [&] {
        // The group the texts name stands only where the wells do not read otherwise.
        if (bgr_ok == 0) return;
        const QString forward = trim(vlxBgrDetail2->resultText());
        const QString reverse = trim(vlxBgrDetail1->resultText());
        if ((forward.isEmpty() || forward == bgr) && (reverse.isEmpty() || reverse == bgr)) return;
        bgr.clear();
        Label4->clear();
        bgr_ok = 0;
    });
}

std::optional<QString> frmDiaData::againstWells(const QString& bloodGroup) const
{
    // The ABO and Rh wells of the test-1 card, judged as the analysis screen judges a hand reading.
    return serology::resultAgainstCells(bloodGroup, {serology::cellsOf(*vlxBgrDetail2), serology::cellsOf(*vlxBgrDetail3)});
}

void frmDiaData::rhesus()
{
    Proc p("[frmDiaData] Private Sub rhesus()");
    p(1, [&] {
        const QString& v = gDiaErg[1][2];
        // The text stands only where the card's wells read as a person's reading must: the D well
        // not otherwise ("(+)" positive), and a "+" only on a read negative control well.
        const auto wellsAgree = [&](const char* sign) { return !againstWells(QStringLiteral("  ") + QLatin1String(sign)); };
        if (v == QLatin1String("positiv") && wellsAgree("+")) {
            rh = QStringLiteral("+");
            rhformel_d_karte = QStringLiteral("D.");
            rh_ok = -1;
        } else if (v == QLatin1String("negativ") && wellsAgree("-")) {
            rh = QStringLiteral("-");
            rhformel_d_karte = QStringLiteral("dd");
            rh_ok = -1;
        } else {
            rh = QStringLiteral(" ");
            rhformel_d_karte.clear();
            rh_ok = 0;
        }
        Label5->setText(rh);
    });
}

void frmDiaData::rhesusformel()
{
    Proc p("[frmDiaData] Private Sub rhesusformel()");
    p(1, [&] {
        rhformel = trim(gDiaErg[2][1]);
        rhformel_mit_d = 0;
        rhformel_ohne_d = 0;
        const qsizetype pos = rhformel.indexOf(QLatin1Char('.')) + 1;  // 0: no point
        // A phenotype without a point cannot be split: it is treated as a short one.
        const bool splits = rhformel.size() >= 6 && pos > 0;
        const auto parts = [&] {
            rhformel_c = rhformel.left(pos - 1);
            if (trim(rhformel_c).size() < 3) rhformel_c = QLatin1Char(' ') + rhformel_c;
            rhformel_e = rhformel.mid(pos + 1);
            txtc->setText(rhformel_c);
            txte->setText(rhformel_e);
        };
        if (!trim(rhformel_d_karte).isEmpty() && splits) {
            parts();
            rhformel = rhformel.left(pos - 1) + rhformel_d_karte + rhformel.mid(pos + 1);
            rhformel_mit_d = -1;
            rhformel_d = rhformel_d_karte;
        } else if (splits) {
            parts();
            rhformel_ohne_d = -1;
        } else if (!trim(rhformel_d_karte).isEmpty()) {
            rhformel_d = rhformel_d_karte;
            txtd->setText(rhformel_d);
        }
        if (trim(rhformel).size() == 6) rhformel = QLatin1Char(' ') + rhformel;
        Label6->setText(rhformel);
    });
}

void frmDiaData::Kell_txt()
{
    Proc p("[frmDiaData] Private Sub Kell_txt()");
    p(1, [&] {
        const QString& v = gDiaErg[2][2];
        if (v == QLatin1String("positiv") || v == QLatin1String("negativ")) {
            kell = v == QLatin1String("positiv") ? QStringLiteral("+") : QStringLiteral("-");
            kelltext = v;
            kell_ok = -1;
        } else {
            kell.clear();
            kelltext.clear();
            kell_ok = 0;
            txtkell->setVisible(true);
        }
        Label8->setText(kelltext);
    });
}

void frmDiaData::antikoerper()
{
    Proc p("[frmDiaData] Private Sub antikoerper()");
    p(1, [&] {
        const QString& enzym = gDiaErg[3][1];
        const QString& coombs = gDiaErg[3][2];
        if (!enzym.isEmpty() && !coombs.isEmpty() && enzym == coombs) {
            const bool negative = coombs == QLatin1String("negativ");
            Label10->setText(negative ? QStringLiteral("negativ") : QStringLiteral("Verdacht auf AK"));
            ak = negative ? QStringLiteral("-") : QStringLiteral("+");
            ak_ok = -1;
            Label10->setVisible(true);
            txtak->setVisible(false);
        } else {
            Label10->clear();
            ak.clear();
            ak_ok = 0;
            Label10->setVisible(false);
            txtak->setVisible(true);
        }
    });
    p(2, [&] {
        if (zeile_test3 < 0) return;
        SSDBGrid3->clearSelection();
        const char* e[] = {"e1", "e2", "e3", "e4", "e5", "e6"};
        const int cells[] = {0, 1, 5, 6, 10, 11};
        for (int i = 0; i < 6; ++i)
            vlxKT_Detail1->setCellText(cells[i], trim(SSDBGrid3->cell(zeile_test3, QString::fromLatin1(e[i]))));
    });
}

void frmDiaData::ergebnis_check()
{
    Proc p("[frmDiaData] Private Sub ergebnis_check()");
    p(1, [&] { lbldo->clear(); });
    p(2, [&] {
        if (bgr_ok && rh_ok) {
            Command1->setEnabled(true);
            QString text = bgr + rh;
            if (!trim(rhformel_c).isEmpty() && !trim(rhformel_d).isEmpty() && !trim(rhformel_e).isEmpty()) {
                rhformel = rhformel_c + rhformel_d + rhformel_e;
                if (trim(rhformel).size() == 6) rhformel = QLatin1Char(' ') + rhformel;
                text += QLatin1Char(' ') + rhformel;
            }
            lbldo->setText(text);
            lbldo->setVisible(true);
        } else {
            Command1->setEnabled(false);
            lbldo->setVisible(false);
        }
        // Cards that give no group can still be closed, on the person's word, without one.
        cmdOhneBlutgruppe->setEnabled(!Command1->isEnabled() && !trim(Label1->text()).isEmpty());
    });
    p(3, [&] {
        if (Command1->isEnabled()) return;
        if (!bgr_ok && !rh_ok) {
            Text1->setVisible(true);
            Text2->setVisible(true);
            Label4->setVisible(false);
            Label5->setVisible(false);
            Text1->setFocus();
        } else if (!bgr_ok) {
            Text1->setVisible(true);
            Label4->setVisible(false);
            Text1->setFocus();
        } else {
            Text2->setVisible(true);
            Label5->setVisible(false);
            Text2->setFocus();
        }
    });
    p(4, [&] {
        if (!rhformel_mit_d) {
            txtc->setVisible(true);
            txtd->setVisible(true);
            txte->setVisible(true);
            Label6->setVisible(false);
            if (rhformel_ohne_d) {
                txtc->setEnabled(false);
                txte->setEnabled(false);
            }
        } else {
            lbldo->setText(bgr + rh + QLatin1Char(' ') + rhformel);
        }
    });
    p(5, [&] {
        if (kell_ok) lbldo->setText(lbldo->text() + QStringLiteral(" Kell ") + kell);
    });
    p(6, [&] {
        if (ak_ok) lbldo->setText(lbldo->text() + QStringLiteral(" AK ") + ak);
    });
}
