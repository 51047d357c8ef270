/*
 * Matches the active zber rows with the main window's menu items by trimmed caption. One routine
 * reads the user group's column in each row and enables or disables the items that bear its
 * caption; if a step fails or the group is empty, it finishes by hiding the top-level menus. The
 * other walks the same rows and runs a delete when no item has the caption. Both work on the live
 * menu items, so these must exist before either is called.
 */
#include "core/Module10_rights.h"

#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <QAction>

using namespace hemora;

namespace Module10 {

namespace {
// The group columns of zber, upper-cased as setlevel compares them.
bool isGroupColumn(const QString& group)
{
    // A group missing here counts as unknown, even if zber has its column, and ends with the menus
    // hidden.
    static const QStringList groups = {"C9", "NACHT", "TAG", "CHEF", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"};
    return groups.contains(group);
}

// When the rights cannot be applied the menus would keep the design's state, which lets a user
// work without the rights of a group: no working menu is shown then.
void hideWorkingMenus()
{
    for (const menus::ItemDef& d : menus::designTree()) {
        // Entries with a parent are skipped, because hiding their top-level menu already puts them
        // out of reach.
        if (*d.parent || qstrcmp(d.name, "Programm") == 0 || qstrcmp(d.name, "UEBER") == 0) continue;
        if (QAction* a = menus::item(QString::fromLatin1(d.name))) a->setVisible(false);
    }
}
}  // namespace

void setlevel(const QString& grp, db::Database& db)
{
    Proc p("[Module10] Sub setlevel(grp)", {{"grp", grp}});
    QString group;
    db::Recordset rs;
    // Tested after the last step, so the menus are hidden even when rows before the failure had
    // already enabled items.
    bool failed = false;
    // Every failing step marks the rights as not applied before the error handler is asked.
    const auto guard = [&](auto&& body) {
        return [&, body] {
            try {
                body();
            } catch (...) {
                failed = true;
                throw;
            }
        };
    };
    p(1, guard([&] {
        group = hemora::vb::trim(grp).toUpper();
        // The name later selects a column of the row, so only listed ones pass: " tag " becomes
        // "TAG" and is accepted.
        if (!group.isEmpty() && !isGroupColumn(group))
            throw HemoraError(err::ItemNotFound, QStringLiteral("Unbekannte Benutzergruppe: ") + group);
    }));
    p(2, guard([&] { rs = db.query(QStringLiteral("select * from zber where aktiv = -1")); }));
    p(3, guard([&] {
        const QList<QAction*> all = menus::items();
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("bez"))) continue;
            const QString caption = hemora::vb::trim(rs.text(QStringLiteral("bez")));
            short right = 0;
            if (!group.isEmpty()) {
                const QVariant v = rs.field(group);
                bool ok = false;
                const double d = v.toDouble(&ok);
                // Tested before ok, since a null also fails the conversion and would be reported
                // as a type mismatch.
                if (v.isNull()) throw HemoraError(err::InvalidUseOfNull);
                // Only whole numbers pass: -1 equals its truncated value, while 0.5 is cut to 0
                // and raises the error.
                if (!ok || d != static_cast<double>(static_cast<long long>(d))) throw HemoraError(err::TypeMismatch);
                right = settings::toInt16(d);
            }
            for (QAction* a : all) {
                // No break follows a match, so every item sharing the caption gets the same right.
                if (hemora::vb::trim(menus::caption(a)) != caption) continue;
                if (right == -1) {
                    if (!a->isSeparator()) a->setText(caption);
                    a->setEnabled(true);
                    a->setVisible(true);
                } else {
                    // Visibility is left as it was: a refused item is greyed, not hidden.
                    a->setEnabled(false);
                }
            }
        }
    }));
    // A user whose level selects no group has no rights at all.
    if (failed || group.isEmpty()) hideWorkingMenus();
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
                value = hemora::vb::trim(rs.text(QStringLiteral("bez")));
                // One match is enough to keep the row, so the search stops there.
                for (QAction* a : all)
                    if (hemora::vb::trim(menus::caption(a)) == value) {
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
