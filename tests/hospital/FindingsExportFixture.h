// Fixture of the findings exports: the site tables on every engine, built-in settings, a fixed
// clock, an export folder of the test, and rows written as the site's screens would write them.
#pragma once
#include "core/AnsiFile.h"
#include "units/TransfusionTables.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/LookupTables.h"
#include "data/Module5.h"
#include "data/WriterTables.h"
#include "hospital/HospitalTables.h"
#include "hospital/exports/ExportTables.h"
#include "hospital/exports/FindingsExports.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {

class FindingsExportTest : public DbTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        schema::addCoreTables(c);
        schema::addWriterTables(c);
        schema::addLookupTables(c);
        schema::addHospitalTables(c);
        schema::addFindingsExportTables(c);
        // The hospital feed's cases, which a finding's case is checked against before it leaves.
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
    }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        gWorkstation = QStringLiteral("PC07");
        gUserCode = QStringLiteral("17");
        clock::setForTest([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)); });
        settings::setText(QStringLiteral("REP_EXPORT_PATH"), exportDir.path() + QLatin1Char('/'));
        settings::setText(QStringLiteral("REP_EXPORT_FNAME"), QStringLiteral("BEF"));
        settings::setText(QStringLiteral("REP_EXPORT_EXT"), QStringLiteral("txt"));
        platform::script::begin();
    }
    void TearDown() override
    {
        platform::script::end();
        Module5::setRandomForTest({});
        clock::setForTest({});
        settings::applyBuiltIns();
        gUserCode.clear();
        DbTest::TearDown();
    }

    void insert(const char* table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(QString::fromLatin1(table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     values);
    }
    void master(const QString& pnr, const QVariant& rhPosNeg = QVariant(), const QString& rh = QStringLiteral("ccDwee"))
    {
        insert("patstamm", {"intpst", "pnr", "Name", "vorname", "gdat", "gebdat", "Geschlecht", "Bgr", "rh", "RHPosNeg", "dvnr1", "aktiv"},
               {QStringLiteral("I") + pnr, pnr, QStringLiteral("Huber"), QStringLiteral("Anna"), QStringLiteral("07.03.1950"),
                QStringLiteral("1950.03.07"), QStringLiteral("W"), QStringLiteral("A +ccDwee-"), rh, rhPosNeg,
                QStringLiteral("LIC1"), -1});
    }
    void admission(const QString& pnr, const QString& auf, const QVariant& kisnr)
    {
        insert("patdat", {"intpd", "pnr", "aufnahme", "kisnr", "eindatum", "klasse", "INTNUMMER", "aktiv"},
               {pnr + auf, pnr, auf, kisnr, QStringLiteral("01.03.2024"), QStringLiteral("A"), QStringLiteral("IN9"), -1});
    }
    void secondReader(const QString& pnr, const QString& auf, const QVariant& code2)
    {
        insert("patbgr_a", {"pnr", "aufnahme", "code1", "code2", "aktiv"}, {pnr, auf, 12, code2, -1});
    }
    void institution()
    {
        insert("whoami", {"INSTNAME", "ABTEILUNG", "GESLEITER", "ORT", "TEL", "PLZ", "ACC", "aktiv"},
               {QStringLiteral("Klinikum Nord"), QStringLiteral("Blutdepot"), QStringLiteral("Dr. Berger"), QStringLiteral("Graz"),
                QStringLiteral("0316 1234"), QStringLiteral("8010"), QStringLiteral("AKK-1"), -1});
    }
    // The files of the export folder.
    QStringList exportFiles() const { return QDir(exportDir.path()).entryList(QDir::Files, QDir::Name); }
    QByteArray fileBytes(const QString& name) const
    {
        QFile f(QDir(exportDir.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Expected file contents: each line in Windows-1252 followed by LF alone.
    static QByteArray lfLines(const QStringList& lines)
    {
        QByteArray out;
        for (const QString& l : lines) out += toAnsi(l) + '\n';
        return out;
    }
    static QString pad(const QString& v, int n) { return v.leftJustified(n, QLatin1Char(' '), true); }

    QTemporaryDir exportDir;
};

}  // namespace hemora::test
