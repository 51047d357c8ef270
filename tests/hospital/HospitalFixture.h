// Fixture of the hospital-system suites: the admission screen's fixture with the connection list, the
// inbound patient table and the gateway's answer table; rows written as the feed would write them.
#pragma once
#include "archive/ArchiveTables.h"
#include "hospital/HospitalTables.h"
#include "hospital/Module7_hospital.h"
#include "patients/AdmissionFixture.h"
#include "units/TransfusionTables.h"

namespace hemora::test {

class HospitalTest : public AdmissionTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        AdmissionTest::addTables(c);
        schema::addHospitalTables(c);
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
        if (!c.table(QStringLiteral("InPatPK"))) c.add(schema::inPatPKTable());
        if (!c.table(QStringLiteral("LINDGAUPatientKommunikation"))) c.add(schema::patientKommunikationTable());
    }
    void SetUp() override
    {
        AdmissionTest::SetUp();
        if (IsSkipped()) return;
        Module7::installHospitalServices();
    }

    // One InPat row as the feed writes it; `cols` override or add columns.
    void inpat(const QString& mac, const QString& lic, QMap<QString, QVariant> cols = {})
    {
        static int key = 0;
        QMap<QString, QVariant> v{{"IntPatPK", QStringLiteral("2024%1").arg(++key, 10, 10, QLatin1Char('0'))},
                                  {"MAC", mac},
                                  {"LIC", lic},
                                  {"Name", QStringLiteral("Muster")},
                                  {"Vorname", QStringLiteral("Anna")},
                                  {"GebDatTTMMJJJJ", QStringLiteral("01.02.1960")},
                                  {"Geschlecht", QStringLiteral("W")},
                                  {"Station", QStringLiteral("st1")},
                                  {"Aktiv", -1}};
        for (auto it = cols.begin(); it != cols.end(); ++it) v[it.key()] = it.value();
        QStringList names;
        QVariantList values;
        for (auto it = v.begin(); it != v.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        row("InPat", names, values);
    }
    // A patient master row.
    void master(const QString& pnr, const QVariant& lic, const QVariant& svnr, const QString& name = QStringLiteral("MUSTER"),
                const QString& gdat = QStringLiteral("01.02.1960"))
    {
        const QString gebdat = gdat.mid(6, 4) + QLatin1Char('.') + gdat.mid(3, 2) + QLatin1Char('.') + gdat.left(2);
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "Geschlecht", "svnr", "dvnr1", "DWLang",
                         "RHPosNeg", "aktiv"},
            {pnr + QStringLiteral("x"), pnr, name, QStringLiteral("ANNA"), gdat, gebdat, QStringLiteral("A +"),
             QStringLiteral("W"), svnr, lic, QStringLiteral("schwach D"), 1, -1});
    }
    QString cap(S::Caption c) { return screen()->caption(c); }
    bool shown(S::Caption c) { return screen()->isCaptionVisible(c); }
};

}  // namespace hemora::test
