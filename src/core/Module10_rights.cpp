#include "core/Module10_rights.h"

#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"

#include <QAction>

using namespace hemora;

namespace Module10 {

void setlevel(const QString& grp, db::Database& db)
{
    Proc p("[Module10] Sub setlevel(grp)", {{"grp", grp}});
    QString group;
    db::Recordset rs;
    p(1, [&] { group = settings::trimBlanks(grp).toUpper(); });
    p(2, [&] { rs = db.query(QStringLiteral("select * from zber where aktiv = -1")); });
    p(3, [&] {
        const QList<QAction*> all = menus::items();
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("bez"))) continue;
            const QString caption = settings::trimBlanks(rs.text(QStringLiteral("bez")));
            short right = 0;
            if (!group.isEmpty()) {
                const QVariant v = rs.field(group);
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (v.isNull()) throw HemoraError(err::InvalidUseOfNull);
                if (!ok || d != static_cast<double>(static_cast<long long>(d))) throw HemoraError(err::TypeMismatch);
                right = settings::toInt16(d);
            }
            for (QAction* a : all) {
                if (settings::trimBlanks(a->text()) != caption) continue;
                if (right == -1) {
                    a->setText(caption);
                    a->setEnabled(true);
                    a->setVisible(true);
                } else {
                    a->setEnabled(false);
                }
            }
        }
    });
}

void akt_menuitems(db::Database& db)
{
    Proc p("[Module10] Sub akt_menuitems()");
    db::Recordset rs;
    p(1, [&] { rs = db.query(QStringLiteral("select * from zber where aktiv = -1")); });
    p(2, [&] {
        const QList<QAction*> all = menus::items();
        for (; !rs.isEOF(); rs.MoveNext()) {
            QString value;
            bool found = false;
            if (!rs.isNull(QStringLiteral("bez"))) {
                value = settings::trimBlanks(rs.text(QStringLiteral("bez")));
                for (QAction* a : all)
                    if (settings::trimBlanks(a->text()) == value) {
                        found = true;
                        break;
                    }
            }
            if (!found)
                Module2::DBExecute(QStringLiteral("delete from zber where aktiv = -1 and MDINAME = ?"), db, {value});
        }
    });
}

}  // namespace Module10
