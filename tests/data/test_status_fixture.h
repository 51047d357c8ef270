// Fixture of the status-routine tests: the stock, writer, lookup and status tables, a fixed clock,
// user 12 on "WS1", the unit log "WS1_Konserven.log", and a recorder of accompanying notes.
#pragma once
#include "core/AnalyserTables.h"
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/LookupServices.h"
#include "data/LookupTables.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "instruments/InstrumentTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QFile>
#include <iostream>

namespace hemora::test {

// Tests of the status routines derive from this. The row helpers insert with plain SQL instead of
// the program's writers, so a test can build any starting state, including ones the writers would
// refuse. SetUp replaces global state (services, settings, clock, user), and TearDown has to undo
// whatever is added there, or it leaks into the next test.
struct StatusTest : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addCommonTables(c);
        schema::addWriterTables(c);
        schema::addLookupTables(c);
        schema::addStatusTables(c);
        // Every site has the analyser's tables: the verdict's gate reads its latest answer.
        schema::addAnalyserTables(c);
        schema::addInstrumentTables(c);
    }

    // The gate decides by the product's row: one without a crossmatch rule unless a test made its own.
    void knownProduct(const QString& bart)
    {
        // The query does not look at aktiv, so even a deactivated row made by a test keeps the
        // default one out.
        if (!db().scalar(QStringLiteral("SELECT 1 FROM blutart WHERE blutart = ?"), {bart})) product(bart, 0, 0);
    }

    // A writer's call as a road of the issue gate makes it: in one unit of work with the permit.
    void permitted(const QString& knr, const QString& pnr, const QString& auf, unitgate::Road road,
                   const std::function<void(const unitgate::Permit&)>& write)
    {
        // The product is fixed to EK here and in the decision below, so the unit passed in has to
        // be an EK unit.
        knownProduct(QStringLiteral("EK"));
        db().transaction([&] {
            const unitgate::Decision gate = unitgate::decide(db(), {knr, QStringLiteral("EK"), pnr, auf, road});
            // A failed ASSERT returns from this lambda only: write is skipped, but the calling
            // test goes on after permitted().
            ASSERT_TRUE(gate) << gate.text.toStdString();
            write(*gate.permit);
        });
    }

    // The issue transition as a road runs it: in its unit of work, with the gate's permit where the
    // gate gives one (the transition's own guards stop the others before they write).
    void issue(QString& pnr, QString& auf, QString& knr, QString& bart, short notfall = 0)
    {
        knownProduct(bart);
        db().transaction([&] {
            // The decision is held in a local because the transition gets a pointer to the permit
            // inside it. A refusal passes a null pointer and still runs the transition.
            const unitgate::Decision gate = unitgate::decide(db(), {knr, bart, pnr, auf, unitgate::Road::Issue});
            Module9::statusänderung(pnr, auf, knr, bart, notfall, db(), nullptr, gate ? &*gate.permit : nullptr);
        });
    }

    void SetUp() override
    {
        DbTest::SetUp();
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        // Both sets of services are copied before installStatusServices runs; saved later, the
        // copies could already hold the installed ones and TearDown would restore those.
        savedServices = Module9::statusServices();
        savedLookups = lookupServices();
        Module9::installStatusServices();
        gUserCode = QStringLiteral("12");
        gWorkstation = QStringLiteral("WS1");
        gLogKonserven = QStringLiteral("WS1_Konserven.log");
        gLogPatstamm = QStringLiteral("WS1_Patstamm.log");
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        gIssueTakenOverBy.clear();
        // Logs are files outside the test database and would outlive a test, so leftovers are
        // removed before readLog() can see them.
        QFile::remove(platform::ProgramFile(gLogKonserven));
        QFile::remove(platform::ProgramFile(gLogPatstamm));
        QFile::remove(platform::ProgramFile(QStringLiteral("Statusaenderung_AUSGABE.Log")));
        clock = QDateTime(QDate(2020, 9, 30), QTime(14, 5, 9));
        // The lambda reads the member at each call, so a test moves time by assigning to clock.
        // Before the double colon the name finds the namespace, not the member.
        clock::setForTest([this] { return clock; });
        // Set after installStatusServices so that the recorder is the one left in place. It
        // captures this, so it must not outlive the fixture.
        Module9::statusServices().konsbegleitschein_bar = [this](const QString& KNR, const QString& bart,
                                                                 const QString& Pnr, const QString& auf,
                                                                 const QString& erg, short fk, db::Database&) {
            // One entry for each call, its fields joined by bars, for example
            // U1|EK|P1|0001|negativ|0.
            notes << KNR + QLatin1Char('|') + bart + QLatin1Char('|') + Pnr + QLatin1Char('|') + auf + QLatin1Char('|') +
                         erg + QLatin1Char('|') + QString::number(fk);
        };
    }

    void TearDown() override
    {
        // Adds the error desk's text to a test that has already failed; errors alone do not fail a
        // test, since some provoke them.
        if (HasFailure() && errors() > 0) ADD_FAILURE() << ErrDesk::instance().protocolText().toStdString();
        // The clock and the recorder both hold a pointer to this fixture, so they are taken out
        // before it is destroyed.
        clock::setForTest(nullptr);
        Module5::setRandomForTest(nullptr);
        Module9::statusServices() = savedServices;
        lookupServices() = savedLookups;
        settings::applyBuiltIns();
        gUserCode.clear();
        gWorkstation.clear();
        gIssueTakenOverBy.clear();
        DbTest::TearDown();
    }

    QString value(const QString& sql, const db::Params& params = {})
    {
        const auto v = db().scalar(sql, params);
        // The marker keeps a query that yields nothing apart from one that yields an empty text.
        return v ? v->toString() : QStringLiteral("<none>");
    }
    int errors() const { return ErrDesk::instance().errorsShown(); }
    static QString readLog(const QString& name)
    {
        QFile f(platform::ProgramFile(name));
        // A log that was never written reads as empty, the same as one without content.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // ---- rows of the neighbouring subsystems
    void unit(const QString& knr, const QString& stat, const QString& pnr = QString(""), const QString& auf = QString(""),
              const QString& bart = QStringLiteral("EK"), int druck = -1, const QString& status = QStringLiteral(" "))
    {
        // The unit expires on 30.10.2020, a month after the fixture's clock, so it is in date
        // unless a test moves the time. The key is product + number + fixed timestamp, for example
        // EKU12020.09.0110:00:00, so a second call with the same unit and product repeats it.
        db().execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, Pnr, AUFNAHME, BGR, ABLDATUM, abldat, stat, "
                                    "AKTIV, druck, status, WEREIN, WANNEIN) VALUES (?, ?, ?, ?, ?, 'A  pos', '30.10.2020', "
                                    "'2020.10.30', ?, -1, ?, ?, 12, '2020.09.0110:00:00')"),
                     {bart + knr + QStringLiteral("2020.09.0110:00:00"), knr, bart, pnr, auf, stat, druck, status});
        // Her unit's patient stands in the master (without one every gate refuses her).
        if (!pnr.trimmed().isEmpty() && !db().scalar(QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}))
            db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, aktiv) VALUES (?, ?, -1)"), {pnr + QStringLiteral("M"), pnr});
    }
    // Call this before unit() for the same patient. unit() adds a bare master row only if no
    // active one exists, while this inserts without looking, so the other order leaves two active
    // rows.
    void patient(const QString& pnr, const QString& bgr = QStringLiteral("A  pos"))
    {
        db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, Geschlecht, aktiv) "
                                    "VALUES (?, ?, 'HUBER', 'ANNA', '01.01.1950', '1950.01.01', ?, 'W', -1)"),
                     {pnr + QStringLiteral("K"), pnr, bgr});
    }
    // Writes the admission and its ward row together, under the same key, for example P10001 for
    // patient P1 and admission 0001.
    void admission(const QString& pnr, const QString& auf, const QString& station = QStringLiteral("CH1"))
    {
        db().execute(QStringLiteral("INSERT INTO patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"),
                     {pnr + auf, pnr, auf});
        db().execute(QStringLiteral("INSERT INTO pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, ?, -1)"),
                     {pnr + auf, pnr, auf, station});
    }
    // Stores both counts as given; nothing here ties rest to kanz, so a test has to pass a
    // matching pair itself.
    void request(const QString& pnr, const QString& auf, int kanz, int rest, const QString& bart = QStringLiteral("EK"))
    {
        db().execute(QStringLiteral("INSERT INTO patkr_a (pnr, Aufnahme, Kanz, K_rest, BART, aktiv) VALUES (?, ?, ?, ?, ?, -1)"),
                     {pnr, auf, kanz, rest, bart});
    }
    // Has to come before permitted() or issue() for the same product: they add a row with both
    // values 0 when there is none, and this one would then be a second row.
    void product(const QString& bart, int krTest, int eigen)
    {
        db().execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, KR_TEST, EIGENBLUT, aktiv) VALUES (?, ?, ?, ?, -1)"),
                     {bart, bart + QStringLiteral(" Produkt"), krTest, eigen});
    }
    // The key leaves out the admission, so listing one unit for two admissions of the same patient
    // gives the same key twice.
    void issueList(const QString& knr, const QString& pnr, const QString& auf, const QString& name = QStringLiteral("HUBER"),
                   const QString& bart = QStringLiteral("EK"))
    {
        db().execute(QStringLiteral("INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Name) VALUES (?, ?, ?, ?, ?, ?)"),
                     {bart + knr + pnr, pnr, auf, knr, bart, name});
    }
    // The caller chooses the key, which lets a test put several movements of one unit side by
    // side. The fixture's clock, 30.09.2020, lies between the crossmatch and the alarm date
    // 03.10.2020.
    void movement(const QString& key, const QString& knr, const QString& pnr, const QString& auf, int aktiv = -1,
                  const QString& bart = QStringLiteral("EK"))
    {
        // Crossmatched the day before, valid for the alarm days the assignment gives it.
        db().execute(QStringLiteral("INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, was, Werein, Wannein, aktiv, Status, "
                                    "aladatum, aladat) VALUES (?, ?, ?, ?, ?, '', 12, '2020.09.2910:00:00', ?, '', '03.10.2020', '2020.10.03')"),
                     {key, pnr, auf, knr, bart, aktiv});
    }
    // The key is patient + admission + unit number without the product, so the same number under
    // two products gives one key.
    void assignment(const QString& knr, const QString& pnr, const QString& auf, const QString& stat,
                    const QString& bart = QStringLiteral("EK"))
    {
        db().execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) VALUES (?, ?, ?, ?, ?, ?, -1)"),
                     {pnr + auf + knr, pnr, auf, bart, knr, stat});
    }
    void finding(const QString& knr, const QString& pnr, const QString& auf, int nachtest, const QString& bart = QStringLiteral("EK"))
    {
        db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, NACHTEST) VALUES (?, ?, ?, ?, ?, ?)"),
                     {pnr + auf + knr, knr, bart, pnr, auf, nachtest});
    }
    // Makes every insert into the table fail (a full disk, a broken constraint).
    void refuseInserts(const QString& table)
    {
        // PostgreSQL triggers call a function, so that has to be created first; SQLite raises the
        // error in the trigger body. After the refusal a PostgreSQL transaction takes no further
        // statements until it is rolled back, while ABORT in SQLite undoes only the failing
        // statement.
        if (isServer()) {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_") + table +
                                    QStringLiteral("() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                                                   "LANGUAGE plpgsql"));
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_") + table + QStringLiteral(" BEFORE INSERT ON ") +
                                    table + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION refuse_") + table +
                                    QStringLiteral("()"));
        } else {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_") + table + QStringLiteral(" BEFORE INSERT ON ") +
                                    table + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
    }

    QDateTime clock;
    // Grows through the whole test, so a test that wants the notes of one step alone has to clear
    // it first.
    QStringList notes;
    Module9::StatusServices savedServices;
    LookupServices savedLookups;
};

}  // namespace hemora::test
