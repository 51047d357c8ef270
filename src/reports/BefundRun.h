// What the steps of the blood-group finding share: the caller's database, the procedure's error
// handling and the last statement prepared, which goes into the workstation's error file before
// the error window shows.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"

#include <QString>

namespace hemora::reports::befund {

class Run {
public:
    Run(Proc& p, db::Database& db) : p_(p), db_(db) {}

    // Runs one step of the procedure: a failure writes the error file line, then asks ErrDesk.
    template <class F>
    void step(int n, F&& body)
    {
        p_(n, [&] {
            try {
                body();
            } catch (...) {
                writeErrorLine();
                throw;
            }
        });
    }
    // A release step (a print as final, a hand-over): runs only while every step before it and every
    // procedure they called completed.
    template <class F>
    void release(int n, F&& body)
    {
        p_.release(n, [&](const Released& r) {
            try {
                if constexpr (std::is_invocable_v<F&, const Released&>) body(r);
                else body();
            } catch (...) {
                writeErrorLine();
                throw;
            }
        });
    }
    bool whole() const { return p_.whole(); }
    bool left() const { return p_.left(); }

    // A read: recorded as the last statement, then run with its values bound.
    db::Recordset query(const QString& sql, const db::Params& params);
    db::Database& db() { return db_; }
    const QString& lastStatement() const { return last_; }

private:
    void writeErrorLine() const;

    Proc& p_;
    db::Database& db_;
    QString last_;
};

// The statement with its values written in place of the markers, for the error file only.
QString statementText(const QString& sql, const db::Params& params);

// Inputs of the content step (serology history as print rows of the job).
struct Inhalt {
    QString pnr;
    QString jobnr;
    QString bgrText;      // patstamm.bgr trimmed, "---" without a group, "" without master row
    bool rhPosNegFlag = false;
};
void writeContent(Run& run, const Inhalt& in);

// The finding date "dd.mm.yyyy" of a WANNEIN stamp "yyyy.mm.ddhh:mm:ss".
QString findingDate(const QString& wannein);

}  // namespace hemora::reports::befund
