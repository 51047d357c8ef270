#include "patients/frmPatEdit1.h"

#include "controls/ListView.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_advListView.h"
#include "core/mod_hemorauh.h"
#include "core/mod_tools.h"
#include "data/CaseNumbers.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/PersonMatch.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace {

constexpr int pePx(int twips) { return twips / 15; }

QLabel* peMakeLabel(const char* name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* peMakeButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

db::Database peOpenSite() { return db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); }

}  // namespace

frmPatEdit1::frmPatEdit1(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Hemora Patient verlegen"));
    lName_ = peMakeLabel("lName", QString(), this);
    QFont big = lName_->font();
    big.setPointSizeF(12);
    big.setBold(true);
    lName_->setFont(big);
    Command1_ = peMakeButton("Command1", QStringLiteral("Patienteninfos neu laden"), this);
    auto* lInfo0 = peMakeLabel("lInfo_0", QStringLiteral("PNR: "), this);
    lPNR_ = peMakeLabel("lPNR", QString(), this);
    auto* lInfo1 = peMakeLabel("lInfo_1", QStringLiteral("Geb.Dat.:"), this);
    lGebDat_ = peMakeLabel("lGebDat", QString(), this);
    auto* lInfo2 = peMakeLabel("lInfo_2", QStringLiteral("Geschlecht:"), this);
    lGeschl_ = peMakeLabel("lGeschl", QString(), this);
    lNachName_ = peMakeLabel("lNachName", QString(), this);
    lVorname_ = peMakeLabel("lVorname", QString(), this);
    lBGR_ = peMakeLabel("lBGR", QString(), this);
    LAnaDatum_ = peMakeLabel("LAnaDatum", QString(), this);
    for (QLabel* l : {lNachName_, lVorname_, lBGR_, LAnaDatum_}) l->hide();
    ListView1_ = new hemora::ListView(QStringLiteral("ListView1"), this);
    ListView1_->setColumns({QStringLiteral("Aufnahme"), QStringLiteral("Datum"), QStringLiteral("Station"), QStringLiteral("Aufnahmezahl"),
                            QStringLiteral("Aufnahmezahl kurz")},
                           {pePx(1000), pePx(2000), pePx(1200), pePx(2600), pePx(2000)});
    lStation_ = peMakeLabel("lStation", QStringLiteral("Station:"), this);
    cmbStation_ = new QComboBox(this);
    cmbStation_->setObjectName(QStringLiteral("cmbStation"));
    pbStart_ = peMakeButton("pbStart", QStringLiteral("Patient verlegen"), this);
    lMac_ = peMakeLabel("lMac", QStringLiteral("AZ:"), this);
    txtAZ_ = new QLineEdit(this);
    txtAZ_->setObjectName(QStringLiteral("txtAZ"));
    pbAZStart_ = peMakeButton("pbAZStart", QStringLiteral("AZ ändern"), this);
    lMacKurz_ = peMakeLabel("lMacKurz", QStringLiteral("AZ (kurz):"), this);
    txtAZkurz_ = new QLineEdit(this);
    txtAZkurz_->setObjectName(QStringLiteral("txtAZkurz"));
    pbAZkurzStarten_ = peMakeButton("pbAZkurzStarten", QStringLiteral("AZ (kurz) ändern"), this);
    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // The list fills once the window stands painted: the next turn of the event loop.
    Timer1_->setInterval(0);
    Timer1_->setSingleShot(true);  // its handler stops it at the first tick

    auto* header = new QGridLayout;
    header->addWidget(lName_, 0, 0, 1, 6);
    header->addWidget(lInfo0, 1, 0);
    header->addWidget(lPNR_, 1, 1);
    header->addWidget(lInfo1, 1, 2);
    header->addWidget(lGebDat_, 1, 3);
    header->addWidget(lInfo2, 1, 4);
    header->addWidget(lGeschl_, 1, 5);
    header->addWidget(Command1_, 1, 6);
    auto* changes = new QGridLayout;
    changes->addWidget(lStation_, 0, 0);
    changes->addWidget(cmbStation_, 0, 1);
    changes->addWidget(pbStart_, 0, 2);
    changes->addWidget(lMac_, 1, 0);
    changes->addWidget(txtAZ_, 1, 1);
    changes->addWidget(pbAZStart_, 1, 2);
    changes->addWidget(lMacKurz_, 2, 0);
    changes->addWidget(txtAZkurz_, 2, 1);
    changes->addWidget(pbAZkurzStarten_, 2, 2);
    changes->setRowStretch(3, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(ListView1_, 1);
    body->addLayout(changes);
    auto* page = new QVBoxLayout(this);
    page->addLayout(header);
    page->addLayout(body, 1);

    connect(Timer1_, &QTimer::timeout, this, [this] { hemora::guarded("frmPatEdit1", "Timer1_Timer", [this] { Timer1_Timer(); }); });
    for (const auto& button : {std::tuple{Command1_, "Command1_Click", &frmPatEdit1::Command1_Click},
                               std::tuple{pbStart_, "pbStart_Click", &frmPatEdit1::pbStart_Click},
                               std::tuple{pbAZStart_, "pbAZStart_Click", &frmPatEdit1::pbAZStart_Click},
                               std::tuple{pbAZkurzStarten_, "pbAZkurzStarten_Click", &frmPatEdit1::pbAZkurzStarten_Click}}) {
        // Plain names, not a structured binding: a lambda captures them with every compiler.
        const char* const proc = std::get<1>(button);
        const auto handler = std::get<2>(button);
        connect(std::get<0>(button), &QPushButton::clicked, this, [this, proc, handler] {
            hemora::guarded("frmPatEdit1", proc, [this, handler] { (this->*handler)(); });
        });
    }
    Form_Load();
}

frmPatEdit1* frmPatEdit1::open(const Patient& patient, const QRect& openerGeometry)
{
    auto* w = static_cast<frmPatEdit1*>(hemora::screens::load(Name));
    if (!w) return nullptr;
    w->fill(patient, openerGeometry);
    hemora::screens::show(Name);
    return w;
}

void frmPatEdit1::fill(const Patient& p, const QRect& geometry)
{
    if (geometry.isValid()) {
        QWidget* frame = parentWidget() ? parentWidget() : this;
        frame->setGeometry(geometry);
        ListView1_->setFixedHeight(std::max(pePx(1800), height() - pePx(1800)));
    }
    lGebDat_->setText(p.gebdat);
    lBGR_->setText(p.bgr);
    lVorname_->setText(p.vorname);
    lPNR_->setText(p.pnr);
    lNachName_->setText(p.name);
    lGeschl_->setText(p.sex);
    lName_->setText(vb::rtrim(p.name) + QLatin1Char(' ') + p.vorname);
    Timer1_->start();
}

QString frmPatEdit1::word() const { return settings::text(QStringLiteral("BEZ_MAC")); }

void frmPatEdit1::Form_Load()
{
    Proc p("[frmPatEdit1] Private Sub Form_Load()");
    p(1, [&] {
        lMac_->setText(word() + QLatin1Char(':'));
        pbAZStart_->setText(word() + QStringLiteral(" ändern"));
    });
    p(2, [&] {
        // Kept for the list the first tick fills: one hand-over of a session an opening, not two.
        opening_.emplace(peOpenSite());
        db::Recordset rs = opening_->query(QStringLiteral("select stat, aktiv from konten where aktiv = -1 order by stat"));
        for (; !rs.isEOF(); rs.MoveNext()) cmbStation_->addItem(vb::trim(rs.text(QStringLiteral("stat"))));
    });
    p(3, [&] { mod_advListView::SetExtendedStyle(ListView1_->view(), mod_advListView::LVS_EX_FULLROWSELECT); });
    // No ward chosen at opening: the first of the list would move the patient where nobody chose.
    p(4, [&] { cmbStation_->setCurrentIndex(-1); });
    p(5, [&] {
        const bool on = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
        for (QWidget* w : {static_cast<QWidget*>(lMacKurz_), static_cast<QWidget*>(txtAZkurz_), static_cast<QWidget*>(pbAZkurzStarten_)}) {
            w->setEnabled(on);
            w->setVisible(on);
        }
    });
}

void frmPatEdit1::Timer1_Timer()
{
    Proc p("[frmPatEdit1] Private Sub Timer1_Timer()");
    p(1, [&] { Timer1_->stop(); });
    p(2, [&] { LoadInfo(); });
}

void frmPatEdit1::Command1_Click()
{
    Proc p("[frmPatEdit1] Private Sub Command1_Click()");
    p(1, [&] { LoadInfo(); });
}

void frmPatEdit1::LoadInfo()
{
    Proc p("[frmPatEdit1] Sub LoadInfo()");
    p(1, [&] {
        ListView1_->clear();
        mod_advListView::SetExtendedStyle(ListView1_->view(), mod_advListView::LVS_EX_FULLROWSELECT);
    });
    p(2, [&] {
        // The opening's connection for the first list (read now, at its tick), a fresh one later.
        db::Database d = opening_ ? std::move(*opening_) : peOpenSite();
        opening_.reset();
        db::Recordset rs = d.query(QStringLiteral("SELECT * FROM pat_stat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"),
                                   {vb::rtrim(lPNR_->text())});
        // The case numbers of all the patient's admissions in one read, not two connections a row.
        QHash<QString, QHash<QString, Module7::CaseNumbers>> numbers;
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString pnr = vb::rtrim(rs.text(QStringLiteral("pnr")));
            const QString auf = vb::rtrim(rs.text(QStringLiteral("aufnahme")));
            if (!numbers.contains(pnr)) numbers.insert(pnr, Module7::caseNumbersOfPatient(pnr, d));
            const Module7::CaseNumbers n = numbers[pnr].value(auf);
            const QString& az = n.kisnr;
            const QString& azKurz = n.intnummer;
            const int row = ListView1_->addItem(rs.text(QStringLiteral("aufnahme")));
            if (!rs.isNull(QStringLiteral("WANNEIN")))
                ListView1_->setSubItem(row, 1, mod_tools::ShownStamp(rs.text(QStringLiteral("WANNEIN"))));
            if (!rs.isNull(QStringLiteral("stat"))) ListView1_->setSubItem(row, 2, rs.text(QStringLiteral("stat")));
            ListView1_->setSubItem(row, 3, az);
            ListView1_->setSubItem(row, 4, azKurz);
        }
        ListView1_->filled();
        d.close();
    });
}

QString frmPatEdit1::chosenAdmission() const
{
    const int row = ListView1_->selectedRow();
    return row < 0 ? QString() : ListView1_->itemText(row);
}

void frmPatEdit1::pbStart_Click()
{
    Proc p("[frmPatEdit1] Private Sub pbStart_Click()");
    const QString auf = chosenAdmission();
    if (auf.isEmpty()) {
        platform::MsgBox(QStringLiteral("Keine Hemoraaufnahme ausgewählt !"), platform::vbOKOnly | platform::vbInformation);
        return;
    }
    if (vb::trim(cmbStation_->currentText()).isEmpty()) {
        platform::MsgBox(QStringLiteral("Keine Station ausgewählt !"), platform::vbOKOnly | platform::vbInformation);
        return;
    }
    p(2, [&] { pbStart_->setEnabled(false); });
    const QString pnr = lPNR_->text();
    QString verdatum = QStringLiteral(""), verdat = QStringLiteral("");
    p(4, [&] {
        db::Database d = peOpenSite();
        d.forEachRow(QStringLiteral("SELECT verdatum, verdat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                     {vb::rtrim(pnr), auf}, [&](const QVariantList& v) {
                         if (!v.at(0).isNull()) verdatum = v.at(0).toString();
                         if (!v.at(1).isNull()) verdat = v.at(1).toString();
                     });
        d.close();
    });
    p(5, [&] { mod_hemorauh::StationsWechsel(pnr, auf, verdatum, verdat, cmbStation_->currentText()); });
    p(6, [&] { platform::MsgBox(QStringLiteral("Patient(in) verlegt"), platform::vbOKOnly | platform::vbInformation, windowTitle()); });
    p(7, [&] {
        LoadInfo();
        pbStart_->setEnabled(true);
    });
}

void frmPatEdit1::storeNumber(const char* column, const person::Taken& who, const QString& aufnahme, const QString& number,
                              db::Database& d)
{
    const QString intpd = vb::rtrim(who.pnr()) + vb::rtrim(aufnahme) + mod_tools::CreateWannein();
    mod_hemorauh::DuplicateDBRow(QStringLiteral("PATDAT"), who.pnr(), aufnahme, true, QString::fromLatin1(column), number,
                                 QStringLiteral("INTPD"), intpd, QString(), QString(), QString(), QString(), QString(), QString(), d);
}

// The case decided by the gate and stored in one unit of work: "" when stored, else the refusal
// (another person carries the case's number, or the case is in conflict); nothing is written then.
QString frmPatEdit1::admitCase(const char* column, const QString& pnr, const QString& aufnahme, const QString& az,
                               const std::optional<person::Compared>& asked, const QString& gatewayId)
{
    db::Database d = peOpenSite();
    QString refusal;
    d.transaction([&] {
        // The short number is also a case the feed may know, and an identity of its own.
        const bool shortCase = qstrcmp(column, "INTNUMMER") == 0;
        const QString internal = shortCase ? az : QString();
        // The gateway's number for the case, read again under her master's lock.
        if (!gatewayId.isEmpty()) refusal = person::gatewayRefusal(d, pnr, gatewayId, az);
        if (!refusal.isEmpty()) return;
        const person::Decided who = asked ? person::admit(d, *asked, internal) : person::admit(d, pnr, az, internal);
        refusal = who.refusal;
        // The case as the gate spells it (the feed's spelling); the short number as typed.
        if (who) storeNumber(column, *who.taken, aufnahme, shortCase ? az : who.taken->caseNo(), d);
    });
    d.close();
    return refusal;
}

// The association's gateway for a new case number: the number its answer names decides before any
// question. Another number is another person, refused naming both; equal numbers need no question;
// where a side has none the names are compared and the user asked.
bool frmPatEdit1::gatewayCheck(QString& az, const QString& pnr, const QString& title, std::optional<person::Compared>& asked, QString& id)
{
    const auto& gateway = hemora::service(hemora::lookupServices().GetPatinfo4AZPortwerk, "GetPatinfo4AZPortwerk");
    id = gateway(az);
    if (id.isEmpty()) return false;
    db::Database d = peOpenSite();
    const QString theirs = person::gatewayCase(d, id, az);
    const QVariant own = d.scalar(QStringLiteral("SELECT dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}).value_or(QVariant());
    // Her master as stored, not as this window was opened with: the write compares it again.
    const person::Compared master = person::compared(d, pnr, az);
    d.close();
    const QString ours = own.isNull() ? QString() : vb::trim(own.toString());
    if (person::carriesOther(theirs, ours)) {
        platform::MsgBox(title + QStringLiteral(" ") + vb::trim(az) + QStringLiteral(" gehört laut LGAPortwerk zur KIS-Patientennummer ") +
                             theirs + QStringLiteral(", Patient ") + vb::trim(pnr) + QStringLiteral(" trägt ") + ours +
                             QStringLiteral(": ein anderer Patient."),
                         platform::vbOKOnly | platform::vbCritical, windowTitle());
        return false;
    }
    if (!theirs.isEmpty() && !ours.isEmpty()) return true;
    asked = master;
    const auto& compare = hemora::service(hemora::lookupServices().ComparePortwerkAnswer, "ComparePortwerkAnswer");
    return compare(id, az, master.name(), master.vorname(), master.birth(), master.sex(), QString());
}

void frmPatEdit1::pbAZStart_Click()
{
    Proc p("[frmPatEdit1] Private Sub pbAZStart_Click()");
    const QString auf = chosenAdmission();
    if (auf.isEmpty()) {
        platform::MsgBox(QStringLiteral("Keine Hemoraaufnahme ausgewählt !"), platform::vbOKOnly | platform::vbInformation);
        return;
    }
    QString az;
    const QString pnr = lPNR_->text();
    p(2, [&] {
        pbAZStart_->setEnabled(false);
        az = txtAZ_->text();
    });
    const QString changed = word() + QStringLiteral(" geändert");
    const QString wrong = QStringLiteral("Für neue ") + word() + QStringLiteral(" wurde falsche Personendaten gefunden ! ") + word() +
                          QStringLiteral(" wird nicht geändert !!!");
    const auto report = [&](bool ok) {
        if (ok) platform::MsgBox(changed, platform::vbOKOnly | platform::vbInformation, windowTitle());
        else platform::MsgBox(wrong, platform::vbOKOnly | platform::vbCritical, windowTitle());
    };
    bool checked = false;
    p(3, [&] {
        if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1) return;
        checked = true;
        az = hemora::widenCaseNumber(az);
        std::optional<person::Compared> asked;
        QString id;
        bool ok = gatewayCheck(az, pnr, word(), asked, id);
        if (ok) {
            if (const QString refusal = admitCase("KISNR", pnr, auf, az, asked, id); !refusal.isEmpty()) {
                platform::MsgBox(refusal, platform::vbOKOnly | platform::vbCritical, windowTitle());
                return;
            }
        }
        report(ok);
    });
    p(4, [&] {
        if (settings::integer(QStringLiteral("GET_FROM_SAP")) < 1 && settings::integer(QStringLiteral("GET_FROM_HL7")) < 1) return;
        checked = true;
        db::Database d = peOpenSite();
        // The case's present patient against hers: another hospital number is another person and is
        // refused, naming both; where a side has no number the comparison of names asks.
        const person::Case found = person::caseOf(d, az);
        const QVariant own = d.scalar(QStringLiteral("SELECT dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}).value_or(QVariant());
        const QString ours = own.isNull() ? QString() : vb::trim(own.toString());
        bool ok = false;
        std::optional<person::Compared> asked;
        if (found.kind == person::Case::Kind::Conflict) {
            platform::MsgBox(found.text, platform::vbOKOnly | platform::vbCritical, windowTitle());
        } else if (person::carriesOther(found.owner(), ours)) {
            platform::MsgBox(word() + QStringLiteral(" ") + vb::trim(az) + QStringLiteral(" gehört zur KIS-Patientennummer ") + found.owner() +
                                 QStringLiteral(", Patient ") + vb::trim(pnr) + QStringLiteral(" trägt ") + ours +
                                 QStringLiteral(": ein anderer Patient."),
                             platform::vbOKOnly | platform::vbCritical, windowTitle());
        } else if (!found.owner().isEmpty() && !ours.isEmpty()) {
            ok = true;  // the same hospital number on both sides
        } else {
            // Her master as stored, not as this window was opened with; the write compares it again.
            asked = person::compared(d, pnr, az);
            const auto& inbound = hemora::service(hemora::lookupServices().GetPatinfo4AZ, "GetPatinfo4AZ");
            ok = !asked->onMaster() ||
                 inbound(az, asked->name(), asked->vorname(), asked->birth(), asked->sex(), QString(), d);
        }
        d.close();
        if (ok) {
            // Decided again with the write: a case whose number another person took meanwhile, or
            // a master or case changed since the question, is refused.
            if (const QString refusal = admitCase("KISNR", pnr, auf, az, asked); !refusal.isEmpty()) {
                platform::MsgBox(refusal, platform::vbOKOnly | platform::vbCritical, windowTitle());
                return;
            }
        }
        report(ok);
    });
    p(6, [&] {
        if (!checked)
            platform::MsgBox(QStringLiteral("Derzeit keine KIS-Abfrage möglich"), platform::vbOKOnly | platform::vbCritical, windowTitle());
    });
    if (p.left()) return;
    p(7, [&] {
        platform::Pause(caseNumberPauseMs);
        LoadInfo();
        pbAZStart_->setEnabled(true);
    });
}

void frmPatEdit1::pbAZkurzStarten_Click()
{
    Proc p("[frmPatEdit1] Private Sub pbAZkurzStarten_Click()");
    const QString auf = chosenAdmission();
    if (auf.isEmpty()) {
        platform::MsgBox(QStringLiteral("Keine Hemoraaufnahme ausgewählt !"), platform::vbOKOnly | platform::vbInformation);
        return;
    }
    QString az;
    const QString pnr = lPNR_->text();
    p(2, [&] {
        pbAZkurzStarten_->setEnabled(false);
        az = txtAZkurz_->text();
    });
    const bool lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    p(3, [&] {
        if (!lindgau) return;
        az = hemora::widenCaseNumber(az);
        std::optional<person::Compared> asked;
        QString id;
        bool ok = gatewayCheck(az, pnr, word() + QStringLiteral("(kurz)"), asked, id);
        QString refusal;
        if (ok) refusal = admitCase("INTNUMMER", pnr, auf, az, asked, id);
        if (!refusal.isEmpty()) {
            platform::MsgBox(refusal, platform::vbOKOnly | platform::vbCritical, windowTitle());
        } else if (ok) {
            platform::MsgBox(word() + QStringLiteral("(kurz) geändert"), platform::vbOKOnly | platform::vbInformation, windowTitle());
        } else {
            platform::MsgBox(QStringLiteral("Für neue ") + word() + QStringLiteral("(kurz) wurde falsche Personendaten gefunden ! ") + word() +
                                 QStringLiteral("(kurz) wird nicht geändert !!!"),
                             platform::vbOKOnly | platform::vbCritical, windowTitle());
        }
    });
    p(5, [&] {
        if (!lindgau)
            platform::MsgBox(QStringLiteral("Derzeit keine KIS-Abfrage möglich"), platform::vbOKOnly | platform::vbCritical, windowTitle());
    });
    if (p.left()) return;
    p(6, [&] {
        platform::Pause(caseNumberPauseMs);
        LoadInfo();
        pbAZkurzStarten_->setEnabled(true);
    });
}
