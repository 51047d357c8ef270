// First and second blood-group reading, search pattern, emergency reading and the analyser
// hand-over, on every engine.
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "data/AdmissionScreenDouble.h"
#include "data/IBgrAnalysisScreen.h"
#include "data/Module8_checks.h"
#include "instruments/ortho/Schnittstelle.h"
#include "platform/Platform.h"
#include "serology/SerologyFixture.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

// Lets the tables below show blanks as underscores, because readings are position-dependent:
// b("A_+CcD.ee+") gives "A +CcD.ee+", with the group and sign in the first three characters, the
// formula in the next six and the Kell sign last.
QString b(const char* s) { return QString::fromUtf8(s).replace(QLatin1Char('_'), QLatin1Char(' ')); }

struct AnalysisScreen : IBgrAnalysisScreen {
    QString label;
    QMap<int, AstmSample> samples;
    QString resultText() const override { return label; }
    void showDisplayForm(const QString&) override {}
    // QMap::value gives a default-constructed sample for a set the test did not fill, so a test
    // enters just the sets it needs.
    AstmSample astmSample(AstmSet set) const override { return samples.value(int(set)); }
    AutoVueRun run;
    AutoVueRun autoVueRun() const override { return run; }
};

// Shared fixture. It replaces the service writer with one that notes each call in booked and also
// inserts a row into patend. The two differ after a failure: patend rows go with a rolled-back
// transaction, entries in booked stay.
struct Readings : SerologyTest {
    void SetUp() override
    {
        SerologyTest::SetUp();
        // A skip raised in the base SetUp ends that function alone, so this one has to stop by
        // itself before it sets up anything for an engine that is not there.
        if (IsSkipped()) return;
        // The service writer books into patend, so an undone reading must take its services along.
        Module5::services().Write_Leistung = [this](const QString& pnr, const QString& auf, const QString& k, long n,
                                                    db::Database& db1) {
            // Noted before the possible failure and outside the database, so booked counts
            // attempts. An entry reads "P1/0001 BG 1": patient, admission, service code and
            // number.
            booked << QStringLiteral("%1/%2 %3 %4").arg(pnr, auf, k).arg(n);
            // The error is thrown inside a Proc step, the way a real procedure would raise it. If
            // the step comes back after the error has been handled, the return keeps the insert
            // below from running.
            if (failService == k) {
                Proc p("[Mod_Write_and_Check_Leistung] Sub Write_Leistung()");
                p(1, [] { throw HemoraError(err::OdbcCallFailed, QStringLiteral("Leistung nicht gebucht")); });
                return;
            }
            // Goes through the connection handed in, not through db(), so that the row belongs to
            // whatever transaction the caller has open on it.
            db1.execute(QStringLiteral("INSERT INTO patend (pnr, aufnahme, indikation, aktiv) VALUES (?, ?, ?, -1)"),
                        {pnr, auf, k});
        };
    }
    void TearDown() override
    {
        // The registered screens are local variables of the test bodies and are gone by the time
        // TearDown runs. Both global pointers are cleared here so that no later test reaches a
        // destroyed object.
        setBgrAnalysisScreen(nullptr);
        setAdmissionScreen(nullptr);
        SerologyTest::TearDown();
    }
    // Returns a patient's raw rows as "bereich|bestimmung|Gruppe|Art|Ergebnis". The key introhdata
    // is selected for the ordering and left out of the text. As the key contains the kind of
    // result, KELL comes before RHFORM.
    QStringList rawRows(const QString& pnr = QStringLiteral("P1"))
    {
        QStringList out;
        // Naming the result set in the loop header keeps it alive for the whole loop. Calling
        // rows() on a temporary could leave the loop walking over freed data.
        for (const auto rs_ = db().query(QStringLiteral("SELECT introhdata, bereich, bestimmung, Gruppe, Art, Ergebnis FROM "
                                                       "rohdata WHERE pnr = ? ORDER BY introhdata"),
                                        {pnr}); const auto& r : rs_.rows())
            out << QStringLiteral("%1|%2|%3|%4|%5").arg(r[1].toString(), r[2].toString(), r[3].toString(),
                                                        r[4].toString(), r[5].toString());
        return out;
    }
    // Reads one column of P1's determination. The default condition picks the plain request and
    // passes over the extra one marked 'RH'. A database NULL comes back as the text "<NULL>",
    // which is how the tests tell it from an empty string.
    QString det(const char* col, const QString& where = QStringLiteral("AB0D3 IS NULL"))
    {
        return value(QStringLiteral("SELECT %1 FROM patbgr_a WHERE pnr = 'P1' AND ").arg(QString::fromLatin1(col)) + where);
    }
    // Counts the booked rows that really stand in the database, whereas booked also holds those
    // that were undone.
    int services() { return value(QStringLiteral("SELECT COUNT(*) FROM patend")).toInt(); }

    // Service code whose booking fails with OdbcCallFailed; a test sets it before it enters the
    // reading.
    QString failService;
};

// One reading has to fill both open rows of the admission, the plain one and the Rh request, yet
// leave a single set of raw rows and a single booking.
TEST_P(Readings, FirstReadingFillsTheRowLeavesRawRowsAndBooksOnce)
{
    determination("P1", "0001");
    determination("P1", "0001", QStringLiteral("A +"), QStringLiteral("RH"));  // the pending Rh-formula request
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+CcD.ee+"), 0, db());

    for (const QString& where : {QStringLiteral("AB0D3 IS NULL"), QStringLiteral("AB0D3 = 'RH'")}) {
        EXPECT_EQ(det("BGR", where), b("A_+CcD.ee+"));
        // The text "A +CcD.ee+" is taken apart: characters four to nine are the formula "CcD.ee",
        // and the character after them is the Kell sign "+".
        EXPECT_EQ(det("rh", where), QStringLiteral("CcD.ee"));
        EXPECT_EQ(det("kell", where), QStringLiteral("+"));
        // The user code of the person reading, 12 until a test changes gUserCode. A code of 0
        // means that this reading is still to come, as code2 shows below.
        EXPECT_EQ(det("code1", where), QStringLiteral("12"));
        // Date and time are joined without a blank, "2024.03.15" and "14:22:01". The exact
        // comparison works because the tests run against a fixed time.
        EXPECT_EQ(det("Wanncode1", where), QStringLiteral("2024.03.1514:22:01"));
        EXPECT_EQ(det("code2", where), QStringLiteral("0"));
        EXPECT_EQ(det("Reagenz", where), QStringLiteral("<NULL>"));
    }
    EXPECT_EQ(rawRows(), (QStringList{QStringLiteral("KELL|KELL|KELL|KELL|+"), QStringLiteral("RHFORM|RHFORM|RHFORM|RHFORM|CcD.ee")}));
    const QStringList keys = column(QStringLiteral("SELECT introhdata FROM rohdata ORDER BY introhdata"));
    ASSERT_EQ(keys.size(), 2);
    // The key is made of patient P1, admission 0001, the kind of result four times over and the
    // time of the reading. Just this beginning is compared, so whatever follows the time is left
    // open.
    EXPECT_TRUE(keys[0].startsWith(QStringLiteral("P10001KELLKELLKELLKELL2024.03.1514:22:01")));
    EXPECT_TRUE(keys[1].startsWith(QStringLiteral("P10001RHFORMRHFORMRHFORMRHFORM2024.03.1514:22:01")));
    EXPECT_EQ(booked, QStringList{QStringLiteral("P1/0001 BG 1")});
    // The flag has three outcomes in these tests: 1 after a recorded first reading,
    // kFirstResultRefused after a refusal, and 0 when a step failed and everything was undone.
    EXPECT_EQ(gBgrFirstResultDone, 1);

    // A further first reading of the same commit records nothing.
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("B_-"), 0, db());
    // The flag still stands at 1 from the first call. Tests that want a further first reading
    // recorded put it back to 0 beforehand.
    EXPECT_EQ(det("BGR"), b("A_+CcD.ee+"));
    EXPECT_EQ(booked.size(), 1);
    EXPECT_EQ(rawRows().size(), 2);
}

TEST_P(Readings, AFirstReadingStoredMeanwhileOnAnotherWorkstationStands)
{
    // The row is open when the test begins; a second connection then fills it with user 13 and "B
    // -". The reading must go by what is stored at the moment of writing, or it would overwrite a
    // colleague's result.
    determination("P1", "0001");
    // The other workstation's first reading lands after this one loaded the open analysis.
    openAnother().execute(QStringLiteral("UPDATE patbgr_a SET code1 = 13, BGR = 'B -' WHERE pnr = 'P1'"));
    // Empties the list of shown messages, so that the count of one further down belongs to this
    // reading alone.
    platform::script::clearShown();
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+CcD.ee+"), 0, db());
    EXPECT_EQ(det("BGR"), QStringLiteral("B -"));
    EXPECT_EQ(det("code1"), QStringLiteral("13"));
    EXPECT_TRUE(rawRows().isEmpty());
    EXPECT_TRUE(booked.isEmpty());
    // Refusal has its own value, so a caller can tell a reading that was turned away from one that
    // was recorded.
    EXPECT_EQ(gBgrFirstResultDone, Module10::kFirstResultRefused);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown()[0].prompt.contains(QStringLiteral("NICHT gespeichert")));
}

TEST_P(Readings, FirstReadingWithoutFormulaOrKell)
{
    determination("P1", "0001");
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("0_-"), 0, db());
    EXPECT_EQ(det("BGR"), b("0_-"));
    // A part the reading does not carry is stored as a single blank, not as NULL, and it produces
    // no raw row.
    EXPECT_EQ(det("rh"), QStringLiteral(" "));
    EXPECT_EQ(det("kell"), QStringLiteral(" "));
    EXPECT_TRUE(rawRows().isEmpty());

    // Without a determination row (withdrawn meanwhile) the reading is recorded nowhere: refused, and
    // neither its raw rows nor the service stand.
    gBgrFirstResultDone = 0;
    platform::script::clearShown();
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P2"), QStringLiteral("0001"), b("A_+CcD.ee-"), 0, db());
    EXPECT_TRUE(rawRows(QStringLiteral("P2")).isEmpty());
    // The one entry comes from P1's reading above; the refused reading for P2 added none.
    EXPECT_EQ(booked.size(), 1);
    EXPECT_EQ(gBgrFirstResultDone, Module10::kFirstResultRefused);
    EXPECT_EQ(platform::script::shown().size(), 1);
}

// The confirmation records the reading as this person handed it: whatever the analysis screen
// shows (another patient's label above all) joins nothing in.
TEST_P(Readings, SecondReadingMerge)
{
    struct Case {
        // In order: the text handed in, the text on the screen, the first reading already stored,
        // and the text expected both in the row and in the caller's variable. In the first case
        // the words "Kell positiv" after the formula become a blank and "+", giving "A +CcD.ee +".
        const char *reading, *label, *stored, *expected;
    } cases[] = {
        {"A_+CcD.ee____Kell_positiv", "A_+CcD.ee____Kell_positiv", "A_+", "A_+CcD.ee_+"},
        {"A_+CcD.ee", "0_+_Kell_positiv", "A_+", "A_+CcD.ee"},      // another patient's Kell on the screen
        {"A_+_______+", "A_+CcD.ee____Kell_", "A_+", "A_+_______+"},  // nor the screen's formula
        {"A_+CcD.ee", "", "A_+", "A_+CcD.ee"},                      // analysis screen closed
        {"A_+Cc", "A_+_Kell_positiv", "A_+", "A_+Cc"},
    };
    AnalysisScreen screen;
    setBgrAnalysisScreen(&screen);
    int n = 0;
    for (const Case& k : cases) {
        const QString pnr = QStringLiteral("P1");
        // The five cases run on admissions 0002 to 0006 of the same patient, so each confirms a
        // row of its own. The queries below therefore have to name the admission.
        const QString auf = QStringLiteral("000%1").arg(++n + 1);
        firstRead(pnr, auf, b(k.stored));
        screen.label = b(k.label);
        QString bgr = b(k.reading);
        (void)Module10::bgr_zweitergebnis_eintrag(pnr, auf, bgr, db());
        // The text is passed by reference: the call rewrites the caller's variable to what it
        // recorded, and that must agree with the stored BGR checked next.
        EXPECT_EQ(bgr, b(k.expected)) << k.reading << " / " << k.label;
        EXPECT_EQ(value(QStringLiteral("SELECT BGR FROM patbgr_a WHERE pnr = 'P1' AND aufnahme = ?"), {auf}), b(k.expected));
        EXPECT_EQ(value(QStringLiteral("SELECT code2 FROM patbgr_a WHERE pnr = 'P1' AND aufnahme = ?"), {auf}),
                  QStringLiteral("12"));
        EXPECT_EQ(value(QStringLiteral("SELECT Wanncode2 FROM patbgr_a WHERE pnr = 'P1' AND aufnahme = ?"), {auf}),
                  QStringLiteral("2024.03.1514:22:01"));
    }
}

TEST_P(Readings, SecondReadingAlignsTheMaster)
{
    // Master kell and rh, the reading, then the master's kell, rh and bgr afterwards, the text
    // handed back and the reading's own raw rows. A formula or Kell unlike the master's is taken
    // only on the person's Yes to the question that showed the master (asked): unasked, nothing
    // of the confirmation stands.
    struct Case {
        // The aligned text keeps Kell in the twelfth place: group and sign take three characters,
        // the formula six, then come two blanks. So "A +CcD.ee+" comes back as "A +CcD.ee  +". The
        // raw column lists the reading's own findings: in the second case the "+" in the text is
        // the master's, and only the formula gets a raw row.
        const char *kell, *rh, *reading, *mKell, *mRh, *mBgr, *out, *raw;
        // True where the reading contradicts a value the master really holds, such as "+" against
        // "-". A master value that is NULL or empty is filled without a question. When both agree,
        // as in the sixth case, the master's text is not rewritten and stays "A +".
        bool asked;
    } cases[] = {
        {"<NULL>", "<NULL>", "A_+CcD.ee+", "+", "CcD.ee", "A_+CcD.ee__+", "A_+CcD.ee__+", "K+ RCcD.ee", false},  // 2 then 5
        {"+", "CcD.ee", "A_+CcD.ee", "+", "CcD.ee", "A_+CcD.ee__+", "A_+CcD.ee__+", "RCcD.ee", false},       // 3
        {"-", "CcD.ee", "A_+CcD.ee+", "+", "CcD.ee", "A_+CcD.ee__+", "A_+CcD.ee__+", "K+ RCcD.ee", true},    // 1, declared valid
        {"-", "ccddee", "A_+CcD.ee+", "+", "CcD.ee", "A_+CcD.ee__+", "A_+CcD.ee__+", "K+ RCcD.ee", true},    // 1 then 4
        {"", "CcD.ee", "A_+CcD.ee-", "-", "CcD.ee", "A_+CcD.ee__-", "A_+CcD.ee__-", "K- RCcD.ee", false},     // 1 onto an empty Kell: filled
        {"+", "CcD.ee", "A_+CcD.ee+", "+", "CcD.ee", "A_+", "A_+CcD.ee+", "K+ RCcD.ee", false},             // equal: 0
        {"<NULL>", "ccddee", "0_-_______-", "-", "ccddee", "0_-ccddee__-", "0_-ccddee__-", "K-", false},     // 2 then 6
    };
    int n = 0;
    for (const Case& k : cases) {
        const QString pnr = QStringLiteral("P%1").arg(++n);
        // The tables need both NULL and an empty string, since the fifth case fills an empty Kell.
        // "<NULL>" stands for the first, and it is also what value() returns, so the same spelling
        // serves for input and comparison.
        const auto nullable = [](const char* v) { return QString::fromUtf8(v) == QLatin1String("<NULL>") ? QVariant() : QVariant(b(v)); };
        firstRead(pnr, QStringLiteral("0001"), b(k.reading));
        // The master's ABO and sign are the reading's: a reading of another group confirms nothing.
        row("patstamm", {"intPST", "pnr", "Bgr", "rh", "kell", "aktiv"}, {pnr, pnr, b(k.reading).left(3), nullable(k.rh), nullable(k.kell), -1});
        const auto m = [&](const char* c) {
            return value(QStringLiteral("SELECT %1 FROM patstamm WHERE pnr = ?").arg(QString::fromLatin1(c)), {pnr});
        };
        QString shown;
        // First the confirmation without an answer. It has to return false and leave the master's
        // kell and rh and the row's code2 as they were. It works on its own copy of the text
        // because the call may change the variable.
        if (k.asked) {
            QString unasked = b(k.reading);
            EXPECT_FALSE(Module10::bgr_zweitergebnis_eintrag(pnr, QStringLiteral("0001"), unasked, db())) << n;
            EXPECT_EQ(m("kell"), b(k.kell)) << n;
            EXPECT_EQ(m("rh"), b(k.rh)) << n;
            EXPECT_EQ(value(QStringLiteral("SELECT code2 FROM patbgr_a WHERE pnr = ?"), {pnr}), QStringLiteral("0")) << n;
            // Fetches the master in the form the comparison uses, inside a transaction. Passing it
            // along with the answer ties the Yes to the values the person was shown.
            db().transaction([&] { shown = bloodgroup::masterAsCompared(db(), pnr); });
        }
        QString bgr = b(k.reading);
        (void)Module10::bgr_zweitergebnis_eintrag(pnr, QStringLiteral("0001"), bgr, db(), false, false, nullptr, {}, bloodgroup::Single::None,
                                                  shown, k.asked);
        EXPECT_EQ(m("kell"), b(k.mKell)) << n;
        EXPECT_EQ(m("rh"), b(k.mRh)) << n;
        EXPECT_EQ(m("Bgr"), b(k.mBgr)) << n;
        EXPECT_EQ(bgr, b(k.out)) << n;
        // Shortens the raw rows to one string: K with the Kell sign, R with the formula, in key
        // order, for example "K+ RCcD.ee".
        QStringList raw;
        for (const auto rs_ = db().query(QStringLiteral("SELECT Art, Ergebnis FROM rohdata WHERE pnr = ? ORDER BY introhdata"), {pnr}); const auto& r : rs_.rows())
            raw << (r[0].toString() == QLatin1String("KELL") ? QStringLiteral("K") : QStringLiteral("R")) + r[1].toString();
        EXPECT_EQ(raw.join(QLatin1Char(' ')), QString::fromUtf8(k.raw)) << n;
        // The alignment changes the master's values but leaves werein, the column for who entered
        // it, untouched.
        EXPECT_EQ(value(QStringLiteral("SELECT werein FROM patstamm WHERE pnr = ?"), {pnr}), QStringLiteral("<NULL>"));
    }
    // One booking for each of the seven patients. Entries in booked are not rolled back, so the
    // count also proves that the two unanswered confirmations never reached the service writer.
    EXPECT_EQ(booked.size(), n);
}

// The stored group decides whatever the Rh sign: ABO compared where both hold one, the sign where
// both carry "+" or "-", the D part against the sign the group is stored with. The row records the
// reading as read; a part it lacks is the master's in the master and the search pattern.
TEST_P(Readings, ASecondReadingIsComparedWithTheStoredGroupWhateverItsSign)
{
    struct Case {
        // The kept text is expected both as the master's group and as the search pattern. "A N"
        // passes against "A +" because N carries no sign and the ABO agrees. "0 -" against "NB+"
        // fails on the sign alone, while against "NB" there is nothing to compare. "A Nccddee"
        // against "A +" fails because its formula has no D.
        const char *stored, *reading, *kept;  // kept nullptr: refused
    } cases[] = {
        {"A_+", "B_N", nullptr}, {"A_+", "B_+", nullptr}, {"A_+", "A_N", "A_+"}, {"A_+", "0_-", nullptr},
        {"A_N", "B_N", nullptr}, {"A_N", "B_+", nullptr}, {"A_N", "A_N", "A_N"}, {"A_N", "0_-", nullptr},
        // Nobody answered to replace an "NB" or "N": the master keeps it, the reading is confirmed.
        {"NB+", "B_N", "NB+"},   {"NB+", "B_+", "NB+"},   {"NB+", "A_N", "NB+"}, {"NB+", "0_-", nullptr},
        {"NB", "B_N", "NB"},     {"NB", "B_+", "NB"},     {"NB", "A_N", "NB"},   {"NB", "0_-", "NB"},
        {"", "B_N", "B_N"},      {"", "B_+", "B_+"},      {"", "A_N", "A_N"},    {"", "0_-", "0_-"},
        {"A_+", "A_Nccddee", nullptr}, {"A_-", "A_NCcD.ee", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("P%1").arg(++n);
        SCOPED_TRACE((QString::fromUtf8(c.stored) + QStringLiteral(" / ") + QString::fromUtf8(c.reading)).toStdString());
        firstRead(pnr, QStringLiteral("0002"), b(c.reading));
        // Gives the pattern entry a request to write to; otherwise a missing pattern would prove
        // nothing.
        row("Patkr_a", {"pnr", "Aufnahme", "aktiv"}, {pnr, QStringLiteral("0002"), -1});
        // rh not null: the alignment writes the master's text (marker 6).
        master(pnr, b(c.stored), QStringLiteral(""), QVariant());
        platform::script::clearShown();
        QString bgr = b(c.reading);
        // Receives the rows and the text the confirmation filed, which are checked below against
        // what the table holds.
        FiledResult filed;
        const bool confirmed = Module10::bgr_zweitergebnis_eintrag(pnr, QStringLiteral("0002"), bgr, db(), false, false, &filed);
        // Called even when the confirmation was refused, and with the raw reading, to show that
        // the pattern entry makes the comparison itself and does not rely on the step before it.
        Module10::bgr_suchmuster_eintrag(pnr, QStringLiteral("0002"), b(c.reading), db());
        const auto one = [&](const char* sql) { return value(QString::fromLatin1(sql), {pnr}); };
        if (!c.kept) {
            EXPECT_FALSE(confirmed);
            EXPECT_EQ(one("SELECT code2 FROM patbgr_a WHERE pnr = ?"), QStringLiteral("0"));
            EXPECT_EQ(one("SELECT Bgr FROM patstamm WHERE pnr = ?"), b(c.stored));
            EXPECT_EQ(one("SELECT bgrmuster FROM Patkr_a WHERE pnr = ?"), QStringLiteral("<NULL>"));
            // One message for both calls together: the person is told of the conflict once,
            // although the confirmation and the pattern entry both turn the reading away.
            EXPECT_EQ(platform::script::shown().size(), 1);
        } else {
            EXPECT_TRUE(confirmed);
            EXPECT_EQ(one("SELECT code2 FROM patbgr_a WHERE pnr = ?"), QStringLiteral("12"));
            // Only group and sign are compared here, because the alignment may have filled the
            // rest of the text from the master.
            EXPECT_EQ(one("SELECT BGR FROM patbgr_a WHERE pnr = ?").left(3), b(c.reading).left(3));
            // The validation after it vouches for the reading the row holds, not the master's text.
            ASSERT_EQ(filed.rows.size(), 1);
            EXPECT_EQ(vb::trim(filed.result), vb::trim(one("SELECT BGR FROM patbgr_a WHERE pnr = ?")));
            EXPECT_EQ(one("SELECT Bgr FROM patstamm WHERE pnr = ?"), b(c.kept));
            EXPECT_EQ(one("SELECT bgrmuster FROM Patkr_a WHERE pnr = ?"), b(c.kept));
            EXPECT_TRUE(platform::script::shown().isEmpty());
        }
    }
}

// The mislabelled tube: both admissions first-read while the master was empty, 0001 confirmed
// "A +"; 0002 read "B N" twice is confirmed nowhere and withdrawn, the master and every pattern kept.
TEST_P(Readings, AMislabelledTubeReadWithoutSignConfirmsNothing)
{
    // The master has no group yet, so neither first reading meets anything it could contradict.
    // The conflict arises only once 0001 is confirmed.
    master(QStringLiteral("P1"), QVariant(), QStringLiteral(""), QVariant());
    for (const char* auf : {"0001", "0002"}) {
        determination("P1", QString::fromLatin1(auf));
        row("Patkr_a", {"pnr", "Aufnahme", "aktiv"}, {QStringLiteral("P1"), QString::fromLatin1(auf), -1});
    }
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+"), 0, db());
    // Without this the flag would still stand at 1 from admission 0001 when the reading for 0002
    // is entered.
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0002"), b("B_N"), 0, db());
    QString first = b("A_+");
    gUserCode = QStringLiteral("13");  // the second reading is another person's
    ASSERT_TRUE(Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), first, db()));
    ASSERT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm")), b("A_+"));
    Module10::bgr_suchmuster_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), first, db());

    platform::script::clearShown();
    // Starts at a value the check is not expected to return, so that the 0 tested below must have
    // been written by the call.
    short ok = 9;
    QString master = b("A_+"), eoz;
    Module8::bgr_pruefung(b("B_N"), master, b("B_N"), 0, 1, QStringLiteral("0002"), QStringLiteral("P1"), ok, QString(), nullptr,
                          db(), eoz, QString(), QString(), 0, 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm")), b("A_+"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aufnahme = '0002' AND code2 <> 0")), QStringLiteral("0"));
    // Withdrawn means that the row stays in the table with aktiv 0; it is not deleted.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aufnahme = '0002' AND aktiv = 0")), QStringLiteral("1"));
    // Both requests carry "A +": the pattern entered with admission 0001 reached the request of
    // 0002 as well, and the rejected "B N" did not replace it.
    EXPECT_EQ(column(QStringLiteral("SELECT bgrmuster FROM Patkr_a ORDER BY Aufnahme")), (QStringList{b("A_+"), b("A_+")}));
    EXPECT_FALSE(platform::script::shownPrompts().isEmpty());
    EXPECT_TRUE(platform::script::shownPrompts().constFirst().startsWith(QStringLiteral("Die eingegebene Blutgruppen stimmt nicht")));
}

// Not even a first reading is recorded with a D part against its sign or against the stored group.
TEST_P(Readings, AFirstReadingAgainstItsSignOrTheStoredGroupIsNotRecorded)
{
    // Three different conflicts: "+" beside a formula without D, with no stored group involved;
    // ABO B against a stored A; and a reading without sign whose formula contains D against a
    // stored "-".
    for (const auto& [stored, reading] : {std::pair{"", "A_+ccddee-"}, std::pair{"A_+", "B_N"}, std::pair{"0_-", "0_NCcD.ee"}}) {
        SCOPED_TRACE(reading);
        // The cases share patient P1 and admission 0001, so what the previous one left has to go
        // first; det() expects a single matching row.
        db().execute(QStringLiteral("DELETE FROM patbgr_a"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        determination("P1", "0001");
        master(QStringLiteral("P1"), b(stored), QVariant(), QVariant());
        // Back to 0 for each case, so that the refusal value checked below was set by this case
        // and not by the one before.
        gBgrFirstResultDone = 0;
        booked.clear();
        platform::script::clearShown();
        Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b(reading), 0, db());
        EXPECT_EQ(det("code1"), QStringLiteral("0"));
        EXPECT_EQ(det("BGR"), QStringLiteral("<NULL>"));
        EXPECT_TRUE(rawRows().isEmpty());
        EXPECT_TRUE(booked.isEmpty());
        EXPECT_EQ(gBgrFirstResultDone, Module10::kFirstResultRefused);
        EXPECT_EQ(platform::script::shown().size(), 1);
    }
}

TEST_P(Readings, SecondReadingOfARetestLeavesTheMaster)
{
    // With this setting a retest is confirmed in its own row but does not carry over into the
    // patient's master.
    setSetting(QStringLiteral("DONT_EDIT_PATSTAMM_BEI_BGR_NACHTEST"), 1);
    master(QStringLiteral("P1"), QStringLiteral("A +"), QVariant(), QVariant());
    // Both admissions have a first reading. In what follows 0002 behaves as the retest and 0001 as
    // the determination the master is filled from.
    firstRead("P1", "0002", QStringLiteral("A +"));
    firstRead("P1", "0001", QStringLiteral("A +"));
    QString bgr = b("A_+CcD.ee+");
    (void)Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0002"), bgr, db());
    // The retest does record its reading. What is held back is everything beyond its row: the
    // master's Kell, the raw rows and the booking.
    EXPECT_EQ(value(QStringLiteral("SELECT BGR FROM patbgr_a WHERE aufnahme = '0002'")), b("A_+CcD.ee+"));
    EXPECT_EQ(value(QStringLiteral("SELECT kell FROM patstamm")), QStringLiteral("<NULL>"));
    EXPECT_TRUE(rawRows().isEmpty());
    EXPECT_TRUE(booked.isEmpty());

    (void)Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), bgr, db());
    // The same reading on 0001 takes the full path: the master gets the Kell sign, formula and
    // Kell each leave a raw row, and the service is booked once.
    EXPECT_EQ(value(QStringLiteral("SELECT kell FROM patstamm")), QStringLiteral("+"));
    EXPECT_EQ(rawRows().size(), 2);
    EXPECT_EQ(booked.size(), 1);
}

TEST_P(Readings, SecondReadingAfterAFirstOfTheSameCommitBooksNothing)
{
    determination("P1", "0001");
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+"), 0, db());
    QString bgr = b("A_+");
    // The second reading is entered under another user code, which is what code2 has to show at
    // the end.
    gUserCode = QStringLiteral("13");
    (void)Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), bgr, db());
    EXPECT_EQ(booked, QStringList{QStringLiteral("P1/0001 BG 1")});
    EXPECT_EQ(det("code2"), QStringLiteral("13"));

    // And a site that bills the blood group once never books it with the second reading.
    gBgrFirstResultDone = 0;
    // The flag was set back to 0 just before, so the missing booking below is owed to this setting
    // and not to the earlier first reading.
    setSetting(QStringLiteral("LEISTUNGSSCHNITTSTELLE_BGR_NUR_EINMAL"), 1);
    firstRead("P1", "0002", QStringLiteral("A +"));
    (void)Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0002"), bgr, db());
    EXPECT_EQ(value(QStringLiteral("SELECT code2 FROM patbgr_a WHERE aufnahme = '0002'")), QStringLiteral("13"));
    EXPECT_EQ(booked.size(), 1);
}

// The patient has a master but no determination row. The confirmation has nothing to write to, so
// it must not leave raw rows, a booking or a changed master behind.
TEST_P(Readings, SecondReadingWithoutDeterminationRecordsNothing)
{
    master(QStringLiteral("P1"), QStringLiteral("A +"), QVariant(), QVariant());
    QString bgr = b("A_+CcD.ee+");
    (void)Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), bgr, db());
    EXPECT_TRUE(rawRows().isEmpty());
    EXPECT_TRUE(booked.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT kell FROM patstamm")), QStringLiteral("<NULL>"));
}

TEST_P(Readings, AFailedStepUndoesTheWholeReadingAlsoWhenTheUserGoesOn)
{
    determination("P1", "0001");
    // The blood-group service is the step that fails, so the determination row and the raw rows
    // have to be taken back with it.
    failService = QStringLiteral("BG");
    // Answers laid ready for the error desk, so that the test carries on past the error without a
    // person at the screen.
    ErrDesk::instance().scriptChoices({1, 1});
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+CcD.ee+"), 0, db());
    EXPECT_EQ(det("code1"), QStringLiteral("0"));
    EXPECT_EQ(det("BGR"), QStringLiteral("<NULL>"));
    EXPECT_TRUE(rawRows().isEmpty());
    // A failure leaves the flag at 0, unlike a refusal, so the same reading can be entered again.
    EXPECT_EQ(gBgrFirstResultDone, 0);

    master(QStringLiteral("P1"), QStringLiteral("A +"), QVariant(), QVariant());
    ErrDesk::instance().scriptChoices({1, 1});
    QString bgr = b("A_+CcD.ee+");
    (void)Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), bgr, db());
    // The caller keeps the text as handed in. A completed alignment with this master would have
    // returned the spaced form "A +CcD.ee  +", which would no longer match what is stored.
    EXPECT_EQ(bgr, b("A_+CcD.ee+"));
    EXPECT_EQ(det("code2"), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT kell FROM patstamm")), QStringLiteral("<NULL>"));
    EXPECT_TRUE(rawRows().isEmpty());
}

TEST_P(Readings, EmergencyReadingWhoseUpdateFailsLeavesNothing)
{
    determination("P1", "0001");
    AdmissionScreenDouble screen;
    // Labels and reactions are parallel lists read by position: the reaction at index 4 belongs to
    // P1 and the one at index 5 to P2.
    screen.card.labels = {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("O"),
                          QStringLiteral("P1"), QStringLiteral("P2")};
    screen.card.values = {QStringLiteral("+"), QStringLiteral("0"), QStringLiteral("+"), QStringLiteral("0"),
                          QStringLiteral("0"), QStringLiteral("0")};
    setAdmissionScreen(&screen);
    setSetting(QStringLiteral("SGP_ART"), QStringLiteral("SGPII"));
    setSetting(QStringLiteral("P1P2_VERRECHNUNG"), 1);
    // Takes away the column the emergency reading marks with AKUT, so the update fails inside the
    // engine itself. The settings above would otherwise have led to serum card rows and extra
    // services, which makes a partial result visible.
    hemora::test::pastTheLayer(db(), QStringLiteral("ALTER TABLE patbgr_a RENAME COLUMN Reagenz TO Reagenz_x"));
    ErrDesk::instance().scriptChoices({1, 1, 1});
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+"), -1, db());
    EXPECT_TRUE(rawRows().isEmpty());
    // Asks the table and not booked, because entries in booked would survive the rollback.
    EXPECT_EQ(services(), 0);
    EXPECT_EQ(det("code1"), QStringLiteral("0"));
}

TEST_P(Readings, EmergencyAdditions)
{
    // BGR_AKUT_IN_ARBPL, SGP_ART, P1_UND_P2_NICHT_BEI_ROE, P1P2_VERRECHNUNG, P1P2_NUR_EINE_LEISTUNG,
    // the reactions of rows 0, 4 and 5 -> code2 and intdruck, the card rows stored, services.
    struct Case {
        // Card rows: none if the first reaction is empty, even though others are filled; four for
        // SGP; six for SGPII, less one for an empty P1 or P2, and four again when
        // P1_UND_P2_NICHT_BEI_ROE is "1". Billing adds AKS/P for each stored P1 and P2 row, or
        // P1P2 once if a single service is named.
        int inArbpl;
        const char *sgpArt, *notRoe;
        int billed;
        const char *oneService, *r0, *r4, *r5;
        const char *code2, *intdruck;
        int rows;
        const char* services;
    } cases[] = {
        {0, "SGP", "0", 0, "", "", "", "", "12", "1", 0, "BG"},
        {1, "SGP", "0", 0, "", "+", "", "", "0", "0", 4, "BG"},
        {0, "SGPII", "0", 1, "", "+", "+", "0", "12", "1", 6, "AKS/P AKS/P BG"},
        {0, "SGPII", "0", 1, "P1P2", "+", "+", "0", "12", "1", 6, "P1P2 BG"},
        {0, "SGPII", "0", 1, "", "+", "", "0", "12", "1", 5, "AKS/P BG"},
        {0, "SGP", "0", 1, "", "+", "+", "0", "12", "1", 4, "BG"},
        {0, "SGPII", "1", 1, "", "+", "+", "0", "12", "1", 4, "BG"},
        {0, "SGPII", "0", 0, "", "+", "+", "0", "12", "1", 6, "BG"},
    };
    AdmissionScreenDouble screen;
    setAdmissionScreen(&screen);
    int n = 0;
    for (const Case& k : cases) {
        const QString pnr = QStringLiteral("P%1").arg(++n);
        // Waiting in the analysis list: the acute reading confirmed at once takes it off.
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "intdruck", "aktiv"}, {pnr, pnr, QStringLiteral("0001"), 0, 0, 0, -1});
        // The acute admission the gate finds the one-reading road by.
        row("patdat", {"pnr", "aufnahme", "akut", "aktiv"}, {pnr, QStringLiteral("0001"), -1, -1});
        setSetting(QStringLiteral("BGR_AKUT_IN_ARBPL"), k.inArbpl);
        setSetting(QStringLiteral("SGP_ART"), QString::fromUtf8(k.sgpArt));
        setSetting(QStringLiteral("P1_UND_P2_NICHT_BEI_ROE"), QString::fromUtf8(k.notRoe));
        setSetting(QStringLiteral("P1P2_VERRECHNUNG"), k.billed);
        setSetting(QStringLiteral("P1P2_NUR_EINE_LEISTUNG"), QString::fromUtf8(k.oneService));
        screen.card.labels = {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("O"),
                              QStringLiteral("P1"), QStringLiteral("P2")};
        // The reactions for A2, B and O are the same in each case; only those for A1, P1 and P2
        // vary.
        screen.card.values = {QString::fromUtf8(k.r0), QStringLiteral("0"), QStringLiteral("+"), QStringLiteral("0"),
                              QString::fromUtf8(k.r4), QString::fromUtf8(k.r5)};
        booked.clear();
        gBgrFirstResultDone = 0;
        Module10::bgr_erstergebnis_eintrag(pnr, QStringLiteral("0001"), b("A_+"), -1, db());
        const auto col = [&](const char* c) {
            return value(QStringLiteral("SELECT %1 FROM patbgr_a WHERE pnr = ?").arg(QString::fromLatin1(c)), {pnr});
        };
        EXPECT_EQ(col("code1"), QStringLiteral("12")) << n;
        EXPECT_EQ(col("code2"), QString::fromUtf8(k.code2)) << n;
        // With BGR_AKUT_IN_ARBPL off, the one emergency reading also counts as the second and gets
        // its time at once. With it on, the second reading stays open: code2 0 and no time.
        EXPECT_EQ(col("Wanncode2"), k.inArbpl == 0 ? QStringLiteral("2024.03.1514:22:01") : QStringLiteral("<NULL>")) << n;
        EXPECT_EQ(col("intdruck"), QString::fromUtf8(k.intdruck)) << n;
        EXPECT_EQ(col("Reagenz"), QStringLiteral("AKUT")) << n;
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM rohdata WHERE pnr = ? AND bereich = 'BGR1' AND Gruppe = "
                                       "'Serum-GP' AND bestimmung = 'ID'"),
                        {pnr}),
                  QString::number(k.rows))
            << n;
        // Pulls the service code out of entries such as "P3/0001 AKS/P 1". The split is at blanks,
        // since both the first part and the code contain a slash.
        QStringList codes;
        for (const QString& s : booked) codes << s.section(QLatin1Char(' '), 1, 1);
        EXPECT_EQ(codes.join(QLatin1Char(' ')), QString::fromUtf8(k.services)) << n;
    }
    // Without the emergency flag Reagenz stays untouched.
    row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "Reagenz", "aktiv"}, {QStringLiteral("X"), QStringLiteral("PX"), QStringLiteral("0001"), QStringLiteral("R1"), -1});
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("PX"), QStringLiteral("0001"), b("A_+"), 0, db());
    EXPECT_EQ(value(QStringLiteral("SELECT Reagenz FROM patbgr_a WHERE pnr = 'PX'")), QStringLiteral("R1"));
}

// The runs the analysis screen shows are taken over in the reading's own unit of work, on every
// link: this patient's only, and a run another workstation took meanwhile stores no reading.
TEST_P(Readings, TheReadingTakesItsRunsOverWithItOnEveryLink)
{
    for (const int link : {1, 3}) {
        SCOPED_TRACE(link);
        setSetting(QStringLiteral("ASTM"), link);
        // Both passes use the same patients and keys, so the tables are emptied before the second
        // link is tried.
        for (const char* t : {"ASTMSamples", "ASTMSampleDetail", "patbgr_a", "rohdata"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        // Two runs belong to P1, the patient being read, and one to P9. The screen shows all
        // three, and P9's must remain untouched.
        for (const auto& [pnr, test] : {std::pair{"P1", "BGR"}, std::pair{"P1", "RHFO"}, std::pair{"P9", "AB0"}}) {
            row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KISNR", "WANNEIN", "AKTIV"},
                {QString::fromLatin1(pnr), QString(""), QString::fromLatin1(test), QStringLiteral("RESULT"), QStringLiteral("K1"),
                 QStringLiteral("2024.03.1510:00:00"), -1});
            row("ASTMSampleDetail", {"PNR", "AUFNAHME", "HEMORATEST", "DETAILSTATUS", "KISNR", "WANNEIN", "AKTIV"},
                {QString::fromLatin1(pnr), QString(""), QString::fromLatin1(test), QStringLiteral("RESULT"), QStringLiteral("K1"),
                 QStringLiteral("2024.03.1510:00:00"), -1});
        }
        determination("P1", "0001");
        AnalysisScreen screen;
        using S = IBgrAnalysisScreen::AstmSet;
        // The sample names its run by patient, admission, test, identifier and arrival time,
        // matching the row inserted above. The admission is still empty and is filled in only when
        // the run is taken over.
        screen.samples[int(S::Bgr)] = {QStringLiteral("P1"), QString(""), QStringLiteral("BGR"), QStringLiteral("K1"), QStringLiteral("2024.03.1510:00:00")};
        screen.samples[int(S::Rhfo)] = {QStringLiteral("P1"), QString(""), QStringLiteral("RHFO"), QStringLiteral("K1"), QStringLiteral("2024.03.1510:00:00")};
        screen.samples[int(S::Ab0)] = {QStringLiteral("P9"), QString(""), QStringLiteral("AB0"), QStringLiteral("K1"), QStringLiteral("2024.03.1510:00:00")};
        setBgrAnalysisScreen(&screen);

        // Another workstation took the Rh formula's run meanwhile: the reading is not stored, no run is marked by it.
        db().execute(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESOK', WerEinErg = 77 WHERE HEMORATEST = 'RHFO'"));
        gBgrFirstResultDone = 0;
        platform::script::clearShown();
        Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+"), 0, db());
        EXPECT_EQ(platform::script::shownPrompts(),
                  QStringList{QStringLiteral("Das Analysenergebnis vom 15.03.2024 10:00:00 wurde inzwischen an einem anderen Arbeitsplatz übernommen")});
        EXPECT_EQ(det("code1"), QStringLiteral("0"));
        // The blood-group run was still free, but it may not be marked either: if one run is lost,
        // neither the reading nor any other takeover stands.
        EXPECT_EQ(column(QStringLiteral("SELECT HEMORATEST FROM ASTMSamples WHERE ASTMSTATUS = 'RESOK' AND WerEinErg = 12")).size(), 0);

        // Releases the run again, so that the same reading now succeeds and shows that the
        // conflict alone had stopped it.
        db().execute(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESULT', WerEinErg = NULL WHERE HEMORATEST = 'RHFO'"));
        gBgrFirstResultDone = 0;
        Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+"), 0, db());
        EXPECT_EQ(det("code1"), QStringLiteral("12"));
        // The columns are joined into one text: "P1BGRRESOK000112" is patient P1, test BGR, status
        // RESOK, admission 0001 and user 12.
        EXPECT_EQ(column(QStringLiteral("SELECT PNR || HEMORATEST || ASTMSTATUS || AUFNAHME || WerEinErg FROM ASTMSamples WHERE "
                                        "ASTMSTATUS = 'RESOK' ORDER BY HEMORATEST")),
                  (QStringList{QStringLiteral("P1BGRRESOK000112"), QStringLiteral("P1RHFORESOK000112")}));
        EXPECT_EQ(column(QStringLiteral("SELECT DETAILSTATUS FROM ASTMSampleDetail WHERE PNR = 'P9'")), QStringList{QStringLiteral("RESULT")});
        // The detail rows follow their samples: two for P1, while P9's keeps the status RESULT.
        EXPECT_EQ(column(QStringLiteral("SELECT WannEinErg FROM ASTMSampleDetail WHERE DETAILSTATUS = 'RESOK'")).size(), 2);
        // The screen is local to the loop body, so it must be unregistered before the pass ends.
        setBgrAnalysisScreen(nullptr);
    }
}

// An AutoVue run is marked nowhere in its file: the first reading made from it keeps it by the
// patient identifier and the digest of the patient's records, so a second reading of the same
// records is refused whatever the file is called or when it was written, and a file changed since
// the screen read it is read again first.
TEST_P(Readings, ASecondReadingNeverTakesTheFirstReadingsAutoVueRun)
{
    determination("P1", "0001");
    QTemporaryDir dir;
    const QString lauf = dir.filePath(QStringLiteral("lauf.upl")), kopie = dir.filePath(QStringLiteral("kopie.upl"));
    // Builds the patient, order and result records for K77, each ended by a carriage return. The
    // completion time is the last field, so changing it alone gives different records for the same
    // patient.
    const auto k77 = [](const char* done) {
        return QByteArray("P|1|K77\rO|1|S1||^^^ABO\rR|1|^^^ABO^A|A|||||F||||") + done + "\r";
    };
    const QByteArray k78 = "P|2|K78\rO|1|S2||^^^ABO\rR|1|^^^ABO^A|0|||||F||||20240315101000\r";
    // Wraps the records in a header and a closing record, as in a complete transmission. The
    // minutes vary the file time while the patient's records may stay the same.
    const auto put = [](const QString& path, const QByteArray& records, int minutes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("H|\\^&|||AutoVue\r" + records + "L|1|N\r");
        f.setFileTime(QDateTime(QDate(2024, 3, 15), QTime(10, minutes)), QFileDevice::FileModificationTime);
    };
    AnalysisScreen screen;
    // The run as the screen reads it from the file.
    const auto read = [&](const QString& path) {
        // The import leaves its patients in a shared array counted from 1 to AV_PatCount. The
        // digest has to be copied into the screen's run here, because the next import fills that
        // array anew.
        ASSERT_TRUE(Schnittstelle::Import_from_Ortho(path));
        for (int i = 1; i <= Schnittstelle::AV_PatCount; ++i)
            if (Schnittstelle::AV_Patient[i].Pnr == QLatin1String("K77"))
                screen.run = {path, QStringLiteral("K77"), QStringLiteral("2024.03.1510:00:00"), Schnittstelle::AV_Patient[i].Digest};
        ASSERT_FALSE(screen.run.digest.isEmpty());
    };
    put(lauf, k77("20240315100000"), 0);
    read(lauf);
    setBgrAnalysisScreen(&screen);
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), b("A_+"), 0, db());
    EXPECT_EQ(det("code1"), QStringLiteral("12"));
    // The run is kept as a sample row of its own: K77 as identifier, the digest in SENDERID and
    // the reader's code 12. This is what a later reading can be compared with.
    EXPECT_EQ(column(QStringLiteral("SELECT ASTMSTATUS || '/' || KISNR || '/' || SENDERID || '/' || WerEinErg FROM ASTMSamples")),
              QStringList{QStringLiteral("RESOK/K77/") + screen.run.digest + QStringLiteral("/12")});

    // The second reader, at another workstation, reads the same run after the file's time moved.
    db::Database other = openAnother();
    gUserCode = QStringLiteral("13");
    QString group = b("A_+");
    // Expects a refusal: the call returns false, code2 stays 0 and the given message was shown.
    // Pending events are processed first, so that a message queued by the call is in the list
    // before it is searched.
    const auto second = [&](const QString& refusal) {
        platform::script::clearShown();
        EXPECT_FALSE(Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), group, other));
        QCoreApplication::processEvents();
        EXPECT_EQ(det("code2"), QStringLiteral("0"));
        EXPECT_TRUE(platform::script::shownPrompts().contains(refusal)) << platform::script::shownPrompts().join(u'|').toStdString();
    };
    // The placeholder takes the name of the file offered now, so the copy is reported as kopie.upl
    // although the run was first taken from lauf.upl.
    const QString taken = QStringLiteral("Das Analysenergebnis vom 15.03.2024 10:00:00 wurde bereits übernommen (Datei %1): eine weitere "
                                         "Eingabe wird selbst bestimmt");
    // The file now also holds patient K78 and has a later time, but K77's records are unchanged.
    // The digest covers one patient's records, so the run is still recognised.
    put(lauf, k77("20240315100000") + k78, 20);
    read(lauf);
    second(taken.arg(QStringLiteral("lauf.upl")));
    // A copy under another name, and a run without times of its own, are the same records.
    put(kopie, k77("20240315100000"), 30);
    read(kopie);
    second(taken.arg(QStringLiteral("kopie.upl")));
    // The file rewritten after the screen read it: what the screen shows is no longer the file's.
    read(lauf);
    // The completion time moves from 10:00 to 11:00 while the screen still holds the digest of the
    // old records. The file no longer agrees with it, and the message asks for a new import
    // instead of calling the run used.
    put(lauf, k77("20240315110000"), 40);
    second(QStringLiteral("Die Datei lauf.upl hat sich seit dem Einlesen geändert: bitte neu einlesen"));
    // Read again, the new run with its own completion time is hers.
    read(lauf);
    EXPECT_TRUE(Module10::bgr_zweitergebnis_eintrag(QStringLiteral("P1"), QStringLiteral("0001"), group, other));
    EXPECT_EQ(det("code2"), QStringLiteral("13"));
    // One row for each reading: the first person's run and the newer one the second person took.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE HEMORATEST = 'AUTOVUE' AND ASTMSTATUS = 'RESOK'")),
              QStringLiteral("2"));
    other.close();
    setBgrAnalysisScreen(nullptr);
}

TEST_P(Readings, SearchPatternOnEveryActiveRequestOfThePatient)
{
    // Active rows are marked -1 and inactive ones 0. The third request is there to show that an
    // inactive one gets no pattern.
    for (const auto& [auf, aktiv] : {std::pair{"0001", -1}, std::pair{"0002", -1}, std::pair{"0003", 0}})
        row("Patkr_a", {"pnr", "Aufnahme", "aktiv"}, {QStringLiteral("P1"), QString::fromLatin1(auf), aktiv});
    // The master as the first reading left it: a pattern from it needs no further grant.
    master(QStringLiteral("P1"), QStringLiteral("AB-ccddee-"), QVariant(), QVariant());
    // Admission 0009 has no request of its own, so the pattern must be spread by patient. Only the
    // first three characters are stored: "AB-ccddee-" becomes "AB-".
    Module10::bgr_suchmuster_eintrag(QStringLiteral("P1"), QStringLiteral("0009"), QStringLiteral("AB-ccddee-"), db());
    EXPECT_EQ(column(QStringLiteral("SELECT bgrMuster FROM Patkr_a ORDER BY Aufnahme")),
              (QStringList{QStringLiteral("AB-"), QStringLiteral("AB-"), QStringLiteral("<NULL>")}));
}

TEST_P(Readings, ReachedThroughTheSlotsAsTheBloodGroupCheckCallsThem)
{
    // These two settings belong to the additional columns DWLang and RHPosNeg, which are checked
    // in the row below.
    setSetting(QStringLiteral("DWLANG"), 1);
    setSetting(QStringLiteral("RHPOSNEG"), 1);
    determination("P1", "0001");
    master(QStringLiteral("P1"), QVariant(), QVariant(), QVariant());
    QString stamm(""), eoz;
    // Starts at 0, so the 1 expected afterwards has to come from the check itself.
    short ok = 0;
    Module8::bgr_pruefung(b("A_+CcD.ee+"), stamm, QString(""), 0, 0, QStringLiteral("0001"), QStringLiteral("P1"), ok,
                          QString(""), nullptr, db(), eoz, QStringLiteral("DVI"), QString(""), -1, 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(det("BGR"), b("A_+CcD.ee+"));
    EXPECT_EQ(det("DWLang"), QStringLiteral("DVI"));
    // The -1 handed over near the end of the argument list arrives in the determination and, as
    // the next line checks, in the master as well.
    EXPECT_EQ(det("RHPosNeg"), QStringLiteral("-1"));
    EXPECT_EQ(value(QStringLiteral("SELECT RHPosNeg FROM patstamm")), QStringLiteral("-1"));
    EXPECT_EQ(booked, QStringList{QStringLiteral("P1/0001 BG 1")});
}

// Parameterised tests run only for the parameters an instantiation supplies; this line provides
// them for the tests of this fixture.
HEMORA_DB_TEST_SUITE(Readings);

}  // namespace
}  // namespace hemora::test
