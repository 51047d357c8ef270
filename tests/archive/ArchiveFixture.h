// Fixture of the archive suites: the site's tables, the archive's exchange tables and views, and
// row helpers for findings documents.
#pragma once
#include "archive/ArchiveTables.h"
#include "data/LookupFixture.h"

namespace hemora::test {

class ArchiveTest : public LookupTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addArchiveTables(c);
        schema::addArchiveViews(c);
    }
    // A detail row of a document: area (BEREICH2), value, mark and time; WAS "Wert".
    void detail(const QString& id, int lfdnr, const char* area, const QVariant& wert, const char* druck, const QVariant& wannein,
                const char* aufnahme = "0001", const char* kh = "KH1")
    {
        row("LINDGAUBefundDetail", {"BEFUNDID", "LFDNR", "KH", "PNR", "AUFNAHME", "BEREICH1", "BEREICH2", "WAS", "WERT", "DRUCK_J_N", "WANNEIN", "WEREIN"},
            {id, lfdnr, QString::fromLatin1(kh), QStringLiteral("4711"), QString::fromLatin1(aufnahme),
             QStringLiteral("Analysenergebnisse_Weitere"), QString::fromLatin1(area), QStringLiteral("Wert"), wert,
             QString::fromLatin1(druck), wannein, QStringLiteral("12")});
    }
    // LFDNR:mark of the document's rows of an area, in number order.
    QString marks(const QString& id, const char* area)
    {
        QStringList out;
        db().forEachRow(QStringLiteral("SELECT LFDNR, DRUCK_J_N FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND BEREICH2 = ? ORDER BY LFDNR"),
                        {id, QString::fromLatin1(area)},
                        [&](const QVariantList& v) { out << v.at(0).toString() + QLatin1Char(':') + v.at(1).toString(); });
        return out.join(QLatin1Char(' '));
    }
};

}  // namespace hemora::test
