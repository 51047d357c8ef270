// Write_spec_for_hemora: reaction detail rows of serological tests with their services, lab
// values of an admission, storing received units and the lines of outgoing delivery notes.
#include "core/CDBTblBkutban1.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_extratests.h"
#include "core/TableLock.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"
#include "data/Requests.h"
#include "data/UnitExpiry.h"
#include "platform/Platform.h"

#include <QSet>
#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <cmath>

namespace Write_spec_for_hemora {

using namespace Module9::frame;
using hemora::KonsStat;
using hemora::objParam;
using hemora::Proc;
namespace kons = hemora::kons;

namespace {

bool blank(const QString& s) { return hemora::vb::trim(s).isEmpty(); }

void book(const QString& Pnr, const QString& aufnahme, const QString& kurzbez, long anzahl, Database& db1)
{
    if (Module5::services().Write_Leistung) Module5::services().Write_Leistung(Pnr, aufnahme, kurzbez, anzahl, db1);
}

void rohdata(QString key, const QString& Pnr, const QString& aufnahme, const QString& bereich, const QString& bestimmung,
             const QString& gruppe, const QString& art, const QString& ergebnis, Database& db1)
{
    Module5::write_to_rohdata(key, Pnr, aufnahme, bereich, bestimmung, gruppe, art, ergebnis, db1);
}

// today() + timeOfDay() of one reading of the clock.
QString dateTime() { return hemora::clock::stampText(); }

}  // namespace

// ---- reaction detail rows

void write_detail(const QString& Pnr, const QString& aufnahme, const QString& bereich, const QString& test,
                  const QString& Bestimmung, short anzahl, const hemora::ReactionRowReader& Detail, Database& db1)
{
    Proc p("[Write_spec_for_hemora] Sub write_detail(Pnr As String, aufnahme As String, bereich As String, "
           "test As String, Bestimmung As String, anzahl As Integer, Detail As vlxBgrDetail, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bereich", bereich}, {"test", test}, {"Bestimmung", Bestimmung},
            {"anzahl", static_cast<int>(anzahl)}, {"Detail", objParam}, {"db1", objParam}});
    bool rh = false;
    int rhCount = 0;
    const QString testT = hemora::vb::trim(test);
    for (int pos = 0; pos <= anzahl; ++pos) {
        if (p.left()) return;
        p(1, [&] {
            const QString reading = Detail.cellValue(pos);
            if (blank(reading)) return;
            // The Rhesus result control counts every reading, in use or not.
            if (Detail.controlName() == QLatin1String("vlxKT_RhErg")) rh = true;
            if (!Detail.isCellOpen(pos)) return;
            const QString label = Detail.cellLabel(pos);
            if (testT == QLatin1String("Rh-Formel") ||
                (testT == QLatin1String("Rhesus") && (label == QLatin1String("Du") || label == QLatin1String("CDE")))) {
                rh = true;
                ++rhCount;
            }
            rohdata(Pnr + aufnahme + test + Bestimmung + label + QString::number(pos) + dateTime(), Pnr, aufnahme, bereich,
                    Bestimmung, Detail.groupText(), label, reading, db1);
        });
    }
    p(2, [&] {
        if (rhCount > 0) book(Pnr, aufnahme, QStringLiteral("AGNWP"), rhCount, db1);
        if (!rh || test != QLatin1String("Rhesus")) return;
        if (!blank(hemora::settings::text("LEISTUNG_RH_ID")) && Bestimmung == QLatin1String("ID"))
            book(Pnr, aufnahme, hemora::settings::text("LEISTUNG_RH_ID"), 1, db1);
        if (!blank(hemora::settings::text("LEISTUNG_RH_ROE")) && Bestimmung == QLatin1String("ROE"))
            book(Pnr, aufnahme, hemora::settings::text("LEISTUNG_RH_ROE"), 1, db1);
    });
    const QString result = Detail.resultText();
    if (blank(result) || p.left()) return;
    p(3, [&] {
        QString key = Pnr + aufnahme + test + bereich + QLatin1Char(' ') + Bestimmung + QStringLiteral("ERGEBNIS") + dateTime() +
                      QString::number(rnd() * 10000.0, 'g', 7);
        rohdata(key.left(59), Pnr, aufnahme, bereich, Bestimmung, Detail.groupText(), QStringLiteral("ERGEBNIS"), result, db1);
    });
    p(4, [&] {
        const auto bookIf = [&](const char* key, bool cond) {
            if (cond && !blank(hemora::settings::text(key))) book(Pnr, aufnahme, hemora::settings::text(key), 1, db1);
        };
        bookIf("LEISTUNG_RHFORMEL_TYP", test == QLatin1String("Rh-Formel"));
        bookIf("LEISTUNG_SGP_ID", test == QLatin1String("Serum-GP") && Bestimmung == QLatin1String("ID"));
        bookIf("LEISTUNG_SGP_ROE", test == QLatin1String("Serum-GP") && Bestimmung == QLatin1String("ROE"));
        bookIf("LEISTUNG_BGR_ID", test == QLatin1String("Blutgruppe") && Bestimmung == QLatin1String("ID"));
        bookIf("LEISTUNG_BGR_ROE", test == QLatin1String("Blutgruppe") && Bestimmung == QLatin1String("ROE"));
    });
}

void write_detail_KT_COOMBS(const QString& Pnr, const QString& aufnahme, const QString& test, const QString& Endergebnis,
                            const CoombsFields& frmCoomb, Database& db1)
{
    Proc p("[Write_spec_for_hemora] Sub write_detail_KT_COOMBS(Pnr As String, aufnahme As String, test As String, "
           "Endergebnis As String, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"test", test}, {"Endergebnis", Endergebnis}, {"db1", objParam}});
    const QString sp(" ");
    const auto row = [&](const QString& area, const QString& bestimmung, const QString& art, const QString& pos,
                         const QString& ergebnis) {
        rohdata(Pnr + aufnahme + area + bestimmung + art + pos + dateTime(), Pnr, aufnahme, area, bestimmung, sp, art,
                ergebnis, db1);
    };
    const auto finalRow = [&] {
        rohdata(Pnr + aufnahme + test + QStringLiteral("IDERGEBNIS") + dateTime(), Pnr, aufnahme, test, QStringLiteral("ID"),
                sp, QStringLiteral("ERGEBNIS"), Endergebnis, db1);
    };
    p(1, [&] {
        for (int i = 0; i < hemora::gExtraTestCount && i < 11; ++i) {
            if (hemora::vb::rtrim(hemora::gExtraTestBereichRohdata[i]) != hemora::vb::rtrim(test)) continue;
            if (hemora::gExtraTestModus[i] != QLatin1String("DCT")) return;
            const QString area = hemora::gExtraTestBereichRohdata[i];
            bool written = false;
            if (!blank(frmCoomb.T_Erg.value(0))) row(area, hemora::gExtraTestD1Bez[i], sp, QStringLiteral("0"), frmCoomb.T_Erg.value(0)), written = true;
            if (!blank(frmCoomb.T_Erg.value(1))) row(area, hemora::gExtraTestD2Bez[i], sp, QStringLiteral("0"), frmCoomb.T_Erg.value(1)), written = true;
            if (written && !blank(hemora::gExtraTestBezLeistung[i])) book(Pnr, aufnahme, hemora::gExtraTestBezLeistung[i], 1, db1);
            return;
        }
    });
    p(2, [&] {
        if (test == QLatin1String("ICTSGP")) {
            if (!frmCoomb.vlxICTSGP) return;
            for (int pos = 0; pos <= 3; ++pos) {
                const QString reading = frmCoomb.vlxICTSGP->cellValue(pos);
                if (blank(reading)) continue;
                book(Pnr, aufnahme, QStringLiteral("ICT"), 1, db1);
                row(QStringLiteral("ICTSGP"), QStringLiteral("ID"), frmCoomb.vlxICTSGP->cellLabel(pos), QString::number(pos), reading);
            }
        } else if (test == QLatin1String("MCMBS")) {
            write_mcmbs(QStringLiteral("ID"), QStringLiteral("MDCT"), 4, Pnr, aufnahme, test, frmCoomb, db1);
            write_mcmbs(QStringLiteral("ROE"), QStringLiteral("MDCT"), 4, Pnr, aufnahme, test, frmCoomb, db1);
        } else if (test == QLatin1String("DCMBS")) {
            if (!blank(frmCoomb.T_Erg.value(0))) row(QStringLiteral("DCMBS"), QStringLiteral("ID1"), sp, QStringLiteral("0"), frmCoomb.T_Erg.value(0));
            if (!blank(frmCoomb.T_Erg.value(1))) row(QStringLiteral("DCMBS"), QStringLiteral("ID2"), sp, QStringLiteral("0"), frmCoomb.T_Erg.value(1));
        } else if (test == QLatin1String("IGGSUB")) {
            static const char* arts[] = {"IGG1 1", "IGG1 100", "IGG3 1", "IGG3 100", "CTRL", "ANTIIGG 10"};
            book(Pnr, aufnahme, QStringLiteral("NAV"), 1, db1);
            for (int pos = 6; pos <= 11; ++pos)
                row(QStringLiteral("IGGSUB"), QStringLiteral("ID"), QString::fromLatin1(arts[pos - 6]), QString::number(pos),
                    frmCoomb.T_ID.value(pos));
        } else if (test == QLatin1String("DU_SUCH")) {
            static const char* dweak[] = {"ROE", "MonoKL", "DHuman", "DCT", "Totem", "DW KO"};        // 12..17
            static const char* other[] = {"PCTL CTL", "PCTL TOT", "PCTL IGG", "PAT CTL", "PAT TOT", "PAT IGG"};
            const bool isDweak = hemora::settings::text("DU_SUCHE") == QLatin1String("Dweak");
            book(Pnr, aufnahme, QStringLiteral("NAV"), 1, db1);
            for (int pos = 17; pos >= 12; --pos)
                row(QStringLiteral("DU_SUCH"), QStringLiteral("ID"), QString::fromLatin1((isDweak ? dweak : other)[pos - 12]),
                    QString::number(pos), frmCoomb.T_ID.value(pos));
            if (!blank(frmCoomb.T_ID.value(12))) finalRow();
        } else if (test == QLatin1String("DU_BEST")) {
            book(Pnr, aufnahme, QStringLiteral("NAV"), 1, db1);
            for (int pos = 18; pos <= 23; ++pos)
                row(QStringLiteral("DU_BEST"), QStringLiteral("ID"), QStringLiteral("D") + QString::number(pos - 17),
                    QString::number(pos), frmCoomb.T_ID.value(pos));
            if (!blank(frmCoomb.T_ID.value(23))) finalRow();
        }
    });
}

void write_mcmbs(const QString& Bestimmung, const QString& kurzbez, short anzahl, const QString& Pnr,
                 const QString& Aufnahme, const QString& test, const CoombsFields& frmCoomb, Database& db1)
{
    Proc p("[Write_spec_for_hemora] Sub write_mcmbs(Bestimmung As String, kurzbez As String, anzahl As Integer, "
           "Pnr As String, Aufnahme As String, test As String, db1 As Database)",
           {{"Bestimmung", Bestimmung}, {"kurzbez", kurzbez}, {"anzahl", static_cast<int>(anzahl)}, {"Pnr", Pnr},
            {"Aufnahme", Aufnahme}, {"test", test}, {"db1", objParam}});
    int counted = 0;
    p(1, [&] {
        const QStringList& fields = Bestimmung == QLatin1String("ID") ? frmCoomb.T_ID : frmCoomb.T_ROE;
        for (int pos = 0; pos <= anzahl; ++pos) {
            const QString v = fields.value(pos);
            if (blank(v)) continue;
            ++counted;
            const QString caption = frmCoomb.L_MonoC.value(pos);
            rohdata(Pnr + Aufnahme + test + Bestimmung + caption + QString::number(pos) + dateTime(), Pnr, Aufnahme, test,
                    Bestimmung, QStringLiteral(" "), caption, v, db1);
        }
    });
    p(2, [&] {
        if (counted > 0) book(Pnr, Aufnahme, kurzbez, counted, db1);
    });
}

// ---- lab values

void write_to_RB_Daten(const QString& Pnr, const QString& AUFNAHME, const QString& Analyse, const QString& Wert,
                       Database& db1)
{
    Proc p("[Write_spec_for_hemora] Sub write_to_RB_Daten(Pnr As String, AUFNAHME As String, Analyse As String, "
           "Wert As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"Analyse", Analyse}, {"Wert", Wert}, {"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("INSERT INTO rb_daten (Parameter, Wert, Werein, Wannein, Aktiv, Pnr, Aufnahme) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {fit(QStringLiteral("rb_daten"), QStringLiteral("Parameter"), txt(hemora::vb::trim(Analyse))),
              fit(QStringLiteral("rb_daten"), QStringLiteral("Wert"), txt(hemora::vb::trim(Wert))), userCode(), stamp(), -1,
              txt(hemora::vb::trim(Pnr)), txt(hemora::vb::trim(AUFNAHME))});
    });
}

// ---- received units

QString KonsEinRow::cell(const QString& caption) const
{
    for (int i = 0; i < captions.size(); ++i)
        if (captions[i].compare(caption, Qt::CaseInsensitive) == 0) return cells.value(i);
    return QString("");
}

namespace {

// A unit bound to its donor: her eight-digit patient number on the line.
bool isAutologous(const QString& eblutpnr) { return hemora::vb::trim(eblutpnr).length() == 8; }

// What a receipt already knows of a unit under its unit of work: its key locked with the
// receipt's others, and whether the stock held it then or the receipt stored it since.
struct KnownUnit {
    bool inStock = false;
};

ReceivedUnit storeUnit(const unitlabel::Reading& reading, const QString& sort, const QString& eblutpnr, const QString& hersteller,
                       const QString& ls_wannein, const QString& ls_nr, const QString& sBartTyp, short iSuchlaenge, short iLfdNr,
                       const QString& sBartcode, const QString& sTTKontrolle, const QString& sSAPMATNR, const KnownUnit* known,
                       const CDBTblBkutban1::Columns& optional, Database& db1)
{
    // What the stock takes of the unit comes from its reading alone.
    const QString sbgr = hemora::vb::trim(reading.group()), sbart = reading.bart.text, sabldat = reading.expiry.text, sknr = reading.knr.text;
    Proc p("[Module5] Sub f_write_to_kons(sbgr As String, sbart As String, sabldat As String, sknr As String, "
           "sort As String, eblutpnr As String, hersteller As String, ls_wannein As String, ls_nr As String, "
           "db1 As Database)",
           {{"sbgr", sbgr}, {"sbart", sbart}, {"sabldat", sabldat}, {"sknr", sknr}, {"sort", sort},
            {"eblutpnr", eblutpnr}, {"hersteller", hersteller}, {"ls_wannein", ls_wannein}, {"ls_nr", ls_nr},
            {"db1", objParam}});
    ReceivedUnit done;
    const bool noNumber =
        (sBartTyp == QLatin1String("APO") || sBartTyp == QLatin1String("KNO")) && iSuchlaenge == 0;
    if (!((!blank(sbgr) || noNumber) && !blank(sbart) && hemora::vb::trim(sabldat).length() == 10)) return done;

    // Units without numbers of their own share a unit number: the running number keeps their
    // row ids apart, for both types.
    const QString key = hemora::vb::trim(sbart) % hemora::vb::trim(sknr) % dateTime() % (noNumber ? QString::number(iLfdNr) : QString());
    const bool autologous = isAutologous(eblutpnr);

    // Stored in the receipt's unit of work and said after it: nothing here waits on a person.
    p(2, [&] {
        if (!db1.inTransaction())
            throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Konserveneingang außerhalb seiner Transaktion"));
        done = {};
        QString stat(""), pnr(""), aufnahme("");
        short anf = 0;
        // One unit once: receipts of the same unit queue on its key, nothing else waits.
        if (!known) hemora::db::lockKey(db1, QStringLiteral("blutban1"), {hemora::vb::trim(sknr), hemora::vb::trim(sbart)});
        if (!noNumber) {
            done.duplicate = known ? known->inStock : Module8::unitHeld(db1, QStringLiteral("blutban1"), sknr, sbart);
            if (done.duplicate) return;
        }
        if (autologous) {
            // Under lock: the admission whose request the unit would serve, its count written below.
            const Recordset rs = db1.query(QStringLiteral("SELECT AUFNAHME, K_rest FROM patkr_a WHERE pnr = ? AND bart = ? "
                                                          "AND k_rest > 0 AND aktiv = -1") +
                                               db1.forUpdate(),
                                           {eblutpnr, txt(sbart)});
            if (!rs.isEOF()) {
                aufnahme = rs.text(QStringLiteral("AUFNAHME"));
                anf = 1;
            }
        }
        // The stock row's values as the label gate grants them.
        const unitlabel::StockColumns columns = unitlabel::openFor(db1, reading);
        hemora::expirygate::openForReceipt(db1, reading);
        CBlutban1 r;
        // Stored free as its label says: a donor's binding is written only under the gate's permit.
        r.BGR = sbgr, r.Pnr = pnr, r.KELL = columns.kell, r.rh = columns.rh, r.INTB1OLD = key, r.bart = sbart, r.ABLDATUM = columns.abldatum;
        r.abldat = columns.abldat, r.KNR = sknr, r.STANDORT = txt(sort), r.WEREIN = hemora::gUserCode;
        r.stat = stat;
        r.instnr = txt(hersteller), r.LIEFERSCHEIN_NR = txt(ls_nr), r.WANNEIN_LS = txt(ls_wannein);
        r.bartcode = txt(sBartcode), r.TTKontrolle = sTTKontrolle, r.SAPMATNR = txt(sSAPMATNR), r.AUFNAHME = QString("");
        r.lfdnr = QString::number(iLfdNr);
        CDBTblBkutban1 gateway;
        // A receipt leaves its units without a pending print mark; a donor's unit loses it at the
        // receipt's end, after her request and the gate changed its row.
        gateway.Insert(r, db1, known && !autologous, optional);
        // The failure keeps its number and kind: a busy or conflicting insert retries the unit. The
        // identity index refusing it names the unit, not the engine.
        if (gateway.IsError() && gateway.ErrorNumber() == hemora::err::DuplicateKey)
            throw hemora::HemoraError(hemora::err::DuplicateKey,
                                      QStringLiteral("Konserve\nBlutart = ") + hemora::vb::trim(sbart) + QStringLiteral("\nKonservennummer: ") +
                                          hemora::vb::trim(sknr) + QStringLiteral("\nBereits vorhanden"),
                                      gateway.Error().sqlState(), gateway.Error().where());
        // The context of a failure, built only for one.
        if (gateway.IsError()) gateway.RaiseError(QStringLiteral("Konserve ") % hemora::vb::trim(sknr) % QStringLiteral(" nicht gespeichert: "));
        done.key = key;
        if (!autologous) return;
        std::optional<unitgate::Permit> permit;
        const auto donorGate = [&](const QString& admission) {
            return unitgate::decide(db1, {sknr, sbart, eblutpnr, admission, unitgate::Road::Autologous});
        };
        unitgate::Decision gate = donorGate(aufnahme);
        QString said;
        if (!gate && gate.cause == unitgate::Cause::Status && anf == 1) {
            // Not to her request (her group not readable): perhaps held for her, bound to none.
            said = gate.text;
            anf = 0;
            aufnahme.clear();
            gate = donorGate(aufnahme);
        }
        if (!gate) {
            done.refusal = gate.text;
            if (gate.cause == unitgate::Cause::Group) {
                // Her stored group says another bag: stored nowhere, the line stays open.
                done.key.clear();
                exec(db1, QStringLiteral("DELETE FROM blutban1 WHERE INTB1OLD = ? AND knr = ? AND bart = ? AND aktiv = -1"),
                     {key, txt(sknr), txt(sbart)});
            }
            // Otherwise it stays in free stock as its label says (no autologous product).
            return;
        }
        permit = std::move(gate.permit);
        if (!said.isEmpty()) done.refusal = said;
        else if (!gate.text.isEmpty()) done.refusal = gate.text;
        if (anf == 1) {
            QString station(""), ext(""), a = aufnahme;
            Module7::get_station(eblutpnr, a, station, db1);
            Module7::get_station_extern(station, ext, db1);
            stat = kons::text(hemora::vb::trim(ext).isEmpty() ? KonsStat::BER : KonsStat::BEE);
        } else {
            stat = kons::text(KonsStat::RES);
        }
        exec(db1, QStringLiteral("UPDATE blutban1 SET Pnr = ? WHERE INTB1OLD = ? AND knr = ? AND bart = ? AND aktiv = -1"),
             {eblutpnr, key, txt(sknr), txt(sbart)});
        DB_UPDATE::Update_Blutban1_STAT_AUFNAHME(stat, aufnahme, sknr, sbart, db1, &*permit);
        if (anf == 1) Module5::write_to_konsbew(eblutpnr, aufnahme, sknr, sbart, 0, QStringLiteral("AUTOKONS"), 0, db1);
        if (!exists(db1, QStringLiteral("SELECT 1 FROM eigblut WHERE knr = ? AND bart = ? AND aktiv = -1"), {txt(sknr), txt(sbart)}))
            Module5::write_to_eigblut(eblutpnr, sbart, sknr, anf, aufnahme, db1);
        else if (anf == 1)
            exec(db1, QStringLiteral("UPDATE eigblut SET bart = ?, AUFNAHME = ? WHERE knr = ? AND bart = ? AND aktiv = -1"),
                 {txt(sbart), aufnahme, txt(sknr), txt(sbart)});
        else
            exec(db1, QStringLiteral("UPDATE eigblut SET bart = ? WHERE knr = ? AND bart = ? AND aktiv = -1"),
                 {txt(sbart), txt(sknr), txt(sbart)});
        if (anf == 1) {
            Module5::write_to_konszu_all(eblutpnr, aufnahme, sbart, sknr, sbart, db1, &*permit);
            // The request read above alone, as it stands: the donor's other admissions keep their counts.
            requests::count(db1, requests::served(db1, sknr, sbart, eblutpnr, aufnahme), requests::Change::Served);
        }
        done.anf = anf;
        done.aufnahme = aufnahme;
    });
    return done;
}

}  // namespace

ReceivedUnit f_write_to_kons(const unitlabel::Reading& reading, const QString& sort, const QString& eblutpnr, const QString& hersteller,
                             const QString& ls_wannein, const QString& ls_nr, const QString& sBartTyp, short iSuchlaenge,
                             short iLfdNr, const QString& sBartcode, const QString& sTTKontrolle, const QString& sSAPMATNR,
                             Database& db1)
{
    return storeUnit(reading, sort, eblutpnr, hersteller, ls_wannein, ls_nr, sBartTyp, iSuchlaenge, iLfdNr, sBartcode, sTTKontrolle,
                     sSAPMATNR, nullptr, CDBTblBkutban1::columnsNow(), db1);
}

namespace {

// One row of the list as read, with its SAP goods receipt planned before the unit of work.
struct ListedUnit {
    std::optional<unitlabel::Reading> reading;
    QString sbgr, sbart, sabldat, sknr, sort, pnr, hersteller, typ, bartcode, anm, sap;
    short such = 0, lfd = 0;
    bool noNumber = false;
    bool planned = false;
    Module9::ReceiptBooking booking;
    ReceivedUnit done;
};

// The receipt's settings, read once for all its lines.
struct ListSettings {
    // The stock's optional columns (barcode, SAP material number): a line's values and its row's columns.
    CDBTblBkutban1::Columns stock = CDBTblBkutban1::columnsNow();
    bool remark = hemora::settings::integer("KONSANM4KONSEIN") == 1;
};

// Where a list's captions stand, found as KonsEinRow::cell finds them: the rows of one list share
// their captions, so they are looked up once a list, not seven times a row.
struct ListColumns {
    enum Column { Standort, Pnr, Hersteller, BartTyp, Suchlaenge, Barcode, Remark, Sap, Count };
    QStringList captions;
    std::array<qsizetype, Count> at{};
    bool known = false;

    const ListColumns& of(const KonsEinRow& row)
    {
        if (known && captions == row.captions) return *this;
        static const char* const names[Count] = {"Standort", "Pnr", "Hersteller", "BartTyp", "Suchlänge", "BARTCODE", "KONSANM", "SAPMATNR"};
        captions = row.captions;
        for (int c = 0; c < Count; ++c) {
            const QString name = QString::fromUtf8(names[c]);
            at[static_cast<size_t>(c)] = -1;
            for (qsizetype i = 0; i < captions.size(); ++i)
                if (captions[i].compare(name, Qt::CaseInsensitive) == 0) {
                    at[static_cast<size_t>(c)] = i;
                    break;
                }
        }
        known = true;
        return *this;
    }
    QString cell(const KonsEinRow& row, Column c) const
    {
        const qsizetype i = at[static_cast<size_t>(c)];
        return i < 0 ? QString("") : row.cells.value(i);
    }
};

// The search length as a number, rounded; 0 when the cell holds none. A few plain digits, as
// nearly every line has them, need no conversion through a double.
short searchLength(const QString& cell)
{
    const QString t = cell.trimmed();
    if (!t.isEmpty() && t.size() <= 4 && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        short n = 0;
        for (const QChar c : t) n = static_cast<short>(n * 10 + (c.unicode() - u'0'));
        return n;
    }
    bool ok = false;
    const double len = t.toDouble(&ok);
    return ok ? static_cast<short>(std::nearbyint(len)) : 0;
}

ListedUnit listed(const KonsEinRow& row, const ListSettings& set, ListColumns& columns)
{
    const ListColumns& col = columns.of(row);
    const auto cell = [&](ListColumns::Column c) { return col.cell(row, c); };
    ListedUnit u;
    // Number, product, group and expiry as the unit's reading has them, never a grid's cells.
    u.reading = row.reading;
    if (u.reading) {
        u.sbgr = hemora::vb::trim(u.reading->group()), u.sbart = u.reading->bart.text;
        u.sabldat = u.reading->expiry.text, u.sknr = u.reading->knr.text;
    }
    u.sort = hemora::vb::trim(cell(ListColumns::Standort)), u.pnr = hemora::vb::trim(cell(ListColumns::Pnr));
    u.hersteller = hemora::vb::trim(cell(ListColumns::Hersteller)), u.typ = hemora::vb::trim(cell(ListColumns::BartTyp));
    u.such = searchLength(cell(ListColumns::Suchlaenge));
    u.bartcode = set.stock.barcode ? hemora::vb::trim(cell(ListColumns::Barcode)) : QString("");
    u.anm = set.remark ? hemora::vb::rtrim(cell(ListColumns::Remark)) : QString("");
    u.sap = set.stock.sap ? hemora::vb::rtrim(cell(ListColumns::Sap)) : QString("");
    u.noNumber = (u.typ == QLatin1String("APO") || u.typ == QLatin1String("KNO")) && u.such == 0;
    return u;
}

// The guard of f_write_to_kons: a row failing it is never stored.
bool storable(const ListedUnit& u)
{
    return (!blank(u.sbgr) || u.noNumber) && !blank(u.sbart) && hemora::vb::trim(u.sabldat).length() == 10;
}

// A unit's SAP bookings changed between the question and the receipt's lock: the receipt is undone.
struct BookingsChanged {
    QString knr, bart;
};

}  // namespace

bool sel_kons_to_write(const QString& ls_wannein, const QString& ls_nr, short& Kons_vorhanden,
                       const QString& sTTKontrolle, const std::vector<KonsEinRow>& grdGrid1, Database& db1,
                       ReceiptOutcome* outcome, const std::function<void()>& alsoStore)
{
    Proc p("[Module10] Sub sel_kons_to_write(ls_wannein As String, ls_nr As String, Kons_vorhanden As Integer, "
           "db1 As Database)",
           {{"ls_wannein", ls_wannein}, {"ls_nr", ls_nr}, {"Kons_vorhanden", static_cast<int>(Kons_vorhanden)},
            {"db1", objParam}});
    Kons_vorhanden = 0;
    // Questions come before the unit of work and what it did is said after it: inside one, both
    // would stand under its locks.
    if (db1.inTransaction()) {
        p(1, [&] { throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Konserveneingang in offener Transaktion")); });
        return false;
    }
    std::vector<ListedUnit> units;
    units.reserve(grdGrid1.size());
    short lfd = 0;
    const ListSettings set;
    ListColumns columns;
    for (const KonsEinRow& row : grdGrid1) {
        units.push_back(listed(row, set, columns));
        if (units.back().noNumber) ++lfd;
        units.back().lfd = lfd;
    }
    if (!units.empty()) Kons_vorhanden = 1;
    const auto& svc = Module9::statusServices();
    const bool lindgau = hemora::settings::integer("BEFUND_LINDGAU") == 1 && svc.SAPMATBuchung4KonsEingang;

    // The goods receipt of each unit that may be stored, its question answered now. A unit the
    // stock already holds books nothing.
    p(1, [&] {
        if (!lindgau) return;
        for (ListedUnit& u : units) {
            if (!storable(u)) continue;
            if (!u.noNumber && Module8::unitHeld(db1, QStringLiteral("blutban1"), u.sknr, u.sbart)) continue;
            u.booking = svc.SAPMATBuchung4KonsEingang(u.sbart, u.sknr, ls_wannein, ls_nr, u.hersteller, u.sabldat, u.sbgr, u.typ,
                                                      u.bartcode, db1);
            u.planned = true;
        }
    });
    if (p.left()) return false;

    std::optional<BookingsChanged> changed;
    bool committed = false;
    p(2, [&] {
        try {
            atomically(db1, [&] {
                // A rerun starts again from the list as it was.
                if (outcome) *outcome = {};
                const hemora::db::KeepStatements keep(db1);
                QStringList storedKeys;
                // Every unit's key at once, then which of them the stock holds, under those locks;
                // a unit the receipt stored before counts as in stock from then on.
                std::vector<KnownUnit> known(units.size());
                QSet<std::pair<QString, QString>> storedHere;
                {
                    std::vector<QVariantList> keys;
                    std::vector<size_t> numbered;
                    for (size_t i = 0; i < units.size(); ++i) {
                        if (!units[i].reading || !storable(units[i])) continue;
                        keys.push_back({hemora::vb::trim(units[i].sknr), hemora::vb::trim(units[i].sbart)});
                        if (!units[i].noNumber) numbered.push_back(i);
                    }
                    hemora::db::lockKeys(db1, QStringLiteral("blutban1"), keys);
                    // The same comparison as one unit's read: the stock's identity of its number.
                    std::vector<std::pair<QString, QString>> asked;
                    for (const size_t i : numbered) asked.emplace_back(units[i].sknr, units[i].sbart);
                    const std::vector<bool> held = Module8::unitsHeld(db1, QStringLiteral("blutban1"), asked);
                    for (size_t j = 0; j < numbered.size(); ++j) known[numbered[j]].inStock = held[j];
                }
                for (size_t i = 0; i < units.size(); ++i) {
                    ListedUnit& u = units[i];
                    // Stored with its number and product trimmed: a later line asking for exactly these finds it.
                    if (storedHere.contains({Module8::unitIdentity(txt(u.sknr)), txt(u.sbart)})) known[i].inStock = true;
                    u.done = u.reading ? storeUnit(*u.reading, u.sort, u.pnr, u.hersteller, ls_wannein, ls_nr, u.typ, u.such, u.lfd,
                                                   u.bartcode, sTTKontrolle, u.sap, &known[i], set.stock, db1)
                                       : ReceivedUnit{};
                    const bool stored = !u.done.key.isEmpty();
                    if (stored) storedHere.insert({Module8::unitIdentity(hemora::vb::trim(u.sknr)), hemora::vb::trim(u.sbart)});
                    // Under the unit's key lock: the bookings its question rested on still stand.
                    if (stored && lindgau && (!u.planned || u.booking.restedNow(db1) != u.booking.rested))
                        throw BookingsChanged{u.sknr, u.sbart};
                    if (stored && isAutologous(u.pnr)) storedKeys << u.done.key;
                    if (stored && !blank(u.anm))
                        Module5::write_to_kons_anmerkung(u.anm, hemora::vb::rtrim(u.sbart) + hemora::vb::rtrim(u.sknr) + dateTime(), db1);
                    if (!outcome) continue;
                    if (stored) {
                        outcome->kept.emplace_back(u.sknr, u.sbart);
                        ++outcome->stored;
                    } else if (u.done.duplicate) {
                        outcome->kept.emplace_back(u.sknr, u.sbart);  // "Bereits vorhanden": the bag is in stock
                    } else if (!u.done.refusal.isEmpty()) {
                        outcome->notStored << QStringLiteral("Konserve ") + u.sknr + QLatin1Char(' ') + u.sbart +
                                                  QStringLiteral(": ") +
                                                  u.done.refusal.section(QLatin1Char('\n'), 0, 0);
                    } else {
                        outcome->notStored << QStringLiteral("Konserve ") + u.sknr + QLatin1Char(' ') + u.sbart +
                                                  QStringLiteral(": Blutgruppe, Blutart oder Ablaufdatum fehlt");
                    }
                }
                // The bookings after every stock row: their number tables come last in the lock order.
                for (const ListedUnit& u : units)
                    if (!u.done.key.isEmpty() && u.booking.write) u.booking.write(db1);
                // Only this receipt's units leave the pending print marks: units waiting for the
                // next crossmatch work sheet stay on it. The others were stored without one.
                execForKeys(db1, QStringLiteral("UPDATE blutban1 SET Druck = -1 WHERE Druck = 0 AND aktiv = -1 AND INTB1OLD IN "),
                            storedKeys);
                if (alsoStore) alsoStore();
            });
            committed = true;
        } catch (const BookingsChanged& c) {
            changed = c;
        }
    });
    if (changed) {
        p(3, [&] {
            platform::MsgBox(QStringLiteral("Die SAP-Buchungen der Konserve ") + changed->knr + QLatin1Char(' ') + changed->bart +
                                 QStringLiteral(" wurden inzwischen geändert; bitte erneut speichern."),
                             platform::vbOKOnly | platform::vbExclamation);
        });
        return false;
    }
    if (!committed) return false;

    // Said and printed once the receipt stands, for the units it stored.
    const KeepLogsOpen keepLog;
    for (const ListedUnit& u : units) {
        const bool stored = !u.done.key.isEmpty();
        if (stored && u.noNumber) {
            p(4, [&] {
                if (hemora::settings::integer("APO_EINGANG_ETIK") == 1 && svc.APO_EINGANG_ETIKETTE)
                    svc.APO_EINGANG_ETIKETTE(u.sbart, u.sknr, QString::number(u.lfd), u.sabldat, u.hersteller);
                if (hemora::settings::integer("KNO_EINGANG_ETIK") == 1 && svc.KNO_EINGANG_ETIKETTE)
                    svc.KNO_EINGANG_ETIKETTE(u.sbart, u.sknr, QString::number(u.lfd), u.sabldat, u.hersteller);
            });
        }
        if (!u.done.refusal.isEmpty()) p(5, [&] { platform::MsgBox(u.done.refusal, platform::vbOKOnly | platform::vbExclamation); });
        if (u.done.duplicate) {
            p(6, [&] {
                platform::MsgBox(QStringLiteral("Konserve\nBlutart = ") + u.sbart + QStringLiteral("\nKonservennummer: ") + u.sknr +
                                     QStringLiteral("\nBereits vorhanden"),
                                 platform::vbOKOnly | platform::vbExclamation);
            });
        }
        if (!stored) continue;
        p(7, [&] {
            appendLog(hemora::gLogKonserven, QLatin1StringView("KONERVENEINGANG ") % u.sknr % QLatin1Char(' ') % u.sbart %
                                                 QLatin1Char(' ') % u.sbgr % QLatin1Char('\t') % u.sabldat % QLatin1Char(' ') %
                                                 hemora::gUserCode % QLatin1Char(' ') % stamp());
        });
        // The note takes "NEIN" from this caller and prints it as an issue without crossmatch.
        p(8, [&] {
            if (u.done.anf == 1 && hemora::settings::integer("OHNE_KT_KONS_BEGL_BEI_AUSGABE") == 0 && svc.konsbegleitschein_bar)
                svc.konsbegleitschein_bar(u.sknr, u.sbart, u.pnr, u.done.aufnahme, QStringLiteral("NEIN"), 0, db1);
        });
    }
    p(9, [&] {
        if (hemora::settings::integer("KONSEIN_DRUCK") != 1) return;
        for (const ListedUnit& u : units) {
            if (u.done.key.isEmpty()) continue;
            const Recordset rs = db1.query(QStringLiteral("SELECT KR_TEST FROM blutart WHERE blutart = ? AND aktiv = -1"), {u.sbart});
            if (!rs.isEOF() && rs.field(QStringLiteral("KR_TEST")).toInt() == -1 && svc.kons_ein_etikette)
                svc.kons_ein_etikette(u.sknr, u.sbart, u.sbgr, u.sabldat);
        }
    });
    return true;
}

// ---- delivery-note lines

void write_to_Lieferschein(const QString& s_LSNR, const QString& s_KNR, const QString& s_Bart, const QString& s_Person,
                           const QString& s_Transportmittel, const QString& s_Transport_nr, const QString& s_PNR,
                           const QString& s_Aufnahme, const QString& s_TempTale_nr, Database& db1)
{
    Proc p("[Write_spec_for_hemora] Sub write_to_Lieferschein(s_LSNR As String, s_KNR As String, s_Bart As String, "
           "s_Person As String, s_Transportmittel As String, s_Transport_nr As String, s_PNR As String, "
           "s_Aufnahme As String, s_TempTale_nr As String, db1 As Database)",
           {{"s_LSNR", s_LSNR}, {"s_KNR", s_KNR}, {"s_Bart", s_Bart}, {"s_Person", s_Person},
            {"s_Transportmittel", s_Transportmittel}, {"s_Transport_nr", s_Transport_nr}, {"s_PNR", s_PNR},
            {"s_Aufnahme", s_Aufnahme}, {"s_TempTale_nr", s_TempTale_nr}, {"db1", objParam}});
    p(1, [&] {
        const auto v = [](const char* col, const QString& s) {
            return fit(QStringLiteral("liefer_daten"), QString::fromLatin1(col), txt(hemora::vb::trim(s)));
        };
        exec(db1, QStringLiteral("INSERT INTO liefer_daten (lsnr, KNR, BART, Pnr, Aufnahme, PERSON, Transportmittel, "
                                 "Transport_nr, Datum, TempTale_nr, Werein, Wannein, Aktiv) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {v("lsnr", s_LSNR), v("KNR", s_KNR), v("BART", s_Bart), v("Pnr", s_PNR), v("Aufnahme", s_Aufnahme),
              v("PERSON", s_Person), v("Transportmittel", s_Transportmittel), v("Transport_nr", s_Transport_nr),
              todayDisplay(), v("TempTale_nr", s_TempTale_nr), userCode(), stamp(), -1});
    });
}

}  // namespace Write_spec_for_hemora
