// The analyser step of the assignment's "Weiter": the admission's day number asked, taken or drawn
// (unique, with its work-list row and gel-card label), the crossmatch orders to the DiaMed
// analyser, day numbers alone, and the Ortho AutoVue order; the orders read back by the
// instrument simulator.
#include "units/KonsZuweisFixture.h"

#include "InstrumentSimulator.h"
#include "core/AnalyserTables.h"
#include "core/StartupTables.h"
#include "data/DiaMedNumber.h"
#include "data/Module5.h"
#include "data/WriterTables.h"
#include "data/LookupServices.h"
#include "instruments/InstrumentTables.h"
#include "reports/FieldRecorder.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace hemora::test {
namespace {

const QString P1 = QStringLiteral("00000001");
const QString A1 = QStringLiteral("0001");
const QString kDayTitle = QStringLiteral("Kreuzprobe für Diamed-Automaten");
const QString kNew = QStringLiteral("Kreuzprobe an Automaten schicken, es wird eine neue Tagesnummer erstellt ?");
const QString kNoDay = QStringLiteral("Ohne GebDat.: keine Aufnahme für Analysenautomaten");

QString offered(const char* number)
{
    return QStringLiteral("Für den Patienten wurde folgende Tagesnummer gefunden ") + QString::fromLatin1(number) +
           QStringLiteral("\r\nsoll diese verwendet werden ?");
}

struct AssignmentAnalysers : KonsZuweisTest {
    void addTables(schema::Catalog& c) override
    {
        KonsZuweisTest::addTables(c);
        schema::addStartupTables(c);
        schema::addAnalyserTables(c);
        schema::addInstrumentTables(c);
    }
    void SetUp() override
    {
        KonsZuweisTest::SetUp();
        if (IsSkipped()) return;
        labels_ = std::make_shared<FieldRecorder>(labelPrinters());
        reports::setPrinterSystem(labels_);
        settings::setInteger(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
        settings::setText(QStringLiteral("ASTM_COMM_DIR"), dir_.path() + QLatin1Char('/'));
        row("ASTMTESTS", {"HEMORATEST", "ASTMTest1", "ASTMTest2", "AKTIV"}, {QStringLiteral("KP"), QStringLiteral("XM"), QStringLiteral("KT"), -1});
        sender();
        lookupServices().Ortho_Export = [this](std::vector<OrthoPatient>& patients, std::vector<OrthoTest>& tests, db::Database&) {
            QStringList call;
            for (const OrthoPatient& p : patients) call << QStringLiteral("P:%1|%2|%3").arg(p.pnr, p.field11, p.aufnahme);
            for (const OrthoTest& t : tests) {
                QString flags;
                for (short f : t.flags) flags += f == -1 ? QLatin1Char('X') : QLatin1Char('.');
                call << QStringLiteral("T:%1|%2|%3").arg(t.pnr, t.text2, flags);
            }
            exports_ << call.join(QLatin1Char(' '));
            return short(0);
        };
    }
    void TearDown() override
    {
        lookupServices().Ortho_Export = nullptr;
        KonsZuweisTest::TearDown();
    }
    void sender() { row("syspara", {"BEZEICHNUN", "WERT", "AKTIV"}, {QStringLiteral("ASTM_SENDERID1"), QStringLiteral("S1"), -1}); }
    void admission(const QString& pnr, const QString& auf)
    {
        row("Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {pnr + auf, pnr, auf, -1});
    }
    void workList(const QString& pnr, const QString& auf, const QString& lfdnr, int aktiv = -1)
    {
        row("bgr_arbeitsplatzliste", {"pnr", "aufnahme", "lfdnr", "aktiv"}, {pnr, auf, lfdnr, aktiv});
    }
    // A new assignment row of the patient's admission, as the assignment leaves it.
    void flagged(const QString& pnr, const QString& knr, const char* bart, const QString& auf = A1)
    {
        row("konszu", {"INTKZU", "pnr", "Aufnahme", "bart", "knr", "stat", "new", "aktiv"},
            {pnr + auf + knr, pnr, auf, QString::fromLatin1(bart), knr, QStringLiteral("RES"), -1, -1});
    }
    // The patient with an open request, opened on the screen.
    void opened(const QString& pnr)
    {
        patient(pnr, QStringLiteral("A +"));
        admission(pnr, A1);
        request(pnr, A1, "EK3", 4, 4);
        openScreen();
        for (int r = 0; r < zu_->SSDBGrid1->rowCount(); ++r)
            if (zu_->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr) return openRequest(r);
        ADD_FAILURE() << "no request of " << pnr.toStdString();
    }
    void answers(std::initializer_list<int> buttons)
    {
        for (int b : buttons) platform::script::answer(b);
    }
    // "&Weiter" as the user presses it.
    void weiter()
    {
        platform::script::clearShown();
        labels_->clear();
        labels_->filled.clear();
        exports_.clear();
        zu_->Command3->click();
    }
    QStringList shown() const
    {
        QStringList out;
        for (const platform::ShownDialog& d : platform::script::shown()) out << d.title + QStringLiteral(": ") + d.prompt;
        return out;
    }
    QStringList column(const QString& sql, const QVariantList& params = {}) { return dbColumn(sql, params); }
    QStringList workListOf(const QString& pnr)
    {
        return column(QStringLiteral("SELECT aufnahme || '/' || lfdnr FROM bgr_arbeitsplatzliste WHERE pnr = ? AND aktiv = -1 "
                                     "ORDER BY lfdnr"),
                      {pnr});
    }
    QString tagesnumm(const QString& pnr)
    {
        const QStringList v = column(QStringLiteral("SELECT TAGESNUMM FROM Patdat WHERE pnr = ? AND Aufnahme = ?"), {pnr, A1});
        return v.isEmpty() ? QStringLiteral("<none>") : v.first();
    }
    // The gel-card labels printed: number, patient, birth date.
    QStringList labels() const
    {
        QStringList out;
        for (int i = 0; i < labels_->jobs().size(); ++i) {
            if (labels_->jobs().at(i).document != QLatin1String("DIAMEDETIK.RPT")) continue;
            const auto& f = labels_->filled.at(i).formulas;
            out << QStringList{f.value(QStringLiteral("DiaMedNr")), f.value(QStringLiteral("PatName")),
                               f.value(QStringLiteral("PatVorname")), f.value(QStringLiteral("PatGebDat")),
                               f.value(QStringLiteral("PatGeschl")), f.value(QStringLiteral("PatStat"))}
                       .join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList samples(const QString& pnr)
    {
        return column(QStringLiteral("SELECT s.AUFNAHME || '|' || s.KNR || '|' || s.BART || '|' || s.KISNR || '|' || s.SENDERID || '|' || "
                                     "s.ASTMSTATUS || '|' || d.ASTMO FROM ASTMSamples s JOIN ASTMSampleDetail d ON d.PNR = s.PNR AND "
                                     "d.AUFNAHME = s.AUFNAHME AND d.KNR = s.KNR AND d.AKTIV = -1 WHERE s.PNR = ? AND s.AKTIV = -1 "
                                     "ORDER BY s.KNR"),
                      {pnr});
    }

    QTemporaryDir dir_;
    std::shared_ptr<FieldRecorder> labels_;
    QStringList exports_;
};

void dayNumbersAlone()
{
    settings::setText(QStringLiteral("ASTMGERAET"), QStringLiteral("DIAMED1"));
    settings::setInteger(QStringLiteral("ASTM"), 3);
    settings::setInteger(QStringLiteral("AUTOVUE_PATNRTYP"), 4);
}

// The day number of the admission, one patient per scenario, in the day-number-only variant (which
// also stores a new number in the admission).
TEST_P(AssignmentAnalysers, DayNumberOfTheAdmission)
{
    dayNumbersAlone();
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, const char*, const char*, int>> rows;  // pnr, admission, lfdnr, aktiv
        std::vector<int> buttons;
        QStringList prompts;
        const char* number;  // the new row of the admission ("" none)
    };
    using platform::vbNo;
    using platform::vbYes;
    const std::vector<Case> cases = {
        {"none anywhere", {}, {vbYes}, {kNew}, "2026033101"},
        {"nine of other patients today",
         {{"X1", "0001", "2026033101", -1}, {"X2", "0001", "2026033102", -1}, {"X3", "0001", "2026033103", -1},
          {"X4", "0001", "2026033104", -1}, {"X5", "0001", "2026033105", -1}, {"X6", "0001", "2026033106", -1},
          {"X7", "0001", "2026033107", -1}, {"X8", "0001", "2026033108", -1}, {"X9", "0001", "2026033109", -1}},
         {vbYes},
         {kNew},
         "2026033110"},
        {"the admission's number of an earlier day taken", {{"@", "0001", "2026032004", -1}}, {vbYes}, {offered("2026032004")}, ""},
        {"the patient's number of today under another admission", {{"@", "0002", "2026033103", -1}}, {vbYes}, {offered("2026033103")}, ""},
        {"no and no", {{"@", "0001", "2026032004", -1}}, {vbNo, vbNo}, {offered("2026032004"), kNew}, ""},
        {"no, then a new one although one existed", {{"@", "0001", "2026032004", -1}}, {vbNo, vbYes}, {offered("2026032004"), kNew},
         "2026033101"},
        // Counting the active rows would give 05 again.
        {"a deactivated number of today",
         {{"X1", "0001", "2026033101", -1}, {"X2", "0001", "2026033102", -1}, {"X3", "0001", "2026033103", -1},
          {"X4", "0001", "2026033104", -1}, {"X5", "0001", "2026033105", 0}},
         {vbYes},
         {kNew},
         "2026033106"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM bgr_arbeitsplatzliste"));
        const QString pnr = QStringLiteral("0000010%1").arg(n++);
        QStringList before;
        for (const auto& [p, auf, lfdnr, aktiv] : c.rows) {
            const QString who = QString::fromLatin1(p) == QLatin1String("@") ? pnr : QString::fromLatin1(p);
            workList(who, QString::fromLatin1(auf), QString::fromLatin1(lfdnr), aktiv);
        }
        const QStringList existing = workListOf(pnr);
        opened(pnr);
        flagged(pnr, QStringLiteral("K") + QString::number(n), "EK3");
        for (int b : c.buttons) platform::script::answer(b);
        weiter();
        QStringList expected;
        for (const QString& p : c.prompts) expected << kDayTitle + QStringLiteral(": ") + p;
        EXPECT_EQ(shown(), expected);
        for (const platform::ShownDialog& d : platform::script::shown())
            EXPECT_EQ(d.buttons, platform::vbYesNo | platform::vbInformation);
        const QString number = QString::fromLatin1(c.number);
        QStringList rows = existing;
        if (!number.isEmpty()) rows << A1 + QLatin1Char('/') + number;
        rows.sort();
        EXPECT_EQ(workListOf(pnr), rows);
        EXPECT_EQ(tagesnumm(pnr), number.isEmpty() ? QStringLiteral("<NULL>") : number);
        EXPECT_EQ(labels(), number.isEmpty() ? QStringList() : QStringList{number + QStringLiteral("|Huber|Eva|14.07.1980||")});
        EXPECT_EQ(count(QStringLiteral("ASTMSamples")), 0);
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    }
}

// The day's 99 numbers are used: the overflow goes to the completion's error handler, and neither a
// row nor a label nor a number follows; the completion goes on.
TEST_P(AssignmentAnalysers, NoHundredthDayNumber)
{
    dayNumbersAlone();
    workList(QStringLiteral("X1"), A1, QStringLiteral("2026033199"), 0);
    opened(P1);
    flagged(P1, QStringLiteral("K1"), "EK3");
    answers({platform::vbYes});
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    weiter();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("Command3_Click")));
    EXPECT_TRUE(workListOf(P1).isEmpty());
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_EQ(tagesnumm(P1), QStringLiteral("<NULL>"));
    EXPECT_EQ(column(QStringLiteral("SELECT new FROM konszu WHERE knr = 'K1'")), QStringList{QStringLiteral("0")});
}

// Another workstation draws DiaMed numbers over and over while this one creates five for its
// units: each number is drawn under the work list's lock in the unit of work that writes its row,
// so none is given twice (a count before the insert would repeat them).
TEST_P(AssignmentAnalysers, WorkstationsDrawingAtOnceNeverShareADayNumber)
{
    dayNumbersAlone();
    opened(P1);
    for (int i = 1; i <= 5; ++i) flagged(P1, QStringLiteral("K%1").arg(i), "EK3");
    std::atomic<bool> started{false};
    std::thread other([&] {
        // The other workstation's connection, of its own thread.
        db::Database own = db::Database::open(dbArt(), dbName(), dbConnect());
        for (int n = 0; n < 20; ++n) {
            own.transaction([&] {
                const QString nr = Module5::nextDiaMedNumber(own);
                own.execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES ('X1', '0001', ?, -1)"),
                            {nr});
            });
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        own.close();
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A new number for the first unit; for each further one the offered number refused and a new one made.
    answers({platform::vbYes});
    for (int i = 2; i <= 5; ++i) answers({platform::vbNo, platform::vbYes});
    weiter();
    other.join();
    const QStringList all = column(QStringLiteral("SELECT lfdnr FROM bgr_arbeitsplatzliste"));
    EXPECT_EQ(all.size(), 25);
    EXPECT_EQ(QSet<QString>(all.cbegin(), all.cend()).size(), 25) << all.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT lfdnr FROM bgr_arbeitsplatzliste WHERE pnr = ?"), {P1}).size(), 5);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// With the workstation's DiaMed file the new number is drawn from that file and its row written
// there, as the admission does it; the next unit is offered the number from there.
TEST_P(AssignmentAnalysers, TheWorkstationsDiaMedFile)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
    settings::setInteger(QStringLiteral("DIAMED_DATABASE_LOCAL"), 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DiaMed.db"));
    {
        schema::Catalog writers;
        schema::addWriterTables(writers);
        schema::Catalog only;
        only.add(*writers.table(QStringLiteral("bgr_arbeitsplatzliste")));
        db::Database local = db::Database::openSqlite(file, true);
        local.createSchema(only);
        local.execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES ('X1', '0001', '2026033104', 0)"));
    }
    Module5::diamedDatabaseFile() = file;
    // The site database's numbers are not those of this workstation.
    workList(QStringLiteral("X2"), A1, QStringLiteral("2026033107"));
    opened(P1);
    flagged(P1, QStringLiteral("K1"), "EK3");
    flagged(P1, QStringLiteral("K2"), "EK3");
    answers({platform::vbYes, platform::vbYes});
    weiter();
    Module5::diamedDatabaseFile().clear();
    EXPECT_EQ(shown(), (QStringList{kDayTitle + QStringLiteral(": ") + kNew, kDayTitle + QStringLiteral(": ") + offered("2026033105")}));
    db::Database local = db::Database::openSqlite(file);
    EXPECT_EQ(local.scalar(QStringLiteral("SELECT lfdnr FROM bgr_arbeitsplatzliste WHERE pnr = ?"), {P1})->toString(), "2026033105");
    local.close();
    EXPECT_TRUE(workListOf(P1).isEmpty());
    EXPECT_EQ(labels(), QStringList{QStringLiteral("2026033105|Huber|Eva|14.07.1980||")});
    EXPECT_EQ(column(QStringLiteral("SELECT KISNR FROM ASTMSamples WHERE AKTIV = -1")), QStringList(2, QStringLiteral("2026033105")));
}

// The analyser step against the site's settings, with a crossmatch product, one without crossmatch
// and one without product row, all new for one admission.
TEST_P(AssignmentAnalysers, TheSettingsChooseTheAnalysers)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        std::vector<int> buttons;
        int samples, workListRows, labels;
        const char* exported;  // "" none
        const char* patdat;
    };
    using platform::vbYes;
    const QString order = QStringLiteral("|2026033101|S1|NEW|O|1|2026033101^");
    const std::vector<Case> cases = {
        {"defaults", {}, {}, 0, 0, 0, "", "<NULL>"},
        {"ASTM 1 without crossmatch orders", {{"ASTM", "1"}, {"ASTM1_KP", "0"}}, {}, 0, 0, 0, "", "<NULL>"},
        {"crossmatch orders", {{"ASTM", "1"}, {"ASTM1_KP", "1"}}, {vbYes, vbYes, vbYes, vbYes}, 4, 1, 1, "", "<NULL>"},
        {"day numbers alone", {{"ASTMGERAET", "DIAMED1"}, {"ASTM", "3"}, {"AUTOVUE_PATNRTYP", "4"}}, {vbYes, vbYes, vbYes, vbYes}, 0, 1, 1, "",
         "2026033101"},
        {"Ortho beside DataVue", {{"ORTHO_AUTOVIEW", "1"}, {"ASTMGERAET", "DATAVUE"}}, {}, 0, 0, 0, "", "<NULL>"},
        {"Ortho",
         {{"ORTHO_AUTOVIEW", "1"}, {"ASTMGERAET", "ORTHO"}},
         {},
         0,
         0,
         0,
         "P:@|K1|0001 T:@|K1|........X. T:@|K2|........X. T:||..........",
         "<NULL>"},
        {"Ortho with the product code",
         {{"ORTHO_AUTOVIEW", "1"}, {"ASTM_BART4KNR", "1"}},
         {},
         0,
         0,
         0,
         "P:@|K1|0001 T:@|K1EK3|........X. T:@|K2EK3|........X. T:||..........",
         "<NULL>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings::applyBuiltIns();
        settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
        settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 0);
        settings::setInteger(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
        settings::setText(QStringLiteral("ASTM_COMM_DIR"), dir_.path() + QLatin1Char('/'));
        for (const auto& [key, value] : c.settings) {
            const QString k = QString::fromLatin1(key), v = QString::fromLatin1(value);
            if (k == QLatin1String("ASTMGERAET")) settings::setText(k, v);
            else settings::setInteger(k, v.toShort());
        }
        db().execute(QStringLiteral("DELETE FROM bgr_arbeitsplatzliste"));
        const QString pnr = QStringLiteral("0000020%1").arg(n++);
        opened(pnr);
        flagged(pnr, QStringLiteral("K1"), "EK3");
        flagged(pnr, QStringLiteral("F1"), "FFP");
        flagged(pnr, QStringLiteral("K2"), "EK3");
        flagged(pnr, QStringLiteral("Z1"), "ZZ");
        for (int b : c.buttons) platform::script::answer(b);
        weiter();
        const QStringList orders = samples(pnr);
        EXPECT_EQ(orders.size(), c.samples);
        for (const QString& o : orders) EXPECT_TRUE(o.contains(order)) << o.toStdString();
        EXPECT_EQ(workListOf(pnr).size(), c.workListRows);
        EXPECT_EQ(labels().size(), c.labels);
        EXPECT_EQ(tagesnumm(pnr), QString::fromLatin1(c.patdat));
        const QString exported = QString::fromLatin1(c.exported).replace(QLatin1Char('@'), pnr);
        EXPECT_EQ(exports_, exported.isEmpty() ? QStringList() : QStringList{exported});
        // One question per unit: a new number for the first, the offered one for the others.
        EXPECT_EQ(platform::script::shown().size(), static_cast<qsizetype>(c.buttons.size()));
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    }
    // The crossmatch orders in detail: every unit, also the one without crossmatch.
    EXPECT_EQ(samples(QStringLiteral("00000202")),
              (QStringList{QStringLiteral("0001|F1|FFP|2026033101|S1|NEW|O|1|2026033101^F106||^^^XM^KT") + QString(26, QLatin1Char('|')),
                           QStringLiteral("0001|K1|EK3|2026033101|S1|NEW|O|1|2026033101^K106||^^^XM^KT") + QString(26, QLatin1Char('|')),
                           QStringLiteral("0001|K2|EK3|2026033101|S1|NEW|O|1|2026033101^K206||^^^XM^KT") + QString(26, QLatin1Char('|')),
                           QStringLiteral("0001|Z1|ZZ|2026033101|S1|NEW|O|1|2026033101^Z106||^^^XM^KT") + QString(26, QLatin1Char('|'))}));
}

// What stops a crossmatch order: no test code (silently), no sender (a message per unit, no
// question), no day number (its message per unit); and no new row at all (nothing).
TEST_P(AssignmentAnalysers, OrdersThatCannotBeMade)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
    settings::setInteger(QStringLiteral("ORTHO_AUTOVIEW"), 1);
    const QString noSender = QStringLiteral("ASTM-Fehler: Kann SenderID für Analysenautomaten nicht aus SYSPARA lesen");
    const QString noDay = QStringLiteral("ASTM - Services: ") + kNoDay;

    opened(P1);
    // No new row of the patient: neither order nor export.
    weiter();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(exports_.isEmpty());

    // No to both questions: the message per unit.
    flagged(P1, QStringLiteral("K1"), "EK3");
    flagged(P1, QStringLiteral("K2"), "EK3");
    answers({platform::vbNo, platform::vbOK, platform::vbNo, platform::vbOK});
    weiter();
    EXPECT_EQ(shown(), (QStringList{kDayTitle + QStringLiteral(": ") + kNew, noDay, kDayTitle + QStringLiteral(": ") + kNew, noDay}));
    for (int i : {1, 3}) EXPECT_EQ(platform::script::shown().at(i).buttons, platform::vbCritical);
    EXPECT_EQ(count(QStringLiteral("ASTMSamples")), 0);
    EXPECT_EQ(exports_.size(), 1);

    // No sender id: its message per unit and no question.
    db().execute(QStringLiteral("UPDATE konszu SET new = -1"));
    db().execute(QStringLiteral("DELETE FROM syspara WHERE BEZEICHNUN = 'ASTM_SENDERID1'"));
    weiter();
    EXPECT_EQ(shown(), (QStringList{noSender, noSender}));
    EXPECT_EQ(count(QStringLiteral("ASTMSamples")), 0);

    // No analyser test code for "KP": nothing shown, nothing written.
    sender();
    db().execute(QStringLiteral("UPDATE konszu SET new = -1"));
    db().execute(QStringLiteral("UPDATE ASTMTESTS SET ASTMTest1 = ' '"));
    weiter();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(count(QStringLiteral("ASTMSamples")), 0);
    EXPECT_TRUE(workListOf(P1).isEmpty());

    // A completion the assignment runs itself sends nothing.
    db().execute(QStringLiteral("UPDATE ASTMTESTS SET ASTMTest1 = 'XM'"));
    db().execute(QStringLiteral("UPDATE konszu SET new = -1"));
    zu_->bManuellWeiter = 0;
    weiter();
    zu_->bManuellWeiter = -1;
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(exports_.isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The site's specimen id around the unit number.
TEST_P(AssignmentAnalysers, SpecimenIdWithTheSitesStartCharacter)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
    settings::setText(QStringLiteral("ASTM_STARTCHAR4KONS"), QStringLiteral("K"));
    workList(P1, A1, QStringLiteral("2026033007"));
    opened(P1);
    flagged(P1, QStringLiteral("4711"), "EK3");
    answers({platform::vbYes});
    weiter();
    EXPECT_EQ(column(QStringLiteral("SELECT ASTMO FROM ASTMSampleDetail")),
              QStringList{QStringLiteral("O|1|2026033007^K471106||^^^XM^KT") + QString(26, QLatin1Char('|'))});
    EXPECT_TRUE(labels().isEmpty());
}

// Two units of a crossmatched product from the candidate list to the analyser: a new day number
// for the first, the offered one for the second, the work-list row and its label, two orders of one
// sample number and their detail rows, read by the instrument server.
TEST_P(AssignmentAnalysers, UnitJourneyToTheAnalyser)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
    patient(P1, QStringLiteral("A +"));
    admission(P1, A1);
    request(P1, A1, "EK3", 2, 2);
    unit(QStringLiteral("K1"), "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.20"));
    unit(QStringLiteral("K2"), "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.22"));
    openScreen();
    openRequest();
    for (const QString& knr : {QStringLiteral("K1"), QStringLiteral("K2")}) {
        selectCandidate(knr);
        zu_->Command4->click();
    }
    answers({platform::vbYes, platform::vbYes});
    weiter();
    EXPECT_EQ(shown(), (QStringList{kDayTitle + QStringLiteral(": ") + kNew, kDayTitle + QStringLiteral(": ") + offered("2026033101")}));
    EXPECT_EQ(workListOf(P1), QStringList{QStringLiteral("0001/2026033101")});
    EXPECT_EQ(labels(), QStringList{QStringLiteral("2026033101|Huber|Eva|14.07.1980||")});
    EXPECT_EQ(column(QStringLiteral("SELECT KISNR || '|' || KNR || '|' || ASTMSTATUS FROM ASTMSamples WHERE AKTIV = -1 ORDER BY KNR")),
              (QStringList{QStringLiteral("2026033101|K1|NEW"), QStringLiteral("2026033101|K2|NEW")}));
    EXPECT_EQ(column(QStringLiteral("SELECT ASTMP FROM ASTMSampleDetail WHERE AKTIV = -1 ORDER BY KNR")),
              (QStringList(2, QStringLiteral("P|1|Huber Eva") + QString(32, QLatin1Char('|')))));
    EXPECT_FALSE(zu_->Frame1->isHidden());

    sim::InstrumentSimulator server(QStringLiteral("S1"));
    ASSERT_TRUE(server.sendOpenOrders(db())) << server.lastError().toStdString();
    QFile work(server.workFile());
    ASSERT_TRUE(work.open(QIODevice::ReadOnly));
    const QString sent = QString::fromLatin1(work.readAll());
    EXPECT_TRUE(sent.contains(QStringLiteral("O|1|2026033101^K106||^^^XM^KT"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("O|1|2026033101^K206||^^^XM^KT"))) << sent.toStdString();
    EXPECT_EQ(count(QStringLiteral("ASTMSamples"), QStringLiteral("ASTMSTATUS = 'WAITR' AND AKTIV = -1")), 2);
}

HEMORA_DB_TEST_SUITE(AssignmentAnalysers);

}  // namespace
}  // namespace hemora::test
