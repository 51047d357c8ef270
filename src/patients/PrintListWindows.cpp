#include "patients/PrintListWindows.h"

#include "controls/DataGrid.h"
#include "controls/ListView.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_advListView.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_output.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace hemora {

namespace {

QLabel* label(const char* name, const QString& text, QWidget* parent, bool shown = true)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (!shown) l->hide();
    return l;
}

QWidget* frameOf(QWidget* w)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return sub ? static_cast<QWidget*>(sub) : w;
}

}  // namespace

// ---- List of day numbers -----------------------------------------------------------------------

frmLiTagNr::frmLiTagNr(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Liste Tagesnummern"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label("Label1", QStringLiteral("Datum (TT.MM.JJJJ):"), this), 0, 0);
    txtDatum_ = new QLineEdit(this);
    txtDatum_->setObjectName(QStringLiteral("txtDatum"));
    grid->addWidget(txtDatum_, 0, 1);
    pbStart_ = new QPushButton(QStringLiteral("Start Ausgabe"), this);
    pbStart_->setObjectName(QStringLiteral("pbStart"));
    grid->addWidget(pbStart_, 0, 2);
    grLiTagNr_ = new DataGrid(QStringLiteral("grLiTagNr"), this);
    grLiTagNr_->setCaption(QStringLiteral("Tagesnummern"));
    QList<GridColumn> columns;
    for (const char* c : {"TNR", "PNR", "Aufnahme", "Name", "Vorname", "GebDat"}) {
        GridColumn col;
        col.name = col.caption = QString::fromLatin1(c);
        columns << col;
    }
    grLiTagNr_->setColumns(columns);
    grid->addWidget(grLiTagNr_, 1, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(1, 1);
    connect(pbStart_, &QPushButton::clicked, this, [this] { pbStart_Click(); });
}

void frmLiTagNr::Form_Load()
{
    Proc p("[frmLiTagNr] Private Sub Form_Load()");
    p(1, [&] { frameOf(this)->move(0, 0); });
    // 800 twips wider than the grid.
    p(2, [&] { resize(std::max(width(), grLiTagNr_->sizeHint().width() + 53), std::max(height(), 400)); });
    p(3, [&] { txtDatum_->setText(clock::today().toString(QStringLiteral("dd.MM.yyyy"))); });
}

void frmLiTagNr::pbStart_Click()
{
    Proc p("[frmLiTagNr] Private Sub pbStart_Click()");
    db::Database db;
    p(1, [&] {
        grLiTagNr_->removeAll();
        pbStart_->setEnabled(false);
    });
    p(2, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(3, [&] {
        const QString d = txtDatum_->text();
        // By position and unchecked: a text not typed as dd.mm.yyyy matches no row.
        const QString key = d.mid(6, 4) + QLatin1Char('.') + d.mid(3, 2) + QLatin1Char('.') + d.left(2);
        // Rows without a day number first on every engine, as the local database sorts them.
        const QString order = QStringLiteral(" WHERE anfdat = ? ORDER BY CASE WHEN tagesnumme IS NULL THEN 0 ELSE 1 END, tagesnumme");
        QString sql, first;
        switch (settings::integer(QStringLiteral("SHOW_LISTE_TAGESNUMMERN"))) {
        case 1:
            sql = QStringLiteral("SELECT * FROM bgr_az") + order;
            first = QStringLiteral("tagesnumme");
            break;
        case 2:
            sql = QStringLiteral("SELECT * FROM bgr_arbeitsplatzliste") + order;
            first = QStringLiteral("lfdnr");
            break;
        default: return;
        }
        db::Recordset rs = db.query(sql, {key});
        for (; !rs.isEOF(); rs.MoveNext()) {
            QString line = vb::rtrim(rs.text(first)) + QLatin1Char('\t');
            for (const char* c : {"Pnr", "AUFNAHME", "Name", "vorname", "gebdat"})
                line += rs.text(QString::fromLatin1(c)) + QLatin1Char('\t');
            grLiTagNr_->addItem(line);
        }
    });
    pbStart_->setEnabled(true);
}

// ---- Fee note ----------------------------------------------------------------------------------

frmHonorarnote::frmHonorarnote(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Hemora Honorarnote"));
    auto* grid = new QGridLayout(this);
    lName_ = label("lName", QString(), this);
    QFont bold = lName_->font();
    bold.setBold(true);
    lName_->setFont(bold);
    grid->addWidget(lName_, 0, 0, 1, 4);
    grid->addWidget(label("lInfo_0", QStringLiteral("PNR: "), this), 1, 0);
    lPNR_ = label("lPNR", QString(), this);
    grid->addWidget(lPNR_, 1, 1);
    grid->addWidget(label("lInfo_1", QStringLiteral("Geb.Dat.:"), this), 1, 2);
    lGebDat_ = label("lGebDat", QString(), this);
    grid->addWidget(lGebDat_, 1, 3);
    lNachName_ = label("lNachName", QString(), this, false);
    lVorname_ = label("lVorname", QString(), this, false);
    lBGR_ = label("lBGR", QString(), this, false);
    label("LAnaDatum", QString(), this, false);
    ListView1_ = new ListView(QStringLiteral("ListView1"), this);
    ListView1_->setColumns({QStringLiteral("Aufnahme"), QStringLiteral("Datum"), QStringLiteral("BGR")}, {100, 160, 100});
    grid->addWidget(ListView1_, 2, 0, 1, 4);
    pbStart_ = new QPushButton(QStringLiteral("Start &Ausgabe"), this);
    pbStart_->setObjectName(QStringLiteral("pbStart"));
    grid->addWidget(pbStart_, 3, 3, Qt::AlignRight);
    grid->setRowStretch(2, 1);
    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // The list fills once the window stands painted: the next turn of the event loop.
    Timer1_->setInterval(0);
    connect(Timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(pbStart_, &QPushButton::clicked, this, [this] { pbStart_Click(); });
}

void frmHonorarnote::take(const Patient& patient)
{
    if (patient.geometry.isValid()) frameOf(this)->setGeometry(patient.geometry);
    lName_->setText(vb::rtrim(patient.name) + QLatin1Char(' ') + patient.vorname);
    lPNR_->setText(patient.pnr);
    lGebDat_->setText(patient.gebdat);
    lNachName_->setText(patient.name);
    lVorname_->setText(patient.vorname);
    lBGR_->setText(patient.bgr);
    // A second opening for another patient never shows the first patient's determinations.
    ListView1_->clear();
    Timer1_->start();
}

void frmHonorarnote::Timer1_Timer()
{
    Proc p("[frmHonorarnote] Private Sub Timer1_Timer()");
    p(1, [&] { Timer1_->stop(); });
    p(2, [&] {
        mod_advListView::SetExtendedStyle(ListView1_->view(), mod_advListView::LVS_EX_FULLROWSELECT);
        ListView1_->sortBy(0);
    });
    db::Database db;
    // The program's own connection, not a built-in account of the local engine.
    p(3, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(4, [&] {
        ListView1_->clear();
        db::Recordset rs = db.query(QStringLiteral("SELECT aufnahme, wanncode1, BGR FROM patbgr_a WHERE pnr = ? AND aktiv = -1 "
                                                   "ORDER BY aufnahme"),
                                    {vb::rtrim(lPNR_->text())});
        for (; !rs.isEOF(); rs.MoveNext()) {
            const int row = ListView1_->addItem(rs.text(QStringLiteral("aufnahme")));
            ListView1_->setSubItem(row, 1, rs.text(QStringLiteral("wanncode1")));
            ListView1_->setSubItem(row, 2, rs.text(QStringLiteral("BGR")));
        }
    });
}

void frmHonorarnote::pbStart_Click()
{
    Proc p("[frmHonorarnote] Private Sub pbStart_Click()");
    const int row = ListView1_->selectedRow();
    if (row < 0) {
        platform::MsgBox(QStringLiteral("Keine BGR-Bestimmung ausgewählt !"), platform::vbInformation);
        return;
    }
    pbStart_->setEnabled(false);
    const QString aufnahme = ListView1_->itemText(row), bgr = ListView1_->subItem(row, 2);
    QString datum = vb::rtrim(ListView1_->subItem(row, 1));
    if (datum.size() > 10) datum = datum.left(10);
    reports::ApplicationPtr app;
    reports::ReportPtr report;
    p(1, [&] {
        app = std::make_shared<reports::Application>();
        report = app->OpenReport(reports::templatePath(QStringLiteral("honorarnote.rpt")), 1);
    });
    p(2, [&] {
        if (!report) return;
        reports::fillFormulas(*report, {{QStringLiteral("BPnr"), lPNR_->text()},
                                        {QStringLiteral("BAufnahme"), aufnahme},
                                        {QStringLiteral("PatName"), lNachName_->text()},
                                        {QStringLiteral("PatVorname"), lVorname_->text()},
                                        {QStringLiteral("PatGebDat"), lGebDat_->text()},
                                        {QStringLiteral("PatBgr"), bgr},
                                        {QStringLiteral("AnaDatum"), datum},
                                        {QStringLiteral("instname"), gInstName},
                                        {QStringLiteral("abteilung"), gDeptName},
                                        {QStringLiteral("Hemorauser"), gUserDisplayName}});
    });
    p.release(3, [&](const hemora::Released& r) {
        if (!report) return;
        reports::PrinterSet printer = reports::printerSet(settings::integer(QStringLiteral("BEFUNDDRUCKER")) == 3 ? 3 : 1);
        HMLOCREP_1::report_out(r, QStringLiteral("honorarnote.rpt"), 1, 1, printer.name, printer.port, printer.driver, 1, 0, report,
                               app);
    });
    pbStart_->setEnabled(true);
}

void honorarnoteOeffnen(const frmHonorarnote::Patient& patient)
{
    Proc p("[frmHonorarnote] Public Sub Oeffnen(Pnr As String, Name As String, Vorname As String, GebDat As String, "
           "BGR As String)",
           {{"Pnr", patient.pnr}, {"Name", patient.name}, {"Vorname", patient.vorname}, {"GebDat", patient.gebdat},
            {"BGR", patient.bgr}});
    p(1, [&] {
        auto* w = dynamic_cast<frmHonorarnote*>(screens::show(frmHonorarnote::Name));
        if (w) w->take(patient);
    });
}

void registerPrintListWindows()
{
    screens::ScreenHooks tagnr;
    tagnr.create = [] { return static_cast<QWidget*>(new frmLiTagNr); };
    tagnr.opened = [](QWidget* w) { static_cast<frmLiTagNr*>(w)->Form_Load(); };
    screens::registerScreen(frmLiTagNr::Name, std::move(tagnr));

    screens::ScreenHooks note;
    note.create = [] { return static_cast<QWidget*>(new frmHonorarnote); };
    screens::registerScreen(frmHonorarnote::Name, std::move(note));
}

}  // namespace hemora
