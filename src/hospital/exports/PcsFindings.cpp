// The PCS findings hand-over (the 118-character findings text queued in pat_befund) and the sender
// that writes the queue into the PCS database: one completed position and one order header per
// finding, then a confirmation pass that marks the sent findings.
#include "hospital/exports/FindingsExports.h"
#include "hospital/exports/PcsWrite.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "hospital/Module7_hospital.h"
#include "platform/Platform.h"

#include <QHash>
#include <QSet>

namespace HMLOCREP_1 {

using namespace hemora;
using vb::trim;

QString pcsBefundText(const QString& bgr, const QString& rh, const QString& rhform, const QString& Kell,
                      const QVariant& inhalt, const QVariant& anm)
{
    const bool kell = !trim(Kell).isEmpty();
    const bool formula = !trim(rhform).isEmpty();
    QString sign;
    if (rh.left(3) == QLatin1String("neg")) sign = kell ? QStringLiteral("neg") : QStringLiteral("-");
    else if (rh.left(3) == QLatin1String("pos")) sign = kell ? QStringLiteral("pos") : QStringLiteral("+");
    QString text = bgr + QLatin1Char('#') + sign + QLatin1Char('#') + (formula ? rhform : QString()) + QStringLiteral("##") +
                   QStringLiteral("BLUTGRUPPE ") + bgr + QLatin1Char(' ') + rh;
    if (formula) text += QStringLiteral("  RH-FORMEL ") + rhform;
    if (kell) text += QStringLiteral("  ") + Kell;
    if (inhalt.isValid() && !inhalt.isNull()) text += QStringLiteral("  ") + trim(inhalt.toString());
    if (anm.isValid() && !anm.isNull()) text += QStringLiteral("  ") + trim(anm.toString());
    return trim(text).leftJustified(118, QLatin1Char(' '), true);
}

void befundschreiben_BGR_PCS(const hemora::Released& r, const QString& kisnr, QString& bgr, const QString& rh, const QString& rhform,
                             const QString& Kell, const QString& station, long konto, const QString& Pnr,
                             const QString& aufnahme, const QString& name, const QString& vorname,
                             const QString& gebdat, const QString& geschlecht, const QString& jobnr, Database& db1)
{
    r.require();
    Proc p("[HMLOCREP_1] Sub befundschreiben_BGR_PCS(kisnr As String, bgr As String, rh As String, rhform As String, "
           "Kell As String, station As String, konto As Long, Pnr As String, aufnahme As String, name As String, "
           "vorname As String, gebdat As String, geschlecht As String, jobnr As String, db1 As Database)");
    QString prename;
    p(1, [&] {
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT intpst FROM patstamm WHERE pnr = ? AND aktiv = -1"), {Pnr});
        if (rs.isEOF()) return;
        Module7::GET_PRENAME(rs.text(QStringLiteral("intpst")), prename, db1);
        prename = trim(prename);
    });
    QString text;
    p(2, [&] {
        // The job's last print line in admission order (then in the order the print wrote them). A job
        // number can be another workstation's as well: only this workstation's lines are its job.
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT INHALT, ANM FROM befuakan WHERE JOBNR = ? AND COMPNAME = ? ORDER BY Aufnahme, Intbakan"),
            {jobnr, gWorkstation});
        QVariant inhalt, anm;
        if (!rs.isEOF()) {
            rs.MoveLast();
            inhalt = rs.field(QStringLiteral("INHALT"));
            anm = rs.field(QStringLiteral("ANM"));
        }
        text = pcsBefundText(bgr, rh, rhform, Kell, inhalt, anm);
    });
    p(3, [&] { bgr = bgr + QLatin1Char(' ') + rh; });
    p(4, [&] {
        Module5::write_to_pat_befund(kisnr, bgr, station, konto, Pnr, aufnahme, name, prename, vorname, gebdat, geschlecht,
                                     QString(), QString(), QString(), QString(), QString(), text, db1);
    });
    p(5, [&] {
        if (settings::integer(QStringLiteral("PCS_BEFUNDSCHREIBEN")) == 1) Write_spec_for_hemora::write_befund_to_pcs(db1);
    });
}

}  // namespace HMLOCREP_1

namespace Write_spec_for_hemora {

using namespace hemora;
using vb::trim;

namespace {

bool digits(const QString& s, int n)
{
    if (s.size() != n) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The leading number of a text (0 without one) as a 16-bit value; beyond 16 bits is error 6.
short number16(const QString& text) { return settings::toInt16(settings::readNumber(trim(text))); }

// The service code by the name of the 'W' row.
QString serviceCode(const QString& khname)
{
    if (khname == QLatin1String("NORHAVWRITE")) return QStringLiteral("BGRH");
    if (khname == QLatin1String("OSTHAVWRITE")) return QStringLiteral("BG");
    if (khname == QLatin1String("WESTHAVWRITE") || khname == QLatin1String("TALORTWRITE")) return QStringLiteral("BLUTGRUPPE");
    return QStringLiteral("bgr");
}

// The prefix of the PCS table names: empty, or a plain name followed by one ".".
QString checkedPrefix(const QString& prae)
{
    if (prae.isEmpty()) return prae;
    if (prae.endsWith(QLatin1Char('.')) && schema::Catalog::isPlainName(prae.left(prae.size() - 1))) return prae;
    throw HemoraError(err::InvalidProcedureCall, QStringLiteral("PRAE_PCS ist kein Besitzername: ") + prae);
}

// One run on this workstation at a time.
bool running = false;

}  // namespace

QString pcsDate(const QString& stored, bool dmy, bool dayFirst, bool slashes)
{
    const QString s = vb::rtrim(stored);
    const QString day = dmy ? s.left(2) : s.right(2);
    const QString month = dmy ? s.mid(3, 2) : s.mid(5, 2);
    const QString year = dmy ? s.right(4) : s.left(4);
    // An empty date is an empty text in the statement, never NULL.
    if (!digits(day, 2) || !digits(month, 2) || !digits(year, 4)) return QStringLiteral("");
    if (slashes) return month + QLatin1Char('/') + day + QLatin1Char('/') + year;
    return dmy && dayFirst ? day + QLatin1Char('.') + month + QLatin1Char('.') + year
                    : month + QLatin1Char('.') + day + QLatin1Char('.') + year;
}

void write_befund_to_pcs(hemora::db::Database& db_hemora)
{
    Proc p("[Write_spec_for_hemora] Sub write_befund_to_pcs(db_hemora As Database)", {{"db_hemora", objParam}});
    if (running) return;
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;

    QString last;  // the statement built last, with its values written in
    const QString errFile = platform::ProgramFile(trim(gWorkstation) + QStringLiteral("_pcsbefx_err.txt"));
    // Every failure leaves one line in the error file before it goes to the error handler.
    const auto step = [&](int n, const std::function<void()>& body) {
        p(n, [&] {
            try {
                body();
            } catch (const HemoraError&) {
                appendAnsi(errFile, clock::now().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" -- ") + last +
                                        QStringLiteral("\r\n"));
                throw;
            }
        });
    };

    // 1. The write connection: the first active 'W' row by pos.
    QString khname;
    bool haveW = false;
    step(1, [&] {
        const std::optional<QString> name = pcsWriteRowName(db_hemora, last);
        if (!name) return;
        haveW = true;
        khname = *name;
    });
    if (!haveW || p.left()) return;
    QString prae;
    p.guard(2, [&] { prae = checkedPrefix(trim(settings::text(QStringLiteral("PRAE_PCS")))); });
    const QString code = serviceCode(khname);
    const bool talort = khname == QLatin1String("TALORTWRITE");
    const auto connectString = [&](const QString& name, const QString& kind) { return pcsConnectString(name, kind, db_hemora); };
    QString writeConnect, lookupConnect;
    step(3, [&] { writeConnect = connectString(khname, QStringLiteral("W")); });
    // 2. The lookup connection: the first active 'P' row by pos.
    step(4, [&] {
        last = QStringLiteral("Select KHNAME from LandXRB where hemora_duko = 'P' and aktiv = -1 order by pos");
        const db::Recordset rs = db_hemora.query(last);
        if (!rs.isEOF()) lookupConnect = connectString(trim(rs.text(QStringLiteral("KHNAME"))), QStringLiteral("P"));
    });
    if (p.left()) return;

    const PcsClient client = pcsClient();
    const bool dayFirst = settings::integer(QStringLiteral("PCS_VERSION")) != 0;
    // Every PCS statement on a connection of its own, closed after it.
    const auto pcs = [&](const QString& connect, const QString& sql, const db::Params& params, bool read) {
        last = Module7::pcsStatementText(sql, params);
        pcsTrace(sql, params, QStringLiteral("write_befund_to_pcs"));
        platform::DoEvents();
        db::Database cn = db::Database::openPeer(connect);
        db::Recordset rs;
        if (read) rs = cn.query(sql, params);
        else cn.executePassThrough(sql, params);
        platform::DoEvents();
        cn.close();
        return rs;
    };
    const auto local = [&](const QString& sql, const db::Params& params) {
        last = Module7::pcsStatementText(sql, params);
        db_hemora.execute(sql, params);
    };
    const QString waiting = QStringLiteral("SELECT pnr, aufnahme, kisnr, eindatum, befunddatum, auftragnr, lfdauftragnr, "
                                           "befund, INTPABEFUND FROM pat_befund WHERE versandstatus <> -1 AND aktiv = -1 "
                                           "ORDER BY wannein, INTPABEFUND");

    // 3. Sending pass.
    db::Recordset rows;
    step(5, [&] {
        last = waiting;
        rows = db_hemora.query(waiting);
    });
    // Per admission, the findings (INTPABEFUND) whose own position and header this run inserted without failure.
    QHash<QString, QVariantList> sent;
    const auto admission = [](const QString& pnr, const QString& auf) { return trim(pnr) + QLatin1Char('\t') + trim(auf); };
    for (; !p.left() && !rows.isEOF(); rows.MoveNext()) {
        const QString pnr = trim(rows.text(QStringLiteral("pnr")));
        const QString auf = trim(rows.text(QStringLiteral("aufnahme")));
        bool end = false;
        QString caseText;
        step(6, [&] {
            const QString mark = QStringLiteral("UPDATE pat_befund SET aktiv = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1");
            if (rows.isNull(QStringLiteral("kisnr"))) {
                end = true;
                local(mark, {-3, pnr, auf});
                return;
            }
            caseText = trim(rows.text(QStringLiteral("kisnr")));
            if (settings::readNumber(caseText) == 0) {
                end = true;
                local(mark, {-2, pnr, auf});
            }
        });
        if (end || p.left()) break;
        const qlonglong medi = static_cast<qlonglong>(settings::readNumber(caseText));
        QString kmlDatum = QStringLiteral(""), erstelltAm = QStringLiteral(""), befund = QStringLiteral("");
        short order = 0, position = 0;
        const QString now = clock::now().toString(QStringLiteral("HHmm"));
        // A failed step ends this row's sending: no position with numbers that were not read, no
        // header without its position. The row waits for a later run.
        bool ok = true;
        const auto sendStep = [&](int n, const std::function<void()>& body) {
            if (!ok) return;
            bool finished = false;
            // Any failure of the step or of what it called ends this row's sending.
            const Proc::Outcome outcome = Proc::outcomeOf([&] {
                step(n, [&] {
                    body();
                    finished = true;
                });
            });
            if (!finished || outcome != Proc::Completed) ok = false;
        };
        sendStep(7, [&] {
            if (!rows.isNull(QStringLiteral("eindatum")))
                kmlDatum = pcsDate(rows.text(QStringLiteral("eindatum")), true, dayFirst, talort);
            if (!rows.isNull(QStringLiteral("befunddatum")))
                erstelltAm = pcsDate(rows.text(QStringLiteral("befunddatum")), false, false, talort);
            if (!rows.isNull(QStringLiteral("auftragnr"))) order = number16(rows.text(QStringLiteral("auftragnr")));
            if (!rows.isNull(QStringLiteral("lfdauftragnr"))) position = number16(rows.text(QStringLiteral("lfdauftragnr")));
            if (!rows.isNull(QStringLiteral("befund"))) befund = trim(rows.text(QStringLiteral("befund")));
        });
        sendStep(8, [&] {
            if (lookupConnect.size() <= 15) return;
            db::Params params{medi};
            QString sql = QStringLiteral("SELECT in_lfdnrord, in_lfdnrleist FROM ") + prae + QStringLiteral("ordleist WHERE medi_zahl = ?");
            client.condition(sql, params);
            sql += QStringLiteral(" AND ch_kmlcode = ?");
            params << code;
            const db::Recordset rs = pcs(lookupConnect, sql, params, true);
            if (rs.isEOF()) return;
            if (!rs.isNull(QStringLiteral("in_lfdnrord"))) order = number16(rs.text(QStringLiteral("in_lfdnrord")));
            if (!rs.isNull(QStringLiteral("in_lfdnrleist"))) position = number16(rs.text(QStringLiteral("in_lfdnrleist")));
        });
        // Position and header go together, in one transaction of one write connection: a header that
        // fails takes its position back, so no run leaves a headless position nor a second one.
        sendStep(9, [&] {
            const auto insert = [&](const QString& table, QString cols, db::Params params, const QString& tail, const db::Params& tailParams) {
                client.column(cols, params);
                cols += tail;
                params += tailParams;
                QStringList marks;
                for (int i = 0; i < params.size(); ++i) marks << QStringLiteral("?");
                return std::pair{QStringLiteral("INSERT INTO ") + prae + table + QStringLiteral(" (") + cols + QStringLiteral(") VALUES (") +
                                     marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                 params};
            };
            const auto [positionSql, positionParams] =
                insert(QStringLiteral("order_leist"),
                       QStringLiteral("medi_zahl, in_lfdnrord, in_lfdnrleist, in_mode, kml_code, kml_anz, kml_datum, kml_vzeit, kml_bzeit, befund"),
                       {medi, order, position, 2, code, 1, kmlDatum, now, now, befund}, QStringLiteral(", erledigt, erstellt_am"),
                       {0, erstelltAm});
            const auto [headerSql, headerParams] =
                insert(QStringLiteral("order_main"), QStringLiteral("medi_zahl, ch_status, erledigt, in_lfdnr"),
                       {medi, QStringLiteral("OK"), 0, order}, QStringLiteral(", erstellt_am"), {erstelltAm});
            platform::DoEvents();
            db::Database cn = db::Database::openPeer(writeConnect);
            cn.transaction([&] {
                for (const auto& [sql, params] : {std::pair{positionSql, positionParams}, std::pair{headerSql, headerParams}}) {
                    last = Module7::pcsStatementText(sql, params);
                    pcsTrace(sql, params, QStringLiteral("write_befund_to_pcs"));
                    cn.executePassThrough(sql, params);
                }
            });
            cn.close();
            platform::DoEvents();
        });
        if (ok) sent[admission(pnr, auf)] << rows.field(QStringLiteral("INTPABEFUND"));
    }
    if (p.left() || sent.isEmpty()) return;

    // 4. Confirmation pass, only for the admissions this run sent.
    step(11, [&] {
        last = waiting;
        rows = db_hemora.query(waiting);
    });
    QSet<QString> confirmed;
    for (; !p.left() && !rows.isEOF(); rows.MoveNext()) {
        const QString pnr = trim(rows.text(QStringLiteral("pnr")));
        const QString auf = trim(rows.text(QStringLiteral("aufnahme")));
        const QString key = admission(pnr, auf);
        if (!sent.contains(key) || confirmed.contains(key) || rows.isNull(QStringLiteral("kisnr"))) continue;
        // This run's position, whatever PCS made of it meanwhile: one it completed first is confirmed
        // too, never billed again at the next run.
        step(12, [&] {
            db::Params params{static_cast<qlonglong>(settings::readNumber(trim(rows.text(QStringLiteral("kisnr"))))), code};
            QString sql = QStringLiteral("SELECT medi_zahl FROM ") + prae +
                          QStringLiteral("order_leist WHERE medi_zahl = ? AND kml_code = ? AND in_mode = 2");
            client.condition(sql, params);
            if (pcs(writeConnect, sql, params, true).isEOF()) return;
            confirmed.insert(key);
        });
        if (!confirmed.contains(key)) continue;
        // Only the findings this run sent: one refused meanwhile stays waiting for the next run. The
        // release is this admission's: its sending was whole, and another admission's failed row
        // must not leave a confirmed position unmarked (billed again at the next run).
        Proc::apart([&] {
        Proc mark("[Write_spec_for_hemora] Sub write_befund_to_pcs(db_hemora As Database)", {{"db_hemora", objParam}});
        mark.release(13, [&](const hemora::Released& r) {
            const QVariantList& keys = sent.value(key);
            QStringList marks;
            db::Params params2;
            for (const QVariant& k : keys) {
                marks << QStringLiteral("?");
                params2 << k;
            }
            db_hemora.transaction([&] {
                for (const QVariant& k : keys) r.grant(db_hemora, QStringLiteral("pat_befund"), {k});
                local(QStringLiteral("UPDATE pat_befund SET versandstatus = -1 WHERE INTPABEFUND IN (") + marks.join(QStringLiteral(", ")) +
                          QStringLiteral(") AND versandstatus <> -1"),
                      params2);
            });
        });
        });
    }
}

}  // namespace Write_spec_for_hemora
