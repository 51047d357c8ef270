// Fixture of the commit follow-up suites: the commit fixture with the SAP order and analyser
// test-code tables, two extra tests, the autologous-blood program's inbox and views as that
// program makes them, and the print, Ortho, Rh-formula and work-list slots recording their calls
// in one list, in the order they came.
#pragma once
#include "data/CDBSAPORDER.h"
#include "data/Module9.h"
#include "instruments/InstrumentTables.h"
#include "core/StartupTables.h"
#include "core/mod_extratests.h"
#include "patients/CommitFixture.h"
#include "patients/Module6_followups.h"

#include <QFile>
#include <QLineEdit>

namespace hemora::test {

inline schema::Table extraTestRequestTable(const char* name)
{
    schema::Table t;
    t.name = QString::fromLatin1(name);
    t.columns = {schema::text("INTDC", 60), schema::text("pnr", 20), schema::text("Aufnahme", 10),
                 schema::col("aktiv", schema::Type::Short)};
    return t;
}

class FollowUpsTest : public CommitTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        CommitTest::addTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        for (const char* t : {"syspara", "pcode", "EXTRATEST_DEFINITION"})
            if (!c.table(QString::fromLatin1(t))) takeTables(c, startup, {t});
        schema::addSapOrderTables(c);
        schema::addInstrumentTables(c);
        for (const char* t : {"ET_KAELTE", "ET_WAERME"}) {
            c.add(extraTestRequestTable(t));
            if (!schema::site().table(QString::fromLatin1(t))) schema::site().add(extraTestRequestTable(t));
        }
    }
    void SetUp() override
    {
        CommitTest::SetUp();
        if (IsSkipped()) return;
        savedStatus_ = Module9::statusServices();
        Module9::statusServices().konsbegleitschein_bar = [this](const QString& knr, const QString& bart, const QString& pnr,
                                                                 const QString& auf, const QString& erg, short fk, db::Database&) {
            calls << QStringLiteral("konsbegleitschein_bar|%1|%2|%3|%4|%5|%6").arg(knr, bart, pnr, auf, erg).arg(fk);
        };
        Module6::followUpServices().kt_sammelanf_druck = [this](const QString& pnr, const QString& auf, const QString& anzahl,
                                                              const QString& bart, db::Database&) {
            calls << QStringLiteral("kt_sammelanf_druck|%1|%2|%3|%4").arg(pnr, auf, anzahl, bart);
        };
        lookupServices().Ortho_Export = [this](std::vector<OrthoPatient>& p, std::vector<OrthoTest>& t, db::Database&) -> short {
            QStringList flags;
            for (short f : t.at(0).flags) flags << QString::number(f);
            calls << QStringLiteral("Ortho_Export|%1|%2|%3|%4|%5")
                         .arg(p.at(0).pnr, p.at(0).field11, p.at(0).aufnahme, t.at(0).pnr, flags.join(QLatin1Char(',')));
            return 0;
        };
        lookupServices().Write2RhFormelAnf = [this](const QString& pnr, const QString& auf, const QString& bgr, db::Database&) {
            calls << QStringLiteral("Write2RhFormelAnf|%1|%2|%3").arg(pnr, auf, bgr);
        };
        lookupServices().bgr_arbeitsliste = [this](short anzahl, QString&, db::Database&) {
            calls << QStringLiteral("bgr_arbeitsliste|%1").arg(anzahl);
        };
        // No follow-up of the unit request unless a case asks for one.
        setSetting(QStringLiteral("K_AUSWAHL"), 0);
        gExtraTestCount = 0;
        gExtraTestTabelle = {};
    }
    void TearDown() override
    {
        Module9::statusServices() = savedStatus_;
        Module6::followUpServices() = {};
        gExtraTestCount = 0;
        gExtraTestTabelle = {};
        CommitTest::TearDown();
    }

    // The known patient taken over for the further admission "0002", with the hospital number shown.
    frmPateinneux1& further(bool addRows = true)
    {
        frmPateinneux1& s = knownPatient(addRows);
        s.setCaption(S::Caption::tkisnr3, QStringLiteral("12345678"));
        return s;
    }
    // The unit assignment the store opens, as a stand-in window with a field to focus; the site
    // asks for it after a unit request.
    void assignmentStandIn()
    {
        screens::ScreenHooks hooks;
        hooks.create = [] {
            auto* w = new QLineEdit;
            w->setObjectName(QStringLiteral("frmKonsZuweis"));
            return w;
        };
        screens::registerScreen(QStringLiteral("frmKonsZuweis"), hooks);
        setSetting(QStringLiteral("K_AUSWAHL"), 1);
    }
    void requestUnits(frmPateinneux1& s, const QString& bart, const QString& anzahl)
    {
        s.chooseListEntry(S::List::ComboBart, bart);
        s.setFieldText(S::Field::TKonsanzahl, anzahl);
    }
    // The autologous-blood program's own tables, its two views of them and its inbox, made as that
    // program makes them in the site database (the demo site gets the same statements).
    void autologousProgramTables()
    {
        QFile f(qEnvironmentVariable("HEMORA_SOURCE_DIR") + QStringLiteral("/scripts/demo-autologous.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << f.fileName().toStdString();
        QStringList lines;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!l.trimmed().startsWith(QLatin1String("--"))) lines << l;
        for (const QString& statement : lines.join(QLatin1Char(' ')).split(QLatin1Char(';')))
            if (!statement.trimmed().isEmpty()) db().execute(statement.trimmed());
    }

    QStringList calls;

private:
    Module9::StatusServices savedStatus_;
};

}  // namespace hemora::test
