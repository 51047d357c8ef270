// FrmBgrDetail: the window, the list of open detail determinations, the walk through the
// selection, the panel reset and the header with its presets, finishing determinations, the log
// entry at each opening, closing.
#include "serology/FrmBgrDetail.h"
#include "core/ScreenRegistry.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "serology/ReactionEntry.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::trim;

namespace serology {

// Cuts the connect string into its attributes and copies each one unchanged unless its key is a
// credential. "DSN=lab;UID=me;PWD={a;b};DB=x;" becomes "DSN=lab;DB=x;": the ";" inside the braces
// does not end the PWD value, and the closing ";" is put back at the end.
QString connectWithoutCredentials(const QString& connect)
{
    // Keys are compared trimmed and in upper case, so " pwd " matches PWD. What is kept retains
    // its own case and blanks.
    static const QStringList credentials{QStringLiteral("UID"), QStringLiteral("PWD"), QStringLiteral("USER ID"),
                                         QStringLiteral("USER"), QStringLiteral("USERNAME"), QStringLiteral("PASSWORD")};
    // Attributes are "key=value" joined by ";"; a value in braces runs to its closing brace and may
    // hold ";" and "=" ("}}" stands for one "}" inside).
    QStringList kept;
    qsizetype i = 0;
    const qsizetype n = connect.size();
    while (i < n) {
        const qsizetype start = i;
        const qsizetype eq = connect.indexOf(QLatin1Char('='), i);
        const qsizetype semi = connect.indexOf(QLatin1Char(';'), i);
        // No "=" is left, or the next ";" comes before it: the text up to the ";" has no value.
        // Without this case "Encrypt;UID=me" would be read as one attribute with the key
        // "ENCRYPT;UID", and the UID would stay in.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // An attribute without a value.
            const qsizetype end = semi < 0 ? n : semi;
            const QString part = connect.mid(start, end - start);
            // A bare credential word is dropped too. An empty part, as in "A=1;;B=2", is kept, so
            // the doubled separator survives the join.
            if (!credentials.contains(part.trimmed().toUpper())) kept << part;
            i = end + 1;
            continue;
        }
        const QString key = connect.mid(start, eq - start).trimmed().toUpper();
        qsizetype v = eq + 1;
        while (v < n && connect.at(v) == QLatin1Char(' ')) ++v;
        qsizetype end;
        if (v < n && connect.at(v) == QLatin1Char('{')) {
            end = v + 1;
            while (end < n) {
                if (connect.at(end) == QLatin1Char('}')) {
                    // A doubled brace belongs to the value, so both characters are skipped. In
                    // "{a}};b}" the value ends at the last brace and not at the ";" in the middle.
                    if (end + 1 < n && connect.at(end + 1) == QLatin1Char('}')) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // Up to the separator after the closing brace (or the end when it never closes).
            const qsizetype after = end < n ? connect.indexOf(QLatin1Char(';'), end) : -1;
            end = after < 0 ? n : after;
        } else {
            // semi was searched from the start of the attribute, and in this branch it lies behind
            // the "=", so it ends an unbraced value directly.
            end = semi < 0 ? n : semi;
        }
        if (!credentials.contains(key)) kept << connect.mid(start, end - start);
        // Steps over the separator. At the end of the text this gives n + 1, which ends the loop
        // just as n does.
        i = end + 1;
    }
    QString out = kept.join(QLatin1Char(';'));
    // join() sets separators between the parts only, so a closing ";" is restored here. When every
    // attribute was dropped the result stays empty and is no lone ";".
    if (!out.isEmpty() && connect.endsWith(QLatin1Char(';'))) out += QLatin1Char(';');
    return out;
}

// Tests the first three characters by position: two for the ABO group, padded with a blank, and
// one for the Rh sign. "A +" and "AB-" pass and so does "0 +Cc", since the rest is not looked at;
// "A+" is too short. Group 0 is written with the digit, and lower case fails.
bool detailResultValid(const QString& teststr)
{
    static const QStringList abo{QStringLiteral("A "), QStringLiteral("B "), QStringLiteral("AB"), QStringLiteral("0 ")};
    // at(2) below needs three characters, so shorter text has to leave here.
    if (teststr.size() < 3) return false;
    const QChar rh = teststr.at(2);
    return abo.contains(teststr.left(2)) && (rh == QLatin1Char('+') || rh == QLatin1Char('-'));
}

}  // namespace serology

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QGroupBox* frame(QWidget* parent, const char* name, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

}  // namespace

// Builds the list face (Picture1) and the entry face (Picture2) into one layout; the routines
// below show one and hide the other. The signals are connected last, when all the controls they
// name exist. The database is not touched before Form_Load.
FrmBgrDetail::FrmBgrDetail(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBgrDetail"));
    setWindowTitle(QStringLiteral("Blutgruppe-Detailergebnisse-Nacherfassung"));
    resize(980, 640);
    auto* stack = new QVBoxLayout(this);

    // ---- list face
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* listLayout = new QVBoxLayout(Picture1);
    SSDataGrid1 = new DataGrid(QStringLiteral("SSDataGrid1"), Picture1);
    SSDataGrid1->setCaption(QStringLiteral("Offene Blutgruppen-Detailergebnisse"));
    SSDataGrid1->setMultiSelect(true);
    // The caption is also the name of the column, and fill_pict2 looks cells up by that name. A
    // changed caption such as "Geb.Dat." therefore has to be changed there as well. The field is
    // the column of the view offene_bgr_detail.
    const auto column = [](const char* caption, const char* field) {
        GridColumn c;
        c.name = c.caption = QString::fromUtf8(caption);
        c.field = QString::fromLatin1(field);
        return c;
    };
    // PNR and Aufnahme must stay the first two columns: Command3_Click reads them by position, as
    // cells 0 and 1.
    SSDataGrid1->setColumns({column("PNR", "pnr"), column("Aufnahme", "aufnahme"), column("Name", "name"),
                             column("Vorname", "vorname"), column("Geb.Dat.", "gebdat"), column("Blutgruppe", "bgr"),
                             column("Geschlecht", "geschlecht")});
    Data1 = new GridDataSource(this);
    Data1->bind(SSDataGrid1);
    listLayout->addWidget(SSDataGrid1, 1);
    auto* listButtons = new QHBoxLayout;
    Command2 = button(Picture1, "Command2", QStringLiteral("&Untersuchungsergebnis erfassen"));
    hemora::screens::greenButton(Command2);
    Command3 = button(Picture1, "Command3", QStringLiteral("Untersuchungsanforderung löschen"));
    listButtons->addWidget(Command2);
    listButtons->addWidget(Command3);
    listButtons->addStretch();
    listLayout->addLayout(listButtons);
    stack->addWidget(Picture1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    // The list fills once the window stands painted: the next turn of the event loop.
    Timer1->setInterval(0);

    // ---- entry face
    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setAutoFillBackground(true);
    // The selector names the object, so the colour applies to this panel alone and is not taken
    // over by the controls on it.
    Picture2->setStyleSheet(QStringLiteral("QWidget#Picture2 { background-color: #ffffe0; }"));
    auto* entry = new QVBoxLayout(Picture2);
    auto* header = new QGridLayout;
    header->addWidget(label(Picture2, "LPNR", QStringLiteral("PNr.:")), 0, 0);
    Label1 = label(Picture2, "Label1");
    header->addWidget(Label1, 0, 1);
    Label2 = label(Picture2, "Label2");
    header->addWidget(Label2, 0, 2);
    Label3 = label(Picture2, "Label3");
    header->addWidget(Label3, 0, 3);
    header->addWidget(label(Picture2, "LAufnahme", QStringLiteral("Aufnahme:")), 1, 0);
    Label4 = label(Picture2, "Label4");
    header->addWidget(Label4, 1, 1);
    header->addWidget(label(Picture2, "LGeschlecht", QStringLiteral("Geschlecht:")), 1, 2);
    Label6 = label(Picture2, "Label6");
    header->addWidget(Label6, 1, 3);
    header->addWidget(label(Picture2, "LGebDat", QStringLiteral("Geb.Dat.:")), 2, 0);
    Label5 = label(Picture2, "Label5");
    header->addWidget(Label5, 2, 1);
    header->addWidget(label(Picture2, "LBgr", QStringLiteral("Blutgruppe:")), 2, 2);
    Label8 = label(Picture2, "Label8");
    header->addWidget(Label8, 2, 3);
    L_erg = label(Picture2, "L_erg");
    QFont big = L_erg->font();
    big.setPointSize(18);
    big.setBold(true);
    L_erg->setFont(big);
    L_erg->setStyleSheet(QStringLiteral("color: red;"));
    header->addWidget(L_erg, 0, 4, 3, 1);
    entry->addLayout(header);

    Frame1 = frame(Picture2, "Frame1", QString());
    auto* f1 = new QHBoxLayout(Frame1);
    Frame7 = frame(Frame1, "Frame7", QStringLiteral("Blutgruppe-Detailergebnis"));
    auto* f7 = new QVBoxLayout(Frame7);
    SSIndexTab1 = new QTabWidget(Frame7);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    // Tab 0 "ID" holds the elements 1, tab 1 "RÖ" the elements 0.
    const QString pages[2] = {QStringLiteral("ID"), QStringLiteral("RÖ")};
    // Tab and element number run against each other: tab 0 gets i = 1 and tab 1 gets i = 0. Code
    // that goes from a tab to its controls must convert with 1 - tab.
    for (int tab = 0; tab < 2; ++tab) {
        const int i = 1 - tab;
        // Created without a parent, because addTab below hands the page to the tab widget, which
        // then owns it.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("SSIndexTab1_page_%1").arg(tab));
        auto* h = new QHBoxLayout(page);
        vlxKT_BGErg[size_t(i)] = new vlxBgrDetail(QStringLiteral("vlxKT_BGErg"), i, QStringLiteral("BGR"), page);
        vlxKT_RhErg[size_t(i)] = new vlxBgrDetail(QStringLiteral("vlxKT_RhErg"), i, QString(), page);
        vlxKT_SGPErg[size_t(i)] = new vlxBgrDetail(QStringLiteral("vlxKT_SGPErg"), i, QStringLiteral("SGP"), page);
        h->addWidget(vlxKT_BGErg[size_t(i)]);
        h->addWidget(vlxKT_RhErg[size_t(i)]);
        h->addWidget(vlxKT_SGPErg[size_t(i)]);
        SSIndexTab1->addTab(page, pages[tab]);
    }
    f7->addWidget(SSIndexTab1);
    f1->addWidget(Frame7, 3);
    auto* right = new QVBoxLayout;
    // The index -1 marks a control that stands alone; those in the two-element arrays carry 0 or
    // 1.
    vlxBgrDetail1 = new vlxBgrDetail(QStringLiteral("vlxBgrDetail1"), -1, QString(), Frame1);
    right->addWidget(vlxBgrDetail1);
    Frame6 = frame(Frame1, "Frame6", QStringLiteral("Rh"));
    auto* f6 = new QHBoxLayout(Frame6);
    vlxRhC1 = new vlxRhC(QStringLiteral("vlxRhC1"), -1, Frame6);
    vlxRhD_1_m1 = new vlxRhD_1_m(QStringLiteral("vlxRhD_1_m1"), -1, Frame6);
    vlxRhE1 = new vlxRhE(QStringLiteral("vlxRhE1"), -1, Frame6);
    f6->addWidget(vlxRhC1);
    f6->addWidget(vlxRhD_1_m1);
    f6->addWidget(vlxRhE1);
    right->addWidget(Frame6);
    FrameKell = frame(Frame1, "FrameKell", QStringLiteral("Kell"));
    auto* fk = new QHBoxLayout(FrameKell);
    Textkell = new serology::ClickEntryBox(QStringLiteral("Textkell"), FrameKell);
    // "negativ" and "positiv", the texts fill_pict2 presets, have exactly seven letters. A longer
    // wording would need a higher limit.
    Textkell->setMaxLength(7);
    fk->addWidget(Textkell);
    right->addWidget(FrameKell);
    right->addStretch();
    f1->addLayout(right, 1);
    entry->addWidget(Frame1, 1);
    auto* actions = new QHBoxLayout;
    Command5 = button(Picture2, "Command5", QStringLiteral("Ergebnis erfassen"));
    Command6 = button(Picture2, "Command6", QStringLiteral("Abbrechen"));
    Command4 = button(Picture2, "Command4", QStringLiteral("Ergebnis erfassen und Erfassung beenden"));
    actions->addWidget(Command5);
    actions->addWidget(Command4);
    actions->addWidget(Command6);
    actions->addStretch();
    entry->addLayout(actions);
    stack->addWidget(Picture2);
    Picture2->setVisible(false);

    // Connects a signal to a handler that runs inside guarded() under the name of its procedure.
    // The connected function takes no arguments, so values a signal carries, such as the checked
    // state of clicked, are dropped. With this as the context object the connections end with the
    // window.
    const auto on = [this](auto* sender, auto signal, const char* procedure, std::function<void()> body) {
        connect(sender, signal, this, [procedure, body] { guarded("FrmBgrDetail", procedure, body); });
    };
    on(Timer1, &QTimer::timeout, "Timer1_Timer", [this] { Timer1_Timer(); });
    on(Command2, &QPushButton::clicked, "Command2_Click", [this] { Command2_Click(); });
    // A double click starts the same walk over the whole selection as Command2, not just over the
    // row under the pointer.
    on(SSDataGrid1, &DataGrid::doubleClicked, "SSDataGrid1_DblClick", [this] { Command2_Click(); });
    on(Command3, &QPushButton::clicked, "Command3_Click", [this] { Command3_Click(); });
    on(Command5, &QPushButton::clicked, "Command5_Click", [this] { Command5_Click(); });
    on(Command4, &QPushButton::clicked, "Command4_Click", [this] { Command4_Click(); });
    on(Command6, &QPushButton::clicked, "command6_click", [this] { command6_click(); });
    // For the three Rh choices a key press and a click run the same handler, so keyboard and mouse
    // entry cannot drift apart.
    on(vlxRhC1, &vlxEntryBase::clicked, "vlxRhC1_Click", [this] { vlxRhC1_Click(); });
    on(vlxRhC1, &vlxChoice::keyPressed, "vlxRhC1_KeyPress", [this] { vlxRhC1_Click(); });
    on(vlxRhD_1_m1, &vlxEntryBase::clicked, "vlxRhD_1_m1_Click", [this] { vlxRhD_1_m1_Click(); });
    on(vlxRhD_1_m1, &vlxChoice::keyPressed, "vlxRhD_1_m1_KeyPress", [this] { vlxRhD_1_m1_Click(); });
    on(vlxRhE1, &vlxEntryBase::clicked, "vlxRhE1_Click", [this] { vlxRhE1_Click(); });
    on(vlxRhE1, &vlxChoice::keyPressed, "vlxRhE1_KeyPress", [this] { vlxRhE1_Click(); });
    on(Textkell, &serology::ClickEntryBox::clicked, "TextKell_Click", [this] { TextKell_Click(); });
    // Connected directly and not through on(), because the handler needs the key code. It is
    // passed by reference all the way, so a change made in TextKell_KeyPress reaches the sender.
    connect(Textkell, &serology::ClickEntryBox::keyPressed, this,
            [this](int& k) { guarded("FrmBgrDetail", "TextKell_KeyPress", [this, &k] { TextKell_KeyPress(k); }); });
}

FrmBgrDetail::~FrmBgrDetail()
{
    // Covers a window destroyed without a close event. After closeEvent the connection is no
    // longer open and nothing happens here; if Form_Load never opened one, isSet() ends the test
    // first.
    if (dbDetail.isSet() && dbDetail.isOpen()) dbDetail.close();
}

// ---- opening, list --------------------------------------------------------------------------

void FrmBgrDetail::Form_Load()
{
    // First half of the opening. The database has to be open before Data1 gets its address, and
    // the timer starts last, so that Timer1_Timer finds the source set and the panels reset.
    Proc p("[FrmBgrDetail] Private Sub Form_Load()");
    p(1, [&] {
        if (parentWidget()) parentWidget()->move(0, 0);
    });
    p(2, [&] { dbDetail = db::Database::open(gDbArt, gDbName, gDbConnect); });
    // Data1 is given the address of the member dbDetail, so each later refresh depends on that
    // connection still being open.
    p(3, [&] { Data1->setRecordSource(&dbDetail, QStringLiteral("SELECT * FROM offene_bgr_detail")); });
    p(4, [&] {
        Picture1->setVisible(true);
        Picture2->setVisible(false);
    });
    p(5, [&] { resetKTDetails(); });
    p(6, [&] { L_erg->setText(QString()); });
    p(7, [&] { Timer1->start(); });
}

void FrmBgrDetail::Timer1_Timer()
{
    // Second half of the opening, run once for each start of the single-shot timer. The list is
    // loaded before the log entry is written, and the hourglass goes last so that it covers both.
    Proc p("[FrmBgrDetail] Private Sub Timer1_Timer()");
    p(1, [&] { Timer1->stop(); });
    p(2, [&] {
        SSDataGrid1->setEnabled(true);
        SSDataGrid1->setVisibleFlag(true);
        Data1->refresh();
    });
    p(3, [&] { writeOpeningLog(); });
    p(4, [&] { Module2::ResetHourglass(this); });
}

void FrmBgrDetail::writeOpeningLog()
{
    // A workstation without a log file name keeps no log.
    if (trim(gLogError).isEmpty()) return;
    const QDateTime now = clock::now();
    const QString crlf = QStringLiteral("\r\n");
    // The hour has no leading zero, so a morning entry reads 9:07:02. The lines after the first
    // begin with a tab, which sets them off from the next entry's heading.
    const QString entry = now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") + now.toString(QStringLiteral("h:mm:ss")) +
                          QLatin1Char(' ') + gUserCode + QLatin1Char(' ') + QString::number(gAppWindowCount) + crlf +
                          QStringLiteral("\tnach databasename & connect FRMBGRDETAIL-AUFRUF   ") + crlf +
                          QStringLiteral("\tdatabasename ") + gDbName + crlf + QStringLiteral("\tconnect ") +
                          serology::connectWithoutCredentials(gDbConnect) + crlf;
    appendAnsi(localPath(platform::ProgramFolder() + gLogError), entry);
}

void FrmBgrDetail::refresh_pict1()
{
    // Reads the view again. Under the definition in BgrDetailView.cpp, determinations that
    // erg_beenden has set to 'OK' are gone from the list afterwards.
    Proc p("[FrmBgrDetail] Private Sub refresh_pict1()");
    p(1, [&] { Data1->refresh(); });
    p(2, [&] { SSDataGrid1->update(); });
}

// ---- the walk --------------------------------------------------------------------------------

void FrmBgrDetail::Command2_Click()
{
    // Starts the walk through the selected rows at position 0; count_next moves it on. For each
    // determination the order is reset_picture2, fill_pict2, fill_data2, because fill_pict2 puts
    // presets into fields that the reset empties.
    Proc p("[FrmBgrDetail] Private Sub Command2_Click()");
    // An empty selection ends here, before the hourglass is set and before selectedBookmark(0)
    // asks for a row that does not exist.
    if (SSDataGrid1->selectedCount() == 0) {
        p(1, [&] { platform::MsgBox(QStringLiteral("Es sind keine Patienten zur BGR-Detail-Nacherfassung markiert!")); });
        return;
    }
    p(2, [&] { Module2::SetHourglass(this); });
    p(3, [&] {
        iSelPos = 0;
        vCurBookmark = SSDataGrid1->selectedBookmark(0);
    });
    p(4, [&] {
        reset_picture2();
        platform::DoEvents();
    });
    p(5, [&] {
        fill_pict2();
        platform::DoEvents();
    });
    p(6, [&] { fill_data2(); });
    p(7, [&] { Module2::ResetHourglass(this); });
}

void FrmBgrDetail::reset_picture2()
{
    // Clears everything the previous determination left behind, on the controls and in the result
    // strings, so that no reading passes from one patient to the next. The header labels and L_erg
    // are not cleared here; fill_pict2 overwrites them on every path.
    Proc p("[FrmBgrDetail] Private Sub reset_picture2()");
    p(1, [&] {
        for (int i = 0; i < 2; ++i) {
            for (vlxBgrDetail* d : {vlxKT_BGErg[size_t(i)], vlxKT_SGPErg[size_t(i)], vlxKT_RhErg[size_t(i)]}) {
                d->clearCells();
                d->setResult(QStringLiteral("  "));
            }
            vlxKT_SGPErg[size_t(i)]->setTitle(QStringLiteral("Serum-GP"));
            vlxKT_BGErg[size_t(i)]->setTitle(QStringLiteral("Blutgruppe"));
            for (vlxBgrDetail* d : {vlxKT_BGErg[size_t(i)], vlxKT_SGPErg[size_t(i)], vlxKT_RhErg[size_t(i)]}) d->setEntryFlag(true);
        }
    });
    p(2, [&] {
        vlxBgrDetail1->setTitle(QStringLiteral("Rh-Fomel"));
        vlxBgrDetail1->clearCells();
        vlxBgrDetail1->setResult(QStringLiteral("  "));
        vlxBgrDetail1->setEntryFlag(true);
    });
    p(3, [&] {
        // The three controls are of different classes, so the list type is spelled out to convert
        // them to their common base; a bare brace list would not compile.
        for (vlxChoice* c : std::initializer_list<vlxChoice*>{vlxRhC1, vlxRhD_1_m1, vlxRhE1}) c->clear();
    });
    p(4, [&] {
        // Setting 1 takes the test RHFORM and setting 2 RHFORM_CEKELL; any other value hides the
        // row. rhFormulaRowShown repeats the check on 1 and 2, so a further layout has to be added
        // in both places.
        const short layout = settings::integer("RHFORM_DETAILERGEBNISSE");
        if (layout == 1 || layout == 2) {
            vlxBgrDetail1->setVisible(true);
            vlxBgrDetail1->setTitle(QStringLiteral("Rh-Formel"));
            vlxBgrDetail1->clearCells();
            vlxBgrDetail1->setResult(QStringLiteral("  "));
            vlxBgrDetail1->setTest(layout == 1 ? QStringLiteral("RHFORM") : QStringLiteral("RHFORM_CEKELL"));
        } else {
            // No Rh-formula layout chosen: no readings are taken under one nobody chose.
            vlxBgrDetail1->setVisible(false);
        }
    });
    p(5, [&] {
        // The strings are emptied together with the controls that show them. fill_pict2 may fill
        // sRhD, sRhDSign and sKell again from the known blood group.
        sErgAB0.clear();
        sErgRh.clear();
        sRhC.clear();
        sRhD.clear();
        sRhE.clear();
        sKell.clear();
        sRhDSign.clear();
        Textkell->clear();
    });
    p(6, [&] {
        // "ROE" in any case ends on tab 1 ("RÖ"), any other text or none on tab 0 ("ID"). The
        // other tab is selected first because setCurrentIndex does nothing for the tab that is
        // already current.
        if (settings::text(QStringLiteral("DETAIL_FIRST")).toUpper() == QLatin1String("ROE")) {
            SSIndexTab1->setCurrentIndex(0);
            platform::DoEvents();
            SSIndexTab1->setCurrentIndex(1);
        } else {
            SSIndexTab1->setCurrentIndex(1);
            platform::DoEvents();
            SSIndexTab1->setCurrentIndex(0);
        }
        platform::DoEvents();
        // The tabs are hidden when this routine ends, whichever one was selected.
        SSIndexTab1->setVisible(false);
        platform::DoEvents();
    });
}

bool FrmBgrDetail::rhFormulaRowShown() const
{
    // Reads the setting at each call, so fill_pict2 follows its present value.
    const short layout = settings::integer("RHFORM_DETAILERGEBNISSE");
    return layout == 1 || layout == 2;
}

void FrmBgrDetail::fill_pict2()
{
    // Fills the header from the row at vCurBookmark and presets what the blood group text already
    // tells. For "A +CcD.ee-" the Rh entry is hidden, Kell is set to "negativ", L_erg shows "A
    // +CcD.ee Kell negativ", and the sign at index 2 gives sRhD "D.".
    Proc p("[FrmBgrDetail] Private Sub fill_pict2()");
    p(1, [&] {
        const GridRow row = SSDataGrid1->row(vCurBookmark);
        Label1->setText(row.cell(QStringLiteral("PNR")));
        Label4->setText(row.cell(QStringLiteral("Aufnahme")));
        Label2->setText(row.cell(QStringLiteral("Name")));
        Label3->setText(row.cell(QStringLiteral("Vorname")));
        Label5->setText(row.cell(QStringLiteral("Geb.Dat.")));
        Label8->setText(row.cell(QStringLiteral("Blutgruppe")));
        Label6->setText(row.cell(QStringLiteral("Geschlecht")));
    });
    p(2, [&] {
        Picture2->setVisible(true);
        Picture1->setVisible(false);
        // Shown again for each determination, since the one before may have hidden them in the
        // next step.
        Frame6->setVisible(true);
        FrameKell->setVisible(true);
        vlxBgrDetail1->setVisible(rhFormulaRowShown());
    });
    const QString t = Label8->text();
    const QString u = trim(t);
    p(3, [&] {
        // Up to three characters there is only the ABO group and the Rh sign. The early return
        // keeps the "-" of "AB-" from being taken for a Kell result below, and it guards at(3). It
        // leaves this step only; the Rh preset still runs.
        if (u.size() <= 3) {
            L_erg->setText(t);
            return;
        }
        // A C or c right after the Rh sign means the text already holds the Rh formula, so neither
        // the single choices nor the formula row is offered.
        if (u.at(3) == QLatin1Char('C') || u.at(3) == QLatin1Char('c')) {
            Frame6->setVisible(false);
            vlxBgrDetail1->setVisible(false);
        }
        const QChar last = u.at(u.size() - 1);
        // In the longer text a closing sign is the Kell result. It is cut from the display and
        // written out as a word.
        if (last == QLatin1Char('-') || last == QLatin1Char('+')) {
            const QString k = last == QLatin1Char('-') ? QStringLiteral("negativ") : QStringLiteral("positiv");
            Textkell->setText(k);
            // Kept in the string as well as in the box, because the frame is hidden next and
            // nobody can enter it by hand.
            sKell = k;
            L_erg->setText(u.left(u.size() - 1) + QStringLiteral(" Kell ") + k);
            FrameKell->setVisible(false);
        } else {
            L_erg->setText(t);
        }
    });
    p(4, [&] {
        // mid() gives an empty string when the text is shorter than three characters. Then, as
        // with any character other than "+" or "-", nothing is preset and the fields stay as the
        // reset left them.
        const QString sign = t.mid(2, 1);
        if (sign == QLatin1String("-")) {
            sRhDSign = sign;
            vlxRhD_1_m1->presetFromRh(sign);
            sRhD = QStringLiteral("dd");
        } else if (sign == QLatin1String("+")) {
            sRhDSign = sign;
            sRhD = QStringLiteral("D.");
            vlxRhD_1_m1->presetFromRh(sign);
        }
    });
}

void FrmBgrDetail::count_next()
{
    Proc p("[FrmBgrDetail] Private Sub count_next()");
    // iSelPos counts from 0. With three rows selected, position 1 moves on to 2, and at position 2
    // the test 3 >= 3 ends the walk; a single selected row ends it at once.
    if (iSelPos + 1 >= SSDataGrid1->selectedCount()) {
        p(1, [&] { command6_click(); });
        return;
    }
    p(2, [&] {
        // The position is raised before the bookmark is fetched, so iSelPos and vCurBookmark name
        // the same row when the panel is filled.
        ++iSelPos;
        vCurBookmark = SSDataGrid1->selectedBookmark(iSelPos);
    });
    p(3, [&] { reset_picture2(); });
    p(4, [&] { fill_pict2(); });
    p(5, [&] { fill_data2(); });
}

void FrmBgrDetail::command6_click()
{
    // Serves both the cancel button and the regular end of the walk in count_next. It saves
    // nothing itself, so whatever is to be kept must be written before it is called.
    Proc p("[FrmBgrDetail] Private Sub command6_click()");
    p(1, [&] { Picture2->setVisible(false); });
    p(2, [&] { refresh_pict1(); });
    p(3, [&] {
        platform::DoEvents();
        // The list comes back only after its refresh, so that outdated rows are not shown first.
        Picture1->setVisible(true);
    });
}

void FrmBgrDetail::Command3_Click()
{
    Proc p("[FrmBgrDetail] Private Sub Command3_Click()");
    p(1, [&] {
        // Both buttons are locked while the selection is worked through, so a second click cannot
        // start another run over the same rows.
        Command3->setEnabled(false);
        Command2->setEnabled(false);
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        // The bookmarks are collected before the first update, and the list is read again only
        // after the loop, so each one still points to its row. With nothing selected the loop does
        // not run.
        const QList<Bookmark> marks = SSDataGrid1->selectedBookmarks();
        for (Bookmark b : marks) {
            const GridRow row = SSDataGrid1->row(b);
            // The cells are taken by position: 0 is PNR and 1 is Aufnahme, in the column order set
            // in the constructor.
            erg_beenden(row.cells.value(0), row.cells.value(1));
        }
    });
    p(3, [&] { refresh_pict1(); });
    p(4, [&] {
        Command3->setEnabled(true);
        Command2->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}

void FrmBgrDetail::erg_beenden(const QString& Pnr, const QString& aufnahme)
{
    Proc p("[FrmBgrDetail] Public Sub erg_beenden(Pnr As String, aufnahme As String)", {{"Pnr", Pnr}, {"aufnahme", aufnahme}});
    p(1, [&] {
        // No row is deleted: AB0D2 changes to 'OK' in every active row of this patient and
        // admission. The values are bound to the placeholders in order, Pnr first, and so need no
        // quoting.
        Module2::DBExecute(QStringLiteral("UPDATE patbgr_a SET AB0D2 = 'OK' WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), dbDetail,
                           {Pnr, aufnahme});
    });
}

void FrmBgrDetail::closeEvent(QCloseEvent* event)
{
    // A window can receive more than one close event. The flag is set before DoEvents runs, so a
    // close delivered from there skips the clean-up.
    if (!closed_) {
        closed_ = true;
        // Must come before DoEvents: a timer still pending would otherwise fire there and refresh
        // the list in the middle of closing.
        Timer1->stop();
        Proc p("[FrmBgrDetail] Private Sub Form_Unload(Cancel As Integer)");
        p(1, [&] { platform::DoEvents(); });
        p(2, [&] {
            if (dbDetail.isSet() && dbDetail.isOpen()) dbDetail.close();
        });
    }
    QWidget::closeEvent(event);
}
