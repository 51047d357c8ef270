// Unit assignment, crossmatch results, remarks and findings, raw reaction readings, crossmatch
// statistics and stock alarms.
#include "core/VbStrings.h"
#include "data/Module5_Frame.h"
#include "data/Module5_Assignment.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/TableLock.h"
#include "data/UnitGate.h"

#include <QHash>
#include <QSet>

namespace Module5 {

using namespace frame;
using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
namespace err = hemora::err;

namespace {

// Raises the program's subscript error for an index past the end, where a plain operator[] would
// be undefined behaviour.
const QString& element(const std::vector<QString>& list, size_t i)
{
    if (i >= list.size()) throw HemoraError(err::SubscriptOutOfRange);
    return list[i];
}

const QString& element(const QStringList& list, int i)
{
    if (i < 0 || i >= list.size()) throw HemoraError(err::SubscriptOutOfRange);
    return list[i];
}

// The completed 60-character key of a reading.
QString completeKey(QString key)
{
    // Date and time add 18 characters: a key of 30 grows to 48, takes a user code such as 12 to
    // reach 50, and is then filled with random digits. A key that already has 42 characters gets
    // no stamp, and one that has 56 gets no user code.
    if (hemora::vb::trim(key).size() < 42) key = hemora::vb::trim(key) + today() + timeOfDay();
    if (hemora::vb::trim(key).size() < 56) key = hemora::vb::trim(key) + userCodeDigits();
    while (hemora::vb::trim(key).size() < 61) key = hemora::vb::trim(key) + QString::number(rndInt(10));
    // The loop stops at 61, so its last digit is cut again; a key that came in longer is shortened
    // here too.
    if (hemora::vb::trim(key).size() > 60) key = hemora::vb::trim(key).left(60);
    return key;
}

void insertReading(Database& db1, const QString& key, const QString& Pnr, const QString& aufnahme, const QString& bereich,
                   const QString& Bestimmung, const QString& gruppe, const QString& art, const QString& ergebnis)
{
    Row(QStringLiteral("rohdata"))("introhdata", key)("pnr", hemora::vb::trim(Pnr))("aufnahme", hemora::vb::trim(aufnahme))(
        "bereich", hemora::vb::trim(bereich))("bestimmung", hemora::vb::trim(Bestimmung).toUpper())("Gruppe", hemora::vb::trim(gruppe))(
        "Art", hemora::vb::trim(art))("Ergebnis", hemora::vb::trim(ergebnis))("JJMM", hemora::clock::now().date().toString(QStringLiteral("yyMM")))(
        "aktiv", -1)
        .insert(db1);
}

}  // namespace

const char* konszuFlagColumn()
{
    // The comparison is exact, so an empty or differently spelled ORA_VERSION gives "new". Writers
    // and readers must both ask here: a flag set in one column is not seen by a statement that
    // tests the other.
    return hemora::settings::text("ORA_VERSION") == QLatin1String("10+") ? "new_ora10" : "new";
}

// Writes the konszu row of one assigned unit. stat goes in and out: step 1 may change it to RES,
// and the caller goes on with that value. Step 4 needs what the earlier steps found, namely the
// final stat, the autologous mark and the patient's master data, so their order matters.
void write_to_konszu(const QString& Pnr, const QString& aufnahme, const QString& bart, const QString& KNR, QString& stat,
                     const QString& abldat, const QString& konsbgr, const QString& anfbart, Database& db1, const unitgate::Permit* permit)
{
    // Tested with stat as the caller passed it, before step 1 can change it to RES. It stands
    // outside the numbered steps, so an exception from it leaves this method before anything is
    // written.
    unitgate::requirePermit(db1, permit, stat, KNR, bart, unitgate::Owner{Pnr, aufnahme});
    Proc p("[Module5] Sub write_to_konszu(Pnr As String, aufnahme As String, bart As String, bgr As String, "
           "KNR As String, stat As String, name As String, vorname As String, abldat As String, geschlecht As String, "
           "gebdat As String, konsbgr As String, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bart", bart}, {"KNR", KNR}, {"stat", stat}, {"abldat", abldat},
            {"konsbgr", konsbgr}, {"anfbart", anfbart}, {"db1", objParam}});
    p(1, [&] {
        // For BER and BEE a nachtest of -1 changes the state to RES; a missing finding, a null or
        // a 0 leaves it. Other states skip the query.
        if (stat != QLatin1String("BER") && stat != QLatin1String("BEE")) return;
        auto rs = db1.query(QStringLiteral("SELECT nachtest FROM ktstbef WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ?"),
                            {hemora::vb::trim(Pnr), hemora::vb::trim(aufnahme), hemora::vb::trim(KNR), hemora::vb::trim(bart)});
        // Released without crossmatch and the crossmatch still to follow: the unit stays reserved.
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("nachtest")) && rs.field(QStringLiteral("nachtest")).toInt() == -1)
            stat = QStringLiteral("RES");
    });
    bool autologous = false;
    p(2, [&] {
        auto rs = db1.query(QStringLiteral("SELECT eigenblut FROM blutart WHERE aktiv = -1 AND blutart = ?"), {hemora::vb::trim(bart)});
        autologous = !rs.isEOF() && !rs.isNull(QStringLiteral("eigenblut")) &&
                     rs.field(QStringLiteral("eigenblut")).toInt() == -1;
    });
    PatstammInfo info;
    // Starts as a failure, so a lookup that does not set it to 0 cannot pass for a patient found.
    short erfolglos = 1;
    p(3, [&] { services().get_patstamm_info(Pnr, info, db1, erfolglos); });
    if (p.left()) return;
    p(4, [&] {
        // A reservation never stands without its assignment row: the caller's unit of work fails.
        if (erfolglos != 0)
            throw HemoraError(err::InternalError,
                              QStringLiteral("Kein aktiver Stammsatz für Patient %1: die Zuweisung wurde nicht geschrieben").arg(hemora::vb::trim(Pnr)));
        // bgr takes the patient's group from the master data, konsbgr the group handed in by the
        // caller; the two must not be exchanged.
        Row row(QStringLiteral("konszu"));
        row("INTKZU", hemora::vb::trim(Pnr) + hemora::vb::trim(aufnahme) + hemora::vb::trim(bart) + hemora::vb::trim(KNR) + today() + timeOfDay() +
                          QLatin1Char(' ') + QString::number(rndInt(10)))("pnr", hemora::vb::trim(Pnr))("Aufnahme", hemora::vb::trim(aufnahme))(
            "bart", hemora::vb::trim(bart))("bgr", hemora::vb::trim(info.patbgr))("konsbgr", hemora::vb::trim(konsbgr))("knr", hemora::vb::trim(KNR))(
            "stat", hemora::vb::trim(stat))("name", hemora::vb::trim(info.Name))("vorname", hemora::vb::trim(info.vorname))(
            "abldat", hemora::vb::trim(abldat))("geschlecht", hemora::vb::trim(info.GESCHLECHT))("gebdat", hemora::vb::trim(info.gebdat_gebdat));
        // The request the unit was chosen for: its counts follow it, whatever the unit's product.
        row("anfbart", hemora::vb::trim(anfbart));
        // An autologous unit gets 0 and is not raised as a new assignment; others get -1, also
        // when blutart has no active row for the product.
        row(konszuFlagColumn(), autologous ? 0 : -1)("aktiv", -1);
        row.insert(db1);
    });
}

// Assigns a unit with the abldat and group read from its stock row, so the caller need not know
// them. Without an active patient or an active stock row it returns without writing and without
// throwing.
void write_to_konszu_all(const QString& Pnr, const QString& aufnahme, const QString& bart, const QString& KNR,
                         const QString& anfbart, Database& db1, const unitgate::Permit* permit)
{
    Proc p("[Module5] Sub write_to_konszu_all(Pnr As String, aufnahme As String, bart As String, KNR As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bart", bart}, {"KNR", KNR}});
    bool patient = false;
    p(1, [&] { patient = exists(db1, QStringLiteral("SELECT pnr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {Pnr}); });
    if (!patient) return;
    bool unit = false;
    QString stockAufnahme, stockAbldat, stockBgr;
    p(2, [&] {
        auto rs = db1.query(QStringLiteral("SELECT bgr, abldat, aufnahme FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"),
                            {KNR, bart});
        if (rs.isEOF()) return;
        unit = true;
        // This is the admission on the stock row, which may differ from the parameter. It serves
        // the station lookup that decides between BER and BEE, while the assignment is written
        // under the parameter.
        stockAufnahme = rs.text(QStringLiteral("aufnahme"));
        stockAbldat = hemora::vb::trim(rs.text(QStringLiteral("abldat")));
        stockBgr = hemora::vb::trim(rs.text(QStringLiteral("bgr")));
    });
    if (!unit) return;
    QString stat = QStringLiteral("BER");
    p(3, [&] {
        if (hemora::vb::trim(stockAufnahme).isEmpty()) return;
        const QString station = services().get_station(Pnr, stockAufnahme, db1);
        if (!hemora::vb::trim(services().get_station_extern(station, db1)).isEmpty()) stat = QStringLiteral("BEE");
    });
    // stat is a local here, so a change to RES inside write_to_konszu reaches the row but not this
    // method's caller. The permit is tested there, against the stat found above.
    p(4, [&] { write_to_konszu(Pnr, aufnahme, bart, KNR, stat, stockAbldat, stockBgr, anfbart, db1, permit); });
}

// Files a crossmatch verdict for one unit and patient. Earlier rows are retired when an active
// O_KT row exists among them; otherwise they stay active beside the new row, and the stamp in
// Wannein shows which is newer.
void write_to_kr_anal(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                      const QString& krtesterg, Database& db1)
{
    Proc p("[Module5] Sub write_to_kr_anal(Pnr As String, aufnahme As String, KNR As String, bart As String, "
           "krtesterg As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"KNR", KNR}, {"bart", bart}, {"krtesterg", krtesterg}});
    // Moving earlier results into history and storing the new verdict stand or fall together.
    p(1, [&] {
        bool history = false;
        db1.transaction([&] {
            const QString keys = QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? AND aktiv = -1");
            history = exists(db1, QStringLiteral("SELECT pnr FROM kr_anal") + keys + QStringLiteral(" AND kr_ok = 'O_KT'"),
                             {Pnr, aufnahme, KNR, bart});
            // A release without crossmatch and what stood beside it go to the history; her "NEIN" stays
            // current: it still refuses on the days it held, and a newer verdict outranks it by its stamp.
            if (history)
                exec(db1, QStringLiteral("UPDATE Kr_anal SET aktiv = -2") + keys + QStringLiteral(" AND TRIM(COALESCE(kr_ok, '')) <> 'NEIN'"),
                     {Pnr, aufnahme, KNR, bart});
            // Stamped as its gate decided it: the grant takes no other stamp.
            const QString at = unitgate::filingStamp(db1, KNR, bart, Pnr, aufnahme, krtesterg);
            // The stamp's first ten characters are the day as yyyy.MM.dd. Anadatum takes them as
            // they are and Anadat turned round to dd.MM.yyyy, so key and columns agree without a
            // second look at the clock.
            const QDate day = QDate::fromString(at.left(10), QStringLiteral("yyyy.MM.dd"));
            Row(QStringLiteral("kr_anal"))("INTKRANAL", Pnr + aufnahme + KNR + bart + at.left(10) + at.mid(10))("pnr", Pnr)(
                "Aufnahme", aufnahme)("knr", KNR)("bart", bart)("KR_OK", krtesterg)("Anadatum", at.left(10))(
                "Anadat", day.toString(QStringLiteral("dd.MM.yyyy")))("Werein", userCode())("Wannein", at)("aktiv", -1)
                .insert(db1);
        });
        // Reached after the transaction has succeeded, so a failed one leaves this global as it
        // was.
        if (history) hemora::gSapBookOnUnitSlip = 0;
    });
}

void write_to_kt_bef_a(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                       const QString& Anmerkung, const QString& strnr, Database& db1)
{
    Proc p("[Module5] Sub write_to_kt_bef_a(Pnr As String, aufnahme As String, KNR As String, bart As String, "
           "Anmerkung As String, strnr As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"KNR", KNR}, {"bart", bart}, {"Anmerkung", Anmerkung}, {"strnr", strnr}});
    p(1, [&] {
        Row(QStringLiteral("KT_BEF_A"))(
            "Intktbefa", Pnr + aufnahme + KNR + bart + today() + timeOfDay() + QLatin1Char(' ') + QString::number(rndInt(1000)))(
            "pnr", Pnr)("Aufnahme", aufnahme)("knr", KNR)("bart", bart)("anm", Anmerkung)("aktiv", -1)
            .insert(db1);
    });
}

// datastr is read by position and needs at least 20 entries: 1 to 4 are unit, product, patient and
// admission, 5 to 14 fill ten columns of a new finding, 16 is the verdict, 17 a counter and 19 the
// mark for a crossmatch still to follow. Entry 17, pvis and kanz_val are changed for the caller
// too. The four keys decide whether a finding is inserted or updated.
void kt_db_bef_write(std::vector<QString>& datastr, short& pvis, short& kanz_val, Database& db1, CrossmatchFindingWritten* written)
{
    // Cleared first so that no result of an earlier call remains. It is filled when a row is
    // inserted; after an update it stays empty.
    if (written) *written = {};
    Proc p("[Module5] Sub kt_db_bef_write(datastr() As String, pvis As Integer, kanz_val As Integer, db1 As Database)",
           {{"datastr", QStringLiteral("[ARRAY]")}, {"pvis", static_cast<int>(pvis)},
            {"kanz_val", static_cast<int>(kanz_val)}, {"db1", objParam}});
    QString PNR, AUFNAHME, KNR, BART, K_BEF;
    // K_ERG becomes 0 for an incompatible unit and is -1 otherwise. A unit without crossmatch is
    // therefore told from a compatible one by K_BEF, not by K_ERG.
    short K_ERG = -1, NACHTEST = 0;
    p(1, [&] {
        PNR = hemora::vb::trim(element(datastr, 3));
        AUFNAHME = hemora::vb::trim(element(datastr, 4));
        KNR = hemora::vb::trim(element(datastr, 1).left(19));
        BART = hemora::vb::trim(element(datastr, 2));
        // The 1 of the array becomes -1, the value write_to_konszu looks for when it decides on
        // RES.
        NACHTEST = element(datastr, 19) == QLatin1String("1") ? -1 : 0;
    });
    p(2, [&] {
        const QString verdict = element(datastr, 16);
        // Takes one off entry 17 and gives the result to kanz_val and back to the array, so a
        // further call counts on from there: 3 becomes 2, stored as " 2" with a leading blank.
        // Running ahead of step 5 keeps a rerun of its transaction from counting twice.
        auto countDown = [&] {
            kanz_val = static_cast<short>(shortNumber(element(datastr, 17)) - 1);
            datastr[17] = signedText(kanz_val);
        };
        // The three named verdicts count while pvis is not 0; with 0 the last branch applies
        // whatever the verdict. OHNE BEFUND itself sets pvis to 0 for the caller.
        if (verdict == QLatin1String("JA") && pvis != 0) {
            countDown();
            K_BEF = QStringLiteral("VERTRÄGLICH");
        } else if (verdict == QLatin1String("NEIN") && pvis != 0) {
            K_ERG = 0;
            K_BEF = QStringLiteral("UNVERTRÄGLICH");
        } else if (verdict == QLatin1String("OHNE BEFUND") && pvis != 0) {
            K_BEF = QStringLiteral("OHNE BEFUND");
            pvis = 0;
        } else {
            countDown();
            K_BEF = QStringLiteral("OHNE KREUZTEST");
        }
    });
    QString AK;
    p(3, [&] {
        short found = 0;
        QString summary;
        services().get_ak_befund(summary, found, PNR, 0, db1);
        AK = hemora::vb::trim(summary);
        if (AK.size() > 60) AK = AK.left(59);
    });
    QStringList remarks(6);
    p(4, [&] {
        auto rs = db1.query(QStringLiteral("SELECT anm FROM KT_BEF_A WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                           "AND aktiv = -1"),
                            {PNR, AUFNAHME, KNR, BART});
        // Further remarks stay in KT_BEF_A and do not reach the finding; places left over stay
        // without text.
        for (int i = 0; i < 6 && !rs.isEOF(); ++i, rs.MoveNext())
            remarks[i] = hemora::vb::trim(rs.text(QStringLiteral("anm"))).left(159);
    });
    // Looking for the finding and writing it are one unit: two workstations never add two rows.
    p(5, [&] {
        const hemora::db::Params keys{PNR, AUFNAHME, KNR, BART};
        const QString where = QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ?");
        const QString kbef = hemora::vb::trim(K_BEF).left(19);
        db1.transaction([&] {
            // On the server a plain look-up locks nothing: the table is locked until the unit ends.
            hemora::db::lockTables(db1, QStringLiteral("ktstbef"));
            // A known finding gets new remarks, verdict and NACHTEST, and DRUCK goes back to 0.
            // AK, tagesnumm and the columns filled from entries 5 to 14 keep the values of the
            // first write.
            if (exists(db1, QStringLiteral("SELECT pnr FROM ktstbef") + where, keys)) {
                hemora::db::Params values;
                // The values must follow the question marks: six remarks, three results, then the
                // four keys of the WHERE.
                for (const QString& r : remarks) values << r;
                values << kbef << static_cast<int>(K_ERG) << static_cast<int>(NACHTEST);
                values += keys;
                exec(db1,
                     QStringLiteral("UPDATE ktstbef SET ZusText1 = ?, ZusText2 = ?, ZusText3 = ?, ZusText4 = ?, ZusText5 = ?, "
                                    "ZusText6 = ?, K_BEF = ?, K_ERG = ?, NACHTEST = ?, DRUCK = 0") +
                         where,
                     values);
                return;
            }
            const QString day = hemora::vb::trim(services().get_patdat_tagesnummer(PNR, AUFNAHME, db1));
            const QString key = PNR + AUFNAHME + KNR + BART + today() + timeOfDay();
            Row row(QStringLiteral("ktstbef"));
            row("INTktstbef", key)("KNR", KNR)("BART", BART)("PNR", PNR)("AUFNAHME", AUFNAHME);
            const char* cols[] = {"Abldat", "Konsbgr", "Patbgr", "Name", "Vorname", "Gebdat", "Geschlecht", "BartBez", "Station", "Konto"};
            // Column i takes entry 5 + i: Abldat comes from entry 5 and Konto from 14, so both
            // lists must keep their order.
            for (int i = 0; i < 10; ++i) row(cols[i], hemora::vb::trim(element(datastr, 5 + i)));
            row("AK", AK)("tagesnumm", day)("ZusText1", remarks[0])("ZusText2", remarks[1])("ZusText3", remarks[2])(
                "ZusText4", remarks[3])("ZusText5", remarks[4])("ZusText6", remarks[5])("K_BEF", kbef)("K_ERG", static_cast<int>(K_ERG))(
                "NACHTEST", static_cast<int>(NACHTEST))("DRUCK", 0);
            row.insert(db1);
            if (written) *written = {true, key, kbef};
        });
    });
}

// introhdata goes in as a started key and comes back completed, so the caller can refer to the
// row. A completed key passed in again stays the same, so a new reading needs a freshly started
// one.
void write_to_rohdata(QString& introhdata, const QString& Pnr, const QString& aufnahme, const QString& bereich,
                      const QString& Bestimmung, const QString& gruppe, const QString& art, const QString& ergebnis,
                      Database& db1)
{
    Proc p("[Module5] Sub write_to_rohdata(introhdata As String, Pnr As String, aufnahme As String, bereich As String, "
           "Bestimmung As String, gruppe As String, art As String, ergebnis As String)",
           {{"introhdata", introhdata}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bereich", bereich},
            {"Bestimmung", Bestimmung}, {"gruppe", gruppe}, {"art", art}, {"ergebnis", ergebnis}});
    p(1, [&] { introhdata = completeKey(introhdata); });
    p(2, [&] { insertReading(db1, introhdata, Pnr, aufnahme, bereich, Bestimmung, gruppe, art, ergebnis); });
}

// Stores a grid of two rows by five media. Entries 0 to 4 of T_Erg and T_Eig are the first row, 5
// to 9 the second; art gives the medium of a column, T_Col the caption of a row. Both ten-entry
// lists must be complete, or element throws inside the transaction.
void write_detail_krtest(QString& Pnr, QString& aufnahme, const QStringList& T_Erg, const QStringList& T_Eig,
                         const QStringList& art, const QStringList& T_Col, const QString& l7, Database& db1)
{
    Proc p("[Module5] Sub write_detail_krtest(Pnr As String, aufnahme As String, T_Erg() As String, T_Eig() As String, "
           "art() As String, T_Col() As String, l7 As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"T_Erg", QStringLiteral("[ARRAY]")}, {"T_Eig", QStringLiteral("[ARRAY]")},
            {"art", QStringLiteral("[ARRAY]")}, {"T_Col", QStringLiteral("[ARRAY]")}, {"l7", l7}});
    Pnr = hemora::vb::trim(Pnr);
    aufnahme = hemora::vb::trim(aufnahme);
    // The readings and bookings of one crossmatch grid stand or fall together.
    p(1, [&] {
        auto reading = [](const QString& s) { return !hemora::vb::trim(s).isEmpty() && s != QLatin1String("NAVI"); };
        // With l7 = 123456789 the results go under group 12345678 and the controls under
        // EK1234567, which keeps the two apart in rohdata.
        const QString unit = hemora::vb::trim(l7).left(8);
        const QString control = QStringLiteral("EK") + hemora::vb::trim(l7).left(7);
        auto write = [&](const QString& caption, const QString& medium, int i, const QString& gruppe, const QString& value) {
            // The cell number from 0 to 9 tells the cells of one grid apart within the same
            // second; completeKey then fills the key up to its 60 characters.
            const QString key = Pnr + aufnahme + QStringLiteral("KT") + caption + medium + QString::number(i) + today() +
                                timeOfDay();
            insertReading(db1, completeKey(key), Pnr, aufnahme, QStringLiteral("KT"), caption, gruppe, medium, value);
        };
        db1.transaction([&] {
            for (int i = 0; i < 5; ++i) {
                // Both rows share the medium of column i, so it is booked once: readings in cells
                // 2 and 7 give one booking, not two.
                if (reading(element(T_Erg, i)) || reading(element(T_Erg, i + 5))) {
                    const QString medium = element(art, i).toUpper();
                    QString code;
                    if (medium == QLatin1String("LISS") || medium == QLatin1String("COOMBS") || medium == QLatin1String("AHG"))
                        code = QStringLiteral("KP/L");
                    else if (medium == QLatin1String("ENZYM") || medium == QLatin1String("BROMELIN") ||
                             medium == QLatin1String("BR") || medium == QLatin1String("FICIN"))
                        code = QStringLiteral("KP/E");
                    else if (medium == QLatin1String("PAPAIN") || medium == QLatin1String("P"))
                        code = QStringLiteral("KP/P");
                    // Media outside the three groups are stored but not booked. Write_Leistung may
                    // be unset, and the readings are then written without a booking.
                    if (!code.isEmpty() && services().Write_Leistung) services().Write_Leistung(Pnr, aufnahme, code, 1, db1);
                }
                if (reading(element(T_Erg, i))) write(element(T_Col, 0), element(art, i), i, unit, element(T_Erg, i));
            }
            for (int i = 5; i < 10; ++i)
                if (reading(element(T_Erg, i))) write(element(T_Col, 1), element(art, i - 5), i, unit, element(T_Erg, i));
            for (int i = 0; i < 10; ++i) {
                // NAVI in the result cell suppresses its control, but a blank result does not: a
                // control without a result is still stored.
                if (hemora::vb::trim(element(T_Eig, i)).isEmpty() || element(T_Erg, i) == QLatin1String("NAVI")) continue;
                const int row = i < 5 ? i : i - 5;
                write(element(T_Col, i < 5 ? 0 : 1), element(art, row), i, control, element(T_Eig, i));
            }
        });
    });
}

// Adds a row by each call and looks for no earlier one, so repeated calls leave several rows for
// the same jjmm and Station.
void write_to_krtest(const QString& JJMM, short vertr, short unvertr, short ohnekr, short ohnebef, const QString& station,
                     Database& db1)
{
    Proc p("[Module5] Sub write_to_krtest(JJMM As String, vertr As Integer, unvertr As Integer, ohnekr As Integer, "
           "ohnebef As Integer, station As String)",
           {{"JJMM", JJMM}, {"vertr", static_cast<int>(vertr)}, {"unvertr", static_cast<int>(unvertr)},
            {"ohnekr", static_cast<int>(ohnekr)}, {"ohnebef", static_cast<int>(ohnebef)}, {"station", station}});
    p(1, [&] {
        Row(QStringLiteral("krtest"))("Intanz", JJMM + station + today() + timeOfDay())("jjmm", JJMM)(
            "Station", hemora::vb::trim(station))("vertr", static_cast<int>(vertr))("unvertr", static_cast<int>(unvertr))(
            "OB", static_cast<int>(ohnekr))("BVERT", static_cast<int>(ohnebef))("aktiv", -1)
            .insert(db1);
    });
}

// Gives the trimmed form of an alarm that writing and comparing share. keep_kalarm compares
// exactly, so an alarm with a trailing blank would not match a row stored without it.
KalarmRow kalarm_row(const QString& name1, const QString& vorname1, const QString& gdat, const QString& bgr1,
                     const QString& bart, short kons, const QString& kbart, const QString& sbgr, const QString& station,
                     const QString& Pnr, const QString& bartbez)
{
    using hemora::vb::trim;
    return {trim(name1) + QLatin1Char(' ') + trim(vorname1), trim(gdat), trim(bgr1), trim(bart), kons, trim(kbart), trim(sbgr),
            trim(station), trim(Pnr), trim(bartbez)};
}

namespace {

void insert_kalarm(const KalarmRow& a, Database& db1)
{
    // compname ties the row to this workstation, and keep_kalarm compares and deletes within that
    // limit. The random part of the key runs from 1 to 10000.
    Row(QStringLiteral("kalarm"))("intkala", a.pnr + a.patbart + today() + timeOfDay() + QString::number(rndInt(10000) + 1))(
        "name", a.name)("gebdat", a.gebdat)("patbgr", a.patbgr)("patbart", a.patbart)("konsanz", static_cast<int>(a.konsanz))(
        "konsbart", a.konsbart)("konsbgr", a.konsbgr)("station", a.station)("pnr", a.pnr)("compname", hemora::gWorkstation)(
        "bartbez", a.bartbez)
        .insert(db1);
}

// The row's columns as one text; a missing value is not an empty one (the writer stores empty texts).
QString kalarm_key(const QVariantList& columns)
{
    // The closing character after each column keeps neighbours apart: "ab", "c" gives another key
    // than "a", "bc". A null has its own mark, so a stored null does not match an empty text and
    // that row is replaced.
    QString key;
    for (const QVariant& v : columns) key += (v.isNull() ? QStringLiteral("\x01") : v.toString()) + QChar(0x1f);
    return key;
}

QString kalarm_key(const KalarmRow& a)
{
    return kalarm_key({a.name, a.gebdat, a.patbgr, a.patbart, QString::number(a.konsanz), a.konsbart, a.konsbgr, a.station, a.pnr,
                       a.bartbez});
}

}  // namespace

void write_to_kalarm(const QString& name1, const QString& vorname1, const QString& gdat, const QString& bgr1,
                     const QString& bart, short kons, const QString& kbart, const QString& sbgr, const QString& station,
                     const QString& Pnr, const QString& bartbez, Database& db1)
{
    Proc p("[Module5] Sub write_to_kalarm(name1 As String, vorname1 As String, gdat As String, bgr1 As String, "
           "bart As String, kons As Integer, kbart As String, sbgr As String, station As String, Pnr As String, "
           "bartbez As String)",
           {{"name1", name1}, {"vorname1", vorname1}, {"gdat", gdat}, {"bgr1", bgr1}, {"bart", bart},
            {"kons", static_cast<int>(kons)}, {"kbart", kbart}, {"sbgr", sbgr}, {"station", station}, {"Pnr", Pnr},
            {"bartbez", bartbez}});
    p(1, [&] { insert_kalarm(kalarm_row(name1, vorname1, gdat, bgr1, bart, kons, kbart, sbgr, station, Pnr, bartbez), db1); });
}

// Brings this workstation's rows into line with the given list and leaves matching rows untouched.
// With A, A, B standing and A, C given, one A stays, the other A and B are deleted, and C is
// written. An empty list removes all rows of the workstation.
void keep_kalarm(const std::vector<KalarmRow>& alarms, Database& db1)
{
    Proc p("[Module5] Sub keep_kalarm()", {{"alarms", static_cast<long long>(alarms.size())}});
    p(1, [&] {
        db1.transaction([&] {
            // What stands, by its columns: an alarm standing as it was stays with its row.
            QHash<QString, QStringList> standing;
            const hemora::db::Recordset rs = db1.query(
                QStringLiteral("SELECT intkala, name, gebdat, patbgr, patbart, konsanz, konsbart, konsbgr, station, pnr, bartbez "
                               "FROM kalarm WHERE compname = ?"),
                {hemora::gWorkstation});
            for (const QVariantList& r : rs.rows()) {
                // Without intkala the columns begin at name, so index 4 is konsanz. It is
                // rewritten as plain integer text because the alarm's own key holds it that way.
                QVariantList columns = r.mid(1);
                if (!columns[4].isNull()) columns[4] = QString::number(columns[4].toInt());
                standing[kalarm_key(columns)] << r.at(0).toString();
            }
            std::vector<const KalarmRow*> missing;
            std::vector<std::pair<QString, const KalarmRow*>> kept;
            for (const KalarmRow& a : alarms) {
                // takeLast uses up one row for one alarm, so duplicates pair off singly: two equal
                // alarms against one standing row keep that row and add another. An alarm without
                // a match leaves an empty list, which adds nothing to gone.
                QStringList& rows = standing[kalarm_key(a)];
                if (rows.isEmpty()) missing.push_back(&a);
                else kept.emplace_back(rows.takeLast(), &a);
            }
            QStringList gone;
            for (const QStringList& rows : std::as_const(standing)) gone << rows;
            // A row deleted by its key takes a kept row of the same key with it: that alarm is written anew.
            const QSet<QString> goneIds(gone.cbegin(), gone.cend());
            for (const auto& [id, a] : kept)
                if (goneIds.contains(id)) missing.push_back(a);
            if (!gone.isEmpty()) {
                // For 1200 keys this makes three statements with 500, 500 and 200 keys, each with
                // the workstation as an additional value.
                for (qsizetype i = 0; i < gone.size(); i += 500) {
                    const QStringList part = gone.mid(i, 500);
                    Params params{hemora::gWorkstation};
                    for (const QString& id : part) params << id;
                    exec(db1,
                         QStringLiteral("DELETE FROM kalarm WHERE compname = ? AND intkala IN (") +
                             QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
                         params);
                }
            }
            // Inserting after the deletions keeps a new row from being removed by a deleted key
            // that happens to equal its own.
            for (const KalarmRow* a : missing) insert_kalarm(*a, db1);
        });
    });
}

}  // namespace Module5
