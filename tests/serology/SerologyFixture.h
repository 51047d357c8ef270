// Fixture of the blood-group suites: the lookup fixture's tables (writers' tables, patient and
// admission stand-ins), the analyser exchange tables, a fixed clock on 15 March 2024 14:22:01,
// user 12, booked services recorded, and the blood-group services wired as at start-up.
#pragma once
#include "core/AnalyserTables.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "data/LookupFixture.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "reports/ReportsSchema.h"
#include "serology/Module10.h"

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace hemora::test {

inline QDateTime fixedNow() { return QDateTime(QDate(2024, 3, 15), QTime(14, 22, 1)); }

class SerologyTest : public LookupTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addReportTables(c);
        schema::addAnalyserTables(c);
    }
    // A site setting for this case, as the syspara row would hold it; put back by the environment.
    static void setSetting(const QString& key, const QVariant& value)
    {
        const settings::Def* d = settings::find(key);
        if (d && d->kind == settings::Kind::Int) settings::setInteger(key, static_cast<short>(value.toInt()));
        else if (d && d->kind == settings::Kind::Long) settings::setLong(key, value.toInt());
        else settings::setText(key, value.toString());
    }
    void SetUp() override
    {
        LookupTest::SetUp();
        if (IsSkipped()) return;
        Module10::syspara_defaults();
        clock::setForTest(fixedNow);
        savedWriters_ = Module5::services();
        savedLookups_ = lookupServices();
        Module5::services().Write_Leistung = [this](const QString& pnr, const QString& auf, const QString& k, long n,
                                                    db::Database&) {
            booked << QStringLiteral("%1/%2 %3 %4").arg(pnr, auf, k).arg(n);
        };
        Module10::installBloodGroupServices();
        gUserCode = QStringLiteral("12");
        gBgrFirstResultDone = 0;
        gAcuteIssueMode = 0;
        gArbplDr.clear();
        gLogPatstamm = QStringLiteral("\\TEST_PATSTAMM.LOG");
    }
    void TearDown() override
    {
        Module5::services() = savedWriters_;
        lookupServices() = savedLookups_;
        gBgrFirstResultDone = 0;
        gUserCode.clear();
        gArbplDr.clear();
        gLogPatstamm.clear();
        LookupTest::TearDown();
    }
    // One column of the rows a query returns, each value as text ("<NULL>" for NULL).
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        for (const auto rs_ = db().query(sql, params); const auto& r : rs_.rows())
            out << (r.at(0).isNull() ? QStringLiteral("<NULL>") : r.at(0).toString());
        return out;
    }
    QString value(const QString& sql, const QVariantList& params = {})
    {
        const QStringList c = column(sql, params);
        return c.isEmpty() ? QStringLiteral("<none>") : c.first();
    }
    void determination(const QString& pnr, const QString& auf, const QVariant& bgr = QVariant(), const QString& ab0d3 = QString())
    {
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "BGR", "AB0D3", "aktiv"},
            {pnr + auf, pnr, auf, 0, 0, 0, bgr, ab0d3.isEmpty() ? QVariant() : QVariant(ab0d3), -1});
    }
    // A determination row holding another person's first reading (the logged-on person is 12).
    void firstRead(const QString& pnr, const QString& auf, const QVariant& bgr, int code1 = 7)
    {
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "BGR", "aktiv"},
            {pnr + auf, pnr, auf, code1, 0, 0, bgr, -1});
    }
    void master(const QString& pnr, const QVariant& bgr, const QVariant& rh, const QVariant& kell)
    {
        row("patstamm", {"intPST", "pnr", "Name", "Bgr", "rh", "kell", "aktiv"}, {pnr + QStringLiteral("M"), pnr,
                                                                                 QStringLiteral("Muster"), bgr, rh, kell, -1});
    }

    QStringList booked;

private:
    Module5::Services savedWriters_;
    LookupServices savedLookups_;
};

}  // namespace hemora::test
