// The release of the proposals: supplier orders from the proposal lines, the order letter, and the
// demand form closed.
#include "units/ordering/fKonsBedarf.h"

#include "controls/DataGrid.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "reports/HMLOCREP_1_daylists.h"
#include "units/ordering/Module11.h"

#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace hemora {

void fKonsBedarf::senden_Click()
{
    Proc p("[fKonsBedarf] Private Sub senden_Click()");
    if (SSDBGrid3->rowCount() == 0) return;
    // The EDI order file comes with its own work; until then nothing is ordered for it.
    if (Option1[1]->isChecked()) {
        screens::showNotAvailable(Option1[1]->text());
        return;
    }
    p(1, [&] { Module2::SetHourglass(this); });
    db::Database release;
    p(2, [&] { release = db::Database::open(gDbArt, gDbName, gDbConnect); });
    if (p.left()) {
        Module2::ResetHourglass(this);
        return;
    }
    bool created = false;
    p(3, [&] { created = Proc::outcomeOf([&] { temp2best(release); }) == Proc::Completed; });
    // Orders that were not created whole are not transmitted.
    p(4, [&] {
        if (created && Option1[0]->isChecked()) bestBRIEF(QString(), release);
    });
    p(5, [&] {
        release.close();
        Module2::ResetHourglass(this);
    });
    p(6, [&] { screens::closeWindow(this); });
}

void fKonsBedarf::temp2best(db::Database& db)
{
    Proc p("[fKonsBedarf] Public Sub temp2best(db1 As Database)", {{"db1", objParam}});
    // Numbered and written in one unit: a second workstation's release waits and then numbers
    // after these orders, so no number is given twice and no header stands without its positions.
    p(1, [&] {
        db.transaction([&] {
            Module11::lockWorkTables(db, QStringLiteral("b_header"));
            const auto top = db.scalar(QStringLiteral("SELECT MAX(bnr) FROM b_header"));
            const long long highest = top && !top->isNull() ? top->toLongLong() : 0;
            const db::Recordset lines = db.query(QStringLiteral(
                "SELECT e.bgr, e.bart, e.bartcode, e.rh_form, e.kell, e.menge, e.dringl, i.InstNr FROM besterf e "
                "INNER JOIN bestinst i ON i.bart = e.bart WHERE e.aktiv = -1 ORDER BY i.InstNr, e.bart, e.bgr, e.rh_form, e.kell"));
            QStringList suppliers;
            for (const auto& r : lines.rows())
                if (!suppliers.contains(r.at(7).toString())) suppliers << r.at(7).toString();
            // A number the 16-bit writers cannot hold fails the release before anything is written.
            if (highest + suppliers.size() > 32767) throw HemoraError(err::Overflow);
            short bnr = static_cast<short>(highest);
            short posnr = 0;
            QString current;
            bool first = true;
            for (const auto& r : lines.rows()) {
                const QString instnr = r.at(7).toString();
                if (first || instnr != current) {
                    first = false;
                    current = instnr;
                    ++bnr;
                    posnr = 1;
                    Module11::stored(db, [&] { Module5::write_to_b_header(bnr, instnr, QStringLiteral("BES"), 0, db); });
                }
                const short anz = static_cast<short>(r.at(5).toInt());
                Module11::stored(db, [&] {
                    Module5::write_to_b_pos(bnr, posnr, r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                                            r.at(4).toString(), anz, 0, r.at(6).toString(), QStringLiteral("BES"), db);
                });
                ++posnr;
            }
        });
    });
}

void fKonsBedarf::bestBRIEF(const QString& bnr, db::Database& db)
{
    Proc p("[fKonsBedarf] Public Sub bestBRIEF(bnr As String, db1 As Database)", {{"bnr", bnr}, {"db1", objParam}});
    // The orders the letter lists, read before it prints: one created meanwhile elsewhere stays
    // unsent for the next letter (printed twice, never lost).
    db::Params unsent;
    p(1, [&] {
        const db::Recordset rs = db.query(QStringLiteral("SELECT bnr FROM b_header WHERE gesendet = 0"));
        for (const auto& r : rs.rows()) unsent << r.at(0).toInt();
    });
    if (p.left()) return;
    bool printed = false;
    p(2, [&] { printed = Proc::outcomeOf([&] { HMLOCREP_1::kons_best_druck(bnr); }) == Proc::Completed; });
    p(3, [&] {
        if (!printed || unsent.isEmpty()) return;
        QStringList marks;
        for (int i = 0; i < unsent.size(); ++i) marks << QStringLiteral("?");
        Module2::DBExecute(QStringLiteral("UPDATE b_header SET gesendet = -1 WHERE gesendet = 0 AND bnr IN (") + marks.join(QLatin1Char(',')) +
                               QLatin1Char(')'),
                           db, unsent);
    });
}

}  // namespace hemora
