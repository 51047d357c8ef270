// The reads of the patients' master rows (SELECT ... FROM patstamm) the program makes while a test
// watches, and those made outside a unit of work: a commit that reads the master once, under its
// locks, and hands the row to its documents shows 1 and 0.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora::test {

struct MasterReads {
    int all = 0;
    int outsideAUnit = 0;
    // Counting begins with the first statement that starts so (empty: at once).
    QString from;
    bool counting = true;
};

inline MasterReads& masterReads()
{
    static MasterReads m;
    return m;
}

// Counts anew until stopMasterReads().
inline void watchMasterReads(const QString& from = {})
{
    masterReads() = MasterReads{0, 0, from, from.isEmpty()};
    db::setStatementWatcher([](const db::Database& db, const QString& sql) {
        MasterReads& m = masterReads();
        if (!m.counting && sql.startsWith(m.from)) m.counting = true;
        if (!m.counting || !sql.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive) ||
            !sql.contains(QStringLiteral("FROM patstamm"), Qt::CaseInsensitive))
            return;
        ++m.all;
        if (!db.inTransaction()) ++m.outsideAUnit;
    });
}

inline const MasterReads& stopMasterReads()
{
    db::setStatementWatcher(nullptr);
    return masterReads();
}

}  // namespace hemora::test
