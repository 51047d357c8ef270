#include "units/frmKons_aus.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module9.h"
#include "data/UnitExpiry.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/SqlDialect.h"
#include "reports/HMLOCREP_1_alarm.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <optional>
#include <cmath>
#include <functional>

using namespace hemora;

namespace {

QLabel* label(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Free: no status, a single blank, or nothing but blanks.
QString freeCondition()
{
    return QStringLiteral("(stat IS NULL OR stat = ' ' OR ") + sqldialect::lengthFunction() + QLatin1Char('(') +
           sqldialect::trimFunction() + QStringLiteral("(stat)) = 0)");
}

}  // namespace

frmKons_aus::frmKons_aus(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmKons_aus"));
    setWindowTitle(QStringLiteral("Konservenauswahl"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));
    setPalette(pal);
    if (gKonsAusSilent == -1) setAttribute(Qt::WA_DontShowOnScreen);

    Label1_ = label("Label1", this);
    Label2_ = label("Label2", this);
    Label3_ = label("Label3", this);
    Label4_ = label("Label4", this);
    Label5_ = label("Label5", this);
    Label6_ = label("Label6", this);
    Label7_ = label("Label7", this);
    Label8_ = label("Label8", this);
    Label9_ = label("Label9", this);
    Label10_ = label("Label10", this);
    Label11_ = label("Label11", this);
    QFont big = Label8_->font();
    big.setPointSize(16);
    big.setBold(true);
    Label8_->setFont(big);
    for (QLabel* l : {Label8_, Label9_}) l->setStyleSheet(QStringLiteral("color: red;"));
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    Command1_ = new QPushButton(QStringLiteral("Konservenalarm drucken"), this);
    Command1_->setObjectName(QStringLiteral("Command1"));
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(10000);

    auto* patient = new QGroupBox(QStringLiteral("Patientendaten..."), this);
    auto* pg = new QGridLayout(patient);
    pg->addWidget(new QLabel(QStringLiteral("PatientenNr.:"), patient), 0, 0);
    pg->addWidget(Label1_, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("AufnahmeNr.:"), patient), 1, 0);
    pg->addWidget(Label2_, 1, 1);
    pg->addWidget(Label5_, 2, 0);
    pg->addWidget(Label6_, 2, 1);
    auto* request = new QGroupBox(QStringLiteral("Konservenanforderung..."), this);
    auto* rg = new QGridLayout(request);
    rg->addWidget(new QLabel(QStringLiteral("Konservenanzahl:"), request), 0, 0);
    rg->addWidget(Label3_, 0, 1);
    rg->addWidget(new QLabel(QStringLiteral("Blutart:"), request), 1, 0);
    rg->addWidget(Label4_, 1, 1);
    rg->addWidget(new QLabel(QStringLiteral("Blutgruppe:"), request), 2, 0);
    rg->addWidget(Label7_, 2, 1);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Status:"), this), 0, 0);
    g->addWidget(Label11_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Aktion:"), this), 1, 0);
    g->addWidget(Label10_, 1, 1);
    g->addWidget(patient, 2, 0, 1, 2);
    g->addWidget(request, 3, 0, 1, 2);
    g->addWidget(Label8_, 4, 0, 1, 2);
    g->addWidget(Label9_, 5, 0, 1, 2);
    g->addWidget(ProgressBar1_, 6, 0, 1, 2);
    g->addWidget(Command1_, 7, 0, 1, 2);
    setFixedSize(640, 460);

    connect(Command1_, &QPushButton::clicked, this, [this] { guarded("frmKons_aus", "Command1_Click", [this] { Command1_Click(); }); });
    connect(timer_, &QTimer::timeout, this, [this] { guarded("frmKons_aus", "Timer1_Timer", [this] { Timer1_Timer(); }); });
    Form_Load();
}

void frmKons_aus::Form_Load()
{
    Proc p("[frmKons_aus] Private Sub Form_Load()");
    p(1, [&] {
        timer_->stop();
        Command1_->setEnabled(false);
        // Below the main window's menu bar, never over it: the menu stays free while the alarm shows.
        QPoint at(7, 7);
        if (QMainWindow* main = menus::mainWindow()) {
            const QWidget* below = main->centralWidget() ? main->centralWidget() : main;
            at = below->mapToGlobal(QPoint(7, 7));
            if (main->menuBar()) at.setY(std::max(at.y(), main->menuBar()->mapToGlobal(QPoint(0, main->menuBar()->height())).y() + 7));
        }
        move(at);
        raise();
        platform::DoEvents();
    });
    p(2, [&] { db_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(3, [&] {
        if (settings::integer(QStringLiteral("APO_MODUL")) == 1) Suche_APO_Bestand(db_);
    });
    p(4, [&] {
        if (gKonsAusSilent != -1) show();
    });
    p(5, [&] {
        Label10_->setText(QStringLiteral("Konservenauswahl"));
        Label11_->setText(QStringLiteral("Automatische Konservenauswahl"));
        konssearch(1);
    });
    p(6, [&] {
        Label11_->setText(QStringLiteral("Manuelle Konservenauswahl"));
        konssearch(0);
    });
    p(7, [&] {
        // Said as it ended: the check prints and reserves nothing by itself.
        Label11_->setText(QStringLiteral("Bestandsprüfung beendet"));
        Label10_->setText(shortfalls_ == 0 ? QStringLiteral("Keine Fehlmengen")
                                           : QStringLiteral("Fehlmengen für %1 Anforderung%2").arg(shortfalls_).arg(shortfalls_ == 1 ? "" : "en"));
        timer_->start();
        Command1_->show();
        Command1_->setEnabled(true);
    });
}

void frmKons_aus::set_screen()
{
    for (QLabel* l : {Label8_, Label9_, Label7_, Label5_, Label6_}) l->clear();
}

namespace {

// The unit's Kell sign: the column the receipt fills, else the group's last character as the
// receipt takes it.
QString unitKell(const QVariant& kellColumn, const QString& bgr)
{
    const QString stored = kellColumn.isNull() ? QString() : vb::trim(kellColumn.toString());
    if (!stored.isEmpty()) return stored;
    const QString t = vb::trim(bgr);
    return t.size() > 9 && (t.endsWith(QLatin1Char('+')) || t.endsWith(QLatin1Char('-'))) ? t.right(1) : QString();
}

}  // namespace

frmKons_aus::Search frmKons_aus::searchPattern(const QString& bgrMuster, const QString& kellog, int slen)
{
    const QString deli1 = settings::text(QStringLiteral("SQL_DELI1"));
    const QString kell = vb::trim(kellog);
    Search s;
    if (slen < 10) {
        s.pattern = s.group = vb::trim(bgrMuster.left(2));
        return s;
    }
    // A longer pattern (a group with its Kell sign) is searched by its first nine characters; the
    // request's Kell wish decides the Kell sign. The receipt stores the formula padded to twelve
    // characters with the Kell sign last, so the sign follows a wildcard.
    const QString base = bgrMuster.size() > 9 ? bgrMuster.left(9) : bgrMuster;
    s.group = vb::trim(base);
    s.pattern = base + deli1 + (kell == QLatin1String("-") || kell == QLatin1String("+") ? kell : QString());
    return s;
}

bool frmKons_aus::likeMatch(const QString& pattern, const QString& text, const QString& any, const QString& one)
{
    // Matches from pattern position i and text position j on.
    std::function<bool(int, int)> match = [&](int i, int j) -> bool {
        if (i == pattern.size()) return j == text.size();
        if (!any.isEmpty() && pattern.mid(i, any.size()) == any) {
            for (int k = j; k <= text.size(); ++k)
                if (match(i + int(any.size()), k)) return true;
            return false;
        }
        if (j == text.size()) return false;
        if (!one.isEmpty() && pattern.mid(i, one.size()) == one) return match(i + int(one.size()), j + 1);
        return pattern.at(i) == text.at(j) && match(i + 1, j + 1);
    };
    return match(0, 0);
}

void frmKons_aus::konssearch(short mode)
{
    Proc p("[frmKons_aus] Sub konssearch(mode As Integer)", {{"mode", int(mode)}});
    const QString deli1 = settings::text(QStringLiteral("SQL_DELI1")), deli2 = settings::text(QStringLiteral("SQL_DELI2"));
    p(1, [&] {
        Module2::SetHourglass(this);
        Label10_->setText(QStringLiteral("Patienten mit Konservenanforderung selektieren"));
        for (QLabel* l : {Label1_, Label2_, Label3_, Label4_, Label5_, Label6_, Label7_}) l->clear();
    });
    db::Recordset requests;
    // This pass's alarms, kept against the stored ones at its end: the open requests are many, and an
    // alarm that stands unchanged is not written again.
    std::vector<Module5::KalarmRow> alarms;
    // The requests' patients as their master rows stand, read once: a read each, on a connection
    // opened anew each time, grew with every request left open.
    struct Master {
        QString name, vorname, gdat, sex;
    };
    QHash<QString, Master> masters;
    QHash<QString, QString> wards;  // pnr and admission: the ward, a null text where it has none
    p(4, [&] {
        const db::Recordset read = db_.query(QStringLiteral("SELECT pnr, name, vorname, gdat, geschlecht FROM patstamm WHERE aktiv = -1 "
                                                            "AND pnr IN (SELECT pnr FROM patkr_a WHERE K_rest > 0 AND aktiv = -1)"));
        const auto cell = [](const QVariant& v, const QString& missing = QString()) { return v.isNull() ? missing : v.toString(); };
        for (const QVariantList& m : read.rows())
            if (!masters.contains(m.at(0).toString()))
                masters.insert(m.at(0).toString(), {cell(m.at(1)), cell(m.at(2), QStringLiteral("UBK")), cell(m.at(3)), cell(m.at(4))});
        // Their wards as well, for the alarms of those short of units.
        const db::Recordset stations = db_.query(QStringLiteral("SELECT s.pnr, s.aufnahme, s.stat FROM pat_stat s WHERE s.aktiv = -1 AND EXISTS "
                                                                "(SELECT 1 FROM patkr_a k WHERE k.pnr = s.pnr AND k.aufnahme = s.aufnahme "
                                                                "AND k.K_rest > 0 AND k.aktiv = -1)"));
        for (const QVariantList& w : stations.rows()) {
            const QString key = w.at(0).toString() + QChar(0x1f) + w.at(1).toString();
            if (!wards.contains(key)) wards.insert(key, w.at(2).isNull() ? QString() : w.at(2).toString());
        }
        requests = db_.query(QStringLiteral("SELECT pnr, aufnahme, bart, K_rest, BgrMuster, kellog FROM patkr_a "
                                            "WHERE K_rest > 0 AND aktiv = -1"));
        ProgressBar1_->setMaximum(std::max(1, requests.RecordCount()));
        ProgressBar1_->setValue(0);
    });
    const QString free = freeCondition();
    // The units this pass counted for a request: held here, never marked in the shared stock,
    // where a mark would hide them from other workstations and outlive a killed pass.
    QSet<QString> setAside;
    // The products the requests name, with the products that stand in for each.
    struct Product {
        bool known = false;
        QString name;
        int slen = 0;
        QStringList kinds;
    };
    QHash<QString, Product> products;
    // A free unit as the requests judge it, its key and Kell read once a pass.
    struct FreeUnit {
        QString key, bgr, npnr;
        QVariant kell;
        bool kept;  // NPNR set: kept from that patient
    };
    QHash<QString, std::vector<FreeUnit>> freeUnits;
    // LIKE's verdict on a unit's group, once a pattern and group: the requests short of units
    // (hundreds on a busy site) each go through every free unit of their pattern.
    QHash<QString, bool> likes;
    // What the frames show at the end: the last request short of units, or nothing.
    struct Shown {
        QString texts[9];
    };
    std::optional<Shown> lastAlarm;
    QLabel* const shownLabels[9] = {Label1_, Label2_, Label3_, Label4_, Label5_, Label6_, Label7_, Label8_, Label9_};
    shortfalls_ = 0;
    int done = 0;
    QElapsedTimer painted;
    for (const auto& r : requests.rows()) {
        if (p.left()) break;
        ProgressBar1_->setValue(++done);
        p(5, [&] {
            set_screen();
            if (r.at(4).isNull() || vb::trim(r.at(4).toString()).isEmpty()) return;
            const QString muster = vb::trim(r.at(4).toString());
            long count = r.at(3).toInt();
            const QString pnr = r.at(0).toString(), aufnahme = r.at(1).toString(), bart = r.at(2).toString();
            // A product is read once a pass: the open requests are many, their products few.
            if (!products.contains(bart)) {
                const db::Recordset type =
                    db_.query(QStringLiteral("SELECT bezeichnun, slen FROM blutart WHERE Blutart = ?"), {bart});
                Product read;
                read.known = !type.isEOF();
                if (read.known) {
                    read.name = type.text(QStringLiteral("bezeichnun"));
                    read.slen = type.isNull(QStringLiteral("slen")) ? 0 : type.field(QStringLiteral("slen")).toInt();
                    read.kinds = {vb::trim(bart)};
                    const db::Recordset equivalents = db_.query(QStringLiteral("SELECT BAEQUV FROM aequv WHERE bart = ? AND aktiv = -1"), {bart});
                    for (const auto& e : equivalents.rows())
                        if (!e.at(0).isNull()) read.kinds << e.at(0).toString();
                }
                products.insert(bart, read);
            }
            const Product& product = products[bart];
            if (!product.known) return;
            const QString bartbez = product.name;
            const int slen = product.slen;
            const Master master = masters.value(pnr, Master{QString(), QStringLiteral("UBK"), QString(), QString()});
            const QString &name = master.name, &vorname = master.vorname, &gdat = master.gdat, &sex = master.sex;
            Label5_->setText(name);
            Label6_->setText(vorname);
            Label1_->setText(pnr);
            Label2_->setText(aufnahme);
            Label3_->setText(QLatin1Char(' ') + QString::number(count));
            Label4_->setText(bart);
            Label7_->setText(muster);
            // The window shows the pass as it goes, painted a few times a second: a paint for each of
            // hundreds of open requests was most of the pass.
            if (!painted.isValid() || painted.elapsed() >= 100) {
                platform::DoEvents();
                painted.start();
            }
            // gdat holds the birth date as dd.mm.yyyy: its last four characters are the year.
            const bool kellRestricted =
                clock::today().year() - lookups::leadingNumber(gdat.right(4)) < 50 && sex != QLatin1String("M");
            if (vb::trim(name).isEmpty()) return;
            const Search search = searchPattern(muster, r.at(5).toString(), slen);

            const QStringList& kinds = product.kinds;
            // The free units of a pattern and products are read once a pass; the units kept from
            // this patient (NPNR) are left out here.
            const QString wanted = search.pattern + deli1 + QChar(0x1f) + kinds.join(QChar(0x1f));
            if (!freeUnits.contains(wanted)) {
                db::Params params = {search.pattern + deli1};
                for (const QString& pr : kinds) params << pr;
                const db::Recordset read = db_.query(
                    QStringLiteral("SELECT knr, bart, bgr, KELL, NPNR FROM blutban1 WHERE aktiv = -1 AND ") + free +
                        QStringLiteral(" AND bgr LIKE ? AND ") + sqldialect::trimFunction() + QStringLiteral("(bart) IN (") +
                        QStringList(kinds.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QStringLiteral(") ORDER BY abldat"),
                    params);
                std::vector<FreeUnit> units;
                for (const QVariantList& c : read.rows())
                    units.push_back({vb::trim(c.at(0).toString()) + QLatin1Char('|') + vb::trim(c.at(1).toString()), c.at(2).toString(),
                                     c.at(4).toString(), c.at(3), !c.at(4).isNull()});
                freeUnits.insert(wanted, std::move(units));
            }
            const QString like = search.pattern + deli1;
            for (const FreeUnit& c : *freeUnits.constFind(wanted)) {
                if (count <= 0) break;
                if (c.kept && c.npnr == pnr) continue;
                // A unit counted for an earlier request counts for no other.
                if (setAside.contains(c.key)) continue;
                // The engines differ in the case of LIKE: the Rh formula's case matters.
                const QString asked = like + QChar(0x1f) + c.bgr;
                auto verdict = likes.constFind(asked);
                if (verdict == likes.cend()) verdict = likes.insert(asked, likeMatch(like, c.bgr, deli1, deli2));
                if (!*verdict) continue;
                if (kellRestricted && unitKell(c.kell, c.bgr) == QLatin1String("+")) continue;
                setAside.insert(c.key);
                --count;
            }
            if (count <= 0) return;
            Label8_->setText(QStringLiteral("ALARM ") + QLatin1Char(' ') + QString::number(count) +
                             QStringLiteral(" Konserven der Blutgruppe ") + search.group);
            Label9_->setText(QStringLiteral("Blutart ") + bart + QStringLiteral(" offen und nicht im freien Bestand des Blutdepot vorhanden!"));
            ++shortfalls_;
            Shown shown;
            for (int i = 0; i < 9; ++i) shown.texts[i] = shownLabels[i]->text();
            lastAlarm = shown;
            QString station;
            // No ward row names none; a row without its ward's name is asked for alone, which says so.
            const auto ward = wards.constFind(pnr + QChar(0x1f) + aufnahme);
            if (ward != wards.cend() && ward->isNull()) Module7::get_aktual_station(pnr, aufnahme, station, db_);
            else if (ward != wards.cend()) station = *ward;
            alarms.push_back(Module5::kalarm_row(name, vorname, gdat, muster, bart, static_cast<short>(count), bart, search.group,
                                                 station, pnr, bartbez));
        });
    }
    Proc r("[frmKons_aus] Sub konssearch_release()");
    // What the pass found, also when it was left: the alarms of a pass before do not stand for it.
    r(5, [&] { Module5::keep_kalarm(alarms, db_); });
    r(6, [&] {
        // The frames name the request the alarm is about, or nothing.
        for (int i = 0; i < 9; ++i) shownLabels[i]->setText(lastAlarm ? lastAlarm->texts[i] : QString());
        ProgressBar1_->setValue(ProgressBar1_->maximum());
        Module2::ResetHourglass(this);
    });
}

void frmKons_aus::Suche_APO_Bestand(db::Database& db)
{
    Proc p("[frmKons_aus] Sub Suche_APO_Bestand(db As Database)", {{"db", objParam}});
    p(1, [&] { Module5::delete_tabelle_select(QStringLiteral("kalarm"), db); });
    bool alarm = false;
    p(2, [&] {
        const db::Recordset products = db.query(
            QStringLiteral("SELECT Blutart, mindestmenge, sollmenge, BEZEICHNUN FROM blutart WHERE aktiv = -1 AND "
                           "barttyp = 'APO' AND sollmenge IS NOT NULL AND mindestmenge IS NOT NULL"));
        for (const auto& pr : products.rows()) {
            const QString code = pr.at(0).toString();
            // An expired unit is no stock: it never reaches a patient.
            int free = 0;
            const QDate today = clock::today();
            const db::Recordset units =
                db.query(QStringLiteral("SELECT abldat FROM blutban1 WHERE aktiv = -1 AND bart = ? AND ") + freeCondition(), {code});
            for (const auto& u : units.rows())
                if (!unitExpired(u.at(0).isNull() ? QString() : u.at(0).toString(), today)) ++free;
            if (pr.at(1).toDouble() > free) {
                alarm = true;
                Module5::write_to_kalarm(QStringLiteral("APO"), QString(""), QString(""), QString(""), code,
                                         static_cast<short>(std::nearbyint(pr.at(2).toDouble() - free)), code, QString(""),
                                         QString(""), QString(""), pr.at(3).toString(), db);
            }
        }
    });
    p(4, [&] {
        if (alarm) HMLOCREP_1::kons_alarm_druck(QStringLiteral("apoalarm.rpt"), db);
    });
}

void frmKons_aus::Command1_Click()
{
    Proc p("[frmKons_aus] Private Sub Command1_Click()");
    p(1, [&] {
        timer_->stop();
        Command1_->setEnabled(false);
    });
    p(2, [&] { HMLOCREP_1::kons_alarm_druck(QStringLiteral("kaalarm.rpt"), db_); });
    p(3, [&] { close(); });
}

void frmKons_aus::Timer1_Timer()
{
    timer_->stop();
    close();
}
