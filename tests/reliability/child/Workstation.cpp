/*
 * Carries a workstation's reports, its end on failure and its site checks, along with deliberate
 * faults and refused writes that test the database's gates. A step is queued by siteRulesHold and
 * judged by judgePending, at once or together with later steps, and siteRulesHoldForTheRest must
 * run at the end to judge what still waits. Flags, printers, timings and pending steps live in
 * function-local statics, one set per process. When timing is on, the statement watcher and
 * judgePending share one clock and move its last mark in turn, so a check's time stays apart from
 * the steps' own. Failures found here go through fail, which exits at once instead of throwing.
 */
#include "Workstation.h"

#include "app/SiteCheck.h"
#include "core/ErrDesk.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QHash>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <QRegularExpression>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <unistd.h>

namespace hemora::reliability {

void ack(const QString& line)
{
    const QByteArray b = (line + QLatin1Char('\n')).toUtf8();
    // Written straight to the descriptor, past stdio's buffer, so a kill right after the return
    // cannot lose the line. A short or failed write exits with 4, which keeps it apart from fail's
    // 3.
    if (::write(STDOUT_FILENO, b.constData(), size_t(b.size())) != b.size()) std::exit(4);
}

[[noreturn]] void fail(const QString& why)
{
    // Marked among the steps too: a kill landing while it exits leaves no exit code to tell.
    std::fputs(qPrintable(QStringLiteral("FAILED ") + why + QLatin1Char('\n')), stdout);
    // On a pipe stdout is normally block-buffered: without this flush a kill before the exit
    // completes would lose the FAILED line.
    std::fflush(stdout);
    std::fputs(qPrintable(why + QLatin1Char('\n')), stderr);
    for (const QString& p : platform::script::shownPrompts()) std::fputs(qPrintable(QStringLiteral("  shown: ") + p + QLatin1Char('\n')), stderr);
    std::exit(3);
}

bool& lostCommit()
{
    static bool lost = false;
    return lost;
}

QSet<QString>& refusedIssues()
{
    static QSet<QString> refused;
    return refused;
}

bool& heparinRefused()
{
    static bool refused = false;
    return refused;
}

void LetterPrinters::print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies)
{
    // The base class must record the job first: the lines below read this very print back as the
    // last job.
    reports::RecordingPrinters::print(released, report, printer, paperSource, copies);
    if (letters.isEmpty() || !jobs().last().document.contains(QLatin1String("konsbest"), Qt::CaseInsensitive)) return;
    QFile f(letters);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) fail(QStringLiteral("the letters' record cannot be written"));
    static const QRegularExpression order(QStringLiteral("Bestellung Nr\\. (\\d+)"));
    // Each match adds its digits as a line of its own: a text with "Bestellung Nr. 17" and
    // "Bestellung Nr. 18" appends 17 and 18. A number printed twice is written twice.
    for (auto m = order.globalMatch(jobs().last().text.join(QLatin1Char('\n'))); m.hasNext();)
        f.write(m.next().captured(1).toLatin1() + '\n');
    f.flush();
}

std::shared_ptr<reports::RecordingPrinters>& printers()
{
    // Null until a caller assigns the printers through the returned reference.
    static std::shared_ptr<reports::RecordingPrinters> p;
    return p;
}

void correctGroupElsewhere(db::Database& db, const QString& pnr, const QString& group)
{
    // Check and write share one transaction, so the group judged is the one replaced. A verdict
    // that tests true is a refusal and holds its message; fail then exits before anything commits.
    db.transaction([&] {
        const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db, {pnr, QString(), bloodgroup::Road::Correction, group});
        if (v) fail(QStringLiteral("the correction elsewhere was refused: ") + *v);
        bloodgroup::writeMaster(db, v.checked(), std::nullopt, std::nullopt);
    });
}

QStringList& siteArguments()
{
    static QStringList arguments;
    return arguments;
}

namespace {

struct StatementTimes {
    QElapsedTimer clock;
    // Milliseconds on the clock: the end of the last charged stretch, and the start of the minute
    // being collected.
    qint64 last = 0, minuteStart = 0;
    QHash<QString, std::pair<qint64, int>> spent;  // text's head: ms, statements
    std::pair<qint64, int> checks{0, 0};
    bool inCheck = false;
    // Null means timing is off; judgePending tests it before touching the clock.
    std::FILE* out = nullptr;
};
StatementTimes& statementTimes()
{
    static StatementTimes t;
    return t;
}

void writeMinute(StatementTimes& t, qint64 now)
{
    std::vector<std::pair<qint64, QString>> costliest;
    for (auto it = t.spent.cbegin(); it != t.spent.cend(); ++it)
        costliest.emplace_back(it.value().first, QStringLiteral("%1 x%2 %3").arg(it.value().first).arg(it.value().second).arg(it.key()));
    std::sort(costliest.begin(), costliest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Numbered by the moment of writing: a report at 125000 ms is headed minute 2. Statements
    // arriving late stretch the collected span beyond 60 seconds.
    std::fprintf(t.out, "minute %lld\n", now / 60000);
    std::fprintf(t.out, "  site checks %lld ms x%d\n", t.checks.first, t.checks.second);
    for (size_t i = 0; i < costliest.size() && i < 40; ++i) std::fprintf(t.out, "  %s\n", qPrintable(costliest[i].second));
    std::fflush(t.out);
    // Only the minute's sums are reset; the last mark stays, so the next statement is charged from
    // the right moment.
    t.spent.clear();
    t.checks = {0, 0};
    t.minuteStart = now;
}

void timeStatement(const db::Database&, const QString& sql)
{
    StatementTimes& t = statementTimes();
    const qint64 now = t.clock.elapsed();
    // Inside a site check a statement is charged apart (with the rows and judging of the one before it).
    auto& [ms, n] = t.spent[(t.inCheck ? QStringLiteral("check: ") : QString()) + sql.simplified().left(110)];
    // With the last mark at 1200 and now at 1250, 50 ms go to this text. Statements alike in their
    // first 110 characters, after whitespace is collapsed, share one entry.
    ms += now - t.last;
    ++n;
    t.last = now;
    // Has to come last: writeMinute empties the table that ms and n refer into.
    if (now - t.minuteStart >= 60000) writeMinute(t, now);
}

}  // namespace

void timeStatements(const QString& file)
{
    StatementTimes& t = statementTimes();
    t.out = std::fopen(qPrintable(file), "w");
    t.clock.start();
    // The watcher is also kept in workstationWatcher, so a step that swaps in its own can restore
    // this one. If the file cannot be opened, none is installed.
    if (t.out) db::setStatementWatcher(workstationWatcher() = &timeStatement);
}

db::StatementWatcher& workstationWatcher()
{
    static db::StatementWatcher watcher = nullptr;
    return watcher;
}

namespace {

// Steps whose site check is still to come (HEMORA_RELIABILITY_CHECK_SHARE).
struct PendingStep {
    QString step;
    // Looked for as plain substrings of a violation's example, so an empty entry would match every
    // violation.
    QStringList touched;
    QStringList anyRules;  // rules broken anywhere fail the step, whatever their example names
};
struct PendingChecks {
    std::vector<PendingStep> steps;
    // Invalid until the first check has run, which makes the first step be judged at once whatever
    // the share.
    QElapsedTimer sinceLast;
    qint64 lastCost = 0;
};
PendingChecks& pendingChecks()
{
    static PendingChecks p;
    return p;
}

// The share of a workstation's time its site checks may take, in percent; 0 (unset): a check after
// every step. The whole site is judged at each check, so a check's cost grows with the site; a share
// keeps it a share, each check judging every step since the one before.
int checkShare()
{
    // Read once per process. The cap of 90 leaves at least a tenth of the time to the work itself.
    static const int share = std::clamp(qEnvironmentVariableIntValue("HEMORA_RELIABILITY_CHECK_SHARE"), 0, 90);
    return share;
}

void judgePending(db::Database& db)
{
    PendingChecks& p = pendingChecks();
    if (p.steps.empty()) return;
    StatementTimes& t = statementTimes();
    const qint64 began = t.out ? t.clock.elapsed() : 0;
    if (t.out) {
        // The step's work since its last statement, and the check's own after its last one.
        t.spent[QStringLiteral("before the site check")].first += began - t.last;
        // Moves the mark to the check's start, so its first statement is not charged with the
        // step's work before it.
        t.last = began;
        t.inCheck = true;
    }
    QElapsedTimer cost;
    cost.start();
    // One run serves all waiting steps. A violation is reported under each step that touched its
    // key, since the check cannot tell which of them caused it.
    const std::vector<sitecheck::Violation> found = sitecheck::check(db);
    if (t.out) {
        const qint64 now = t.clock.elapsed();
        t.inCheck = false;
        t.spent[QStringLiteral("check: after its last statement")].first += now - t.last;
        t.last = now;
        t.checks.first += now - began;
        ++t.checks.second;
    }
    QStringList broken;
    for (const PendingStep& s : p.steps) {
        QStringList its;
        for (const sitecheck::Violation& v : found)
            if (s.anyRules.contains(v.rule) ||
                std::any_of(s.touched.cbegin(), s.touched.cend(), [&](const QString& k) { return v.example.contains(k); }))
                its << v.rule + QStringLiteral(" (") + v.example + QLatin1Char(')');
        if (!its.isEmpty()) broken << QStringLiteral("after ") + s.step + QStringLiteral(": ") + its.join(QStringLiteral("; "));
    }
    p.steps.clear();
    // The cost in milliseconds sets how long siteRulesHold waits before the next check.
    p.lastCost = cost.elapsed();
    p.sinceLast.start();
    if (!broken.isEmpty()) fail(broken.join(QStringLiteral(" | ")));
}

}  // namespace

void siteRulesHold(db::Database& db, const QString& step, const QStringList& touched, const QStringList& anyRules)
{
    PendingChecks& p = pendingChecks();
    // Queued before the decision below, so a step whose check is put off is still judged by the
    // next one.
    p.steps.push_back({step, touched, anyRules});
    // With a share of 20 and a last check of 500 ms, steps wait while elapsed * 20 < 500 * 80,
    // that is for 2000 ms: 500 of every 2500 ms is the 20 percent. A share of 0 judges at once.
    const int share = checkShare();
    // The work since the last check at least (100 - share) / share of its cost: the next check's due.
    if (share > 0 && p.sinceLast.isValid() && p.sinceLast.elapsed() * share < p.lastCost * (100 - share)) return;
    judgePending(db);
}

void siteRulesHoldForTheRest(db::Database& db) { judgePending(db); }

RandomFailedRead::RandomFailedRead(const std::vector<std::pair<const char*, int>>& reads)
{
    // Taken before anything is armed, so that fired() counts only error windows shown during this
    // object's life.
    shownBefore_ = ErrDesk::instance().errorsShown();
    QRandomGenerator& rng = *QRandomGenerator::global();
    // Two times in three nothing is armed; what_ then stays empty, and fired() and the destructor
    // go by that.
    if (reads.empty() || rng.bounded(3) != 0) return;
    const auto& [procedure, step] = reads[size_t(rng.bounded(int(reads.size())))];
    const int choice = rng.bounded(2) == 0 ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
    leaves_ = choice == ErrDesk::LeaveProcedure;
    what_ = QStringLiteral("%1 step %2, %3").arg(QString::fromLatin1(procedure)).arg(step).arg(choice == ErrDesk::ContinueNext ? "go on" : "leave");
    // The answer is queued before the failure is armed, so it is ready when the error window
    // comes.
    ErrDesk::instance().scriptChoices({choice});
    Proc::failStepForTest(QString::fromLatin1(procedure), step);
}

RandomFailedRead::~RandomFailedRead()
{
    // An unarmed object leaves the armed failure and the scripted answers of others alone.
    if (what_.isEmpty()) return;
    Proc::failStepForTest(QString(), 0);
    // A read that never ran leaves its answer unused: no later error may take it.
    if (!fired()) ErrDesk::instance().scriptChoices({});
}

bool RandomFailedRead::fired() const { return !what_.isEmpty() && ErrDesk::instance().errorsShown() > shownBefore_; }

void strayWrite(db::Database& db, const QString& knr, const QString& pnr, long round)
{
    // The marker finds this round's traces afterwards, so a round must not repeat one whose marker
    // is already stored. Round 7 writes X7 and, as 7 % 3 is 1, takes the dvnr1 variant.
    const QString marker = QStringLiteral("X%1").arg(round);
    try {
        db.transaction([&] {
            // The part of the unit that must vanish with the refused write: each variant starts
            // with it, so its marker shows whether the rollback took everything.
            db.execute(QStringLiteral("UPDATE Pat_stat SET verdat = ? WHERE pnr = ? AND aktiv = -1"), {marker, pnr});
            switch (round % 3) {
            case 0:
                db.execute(QStringLiteral("UPDATE patstamm SET (bgr, rh, kell) = (?, ?, ?) WHERE pnr = ? AND aktiv = -1"),
                           {QStringLiteral("AB +"), QStringLiteral("+"), QStringLiteral("-"), pnr});
                break;
            case 1:
                db.execute(QStringLiteral("UPDATE patstamm SET \"dvnr1\" = ? WHERE pnr = ? AND aktiv = -1"), {marker, pnr});
                break;
            default:
                db.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES (?, ?, '0001', ?, 'FFP', 'JA', -1)"),
                           {marker, pnr, knr});
                break;
            }
        });
        fail(QStringLiteral("a write no gate granted was stored: ") + marker);
    } catch (const HemoraError& e) {
        // Only the gate's own refusal is the expected outcome; another error, such as a lost
        // connection, goes on to the caller.
        if (e.number() != err::UngrantedWrite) throw;
    }
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Pat_stat WHERE verdat = ?"), {marker}).value_or(0).toInt() != 0 ||
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM kr_anal WHERE INTKRANAL = ?"), {marker}).value_or(0).toInt() != 0)
        fail(QStringLiteral("a refused unit was not undone: ") + marker);
}

void groupGrantOverreach(db::Database& db, const QString& pnr, long round)
{
    // Her active master row as one comparable text, such as "A +|+|-", or empty when she has none.
    const auto master = [&] {
        const db::Recordset rs = db.query(QStringLiteral("SELECT Bgr, rh, kell FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
        if (rs.isEOF()) return QString();
        return rs.text(QStringLiteral("Bgr")) + QLatin1Char('|') + rs.text(QStringLiteral("rh")) + QLatin1Char('|') + rs.text(QStringLiteral("kell"));
    };
    const QString before = master();
    const bool tail = round % 2 == 0;
    // Tells a unit that tried the overreach from one that ended early because the gate refused;
    // only the first may not commit.
    bool let = false;
    try {
        db.transaction([&] {
            const QString stored = bloodgroup::storedGroup(db, pnr);
            bloodgroup::Ask ask{pnr, QString(), tail ? bloodgroup::Road::Tail : bloodgroup::Road::Keep, tail ? stored : QString()};
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db, ask);
            if (v) return;  // no group of hers to carry: nothing to overreach
            let = true;
            // Differs from her stored ABO group in each case: a stored B gets "A +", anything else
            // "B +".
            const QString other = bloodgroup::abo(bloodgroup::normalised(stored)) == QLatin1String("B") ? QStringLiteral("A +") : QStringLiteral("B +");
            if (tail)
                db.execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = ? AND aktiv = -1"), {other, pnr});
            else {
                // A Kell neither her group's text nor her kell column holds.
                const QString held = bloodgroup::formulaAndKell(bloodgroup::normalised(stored)).second +
                                     vb::trim(db.scalar(QStringLiteral("SELECT kell FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr})
                                                  .value_or(QVariant())
                                                  .toString());
                // Held "-" gives "+", held "+" gives "-", and when the text and the column
                // together hold both signs "K" is written, so the value is new to her either way.
                const QString kell = !held.contains(QLatin1Char('+')) ? QStringLiteral("+") : !held.contains(QLatin1Char('-')) ? QStringLiteral("-") : QStringLiteral("K");
                db.execute(QStringLiteral("UPDATE patstamm SET kell = ? WHERE pnr = ? AND aktiv = -1"), {kell, pnr});
            }
        });
        if (let) fail(QStringLiteral("another road's group went through a gate's grant: ") + pnr);
    } catch (const HemoraError& e) {
        if (e.number() != err::UngrantedWrite) throw;
    }
    // Compared after a refusal and after an early return alike: in both cases her master must read
    // as it did before.
    if (master() != before) fail(QStringLiteral("a refused group write was not undone: ") + pnr);
}

}  // namespace hemora::reliability
