// The daily running number and the number of the next delivery note.
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"

#include "core/Module2.h"
#include "core/Proc.h"

using namespace hemora;

namespace Module7 {

void get_new_lfdnr(QString& nr, Database& db1)
{
    Proc p("[Module7] Sub get_new_lfdnr(nr As String, db1 As Database)", {{"nr", nr}, {"db1", objParam}});
    p(1, [&] {
        // The clock is read once, before any attempt, so the day compared, the number drawn and
        // the row key agree even if midnight passes during a retry.
        const QDateTime now = clock::now();
        const QString today = now.toString(QStringLiteral("yyyyMMdd"));
        // On the server the counter row is locked until the draw is written; the local engine
        // serialises writers already (BEGIN IMMEDIATE).
        const QString read = QStringLiteral("SELECT LFDNR, DATUM FROM lfdnr WHERE aktiv = -1") +
                             db1.forUpdate();
        QString drawn;
        // Three cases: no counter row yet, a row from another day, a row from today. The first two
        // start at 001, for example "20260331001"; the third counts on. Reading and writing must
        // stay in this one lambda, since the transaction around it protects the pair.
        const auto draw = [&] {
            const db::Recordset rs = db1.query(read);
            if (rs.isEOF()) {
                drawn = today + QStringLiteral("001");
                Module2::DBExecute(QStringLiteral("INSERT INTO lfdnr (DATUM, LFDNR, INTLFDNR, Aktiv) VALUES (?, ?, ?, -1)"),
                                   db1,
                                   {today, drawn, drawn + now.toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"))});
                return;
            }
            // The single counter row is reused from day to day: a changed date overwrites both the
            // number and DATUM.
            if (hemora::vb::trim(rs.text(QStringLiteral("DATUM"))) != today) {
                drawn = today + QStringLiteral("001");
                Module2::DBExecute(QStringLiteral("UPDATE lfdnr SET LFDNR = ?, DATUM = ? WHERE aktiv = -1"), db1,
                                   {drawn, today});
                return;
            }
            const QString last = hemora::vb::trim(rs.text(QStringLiteral("LFDNR")));
            // From "20260331041" the last three digits give 41, then 42, and the first eight
            // characters plus the padded counter make "20260331042". The check for 999 stands
            // before the update, so an exhausted day leaves the stored number as it is.
            const int counter = last.right(3).toInt() + 1;
            if (counter > 999)
                throw HemoraError(err::Overflow, QStringLiteral("Die Tageslaufnummern von heute sind aufgebraucht"));
            drawn = last.left(8) + QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0'));
            Module2::DBExecute(QStringLiteral("UPDATE lfdnr SET LFDNR = ? WHERE aktiv = -1"), db1, {drawn});
        };
        // A simultaneous very first draw elsewhere makes the insert a duplicate: draw again.
        for (int attempt = 1;; ++attempt) {
            try {
                db1.transaction(draw);
                break;
            } catch (const HemoraError& e) {
                // After a duplicate key the next attempt finds the other workstation's row and
                // counts on from it. Other errors, the overflow included, go out at once, and so
                // does a third duplicate.
                if (e.number() != err::DuplicateKey || attempt >= 3) throw;
            }
        }
        // Assigned after the transaction has succeeded, so a failed draw leaves the caller's nr
        // untouched.
        nr = drawn;
    });
}

// Derives the number from the delivery notes already stored and writes nothing itself: a number
// counts as used once a row in liefer_daten carries it.
void Get_LIEFERSCHEIN_Nr_Neu(QString& s_LSNR, Database& db1)
{
    Proc p("[Module7] Sub Get_LIEFERSCHEIN_Nr_Neu(s_LSNR As String, db1 As Database)",
           {{"s_LSNR", s_LSNR}, {"db1", objParam}});
    p(1, [&] {
        const QString year = clock::now().toString(QStringLiteral("yyyy"));
        // The highest stored number of this year, compared as plain text whatever the server's collation.
        QString highest;
        db::Recordset rs = db1.query(QStringLiteral("SELECT lsnr FROM liefer_daten WHERE lsnr LIKE ? ESCAPE '!'"),
                                     {lookups::likeEscape(year) + QStringLiteral("%")});
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString n = rs.text(QStringLiteral("lsnr"));
            // Text order equals number order here because the counter is padded to five digits and
            // "/" sorts before "0": "2026/00001" is lower than "202600002".
            if (n.left(4) == year && n > highest) highest = n;
        }
        if (highest.isEmpty()) {
            s_LSNR = year + QStringLiteral("/00001");
            return;
        }
        // From "2026/00001" the last five characters give 1, then 2; the first four characters
        // drop the slash, so the result is "202600002". After 99999 an error is raised instead of
        // a sixth digit, which would break both this cut and the text comparison.
        const int next = highest.right(5).toInt() + 1;
        if (next > 99999)
            throw HemoraError(err::Overflow, QStringLiteral("Die Lieferscheinnummern dieses Jahres sind aufgebraucht"));
        s_LSNR = highest.left(4) + QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0'));
    });
}

}  // namespace Module7
