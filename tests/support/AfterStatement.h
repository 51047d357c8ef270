// A second workstation acting between a procedure's read and its write: `action` runs once, right
// after the first statement on `on` whose text contains `fragment` (without regard to case). The
// fixture's watcher keeps seeing every statement.
//
//     AfterStatement between(db(), "FROM blutban1", [&] { other.execute("UPDATE blutban1 ..."); });
//     screen->commit();
//     EXPECT_TRUE(between.fired());
#pragma once
#include "core/Db.h"

#include <functional>
#include <mutex>

namespace hemora::test {

// The watcher every database test runs under (DbFixture.cpp).
db::StatementWatcher fixtureStatementWatcher();

class AfterStatement {
public:
    AfterStatement(const db::Database& on, const QString& fragment, std::function<void()> action)
        : AfterStatement(&on, fragment, std::move(action))
    {
    }
    // On whichever connection runs it first (a screen's own connection).
    AfterStatement(const QString& fragment, std::function<void()> action) : AfterStatement(nullptr, fragment, std::move(action)) {}
    AfterStatement(const db::Database* on, const QString& fragment, std::function<void()> action)
        : on_(on), fragment_(fragment), action_(std::move(action)), before_(fixtureStatementWatcher())
    {
        current() = this;
        db::setStatementWatcher(&watch);
    }
    ~AfterStatement()
    {
        db::setStatementWatcher(before_);
        current() = nullptr;
    }
    AfterStatement(const AfterStatement&) = delete;
    AfterStatement& operator=(const AfterStatement&) = delete;
    bool fired() const { return fired_; }

private:
    static AfterStatement*& current()
    {
        static AfterStatement* c = nullptr;
        return c;
    }
    static void watch(const db::Database& db, const QString& sql)
    {
        AfterStatement* self = current();
        if (!self) return;
        {
            // The other workstation may run on a thread of its own.
            static std::mutex m;
            const std::lock_guard<std::mutex> lock(m);
            if (self->before_) self->before_(db, sql);
        }
        if ((self->on_ && &db != self->on_) || self->fired_ || !sql.contains(self->fragment_, Qt::CaseInsensitive)) return;
        self->fired_ = true;
        self->action_();
    }

    const db::Database* on_;
    QString fragment_;
    std::function<void()> action_;
    db::StatementWatcher before_;
    bool fired_ = false;
};

}  // namespace hemora::test
