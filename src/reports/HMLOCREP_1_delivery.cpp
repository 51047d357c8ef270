// The delivery notes of units that leave for an external house: the single-unit note and the note
// of a unit forwarded from the stock.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Globals.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

namespace delivery {

using namespace unitdoc;

// The first row of a read, or none.
struct First {
    Recordset rs;
    bool found() const { return !rs.isEOF(); }
    QString operator[](const char* column) const { return found() ? trimmed(rs, column) : QString(); }
};
First first(Database& db, const QString& sql, const hemora::db::Params& params)
{
    return {db.query(sql, params)};
}

QString resultText(const QString& code)
{
    if (code == QLatin1String("JA")) return QStringLiteral("VERTRÄGLICH");
    if (code == QLatin1String("NEIN")) return QStringLiteral("U N V E R T R Ä G L I C H");
    if (code == QLatin1String("OB")) return QStringLiteral("OHNE BEFUND");
    if (code == QLatin1String("O_KT")) return QStringLiteral("OHNE KREUZPROBE");
    return QString();
}

// A user code held as a 16-bit number: 0 when empty, NULL or no number.
short userCode(const QString& value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok || n < -32768 || n > 32767) return 0;
    return static_cast<short>(n);
}

QString userName(Database& db, short code)
{
    return first(db, QStringLiteral("SELECT name FROM pcode WHERE code = ?"), {code})["name"];
}

QString externalHouse(Database& db, const QString& kurz)
{
    return first(db, QStringLiteral("SELECT ext_lang FROM ext_haus WHERE ext_kurz = ? AND aktiv = -1"), {kurz})["ext_lang"];
}

// The delivery row: of several active ones the newest, which the caller has just written.
void deliveryPairs(Database& db, const QString& where, const hemora::db::Params& keys, Pairs& pairs)
{
    const First row = first(db,
                            QStringLiteral("SELECT lsnr, temptale_nr, person, transportmittel, werein FROM liefer_daten WHERE ") +
                                where + QStringLiteral(" AND aktiv = -1 ORDER BY wannein DESC"),
                            keys);
    pairs.emplace_back(QStringLiteral("Ls_NR"), row["lsnr"]);
    pairs.emplace_back(QStringLiteral("TT_NR"), row["temptale_nr"]);
    pairs.emplace_back(QStringLiteral("KontaktPerson"), row["person"]);
    pairs.emplace_back(QStringLiteral("TransportMittel"), row["transportmittel"]);
    const short code = userCode(row["werein"]);
    if (code > 0) pairs.emplace_back(QStringLiteral("Ausgabe_user"), userName(db, code));
}

}  // namespace delivery

void LS_EINZEL_DRUCK_START(const QString& s_VonWo, const QString& s_KNR, const QString& s_Bart, const QString& s_PNR,
                           const QString& s_Aufnahme, const QString& s_Station, const QString& s_Ext_Kurz, Database& db1)
{
    using namespace unitdoc;
    using delivery::first;
    Proc p("[HMLOCREP_1] Sub LS_EINZEL_DRUCK_START(s_VonWo As String, s_KNR As String, s_Bart As String, s_PNR As String, "
           "s_Aufnahme As String, s_Station As String, s_Ext_Kurz As String, db1 As Database)",
           {{"s_VonWo", s_VonWo}, {"s_KNR", s_KNR}, {"s_Bart", s_Bart}, {"s_PNR", s_PNR}, {"s_Aufnahme", s_Aufnahme},
            {"s_Station", s_Station}, {"s_Ext_Kurz", s_Ext_Kurz}, {"db1", hemora::objParam}});
    const bool issue = s_VonWo == QLatin1String("AUSGABE");
    Opened note;
    p(2, [&] { note = openTemplate(QStringLiteral("LS_EINZEL.RPT")); });
    Pairs pairs{{QStringLiteral("Abteilung"), hemora::gDeptName},
                {QStringLiteral("Instname"), hemora::gInstName},
                {QStringLiteral("BKnr"), s_KNR},
                {QStringLiteral("BBart"), s_Bart}};
    const auto add = [&](const char* name, const QString& value) { pairs.emplace_back(QString::fromLatin1(name), value); };
    p(4, [&] {
        const auto pat = first(db1, QStringLiteral("SELECT name, vorname, gdat, geschlecht, bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"),
                               {s_PNR});
        add("PatName", pat["name"]);
        add("PatVorname", pat["vorname"]);
        add("PatGebDat", pat["gdat"]);
        add("PatGeschl", pat["geschlecht"]);
        add("BBgr", pat["bgr"]);
        add("PatStat", s_Station);
    });
    p(5, [&] {
        // Issued units are in the history table, all others in the stock; there is no fallback.
        const QString table = issue ? QStringLiteral("ban1old") : QStringLiteral("blutban1");
        const auto unit = first(db1, QStringLiteral("SELECT bgr, abldatum FROM ") + table +
                                         QStringLiteral(" WHERE knr = ? AND bart = ? AND aktiv = -1"),
                                {s_KNR, s_Bart});
        add("K_BGR", unit["bgr"]);
        add("BAblDat", unit["abldatum"]);
    });
    p(6, [&] {
        add("BartBez", first(db1, QStringLiteral("SELECT bezeichnun FROM blutart WHERE blutart = ? AND aktiv = -1"), {s_Bart})["bezeichnun"]);
    });
    p(7, [&] {
        QString all;
        Recordset rs = db1.query(QStringLiteral("SELECT anm FROM kt_bef_a WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                                "AND aktiv = -1 ORDER BY intktbefa"),
                                 {s_PNR, s_Aufnahme, s_KNR, s_Bart});
        for (; !rs.isEOF(); rs.MoveNext())
            if (!rs.isNull(QStringLiteral("anm"))) all += trimmed(rs, "anm") + QLatin1Char(' ');
        add("Banm_all", all);
    });
    p(8, [&] {
        add("KISNR", first(db1, QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                           {s_PNR, s_Aufnahme})["kisnr"]);
    });
    short crossmatchUser = 0;
    p(9, [&] {
        // Several results can be active: the note shows the latest.
        const auto kr = first(db1, QStringLiteral("SELECT kr_ok, anadat, werein FROM kr_anal WHERE pnr = ? AND aufnahme = ? "
                                                  "AND knr = ? AND bart = ? AND aktiv = -1 ORDER BY wannein DESC"),
                              {s_PNR, s_Aufnahme, s_KNR, s_Bart});
        add("Ktdatum", kr["anadat"]);
        const QString text = delivery::resultText(kr["kr_ok"]);
        if (!text.isEmpty()) add("Bergebnis", text);
        crossmatchUser = delivery::userCode(kr["werein"]);
    });
    p(10, [&] {
        if (crossmatchUser > 0) add("Buser", delivery::userName(db1, crossmatchUser));
    });
    p(11, [&] { add("Liefer_Ziel", delivery::externalHouse(db1, s_Ext_Kurz)); });
    p(12, [&] {
        if (!issue) return;
        delivery::deliveryPairs(db1, QStringLiteral("pnr = ? AND aufnahme = ? AND knr = ? AND bart = ?"),
                                {s_PNR, s_Aufnahme, s_KNR, s_Bart}, pairs);
        add("Uebernahme_user",
            first(db1, QStringLiteral("SELECT uebernommen FROM konsbew WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                      "AND aktiv = -1"),
                  {s_PNR, s_Aufnahme, s_KNR, s_Bart})["uebernommen"]);
    });
    p(13, [&] {
        if (note.report) reports::fillFormulas(*note.report, pairs);
    });
    p.release(14, [&](const hemora::Released& r) {
        if (!note.report) return;
        const short copies = issue || s_VonWo == QLatin1String("KONSZU")
                                 ? static_cast<short>(setting("LS_EINZEL_DRUCK_ANZAHL_AUSGABE"))
                                 : short(1);
        reports::PrinterSet printer = reports::printerSet(1);
        report_out(r, QStringLiteral("LS_EINZEL.RPT"), 1, 1, printer.name, printer.port, printer.driver, 1, copies, note.report,
                   note.app);
    });
}

void LS_WTG_DRUCK_START(const QString& s_KNR, const QString& s_Bart, const QString& s_BanmAll, const QString& s_Ext_Kurz,
                        const QString& s_UEBERNOMMEN, Database& db1)
{
    using namespace unitdoc;
    using delivery::first;
    Proc p("[HMLOCREP_1] Sub LS_WTG_DRUCK_START(s_KNR As String, s_Bart As String, s_BanmAll As String, "
           "s_Ext_Kurz As String, s_UEBERNOMMEN, db1 As Database)",
           {{"s_KNR", s_KNR}, {"s_Bart", s_Bart}, {"s_BanmAll", s_BanmAll}, {"s_Ext_Kurz", s_Ext_Kurz},
            {"s_UEBERNOMMEN", s_UEBERNOMMEN}, {"db1", hemora::objParam}});
    Opened note;
    p(2, [&] { note = openTemplate(QStringLiteral("LS_WTG.RPT")); });
    Pairs pairs{{QStringLiteral("Abteilung"), hemora::gDeptName},
                {QStringLiteral("Instname"), hemora::gInstName},
                {QStringLiteral("BKnr"), s_KNR},
                {QStringLiteral("BBart"), s_Bart}};
    const auto add = [&](const char* name, const QString& value) { pairs.emplace_back(QString::fromLatin1(name), value); };
    p(4, [&] {
        const auto unit = first(db1, QStringLiteral("SELECT bgr, abldatum FROM ban1old WHERE knr = ? AND bart = ? AND aktiv = -1"),
                                {s_KNR, s_Bart});
        add("K_BGR", unit["bgr"]);
        add("BAblDat", unit["abldatum"]);
    });
    p(5, [&] {
        add("BartBez", first(db1, QStringLiteral("SELECT bezeichnun FROM blutart WHERE blutart = ? AND aktiv = -1"), {s_Bart})["bezeichnun"]);
    });
    add("Banm_all", s_BanmAll);
    p(7, [&] { add("Liefer_Ziel", delivery::externalHouse(db1, s_Ext_Kurz)); });
    p(8, [&] { delivery::deliveryPairs(db1, QStringLiteral("knr = ? AND bart = ?"), {s_KNR, s_Bart}, pairs); });
    add("Uebernahme_user", s_UEBERNOMMEN);
    p(11, [&] {
        if (note.report) reports::fillFormulas(*note.report, pairs);
    });
    p.release(12, [&](const hemora::Released& r) {
        if (!note.report) return;
        reports::PrinterSet printer = reports::printerSet(1);
        report_out(r, QStringLiteral("LS_WTG.RPT"), 1, 1, printer.name, printer.port, printer.driver, 1,
                   static_cast<short>(setting("LS_WTG_DRUCK_ANZAHL_AUSGABE")), note.report, note.app);
    });
}

}  // namespace HMLOCREP_1
