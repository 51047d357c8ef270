// The inbound patient table InPat as the hospital system's feed (SAP or HL7) fills it, read by the
// admission screen's case lookups: the hospital panel is filled from a row and the local patients
// are reconciled with it. An input is the feed's rows, one a line in Windows-1252, their columns
// apart by TAB in the order below; a row with fewer columns leaves the rest NULL. The first row's
// case number is looked up.
#include "FuzzSite.h"

#include "../tests/data/AdmissionScreenDouble.h"
#include "core/AnsiFile.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupTables.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "hospital/Module7_hospital.h"
#include "platform/Platform.h"
#include "units/TransfusionTables.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>

namespace {

using namespace hemora;
using S = IAdmissionScreen;

const char* const kColumns[] = {"MAC",    "LIC",        "Name",  "Vorname",          "GebDatTTMMJJJJ", "Geschlecht", "Station",
                                "SVNR",   "Titel",      "Geburtsname", "Klasse", "StatusUebernahme", "Aktiv"};
constexpr int kColumnCount = int(sizeof kColumns / sizeof *kColumns);

db::Database& database()
{
    static db::Database db = [] {
        // An accepted change of the patient master is logged in the workstation folder.
        gLogPatstamm = QStringLiteral("fuzz-patstamm.log");
        db::Database d = fuzz::siteFile("fuzz-inpat.db", [](schema::Catalog& catalog) {
            if (!catalog.table(QStringLiteral("InPat"))) catalog.add(schema::inPatTable());
        });
        return d;
    }();
    return db;
}

// The local patients the reconciliation may find: the feed's usual spelling and a second one
// with the same name.
void masterPatients(db::Database& db)
{
    db.execute(QStringLiteral("DELETE FROM patstamm"));
    struct P {
        const char *pnr, *lic, *name, *vorname, *gdat, *gebdat, *sex;
    };
    const P rows[] = {{"1001", "L1", "MUSTER", "ANNA", "01.02.1960", "1960.02.01", "W"},
                      {"1002", "L2", "MUSTER", "ANNA", "01.02.1960", "1960.02.01", "M"}};
    for (const P& r : rows)
        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, Geschlecht, dvnr1, aktiv) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                   {QString::fromLatin1(r.pnr) + QStringLiteral("x"), QString::fromLatin1(r.pnr), QString::fromLatin1(r.name),
                    QString::fromLatin1(r.vorname), QString::fromLatin1(r.gdat), QString::fromLatin1(r.gebdat),
                    QStringLiteral("A +"), QString::fromLatin1(r.sex), QString::fromLatin1(r.lic)});
}

// The class the panel reads: NULL stays 0, a whole number in the short range; anything else is
// the conversion error the lookup reports (no value).
bool classValue(const QVariant& v, short& klasse)
{
    if (v.isNull()) return true;
    bool ok = false;
    const double d = vb::trim(v.toString()).toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    const double r = std::nearbyint(d);
    if (r < -32768 || r > 32767) return false;
    klasse = static_cast<short>(r);
    return true;
}

// The feed's values the lookups report by design, each in the step that reads it: a class that
// is no whole number in range (13, 6), a NULL LIC on the row the HL7 alternative search found (94),
// and a value the user agreed to take into the patient master that its column cannot hold (3163:
// the write is refused whole). The lookups go on without the value.
bool reportedByDesign(const QString& protocol)
{
    using hemora::fuzz::reports;
    return reports(protocol, "get_from_SAP", 7, 13) || reports(protocol, "get_from_SAP", 7, 6) ||
           reports(protocol, "get_from_HL7", 12, 13) || reports(protocol, "get_from_HL7", 12, 6) ||
           reports(protocol, "get_from_HL7", 6, 94) || reports(protocol, "Patientenstamm_Aendern", 6, 3163);
}

}  // namespace

HEMORA_FUZZ_TARGET(inpat_rows)
{
    db::Database& db = database();
    hemora::fuzz::allowErrorWindows(reportedByDesign);
    settings::setInteger(QStringLiteral("GETHL7_ALTERNATIVE_AZ"), 1);
    settings::setText(QStringLiteral("DB_TRIM"), QStringLiteral("RTRIM"));
    db.execute(QStringLiteral("DELETE FROM InPat"));
    masterPatients(db);

    const QStringList lines = fromAnsi(hemora::fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    QList<QVariantList> rows;
    for (const QString& line : lines) {
        if (rows.size() == 20) break;
        const QStringList cells = QString(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t'));
        QVariantList values;
        for (int i = 0; i < kColumnCount; ++i) values << (i < cells.size() ? QVariant(cells.at(i)) : QVariant());
        QStringList names{QStringLiteral("IntPatPK")};
        QVariantList bound{QString::number(rows.size() + 1)};
        for (int i = 0; i < kColumnCount; ++i) {
            names << QString::fromLatin1(kColumns[i]);
            bound << values.at(i);
        }
        db.execute(QStringLiteral("INSERT INTO InPat (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (?") +
                       QStringLiteral(", ?").repeated(kColumnCount) + QLatin1Char(')'),
                   bound);
        rows << values;
    }
    const QString az = rows.value(0).value(0).toString();

    for (int lookup = 0; lookup < 2; ++lookup) {
        hemora::test::AdmissionScreenDouble screen;
        setAdmissionScreen(&screen);
        if (lookup == 0) Module7::get_from_SAP(QStringLiteral("amb"), az, db);
        else Module7::get_from_HL7(QStringLiteral("amb"), az, db);
        setAdmissionScreen(nullptr);
        // The SAP lookup takes the first open row of the case as the database hands it: with one row
        // in the feed that is the row, and its name and class must stand in the panel as read.
        if (lookup == 0 && rows.size() == 1) {
            const QVariantList& r = rows.at(0);
            const QString status = r.at(11).isNull() ? QString() : vb::trim(r.at(11).toString());
            const bool active = r.at(12).toString() == QLatin1String("-1") && vb::trim(az) == az;
            short klasse = 0;
            if (active && status != QLatin1String("1") && classValue(r.at(10), klasse)) {
                const QString name = r.at(2).isNull() ? QString() : vb::trim(r.at(2).toString()).toUpper();
                if (screen.caption(S::Caption::Lkisname) != name) std::abort();
                const bool marked = klasse > 0 && klasse != 2;
                if (marked && screen.caption(S::Caption::LKISKlasse) != QLatin1String("X")) std::abort();
            }
        }
    }
    // The check of a new case number against the feed.
    (void)Module7::GetPatinfo4AZ(az, QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"),
                                 QStringLiteral("W"), QString(), db);
    QFile::remove(platform::ProgramFile(gLogPatstamm));
}
