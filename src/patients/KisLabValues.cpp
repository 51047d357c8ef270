#include "patients/KisLabValues.h"

#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/IAdmissionScreen.h"
#include "platform/Platform.h"

namespace hemora {

using S = IAdmissionScreen;

namespace kislab {

namespace {
Opener& opener()
{
    static Opener o;
    return o;
}
}  // namespace

void setOpenerForTest(Opener o) { opener() = std::move(o); }

QString timeKey(const QString& dat, const QString& zeit)
{
    return dat.mid(6, 4) + dat.mid(3, 2) + dat.mid(0, 2) + zeit;
}

void takeNewest(const std::vector<ResultRow>& rows, QString& mark, QString& value, QString& key, bool& found)
{
    for (const ResultRow& r : rows) {
        const QString k = timeKey(r.dat, r.zeit);
        if (vb::trim(mark).isEmpty()) mark = k;
        if (!r.wert.isNull() && k.compare(mark) >= 0) {
            value = r.wert.toString();
            key = k;
            mark = k;
            found = true;
        }
    }
}

}  // namespace kislab

namespace {

// The statement as the SQL trace shows it: the text and its values.
QString traced(const QString& sql, const db::Params& params)
{
    QStringList v;
    for (const QVariant& x : params) v << x.toString();
    return sql + QStringLiteral(" [") + v.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

void AusfuellenBefunddaten_FRMPatein(IAdmissionScreen& s, const QString& paraKisNr, const QString& fall, db::Database& db1)
{
    Proc p("[frmPateinneux1] Public Sub AusfuellenBefunddaten_FRMPatein(paraKisNr As String, fall As String, db1 As Database)",
           {{"paraKisNr", paraKisNr}, {"fall", fall}, {"db1", objParam}});
    static const char* codes[] = {"HB", "HCT", "ERY"};
    QString values[3], keys[3], mark;
    bool found = false;
    p(1, [&] { s.clearGrid(S::Grid::SSDBGrid_RB); });
    db::Database pcs;
    p(2, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT KHNAME, dsn, uid1, pwd FROM landxrb WHERE hemora_duko = 'L' AND aktiv = -1 ORDER BY pos"));
        if (rs.isEOF()) return;
        // The connection data of the row; the connect string never reaches a trace, a log or the
        // error protocol.
        const QString connect = QStringLiteral("DSN=") + vb::trim(rs.text(QStringLiteral("dsn"))) + QStringLiteral(";UID=") +
                                vb::trim(rs.text(QStringLiteral("uid1"))) + QStringLiteral(";PWD=") +
                                vb::trim(rs.text(QStringLiteral("pwd")));
        try {
            pcs = kislab::opener() ? kislab::opener()(connect) : db::Database::openPeer(connect);
        } catch (const HemoraError& e) {
            throw HemoraError(e.number(), QStringLiteral("Die Verbindung zur Labordatenbank kam nicht zustande."), e.sqlState());
        }
    });
    const QString mandant = vb::trim(settings::text(QStringLiteral("PCS_MANDANT")));
    const bool restrict = !mandant.isEmpty() && settings::readNumber(mandant) >= 0;
    const auto run = [&](QString sql, db::Params params, const QString& order = QString()) {
        if (restrict) {
            sql += QStringLiteral(" AND pcs_mand = ?");
            params << static_cast<qlonglong>(settings::readNumber(mandant));
        }
        sql += order;
        if (settings::integer(QStringLiteral("TRACE_PCS")) == 1)
            mod_tools::PCS_LOG_SQLSTMT(traced(sql, params), QStringLiteral("AusfuellenBefunddaten_FRMPatein"));
        // Without a connection (no 'L' row) the statement fails into the error dialog.
        return pcs.query(sql, params);
    };
    db::Recordset orders;
    p(3, [&] {
        bool ok = false;
        const qlonglong fallNumber = vb::trim(fall).toLongLong(&ok);
        if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
        orders = run(QStringLiteral("SELECT auftragsnummer FROM la_bkopf WHERE i_nummer = ? AND fall_zahl = ?"),
                     {paraKisNr, fallNumber});
    });
    p(4, [&] {
        for (orders.MoveFirst(); !orders.isEOF(); orders.MoveNext()) {
            const QVariant order = orders.field(QStringLiteral("auftragsnummer"));
            if (order.isNull()) continue;
            const db::Recordset analyses =
                run(QStringLiteral("SELECT DISTINCT analysecode_kis FROM la_befun WHERE auftragsnummer = ?"), {order});
            for (const QVariantList& a : analyses.rows()) {
                if (a.value(0).isNull()) continue;
                const QString code = a.value(0).toString();
                for (int i = 0; i < 3; ++i) {
                    if (code != QLatin1String(codes[i])) continue;
                    const db::Recordset results =
                        run(QStringLiteral("SELECT uebertrag_dat, uebertrag_zeit, wert FROM la_befun WHERE "
                                                    "auftragsnummer = ? AND analysecode_kis = ?"),
                            {order, code}, QStringLiteral(" ORDER BY lfd_nr"));
                    std::vector<kislab::ResultRow> rows;
                    for (const QVariantList& r : results.rows())
                        rows.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2)});
                    kislab::takeNewest(rows, mark, values[i], keys[i], found);
                }
            }
        }
    });
    p(5, [&] {
        if (found && settings::integer(QStringLiteral("RB_BEI_AUFNAHME")) == 1) s.setGridVisible(S::Grid::SSDBGrid_RB, true);
    });
    p(6, [&] {
        for (int i = 0; i < 3; ++i) s.addGridRow(S::Grid::SSDBGrid_RB, {QString::fromLatin1(codes[i]), values[i], keys[i]});
    });
    if (pcs.isSet() && pcs.isOpen()) pcs.close();
}

void AusfuellenBefunddaten_FRMPateinLGA(IAdmissionScreen& s, const QString& paraKisNr, const QString& fall, db::Database&)
{
    Proc p("[frmPateinneux1] Public Sub AusfuellenBefunddaten_FRMPateinLGA(paraKisNr As String, fall As String, db1 As Database)",
           {{"paraKisNr", paraKisNr}, {"fall", fall}, {"db1", objParam}});
    p(1, [&] { s.clearGrid(S::Grid::SSDBGrid_RB); });
}

}  // namespace hemora
