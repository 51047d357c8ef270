// An Ortho AutoVue result file (".upl") read by Schnittstelle::Import_from_Ortho into its lists,
// and every patient identifier of it turned into a patient number by the rule both screens use,
// on a small site whose hospital feed knows one identifier. The message boxes are answered. An
// input is the file's bytes. Afterwards the lists keep their empty element 0 and their counts, a
// result's patient key holds only 0-9 and A-Z, and a number is never given to an identifier that
// neither the feed nor, with the patient-number kind "1", the identifier itself names.
#include "FuzzSite.h"

#include "instruments/ortho/AutoVueTables.h"
#include "instruments/ortho/Schnittstelle.h"
#include "units/TransfusionTables.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdlib>

namespace {

using namespace hemora;

db::Database& database()
{
    static db::Database db = [] {
        db::Database d = fuzz::siteFile("fuzz-ortho.db", [](schema::Catalog& c) {
            schema::addAutoVueTables(c);
            if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
        });
        for (const char* sql :
             {"INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Geschlecht, aktiv) VALUES ('m1', '10000001', 'MUSTER', 'EVA', "
              "'01.02.1960', 'W', -1)",
              "INSERT INTO InPat (MAC, Name, vorname, GebDatTTMMJJJJ, wannein, aktiv) VALUES ('4711', 'Muster', 'Eva', '01.02.1960', "
              "'2026.01.01', -1)",
              "INSERT INTO syspara (BEZEICHNUN, WERT) VALUES ('AUTOVUE_PATNRTYP', '1')"})
            d.execute(QString::fromLatin1(sql));
        return d;
    }();
    return db;
}

// Reported by design: reading past the end of the file, and a result position that is no 16-bit
// whole number.
bool reportedByDesign(const QString& protocol)
{
    using hemora::fuzz::reports;
    return reports(protocol, "ReadField", 2, 62) || reports(protocol, "Import_from_Ortho", 10, 13) ||
           reports(protocol, "Import_from_Ortho", 10, 6);
}

}  // namespace

HEMORA_FUZZ_TARGET(ortho_results)
{
    db::Database& db = database();
    hemora::fuzz::allowErrorWindows(reportedByDesign);
    const QString path = QDir(hemora::fuzz::homeFolder()).filePath(QStringLiteral("lauf.upl"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(hemora::fuzz::bytes(data, size));
    f.close();

    const bool complete = Schnittstelle::Import_from_Ortho(path);
    using Schnittstelle::AV_PatCount;
    using Schnittstelle::AV_Patient;
    using Schnittstelle::AV_ResCount;
    using Schnittstelle::AV_Result;
    if (AV_PatCount < 0 || AV_ResCount < 0 || AV_Patient.size() != size_t(AV_PatCount) + 1 ||
        AV_Result.size() != size_t(AV_ResCount) + 1 || !AV_Patient[0].Pnr.isEmpty() || !AV_Result[0].Pnr.isEmpty())
        std::abort();
    // Results belong to a patient read before them.
    if (AV_ResCount > 0 && AV_PatCount == 0) std::abort();
    if (complete && !hemora::fuzz::bytes(data, size).contains('L')) std::abort();
    static const QRegularExpression cleaned(QStringLiteral("^[0-9A-Z]*$"));
    for (int i = 1; i <= AV_ResCount; ++i)
        if (!cleaned.match(AV_Result[i].Pnr).hasMatch()) std::abort();

    for (const char* kind : {"1", "2", "3"}) {
        db.execute(QStringLiteral("UPDATE syspara SET WERT = ? WHERE BEZEICHNUN = 'AUTOVUE_PATNRTYP'"), {QString::fromLatin1(kind)});
        for (int i = 1; i <= AV_PatCount; ++i) {
            const QString id = Schnittstelle::GetNumber(AV_Patient[i].Pnr);
            const QString nr = Schnittstelle::PatNrOfIdentifier(AV_Patient[i].Pnr, db);
            const QString expected = kind[0] == '2' ? (id == QLatin1String("4711") ? QStringLiteral("10000001") : QString())
                                                    : kind[0] == '1' ? id : QString();
            if (nr != expected) std::abort();
        }
    }
}
