/*
 * Builds booking records for movements of blood units and hands them to the SAP outbox. Each
 * public writer picks one constant Movement row and passes it down one of four paths: a receipt, a
 * discard in the blood bank, an outflow to a ward, or a new booking made from a stored one. The
 * path fills its own fields, then calls common for the shared ones, then store. That order
 * matters, because common builds the send file name from the blood type already in the header. The
 * first three paths start from a fresh header and booking, while the last alters the caller's pair
 * in place.
 */
#include "hospital/sap/mod_SAPMAT_bookings.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "units/mod_SAPMAT.h"

namespace mod_SAPMAT {

using hemora::vb::rtrim;
using K = SAPMATKopfdaten;
using B = SAPMATBuchungsdaten;

namespace {

// Names the source of a cost centre; common resolves it when the booking is built. Empty yields a
// null text. Exchanged means swapping the two cost centres already in the booking; it is tested on
// the debit side only, so a row using it sets it on both sides.
enum class Cost { Empty, BloodBank, Station, Ward, Supplier, Exchanged };

// One row per movement type. The functions below tell rows apart in two ways: common and store
// compare the type text, receipt and wardOutflow compare the row's address. Rows are therefore
// passed on by reference, since a copy would no longer match by address.
struct Movement {
    const char* type;
    const char* header;
    const char* position;  // nullptr: as the header text
    const char* code;      // nullptr: the setting SAPMAT_WE_TC
    Cost debit, credit;
};

QString setting(const char* key) { return hemora::settings::text(QString::fromLatin1(key)); }
QString werk() { return setting("SAPMAT_SAPWERK4BLUTDEPOT"); }

// The donation number: barcode, blood group and unit number, each right-trimmed, joined by "#".
QString donation(const QString& barcode, const QString& bgr, const QString& knr)
{
    return rtrim(barcode) + QLatin1Char('#') + rtrim(bgr) + QLatin1Char('#') + rtrim(knr);
}

// What every member sets: the row's own data, the dates, texts, quantity and cost centres.
void common(const Movement& m, K& k, B& b, const QString& reference, const QString& wardCost, const QString& supplierCost,
            Db& db)
{
    // Only the exact text "WAID" matches. Its cancellation "SWAID" counts as an ordinary booking,
    // with status "NEU" and a send file name.
    const bool waid = QLatin1String(m.type) == QLatin1String("WAID");
    k[K::SENDKEY] = QString();
    k[K::STATUS] = waid ? QStringLiteral("WAID") : QStringLiteral("NEU");
    k[K::WEREIN] = hemora::gUserCode.trimmed();
    // Null asks for a new stamp, while an empty but non-null text is kept as it is. receipt and
    // copied both rely on this difference.
    if (k[K::WANNEIN].isNull()) k[K::WANNEIN] = mod_tools::CreateWannein();
    k[K::DATEINAME4SENDEN] = waid ? QString() : GetDateiname4Senden(werk(), reference, k[K::BART], QString::fromLatin1(m.type), &db);
    // A copied header still holds the results of the booking it came from, so they are cleared
    // before the new one is stored.
    k[K::SAPERRORCODE] = k[K::SAPERRORTEXT] = k[K::HMRERRORCODE] = k[K::HMRERRORTEXT] = QString();
    b.set(B::BELEGDATUM, hemora::clock::now().toString(QStringLiteral("yyyyMMdd")));
    // The posting date is written as this literal text; today's date goes into BELEGDATUM alone.
    b.set(B::BUCHUNGSDATUM, QStringLiteral("JJJJMMDD"));
    b.set(B::BELEGKOPFTEXT, QString::fromUtf8(m.header));
    b.set(B::POSITIONSTEXT, QString::fromUtf8(m.position ? m.position : m.header));
    b.set(B::TRANSAKTIONSCODE, m.code ? QString::fromLatin1(m.code) : rtrim(setting("SAPMAT_WE_TC")));
    b.set(B::BEWEGUNGSART, QString::fromLatin1(m.type));
    b.set(B::MENGE, QStringLiteral("1"));
    b.set(B::MENGENEINHEIT, QStringLiteral("PK"));
    b.set(B::BEWEGUNGSKENNZEICHEN, QLatin1String(m.type) == QLatin1String("WEE") ? QStringLiteral("B") : QString());
    // Both values are read before either is written, otherwise one would be lost. A booking with
    // debit 100 and credit 200 leaves here with debit 200 and credit 100. The early return keeps
    // the assignments at the end from overwriting the swap.
    if (m.debit == Cost::Exchanged) {
        const QString debit = b.get(B::KOSTENSTELLE_ENTLASTUNG), credit = b.get(B::KOSTENSTELLE_BELASTUNG);
        b.set(B::KOSTENSTELLE_BELASTUNG, debit);
        b.set(B::KOSTENSTELLE_ENTLASTUNG, credit);
        return;
    }
    const auto cost = [&](Cost c) -> QString {
        switch (c) {
        case Cost::BloodBank: return rtrim(setting("SAPMAT_SAPKOSTENSTELLE4BLUTDEPOT"));
        case Cost::Station: return rtrim(Module7::GetKonto4Station(QStringLiteral("BBANK"), db));
        case Cost::Ward: return rtrim(wardCost);
        case Cost::Supplier: return supplierCost;
        default: return QString();
        }
    };
    b.set(B::KOSTENSTELLE_BELASTUNG, cost(m.debit));
    b.set(B::KOSTENSTELLE_ENTLASTUNG, cost(m.credit));
}

// Hands the pair to the outbox; a booking that is not stored is reported. WEE tries four times,
// 500 ms apart, before it reports. Inside a unit of work the row is stored on the unit's connection
// and a failure undoes the unit, so nobody waits or is told anything there; a unit open on another
// connection is a caller's fault: a unit of its own would wait for that unit's locks.
void store(const Movement& m, K& k, const B& b, Db& db)
{
    if (hemora::db::unitOpen()) {
        db.refuseBesideOpenUnit(QStringLiteral("SAP-Buchung ") + QString::fromLatin1(m.type));
        // This overload takes the caller's connection and hands back no code or text, so there is
        // nothing to retry or show here.
        Insert2SAPMATKommunikation(b, k, db);
        return;
    }
    const int attempts = QLatin1String(m.type) == QLatin1String("WEE") ? 4 : 1;
    QString code, text;
    for (int i = 1; i <= attempts; ++i) {
        code.clear(), text.clear();
        Insert2SAPMATKommunikation(b, k, code, text);
        // The text "0" is the one result that counts as stored. The pause follows every failed WEE
        // attempt, the fourth included, so a WEE that keeps failing holds the caller for 4 x 500
        // ms = 2 s before the message appears.
        if (code == QLatin1String("0")) return;
        if (attempts > 1) platform::Sleep(500);
    }
    platform::MsgBox(QStringLiteral("Konserve ") + rtrim(k[K::BART]) + QLatin1Char(' ') + rtrim(k[K::KNR]) +
                         QStringLiteral("\r\nError = ") + code + QStringLiteral("\r\n") + text,
                     platform::vbCritical | platform::vbOKOnly,
                     QStringLiteral("Fehler bei Erstellung des Buchungssatzes für die SAPMaterialschnittstelle"));
}

// The two last entries are the debit and the credit cost centre. A cancellation mirrors its
// movement: WAIA debits the ward and credits the blood bank, SWAIA does the reverse. A row without
// a code of its own takes it from the settings.
constexpr Movement kWEE{"WEE", "Wareneingang extern", nullptr, nullptr, Cost::BloodBank, Cost::Empty};
constexpr Movement kWAID{"WAID", "Wareneingang intern", nullptr, "F02", Cost::BloodBank, Cost::Supplier};
constexpr Movement kRWEE{"RWEE", "Retoure Lieferant", nullptr, nullptr, Cost::Empty, Cost::BloodBank};
constexpr Movement kSWEE{"SWEE", "Storno WE extern", nullptr, nullptr, Cost::Empty, Cost::BloodBank};
constexpr Movement kSRWEE{"SRWEE", "Storno Ret Lieferant", nullptr, nullptr, Cost::BloodBank, Cost::Empty};
constexpr Movement kSWAE{"SWAE", "Storno WTG LGA-extern", nullptr, "KB11N", Cost::Exchanged, Cost::Exchanged};
constexpr Movement kRWAE{"RWAE", "Retoure WTG LGA-extern", nullptr, "KB11N", Cost::Exchanged, Cost::Exchanged};
constexpr Movement kSRWAE{"SRWAE", "Storno RET WTG LGA-extern", nullptr, "KB11N", Cost::Exchanged, Cost::Exchanged};
constexpr Movement kSWAID{"SWAID", "Storno WTG LGA-intern", nullptr, "F02", Cost::Exchanged, Cost::Exchanged};
constexpr Movement kWAIB{"WAIB", "Verwurf Blutbank", nullptr, "KB11N", Cost::Station, Cost::BloodBank};
constexpr Movement kSWAIB{"SWAIB", "Storno Verw Blutbank", nullptr, "KB11N", Cost::BloodBank, Cost::Station};
constexpr Movement kWAIC{"WAIC", "Verwurf Kostenstelle", nullptr, "KB11N", Cost::Ward, Cost::BloodBank};
constexpr Movement kSWAIC{"SWAIC", "Storno VRN Kostenstelle", nullptr, "KB11N", Cost::BloodBank, Cost::Ward};
constexpr Movement kWAIA{"WAIA", "Verbrauch Kostenstelle", nullptr, "KB11N", Cost::Ward, Cost::BloodBank};
constexpr Movement kSWAIA{"SWAIA", "Storno Ver Kostenstelle", "Storno Verbrauch Kostenstelle", "KB11N", Cost::BloodBank, Cost::Ward};

// The fields every new record takes from the unit.
void unitFields(K& k, B& b, const QString& bart, const QString& knr, Db& db)
{
    k[K::KNR] = rtrim(knr);
    k[K::BART] = rtrim(bart);
    // The material number goes into the header and the booking alike. receipt also needs it for
    // its order lookup, so this function has to run first there.
    k[K::SAPMATERIALNUMMER] = GetSAPMatNr4Kons(bart, knr, db);
    b.set(B::MATERIALNUMMER, k[K::SAPMATERIALNUMMER]);
    b.set(B::WERK, rtrim(werk()));
}

// WEE and WAID: a received unit.
void receipt(const Movement& m, const QString& bart, const QString& knr, const QString& lsWannein, const QString& lsNr,
             const QString& instnr, const QString& bgr, const QString& bartcode, Db& db)
{
    K k;
    B b;
    // Sets WAID apart from WEE: only WAID gets a receiving plant and a supplier's cost centre,
    // both looked up from instnr.
    const bool waid = &m == &kWAID;
    unitFields(k, b, bart, knr, db);
    // A null stamp becomes an empty one here, which stops common from replacing it with a newly
    // created stamp.
    k[K::WANNEIN] = lsWannein.isNull() ? QString("") : lsWannein;
    b.set(B::WERKEMPFAENGER, waid ? GetSAPMATSAPWerk(instnr, db) : QString());
    b.set(B::REFERENZ_BELEGNUMMER, rtrim(lsNr));
    b.set(B::LIEFERANT, GetSAPMATLieferantNr(instnr, db));
    b.set(B::LSNUMMER, rtrim(lsNr));
    QString nr, pos;
    GetBestellPos(instnr, k[K::SAPMATERIALNUMMER], nr, pos, db);
    b.set(B::BESTELLNUMMER, nr);
    b.set(B::BESTELLPOSITION, pos);
    b.set(B::KONSERVE_SPENDENNR, donation(bartcode, bgr, knr));
    common(m, k, b, lsNr, QString(), waid ? GetSAPMATKostenstelle(instnr, db) : QString(), db);
    store(m, k, b, db);
}

// WAIB and SWAIB: a discard in the blood bank and its cancellation.
void bloodBankDiscard(const Movement& m, const QString& bart, const QString& knr, const QString& spendenNr,
                      const QString& patient, Db& db)
{
    K k;
    B b;
    unitFields(k, b, bart, knr, db);
    b.set(B::PATIENTENKENNUNG, rtrim(patient));
    // The donation number arrives complete from the caller, whereas receipt and wardOutflow join
    // it from its parts.
    b.set(B::KONSERVE_SPENDENNR, spendenNr);
    common(m, k, b, knr, QString(), QString(), db);
    store(m, k, b, db);
}

// WAIC, SWAIC, WAIA, SWAIA: an outflow to a ward's cost centre and its cancellation.
void wardOutflow(const Movement& m, const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr,
                 const QString& bgr, const QString& kostenstelle, const QString& patient, Db& db)
{
    K k;
    B b;
    unitFields(k, b, bart, knr, db);
    // Only consumption and its cancellation carry the supplier and the delivery note. For WAIC and
    // SWAIC both fields are set to null, and the lsNr and instnr passed in have no effect.
    const bool consumption = &m == &kWAIA || &m == &kSWAIA;
    b.set(B::LIEFERANT, consumption ? GetSAPMATLieferantNr(instnr, db) : QString());
    b.set(B::LSNUMMER, consumption ? rtrim(lsNr) : QString());
    b.set(B::PATIENTENKENNUNG, rtrim(patient));
    b.set(B::KONSERVE_SPENDENNR, donation(Module7::GetBartCode4Blutart(bart, db), bgr, knr));
    common(m, k, b, knr, kostenstelle, QString(), db);
    store(m, k, b, db);
}

// The copied records: a new booking built from a stored one.
void copied(const Movement& m, K& k, B& b, Db& db)
{
    // The stored stamp is dropped so that common creates a new one for the new booking. The blood
    // type and unit number stay as they were copied, and the booking's delivery note number serves
    // as the reference for the file name.
    k[K::WANNEIN] = QString();
    common(m, k, b, b.get(B::LSNUMMER), QString(), QString(), db);
    store(m, k, b, db);
}

}  // namespace

// The two unnamed arguments are accepted but not used.
void Write2SAPMAT_WEE(const QString& bart, const QString& knr, const QString& lsWannein, const QString& lsNr,
                      const QString& instnr, const QString&, const QString& bgr, const QString&, const QString& bartcode, Db& db)
{
    receipt(kWEE, bart, knr, lsWannein, lsNr, instnr, bgr, bartcode, db);
}

void Write2SAPMAT_WAID(const QString& bart, const QString& knr, const QString& lsWannein, const QString& lsNr,
                       const QString& instnr, const QString&, const QString& bgr, const QString&, const QString& bartcode, Db& db)
{
    receipt(kWAID, bart, knr, lsWannein, lsNr, instnr, bgr, bartcode, db);
}

void Write2SAPMAT_WAIB(const QString& bart, const QString& knr, const QString& spendenNr, const QString& patient, Db& db)
{
    bloodBankDiscard(kWAIB, bart, knr, spendenNr, patient, db);
}

void Write2SAPMAT_SWAIB(const QString& bart, const QString& knr, const QString& spendenNr, const QString& patient, Db& db)
{
    bloodBankDiscard(kSWAIB, bart, knr, spendenNr, patient, db);
}

void Write2SAPMAT_WAIC(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr, const QString& bgr,
                       const QString& kostenstelle, const QString& patient, Db& db)
{
    wardOutflow(kWAIC, bart, knr, lsNr, instnr, bgr, kostenstelle, patient, db);
}

void Write2SAPMAT_SWAIC(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr, const QString& bgr,
                        const QString& kostenstelle, const QString& patient, Db& db)
{
    wardOutflow(kSWAIC, bart, knr, lsNr, instnr, bgr, kostenstelle, patient, db);
}

void Write2SAPMAT_WAIA(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr, const QString& bgr,
                       const QString& kostenstelle, const QString& patient, Db& db)
{
    wardOutflow(kWAIA, bart, knr, lsNr, instnr, bgr, kostenstelle, patient, db);
}

void Write2SAPMAT_SWAIA(const QString& bart, const QString& knr, const QString& lsNr, const QString& instnr, const QString& bgr,
                        const QString& kostenstelle, const QString& patient, Db& db)
{
    wardOutflow(kSWAIA, bart, knr, lsNr, instnr, bgr, kostenstelle, patient, db);
}

// The pair must come from a stored booking, as its material number drives the order lookup. The
// order number and position found for the return replace the stored ones, and the plant is set
// again from the settings.
void Write2SAPMAT_RWEE(K& kopf, B& buchung, const QString& instnr, Db& db)
{
    buchung.set(B::WERK, rtrim(werk()));
    buchung.set(B::WERKEMPFAENGER, QString());
    QString nr, pos;
    GetBestellRetourPos(instnr, rtrim(buchung.get(B::MATERIALNUMMER)), nr, pos, db);
    buchung.set(B::BESTELLNUMMER, nr);
    buchung.set(B::BESTELLPOSITION, pos);
    copied(kRWEE, kopf, buchung, db);
}

// Unlike a return, the cancellation keeps the order number and position of the copied booking.
void Write2SAPMAT_SWEE(K& kopf, B& buchung, Db& db)
{
    buchung.set(B::WERK, rtrim(werk()));
    buchung.set(B::WERKEMPFAENGER, QString());
    copied(kSWEE, kopf, buchung, db);
}

void Write2SAPMAT_SRWEE(K& kopf, B& buchung, Db& db)
{
    buchung.set(B::WERK, rtrim(werk()));
    buchung.set(B::WERKEMPFAENGER, QString());
    copied(kSRWEE, kopf, buchung, db);
}

// These three leave the plants as stored and only swap the cost centres. The swap changes the
// caller's booking, so a second call with the same object would turn them back.
void Write2SAPMAT_SWAE(K& kopf, B& buchung, Db& db) { copied(kSWAE, kopf, buchung, db); }
void Write2SAPMAT_RWAE(K& kopf, B& buchung, Db& db) { copied(kRWAE, kopf, buchung, db); }
void Write2SAPMAT_SRWAE(K& kopf, B& buchung, Db& db) { copied(kSRWAE, kopf, buchung, db); }

void Write2SAPMAT_SWAID(K& kopf, B& buchung, Db& db)
{
    // The goods go back, so sending and receiving plant change places along with the cost centres.
    // Both are read first, because the first set overwrites WERK. The file name is still built
    // with the plant from the settings.
    const QString from = buchung.get(B::WERK), to = buchung.get(B::WERKEMPFAENGER);
    buchung.set(B::WERK, to);
    buchung.set(B::WERKEMPFAENGER, from);
    copied(kSWAID, kopf, buchung, db);
}

}  // namespace mod_SAPMAT
