// frmAntikUnt: the window and its two faces, loading with the blood-group analysis's hand-over,
// the work list, the requests (opening, dispatch date, new investigation, withdrawal, archive
// display), cancelling and closing.
#include "serology/frmAntikUnt.h"

#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/IGoodsInScreen.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "patients/frmPatListnew.h"
#include "platform/Platform.h"
#include "serology/ReactionEntry.h"
#include "core/UnitOfWork.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

const QString kAntikUntCaption = QStringLiteral("Antikörperbestimmung");
const char* const kAntikUntTag = "Tag";

// The grid's columns by position.
enum AntikUntGridCol { cAkPnr, cAkAufnahme, cAkName, cAkVorname, cAkGebdat, cAkBgr, cAkSex, cAkVersand };

}  // namespace

const QString frmAntikUnt::kKaelteagglutinine = QStringLiteral("Kälteagglutinine");

frmAntikUnt::frmAntikUnt(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAntikUnt"));
    setWindowTitle(kAntikUntCaption);
    resize(1260, 940);
    auto* outer = new QVBoxLayout(this);
    Frame2 = buildListFace();
    outer->addWidget(Frame2);
    Frame1 = buildEntryFace();
    outer->addWidget(Frame1);
    Frame1->setVisible(false);
    // Room for the entry face while the list is shown, so opening a request never squeezes it.
    const QMargins m = outer->contentsMargins();
    setMinimumSize(Frame1->minimumSizeHint().grownBy(m).expandedTo(Frame2->minimumSizeHint().grownBy(m)));

    // Fills and resets from code raise no grid event; a click, a double click and a taken edit do.
    connect(SSDBGrid1, &DataGrid::clicked, this, [this] { ssdbgrid1_Click(); });
    connect(SSDBGrid1, &DataGrid::doubleClicked, this, [this] { ssdbgrid1_dblclick(); });
    connect(SSDBGrid1, &DataGrid::cellUpdated, this, [this](int column) { SSDBGrid1_AfterColUpdate(column); });
    connect(SSDBGrid1, &DataGrid::rowUpdated, this, [this] { SSDBGrid1_AfterUpdate(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(pbKorvadoc, &QPushButton::clicked, this, [this] { pbKorvadoc_Click(); });
    connect(CAbbrechen, &QPushButton::clicked, this, [this] { CAbbrechen_Click(); });
    connect(CWeiter, &QPushButton::clicked, this, [this] { CWeiter_Click(); });

    // Setting a box or the scroll bar from code runs its handler as the user's input does.
    for (int i = 0; i < kBoxes; ++i) connect(CAKErg[i], &QCheckBox::toggled, this, [this, i] { CAKErg_Click(i); });
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    for (int i = 0; i < kAntigens; ++i) {
        connect(TextANTIGEN[i], &serology::ClickEntryBox::clicked, this, [this, i] { TextANTIGEN_Click(i); });
        connect(TextANTIGEN[i], &serology::ClickEntryBox::keyPressed, this, [this, i](int& key) { TextANTIGEN_KeyPress(i, key); });
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Text3, Txt_Anderer, Text1, Text2}) w->installEventFilter(this);
    Text1->viewport()->installEventFilter(this);
    Text2->viewport()->installEventFilter(this);
}

frmAntikUnt::~frmAntikUnt() = default;

QWidget* frmAntikUnt::buildListFace()
{
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Frame2"));
    auto* layout = new QVBoxLayout(frame);
    SSDBGrid1 = new DataGrid(QStringLiteral("SSDBGrid1"), frame);
    SSDBGrid1->setCaption(QStringLiteral("Untersuchungsanforderungen"));
    SSDBGrid1->setMultiSelect(true);
    const auto column = [](const char* caption, int twips, bool visible = true, bool editable = false) {
        GridColumn c;
        c.name = QString::fromLatin1(caption);
        c.caption = c.name;
        c.widthTwips = twips;
        c.visible = visible;
        c.editable = editable;
        return c;
    };
    // Only the dispatch date is typed into the list.
    SSDBGrid1->setColumns({column("PNR", 1400), column("AUFNAHME", 1100), column("NAME", 2800), column("VORNAME", 2400),
                           column("GEBURTSDATUM", 1600), column("BLUTGRUPPE", 2000), column("M/W", 700),
                           column("VERSANDDATUM", 1800, false, true)});
    layout->addWidget(SSDBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    Command2 = serology::namedButton(frame, "Command2", QStringLiteral("&Untersuchungsergebnis erfassen"));
    Command3 = serology::namedButton(frame, "Command3", QStringLiteral("&Neue Antikörperuntersuchung"));
    Command4 = serology::namedButton(frame, "Command4", QStringLiteral("Untersuchungsanforderung löschen"));
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch(1);
    buttons->addWidget(Command4);
    layout->addLayout(buttons);
    return frame;
}

QWidget* frmAntikUnt::buildEntryFace()
{
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* entry = new QVBoxLayout(frame);
    entry->setContentsMargins(0, 0, 0, 0);

    auto* patient = new QGridLayout;
    Label1 = serology::namedLabel(frame, QStringLiteral("Label1"), QString(), true);
    Label4 = serology::namedLabel(frame, QStringLiteral("Label4"), QString(), true);
    Label2 = serology::namedLabel(frame, QStringLiteral("Label2"), QString(), true);
    QFont big = Label2->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    Label2->setFont(big);
    Label3 = serology::namedLabel(frame, QStringLiteral("Label3"), QString(), true);
    Label3->setFont(big);
    Label5 = serology::namedLabel(frame, QStringLiteral("Label5"), QString(), true);
    Label6 = serology::namedLabel(frame, QStringLiteral("Label6"), QString(), true);
    Label7 = serology::namedLabel(frame, QStringLiteral("Label7"), QString(), true);
    patient->addWidget(serology::namedLabel(frame, QStringLiteral("LPNr"), QStringLiteral("PNr.:")), 0, 0);
    patient->addWidget(Label1, 0, 1);
    patient->addWidget(serology::namedLabel(frame, QStringLiteral("LAufnahme"), QStringLiteral("Aufnahme:")), 0, 2);
    patient->addWidget(Label4, 0, 3);
    patient->addWidget(Label2, 0, 4);
    patient->addWidget(Label3, 0, 5);
    patient->addWidget(serology::namedLabel(frame, QStringLiteral("LGebDat"), QStringLiteral("Geb.Dat.:")), 1, 0);
    patient->addWidget(Label5, 1, 1);
    patient->addWidget(serology::namedLabel(frame, QStringLiteral("LGeschlecht"), QStringLiteral("Geschlecht:")), 1, 2);
    patient->addWidget(Label6, 1, 3);
    patient->addWidget(serology::namedLabel(frame, QStringLiteral("LBlutgruppe"), QStringLiteral("Blutgruppe:")), 1, 4);
    patient->addWidget(Label7, 1, 5);
    patient->setColumnStretch(5, 1);
    entry->addLayout(patient);

    FAKErgebnis = buildResultFrame();
    entry->addWidget(FAKErgebnis);

    auto* texts = new QGridLayout;
    TAKErg = new QPlainTextEdit(frame);
    TAKErg->setObjectName(QStringLiteral("TAKErg"));
    // The finding text is built from the entries only; typing into it would part it from them.
    TAKErg->setReadOnly(true);
    TAKErg->setFixedHeight(58);
    Text1 = new serology::LimitedTextEdit(QStringLiteral("Text1"), frame);
    Text2 = new serology::LimitedTextEdit(QStringLiteral("Text2"), frame);
    for (QPlainTextEdit* t : {static_cast<QPlainTextEdit*>(Text1), static_cast<QPlainTextEdit*>(Text2)}) t->setFixedHeight(58);
    texts->addWidget(serology::namedLabel(frame, QStringLiteral("LBefund"), QStringLiteral("Befund:")), 0, 0, Qt::AlignTop);
    texts->addWidget(TAKErg, 0, 1);
    texts->addWidget(serology::namedLabel(frame, QStringLiteral("Label8"), QStringLiteral("Anmerkungen:")), 1, 0, Qt::AlignTop);
    texts->addWidget(Text1, 1, 1);
    texts->addWidget(serology::namedLabel(frame, QStringLiteral("Label9"), QStringLiteral("Interne Anmerkungen:")), 2, 0, Qt::AlignTop);
    texts->addWidget(Text2, 2, 1);
    entry->addLayout(texts);

    auto* media = new QHBoxLayout;
    const QString hint = QStringLiteral(
        "Sobald Sie eines der Medien selektieren, wird dieses auch der Verrechnung bekanntgegen. Auch bei EXTERNEN BEFUND!");
    const char* captions[3] = {"LISS", "ENZYM", "PAPAIN"};
    const char* tags[3] = {"AKI/L", "AKI/E", "AKI/P"};
    for (int i = 0; i < 3; ++i) {
        Chk_Medium[i] = new QCheckBox(QString::fromLatin1(captions[i]), frame);
        Chk_Medium[i]->setObjectName(QStringLiteral("Chk_Medium_%1").arg(i));
        Chk_Medium[i]->setProperty(kAntikUntTag, QString::fromLatin1(tags[i]));
        Chk_Medium[i]->setToolTip(hint);
        media->addWidget(Chk_Medium[i]);
    }
    media->addSpacing(24);
    Check2 = new QCheckBox(QStringLiteral("Externer Befund"), frame);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setProperty(kAntikUntTag, QStringLiteral("EXTAKI"));
    media->addWidget(Check2);
    media->addSpacing(24);
    Label15 = serology::namedLabel(frame, QStringLiteral("Label15"), QStringLiteral("Anzahl der Medien"));
    HScroll1 = new QScrollBar(Qt::Horizontal, frame);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setRange(0, 9);
    HScroll1->setValue(1);
    HScroll1->setFixedWidth(140);
    Label16 = serology::namedLabel(frame, QStringLiteral("Label16"), QStringLiteral("1"), true);
    Label16->setMinimumWidth(20);
    media->addWidget(Label15);
    media->addWidget(HScroll1);
    media->addWidget(Label16);
    Label15->setVisible(false);
    HScroll1->setVisible(false);
    HScroll1->setEnabled(false);
    Label16->setVisible(false);
    media->addStretch(1);
    entry->addLayout(media);

    auto* buttons = new QHBoxLayout;
    CAbbrechen = serology::namedButton(frame, "CAbbrechen", QStringLiteral("Ab&brechen / Storno"));
    pbKorvadoc = serology::namedButton(frame, "pbKorvadoc", QStringLiteral("Anzeige Korvadoc Daten"));
    CWeiter = serology::namedButton(frame, "CWeiter", QStringLiteral("&Weiter"));
    hemora::screens::greenButton(CWeiter);
    buttons->addWidget(CAbbrechen);
    buttons->addStretch(1);
    buttons->addWidget(pbKorvadoc);
    buttons->addWidget(CWeiter);
    entry->addLayout(buttons);
    entry->addStretch(1);
    return frame;
}

// The specificities by blood-group system, each with the patient's antigen box beside it, and the
// further findings, the titre, the cold agglutinins and the other antibodies.
QGroupBox* frmAntikUnt::buildResultFrame()
{
    static const char* const captions[kBoxes] = {
        "D", "C", "E", "c", "e", "Cw", "K", "k", "Kpa", "Kpb", "Jsa", "Jsb", "Fya", "Fyb", "Jka", "Jkb", "Lea", "Leb",
        "P1", "H", "I", "IH", "H+I", "M", "N", "S", "s", "Lua", "Lub", "Xga", "XgM", "XgW", "A1", "Derzeit nicht benutzt",
        "Unspezifischer Antikörper", "Kein Antikörper nachweisbar", "Antikörper nachweisbar aber nicht spezifizierbar",
        "Auto-anti-C", "Auto-anti-c", "Auto-anti-E", "Auto-anti-e", "Auto-anti-M", "unspezifische Wärmeautoantikörper",
        "unspezifische Kälteautoantikörper", "unspezifische Kälteantikörper", "HLA", "unspezifische Wärmeantikörper",
        "unspezifische Papainreaktion", "unspezifische Ficinreaktion", "unspezifische Bromelinreaktion"};
    auto* box = new QGroupBox(QStringLiteral("Antikörperergebnis"), this);
    box->setObjectName(QStringLiteral("FAKErgebnis"));
    for (int i = 0; i < kBoxes; ++i) {
        CAKErg[i] = new QCheckBox(QString::fromUtf8(captions[i]), box);
        CAKErg[i]->setObjectName(QStringLiteral("CAKErg_%1").arg(i));
    }
    for (int i = 0; i < kAntigens; ++i) {
        TextANTIGEN[i] = new serology::ClickEntryBox(QStringLiteral("TextANTIGEN_%1").arg(i), box);
        TextANTIGEN[i]->setFixedWidth(34);
        TextANTIGEN[i]->setAlignment(Qt::AlignCenter);
        TextANTIGEN[i]->setToolTip(QStringLiteral("Antigen des Patienten: Klick wechselt -, +, leer"));
    }

    auto* frameLayout = new QVBoxLayout(box);
    auto* layout = new QHBoxLayout;
    frameLayout->addLayout(layout);
    // One column of systems: a bold group label, then each box with its antigen box.
    const auto systemColumn = [&](std::initializer_list<std::pair<const char*, std::pair<int, int>>> systems) {
        auto* g = new QGridLayout;
        g->setVerticalSpacing(2);
        int row = 0;
        for (const auto& [name, range] : systems) {
            g->addWidget(serology::namedLabel(box, QStringLiteral("LSystem_%1").arg(range.first), QString::fromUtf8(name), true), row++, 0, 1, 2);
            for (int i = range.first; i <= range.second; ++i) {
                g->addWidget(CAKErg[i], row, 0);
                if (i >= 6 && i <= 32) g->addWidget(TextANTIGEN[i - 6], row, 1);
                ++row;
            }
        }
        g->setRowStretch(row, 1);
        layout->addLayout(g);
        layout->addSpacing(18);
    };
    systemColumn({{"Rhesus", {0, 5}}, {"Kell", {6, 11}}});
    systemColumn({{"Duffy", {12, 13}}, {"Kidd", {14, 15}}, {"Lewis", {16, 17}}, {"P", {18, 18}}, {"H / I", {19, 22}}});
    systemColumn({{"MNS", {23, 26}}, {"Lutheran", {27, 28}}, {"Xg", {29, 31}}, {"AB0", {32, 32}}});

    auto* further = new QGridLayout;
    further->setVerticalSpacing(2);
    further->addWidget(serology::namedLabel(box, QStringLiteral("LWeitere"), QStringLiteral("Weitere Befunde"), true), 0, 0, 1, 2);
    int row = 1;
    for (int i = 33; i < kBoxes; ++i, ++row) {
        further->addWidget(CAKErg[i], row, 0);
        if (i == 45) further->addWidget(TextANTIGEN[28], row, 1);
    }
    further->setRowStretch(row, 1);
    layout->addLayout(further);
    layout->addSpacing(18);

    auto* side = new QGridLayout;
    side->setVerticalSpacing(6);
    side->addWidget(serology::namedLabel(box, QStringLiteral("Label13"), kKaelteagglutinine, true), 0, 0);
    side->addWidget(TextANTIGEN[kColdAgglutinins], 0, 1, Qt::AlignLeft);
    side->addWidget(serology::namedLabel(box, QStringLiteral("Label11"), QStringLiteral("Titer 1:")), 1, 0);
    Text3 = new QLineEdit(box);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setFixedWidth(90);
    side->addWidget(Text3, 1, 1, Qt::AlignLeft);
    Label12 = serology::namedLabel(box, QStringLiteral("Label12"), QString(), true);
    Label12->setMinimumWidth(200);
    side->addWidget(Label12, 2, 0, 1, 2);
    side->addWidget(serology::namedLabel(box, QStringLiteral("Label10"), QStringLiteral("Anderer Antikörper:")), 3, 0, 1, 2);
    Txt_Anderer = new QLineEdit(box);
    Txt_Anderer->setObjectName(QStringLiteral("Txt_Anderer"));
    Txt_Anderer->setToolTip(QStringLiteral("Bitte mit \"Anti \" und einem Leerzeichen beginnen, z.B. Anti Wra"));
    side->addWidget(Txt_Anderer, 4, 0, 1, 2);
    side->setRowStretch(5, 1);
    side->setColumnMinimumWidth(0, 160);
    layout->addLayout(side, 1);
    // Its caption and font come from the settings: the whole width of the frame is its own.
    Check1 = new QCheckBox(QStringLiteral("Keine spezifischen Antikörper nachweisbar"), box);
    Check1->setObjectName(QStringLiteral("Check1"));
    frameLayout->addWidget(Check1);
    return box;
}

QString frmAntikUnt::tag(const QWidget* w) { return w->property(kAntikUntTag).toString(); }

// ---- loading and the work list --------------------------------------------------------------------

void frmAntikUnt::Form_Load()
{
    Proc p("[frmAntikUnt] Private Sub Form_Load()");
    p(1, [&] {
        Module2::SetHourglass(this);
        iAKGefunden = 0;
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        frame->resize(frame->size().expandedTo(frame->minimumSizeHint()));
        frame->move(0, 0);
    });
    p(2, [&] {
        const int maxLen = settings::integer(QStringLiteral("ANM1_MAX_LEN"));
        Text1->setMaxLength(maxLen);
        Text2->setMaxLength(maxLen);
        Text3->setEnabled(false);
    });
    // The configured database only: no account of the program's own.
    p(3, [&] { dbAnt = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(4, [&] { TiterListe.clear(); });
    p(5, [&] { handOver(); });
    p(6, [&] {
        if (settings::integer(QStringLiteral("AK_BEFUN_VERSANDDATUM")) == 1) SSDBGrid1->setColumnVisible(QStringLiteral("VERSANDDATUM"), true);
    });
    p(7, [&] {
        if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1) {
            pbKorvadoc->setEnabled(false);
            pbKorvadoc->setVisible(false);
        }
    });
    p(8, [&] {
        ssdbgrid_fill(dbAnt);
        Command2->setEnabled(true);
        if (SSDBGrid1->rowCount() == 0) Command2->setEnabled(false);
    });
    p(9, [&] {
        Check1->setText(settings::text(QStringLiteral("AK_NOT_FOUND_TEXT")));
        QFont f = Check1->font();
        f.setPointSize(settings::integer(QStringLiteral("AK_NOT_FOUND_FONTSIZE")));
        f.setBold(settings::integer(QStringLiteral("AK_NOT_FOUND_FONTBOLD")) != 0);
        Check1->setFont(f);
    });
    p(10, [&] {
        CAKErg[47]->setText(settings::text(QStringLiteral("AKERG47_BEZ")));
        const QString bez48 = settings::text(QStringLiteral("AKERG48_BEZ"));
        CAKErg[48]->setText(bez48);
        const bool shown48 = !rtrim(bez48).isEmpty();
        CAKErg[48]->setEnabled(shown48);
        CAKErg[48]->setVisible(shown48);
        CAKErg[34]->setText(settings::text(QStringLiteral("AKERG34_BEZ")));
        const bool shown35 = settings::integer(QStringLiteral("AKERG35_VISIBLE")) != 0;
        CAKErg[35]->setVisible(shown35);
        CAKErg[35]->setEnabled(shown35);
    });
    p(11, [&] { Module2::ResetHourglass(this); });
}

// A request handed over by the blood-group analysis is filed once: an open one stands, a finished
// one is named and nothing is written. The window stays open on its list either way.
void frmAntikUnt::handOver()
{
    const QString pnr = trim(gAkPnr);
    if (pnr.isEmpty()) return;
    const QString aufnahme = trim(gAkAufnahme);
    bool finished = false;
    // Read and insert in one unit of work, so two loads of the same hand-over file one request.
    dbAnt.transaction([&] {
        finished = false;
        // A locked read of a row not there locks nothing: the table is held for the read and the insert.
        db::lockTables(dbAnt, QStringLiteral("ak_befun"));
        const db::Recordset rs = dbAnt.query(
            QStringLiteral("SELECT code FROM ak_befun WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 ORDER BY intak") + dbAnt.forUpdate(),
            {pnr, aufnahme});
        if (rs.isEOF()) {
            Module5::write_to_ak_befun(gAkPnr, gAkAufnahme, 2, dbAnt);
            return;
        }
        finished = !rs.isNull(QStringLiteral("code"));
    });
    if (finished)
        hemora::db::afterUnit([text = QStringLiteral("Für diesen Patienten ") + gAkPnr + QLatin1Char(' ') + gAkAufnahme +
                                      QStringLiteral(" wurde die Antikörperuntersuchung bereits durchgeführt!")] {
            platform::MsgBox(text, platform::vbOKOnly | platform::vbCritical);
        });
}

QString frmAntikUnt::listStatement()
{
    // Only the columns the list shows.
    return QStringLiteral("SELECT ak_befun.pnr, ak_befun.aufnahme, patstamm.name, patstamm.vorname, patstamm.gebdat, "
                          "patstamm.bgr, patstamm.geschlecht, ak_befun.VersandDatum "
                          "FROM patstamm, ak_befun "
                          "WHERE ak_befun.aktiv = -1 AND patstamm.pnr = ak_befun.pnr AND patstamm.aktiv = -1 "
                          "AND ak_befun.code IS NULL "
                          "ORDER BY patstamm.name, patstamm.vorname, ak_befun.pnr, ak_befun.aufnahme");
}

void frmAntikUnt::ssdbgrid_fill(db::Database& db)
{
    Proc p("[frmAntikUnt] Sub ssdbgrid_fill(db As Database)", {{"db", objParam}});
    p(1, [&] { SSDBGrid1->removeAll(); });
    db::Recordset rs;
    p(2, [&] {
        rs = db.query(listStatement());
    });
    p(3, [&] {
        const bool versand = settings::integer(QStringLiteral("AK_BEFUN_VERSANDDATUM")) == 1;
        for (const QVariantList& r : rs.rows()) {
            const auto cell = [&](int i) { return r.at(i).isNull() ? QString() : r.at(i).toString(); };
            // The cells go in as they are, so a tab inside a value cannot shift the later columns.
            QStringList cells{trim(cell(0)), trim(cell(1)), trim(cell(2)), trim(cell(3)),
                              Module8::ChangeDat2DDMMYYYY(rtrim(cell(4))), trim(cell(5)), trim(cell(6))};
            if (versand) cells << trim(cell(7));
            SSDBGrid1->addRow(cells);
        }
    });
}

void frmAntikUnt::HScroll1_Change()
{
    Proc p("[frmAntikUnt] Private Sub HScroll1_Change()");
    p(1, [&] { Label16->setText(QString::number(HScroll1->value())); });
    p(2, [&] { platform::DoEvents(); });
}

// ---- requests ------------------------------------------------------------------------------------

void frmAntikUnt::Command2_Click()
{
    Proc p("[frmAntikUnt] Private Sub Command2_Click()");
    p(1, [&] { ssdbgrid1_dblclick(); });
}

void frmAntikUnt::ssdbgrid1_dblclick()
{
    Proc p("[frmAntikUnt] Private Sub ssdbgrid1_dblclick()");
    if (SSDBGrid1->selectedCount() > 0) {
        // The header names the request the commit stores under: it is emptied first, so a request
        // that cannot be read never opens under the previous patient's numbers.
        p.guard(2, [&] {
            Label1->clear();
            Label4->clear();
            const Bookmark b = SSDBGrid1->selectedBookmark(0);
            const QString pnr = trim(SSDBGrid1->cell(b, QStringLiteral("PNR")));
            const QString aufnahme = trim(SSDBGrid1->cell(b, QStringLiteral("AUFNAHME")));
            const db::Recordset rs =
                dbAnt.query(QStringLiteral("SELECT pnr, aufnahme FROM ak_befun WHERE pnr = ? AND aufnahme = ?"), {pnr, aufnahme});
            if (rs.isEOF()) throw HemoraError(err::NoCurrentRecord);
            Label1->setText(rs.text(QStringLiteral("pnr")));
            Label4->setText(rs.text(QStringLiteral("aufnahme")));
            Label2->setText(trim(SSDBGrid1->cell(b, QStringLiteral("NAME"))));
            Label3->setText(trim(SSDBGrid1->cell(b, QStringLiteral("VORNAME"))));
            Label5->setText(trim(SSDBGrid1->cell(b, QStringLiteral("GEBURTSDATUM"))));
            Label6->setText(trim(SSDBGrid1->cell(b, QStringLiteral("M/W"))));
            Label7->setText(trim(SSDBGrid1->cell(b, QStringLiteral("BLUTGRUPPE"))));
        });
        p(4, [&] {
            for (QCheckBox* c : CAKErg) c->setChecked(false);
        });
        p(5, [&] {
            if (settings::integer(QStringLiteral("AK_NACHWEISBAR_NICHT_BESTIMMBAR")) == 0) CAKErg[36]->setVisible(false);
        });
        p(6, [&] {
            for (auto* t : TextANTIGEN) t->clear();
            Check1->setChecked(false);
            Check2->setChecked(false);
            if (settings::integer(QStringLiteral("AK_EXTERNER_BEFUND_JA")) == 1) Check2->setChecked(true);
            TAKErg->clear();
        });
        p(7, [&] {
            Frame1->setVisible(true);
            Frame2->setVisible(false);
        });
    }
    p(9, [&] {
        if (settings::integer(QStringLiteral("ANZAHL_MILIEU")) == 0) return;
        Label15->setVisible(true);
        HScroll1->setVisible(true);
        HScroll1->setEnabled(true);
        Label16->setVisible(true);
        Label16->setText(QStringLiteral("1"));
        HScroll1->setValue(1);
    });
    p(10, [&] {
        Text1->clear();
        Text2->clear();
        Txt_Anderer->clear();
    });
    if (SSDBGrid1->selectedCount() > 0) {
        // This request's state starts empty and is composed from the emptied controls.
        p(10, [&] {
            request_ = Request{};
            Text3->clear();
            make_erg();
        });
    }
    for (int i = 0; i < 3 && !p.left(); ++i) {
        p(11, [&] {
            const QString key = QStringLiteral("AK_SCR_NAME%1").arg(i + 1);
            Chk_Medium[i]->setChecked(false);
            Chk_Medium[i]->setText(settings::listText(QStringLiteral("AK_SCR_NAME"), i + 1));
            const db::Recordset rs = dbAnt.query(
                QStringLiteral("SELECT KBEZREFLSTG FROM syspara WHERE BEZEICHNUN = ? AND AKTIV = -1"), {key});
            if (rs.isEOF() || rs.isNull(QStringLiteral("KBEZREFLSTG"))) return;
            const QString code = trim(rs.text(QStringLiteral("KBEZREFLSTG")));
            if (!code.isEmpty()) Chk_Medium[i]->setProperty(kAntikUntTag, code);
        });
    }
}

void frmAntikUnt::ssdbgrid1_Click()
{
    Proc p("[frmAntikUnt] Private Sub ssdbgrid1_Click()");
    p(1, [&] {
        Command2->setEnabled(true);
        if (SSDBGrid1->rowCount() == 0) {
            Command2->setEnabled(false);
            Command4->setEnabled(false);
        }
    });
}

QString frmAntikUnt::currentCell(int column) const
{
    const int row = SSDBGrid1->currentRow();
    if (row < 0) throw HemoraError(err::NoCurrentRecord);
    return trim(SSDBGrid1->cell(row, column));
}

// The dispatch date goes to the request whose cell was edited (the grid's row pointer), never to a
// request that is merely marked.
void frmAntikUnt::SSDBGrid1_AfterColUpdate(int ColIndex)
{
    Proc p("[frmAntikUnt] Private Sub SSDBGrid1_AfterColUpdate(ColIndex As Integer)", {{"ColIndex", ColIndex}});
    if (SSDBGrid1->rowCount() != 1 || settings::integer(QStringLiteral("AK_BEFUN_VERSANDDATUM")) != 1 || ColIndex != cAkVersand) return;
    QString pnr, aufnahme, date;
    p.guard(1, [&] {
        pnr = currentCell(cAkPnr);
        aufnahme = currentCell(cAkAufnahme);
        date = currentCell(cAkVersand);
    });
    p(2, [&] { storeDispatchDate(pnr, aufnahme, date); });
}

void frmAntikUnt::SSDBGrid1_AfterUpdate()
{
    Proc p("[frmAntikUnt] Private Sub SSDBGrid1_AfterUpdate(RtnDispErrMsg As Integer)");
    if (settings::integer(QStringLiteral("AK_BEFUN_VERSANDDATUM")) != 1) return;
    QString pnr, aufnahme, date;
    p.guard(1, [&] {
        pnr = currentCell(cAkPnr);
        aufnahme = currentCell(cAkAufnahme);
        date = currentCell(cAkVersand);
    });
    p(2, [&] { storeDispatchDate(pnr, aufnahme, date); });
}

void frmAntikUnt::storeDispatchDate(const QString& pnr, const QString& aufnahme, const QString& date)
{
    Proc p("[frmAntikUnt] Private Sub VersandDatum_Speichern(Pnr As String, AUFNAHME As String, Datum As String)",
           {{"Pnr", pnr}, {"AUFNAHME", aufnahme}, {"Datum", date}});
    bool refused = false;
    p(1, [&] {
        QVariant value;
        try {
            // A date longer than its column is refused whole, never stored cut.
            value = Module5::frame::fit(QStringLiteral("ak_befun"), QStringLiteral("VersandDatum"), date);
        } catch (const HemoraError& e) {
            if (e.number() != err::FieldTooSmall) throw;
            refused = true;
            return;
        }
        Module2::DBExecute(QStringLiteral("UPDATE ak_befun SET VersandDatum = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                           dbAnt, {value, pnr, aufnahme});
    });
    p(2, [&] {
        if (refused) SSDBGrid1_UpdateError();
    });
    // The refill shows what is stored. It waits until the grid has finished the user's action that
    // took the edit (a click on another row marks and points at a row of the fill it sees).
    p(3, [&] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (dbAnt.isSet() && dbAnt.isOpen()) ssdbgrid_fill(dbAnt);
            },
            Qt::QueuedConnection);
    });
}

void frmAntikUnt::SSDBGrid1_UpdateError()
{
    Proc p("[frmAntikUnt] Private Sub SSDBGrid1_UpdateError(ColIndex As Integer, Text As String, ErrCode As Integer, "
           "ErrString As String, Cancel As Integer)");
    p(1, [&] { platform::MsgBox(QStringLiteral("error"), platform::vbOKOnly); });
}

void frmAntikUnt::Command3_Click()
{
    Proc p("[frmAntikUnt] Private Sub Command3_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        gPatListFromAntikUnt = -1;
        gPatListFromKonsEin = 0;
    });
    p(3, [&] {
        // No list will answer this screen when the window is missing.
        if (!screens::isRegistered(frmPatListnew::Name)) gPatListFromAntikUnt = 0;
        screens::requireRegistered(frmPatListnew::Name);
        QWidget* list = screens::show(frmPatListnew::Name);
        if (!list) {
            gPatListFromAntikUnt = 0;
            return;
        }
        QWidget* frame = qobject_cast<QMdiSubWindow*>(list->parentWidget()) ? list->parentWidget() : list;
        frame->move(0, 0);
    });
    p(4, [&] { Module2::ResetHourglass(this); });
}

void frmAntikUnt::Command4_Click()
{
    Proc p("[frmAntikUnt] Private Sub Command4_Click()");
    p(1, [&] {
        Command3->setEnabled(false);
        Command2->setEnabled(false);
        Module2::SetHourglass(this);
    });
    const QList<Bookmark> marked = SSDBGrid1->selectedBookmarks();
    for (const Bookmark b : marked) {
        if (p.left()) break;
        QString pnr, aufnahme;
        p.guard(2, [&] {
            pnr = trim(SSDBGrid1->cell(b, QStringLiteral("PNR")));
            aufnahme = trim(SSDBGrid1->cell(b, QStringLiteral("AUFNAHME")));
        });
        p(3, [&] { Module9::edit_reset_ANF(pnr, aufnahme, QStringLiteral("ak_befun"), dbAnt); });
    }
    p(4, [&] { ssdbgrid_fill(dbAnt); });
    p(5, [&] {
        Command3->setEnabled(true);
        Command2->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}

void frmAntikUnt::pbKorvadoc_Click()
{
    Proc p("[frmAntikUnt] Private Sub pbKorvadoc_Click()");
    p(1, [&] {
        service(lookupServices().ShowKorvadocDaten, "ShowKorvadocDaten")(Label1->text(), QString(), QString(), QStringLiteral("S"),
                                                                         QStringLiteral("J"));
    });
}

// ---- leaving the entry face ------------------------------------------------------------------------

void frmAntikUnt::CAbbrechen_Click()
{
    Proc p("[frmAntikUnt] Private Sub CAbbrechen_Click()");
    p(1, [&] {
        Frame1->setVisible(false);
        Frame2->setVisible(true);
        SSDBGrid1->setVisible(true);
    });
    p(2, [&] {
        Text1->clear();
        Text2->clear();
    });
}


// ---- closing -------------------------------------------------------------------------------------

void frmAntikUnt::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        Proc p("[frmAntikUnt] Private Sub Form_Unload(Cancel As Integer)");
        p(1, [&] {
            if (dbAnt.isSet() && dbAnt.isOpen()) dbAnt.close();
        });
    }
    QWidget::closeEvent(event);
}
