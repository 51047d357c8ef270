// Fixture of the lookup and check suites: the lookup tables, plain stand-ins for the patient,
// admission and unit tables their owners define (only where the catalogue lacks them), fixed
// settings and clock, scripted dialogs and error choices.
#pragma once
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Settings.h"
#include "data/LookupTables.h"
#include "data/WriterTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <memory>

namespace hemora::test {

inline void addTestTable(schema::Catalog& c, const char* name, std::initializer_list<schema::Column> columns)
{
    if (c.table(QString::fromLatin1(name))) return;
    schema::Table t;
    t.name = QString::fromLatin1(name);
    t.columns = columns;
    c.add(t);
}

// Stand-ins with the columns the lookups read; the owners' definitions replace them.
inline void addPatientAndUnitTables(schema::Catalog& c)
{
    using schema::col;
    using schema::text;
    using schema::Type;
    const auto yn = [](const char* n) { return col(n, Type::Bool); };
    addTestTable(c, "patstamm",
                 {text("intpst", 40), text("pnr", 10), yn("aktiv"), text("name", 40), text("vorname", 40), text("gdat", 10),
                  text("gebdat", 10), text("geschlecht", 1), text("bgr", 20), text("rh", 10), text("kell", 2),
                  text("svnr", 20), text("dvnr1", 20), text("dwlang", 100), col("rhposneg", Type::Short),
                  text("wannein", 18), text("werein", 10)});
    addTestTable(c, "patdat",
                 {text("pnr", 10), text("aufnahme", 4), yn("aktiv"), text("Tagesnumm", 20), text("kisnr", 20),
                  text("INTNUMMER", 20), text("End", 12)});
    addTestTable(c, "patbgr_a",
                 {text("intpatbgr", 40), text("pnr", 10), text("aufnahme", 4), col("code1", Type::Long),
                  col("code2", Type::Long), col("code3", Type::Long), text("bgr", 20), yn("doppelbestimmung"), yn("aktiv")});
    addTestTable(c, "rohdata",
                 {text("pnr", 10), text("aufnahme", 4), text("gruppe", 30), text("Bestimmung", 30), text("ergebnis", 30),
                  yn("aktiv")});
    addTestTable(c, "ak_befun",
                 {text("pnr", 10), text("aufnahme", 4), yn("aktiv"), yn("verdacht"), yn("gefunden"), text("befund", 250),
                  col("code", Type::Long)});
    addTestTable(c, "ak_scree",
                 {text("intaks", 40), text("pnr", 10), text("aufnahme", 4), yn("aktiv"), text("erg", 20),
                  text("wannein", 18), col("codevi", Type::Long)});
    addTestTable(c, "verabr_k", {text("pnr", 10), text("aufnahme", 4), text("knr", 20), text("bart", 10),
                                 yn("komplika"), yn("aktiv")});
    for (const char* units : {"blutban1", "ban1old"})
        addTestTable(c, units,
                     {text("knr", 20), text("bart", 10), text("pnr", 10), text("aufnahme", 4), text("stat", 3),
                      text("status", 1), col("druck", Type::Bool), text("bgr", 20), yn("aktiv")});
    addTestTable(c, "konszu", {text("pnr", 10), text("aufnahme", 4), text("bart", 10), text("knr", 20), text("stat", 3),
                               yn("aktiv")});
    addTestTable(c, "konsbew", {text("pnr", 10), text("knr", 20), text("bart", 10), text("ausdat", 10), yn("aktiv")});
    addTestTable(c, "dat_an", {text("pnr", 10), text("aufnahme", 4), text("anm1", 250), yn("aktiv")});
    addTestTable(c, "Intanm", {text("pnr", 10), text("aufnahme", 4), text("anm", 250), yn("aktiv")});
    addTestTable(c, "prename", {text("intpst", 40), text("prename", 40), yn("aktiv")});
    addTestTable(c, "titel", {text("intpst", 40), text("titel", 40)});
    addTestTable(c, "eigspend",
                 {text("pnr", 10), text("aufnahme", 4), yn("aktiv"), text("knr", 20), text("abnahmed", 10),
                  col("menge", Type::Long), text("zeit", 8), col("geschwind", Type::Long), col("zwfall", Type::Long),
                  text("abperson", 40), col("mengeery", Type::Long), col("mengeplasma", Type::Long)});
    addTestTable(c, "pat_stat", {text("pnr", 10), text("aufnahme", 4), text("stat", 10), yn("aktiv"), text("wannein", 18)});
    addTestTable(c, "kons_anmerkung", {text("intb1old", 60), text("anmerkung", 250), text("wannein", 18), yn("aktiv")});
    addTestTable(c, "liefer_daten", {text("lsnr", 10), text("knr", 20), text("bart", 10), yn("aktiv")});
    addTestTable(c, "kt_bef_a", {text("pnr", 10), text("aufnahme", 4), text("knr", 20), text("bart", 10),
                                 text("intktbefa", 60), text("Anm", 250), yn("aktiv")});
    addTestTable(c, "patend", {text("pnr", 10), text("aufnahme", 4), text("knr", 20), text("indikation", 20),
                               text("INTPAEND", 60), yn("aktiv")});
    addTestTable(c, "dcoombs", {text("pnr", 10), text("aufnahme", 4), text("erg", 20), text("WANNEIN", 18), yn("aktiv")});
}

// The owners' tables, each widened by the stand-in columns the owner does not define (yet), and
// the stand-ins of tables no owner defines so far; then the lookup tables.
inline void addLookupTestTables(schema::Catalog& c)
{
    schema::Catalog owners;
    schema::addCommonTables(owners);
    schema::addWriterTables(owners);
    schema::Catalog standIns;
    addPatientAndUnitTables(standIns);
    for (const schema::Table& t : owners.tables()) {
        schema::Table widened = t;
        if (const schema::Table* s = standIns.table(t.name))
            for (const schema::Column& col : s->columns)
                if (!widened.column(col.name)) widened.columns.push_back(col);
        c.add(widened);
    }
    for (const schema::Table& t : standIns.tables())
        if (!owners.table(t.name)) c.add(t);
    for (const schema::View& v : owners.views()) c.addView(v);
    schema::addLookupTables(c);
}

// Settings at their built-in values, the clock at 31.03.2026 10:15, dialogs scripted; all put back
// at the end.
class LookupEnvironment {
public:
    void begin()
    {
        settings::applyBuiltIns();
        clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)); });
        ErrDesk::instance().resetForTest();
        dialogs_ = std::make_unique<platform::ScriptedDialogs>();
    }
    void end()
    {
        dialogs_.reset();
        clock::setForTest(nullptr);
        settings::applyBuiltIns();
        ErrDesk::instance().resetForTest();
    }

private:
    std::unique_ptr<platform::ScriptedDialogs> dialogs_;
};

class LookupTest : public DbTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        addLookupTestTables(c);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        env_.begin();
    }
    void TearDown() override
    {
        env_.end();
        DbTest::TearDown();
    }
    // Inserts one row: columns and values in order.
    void row(const char* table, const QStringList& columns, const QVariantList& values)
    {
        QStringList idents, marks;
        for (const QString& c : columns) {
            idents << schema::Catalog::ident(c, db().engine());
            marks << QStringLiteral("?");
        }
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(QString::fromLatin1(table), idents.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     values);
    }

private:
    LookupEnvironment env_;
};

// Plain (non-database) suites: settings, clock and dialogs only.
class PlainLookupTest : public testing::Test {
protected:
    void SetUp() override { env_.begin(); }
    void TearDown() override { env_.end(); }

private:
    LookupEnvironment env_;
};

}  // namespace hemora::test
