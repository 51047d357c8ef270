// The transfused-unit export to PCS: the first open service record of a product completes the open
// PCS position of its order (or is added as a completed position), then the admission's open records
// of the product are marked exported.
#include "hospital/exports/PcsWrite.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "hospital/Module7_hospital.h"
#include "platform/Platform.h"

namespace Write_spec_for_hemora {

using namespace hemora;
using vb::trim;

namespace {

const QString kCaller = QStringLiteral("write_konserven_to_pcs");

QString marks(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

}  // namespace

void write_konserven_to_pcs(const QString& pnr, const QString& aufnahme, const QString& code, db::Database& db1)
{
    Proc p("[Write_spec_for_hemora] Sub write_konserven_to_pcs(pnr As String, aufnahme As String, code As String, "
           "db1 As Database)",
           {{"pnr", pnr}, {"aufnahme", aufnahme}, {"code", code}, {"db1", objParam}});

    // 1. The open service records of the code; the oldest first, so both engines take the same one.
    db::Recordset rs;
    p(1, [&] {
        const QString sql = QStringLiteral("SELECT kisnr, akut, bestrahlt FROM patend WHERE aktiv = -1 AND indikation = ? "
                                           "AND komplika IS NULL AND pnr = ? AND aufnahme = ? ORDER BY wannein, INTPAEND");
        const db::Params params{code, pnr, aufnahme};
        appendAnsi(platform::ProgramFile(trim(gWorkstation) + QStringLiteral("_write_konserven.txt")),
                   Module7::pcsStatementText(sql, params) + QStringLiteral("\r\n"));
        rs = db1.query(sql, params);
    });
    if (p.left() || rs.isEOF()) return;
    if (rs.isNull(QStringLiteral("kisnr"))) return;

    // 2. The values sent. A value that cannot be read sends nothing: no position with a wrong count
    // or order.
    double medi = 0;
    short order = 0, count = 0;
    QString today, now;
    p.guard(2, [&] {
        medi = settings::readNumber(trim(rs.text(QStringLiteral("kisnr"))));
        if (!rs.isNull(QStringLiteral("bestrahlt"))) order = settings::toInt16(settings::readNumber(trim(rs.text(QStringLiteral("bestrahlt")))));
        if (rs.isNull(QStringLiteral("akut"))) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
        count = settings::toInt16(settings::readNumber(trim(rs.text(QStringLiteral("akut")))));
        const QDateTime t = clock::now();
        today = t.toString(QStringLiteral("MM.dd.yyyy"));
        now = t.toString(QStringLiteral("HHmm"));
    });
    // A case number is whole; one that is not goes as it reads.
    const QVariant mediValue = medi == static_cast<double>(static_cast<qlonglong>(medi)) ? QVariant(static_cast<qlonglong>(medi))
                                                                                        : QVariant(medi);

    // 3. One write connection for the whole call.
    db::Database cn;
    struct Close {
        db::Database& cn;
        ~Close() { cn.close(); }
    } closeAtEnd{cn};
    QString last;
    p.guard(3, [&] {
        const std::optional<QString> khname = pcsWriteRowName(db1, last);
        if (!khname)
            throw HemoraError(err::ObjectNotSet,
                              QStringLiteral("Keine PCS-Schreibverbindung: in der Tabelle 'LANDXRB' ist keine aktive Zeile 'W'."));
        const QString connect = pcsConnectString(*khname, QStringLiteral("W"), db1);
        platform::DoEvents();
        cn = db::Database::openPeer(connect);
        platform::DoEvents();
    });
    const PcsClient client = pcsClient();
    const QString codeTrimmed = trim(code);

    // 4. The open position of the order for this code. Without an answer nothing is written, so a
    // failed query never adds a second position.
    bool open = false;
    QVariant position;
    p.guard(4, [&] {
        QString sql = QStringLiteral("SELECT in_lfdnrleist FROM order_leist WHERE medi_zahl = ? AND in_lfdnrord = ? "
                                     "AND in_mode = 1 AND kml_code = ?");
        db::Params params{mediValue, order, codeTrimmed};
        client.condition(sql, params);
        pcsTrace(sql, params, kCaller);
        const db::Recordset pos = cn.query(sql, params);
        platform::DoEvents();
        if (pos.isEOF()) return;
        open = true;
        position = pos.field(QStringLiteral("in_lfdnrleist"));
    });
    // 6. Without an open position: one this export completed for the code and count before, not yet
    // taken by PCS, is the records' own from a call whose local mark failed; they are then only
    // marked, never billed twice.
    bool billed = false;
    if (!open) {
        p.guard(6, [&] {
            QString sql = QStringLiteral("SELECT COUNT(*) FROM order_leist WHERE medi_zahl = ? AND in_lfdnrord IN (?, 0) AND in_mode = 2 "
                                         "AND erledigt = 0 AND kml_code = ? AND kml_anz = ?");
            db::Params params{mediValue, order, codeTrimmed, count};
            client.condition(sql, params);
            pcsTrace(sql, params, kCaller);
            const db::Recordset done = cn.query(sql, params);
            billed = !done.isEOF() && done.rows().front().value(0).toLongLong() > 0;
        });
        if (p.left()) return;
    }
    if (open) {
        // The position found, and no other position of the order, is completed, and its header with
        // it in one transaction: a position completed without its header would leave no open
        // position for the next call, which would then add a second one.
        p(5, [&] {
            cn.transaction([&] {
                {
                    QString sql = QStringLiteral("UPDATE order_leist SET kml_anz = ?, kml_datum = ?, in_mode = 2, erledigt = 0 "
                                                 "WHERE medi_zahl = ? AND in_lfdnrord = ?");
                    db::Params params{count, today, mediValue, order};
                    if (position.isNull()) {
                        sql += QStringLiteral(" AND in_lfdnrleist IS NULL");
                    } else {
                        sql += QStringLiteral(" AND in_lfdnrleist = ?");
                        params << position.toLongLong();
                    }
                    client.condition(sql, params);
                    pcsTrace(sql, params, kCaller);
                    cn.executePassThrough(sql, params);
                    platform::DoEvents();
                }
                {
                    QString sql = QStringLiteral("UPDATE order_main SET ch_status = ?, erledigt = 0 WHERE medi_zahl = ? AND in_lfdnr = ?");
                    db::Params params{QStringLiteral("OK"), mediValue, order};
                    client.condition(sql, params);
                    pcsTrace(sql, params, kCaller);
                    cn.executePassThrough(sql, params);
                    platform::DoEvents();
                }
            });
        });
    } else if (!billed) {
        p(7, [&] {
            QString cols = QStringLiteral("medi_zahl, in_lfdnrord, in_lfdnrleist, in_mode, kml_code, kml_anz, kml_datum, "
                                          "kml_vzeit, kml_bzeit, befund");
            db::Params params{mediValue, 0, 0, 2, code, count, today, now, now, QStringLiteral("")};
            client.column(cols, params);
            cols += QStringLiteral(", erledigt");
            params << 0;
            const QString sql = QStringLiteral("INSERT INTO order_leist (") + cols + QStringLiteral(") VALUES (") +
                                marks(params.size()) + QLatin1Char(')');
            pcsTrace(sql, params, kCaller);
            cn.executePassThrough(sql, params);
            platform::DoEvents();
        });
    }
    p(8, [&] { cn.close(); });

    // 9. The local mark last, and only after every PCS step went through: a record is never marked
    // exported without its PCS position.
    p.release(9, [&] {
        Module2::DBExecute(QStringLiteral("UPDATE patend SET komplika = -1 WHERE pnr = ? AND aufnahme = ? AND indikation = ? "
                                          "AND komplika IS NULL AND aktiv = -1"),
                           db1, {trim(pnr), trim(aufnahme), codeTrimmed});
    });
}

}  // namespace Write_spec_for_hemora
