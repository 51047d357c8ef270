// The release gate's pass: a row handed over as done is written only under the grant of a release
// step whose procedure and callees are whole.
#include "core/Db.h"
#include "core/Guard.h"
#include "core/Proc.h"

namespace hemora {

namespace {
struct ReleasePass {
    static constexpr const char* kGate = "release";
};
}  // namespace

void Released::grant(db::Database& db, const QString& table, const QVariantList& key) const
{
    require();
    guard::grant(guard::GatePass<ReleasePass>::make(), db, table, key);
}

void Released::mark(db::Database& db, const QString& table, const QVariantList& key, const std::function<void()>& write) const
{
    db.transaction([&] {
        grant(db, table, key);
        write();
    });
}

}  // namespace hemora
