// The hospital cases as the regional patient administration (its view pat_view, here a table of the
// site) and the systema tables (PAT_AUF with PAT_AUF_ARCHIV, a SQLite file over the SQLite ODBC
// driver) deliver them, read by the admission screen's case lookups with the reconciliation. An
// input is the cases, one a line in Windows-1252, their columns apart by TAB in the order below; a
// row with fewer columns leaves the rest NULL. The first row's department code and case number are
// looked up in both sources.
#include "FuzzSite.h"

#include "../tests/data/AdmissionScreenDouble.h"
#include "core/AnsiFile.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "hospital/HospitalTables.h"
#include "hospital/Module7_hospital.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>

namespace {

using namespace hemora;
using S = IAdmissionScreen;

// The columns of a line; in the systema tables the title lies in PAT_AUF_ARCHIV.
const char* const kColumns[] = {"pat_ambk",   "pat_az",     "pat_jhdt",   "pat_name",   "pat_vorname",
                                "pat_geb_name", "pat_geb_datum", "pat_ges", "pat_titel",  "pat_pid_nr",
                                "pat_auf_nr", "pat_svnr_4", "pat_last_lst", "pat_last_klasse"};
constexpr int kColumnCount = int(sizeof kColumns / sizeof *kColumns);
constexpr int kTitel = 8;

schema::Table caseTable(const char* name, bool withTitle, bool withHospital)
{
    using schema::Type;
    schema::Table t;
    t.name = QString::fromLatin1(name);
    if (withHospital) t.columns.push_back(schema::text("KHS_KH_KZ", 20));
    for (int i = 0; i < kColumnCount; ++i) {
        if (i == kTitel && !withTitle) continue;
        const bool number = i == 2 || i == kColumnCount - 1;
        t.columns.push_back(number ? schema::col(kColumns[i], Type::Long) : schema::text(kColumns[i], 255));
    }
    return t;
}

db::Database& database()
{
    static db::Database db = [] {
        gLogPatstamm = QStringLiteral("fuzz-patstamm.log");
        return fuzz::siteFile("fuzz-hospital-view.db", [](schema::Catalog& catalog) {
            // The site's own regional view, here a table of its columns.
            catalog.add(caseTable("pat_view", true, true));
            schema::addHospitalTables(catalog);
        });
    }();
    return db;
}

QString systemaPath() { return QDir(fuzz::homeFolder()).filePath(QStringLiteral("fuzz-systema.db")); }

bool systemaDriver()
{
    QFile inst(QStringLiteral("/etc/odbcinst.ini"));
    return inst.open(QIODevice::ReadOnly) && inst.readAll().contains("[SQLite3]");
}

db::Database& systema()
{
    static db::Database db = [] {
        QFile::remove(systemaPath());
        db::Database d = db::Database::openSqlite(systemaPath(), true);
        schema::Catalog c;
        c.add(caseTable("PAT_AUF", false, false));
        schema::Table archiv;
        archiv.name = QStringLiteral("PAT_AUF_ARCHIV");
        archiv.columns = {schema::text("pat_auf_nr", 255), schema::text("pat_titel", 255)};
        c.add(archiv);
        for (const QString& sql : c.createStatements(schema::Engine::SQLite)) d.execute(sql);
        return d;
    }();
    return db;
}

void masterPatients(db::Database& db)
{
    db.execute(QStringLiteral("DELETE FROM patstamm"));
    db.execute(QStringLiteral("DELETE FROM patdat"));
    db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, Geschlecht, dvnr1, aktiv) "
                              "VALUES ('1001x', '1001', 'MUSTER', 'ANNA', '01.02.1960', '1960.02.01', 'A +', 'W', 'L1', -1)"));
    db.execute(QStringLiteral("INSERT INTO patdat (INTPD, pnr, aufnahme, kisnr, aktiv) VALUES ('1001-1', '1001', '1', 'AB99999999', -1)"));
}

// A class that is no whole number in range (13, 6) and a Null column (94) are reported by design in
// the step that reads them; so is a value the user agreed to take into the patient master that its
// column cannot hold (3163). The lookups go on without the value.
bool reportedByDesign(const QString& protocol)
{
    using hemora::fuzz::reports;
    for (const char* proc : {"get_from_duko_land_xrb", "get_from_systema"})
        for (int step = 10; step <= 21; ++step)
            if (reports(protocol, proc, step, 94) || reports(protocol, proc, step, 13) || reports(protocol, proc, step, 6))
                return true;
    return reports(protocol, "Patientenstamm_Aendern", 6, 3163);
}

}  // namespace

HEMORA_FUZZ_TARGET(hospital_view_rows)
{
    db::Database& db = database();
    hemora::fuzz::allowErrorWindows(reportedByDesign);
    settings::setInteger(QStringLiteral("PATDAT_KISNR_CHECK"), 1);
    db.execute(QStringLiteral("DELETE FROM pat_view"));
    masterPatients(db);
    const bool withSystema = systemaDriver();
    if (withSystema) {
        systema().execute(QStringLiteral("DELETE FROM PAT_AUF"));
        systema().execute(QStringLiteral("DELETE FROM PAT_AUF_ARCHIV"));
    }

    const QStringList lines = fromAnsi(hemora::fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    QList<QVariantList> rows;
    for (const QString& line : lines) {
        if (rows.size() == 20) break;
        const QStringList cells = QString(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t'));
        QVariantList values;
        for (int i = 0; i < kColumnCount; ++i) values << (i < cells.size() ? QVariant(cells.at(i)) : QVariant());
        QStringList names{QStringLiteral("KHS_KH_KZ")};
        for (int i = 0; i < kColumnCount; ++i) names << QString::fromLatin1(kColumns[i]);
        db.execute(QStringLiteral("INSERT INTO pat_view (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ('433'") +
                       QStringLiteral(", ?").repeated(kColumnCount) + QLatin1Char(')'),
                   values);
        if (withSystema) {
            QStringList own;
            QVariantList bound;
            for (int i = 0; i < kColumnCount; ++i) {
                if (i == kTitel) continue;
                own << QString::fromLatin1(kColumns[i]);
                bound << values.at(i);
            }
            systema().execute(QStringLiteral("INSERT INTO PAT_AUF (") + own.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (?") +
                                  QStringLiteral(", ?").repeated(kColumnCount - 2) + QLatin1Char(')'),
                              bound);
            systema().execute(QStringLiteral("INSERT INTO PAT_AUF_ARCHIV (pat_auf_nr, pat_titel) VALUES (?, ?)"),
                              {values.at(10), values.at(kTitel)});
        }
        rows << values;
    }
    const QString ambk = rows.value(0).value(0).toString();
    const QString az = rows.value(0).value(1).toString();

    {
        hemora::test::AdmissionScreenDouble screen;
        setAdmissionScreen(&screen);
        Module7::get_from_duko_land_xrb(ambk, az, QString(), db);
        setAdmissionScreen(nullptr);
        // One case, found by its own values (upper-case department code, the century of its number),
        // every column present and a class in range: its cleaned name stands in the panel.
        if (rows.size() == 1) {
            const QVariantList& r = rows.at(0);
            bool complete = true;
            for (const QVariant& v : r) complete = complete && !v.isNull();
            bool ok = false;
            const double k = complete ? vb::trim(r.at(kColumnCount - 1).toString()).toDouble(&ok) : 0;
            const bool classOk = ok && std::isfinite(k) && std::nearbyint(k) >= -32768 && std::nearbyint(k) <= 32767 &&
                                 QString::number(qlonglong(k)) == r.at(kColumnCount - 1).toString();
            const bool found = ambk == ambk.toUpper() && r.at(2).toString() == QString::number(Module7::caseCentury(az));
            if (complete && classOk && found) {
                QString name = vb::trim(r.at(3).toString()).toUpper();
                Module8::namencheck(name);
                if (screen.caption(S::Caption::Lkisname) != vb::trim(name).toUpper()) std::abort();
            }
        }
    }
    if (withSystema) {
        settings::setText(QStringLiteral("ODBCCONN"), QStringLiteral("ODBC;DRIVER=SQLite3;Database=") + systemaPath());
        hemora::test::AdmissionScreenDouble screen;
        setAdmissionScreen(&screen);
        short errcontrol = 0;
        Module7::get_from_systema(ambk, az, errcontrol);
        setAdmissionScreen(nullptr);
        if (errcontrol < 0 || errcontrol > 1) std::abort();
        short ok = 0;
        setAdmissionScreen(&screen);
        Module7::set_grid(ok, db);
        setAdmissionScreen(nullptr);
        // "Abfrage.txt" holds one line: the statement and the search values, never the connect string.
        QFile f(platform::ProgramFile(QStringLiteral("Abfrage.txt")));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            if (b.contains(systemaPath().toLocal8Bit()) || b.count("\r\n") != 1 || !b.endsWith("\r\n")) std::abort();
        }
    }
    QFile::remove(platform::ProgramFile(gLogPatstamm));
}
