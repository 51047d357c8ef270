// The crossmatch request work sheet of an admission's unit request: the patient, ward, product and
// number of units in the formulas, the patient's antibody findings and printed remarks as this
// workstation's job rows of befuakan, which "kt_arb.rpt" lists.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Globals.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "platform/Platform.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

void kt_sammelanf_druck(const QString& Pnr, const QString& aufnahme, const QString& Konsanzahl, const QString& bart,
                        Database& db1)
{
    using namespace unitdoc;
    using hemora::vb::trim;
    Proc p("[HMLOCREP_1] Sub kt_sammelanf_druck(Pnr As String, aufnahme As String, Konsanzahl As String, bart As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"Konsanzahl", Konsanzahl}, {"bart", bart}});
    const auto present = [](const Recordset& rs, const char* column) { return !rs.isNull(QString::fromLatin1(column)); };
    // Characters 13 to 22 of a row key: the date after patient and admission number.
    const auto keyDate = [](const QString& key) { return key.mid(12, 10); };

    p(1, [&] { Module5::delete_tabelle_select(QStringLiteral("Befuakan"), db1); });
    QString jobnr;
    p(2, [&] { jobnr = QString::number(Module5::frame::rndInt(32000) + 1); });

    QString name, vorname, gebdat, geschlecht, bgr;
    p(3, [&] {
        // With several active rows the last one read wins.
        Recordset r = db1.query(QStringLiteral("SELECT name, vorname, gebdat, geschlecht, bgr, aktiv FROM patstamm WHERE pnr = ?"),
                                {Pnr});
        for (; !r.isEOF(); r.MoveNext()) {
            if (r.field(QStringLiteral("aktiv")).toInt() != -1) continue;
            name = vorname = bgr = QStringLiteral("---");
            gebdat = QStringLiteral("--");
            geschlecht = QStringLiteral("-");
            if (present(r, "bgr")) bgr = r.text(QStringLiteral("bgr"));
            if (present(r, "name")) name = r.text(QStringLiteral("name"));
            if (present(r, "vorname")) vorname = r.text(QStringLiteral("vorname"));
            if (present(r, "gebdat")) gebdat = r.text(QStringLiteral("gebdat"));
            if (present(r, "geschlecht")) geschlecht = r.text(QStringLiteral("geschlecht"));
        }
    });
    QString kisnr;
    p(4, [&] {
        const Recordset rs =
            db1.query(QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {Pnr, aufnahme});
        if (!rs.isEOF()) kisnr = text(rs, "kisnr");
    });
    QString station;
    p(5, [&] {
        Recordset r = db1.query(QStringLiteral("SELECT aufnahme, stat, aktiv FROM pat_stat WHERE pnr = ?"), {Pnr});
        for (; !r.isEOF(); r.MoveNext()) {
            if (r.field(QStringLiteral("aktiv")).toInt() != -1 || r.text(QStringLiteral("aufnahme")) != aufnahme) continue;
            station = present(r, "stat") ? r.text(QStringLiteral("stat")) : QStringLiteral("---");
        }
        platform::DoEvents();
    });

    short zeile = 1;
    p(6, [&] {
        const QString art = settingText("BEFUND_ANTIKOERPER_TEXT");
        Recordset r =
            db1.query(QStringLiteral("SELECT aufnahme, befund, verdacht, wannein FROM ak_befun WHERE pnr = ? AND aktiv = -1"), {Pnr});
        for (; !r.isEOF(); r.MoveNext()) {
            const QString auf = text(r, "aufnahme");
            QString inhalt;
            if (!trim(text(r, "befund")).isEmpty()) inhalt = text(r, "befund");
            else if (present(r, "verdacht") && r.field(QStringLiteral("verdacht")).toInt() != 0 && trim(text(r, "wannein")).isEmpty())
                inhalt = QStringLiteral("Verdacht auf irreguläre Antikörper");
            QString anm, datum;
            const Recordset remark =
                db1.query(QStringLiteral("SELECT anm, intpd FROM ak_anm WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {Pnr, auf});
            if (!remark.isEOF()) {
                anm = text(remark, "anm");
                datum = keyDate(text(remark, "intpd"));
            }
            Module5::write_to_befuakan(auf, art, inhalt, anm, datum, jobnr, zeile, db1);
            ++zeile;
        }
        platform::DoEvents();
    });
    p(7, [&] {
        Recordset r = db1.query(QStringLiteral("SELECT aufnahme, anm1, intpd FROM dat_an WHERE pnr = ? AND aktiv = -1"), {Pnr});
        for (; !r.isEOF(); r.MoveNext()) {
            const QString auf = present(r, "aufnahme") ? r.text(QStringLiteral("aufnahme")) : QStringLiteral("---");
            QString inhalt = present(r, "anm1") ? r.text(QStringLiteral("anm1")) : QStringLiteral("---");
            QString datum = keyDate(text(r, "intpd"));
            Module5::write_to_befuakan(auf, QStringLiteral("Anm.:"), inhalt, QString(), datum, jobnr, zeile, db1);
            ++zeile;
        }
        platform::DoEvents();
    });
    QString konto;
    p(8, [&] {
        const Recordset rs = db1.query(QStringLiteral("SELECT konto FROM konten WHERE stat = ?"), {station});
        if (!rs.isEOF()) konto = present(rs, "konto") ? rs.text(QStringLiteral("konto")) : QStringLiteral("---");
        platform::DoEvents();
    });
    QString konsbez;
    p(9, [&] {
        const Recordset rs = db1.query(QStringLiteral("SELECT bezeichnun, aktiv FROM blutart WHERE blutart = ?"), {trim(bart)});
        if (!rs.isEOF() && rs.field(QStringLiteral("aktiv")).toInt() == -1) konsbez = trimmed(rs, "bezeichnun");
    });
    Opened o;
    p(10, [&] { o = openTemplate(QStringLiteral("kt_arb.rpt")); });
    p(11, [&] {
        const QString group = trim(bgr);
        const bool withKell = group.size() == 10;
        Pairs pairs{{QStringLiteral("BPnr"), Pnr},
                    {QStringLiteral("BAufnahme"), aufnahme},
                    {QStringLiteral("PatName"), name},
                    {QStringLiteral("PatVorname"), vorname},
                    {QStringLiteral("PatGebDat"), gebdat},
                    {QStringLiteral("PatGeschl"), geschlecht},
                    {QStringLiteral("PatStat"), station},
                    {QStringLiteral("PatKonto"), konto},
                    {QStringLiteral("Konsart"), bart},
                    {QStringLiteral("Konsmenge"), Konsanzahl},
                    {QStringLiteral("Konsbez"), konsbez},
                    {QStringLiteral("PatBgr"), withKell ? group.left(9) : bgr},
                    {withKell ? QStringLiteral("Kell") : QString(), withKell ? QStringLiteral("KELL ") + group.mid(9, 1) : QString()},
                    {QStringLiteral("instname"), hemora::gInstName},
                    {QStringLiteral("abteilung"), hemora::gDeptName},
                    {QStringLiteral("compname"), hemora::gWorkstation},
                    {QStringLiteral("jobnr"), jobnr},
                    {QStringLiteral("kisnr"), kisnr},
                    {QStringLiteral("HemoraUser"), hemora::gUserDisplayName}};
        reports::fillFormulas(*o.report, pairs);
    });
    p.release(12, [&](const hemora::Released& r) {
        reports::PrinterSet printer = reports::printerSet(1);
        report_out(r, QStringLiteral("kt_arb.rpt"), 1, 1, printer.name, printer.port, printer.driver, 0, 0, o.report, o.app);
    });
}

}  // namespace HMLOCREP_1
