// The stored-group gate by road: what it reads itself (the first reading, its reader, the master,
// the one-reading roads) and what its Checked lets a writer do, on every engine.
#include "LookupFixture.h"

#include "core/AnalyserTables.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "data/BloodGroupCheck.h"

using namespace hemora;
using bloodgroup::Road;

namespace {

struct BloodGroupGate : test::LookupTest {
    // A confirmation retires the admission's waiting analyser orders.
    void addTables(schema::Catalog& c) override
    {
        test::LookupTest::addTables(c);
        schema::addAnalyserTables(c);
    }
    void SetUp() override
    {
        test::LookupTest::SetUp();
        if (IsSkipped()) return;
        gUserCode = QStringLiteral("12");
    }
    void TearDown() override
    {
        gUserCode.clear();
        test::LookupTest::TearDown();
    }
    // A bare statement in a unit of work with no grant: refused by the database's guard.
    bool refused(const char* sql)
    {
        try {
            db().transaction([&] { db().execute(QString::fromLatin1(sql)); });
        } catch (const HemoraError& e) {
            return e.number() == err::UngrantedWrite;
        }
        return false;
    }
    void reset(const char* stored)
    {
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        db().execute(QStringLiteral("DELETE FROM patdat"));
        if (stored) row("patstamm", {"intpst", "pnr", "aktiv", "bgr"}, {"K1", "P1", -1, QString::fromUtf8(stored)});
    }
    void determination(const char* bgr, int code1, int code2, const char* auf = "0002")
    {
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "BGR", "aktiv"},
            {QStringLiteral("P1") + QString::fromLatin1(auf), "P1", QString::fromLatin1(auf), code1, code2,
             bgr ? QVariant(QString::fromUtf8(bgr)) : QVariant(), -1});
    }
    // The gate's answer: "!" and the refusal, or the group for the master and the reading recorded.
    QString ask(bloodgroup::Ask a)
    {
        QString out;
        db().transaction([&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), a);
            out = v ? QStringLiteral("!") + *v : v.checked().group() + QLatin1Char('|') + v.checked().reading();
        });
        return out;
    }
    static bloodgroup::Ask on(Road road, const char* reading, const char* auf = "0002")
    {
        return {QStringLiteral("P1"), QString::fromLatin1(auf), road, QString::fromUtf8(reading)};
    }
};

// A confirmation is a second person's reading agreeing with this sample's first reading (ABO and
// sign, formula and Kell where both hold them), then with the master; it records what it read.
TEST_P(BloodGroupGate, AConfirmationIsAnotherPersonsAgreeingReadingOfTheFirst)
{
    const struct {
        const char* first;
        int code1, code2;
        const char* reading;
        const char* stored;
        const char* expected;  // "!…" a refusal starting so, else group|reading
    } cases[] = {
        {"A +", 7, 0, "A +", nullptr, "A +|A +"},
        {"A +", 12, 0, "A +", nullptr, "!Die Zweiteingabe muss eine andere Person vornehmen"},
        {"A +", 7, 13, "A +", nullptr, "!Die Blutgruppenbestimmung wurde inzwischen"},
        {nullptr, 0, 0, "A +", nullptr, "!Die Blutgruppenbestimmung wurde inzwischen"},
        {"A +", -9999, 0, "A +", nullptr, "!Die Blutgruppenbestimmung wurde inzwischen"},
        {"A +", 7, 0, "B +", nullptr, "!Die Blutgruppe stimmt nicht mit der Ersteingabe"},
        {"A +", 7, 0, "A -", nullptr, "!Die Blutgruppe stimmt nicht mit der Ersteingabe"},
        {"A +CcD.ee+", 7, 0, "A +ccD.EE+", nullptr, "!Die Rhesusformel und/oder Kell"},
        {"A +CcD.ee+", 7, 0, "A +CcD.ee-", nullptr, "!Die Rhesusformel und/oder Kell"},
        {"A +CcD.ee", 7, 0, "A +       -", nullptr, "A +       -|A +       -"},  // each holds its own part
        {"A +", 7, 0, "A +", "B +", "!Die eingegebene Blutgruppen stimmt nicht"},
        {"O +", 7, 0, "0 +", "0 +", "0 +|0 +"},  // a letter O read as 0
        {"A +", 7, 0, "A +", "X1", "!Die Blutgruppe im Patientenstamm (X1) ist nicht lesbar"},
        {"A N", 7, 0, "A N", "A +", "A +|A N"},  // the row records the reading, the master keeps its sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first ? c.first : "-") + " / " + c.reading);
        reset(c.stored);
        determination(c.first, c.code1, c.code2);
        const QString got = ask(on(Road::Confirmation, c.reading));
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.expected))) << got.toStdString();
    }
}

// Two agreeing readings replace a formula or Kell the master holds (its text or its rh and kell
// columns) only on the person's Yes to the question that showed it, and only while the master still
// holds what it showed; one the master lacks is filled without a question.
TEST_P(BloodGroupGate, AConfirmationReplacesTheMastersFormulaOrKellOnlyAsked)
{
    const struct {
        const char* stored;
        const char *rh, *kell;  // the master's columns
        const char* reading;
        const char* shown;  // nullptr: nothing asked
        bool accepted;
        const char* expected;
    } cases[] = {
        {"A +CcD.ee-", nullptr, nullptr, "A +CcD.ee+", nullptr, false, "!Rh-Formel oder Kell weichen vom Patientenstamm ab"},
        {"A +", "CcD.ee", "-", "A +CcD.ee+", nullptr, false, "!Rh-Formel oder Kell weichen vom Patientenstamm ab"},
        {"A +CcD.ee-", nullptr, nullptr, "A +ccD.EE-", nullptr, false, "!Rh-Formel oder Kell weichen vom Patientenstamm ab"},
        // Shown but answered No: a caller that stores on it is refused as well.
        {"A +CcD.ee-", nullptr, nullptr, "A +CcD.ee+", "A +CcD.ee-", false, "!Rh-Formel oder Kell weichen"},
        // Asked and the master unchanged: the reading's formula and Kell become the master's.
        {"A +CcD.ee-", nullptr, nullptr, "A +CcD.ee+", "A +CcD.ee-", true, "A +CcD.ee+|A +CcD.ee+"},
        {"A +", "CcD.ee", "-", "A +ccD.EE+", "A +CcD.ee-", true, "A +ccD.EE+|A +ccD.EE+"},
        // The master changed between the question and the store: refused, naming both.
        {"A +CcD.ee+", nullptr, nullptr, "A +ccD.EE+", "A +CcD.ee-", true,
         "!Die Blutgruppe im Patientenstamm wurde inzwischen an einem anderen Arbeitsplatz geändert, das Ergebnis wird NICHT "
         "gespeichert !\r\nPatientenstamm: A +CcD.ee+  angezeigt: A +CcD.ee-"},
        {"A +CcD.ee-", nullptr, nullptr, "A +CcD.ee+", "A +", false, "!Die Blutgruppe im Patientenstamm wurde inzwischen"},
        // An empty formula or Kell of the master is filled, and a part the reading lacks stays, unasked.
        {"A +", nullptr, nullptr, "A +CcD.ee+", nullptr, false, "A +CcD.ee+|A +CcD.ee+"},
        {"A +CcD.ee", nullptr, nullptr, "A +CcD.ee+", nullptr, false, "A +CcD.ee+|A +CcD.ee+"},
        {"A +CcD.ee-", nullptr, nullptr, "A +", nullptr, false, "A +|A +"},
        {"A +CcD.ee-", nullptr, nullptr, "A +CcD.ee-", nullptr, false, "A +CcD.ee-|A +CcD.ee-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.reading + " / " + (c.shown ? c.shown : "-"));
        reset(nullptr);
        row("patstamm", {"intpst", "pnr", "aktiv", "bgr", "rh", "kell"},
            {"K1", "P1", -1, QString::fromUtf8(c.stored), c.rh ? QVariant(QString::fromUtf8(c.rh)) : QVariant(),
             c.kell ? QVariant(QString::fromUtf8(c.kell)) : QVariant()});
        determination(c.reading, 7, 0);
        bloodgroup::Ask a = on(Road::Confirmation, c.reading);
        if (c.shown) a.shown = QString::fromUtf8(c.shown);
        a.tailAccepted = c.accepted;
        const QString got = ask(a);
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.expected))) << got.toStdString();
    }
}

// The question's master read on this workstation, another's Kell stored before the confirming unit:
// the confirmation is refused naming both, the other workstation's Kell stands.
TEST_P(BloodGroupGate, AKellStoredBetweenTheQuestionAndTheConfirmationIsNotReplaced)
{
    reset("A +CcD.ee");
    determination("A +CcD.ee+", 7, 0);
    const QString shown = bloodgroup::masterAsCompared(db(), QStringLiteral("P1"));
    ASSERT_EQ(shown, QStringLiteral("A +CcD.ee"));
    EXPECT_FALSE(bloodgroup::tailDifference(shown, QStringLiteral("A +CcD.ee+")));  // nothing to ask
    db::Database other = openAnother();
    other.transaction([&] {
        const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(other, {QStringLiteral("P1"), {}, Road::Tail, QStringLiteral("A +CcD.ee-")});
        ASSERT_FALSE(v) << v->toStdString();
        bloodgroup::writeMaster(other, v.checked(), QStringLiteral("CcD.ee"), QStringLiteral("-"));
    });
    bloodgroup::Ask a = on(Road::Confirmation, "A +CcD.ee+");
    a.shown = shown;
    const QString got = ask(a);
    EXPECT_TRUE(got.startsWith(QStringLiteral("!Die Blutgruppe im Patientenstamm wurde inzwischen"))) << got.toStdString();
    EXPECT_TRUE(got.endsWith(QStringLiteral("Patientenstamm: A +CcD.ee-  angezeigt: A +CcD.ee"))) << got.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT kell FROM patstamm WHERE aktiv = -1"))->toString().trimmed(), QStringLiteral("-"));
}

// A single reading confirms only on a one-reading road the gate finds itself.
TEST_P(BloodGroupGate, AReadingStandsAloneOnlyOnAOneReadingRoad)
{
    const auto single = [&](bloodgroup::Single kind, const char* auf) {
        bloodgroup::Ask a = on(Road::SingleEntry, "A +", auf);
        a.single = kind;
        return ask(a);
    };
    reset("A +");
    determination("A +", 12, 0);
    EXPECT_TRUE(single(bloodgroup::Single::FurtherAdmission, "0002").startsWith('!'));  // two readings by default
    settings::setInteger(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 1);
    EXPECT_EQ(single(bloodgroup::Single::FurtherAdmission, "0002"), QStringLiteral("A +|A +"));
    EXPECT_TRUE(single(bloodgroup::Single::FurtherAdmission, "0001").startsWith('!'));  // never the first admission
    // Only against a master holding ABO and sign: onto none, "NB" or "N" the reading waits for another's.
    for (const char* stored : {static_cast<const char*>(nullptr), "", "NBN", "A N", "NB+"}) {
        SCOPED_TRACE(stored ? stored : "-");
        reset(stored);
        determination("A +", 12, 0);
        EXPECT_TRUE(single(bloodgroup::Single::FurtherAdmission, "0002").startsWith(QStringLiteral("!Diese Blutgruppe braucht eine Zweiteingabe")));
    }
    // Another person's reading stored in between is no longer this one's to stand alone on.
    reset("A +");
    determination("A +", 7, 0);
    EXPECT_TRUE(single(bloodgroup::Single::FurtherAdmission, "0002").startsWith(QStringLiteral("!Die Blutgruppenbestimmung wurde inzwischen")));
    reset(nullptr);
    determination("A +", 12, 0);
    // The acute reading: only on an acute admission the site does not queue.
    EXPECT_TRUE(single(bloodgroup::Single::Acute, "0002").startsWith('!'));
    row("patdat", {"pnr", "aufnahme", "akut", "aktiv"}, {"P1", "0002", -1, -1});
    EXPECT_EQ(single(bloodgroup::Single::Acute, "0002"), QStringLiteral("A +|A +"));
    settings::setInteger(QStringLiteral("BGR_AKUT_IN_ARBPL"), 1);
    EXPECT_TRUE(single(bloodgroup::Single::Acute, "0002").startsWith('!'));

    // An admission's group: a new patient's, or an acute admission's onto a master without ABO and
    // sign; onto a master's own group it is compared with it.
    reset(nullptr);
    EXPECT_EQ(single(bloodgroup::Single::Admission, "0002"), QStringLiteral("A +|A +"));
    reset("NBN");
    EXPECT_TRUE(single(bloodgroup::Single::Admission, "0002").startsWith('!'));
    row("patdat", {"pnr", "aufnahme", "akut", "aktiv"}, {"P1", "0002", -1, -1});
    EXPECT_EQ(single(bloodgroup::Single::Admission, "0002"), QStringLiteral("A +|A +"));
    reset("A +");
    EXPECT_EQ(single(bloodgroup::Single::Admission, "0002"), QStringLiteral("A +|A +"));
}

// The one-reading road's confirmation of the reading its person recorded in the unit before stands
// only on that reading: withdrawn meanwhile (the new request open), replaced by another person's or
// confirmed, it is refused as changed. A reading standing alone on an open row records its reader.
TEST_P(BloodGroupGate, AOneReadingRoadConfirmsOnlyTheReadingItsPersonRecorded)
{
    settings::setInteger(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 1);
    const struct {
        bloodgroup::Single single;
        const char* first;
        int code1, code2;
        const char* expected;  // "!…" a refusal starting so, else code1|code2 after the confirmation
    } cases[] = {
        {bloodgroup::Single::OwnFirstReading, "A +", 12, 0, "12|12"},
        {bloodgroup::Single::OwnFirstReading, nullptr, 0, 0, "!Die Blutgruppenbestimmung wurde inzwischen"},
        {bloodgroup::Single::OwnFirstReading, "A +", 13, 0, "!Die Blutgruppenbestimmung wurde inzwischen"},
        {bloodgroup::Single::OwnFirstReading, "A +", 12, 13, "!Die Blutgruppenbestimmung wurde inzwischen"},
        {bloodgroup::Single::FurtherAdmission, nullptr, 0, 0, "12|12"},
        {bloodgroup::Single::FurtherAdmission, "A +", 12, 0, "12|12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.single)) + " " + (c.first ? c.first : "-") + " " + std::to_string(c.code1));
        reset("A +");
        determination(c.first, c.code1, c.code2);
        QString got;
        db().transaction([&] {
            bloodgroup::Ask a = on(Road::SingleEntry, "A +", "0002");
            a.single = c.single;
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), a);
            if (v) {
                got = QStringLiteral("!") + *v;
                return;
            }
            (void)bloodgroup::confirm(db(), v.checked());
        });
        if (!got.startsWith(QLatin1Char('!')))
            got = db().scalar(QStringLiteral("SELECT code1 || '|' || code2 FROM patbgr_a WHERE aktiv = -1")).value_or(QVariant()).toString();
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.expected))) << got.toStdString();
    }
}

// A reading standing alone on the one-reading road is one person's word: it may add a formula or
// Kell the master lacks, but one unlike the master's (its text or its rh and kell columns) waits
// for another person's reading, or it alone would change which antigen-negative and K- units she gets.
TEST_P(BloodGroupGate, AReadingStandingAloneKeepsTheMastersFormulaAndKell)
{
    settings::setInteger(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 1);
    const struct {
        bloodgroup::Single single;
        const char* stored;
        const char *rh, *kell;  // the master's columns
        const char* first;      // this person's recorded reading, nullptr: an open row
        const char* reading;
        const char* expected;
    } cases[] = {
        {bloodgroup::Single::OwnFirstReading, "A +", "CcD.ee", "-", "A +CCD.EE+", "A +CCD.EE+", "!Rh-Formel oder Kell"},
        {bloodgroup::Single::OwnFirstReading, "A +", "CcD.ee", "-", "A +       +", "A +       +", "!Rh-Formel oder Kell"},
        {bloodgroup::Single::FurtherAdmission, "A +CcD.ee-", nullptr, nullptr, nullptr, "A +ccD.EE-", "!Rh-Formel oder Kell"},
        {bloodgroup::Single::FurtherAdmission, "A +CcD.ee-", nullptr, nullptr, nullptr, "A +CcD.ee+", "!Rh-Formel oder Kell"},
        // Agreeing, or adding what the master lacks, it stands.
        {bloodgroup::Single::OwnFirstReading, "A +", "CcD.ee", "-", "A +CcD.ee-", "A +CcD.ee-", "A +CcD.ee-|"},
        {bloodgroup::Single::FurtherAdmission, "A +", nullptr, nullptr, nullptr, "A +CcD.ee-", "A +CcD.ee-|"},
        {bloodgroup::Single::FurtherAdmission, "A +CcD.ee", nullptr, nullptr, nullptr, "A +CcD.ee+", "A +CcD.ee+|"},
        // An admission's entry is stored as read, but it gives the master only what the master lacks.
        {bloodgroup::Single::Admission, "A +CcD.ee-", nullptr, nullptr, nullptr, "A +ccD.EE+", "A +CcD.ee-|A +ccD.EE+"},
        {bloodgroup::Single::Admission, "A +", "CcD.ee", nullptr, nullptr, "A +ccD.EE+", "A +CcD.ee+|A +ccD.EE+"},
        {bloodgroup::Single::Admission, "A +", nullptr, nullptr, nullptr, "A +ccD.EE+", "A +ccD.EE+|A +ccD.EE+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.reading);
        reset(nullptr);
        row("patstamm", {"intpst", "pnr", "aktiv", "bgr", "rh", "kell"},
            {"K1", "P1", -1, QString::fromUtf8(c.stored), c.rh ? QVariant(QString::fromUtf8(c.rh)) : QVariant(),
             c.kell ? QVariant(QString::fromUtf8(c.kell)) : QVariant()});
        determination(c.first, c.first ? 12 : 0, 0);
        bloodgroup::Ask a = on(Road::SingleEntry, c.reading);
        a.single = c.single;
        const QString got = ask(a);
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.expected))) << got.toStdString();
    }
}

// Formula and Kell onto the master's own ABO and sign: nothing without a stored group, nothing over
// a stored part unlike the text shown or the reading, only the parts the master lacks.
TEST_P(BloodGroupGate, ATailAddsOnlyWhatTheMasterLacks)
{
    const struct {
        const char* stored;
        const char* reading;
        const char* shown;  // nullptr: none shown
        const char* expected;
    } cases[] = {
        {nullptr, "         -", nullptr, "!Patient P1 hat keine Blutgruppe im Patientenstamm: Kell der Kreuzprobe wird nicht übernommen."},
        {"NBN", "         -", nullptr, "!Patient P1 hat keine Blutgruppe im Patientenstamm"},
        {"A +", "         -", nullptr, "A +      -|"},
        {"A +CcD.ee", "         +", nullptr, "A +CcD.ee+|"},
        {"A +CcD.ee-", "         -", nullptr, "A +CcD.ee-|"},
        {"A +CcD.ee-", "         +", nullptr, "!Rh-Formel oder Kell stimmen nicht mit dem Patientenstamm"},
        {"A -", "A +CcD.ee", nullptr, "!Die eingegebene Blutgruppen stimmt nicht"},
        // The takeover: the grid showed "A +CcD.ee", the lab stored another formula or a Kell meanwhile.
        {"A +CcD.ee", "A +CcD.ee+", "A +CcD.ee", "A +CcD.ee+|"},
        {"A +ccD.EE", "A +CcD.ee+", "A +CcD.ee", "!Die Blutgruppe im Patientenstamm wurde inzwischen"},
        {"A +CcD.ee-", "A +CcD.ee+", "A +CcD.ee", "!Die Blutgruppe im Patientenstamm wurde inzwischen"},
        {"A +dd", "A +CcD.ee", nullptr, "!Rh-Formel oder Kell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "-") + " / " + c.reading);
        reset(c.stored);
        bloodgroup::Ask a = on(Road::Tail, c.reading);
        a.tailName = QStringLiteral("Kell der Kreuzprobe wird");
        if (c.shown) a.shown = QString::fromUtf8(c.shown);
        const QString got = ask(a);
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.expected))) << got.toStdString();
    }
}

// A re-entry never changes a confirmed ABO or sign; an unconfirmed row is a first reading.
TEST_P(BloodGroupGate, AReentryKeepsAConfirmedGroup)
{
    reset("A +");
    determination("A +", 7, 8);
    EXPECT_TRUE(ask(on(Road::Reentry, "B +")).startsWith(QStringLiteral("!Die bestätigte Blutgruppe A + wird durch eine Neueingabe nicht geändert")));
    EXPECT_TRUE(ask(on(Road::Reentry, "A -")).startsWith('!'));
    EXPECT_EQ(ask(on(Road::Reentry, "A +CcD.ee-")), QStringLiteral("A +CcD.ee-|A +CcD.ee-"));
    // An unconfirmed row is re-entered only by its first reader; another person's entry is her
    // second reading, or the first reader could confirm a formula, Kell or group read by one person.
    reset("");
    determination("A +", 12, 0);
    EXPECT_EQ(ask(on(Road::Reentry, "B +")), QStringLiteral("B +|B +"));
    reset("");
    determination("A +", 7, 0);
    for (const char* reading : {"A +CcD.ee-", "B +"})
        EXPECT_TRUE(ask(on(Road::Reentry, reading)).startsWith(QStringLiteral("!Die Ersteingabe dieser Blutgruppe hat eine andere Person vorgenommen")))
            << reading;
}

// The Checked reaches only what its road may write, and only in its own unit of work.
TEST_P(BloodGroupGate, ACheckedWritesOnlyItsRoadsRowsInItsOwnUnit)
{
    reset("");
    determination(nullptr, 0, 0);
    // A first reading reaches its row, not the master (but for units selected on the first reading onto an empty one).
    const auto firstReachesMaster = [&] {
        bool reaches = false;
        db().transaction([&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), on(Road::FirstReading, "A +"));
            reaches = v.checked().reachesMaster();
            if (!reaches) {
                EXPECT_THROW(bloodgroup::writeMaster(db(), v.checked(), std::nullopt, std::nullopt), HemoraError);
            }
            EXPECT_THROW(bloodgroup::confirm(db(), v.checked()), HemoraError);
        });
        return reaches;
    };
    EXPECT_FALSE(firstReachesMaster());
    settings::setInteger(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
    EXPECT_TRUE(firstReachesMaster());
    db().execute(QStringLiteral("UPDATE patstamm SET bgr = 'A +'"));
    EXPECT_FALSE(firstReachesMaster());

    // Kept into the next unit, a Checked writes nothing.
    std::optional<bloodgroup::Verdict> kept;
    db().transaction([&] { kept.emplace(bloodgroup::checkAgainstStored(db(), {"P1", "0002", Road::Correction, "B +"})); });
    EXPECT_THROW(db().transaction([&] { bloodgroup::writeMaster(db(), kept->checked(), std::nullopt, std::nullopt); }), HemoraError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString(), QStringLiteral("A +"));
}

// A gate's grant lets through only what its road decided: a determination row takes only the reader
// its road records, as the person the gate read, and only its reading; the master only the group
// the road decided, its formula and Kell; her requests' search pattern only that group. Another road's column or value is refused by the database.
TEST_P(BloodGroupGate, TheGrantCarriesOnlyWhatItsRoadDecided)
{
    const auto refused = [&](Road road, const char* first, int code1, const char* reading, const char* sql) {
        reset("A +");
        determination(first, code1, 0);
        db().execute(QStringLiteral("DELETE FROM patkr_a"));
        row("patkr_a", {"pnr", "Aufnahme", "BART", "aktiv"}, {"P1", "0002", "EK", -1});
        bool ungranted = false;
        try {
            db().transaction([&] {
                const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), on(road, reading));
                if (v) throw HemoraError(err::InternalError, *v);
                db().execute(QString::fromLatin1(sql));
            });
        } catch (const HemoraError& e) {
            // A second current master row of hers: on the server the identity index refuses it
            // before the guard reads the row as stored.
            ungranted = e.number() == err::UngrantedWrite ||
                        (isServer() && e.number() == err::DuplicateKey && QByteArray(sql).startsWith("INSERT INTO patstamm"));
            if (!ungranted) ADD_FAILURE() << e.description().toStdString();
        }
        return ungranted;
    };
    const struct {
        Road road;
        const char* first;
        int code1;
        const char* reading;
        const char* sql;
        bool refuses;
    } cases[] = {
        {Road::FirstReading, nullptr, 0, "A +", "UPDATE patbgr_a SET code1 = 12", false},
        {Road::FirstReading, nullptr, 0, "A +", "UPDATE patbgr_a SET code1 = 13", true},
        {Road::FirstReading, "A +", 12, "A +", "UPDATE patbgr_a SET code2 = code1", true},
        {Road::FirstReading, nullptr, 0, "A +", "UPDATE patbgr_a SET code1 = 12, BGR = 'A +'", false},
        {Road::FirstReading, nullptr, 0, "A +", "UPDATE patbgr_a SET code1 = 12, BGR = 'B +'", true},
        {Road::FirstReading, nullptr, 0, "A +", "UPDATE patstamm SET Bgr = 'B +'", true},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patbgr_a SET code2 = 12", false},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patbgr_a SET code2 = code1", true},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patbgr_a SET code1 = 12", true},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patstamm SET Bgr = 'B +'", true},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patbgr_a SET code2 = 12, BGR = 'A +', kell = '+'", true},
        {Road::Reentry, "A +", 12, "A +", "UPDATE patbgr_a SET code2 = 12", true},
        {Road::Reentry, "A +", 12, "A +", "UPDATE patstamm SET Bgr = 'B +'", true},
        {Road::Reentry, "A +", 12, "A +      -", "UPDATE patbgr_a SET BGR = 'A +      -', kell = '-'", false},
        {Road::Reentry, "A +", 12, "A +      -", "UPDATE patbgr_a SET BGR = 'B +'", true},
        {Road::Tail, "A +", 7, "A +", "UPDATE patbgr_a SET code2 = 12", true},
        {Road::Tail, "A +", 7, "A +", "UPDATE patstamm SET Bgr = 'B +'", true},
        {Road::Tail, "A +", 7, "A +      -", "UPDATE patstamm SET Bgr = 'A +      -', kell = '-'", false},
        {Road::Tail, "A +", 7, "A +      -", "UPDATE patstamm SET Bgr = 'A +      -', kell = '+'", true},
        {Road::Tail, "A +", 7, "A +      -", "UPDATE patbgr_a SET BGR = 'A +      -'", true},
        {Road::Tail, "A +", 7, "A +      -", "UPDATE patkr_a SET bgrMuster = 'A +      -'", false},
        {Road::Tail, "A +", 7, "A +      -", "UPDATE patkr_a SET bgrMuster = 'B +'", true},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patstamm SET rh = 'ccD.EE'", true},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patstamm SET kell = '+'", true},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patbgr_a SET aktiv = 0", true},
        {Road::Confirmation, "A +", 7, "A +", "UPDATE patkr_a SET bgrMuster = 'B +'", true},
        {Road::Confirmation, "A +", 7, "A +", "INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, BGR, aktiv) VALUES ('X', 'P1', '0003', 7, 12, 'B +', -1)", true},
        {Road::Confirmation, "A +", 7, "A +", "INSERT INTO patstamm (intpst, pnr, aktiv, bgr) VALUES ('K2', 'P2', -1, 'B +')", true},
        {Road::Correction, "A +", 7, "B +", "UPDATE patbgr_a SET code2 = 12", true},
        {Road::Clear, "A +", 7, "", "UPDATE patstamm SET Bgr = 'B +'", true},
        {Road::Keep, "A +", 7, "", "UPDATE patstamm SET Bgr = 'B +'", true},
        {Road::Keep, "A +", 7, "", "UPDATE patstamm SET aktiv = 0", false},
        {Road::Keep, "A +", 7, "", "INSERT INTO patstamm (intpst, pnr, aktiv) VALUES ('K2', 'P1', -1)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(refused(c.road, c.first, c.code1, c.reading, c.sql), c.refuses) << int(c.road);
    }
}

// A confirmation of "A +" alone over a master "A +CcD.ee-" writes nothing of the master (its writer
// keeps the formula and Kell the reading lacks): its unit lets no bare write drop them.
TEST_P(BloodGroupGate, AConfirmationWithoutFormulaLetsNoWriteDropTheMastersFormulaAndKell)
{
    // The confirmation, and a further admission's reading standing alone on a one-reading site.
    settings::setInteger(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 1);
    for (const bool alone : {false, true})
    for (const char* sql : {"UPDATE patstamm SET Bgr = 'A +' WHERE pnr = 'P1' AND aktiv = -1",
                            "UPDATE patstamm SET Bgr = 'A +', kell = '' WHERE pnr = 'P1' AND aktiv = -1"}) {
        SCOPED_TRACE(std::string(alone ? "alone: " : "confirmed: ") + sql);
        reset("A +CcD.ee-");
        determination("A +", alone ? 12 : 7, 0);
        bool ungranted = false;
        try {
            db().transaction([&] {
                bloodgroup::Ask a = alone ? on(Road::SingleEntry, "A +", "0002") : on(Road::Confirmation, "A +");
                if (alone) a.single = bloodgroup::Single::FurtherAdmission;
                const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), a);
                if (v) throw HemoraError(err::InternalError, *v);
                db().execute(QString::fromLatin1(sql));
            });
        } catch (const HemoraError& e) {
            ungranted = e.number() == err::UngrantedWrite;
            if (!ungranted) ADD_FAILURE() << e.description().toStdString();
        }
        EXPECT_TRUE(ungranted);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString().trimmed(), QStringLiteral("A +CcD.ee-"));
    }
}

// " A+" confirms no first reading "A +"; a first reading "a +", "A+" or "0+" (no ABO and sign the
// gate reads) reaches no empty master on a first-reading site.
TEST_P(BloodGroupGate, OddTextsNeitherConfirmNorReachTheMaster)
{
    reset("");
    determination("A +", 7, 0);
    EXPECT_TRUE(ask(on(Road::Confirmation, " A+")).startsWith('!')) << ask(on(Road::Confirmation, " A+")).toStdString();
    settings::setInteger(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
    for (const char* reading : {"a +", "A+", "0+"}) {
        SCOPED_TRACE(reading);
        reset("");
        determination(nullptr, 0, 0);
        bool reaches = false;
        QString got;
        db().transaction([&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), on(Road::FirstReading, reading));
            got = v ? *v : v.checked().group();
            reaches = !v && v.checked().reachesMaster();
        });
        EXPECT_FALSE(reaches) << got.toStdString();
    }
}

// A re-entry keeps a confirmed row's formula and Kell, also where the master holds none.
TEST_P(BloodGroupGate, AReentryKeepsAConfirmedFormula)
{
    reset("A +");
    determination("A +CcD.ee-", 7, 8);
    const QString got = ask(on(Road::Reentry, "A +CCD.EE+"));
    EXPECT_TRUE(got.startsWith('!')) << got.toStdString();
}

// An Rh-formula row makes no group of one person's formula-mode reading onto an empty master.
TEST_P(BloodGroupGate, AnRhFormulaRowMakesNoGroupOfOneReading)
{
    for (const char* reading : {"B +CcD.ee-", "   CcD.ee"}) {
        SCOPED_TRACE(reading);
        reset("");
        determination(nullptr, 0, 0);
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "BGR", "AB0D3", "aktiv"},
            {"P1RH", "P1", "0002", -9999, 0, QVariant(), "RH", -1});
        bloodgroup::Ask a = on(Road::SingleEntry, reading);
        a.single = bloodgroup::Single::RhFormula;
        const QString got = ask(a);
        EXPECT_TRUE(got.startsWith('!')) << got.toStdString();
    }
}

// With two active group rows of one admission, the confirmation reads every row's first reader:
// a person never confirms her own reading, nor overwrites her disagreeing "B +".
TEST_P(BloodGroupGate, AConfirmationReadsEveryRowsFirstReader)
{
    for (const char* own : {"B +", "A +"}) {
        SCOPED_TRACE(own);
        reset("");
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "BGR", "aktiv"}, {"P1X", "P1", "0002", 12, 0, own, -1});
        determination("A +", 7, 0);
        db().transaction([&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), on(Road::Confirmation, "A +"));
            // The confirming writer's own statement on every active row of the admission.
            if (!v) db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = 12, BGR = 'A +' WHERE pnr = 'P1' AND aktiv = -1"));
        });
        const auto c2 = db().scalar(QStringLiteral("SELECT code2 FROM patbgr_a WHERE Intpatbgr = 'P1X' AND aktiv = -1"));
        EXPECT_NE(c2 ? c2->toInt() : 0, 12);
    }
}

// A first reading is retired by no bare statement. Her master row retires freely, but the admission
// road never takes one person's reading as a new patient's group for someone whose master stood.
TEST_P(BloodGroupGate, OnlyAGateRetiresAReadingAndARetiredMasterMakesNoNewPatient)
{
    settings::setInteger(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
    reset("A +");
    determination("A +", 7, 0);
    EXPECT_TRUE(refused("UPDATE patbgr_a SET aktiv = 0 WHERE pnr = 'P1'"));
    EXPECT_FALSE(refused("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1'"));
    bloodgroup::Ask a = on(Road::SingleEntry, "B +");
    a.single = bloodgroup::Single::Admission;
    EXPECT_TRUE(ask(a).startsWith('!'));
}

// Another person's first reading in one of two active group rows stands, though the other row holds none.
TEST_P(BloodGroupGate, AFirstReadingLeavesAnotherPersonsRowStanding)
{
    reset("");
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "BGR", "aktiv"}, {"P1X", "P1", "0002", 7, 0, "B +", -1});
    determination(nullptr, 0, 0);
    db().transaction([&] {
        const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), on(Road::FirstReading, "A +"));
        if (!v) bloodgroup::recordFirstReading(db(), v.checked());
    });
    const auto c1 = db().scalar(QStringLiteral("SELECT code1 FROM patbgr_a WHERE Intpatbgr = 'P1X' AND aktiv = -1"));
    EXPECT_EQ(c1 ? c1->toInt() : 0, 7);
}

// A formula and Kell the master holds in its rh and kell columns are compared like its text: a tail,
// or a confirmation nobody was asked about, unlike them is refused.
TEST_P(BloodGroupGate, TheMastersFormulaColumnsAreCompared)
{
    for (Road road : {Road::Tail, Road::Confirmation}) {
        reset(nullptr);
        row("patstamm", {"intpst", "pnr", "aktiv", "bgr", "rh", "kell"}, {"K1", "P1", -1, "A +", "CCD.EE", "-"});
        determination("A +", 7, 0);
        const QString got = ask(on(road, "A +CcD.ee+"));
        EXPECT_TRUE(got.startsWith('!')) << got.toStdString() << int(road);
    }
    // The Rh-formula mode's questions showed the text alone: its columns were never asked about.
    reset(nullptr);
    row("patstamm", {"intpst", "pnr", "aktiv", "bgr", "rh", "kell"}, {"K1", "P1", -1, "A +", "CCD.EE", "-"});
    bloodgroup::Ask a = on(Road::SingleEntry, "A +CcD.ee+");
    a.single = bloodgroup::Single::RhFormula;
    a.shown = QStringLiteral("A +");
    const QString got = ask(a);
    EXPECT_TRUE(got.startsWith(QStringLiteral("!Die Blutgruppe im Patientenstamm wurde inzwischen"))) << got.toStdString();
}

// An admission's acute mark and a row's Rh-formula mark change by no bare statement, or a raw acute
// mark would let one person's reading replace a master "NBN".
TEST_P(BloodGroupGate, TheAcuteAndRhFormulaMarksChangeOnlyByAGate)
{
    reset("NBN");
    determination("A +", 7, 0);
    row("patdat", {"pnr", "aufnahme", "akut", "aktiv"}, {"P1", "0002", 0, -1});
    EXPECT_TRUE(refused("UPDATE patdat SET akut = -1 WHERE pnr = 'P1'"));
    EXPECT_TRUE(refused("UPDATE patbgr_a SET AB0D3 = 'RH' WHERE pnr = 'P1'"));
    bloodgroup::Ask a = on(Road::SingleEntry, "B +");
    a.single = bloodgroup::Single::Admission;
    EXPECT_TRUE(ask(a).startsWith('!'));
}

// The master's correction takes only a group the gate reads: "a +", "A+", "X", "0+" are refused,
// or the master would hold a group no reading or unit is compared with.
TEST_P(BloodGroupGate, ACorrectionTakesOnlyAGroupTheGateReads)
{
    for (const char* text : {"a +", "A+", "X", "0+"}) {
        SCOPED_TRACE(text);
        reset("A +");
        EXPECT_TRUE(ask({QStringLiteral("P1"), QString(), Road::Correction, QString::fromLatin1(text)}).startsWith('!'));
    }
}

// On a site choosing units on the first reading, a first reading's unit over a master "NBN" grants
// no group for the master (its writer keeps "NBN"): a raw write of it is refused.
TEST_P(BloodGroupGate, AFirstReadingGrantsNoGroupOverAMastersNotDeterminable)
{
    settings::setInteger(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
    reset("NBN");
    determination(nullptr, 0, 0);
    bool refused = false;
    try {
        db().transaction([&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db(), on(Road::FirstReading, "A +"));
            ASSERT_FALSE(v);
            db().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +' WHERE pnr = 'P1' AND aktiv = -1"));
        });
    } catch (const HemoraError& e) {
        refused = e.number() == err::UngrantedWrite;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString(), QStringLiteral("NBN"));
}

// A first reading goes only into a determination that still stands: withdrawn on another
// workstation since the screen was loaded, it would be recorded nowhere (lost, its run taken over)
// and, on a site choosing units on the first reading, leave the master a group no reading holds.
TEST_P(BloodGroupGate, AFirstReadingIntoAWithdrawnDeterminationIsRefused)
{
    for (int kons : {1, 0}) {
        SCOPED_TRACE(kons);
        settings::setInteger(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), kons);
        reset("");
        determination(nullptr, 0, 0);
        db::Database other = openAnother();
        other.transaction([&] { EXPECT_EQ(bloodgroup::withdrawDetermination(other, QStringLiteral("P1"), QStringLiteral("0002")), 1); });
        EXPECT_TRUE(ask(on(Road::FirstReading, "B +")).startsWith(QStringLiteral("!Die Blutgruppenbestimmung wurde inzwischen")));
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE aktiv = -1"))->toString().trimmed().isEmpty());
    }
}

// With nobody logged on, a first reading would be recorded with no reader and, on a site choosing
// units on the first reading, reach the master on nobody's word.
TEST_P(BloodGroupGate, AFirstReadingNeedsALoggedOnPerson)
{
    settings::setInteger(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
    gUserCode.clear();
    reset("");
    determination(nullptr, 0, 0);
    EXPECT_TRUE(ask(on(Road::FirstReading, "A +")).startsWith('!'));
}

HEMORA_DB_TEST_SUITE(BloodGroupGate);

}  // namespace
