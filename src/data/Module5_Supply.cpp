// Delivery receipt, supplier orders, reagent batches, findings outbox.
#include "core/Globals.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5_Frame.h"
#include "data/UnitLabel.h"

namespace Module5 {

using namespace frame;
using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
namespace err = hemora::err;

void write_to_konsein(const QString& KNR, const QString& bgr, const QString& ablda, const QString& prod2,
                      const QString& lsnr, const QString& lsfilenr, const QString& prod1, const QString& bart,
                      const QString& bezeichnun, const QString& posnr, const QString& prod6, Database& db1)
{
    Proc p("[Module5] Sub write_to_konsein(KNR As String, bgr As String, ablda As String, prod2 As String, "
           "lsnr As String, lsfilenr As String, prod1 As String, bart As String, bezeichnun As String, "
           "posnr As String, db1 As Database)",
           {{"KNR", KNR}, {"bgr", bgr}, {"ablda", ablda}, {"prod2", prod2}, {"lsnr", lsnr}, {"lsfilenr", lsfilenr},
            {"prod1", prod1}, {"bart", bart}, {"bezeichnun", bezeichnun}, {"posnr", posnr}, {"db1", objParam}});
    p(1, [&] {
        // The line goes in as the delivery file gives it; the receipt stores the unit from it.
        db1.transaction([&] {
            unitlabel::openForDeliveryLine(db1, KNR, bart, bgr, ablda, dmyToYmd(ablda));
            Row(QStringLiteral("konsein"))("INTKnsein", KNR + bart + lsnr + posnr + timeOfDay())("knr", KNR)("bgr", bgr)(
                "abldat", ablda)("abldatum", dmyToYmd(ablda))("prod2", prod2)("lsnr", lsnr)("lsfilenr", lsfilenr)("prod1", prod1)(
                "bart", bart)("bezeichnun", bezeichnun)("posnr", (QStringLiteral("000") + hemora::vb::trim(posnr)).right(3))(
                "prod6", prod6)("wannein", today())("aktiv", -1)("compname", hemora::gWorkstation)
                .insert(db1);
        });
    });
}

void write_to_liefer_eingang(QString& ls_nr, QString& transport_nr, QString& wannein, QString& instnr,
                             QString& tt_filepath, QString& txt_anmerkung, Database& db1)
{
    Proc p("[Module5] Sub write_to_liefer_eingang(ls_nr As String, transport_nr As String, wannein As String, "
           "instnr As String, tt_filepath As String, txt_anmerkung As String)",
           {{"ls_nr", ls_nr}, {"transport_nr", transport_nr}, {"wannein", wannein}, {"instnr", instnr},
            {"tt_filepath", tt_filepath}, {"txt_anmerkung", txt_anmerkung}});
    p(1, [&] {
        auto limit = [](QString& v, int n) {
            if (hemora::vb::trim(v).size() > n) v = hemora::vb::trim(v).left(n);
        };
        limit(ls_nr, 20);
        limit(transport_nr, 20);
        limit(wannein, 18);
        limit(instnr, 10);
        limit(tt_filepath, 80);
        limit(txt_anmerkung, 80);
    });
    p(2, [&] {
        if (!hemora::vb::trim(ls_nr).isEmpty()) return;
        // Twenty capital letters, each of A to Z equally likely.
        for (int i = 0; i < 20; ++i) ls_nr += QChar(u'A' + rndInt(26));
    });
    p(3, [&] {
        for (QString* v : {&transport_nr, &instnr, &tt_filepath, &txt_anmerkung})
            if (hemora::vb::trim(*v).isEmpty()) *v = QStringLiteral(" ");
        if (hemora::vb::trim(wannein).isEmpty()) wannein = stamp();
    });
    p(4, [&] {
        // The receipt's insert is always traced; the switch is given back as it was.
        const int traceBefore = hemora::gIduTrace;
        hemora::gIduTrace = 1;
        try {
            Row(QStringLiteral("LIEFER_EINGANG"))("LIEFERSCHEIN_NR", hemora::vb::trim(ls_nr))("TRANSPORT_NR", hemora::vb::trim(transport_nr))(
                "WANNEIN", hemora::vb::trim(wannein))("INSTNR", hemora::vb::trim(instnr))("TT_FILE", hemora::vb::trim(tt_filepath))(
                "ANMERKUNG", hemora::vb::trim(txt_anmerkung))("WEREIN", userCode())("AKTIV", -1)
                .insert(db1);
        } catch (...) {
            hemora::gIduTrace = traceBefore;
            throw;
        }
        hemora::gIduTrace = traceBefore;
    });
}

void write_to_besterf(const QString& bgr, const QString& rh, const QString& kell, const QString& konsbart,
                      const QString& bartcode, short menge, short dringl, const QString& sollterm, Database& db1)
{
    Proc p("[Module5] Sub write_to_besterf(bgr As String, rh As String, kell As String, konsbart As String, "
           "bartcode As String, menge As Integer, dringl As Integer, sollterm As String)",
           {{"bgr", bgr}, {"rh", rh}, {"kell", kell}, {"konsbart", konsbart}, {"bartcode", bartcode},
            {"menge", static_cast<int>(menge)}, {"dringl", static_cast<int>(dringl)}, {"sollterm", sollterm}});
    p(1, [&] {
        Row(QStringLiteral("BestErf"))("Intberf", bgr + konsbart + today() + timeOfDay())("bgr", bgr)(
            "bart", hemora::vb::trim(konsbart))("rh_form", rh)("kell", kell)("bartcode", hemora::vb::trim(bartcode))("sollterm", sollterm)(
            "menge", static_cast<int>(menge))("dringl", signedText(dringl))("aktiv", -1)
            .insert(db1);
    });
}

void write_to_bestinst(const QString& bart, Database& db1)
{
    Proc p("[Module5] Sub write_to_bestinst(instnr As String, bart As String)", {{"bart", bart}});
    QVariant instnr;
    p(1, [&] {
        auto rs = db1.query(QStringLiteral("SELECT instnr FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
        // A product without its supplier is never stored.
        instnr = rs.field(QStringLiteral("instnr"));
    });
    if (instnr.isNull() || p.left()) return;
    p(2, [&] { Row(QStringLiteral("BestInst"))("InstNr", instnr.toString())("bart", bart).insert(db1); });
}

void write_to_b_header(short bnr, const QString& instnr, const QString& status, short gesendet, Database& db1)
{
    Proc p("[Module5] Sub write_to_b_header(bnr As Integer, instnr As String, status As String, gesendet As Integer)",
           {{"bnr", static_cast<int>(bnr)}, {"instnr", instnr}, {"status", status}, {"gesendet", static_cast<int>(gesendet)}});
    p(1, [&] {
        Row(QStringLiteral("b_header"))("bnr", static_cast<int>(bnr))("instnr", instnr)("status", status)(
            "Werein", userCode())("Wannein", today())("gesendet", static_cast<int>(gesendet))("aktiv", -1)
            .insert(db1);
    });
}

void write_to_b_pos(short bnr, short posnr, const QString& bgr, const QString& bart, const QString& bartcode,
                    const QString& rhform, const QString& kell, short anz, short erhalten, const QString& dringl,
                    const QString& status, Database& db1)
{
    Proc p("[Module5] Sub write_to_b_pos(bnr As Integer, posnr As Integer, bgr As String, bart As String, "
           "bartcode As String, rhform As String, kell As String, anz As Integer, erhalten As Integer, "
           "dringl As String, status As String)",
           {{"bnr", static_cast<int>(bnr)}, {"posnr", static_cast<int>(posnr)}, {"bgr", bgr}, {"bart", bart},
            {"bartcode", bartcode}, {"rhform", rhform}, {"kell", kell}, {"anz", static_cast<int>(anz)},
            {"erhalten", static_cast<int>(erhalten)}, {"dringl", dringl}, {"status", status}});
    p(1, [&] {
        Row(QStringLiteral("b_pos"))("INTBPOS", signedText(bnr) + signedText(posnr) + today())("bnr", static_cast<int>(bnr))(
            "posnr", static_cast<int>(posnr))("bgr", bgr)("blutart", bart)("bartcode", bartcode)("rhform", rhform)(
            "kell", kell)("anz", static_cast<int>(anz))("erhalten", static_cast<int>(erhalten))("dringl", dringl)(
            "status", status)("aktiv", -1)
            .insert(db1);
    });
}

void write_to_konsbest(const QString& bgrukell, const QString& bart, short bestand, const QString& bartcode,
                       Database& db1)
{
    Proc p("[Module5] Sub write_to_konsbest(bgrukell As String, bart As String, bestand As Integer, bartcode As String)",
           {{"bgrukell", bgrukell}, {"bart", bart}, {"bestand", static_cast<int>(bestand)}, {"bartcode", bartcode}});
    p(1, [&] {
        Row(QStringLiteral("konsbest"))(
            "intkbest", bgrukell.left(3) + bart + bartcode + today() + timeOfDay() + signedText(rndInt(10000) + 1))(
            "bgrukell", bgrukell)("bartcode", bartcode)("bart", bart)("bestand", static_cast<int>(bestand))
            .insert(db1);
    });
}

void write_to_edidatei(short nr, const QString& art, const QString& datei, short gesendet, short quit, Database& db1)
{
    Proc p("[Module5] Sub write_to_edidatei(nr As Integer, art As String, datei As String, gesendet As Integer, "
           "quit As Integer)",
           {{"nr", static_cast<int>(nr)}, {"art", art}, {"datei", datei}, {"gesendet", static_cast<int>(gesendet)},
            {"quit", static_cast<int>(quit)}});
    p(1, [&] {
        Row(QStringLiteral("edidatei"))("INTedi", signedText(nr) + today() + timeOfDay())("nr", static_cast<int>(nr))(
            "art", art)("datei", datei)("wannein", stamp())("gesendet", static_cast<int>(gesendet))("quit", static_cast<int>(quit))
            .insert(db1);
    });
}

long produkt_neue_lfdnr(Database& db1)
{
    if (!db1.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Laufende Nummer eines Reagenzes außerhalb einer Transaktion"));
    // SQLite serialises writers with BEGIN IMMEDIATE; a server needs the table locked before the
    // highest number is read, so two workstations never draw the same one.
    hemora::db::lockTables(db1, QStringLiteral("produkt"));
    // The greatest number and the number of rows, as the rule counts them. A row without a number
    // counts as a row and gives none: a server sorts it last, where the last row of the ordered
    // rows would give no number and the count a number already taken.
    const auto rs = db1.query(QStringLiteral("SELECT MAX(lfdnr), COUNT(*) FROM produkt"));
    const long n = rs.rows().front().at(1).toLongLong();
    if (n == 0) return 1;
    const long candidate = rs.rows().front().at(0).toLongLong() + 1;
    return candidate <= n ? n + 1 : candidate;
}

void write_produkt_ein(const QString& hst, const QString& pbez, const QString& chb, const QString& hdat,
                       const QString& adat, const QString& menge, const QString& gruppe, const QString& print4dayly,
                       Database& db1)
{
    Proc p("[Module5] Sub write_produkt_ein(hst As String, pbez As String, chb As String, hdat As String, "
           "adat As String, menge As String, gruppe As String)",
           {{"hst", hst}, {"pbez", pbez}, {"chb", chb}, {"hdat", hdat}, {"adat", adat}, {"menge", menge}, {"gruppe", gruppe}});
    // The running number is read and used in one unit of work.
    p(1, [&] {
        db1.transaction([&] {
            const long next = produkt_neue_lfdnr(db1);
            Row(QStringLiteral("produkt"))("INTprod", signedText(next) + today() + timeOfDay())("Hersteller", hst)(
                "produkt", pbez)("chb", chb)("hdatum", hdat)("adatum", adat)("menge", menge)("pgruppe", gruppe)(
                "print4dayly", print4dayly)("WANNEIN", stamp())("WEREIN", userCode())("LFDNR", static_cast<qlonglong>(next))(
                "abgel", 0)("Verbraucht", 0)("aktiv", -1)
                .insert(db1);
        });
    });
}

void write_to_pat_befund(const QString& kisnr, const QString& patbgr, const QString& station, long konto,
                         const QString& Pnr, const QString& aufnahme, const QString& name, const QString& prename,
                         const QString& vorname, const QString& gebdat, const QString& geschlecht, const QString& bart,
                         const QString& konsbgr, const QString& KNR, const QString& status, const QString& abldat,
                         const QString& befund, Database& db1)
{
    Proc p("[Module5] Sub write_to_pat_befund(kisnr As String, patbgr As String, station As String,konto As Integer, "
           "Pnr As String, aufnahme As String,name As String, prename As String, vorname As String,gebdat As String, "
           "geschlecht As String, bart As String,konsbgr As String, KNR As String, status As String,abldat As String, "
           "befund As String, db1 As Database)");
    QString licnr(""), titel(""), eindatum(""), klasse("");
    bool patient = false;
    p(2, [&] {
        auto rs = db1.query(QStringLiteral("SELECT dvnr1, intpst FROM patstamm WHERE pnr = ? AND aktiv = -1"), {hemora::vb::trim(Pnr)});
        if (rs.isEOF()) return;
        patient = true;
        if (!rs.isNull(QStringLiteral("dvnr1"))) licnr = hemora::vb::trim(rs.text(QStringLiteral("dvnr1")));
        titel = services().GET_TITEL(rs.text(QStringLiteral("intpst")), db1);
    });
    if (!patient) return;
    bool admission = false;
    p(3, [&] {
        auto rs = db1.query(QStringLiteral("SELECT Klasse, INTNUMMER, eindatum FROM patdat WHERE pnr = ? AND aufnahme = ? "
                                           "AND aktiv = -1"),
                            {hemora::vb::trim(Pnr), hemora::vb::trim(aufnahme)});
        if (rs.isEOF()) return;
        admission = true;
        if (!rs.isNull(QStringLiteral("Klasse"))) klasse = rs.text(QStringLiteral("Klasse"));
        if (!rs.isNull(QStringLiteral("INTNUMMER")) && hemora::vb::trim(licnr).isEmpty())
            licnr = hemora::vb::trim(rs.text(QStringLiteral("INTNUMMER")));
        if (!rs.isNull(QStringLiteral("eindatum"))) eindatum = rs.text(QStringLiteral("eindatum"));
    });
    if (!admission) return;
    p(5, [&] {
        Row(QStringLiteral("pat_befund"))("INTPABEFUND", hemora::vb::trim(Pnr) + hemora::vb::trim(aufnahme) + hemora::vb::trim(bart) + hemora::vb::trim(KNR) +
                                                             today() + timeOfDay() + QString::number(rndInt(1000)))(
            "pnr", Pnr)("Aufnahme", aufnahme)("kisnr", kisnr)("licnr", licnr)("bart", bart)("patbgr", patbgr)(
            "konsbgr", konsbgr)("knr", KNR)("status", status)("titel", titel)("prename", prename)("name", name)(
            "vorname", vorname)("abldat", abldat)("geschlecht", geschlecht)("gebdat", gebdat)("befund", befund)(
            "befunddatum", today())("eindatum", eindatum)("klasse", klasse)("station", hemora::vb::trim(station))(
            "konto", QString::number(konto).left(6))("auftragnr", QString(""))("lfdauftragnr", QString(""))(
            "versandstatus", 0)("wannein", stamp())("aktiv", -1)
            .insert(db1);
    });
}

}  // namespace Module5
