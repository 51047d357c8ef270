// A large site's data for measuring and for the demo: patients with master-row versions, admissions
// with their requests, day numbers and wards, units in the history and in stock with their
// assignments, crossmatches, movements and transfusions, raw readings, service rows and reagent
// lots. Written with bulk statements of its own (millions of rows), in the shapes the table writers
// leave, so the program's lookups, checks and screens read them as their own rows.
#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <map>

namespace hemora::db { class Database; }

namespace hemora::sitegen {

struct Options {
    double scale = 1.0;       // every count is multiplied by it
    quint64 seed = 1;         // the same seed (and last day) gives the same database
    QDate lastDay;            // the last day with data; invalid: yesterday
    int entitiesPerCommit = 2000;  // patients written per transaction
    // Patients that come back in the last three days as well: the open work of a small sample (at
    // scale 1 the last days have hundreds of admissions of their own).
    int recentPatients = 0;
};

// Rows written per table.
using Counts = std::map<QString, qint64>;

// The site-wide counts at scale 1.
struct Volume {
    static constexpr qint64 patients = 500000;
    static constexpr qint64 admissions = 1200000;
    static constexpr qint64 historyUnits = 600000;
    static constexpr qint64 stockUnits = 5000;
    static constexpr qint64 readings = 12000000;
    static constexpr qint64 services = 5000000;
    static constexpr qint64 reagentLots = 4000;
};

// Fills a site database that hemora-setup has just created (refuses one that already holds
// patients). `progress` gets a line now and then (table, rows, rows per second).
Counts generate(db::Database& db, const Options& options, const std::function<void(const QString&)>& progress = {});

// The statements of a sample script (a demo's units, requests and queued admissions), separated by
// ";" outside quotes and "--" comments, run in one unit of work as the sample's set-up writes
// them; returns how many ran. A failing statement undoes them all and raises.
int runSampleScript(db::Database& db, const QString& script);

}  // namespace hemora::sitegen
