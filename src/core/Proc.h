// The procedure mechanism: an instrumented procedure registers its signature and parameters
// with ErrDesk and runs its work as numbered steps. A failing step asks ErrDesk for the user's
// choice: 1 goes on with the next step, 2 leaves (every later step is skipped, a function returns
// what it holds), 3 ends the program at once.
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
#pragma once
#include "core/ErrDesk.h"
#include "core/HemoraError.h"

#include <initializer_list>

namespace hemora {

struct ProcParam {
    ProcParam(const char* n, const QVariant& v) : name(n), text(ErrDesk::ValueText(v)) {}
    ProcParam(const char* n, const QString& v) : name(n), text(v) {}
    ProcParam(const char* n, const char* v) : name(n), text(QString::fromUtf8(v)) {}
    ProcParam(const char* n, int v) : name(n), text(QString::number(v)) {}
    ProcParam(const char* n, long v) : name(n), text(QString::number(v)) {}
    ProcParam(const char* n, long long v) : name(n), text(QString::number(v)) {}
    ProcParam(const char* n, double v) : name(n), text(ErrDesk::ValueText(v)) {}
    ProcParam(const char* n, bool v) : name(n), text(ErrDesk::ValueText(v)) {}
    ProcParam(const char* n, ObjParam) : name(n), text(QStringLiteral("[TYPE]")) {}
    ProcParam(const char* n, NullParam) : name(n), text(QStringLiteral("[NULL]")) {}
    const char* name;
    QString text;
};

class Proc {
public:
    explicit Proc(const char* signature, std::initializer_list<ProcParam> params = {});
    Proc(const Proc&) = delete;
    Proc& operator=(const Proc&) = delete;

    // Runs one numbered step; does nothing once the procedure was left.
    template <class F>
    void operator()(int step, F&& body)
    {
        if (left_) return;
        step_ = step;
        try {
            body();
        } catch (const HemoraError& e) {
            fail(e.number(), e.description());
        } catch (const std::bad_alloc&) {
            fail(err::OutOfMemory, err::text(err::OutOfMemory));
        } catch (const std::exception& e) {
            fail(err::InternalError, QString::fromLocal8Bit(e.what()));
        }
    }

    bool left() const { return left_; }
    int step() const { return step_; }
    const char* signature() const { return signature_; }
    // "Module5" and "get_station" from the signature.
    QString moduleName() const;
    QString procedureName() const;

private:
    void fail(long number, const QString& description);

    const char* signature_;
    int step_ = 0;
    bool left_ = false;
};

// Runs a handler that Qt calls (slot, timer, event) so no exception crosses the event loop:
// a stray error goes to ErrDesk under the given module and procedure names.
void guarded(const char* module, const char* procedure, const std::function<void()>& body);

}  // namespace hemora
