// The procedure mechanism: an instrumented procedure registers its signature and parameters
// with ErrDesk and runs its work as numbered steps. A failing step asks ErrDesk for the user's
// choice: 1 goes on with the next step, 2 leaves (every later step is skipped, a function returns
// what it holds), 3 ends the program at once.
//
// Inside a unit of work (db::unitOpen) nobody is asked while the locks are held: a failing step
// notes its report and the error leaves unchanged, so the unit is undone, and rerun whole after a
// deadlock or busy file. The first step outside every unit that the error reaches shows the noted
// report; there choice 1 goes on after the undone unit.
//
// Example:
//
//     QString Module5::get_station(Database& db, const QString& code)
//     {
//         Proc p("[Module5] Function get_station(db As Database, code As String) As String",
//                {{"db", objParam}, {"code", code}});
//         QString result;
//         p(1, [&] { result = db.scalar("select bez from station where code = ?", {code}).toString(); });
//         p(2, [&] { result = result.trimmed(); });
//         return result;
//     }
//
// Parameters are listed in declared order; they are registered last first so the call stack shows
// them in declared order. Never register a password or a connect string: pass a masked text.
// In a long loop, `if (p.left()) break;` stops early once the user chose to leave.
//
// Guard steps: a check that a later step relies on (a name put into statement text, a range, a
// right, a file path, a program to start) runs as `p.guard(n, ...)`. When it fails the procedure
// is left whatever the user chooses (choice 3 still ends the program), so "go on" never reaches a
// step with an unchecked value.
//
//     p.guard(1, [&] { checkedName(table); });
//     p(2, [&] { db.query("select * from " + table + " where knr = ?", {knr}); });
//
// Outcome: a caller that must know whether a procedure did its work (a screen asking whether a
// writer stored its rows, a unit of work that must not commit half a change) reads it, never
// counts rows or error windows:
//
//     if (Proc::outcomeOf([&] { Module5::write_to_anmerkung(...); }) != Proc::Completed) ...
//
// Release steps: a step that hands output over as done (validates, marks sent or printed, prints a
// finding as validated) runs as `p.release(n, ...)` after the last step it vouches for. It runs only
// while `p.releasable()`: no step of this procedure, of a procedure called from it, or of any
// procedure around it on its road failed, whatever the user answered. A road begins where the
// person acts: at the program's own loop, at a loop turned by src/platform (a dialog, a box,
// DoEvents), at `Proc::apart`; an action after a unit of work carries on the road that queued it.
//
//     p(7, [&] { fileTheRequest(); });
//     p.release(8, [&] { markValidated(); });
//
// Every output act (a print, a preview one prints from, a PDF, a hand-over slot, a due message)
// takes the `const Released&` that only a release step hands its body, and asks it first; a
// printing function passes its caller's on, so its own failed read stops the output too:
//
//     p.release(9, [&](const Released& r) { akscree_dru(r, pnr, aufnahme, text, db); });
#pragma once
#include "core/ErrDesk.h"
#include "core/HemoraError.h"

#include <QVariantList>

#include <exception>
#include <functional>
#include <initializer_list>
#include <type_traits>

namespace hemora {

class Proc;
namespace db {
class Database;
}

// What an output act (a print, a preview one prints from, a PDF, a file for a peer, a message)
// holds as proof that it is released: made only by Proc::release for its body and lent to what the
// body calls. require() raises err::InternalError unless the releasing procedure is still
// releasable, so a callee's own failed read stops the output as well, and so does a caller's.
class Released {
public:
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    void require() const;
    // The release gate's grant for one row it hands over (a guarded mark or "OPEN" row), in `db`'s
    // open unit of work; asks require() first.
    void grant(db::Database& db, const QString& table, const QVariantList& key) const;
    // One row's mark: `write` runs in a unit of work of `db` holding the grant for that row.
    void mark(db::Database& db, const QString& table, const QVariantList& key, const std::function<void()>& write) const;
    const Proc& proc() const { return proc_; }

private:
    friend class Proc;
    explicit Released(const Proc& p) : proc_(p) {}
    const Proc& proc_;
};

struct ProcParam {
    ProcParam(ParamName n, const QVariant& v) : name(n), text(ErrDesk::ValueText(v)) {}
    ProcParam(ParamName n, const QString& v) : name(n), text(v) {}
    ProcParam(ParamName n, const char* v) : name(n), text(QString::fromUtf8(v)) {}
    ProcParam(ParamName n, int v) : name(n), text(QString::number(v)) {}
    ProcParam(ParamName n, long v) : name(n), text(QString::number(v)) {}
    ProcParam(ParamName n, long long v) : name(n), text(QString::number(v)) {}
    ProcParam(ParamName n, double v) : name(n), text(ErrDesk::ValueText(v)) {}
    ProcParam(ParamName n, bool v) : name(n), text(ErrDesk::ValueText(v)) {}
    ProcParam(ParamName n, ObjParam) : name(n), text(QStringLiteral("[TYPE]")) {}
    ProcParam(ParamName n, NullParam) : name(n), text(QStringLiteral("[NULL]")) {}
    ParamName name;
    QString text;
};

class Proc {
public:
    // What became of a procedure: ordered from good to bad.
    enum Outcome : int {
        Completed = 0,         // every step ran without an error
        WentOnAfterError = 1,  // a step failed and the user chose 1 (go on with the next step)
        LeftAfterError = 2,    // a step failed and the user chose 2, or a guard step failed
    };

    explicit Proc(const char* signature, std::initializer_list<ProcParam> params = {});
    ~Proc();
    Proc(const Proc&) = delete;
    Proc& operator=(const Proc&) = delete;

    // Runs one numbered step; does nothing once the procedure was left.
    template <class F>
    void operator()(int step, F&& body)
    {
        if (left_) return;
        step_ = step;
        try {
            if (injected_) [[unlikely]] raiseInjected();
            body();
        } catch (const HemoraError& e) {
            fail(e.number(), e.description());
        } catch (const std::bad_alloc&) {
            fail(err::OutOfMemory, err::text(err::OutOfMemory));
        } catch (const std::exception& e) {
            fail(err::InternalError, QString::fromLocal8Bit(e.what()));
        }
    }

    // A guard step: runs like a step, but its failure leaves the procedure whatever the choice.
    template <class F>
    void guard(int step, F&& body)
    {
        if (left_) return;
        const int failuresBefore = failures_;
        (*this)(step, std::forward<F>(body));
        if (failures_ != failuresBefore) leave();
    }

    // A release step: runs only while the procedure is whole, else it is skipped. A body taking
    // `const Released&` gets the proof every output act asks for.
    template <class F>
    void release(int step, F&& body)
    {
        if (!releasable()) return;
        if constexpr (std::is_invocable_v<F&, const Released&>) {
            const Released r(*this);
            (*this)(step, [&] { body(r); });
        } else {
            (*this)(step, std::forward<F>(body));
        }
    }

    bool left() const { return left_; }
    Outcome outcome() const { return outcome_; }
    // True while no step of this procedure failed and no procedure called from it failed.
    bool whole() const { return watch_.worst == Completed; }
    // The worst outcome of this procedure and everything it called so far.
    Outcome worst() const { return watch_.worst; }
    // True while this procedure is whole and so is every procedure and outcome watch around it up
    // to where its road began: what a release step and every output act ask.
    bool releasable() const;
    // The first procedure, from this one outwards on its road, that is not whole (this one when an
    // outcome watch is the first); nullptr while releasable.
    const Proc* firstNotWhole() const;

    // One watch of the failures on this thread; Proc::outcomeOf and every Proc hold one.
    struct Watch {
        // Plain: a procedure's or outcomeOf's. Loop: where a loop turned by src/platform began a road
        // (failures on it still reach the opener). Apart: a road whose failures reach nobody outside.
        enum Kind : unsigned char { Plain, Loop, Apart };
        Outcome worst = Completed;
        Watch* outer = nullptr;
        const Proc* proc = nullptr;  // the procedure holding it; none for outcomeOf's
        Kind kind = Plain;
    };
    // Runs `body` and returns the worst outcome of every procedure that failed while it ran (the
    // one called and those it called in turn); Completed when none failed. An exception that
    // leaves `body` passes through.
    static Outcome outcomeOf(const std::function<void()>& body);
    // Runs `body` apart from every procedure running now, as a road of its own starting as `start`:
    // what fails in it counts in none of their outcomes, and their failures hold none of its
    // releases. Returns the worst outcome in it. Each user is named in the release gate's source
    // test with its reason (an item standing alone in a loop of items, a unit's after-commit action).
    static Outcome apart(const std::function<void()>& body, Outcome start = Completed);
    // The worst outcome on the running road: every watch from the innermost outwards to where the
    // road began.
    static Outcome roadWorst();
    // The innermost procedure running on this thread (nullptr outside every one).
    static const Proc* innermost();
    // "Module5" and "get_station" from a signature text.
    static QString moduleOf(const char* signature);
    static QString procedureOf(const char* signature);
    // Tests: the next run of step `step` of the procedure `procedure` (its name as in the
    // signature) fails with `number` before its body runs, so paths after a failure can be tried.
    // Without a procedure, the step-th step run inside a unit of work fails; a step below 1 disarms.
    static void failStepForTest(const QString& procedure, int step, long number = err::InternalError);
    int step() const { return step_; }
    const char* signature() const { return signature_; }
    // "Module5" and "get_station" from the signature.
    QString moduleName() const;
    QString procedureName() const;

private:
    void fail(long number, const QString& description);
    void leave();
    void raiseInjected() const;
    static inline bool injected_ = false;

    Watch watch_;
    const char* signature_;
    int step_ = 0;
    int failures_ = 0;
    bool left_ = false;
    Outcome outcome_ = Completed;
};

inline void Released::require() const
{
    if (const Proc* failed = proc_.firstNotWhole())
        throw HemoraError(err::InternalError, QStringLiteral("Ausgabe zurückgehalten: ein Schritt davor ist fehlgeschlagen (")
                                                  + failed->procedureName() + QLatin1Char(')'));
}

// An output whose every read is its own (a list as shown, a work file of the orders it reads itself):
// `body` runs as the one release step of a procedure of its own, and what it raises reaches the
// caller as from a plain call. Each user is named in the release gate's source test.
inline void releasedHere(const char* signature, const std::function<void(const Released&)>& body)
{
    std::exception_ptr raised;
    Proc p(signature);
    p.release(1, [&](const Released& r) {
        try {
            body(r);
        } catch (...) {
            raised = std::current_exception();
        }
    });
    if (raised) std::rethrow_exception(raised);
}

// Runs a handler that Qt calls (slot, timer, event) so no exception crosses the event loop:
// a stray error goes to ErrDesk under the given module and procedure names.
void guarded(const char* module, const char* procedure, const std::function<void()>& body);

}  // namespace hemora
