// The patient master change with history: the question, the field codes, the one unit of work, and
// the reconciliation's choice of the grid statement after accepted changes.
#include "HospitalFixture.h"

#include "core/CurrentRow.h"
#include "core/Proc.h"
#include "data/BloodGroupCheck.h"
#include "support/TakenPerson.h"
#include "data/LookupServices.h"
#include "support/AfterStatement.h"

#include <chrono>
#include <future>

namespace hemora::test {
namespace {

struct MasterChange : HospitalTest {
    QString active(const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM patstamm WHERE pnr = 'P1' AND aktiv = -1").arg(QString::fromLatin1(column)));
    }
};

TEST_P(MasterChange, FieldCodesWithYesAndNo)
{
    struct Case {
        short art;
        const char* wert;
        const char* column;
        const char* expected;
        QString* global;
    };
    const Case cases[] = {
        {1, " L9 ", "dvnr1", "L9", &gKisPatNr},          {2, "4321", "svnr", "4321", &gKisSvNr},
        {3, " Neu ", "Name", "Neu", &gKisName},          {4, "Eva", "Vorname", "Eva", &gKisVorname},
        {5, "05.03.1970", "Gdat", "05.03.1970", &gKisGebDat}, {5, "1970.03.05", "Gdat", "05.03.1970", &gKisGebDat},
        {5, "05.03.1970", "Gebdat", "1970.03.05", &gKisGebDat}, {5, "1970.03.05", "Gebdat", "1970.03.05", &gKisGebDat},
        {6, "M", "Geschlecht", "M", &gKisGeschlecht},    {7, "X", "Name", "MUSTER", nullptr},
    };
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        // The number is taken only by a row carrying none, taken for it.
        master(QStringLiteral("P1"), c.art == 1 ? QVariant() : QVariant(QStringLiteral("L1")), QStringLiteral("1234"));
        const person::Taken who = c.art == 1 ? takenAs(QStringLiteral("P1"), QStringLiteral("L9")) : takenAs(QStringLiteral("P1"));
        // No: nothing written, the master's value goes into the field's global.
        for (QString* g : {&gKisPatNr, &gKisSvNr, &gKisName, &gKisVorname, &gKisGebDat, &gKisGeschlecht}) g->clear();
        platform::script::answer(platform::vbNo);
        bool yes = true;
        Module7::Patientenstamm_Aendern(QStringLiteral("Frage"), c.art, QString::fromLatin1(c.wert), who, yes,
                                        QStringLiteral("lokal"), db());
        EXPECT_FALSE(yes) << c.art;
        EXPECT_EQ(count("patstamm"), 1) << c.art;
        if (c.global) {
            EXPECT_EQ(*c.global, "lokal") << c.art;
        }
        // Yes: a new active version, the old one replaced; every other column carried.
        platform::script::answer(platform::vbYes);
        Module7::Patientenstamm_Aendern(QStringLiteral("Frage"), c.art, QString::fromLatin1(c.wert), who, yes,
                                        QString(), db());
        EXPECT_TRUE(yes) << c.art;
        EXPECT_EQ(active(c.column), c.expected) << c.art << " " << c.wert;
        EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = 0"), 1) << c.art;
        EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = -1"), 1) << c.art;
        EXPECT_EQ(active("DWLang"), "schwach D") << c.art;
        EXPECT_EQ(active("RHPosNeg"), "1") << c.art;
        EXPECT_EQ(active("Werein"), "12") << c.art;
    }
    EXPECT_EQ(prompts().first(), "Frage soll der Patientenstamm entsprechend geändert werden?");

    // A row carrying one number never takes another, nor is changed for a person of another number.
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("1234"));
    for (const auto& [art, wert, who] : {std::tuple{short(1), "L9", takenAs(QStringLiteral("P1"))},
                                         std::tuple{short(3), "NEU", takenAs(QStringLiteral("P1"), QStringLiteral("L9"))}}) {
        platform::script::clearShown();
        platform::script::answer(platform::vbYes);
        bool yes = false;
        Module7::Patientenstamm_Aendern(QStringLiteral("Frage"), art, QString::fromLatin1(wert), who, yes, QString(), db());
        EXPECT_EQ(count("patstamm"), 1) << art;
        EXPECT_EQ(active("dvnr1"), "L1") << art;
        EXPECT_EQ(active("Name"), "MUSTER") << art;
        ASSERT_EQ(prompts().size(), 2) << art;
        EXPECT_TRUE(prompts().at(1).contains(QStringLiteral("L9"))) << prompts().at(1).toStdString();
    }
}

// The lab stores a new blood group while the name change reads the master: the new version takes the
// blood group stored meanwhile, never the one read before it.
TEST_P(MasterChange, BloodGroupStoredMeanwhileIsNotSetBack)
{
    master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("1234"));
    const auto lab = [&] {
        db::Database other = openAnother();
        other.transaction([&] {
            db::Recordset rs;
            for (int i = 0; i < 3 && rs.isEOF(); ++i)
                rs = db::readCurrentForUpdate(other, QStringLiteral("patstamm"), {QStringLiteral("P1")},
                                              QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {QStringLiteral("P1")});
            // The lab's new group, as the blood-group gate lets it into the master.
            const bloodgroup::Verdict v =
                bloodgroup::checkAgainstStored(other, {QStringLiteral("P1"), QString(), bloodgroup::Road::Correction, QStringLiteral("B +CcD.ee-")});
            ASSERT_FALSE(v) << v->toStdString();
            other.execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1' AND aktiv = -1"));
            other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, svnr, dvnr1, Bgr, "
                                         "DWLang, RHPosNeg, aktiv) SELECT 'P1lab', pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, svnr, dvnr1, "
                                         "'B +CcD.ee-', DWLang, RHPosNeg, -1 FROM patstamm WHERE intPST = ?"),
                          {rs.field(QStringLiteral("intPST"))});
        });
        other.close();
    };
    std::future<void> done;
    platform::script::answer(platform::vbYes);
    bool yes = false;
    {
        AfterStatement between(db(), QStringLiteral("FROM patstamm"), [&] {
            done = std::async(std::launch::async, lab);
            done.wait_for(std::chrono::milliseconds(700));
        });
        Module7::Patientenstamm_Aendern(QStringLiteral("Frage"), 3, QStringLiteral("NEU"), takenAs(QStringLiteral("P1")), yes, QString(), db());
        ASSERT_TRUE(between.fired());
    }
    done.get();
    EXPECT_TRUE(yes);
    EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = -1"), 1);
    EXPECT_EQ(active("Bgr"), "B +CcD.ee-");
    EXPECT_EQ(active("Name"), "NEU");
}

TEST_P(MasterChange, SettingsThatSuppressOrAnnounceTheQuestion)
{
    master(QStringLiteral("P1"), QStringLiteral("L1"), QVariant());
    setSetting(QStringLiteral("HEMORA_TESTMODUS"), 1);
    setSetting(QStringLiteral("PATEIN_NOCHANGEPATSTAMM"), 1);
    bool yes = true;
    Module7::Patientenstamm_Aendern(QStringLiteral("F"), 3, QStringLiteral("X"), takenAs(QStringLiteral("P1")), yes, QString(), db());
    EXPECT_EQ(prompts(), QStringList{"Patsatmm_Aendern"});
    EXPECT_TRUE(yes) << "kept as the caller set it";
    EXPECT_EQ(count("patstamm"), 1);

    setSetting(QStringLiteral("PATEIN_NOCHANGEPATSTAMM"), 0);
    platform::script::clearShown();
    platform::script::answer(platform::vbOK);
    platform::script::answer(platform::vbNo);
    Module7::Patientenstamm_Aendern(QStringLiteral("F"), 3, QStringLiteral("X"), takenAs(QStringLiteral("P1")), yes, QString(), db());
    EXPECT_EQ(prompts(), (QStringList{"Patsatmm_Aendern", "F soll der Patientenstamm entsprechend geändert werden?"}));
    EXPECT_FALSE(yes);
    EXPECT_EQ(gKisName, "") << "BEFUND_LINDGAU 0 keeps the globals";

    // Without an active row: asked, Yes, nothing written.
    setSetting(QStringLiteral("HEMORA_TESTMODUS"), 0);
    platform::script::answer(platform::vbYes);
    Module7::Patientenstamm_Aendern(QStringLiteral("F"), 3, QStringLiteral("X"), takenAs(QStringLiteral("P9")), yes, QString(), db());
    EXPECT_TRUE(yes);
    EXPECT_EQ(count("patstamm"), 1);
}

TEST_P(MasterChange, OneActiveVersionAndNoPendingRowEver)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    // Two active rows become one; a pending row left over from before stays pending.
    master(QStringLiteral("P1"), QStringLiteral("L1"), QVariant());
    master(QStringLiteral("P1"), QStringLiteral("L1"), QVariant(), QStringLiteral("ZWEIT"));
    row("patstamm", {"intPST", "pnr", "Name", "aktiv"}, {QStringLiteral("P1alt"), QStringLiteral("P1"), QStringLiteral("ALT"), -2});
    platform::script::answer(platform::vbYes);
    bool yes = false;
    Module7::Patientenstamm_Aendern(QStringLiteral("F"), 4, QStringLiteral("Eva"), takenAs(QStringLiteral("P1")), yes, QString(), db());
    EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = -1"), 1);
    EXPECT_EQ(active("Vorname"), "Eva");
    EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = 0"), 2);
    EXPECT_EQ(value("SELECT Name FROM patstamm WHERE aktiv = -2"), "ALT");

    // A failure between the insert and the activation leaves the old version active and no new row.
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    master(QStringLiteral("P1"), QStringLiteral("L1"), QVariant());
    Proc::failStepForTest(QStringLiteral("update_patstamm_aktiv"), 1);
    ErrDesk::instance().scriptChoices({1});
    platform::script::answer(platform::vbYes);
    Module7::Patientenstamm_Aendern(QStringLiteral("F"), 3, QStringLiteral("NEU"), takenAs(QStringLiteral("P1")), yes, QString(), db());
    EXPECT_EQ(count("patstamm"), 1);
    EXPECT_EQ(active("Name"), "MUSTER");
}

// The hospital's formula and Kell complete the group the master holds under the lock; a hospital
// group of another ABO or sign is refused, naming both, and nothing is written.
TEST_P(MasterChange, BloodGroupVariantThroughItsSlot)
{
    struct Case {
        int dwlang, rhposneg;
        QVariant oldDw, oldRh;
        const char* dw;  // expected DWLang of the new version
        const char* rh;
    };
    const Case cases[] = {{1, 1, QString(), QVariant(), "", "<NULL>"},
                          {1, 1, QStringLiteral("schwach D"), 1, "schwach D", "1"},
                          {0, 0, QStringLiteral("schwach D"), 1, "schwach D", "1"}};
    const auto stamm = [&](const QVariant& dw, const QVariant& rh) {
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        row("patstamm", {"intPST", "pnr", "Name", "Bgr", "rh", "kell", "DWLang", "RHPosNeg", "aktiv"},
            {QStringLiteral("P1x"), QStringLiteral("P1"), QStringLiteral("MUSTER"), QStringLiteral("0 +"), QStringLiteral(""),
             QStringLiteral(""), dw, rh, -1});
    };
    const auto complete = [&](const QString& hospital, const QString& formula, const QString& kell) {
        return service(lookupServices().Patientenstamm_Aendern4BGR, "Patientenstamm_Aendern4BGR")(takenAs(QStringLiteral("P1")),
                                                                                                   hospital, formula, kell, QString(), db());
    };
    for (const Case& c : cases) {
        stamm(c.oldDw, c.oldRh);
        setSetting(QStringLiteral("DWLANG"), c.dwlang);
        setSetting(QStringLiteral("RHPOSNEG"), c.rhposneg);
        EXPECT_EQ(complete(QStringLiteral("0 +CcD.ee-"), QStringLiteral("CcD.ee"), QStringLiteral("-")), "0 +CcD.ee-");
        EXPECT_EQ(active("Bgr"), "0 +CcD.ee-");
        EXPECT_EQ(active("rh"), "CcD.ee");
        EXPECT_EQ(active("DWLang"), c.dw) << c.dwlang;
        EXPECT_EQ(active("RHPosNeg"), c.rh) << c.rhposneg;
        EXPECT_EQ(count("patstamm", "aktiv = 0"), 1);
    }
    // Another ABO from the hospital: refused with the gate's text, the master unchanged.
    stamm(QVariant(), QVariant());
    platform::script::clearShown();
    EXPECT_TRUE(complete(QStringLiteral("A +"), QString(), QString()).isNull());
    EXPECT_EQ(active("Bgr"), "0 +");
    EXPECT_EQ(count("patstamm"), 1);
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(prompts().at(0), *bloodgroup::checkAgainstGroup(QStringLiteral("0 +"), QStringLiteral("A +")));
}

// The takeover adds the hospital's formula and Kell only where the master lacks them and only onto
// the master the list showed: a formula or Kell the lab stored meanwhile stays.
TEST_P(MasterChange, TheHospitalsFormulaOrKellNeverReplacesOneStoredMeanwhile)
{
    const struct {
        const char* stored;  // the master when the takeover writes
        const char* master;  // afterwards
    } cases[] = {
        {"A +CcD.ee", "A +CcD.ee+"},   // as the grid showed it: the Kell is added
        {"A +ccD.EE", "A +ccD.EE"},    // another formula stored meanwhile
        {"A +CcD.ee-", "A +CcD.ee-"},  // a Kell stored meanwhile: a K- patient stays K-
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        row("patstamm", {"intPST", "pnr", "Name", "Bgr", "aktiv"}, {QStringLiteral("P1x"), QStringLiteral("P1"), QStringLiteral("MUSTER"),
                                                                    QString::fromLatin1(c.stored), -1});
        platform::script::clearShown();
        const QString written = service(lookupServices().Patientenstamm_Aendern4BGR, "Patientenstamm_Aendern4BGR")(
            takenAs(QStringLiteral("P1")), QStringLiteral("A +CcD.ee+"), QStringLiteral("CcD.ee"), QStringLiteral("+"),
            QStringLiteral("A +CcD.ee"), db());
        EXPECT_EQ(active("Bgr"), QString::fromLatin1(c.master));
        EXPECT_EQ(written.isNull(), QString::fromLatin1(c.stored) != QLatin1String("A +CcD.ee"));
    }
}

TEST_P(MasterChange, ReconciliationFillsTheGridFromTheSavedStatementAfterAnyYes)
{
    // A single match: sex taken over (Yes), LIC equal narrows to the replaced version, SVNR declined
    // (No). The grid shows the patient's new version, not an empty narrowed result.
    master(QStringLiteral("P1"), QStringLiteral("L1"), QVariant());
    frmPateinneux1& s = open();
    s.setCaption(S::Caption::Lkisname, QStringLiteral("MUSTER"));
    s.setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
    s.setCaption(S::Caption::LKISGEBDAT, QStringLiteral("01.02.1960"));
    s.setCaption(S::Caption::LKisGeschl, QStringLiteral("M"));
    s.setCaption(S::Caption::Lkislic, QStringLiteral("L1"));
    s.setCaption(S::Caption::Lkissvnr, QStringLiteral("1234"));
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbNo);
    short ok = 0;
    Module7::set_grid(ok, db());
    EXPECT_EQ(prompts().size(), 2);
    EXPECT_EQ(ok, 20);
    ASSERT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    EXPECT_EQ(s.gridRow(S::Grid::SSDataGrid1, 0).cell("geschlecht"), "M");
    EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), "Gefundene Patienten");
}

HEMORA_DB_TEST_SUITE(MasterChange);

}  // namespace
}  // namespace hemora::test

namespace hemora::test {
namespace {

struct AdmissionKey : HospitalTest {};

TEST_P(AdmissionKey, StoredKeyOrANewOne)
{
    row("patdat", {"pnr", "aufnahme", "aktiv", "INTPD"}, {QStringLiteral("P1"), QStringLiteral("0001"), -1, QStringLiteral("K1  ")});
    row("patdat", {"pnr", "aufnahme", "aktiv", "INTPD"}, {QStringLiteral("P1"), QStringLiteral("0002"), -1, QStringLiteral("  ")});
    struct Case {
        const char* aufnahme;
        const char* expected;
    };
    // A stored key keeps its blanks; a blank one and a missing row give patient, admission, date, time.
    const Case cases[] = {{"0001", "K1  "}, {"0002", "P100022024.03.1514:22:01"}, {"0003", "P100032024.03.1514:22:01"}};
    for (const Case& c : cases) {
        QString key = QStringLiteral("old");
        Module7::get_intpd(QStringLiteral("P1"), QString::fromLatin1(c.aufnahme), key, db());
        EXPECT_EQ(key, c.expected) << c.aufnahme;
        // The table writers reach it through their slot.
        EXPECT_EQ(Module5::services().get_intpd(QStringLiteral("P1"), QString::fromLatin1(c.aufnahme), db()), c.expected);
    }
}

// The key the same unit just stored for this admission comes from the writer, not read back; an
// admission spelt otherwise, or another unit, reads the table as before.
TEST_P(AdmissionKey, TheKeyThisUnitStoredIsHandedOver)
{
    QString stored, again, blank, after;
    db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, aktiv) VALUES ('P2x', 'P2', -1)"));
    const QString log = std::exchange(gLogPatdat, QStringLiteral("\\WS1_patdat.log"));
    static int reads = 0;
    reads = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        reads += sql.startsWith(QStringLiteral("SELECT INTPD FROM patdat"), Qt::CaseInsensitive);
    });
    db().transaction([&] {
        const person::Decided who = person::admit(db(), QStringLiteral("P2"), QString());
        ASSERT_TRUE(who) << who.refusal.toStdString();
        QString tn, hb;
        Module5::write_to_Patdat(*who.taken, QStringLiteral("0001"), QString(), QStringLiteral("0"), 0, tn, QString(), QString(), hb,
                                 QString(), QString(), QString(), QString(), db());
        Module7::get_intpd(QStringLiteral("P2"), QStringLiteral("0001"), again, db());
        EXPECT_EQ(reads, 0);
        Module7::get_intpd(QStringLiteral("P2"), QStringLiteral("0001 "), blank, db());
        EXPECT_EQ(reads, 1);
    });
    Module7::get_intpd(QStringLiteral("P2"), QStringLiteral("0001"), after, db());
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(reads, 2);
    QFile::remove(platform::ProgramFile(gLogPatdat));
    gLogPatdat = log;
    stored = db().scalar(QStringLiteral("SELECT intPd FROM Patdat WHERE pnr = 'P2' AND aufnahme = '0001' AND aktiv = -1"))->toString();
    EXPECT_FALSE(stored.trimmed().isEmpty());
    EXPECT_EQ(again, stored);
    EXPECT_EQ(after, stored);
}

HEMORA_DB_TEST_SUITE(AdmissionKey);

}  // namespace
}  // namespace hemora::test
