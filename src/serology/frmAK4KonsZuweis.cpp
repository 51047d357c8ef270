// The antigen-typing assignment screen: controls, loading and closing, the request list, opening a
// request with its patient page, the withdrawal and the closing page.
#include "serology/frmAK4KonsZuweis.h"
#include "core/ScreenRegistry.h"

#include "controls/CaptionBeside.h"
#include "controls/DataGrid.h"
#include "controls/FocusLeave.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module6_summaries.h"
#include "data/Module8_checks.h"
#include "data/Requests.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace hemora;

namespace {

const QString kAgCaption = QStringLiteral("Konservenzuweisung zur Antigenbestimmung bei Blutprodukten");

template <class T>
T* agNamed(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton* agButton(const QString& caption, const char* name, QWidget* parent, bool green = false)
{
    auto* b = agNamed(new QPushButton(caption, parent), name);
    if (green) hemora::screens::greenButton(b);
    return b;
}

GridColumn agColumn(const char* name, const char* caption, int twips, bool visible = true)
{
    GridColumn c;
    c.name = QString::fromLatin1(name);
    c.caption = QString::fromLatin1(caption);
    c.widthTwips = twips;
    c.visible = visible;
    return c;
}

void agColour(QWidget* w, const char* c)
{
    w->setStyleSheet(QStringLiteral("QGroupBox#%1, QFrame#%1 { background-color: %2; }").arg(w->objectName(), QString::fromLatin1(c)));
}

struct AgExtraRow {
    const char* patient;
    QStringList always, patNeg;
};

const std::vector<AgExtraRow>& agAboOnly()
{
    static const std::vector<AgExtraRow> t = {
        {"0 ", {QStringLiteral("A "), QStringLiteral("B "), QStringLiteral("AB")}, {}},
        {"A ", {QStringLiteral("AB")}, {}},
        {"B ", {QStringLiteral("AB")}, {}},
    };
    return t;
}

const std::vector<AgExtraRow>& agRedCells()
{
    static const std::vector<AgExtraRow> t = {
        {"0 -", {}, {QStringLiteral("0 +")}},
        {"0 +", {QStringLiteral("0 -")}, {}},
        {"A -", {QStringLiteral("0 -")}, {QStringLiteral("A +"), QStringLiteral("0 +")}},
        {"A +", {QStringLiteral("0 -"), QStringLiteral("A -"), QStringLiteral("0 +")}, {}},
        {"B -", {QStringLiteral("0 -")}, {QStringLiteral("B +"), QStringLiteral("0 +")}},
        {"B +", {QStringLiteral("0 -"), QStringLiteral("B -"), QStringLiteral("0 +")}, {}},
        {"AB-", {QStringLiteral("0 -"), QStringLiteral("A -"), QStringLiteral("B -")},
         {QStringLiteral("AB+"), QStringLiteral("0 +"), QStringLiteral("A +"), QStringLiteral("B +")}},
        {"AB+",
         {QStringLiteral("0 -"), QStringLiteral("A +"), QStringLiteral("B +"), QStringLiteral("0 +"), QStringLiteral("A -"),
          QStringLiteral("B -"), QStringLiteral("AB-")},
         {}},
    };
    return t;
}

const std::vector<AgExtraRow>& agPlatelets()
{
    auto row = [](const char* pat, std::initializer_list<const char*> groups) {
        AgExtraRow r{pat, {}, {}};
        for (const char* g : groups) r.always << QString::fromLatin1(g);
        return r;
    };
    static const std::vector<AgExtraRow> t = {
        row("0 -", {"0 +", "A -", "B -", "A +", "B +", "AB+", "AB-"}),
        row("0 +", {"0 -", "A -", "B -", "A +", "B +", "AB+", "AB-"}),
        row("A -", {"0 -", "A +", "B -", "0 +", "B +", "AB+", "AB-"}),
        row("A +", {"0 -", "A -", "B -", "0 +", "B +", "AB+", "AB-"}),
        row("B -", {"0 -", "A +", "B +", "0 +", "A -", "AB+", "AB-"}),
        row("B +", {"0 -", "A +", "B -", "0 +", "A -", "AB+", "AB-"}),
        row("AB-", {"0 -", "A +", "B +", "0 +", "A -", "B -", "AB+"}),
        row("AB+", {"0 -", "A +", "B +", "0 +", "A -", "B -", "AB-"}),
    };
    return t;
}

}  // namespace

QStringList ak4konsExtraGroups(const QString& patBgr, short bgrLen, short thrombo, bool patNegBlutPos)
{
    const std::vector<AgExtraRow>* table = nullptr;
    int n = 3;
    if (bgrLen == 2 && thrombo == 0) {
        table = &agAboOnly();
        n = 2;
    } else if (thrombo == 0) {
        table = &agRedCells();
    } else if (thrombo == 1) {
        table = &agPlatelets();
    }
    if (!table || patBgr.size() < n) return {};
    const QString lead = patBgr.left(n);
    for (const AgExtraRow& r : *table) {
        if (lead != QLatin1String(r.patient)) continue;
        QStringList out = r.always;
        if (patNegBlutPos) out << r.patNeg;
        return out;
    }
    return {};
}

bool ak4konsKellWarnung(const QString& geschlecht, const QString& gdat, int currentYear)
{
    const bool woman = vb::trim(geschlecht).isEmpty() || geschlecht == QLatin1String("W") || geschlecht == QLatin1String("-");
    if (!woman) return false;
    bool ok = false;
    const int year = vb::trim(gdat.right(4)).toInt(&ok);
    return currentYear - (ok ? year : 0) < 50;
}

frmAK4KonsZuweis::frmAK4KonsZuweis(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAK4KonsZuweis"));
    setWindowTitle(kAgCaption);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    buildControls();
    Form_Load();
}

frmAK4KonsZuweis::~frmAK4KonsZuweis() = default;

QList<QCheckBox*> frmAK4KonsZuweis::boxes() const { return {Check2, Check3, Check4, Check5, Check6, Check7, Check8}; }

void frmAK4KonsZuweis::buildControls()
{
    // The request list.
    Frame1 = agNamed(new QFrame(this), "Frame1");
    SSDBGrid1 = new DataGrid(QStringLiteral("SSDBGrid1"), Frame1);
    SSDBGrid1->setCaption(QStringLiteral("Offene Anforderungen"));
    SSDBGrid1->setColumns({agColumn("PNR", "PNR", 2000), agColumn("AUFNAHME", "AUF- NAHME", 1300), agColumn("NAME", "NAME", 3000),
                           agColumn("VORNAME", "VORNAME", 2600), agColumn("GDAT", "GEB.DAT", 1600), agColumn("GESCHLECHT", "M/W", 700),
                           agColumn("BGR", "PATIENTEN-BGR", 1800), agColumn("BART", "BLUT- PRODUKT", 1300),
                           agColumn("K_REST", "Analysen Anf.", 1400), agColumn("KANZ", "ANZAHL Konserven", 1600)});
    SSDBGrid1->addGroup(QStringLiteral("PATIENTENDATEN"), 0, 6);
    SSDBGrid1->addGroup(QStringLiteral("BLUTPRODUKTINFO"), 7, 9);
    Command2 = agButton(QStringLiteral("&Konservenzuweisung"), "Command2", Frame1, true);
    Command8 = agButton(QStringLiteral("Anforderung Rücknahme"), "Command8", Frame1);
    auto* l1 = new QVBoxLayout(Frame1);
    l1->addWidget(SSDBGrid1, 1);
    auto* b1 = new QHBoxLayout;
    b1->addWidget(Command8);
    b1->addStretch();
    b1->addWidget(Command2);
    l1->addLayout(b1);

    // The patient page.
    Frame2 = agNamed(new QFrame(this), "Frame2");
    Frame3 = agNamed(new QGroupBox(QStringLiteral("Patientendaten"), Frame2), "Frame3");
    agColour(Frame3, "#ffff80");
    Label1 = agNamed(new QLabel(Frame3), "Label1");
    Label2 = agNamed(new QLabel(Frame3), "Label2");
    Label6 = agNamed(new QLabel(Frame3), "Label6");
    Label7 = agNamed(new QLabel(Frame3), "Label7");
    Label8 = agNamed(new QLabel(Frame3), "Label8");
    Label9 = agNamed(new QLabel(Frame3), "Label9");
    Label15 = agNamed(new QLabel(Frame3), "Label15");
    LBgr = agNamed(new QLabel(Frame3), "LBgr");
    LAK = agNamed(new QLabel(Frame3), "LAK");
    for (QLabel* l : {LBgr, LAK}) l->setStyleSheet(QStringLiteral("color: red;"));
    auto* h = new QGridLayout(Frame3);
    h->addWidget(new QLabel(QStringLiteral("PNr.:"), Frame3), 0, 0);
    h->addWidget(Label6, 0, 1);
    h->addWidget(new QLabel(QStringLiteral("Aufnahme:"), Frame3), 0, 2);
    h->addWidget(Label7, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("GebDat.:"), Frame3), 0, 4);
    h->addWidget(Label8, 0, 5);
    h->addWidget(agNamed(new QLabel(QStringLiteral("Kons. Rest:"), Frame3), "Label10"), 0, 6);
    h->addWidget(Label9, 0, 7);
    h->addWidget(Label1, 1, 0, 1, 2);
    h->addWidget(Label2, 1, 2, 1, 2);
    h->addWidget(new QLabel(QStringLiteral("Patientenblutgruppe:"), Frame3), 1, 4);
    h->addWidget(LBgr, 1, 5, 1, 3);
    h->addWidget(LAK, 2, 0, 1, 6);
    h->addWidget(Label15, 2, 6, 1, 2);

    SSDBGrid3 = new DataGrid(QStringLiteral("SSDBGrid3"), Frame2);
    SSDBGrid3->setCaption(QStringLiteral("Verfügbare Konserven"));
    SSDBGrid3->setColumns({agColumn("KNR", "KNR", 2200), agColumn("BART", "BART", 1000), agColumn("BGR", "BGR", 1200),
                           agColumn("ABLDAT", "ABLDAT", 1400), agColumn("ANMERKUNG", "ANMERKUNG", 2600)});
    SSDBGrid3->setMultiSelect(true);
    SSDBGrid2 = new DataGrid(QStringLiteral("SSDBGrid2"), Frame2);
    SSDBGrid2->setCaption(QStringLiteral("Zugewiesene Konserven "));
    SSDBGrid2->setColumns({agColumn("KNR", "KNR", 2200), agColumn("BART", "BART", 1000), agColumn("STAT", "STAT", 800),
                           agColumn("ABLDAT", "ABLDAT", 1400), agColumn("KONSBGR", "BGR", 1000), agColumn("PNR", "PNR", 1500),
                           agColumn("AUFNAHME", "AUFNAHME", 1300)});
    SSDBGrid2->setMultiSelect(true);

    txt_knr = agNamed(new QLineEdit(Frame2), "txt_knr");
    txt_knr->installEventFilter(this);
    Command4 = agButton(QStringLiteral("Konserve &zuteilen ->"), "Command4", Frame2);
    Command5 = agButton(QStringLiteral("<- Konserve freigeben"), "Command5", Frame2);
    Command4->setEnabled(false);
    Command5->setEnabled(false);
    Frame4 = agNamed(new QGroupBox(QStringLiteral("Konservenzahl"), Frame2), "Frame4");
    agColour(Frame4, "#80ffff");
    Label13 = agNamed(new QLabel(Frame4), "Label13");
    Command6 = agButton(QStringLiteral("+1"), "Command6", Frame4);
    Command7 = agButton(QStringLiteral("-1"), "Command7", Frame4);
    Command6->hide();
    Command7->hide();
    auto* f4 = new QHBoxLayout(Frame4);
    f4->addWidget(Label13);
    f4->addWidget(Command6);
    f4->addWidget(Command7);

    Frame5 = agNamed(new QGroupBox(QStringLiteral("Zusätzliche Konserven"), Frame2), "Frame5");
    agColour(Frame5, "#80ffff");
    auto* f5 = new QGridLayout(Frame5);
    const char* names[] = {"Check2", "Check3", "Check4", "Check5", "Check6", "Check7", "Check8"};
    QCheckBox* made[7];
    for (int i = 0; i < 7; ++i) {
        made[i] = agNamed(new QCheckBox(Frame5), names[i]);
        made[i]->setEnabled(false);
        made[i]->hide();
        f5->addWidget(made[i], i < 4 ? i : i - 4, i < 4 ? 0 : 1);
    }
    Check2 = made[0], Check3 = made[1], Check4 = made[2], Check5 = made[3], Check6 = made[4], Check7 = made[5], Check8 = made[6];
    Frm_NBN = agNamed(new QGroupBox(QStringLiteral("ACHTUNG!"), Frame2), "Frm_NBN");
    Frm_NBN->setStyleSheet(QStringLiteral("QGroupBox#Frm_NBN { background-color: red; color: yellow; } QLabel { color: yellow; }"));
    auto* fn = new QVBoxLayout(Frm_NBN);
    fn->addWidget(new QLabel(QStringLiteral("Die Blutgruppe und/oder der Rhesusfaktor des Patienten ist nicht bestimmbar!"), Frm_NBN));
    fn->addWidget(new QLabel(QStringLiteral("Die Konservenzuordnung liegt in der Verantwortung des Anwenders!"), Frm_NBN));
    Frm_NBN->hide();
    Command3 = agButton(QStringLiteral("&Weiter"), "Command3", Frame2, true);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(txt_knr);
    middle->addWidget(Command4);
    middle->addWidget(Command5);
    middle->addWidget(Frame4);
    middle->addStretch();
    auto* g2 = new QGridLayout(Frame2);
    g2->addWidget(Frame3, 0, 0, 1, 3);
    g2->addWidget(SSDBGrid3, 1, 0);
    g2->addLayout(middle, 1, 1);
    g2->addWidget(SSDBGrid2, 1, 2);
    g2->addWidget(Frame5, 2, 0);
    g2->addWidget(Frm_NBN, 2, 0);
    g2->addWidget(Command3, 2, 2, Qt::AlignRight | Qt::AlignBottom);
    g2->setRowStretch(1, 1);
    g2->setColumnStretch(0, 1);
    g2->setColumnStretch(2, 1);
    Frame2->hide();

    // The closing page: its boxes and text are read by nothing.
    Picture12 = agNamed(new QFrame(this), "Picture12");
    agColour(Picture12, "#80ffff");
    auto* g3 = new QGridLayout(Picture12);
    for (int k = 0; k < 6; ++k) {
        LBeftext[k] = new QLabel(Picture12);
        LBeftext[k]->setObjectName(QStringLiteral("LBeftext_%1").arg(k));
        g3->addWidget(LBeftext[k], k, 1);
    }
    Check11 = agNamed(new QCheckBox(Picture12), "Check11");
    Check10 = agNamed(new QCheckBox(Picture12), "Check10");
    Check9 = agNamed(new QCheckBox(Picture12), "Check9");
    g3->addWidget(Check11, 0, 0);
    g3->addWidget(Check10, 2, 0);
    g3->addWidget(Check9, 4, 0);
    captionBeside(Check11, {LBeftext[0], LBeftext[1]});
    captionBeside(Check10, {LBeftext[2], LBeftext[3]});
    captionBeside(Check9, {LBeftext[4], LBeftext[5]});
    g3->setColumnStretch(1, 1);
    Text1 = agNamed(new QPlainTextEdit(Picture12), "Text1");
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g3->addWidget(Text1, 6, 0, 1, 2);
    Command1 = agButton(QStringLiteral("&Weiter"), "Command1", Picture12, true);
    g3->addWidget(Command1, 7, 1, Qt::AlignRight);
    Picture12->hide();

    auto* top = new QGridLayout(this);
    top->addWidget(Frame1, 0, 0);
    top->addWidget(Frame2, 0, 0);
    top->addWidget(Picture12, 0, 0);
    resize(1180, 640);

    auto on = [](const char* proc, std::function<void()> body) {
        return [proc, body = std::move(body)] { guarded("frmAK4KonsZuweis", proc, body); };
    };
    connect(SSDBGrid1, &DataGrid::doubleClicked, this, on("ssdbgrid1_dblclick", [this] { ssdbgrid1_dblclick(); }));
    connect(Command2, &QPushButton::clicked, this, on("Command2_Click", [this] { ssdbgrid1_dblclick(); }));
    connect(Command8, &QPushButton::clicked, this, on("Command8_Click", [this] { Command8_Click(); }));
    connect(Command1, &QPushButton::clicked, this, on("Command1_Click", [this] { Command1_Click(); }));
    connect(Command3, &QPushButton::clicked, this, on("Command3_Click", [this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, on("Command4_Click", [this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, on("Command5_Click", [this] { Command5_Click(); }));
    connect(SSDBGrid3, &DataGrid::clicked, this, on("ssdbgrid3_Click", [this] { ssdbgrid3_Click(); }));
    connect(SSDBGrid2, &DataGrid::clicked, this, on("SSDBGRID2_Click", [this] { SSDBGRID2_Click(); }));
    for (DataGrid* g : {SSDBGrid1, SSDBGrid2, SSDBGrid3})
        connect(g, &DataGrid::headClicked, this, [this, g](int) { guarded("frmAK4KonsZuweis", "HeadClick", [&] { HeadClick(g); }); });
    // A tick changed by code searches again too.
    for (QCheckBox* b : boxes()) connect(b, &QCheckBox::toggled, this, on("Check2_Click", [this] { Check2_Click(); }));
}

void frmAK4KonsZuweis::Form_Load()
{
    Proc p("[frmAK4KonsZuweis] Private Sub Form_Load()");
    p(1, [&] { move(0, 0); });
    p(2, [&] { dbZuweis = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(3, [&] { requery_list(); });
    p(4, [&] {
        for (int k = 0; k < 6; ++k) LBeftext[k]->setText(settings::text(QStringLiteral("KR_BEFUND_TEXT_%1").arg(k + 1)));
        hideWithoutCaption(Check11, {LBeftext[0], LBeftext[1]});
        hideWithoutCaption(Check10, {LBeftext[2], LBeftext[3]});
        hideWithoutCaption(Check9, {LBeftext[4], LBeftext[5]});
    });
    p(5, [&] {
        Picture12->hide();
        Frame2->hide();
        Frame1->show();
    });
}

void frmAK4KonsZuweis::closeEvent(QCloseEvent* event)
{
    if (unloaded_ || Form_Unload()) QWidget::closeEvent(event);
    else event->ignore();
}

bool frmAK4KonsZuweis::Form_Unload()
{
    Proc p("[frmAK4KonsZuweis] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    if (!Frame2->isHidden()) {
        p(1, [&] { Command3_Click(); });
        return false;
    }
    if (dbZuweis.isSet()) dbZuweis.close();
    unloaded_ = true;
    return true;
}

void frmAK4KonsZuweis::closeScreen()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

void frmAK4KonsZuweis::requery_list()
{
    Proc p("[frmAK4KonsZuweis] Private Sub requery_list()");
    db::Recordset rs;
    p(1, [&] {
        rs = dbZuweis.query(QStringLiteral(
            "SELECT p.pnr, p.aufnahme, s.name, s.vorname, s.gdat, s.geschlecht, s.bgr, p.bart, p.k_rest, p.kanz "
            "FROM patkr_a p, patstamm s, blutart b WHERE s.pnr = p.pnr AND b.blutart = p.bart AND b.eigenblut = 0 "
            "AND (p.k_rest = -9999 OR p.k_rest > 0) AND p.aktiv = -2 AND s.aktiv = -1 AND b.aktiv = -1"));
    });
    p(2, [&] {
        SSDBGrid1->removeAll();
        for (const auto& r : rs.rows()) {
            QStringList cells;
            for (const QVariant& v : r) cells << (v.isNull() ? QString() : v.toString());
            SSDBGrid1->addRow(cells);
        }
    });
}

void frmAK4KonsZuweis::ssdbgrid1_dblclick()
{
    Proc p("[frmAK4KonsZuweis] Private Sub ssdbgrid1_dblclick()");
    if (SSDBGrid1->rowCount() == 0) return;
    const int row = SSDBGrid1->currentRow() < 0 ? 0 : SSDBGrid1->currentRow();
    p(1, [&] {
        auto c = [&](const char* key) { return SSDBGrid1->cell(row, QString::fromLatin1(key)); };
        sPnr = c("PNR");
        sAufnahme = c("AUFNAHME");
        sGdat = c("GDAT");
        sName = c("NAME");
        sVorname = c("VORNAME");
        iKanz = static_cast<short>(lookups::leadingNumber(c("KANZ")));
        const QString rest = vb::trim(c("K_REST"));
        iKRest = static_cast<short>(rest.startsWith(QLatin1Char('-')) ? -lookups::leadingNumber(rest.mid(1)) : lookups::leadingNumber(rest));
        sBgr = c("BGR");
        sBart = vb::trim(c("BART"));
        sGeschlecht = c("GESCHLECHT");
    });
    p(2, [&] { bKellWarnung = ak4konsKellWarnung(sGeschlecht, sGdat, clock::now().date().year()); });
    // The header relies on the product data that the search reads.
    p(3, [&] { filldata2(); });
    p(4, [&] { set_page2(); });
    p(5, [&] { Label13->setText(QString::number(iKanz)); });
    p(6, [&] { requery_assigned(); });
    p(7, [&] {
        Frame1->hide();
        Picture12->hide();
        Frame2->show();
        txt_knr->setFocus();
    });
}

void frmAK4KonsZuweis::requery_assigned()
{
    Proc p("[frmAK4KonsZuweis] Private Sub requery_assigned()");
    db::Recordset rs;
    p(1, [&] {
        rs = dbZuweis.query(QStringLiteral("SELECT KNR, BART, STAT, ABLDAT, KONSBGR, PNR, AUFNAHME FROM ak4kons "
                                           "WHERE pnr = ? AND aufnahme = ? AND stat = 'ANA' AND aktiv = -1 ORDER BY abldat"),
                            {sPnr, sAufnahme});
    });
    p(2, [&] {
        SSDBGrid2->removeAll();
        for (const auto& r : rs.rows()) {
            QStringList cells;
            for (const QVariant& v : r) cells << (v.isNull() ? QString() : v.toString());
            SSDBGrid2->addRow(cells);
        }
    });
}

void frmAK4KonsZuweis::Command8_Click()
{
    Proc p("[frmAK4KonsZuweis] Private Sub Command8_Click()");
    if (SSDBGrid1->rowCount() == 0) return;
    const int row = SSDBGrid1->currentRow() < 0 ? 0 : SSDBGrid1->currentRow();
    QString pnr, auf;
    p(1, [&] {
        pnr = SSDBGrid1->cell(row, QStringLiteral("PNR"));
        auf = SSDBGrid1->cell(row, QStringLiteral("AUFNAHME"));
    });
    // The units and the request are withdrawn together or not at all.
    p(2, [&] {
        dbZuweis.transaction([&] {
            Module2::DBExecute(QStringLiteral("UPDATE ak4kons SET stat = '', aktiv = 0 WHERE pnr = ? AND aufnahme = ?"), dbZuweis,
                               {pnr, auf});
            // The admission's requests come back whole: each its own row's count grant.
            const db::Recordset own =
                dbZuweis.query(QStringLiteral("SELECT BART FROM patkr_a WHERE pnr = ? AND aufnahme = ?") + dbZuweis.forUpdate(), {pnr, auf});
            for (const auto& r : own.rows()) requests::grantOwnRow(dbZuweis, pnr, auf, vb::trim(r.at(0).toString()));
            Module2::DBExecute(QStringLiteral("UPDATE patkr_a SET aktiv = -1 WHERE pnr = ? AND aufnahme = ?"), dbZuweis, {pnr, auf});
        });
    });
    p(3, [&] { requery_list(); });
}

void frmAK4KonsZuweis::Command1_Click()
{
    Proc p("[frmAK4KonsZuweis] Private Sub Command1_Click()");
    p(1, [&] { requery_list(); });
    p(2, [&] {
        Picture12->hide();
        Frame2->hide();
        Frame1->show();
    });
}

void frmAK4KonsZuweis::set_page2()
{
    Proc p("[frmAK4KonsZuweis] Private Sub set_page2()");
    short found = 0;
    p(1, [&] { LAK->clear(); });
    p(2, [&] {
        Label6->setText(sPnr);
        Label7->setText(sAufnahme);
        Label8->setText(Module8::ChangeDat2DDMMYYYY(sGdat));
        Label1->setText(sName);
        Label2->setText(sVorname);
        Label9->setText(QString::number(iKRest));
        Label15->clear();
        LBgr->setText(sBgr);
    });
    p(4, [&] {
        QString line;
        if (settings::integer("BEFUND_LINDGAU") == 1) {
            QString status, fallback;
            const short ask = settings::integer("LDGA_READLDGAAKSTATUS4KONSZU") == 1 ? -1 : 0;
            service(lookupServices().AKStatus4Patient, "AKStatus4Patient")(sPnr, status, fallback, QString(), ask, dbZuweis);
            line = vb::rtrim(status).isEmpty() ? fallback : status;
            found = -1;
        } else {
            Module6::get_ak_befund(line, found, sPnr, 1, dbZuweis);
        }
        LAK->setText(line);
    });
    p(5, [&] {
        if (found != 0) return;
        const db::Recordset rs =
            dbZuweis.query(QStringLiteral("SELECT wannein, erg FROM ak_scree WHERE pnr = ? AND aktiv = -1 ORDER BY wannein"), {sPnr});
        if (rs.isEOF()) return;
        db::Recordset last = rs;
        last.MoveLast();
        if (last.isNull(QStringLiteral("wannein"))) return;
        const QString stamp = vb::trim(last.text(QStringLiteral("wannein")));
        LAK->setText(QStringLiteral("Letzter AK-ST: ") + vb::rtrim(last.text(QStringLiteral("erg"))) + QStringLiteral(" vom ") +
                     Module8::ChangeDat2DDMMYYYY(stamp.left(10)) + QLatin1Char(' ') + stamp.right(8));
    });
    p(6, [&] {
        const db::Recordset rs = dbZuweis.query(
            QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {sPnr, sAufnahme});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("kisnr"))) Label15->setText(rs.text(QStringLiteral("kisnr")));
    });
    p(7, [&] {
        for (QCheckBox* b : boxes()) b->setEnabled(false);
        for (QCheckBox* b : boxes()) b->hide();
        for (QCheckBox* b : boxes()) b->setChecked(false);  // each clearing searches again
    });
    p(8, [&] {
        const QStringList groups =
            ak4konsExtraGroups(LBgr->text(), iBgrLen, iThrombo, settings::integer("PATNEG_BLUTPOS") == 1);
        const QList<QCheckBox*> b = boxes();
        for (int i = 0; i < groups.size() && i < b.size(); ++i) {
            b[i]->setEnabled(true);
            b[i]->show();
            b[i]->setText(groups[i]);
        }
    });
}

void frmAK4KonsZuweis::Check2_Click()
{
    Module2::SetHourglass(this);
    filldata2();
    Module2::ResetHourglass(this);
}

void frmAK4KonsZuweis::HeadClick(DataGrid* grid)
{
    if (platform::MsgBox(QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"), platform::vbYesNo) != platform::vbYes)
        return;
    grid->printRows(grid == SSDBGrid1);
}

bool frmAK4KonsZuweis::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_knr) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                guarded("frmAK4KonsZuweis", "txt_knr_KeyPress", [this] { txt_knr_LostFocus(); });
        } else if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
            guarded("frmAK4KonsZuweis", "txt_knr_LostFocus", [this] { txt_knr_LostFocus(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}
