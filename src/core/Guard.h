// The database's own guard of the safety rules' writes. Each guarded write (a unit issued, a group
// in the master, a hospital number, a finding marked done) has a row trigger, rendered by the schema
// catalogue from the table's `schema::Guard`, that refuses it ("HEMORA-3298 …", err::UngrantedWrite)
// unless the open unit of work on that connection holds its gate's grant for that row: its trimmed
// key and, where the guard names one, its owner (patient, admission). A grant ends with its unit,
// committed or undone; outside a unit every guarded write is refused.
//
// Only a gate makes its pass, and only with its pass is a grant opened:
//
//     struct UnitGatePass { static constexpr const char* kGate = "unit"; };  // in the gate's file
//     guard::grant(guard::GatePass<UnitGatePass>::make(), db, "blutban1", {knr, bart}, {pnr, aufnahme});
//
// A version copy needs no gate: db::readCurrentForUpdate grants the copy of each row it locked for
// the values the layer read of it itself, so the new current row may carry them and nothing else.
#pragma once
#include "core/Db.h"

#include <QVariantList>

namespace hemora::guard {

// A gate's proof of itself. `Tag` is a type of the gate's own file (the source test keeps every
// GatePass in the gate files).
template <class Tag>
class GatePass {
public:
    static GatePass make() { return GatePass(); }
    static constexpr const char* gate() { return Tag::kGate; }

private:
    GatePass() = default;
};

class Access {
public:
    static void grant(db::Database& db, const char* gate, const QStringList& tables, const QVariantList& key, const QVariantList& owner);
    static void grantValues(db::Database& db, const char* gate, const QString& table, const QString& column, const QVariantList& key,
                            const QVariantList& values);
    // The connection's set-up before (restored at the end: a site generated inside a fixture's).
    static int setUp(db::Database& db, bool outsideUnitsOnly);
    static void endSetUp(db::Database& db, bool outsideUnitsOnly, int before);
};

// Opens the gate's grant for one row of `table` in `db`'s open unit of work (raises outside one).
template <class Tag>
void grant(const GatePass<Tag>&, db::Database& db, const QString& table, const QVariantList& key,
           const QVariantList& owner = {})
{
    Access::grant(db, Tag::kGate, {table}, key, owner);
}
// The same row's grant on several tables (a unit's stock row and its assignment), in one go.
template <class Tag>
void grant(const GatePass<Tag>&, db::Database& db, const QStringList& tables, const QVariantList& key,
           const QVariantList& owner = {})
{
    Access::grant(db, Tag::kGate, tables, key, owner);
}

// A valued grant: the gate lets one row of `table` take exactly `values` in the columns of its guard
// whose first column is `column` (the guard's columns, then its owner, as a copy grant compares
// them), and nothing else. Matched like a copy grant, under the gate's name.
template <class Tag>
void grantValues(const GatePass<Tag>&, db::Database& db, const QString& table, const QString& column, const QVariantList& key,
                 const QVariantList& values)
{
    Access::grantValues(db, Tag::kGate, table, column, key, values);
}

// The key or owner text the triggers compare: each value trimmed of blanks, "" for NULL, joined.
QString rowText(const QVariantList& values);

// Every guarded write let through on one connection while it lives: for the schema's steps, the
// site generator's sample and the tests' fixtures only (the source test keeps it there). With
// `outsideUnitsOnly` a unit of work holds only the grants its gates open, so the code under test is
// guarded while the fixture's own rows go in: then every connection of the process to that site is
// set up so (a procedure that reopens its database gets one too). On the server it counts only under
// a login of the role hemora_setup, and the grants only under one of hemora_program.
class SetUp {
public:
    explicit SetUp(db::Database& db, bool outsideUnitsOnly = false);
    ~SetUp();
    SetUp(const SetUp&) = delete;
    SetUp& operator=(const SetUp&) = delete;

private:
    db::Database& db_;
    bool outside_;
    int before_;
};

}  // namespace hemora::guard
