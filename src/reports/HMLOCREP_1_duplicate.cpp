// The duplicate of a crossmatch finding, rebuilt from the database: patient, ward and account,
// product, the stored crossmatch result of the unit's product with its date and remark lines, and
// the case number. Prints on "KONSBEF.rpt", whose own "DUPLIKAT" stays standing.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Globals.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

namespace duplicate {

using namespace unitdoc;

// The wording of a stored crossmatch result on the duplicate.
QString verdictText(const QString& krOk)
{
    if (krOk == QLatin1String("NEIN")) return QStringLiteral("U N V E R T R Ä G L I C H");
    const QString t = hemora::vb::trim(krOk);
    if (t == QLatin1String("OB")) return QStringLiteral("O H N E    B E F U N D");
    if (t == QLatin1String("JA")) return QStringLiteral("VERTRÄGLICH");
    return QStringLiteral("O H N E    KREUZTEST");
}

// "yyyy.mm.dd" becomes "dd.mm.yyyy" by the position of its first dot; any other text stays.
QString swapDate(const QString& d)
{
    if (d.mid(4, 1) != QLatin1String(".")) return d;
    return d.mid(8, 2) + QLatin1Char('.') + d.mid(5, 2) + QLatin1Char('.') + d.left(4);
}

}  // namespace duplicate

void kt_duplikat_druck(const QString& bart, const QString& Pnr, const QString& aufnahme, const QString& KNR,
                       const QString& seldbf, const QString& abldat, const QString& bgr)
{
    using namespace duplicate;
    using hemora::vb::rtrim;
    using hemora::vb::trim;
    Proc p("[HMLOCREP_1] Sub kt_duplikat_druck( bart As String, Pnr As String, aufnahme As String, KNR As String, "
           "seldbf As String, abldat As String, bgr As String)",
           {{"bart", bart}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"KNR", KNR}, {"seldbf", seldbf}, {"abldat", abldat},
            {"bgr", bgr}});
    // The procedure's own connection; its destructor closes it on every way out.
    Database db;
    p(1, [&] { db = Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });

    QString bartBez;
    bool patientFound = false;
    QString name, vorname, gdat, patBgr, geschlecht;
    QVariant svnr;
    p(2, [&] {
        const Recordset product = db.query(QStringLiteral("SELECT bezeichnun FROM blutart WHERE blutart = ?"), {bart});
        if (!product.isEOF()) bartBez = trimmed(product, "bezeichnun");
        const Recordset pat = db.query(
            QStringLiteral("SELECT name, vorname, gdat, bgr, geschlecht, svnr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {Pnr});
        patientFound = !pat.isEOF();
        if (!patientFound) return;
        name = trimmed(pat, "name");
        vorname = trimmed(pat, "vorname");
        gdat = trimmed(pat, "gdat");
        patBgr = trimmed(pat, "bgr");
        geschlecht = trimmed(pat, "geschlecht");
        svnr = pat.field(QStringLiteral("svnr"));
    });
    if (p.left()) return;
    if (!patientFound) {
        p(3, [&] { platform::MsgBox(QStringLiteral("Patienten nicht gefunden"), platform::vbOKOnly); });
        p(12, [&] { db.close(); });
        return;
    }

    // The ward of the admission's active row; without one, or with a NULL ward, "-" and no account.
    QString station = QStringLiteral("-"), konto;
    p(5, [&] {
        const Recordset ward = db.query(
            QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {Pnr, aufnahme});
        if (ward.isEOF() || ward.isNull(QStringLiteral("stat"))) return;
        station = trim(ward.text(QStringLiteral("stat")));
        const Recordset account = db.query(QStringLiteral("SELECT konto FROM konten WHERE stat = ?"), {station});
        if (!account.isEOF()) konto = trimmed(account, "konto");
    });

    // The result of this product: a unit number held under two products carries one per product,
    // and the other product's verdict must never print under this one's name.
    bool resultFound = false;
    QString vertr, anaDatum;
    p(6, [&] {
        const Recordset rs = db.query(QStringLiteral("SELECT kr_ok, anadatum FROM kr_anal WHERE knr = ? AND pnr = ? AND aufnahme = ? "
                                                     "AND aktiv = -1 AND RTRIM(bart) = ?"),
                                      {KNR, Pnr, aufnahme, trim(bart)});
        resultFound = !rs.isEOF();
        if (!resultFound) return;
        vertr = verdictText(text(rs, "kr_ok"));
        anaDatum = rtrim(text(rs, "anadatum"));
    });
    if (p.left()) return;
    if (!resultFound) {
        p(12, [&] { db.close(); });
        return;
    }

    QStringList lines;
    short count = 0;
    p(7, [&] {
        QString date = anaDatum;  // the lookup rewrites its own copy of the date
        Module7::GetKTBefAnmBTest(Pnr, aufnahme, KNR, bart, date, lines, count, db);
    });
    QString ktDatum;
    p(8, [&] { ktDatum = Module8::ChangeDat2DDMMYYYY(rtrim(swapDate(anaDatum))); });

    Opened o;
    p(9, [&] { o = openTemplate(QStringLiteral("KONSBEF.rpt")); });
    p(10, [&] {
        const QString unitGroup = trim(bgr);
        Pairs pairs{{QStringLiteral("BKnr"), KNR},
                    {QStringLiteral("BPnr"), Pnr},
                    {QStringLiteral("BBart"), bart},
                    {QStringLiteral("BAufnahme"), aufnahme},
                    {QStringLiteral("BAblDat"), Module8::ChangeDat2DDMMYYYY(rtrim(abldat))},
                    {QStringLiteral("PatName"), name},
                    {QStringLiteral("PatVorname"), vorname},
                    {QStringLiteral("PatGebDat"), gdat},
                    {QStringLiteral("PatBgr"), patBgr},
                    {QStringLiteral("PatGeschl"), geschlecht},
                    {QStringLiteral("BartBez"), bartBez},
                    {QStringLiteral("PatStat"), station},
                    {QStringLiteral("PatKonto"), konto},
                    {QStringLiteral("vertr"), vertr},
                    {QStringLiteral("BBgr"), unitGroup.size() > 9 ? bgr.left(9) : bgr}};
        if (unitGroup.size() > 9) pairs.emplace_back(QStringLiteral("BKell"), QStringLiteral("KELL ") + unitGroup.right(1));
        pairs.emplace_back(QStringLiteral("instname"), hemora::gInstName);
        pairs.emplace_back(QStringLiteral("abteilung"), hemora::gDeptName);
        pairs.emplace_back(QStringLiteral("HemoraUser"), hemora::gUserDisplayName);
        if (!svnr.isNull()) pairs.emplace_back(QStringLiteral("PATSVNR"), rtrim(svnr.toString()));
        pairs.emplace_back(QStringLiteral("KTDATUM"), ktDatum);
        for (int i = 1; i <= count && i <= 7; ++i)
            pairs.emplace_back(QStringLiteral("Zustext") + QString::number(i), lines.value(i));
        pairs.emplace_back(QStringLiteral("PATAZ"), Module7::GetAZ(Pnr, aufnahme, db));
        // duplikat is left to the template, whose "DUPLIKAT" marks the copy.
        reports::fillFormulas(*o.report, pairs);
    });
    p.release(11, [&](const hemora::Released& r) {
        reports::PrinterSet printer = reports::printerSet(1);
        report_out(r, QStringLiteral("KONSBEF.rpt"), 1, 1, printer.name, printer.port, printer.driver, 0,
                   static_cast<short>(setting("KT_BEFUND_ANZAHL")), o.report, o.app);
    });
    p(12, [&] { db.close(); });
}

}  // namespace HMLOCREP_1
