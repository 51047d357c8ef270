// The one definition of a consistent site database: rules over the tables that no write, whole or
// cut off, may break. Read by hemora-check, the site generator's tests and the reliability tests.
#pragma once
#include <QString>
#include <QStringList>
#include <chrono>
#include <utility>
#include <vector>

namespace hemora::db { class Database; }

namespace hemora::sitecheck {

struct Violation {
    QString rule;     // what is broken, in words
    qint64 rows = 0;  // how many rows or keys break it
    QString example;  // one of them
};

// Every rule broken, in the order of the rules; empty when the database is consistent.
std::vector<Violation> check(db::Database& db);
// As check, with a server session counted as a unit of work left open once it has run no statement
// for `idleAfter`; the rule's 30 s are what check and hemora-check use.
std::vector<Violation> check(db::Database& db, std::chrono::seconds idleAfter);
// As check, and with the archive's copy folder given, every archive row still to be handed over
// ("OPEN") names a file that stands there, and every file in that folder is whole for the peer that
// collects it (no beside file left over a day).
std::vector<Violation> check(db::Database& db, const QString& archiveFolder);

// How long each part of a check took: a rule's statement, its rows and their judging, named by the
// rule (the shared reads by what they read), in the order judged; for measuring a grown site.
struct RuleTime {
    QString rule;
    std::chrono::nanoseconds spent{0};
};
// As check, and each part's time appended to `times`.
std::vector<Violation> check(db::Database& db, std::vector<RuleTime>& times);

// On the server: the logins granted `role` itself that are members of `within` too, by name (a
// workstations' login, in hemora_program, that may set up as hemora_setup's members do).
// For each rule judged on the check's one read of the stock: the rows its statement gives and the
// rows made from that read, each row as a line, sorted (the two must be the same).
std::vector<std::pair<QStringList, QStringList>> stockRowsBothWays(db::Database& db);

QStringList loginsOfRoleWithin(db::Database& db, const QString& role, const QString& within);

}  // namespace hemora::sitecheck
