/*
 * Chooses the SAP booking that follows from a unit's last active booking when the unit is
 * received, deleted, returned or destroyed. Each rule reads the last movement type, decides
 * whether the institution is external, loads the earlier booking if the next one builds on it, and
 * calls one writer or shows a message. The hooks run the rules as plans: questions and messages
 * come at once, while the rows are kept and written later on the connection of the unit's own
 * change. The receipt plan also carries a picture of the active bookings, so that a change in
 * between can be noticed.
 */
#include "hospital/sap/mod_SAPMAT_bookings.h"

#include <memory>

#include "hospital/sap/frmSAPMAT1.h"

#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "platform/Platform.h"
#include "units/StockServices.h"
#include "units/mod_SAPMAT.h"

namespace mod_SAPMAT {

using hemora::vb::rtrim;
using K = SAPMATKopfdaten;
using B = SAPMATBuchungsdaten;

namespace {

// Starts with a line break, so the type appended to it stands on a line of its own below the
// message.
const QString kLast = QStringLiteral("\r\nletzte SAP-Buchung war vom Typ ");

// Only informs: the rule then returns normally without having called a writer, so its plan stays
// empty.
void message(const QString& text, const QString& title) { platform::MsgBox(text, platform::vbCritical | platform::vbOKOnly, title); }

void L1(const QString& last)
{
    message(QStringLiteral("Es kann keine Stornomeldung von der Konserve nach SAP gemeldet werden, da die letzte SAP-Buchung "
                           "nicht vom Typ WEE Wareneingang extern ist !") +
                kLast + last,
            QStringLiteral("Konserven löschen"));
}
// Takes no type: it is shown when the last type would allow a cancellation but no active WEE row
// is found.
void L2()
{
    message(QStringLiteral("Es kann keine Stornomeldung von der Konserve nach SAP gemeldet werden, da keine SAP-Buchung  vom "
                           "Typ WEE Wareneingang extern oder RWAE Retoure Weitergabe extern existiert !"),
            QStringLiteral("Konserven löschen"));
}
void L3(const QString& last)
{
    message(QStringLiteral("Es kann keine Stornomeldung von der Konserve nach SAP gemeldet werden, da die letzte SAP-Buchung "
                           "nicht vom Typ WAID Weitergabe LDGA-intern ist !") +
                kLast + last,
            QStringLiteral("Konserven löschen"));
}
void R(const QString& last)
{
    message(QStringLiteral("Es kann keine Retoure an Lieferant von der Konserve nach SAP gemeldet werden, da keine Buchung für "
                           "den Wareneingang existiert !") +
                kLast + last,
            QStringLiteral("Konserven retour"));
}
void V(const QString& last)
{
    message(QStringLiteral("Es kann keine Storno oder Vernichtung von der Konserve nach SAP gemeldet werden, da die letzte "
                           "SAP-Buchung nicht vom Typ WEE Wareneingang extern ist !") +
                kLast + last,
            QStringLiteral("Konserven vernichten"));
}
void E(const QString& last)
{
    message(QStringLiteral("Es kann keine Buchung nach SAP gemeldet werden, da die für letzte SAP-Buchung ") + last +
                QStringLiteral(" keine logische Folgebuchung möglich ist !\r\nBitte manuelle Buchung durchführen"),
            QStringLiteral("SAP-Materialschnittstelle"));
}

// The unit's last active booking of a type, in fresh records; found when its KNR is not empty.
struct Prior {
    K kopf;
    B buchung;
    bool found = false;
};
// Without a matching row the fresh records stay as constructed, so KNR is empty and found is
// false.
Prior prior(const QString& knr, const QString& bart, const char* type, Db& db)
{
    Prior p;
    ReadSAPMATBuchung(knr, bart, QString::fromLatin1(type), p.kopf, p.buchung, db);
    p.found = !rtrim(p.kopf[K::KNR]).isEmpty();
    return p;
}

// Cancellations other than SRWAE still leave the unit in the external stock.
bool otherCancellation(const QString& last) { return last.startsWith(QLatin1Char('S')) && last != QLatin1String("SRWAE"); }
// Tells whether the unit counts as lying in the external stock: WEE, RWAE and SWAE pass, WAE and
// SRWAE do not. SWEE passes too, so a pass does not prove that an active WEE row exists; the
// callers look for it themselves.
bool openExternal(const QString& last)
{
    return last == QLatin1String("WEE") || last == QLatin1String("RWAE") || otherCancellation(last);
}

// Builds a donation number from product code, blood group and unit number: code "E1", group "A"
// and unit "123 " give "E1#A#123".
QString builtDonation(const QString& bart, const QString& knr, Db& db)
{
    return rtrim(Module7::GetBartCode4Blutart(bart, db)) + QLatin1Char('#') + rtrim(GetBGR4Kons(knr, bart, db)) +
           QLatin1Char('#') + rtrim(knr);
}

// Cancels a WAIB with the donation number and patient stored in that booking, not with values
// worked out anew.
void swaib(const QString& bart, const QString& knr, Db& db)
{
    const Prior waib = prior(knr, bart, "WAIB", db);
    Write2SAPMAT_SWAIB(bart, knr, rtrim(waib.buchung.get(B::KONSERVE_SPENDENNR)), rtrim(waib.buchung.get(B::PATIENTENKENNUNG)), db);
}

struct Unit {
    QString bart, knr, instnr, last;
    bool external = false;
};
// The common start of the delete, return and destroy rules; nothing for a product of type EBT1.
std::optional<Unit> unitOf(const QString& bart, const QString& knr, Db& db)
{
    if (rtrim(GetBartTyp(bart, db)) == QLatin1String("EBT1")) return std::nullopt;
    // The trimmed product and unit number are used for the later lookups; last is filled next
    // because it needs them.
    Unit u{rtrim(bart), rtrim(knr), GetInstNr4Kons(knr, bart, db), {}, false};
    u.last = rtrim(GetLetzteBewegungsart(u.knr, u.bart, db));
    u.external = IsInstExtern(u.instnr, db);
    return u;
}

}  // namespace

void ClearSAPMATBuchung(SAPMATKopfdaten& kopf, SAPMATBuchungsdaten& buchung)
{
    // Both records are emptied together; the movement fields go back to blanks at their full
    // width.
    for (QString& v : kopf.values) v = QString("");
    buchung.clear();
}

QString GetLetzteBewegungsart(const QString& knr, const QString& bart, Db& db)
{
    QString last = QStringLiteral("-");
    const auto rs = db.query(QStringLiteral("SELECT BEWEGUNGSART FROM SAPMAT_KOMMUNIKATION WHERE KNR = ? AND BART = ? AND "
                                            "AKTIV = -1 ORDER BY SENDKEY"),
                             {rtrim(knr), rtrim(bart)});
    // Each row overwrites the one before, so the greatest SENDKEY wins: with WEE under
    // 202400000001 and WAE under 202400000002 the result is WAE. The order is that of the chains,
    // not of the row keys. A row without a type is skipped.
    for (const auto& r : rs.rows())
        if (!r.at(0).isNull()) last = rtrim(r.at(0).toString());
    return last;
}

void ReadSAPMATBuchung(const QString& knr, const QString& bart, const QString& bewegungsart, SAPMATKopfdaten& kopf,
                       SAPMATBuchungsdaten& buchung, Db& db)
{
    // The columns are listed in enum order, which lets the loops below use the column position as
    // the field number.
    QStringList columns;
    for (const char* n : K::names) columns << QString::fromLatin1(n);
    for (const char* n : B::names) columns << QString::fromLatin1(n);
    const auto rs = db.query(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                 QStringLiteral(" FROM SAPMAT_KOMMUNIKATION WHERE KNR = ? AND BART = ? AND AKTIV = -1 AND "
                                                "BEWEGUNGSART = ? ORDER BY SENDKEY"),
                             {rtrim(knr), rtrim(bart), rtrim(bewegungsart)});
    for (const auto& r : rs.rows()) {
        // Cleared for each row, so a NULL column in the last row cannot keep a value from an
        // earlier one.
        ClearSAPMATBuchung(kopf, buchung);
        for (int i = 0; i < K::Count; ++i)
            if (!r.at(i).isNull()) kopf.values[i] = rtrim(r.at(i).toString());
        // The movement fields follow the K::Count header columns: with 12 of those, column 12 is
        // BELEGDATUM. set() pads the trimmed text to its width again.
        for (int i = 0; i < B::Count; ++i)
            if (!r.at(K::Count + i).isNull()) buchung.set(static_cast<B::Field>(i), rtrim(r.at(K::Count + i).toString()));
    }
}

void SAPMATBuchung4KonsEingang(const QString& bart, const QString& knr, const QString& lsWannein, const QString& lsNr,
                               const QString& instnr, const QString& abldat, const QString& bgr, const QString& barttyp,
                               const QString& bartcode, Db& db)
{
    // Product type and institution come from the caller here, while unitOf looks them up for the
    // other three rules.
    if (rtrim(barttyp) == QLatin1String("EBT1")) return;
    const QString last = rtrim(GetLetzteBewegungsart(knr, bart, db));
    if (IsInstExtern(instnr, db)) {
        // No active booking, or a cancelled receipt, makes this a first receipt; every other type
        // accepted below is answered with a booking that refers to the earlier one.
        if (last == QLatin1String("-") || last == QLatin1String("SWEE")) {
            Write2SAPMAT_WEE(bart, knr, lsWannein, lsNr, instnr, abldat, bgr, barttyp, bartcode, db);
        } else if (last == QLatin1String("RWEE")) {
            // The last type was read from an active row, so a row of this type is there to load.
            Prior p = prior(knr, bart, "RWEE", db);
            Write2SAPMAT_SRWEE(p.kopf, p.buchung, db);
        } else if (last == QLatin1String("WAE")) {
            // Emptied first: a dialog closed by its frame books nothing, and never an earlier unit's choice.
            gSAPMATAuswahl = QString("");
            frmSAPMAT1 dlg;
            dlg.showModal();
            // Any other value, such as the empty one left by a closed dialog, books nothing and
            // shows no message.
            if (gSAPMATAuswahl == QLatin1String("SWAE") || gSAPMATAuswahl == QLatin1String("RWAE")) {
                Prior p = prior(knr, bart, "WAE", db);
                if (gSAPMATAuswahl == QLatin1String("SWAE")) Write2SAPMAT_SWAE(p.kopf, p.buchung, db);
                else Write2SAPMAT_RWAE(p.kopf, p.buchung, db);
            }
        } else if (last == QLatin1String("WAIB")) {
            swaib(bart, knr, db);
        } else {
            E(last);
        }
        return;
    }
    // For an internal institution a first receipt is a WAID; a unit whose last booking is already
    // WAID gets that one cancelled instead.
    if (last == QLatin1String("-")) {
        Write2SAPMAT_WAID(bart, knr, lsWannein, lsNr, instnr, abldat, bgr, barttyp, bartcode, db);
    } else if (last == QLatin1String("WAID")) {
        Prior p = prior(knr, bart, "WAID", db);
        Write2SAPMAT_SWAID(p.kopf, p.buchung, db);
    } else if (last == QLatin1String("WAIB")) {
        swaib(bart, knr, db);
    } else {
        E(last);
    }
}

void SAPMATBuchung4KonsLoeschen(const QString& bart, const QString& knr, Db& db)
{
    const auto u = unitOf(bart, knr, db);
    if (!u) return;
    if (u->external) {
        // Has to come before openExternal, which accepts RWAE as well and would lead to a SWEE.
        if (u->last == QLatin1String("RWAE")) {
            Prior p = prior(u->knr, u->bart, "RWAE", db);
            Write2SAPMAT_SRWAE(p.kopf, p.buchung, db);
        } else if (openExternal(u->last)) {
            // The last type may be a cancellation such as SWAE, so the receipt to cancel is looked
            // up by its own type.
            Prior p = prior(u->knr, u->bart, "WEE", db);
            if (p.found) Write2SAPMAT_SWEE(p.kopf, p.buchung, db);
            else L2();
        } else {
            L1(u->last);
        }
        return;
    }
    if (u->last == QLatin1String("WAID")) {
        // Answering no books nothing. Run as a plan, the question appears while planning, before
        // the unit of work that writes the rows.
        if (platform::MsgBox(QStringLiteral("Wollen sie an SAP eine Stornomeldung für Konserveneingang nach interner Weitergabe "
                                            "schicken\r\nBitte nicht stornieren wenn sie Konserve löschen wegen irrtümlicher "
                                            "Aufnahme (z.B. flasches Blutprodukt)"),
                             platform::vbQuestion | platform::vbYesNo) == platform::vbYes) {
            Prior p = prior(u->knr, u->bart, "WAID", db);
            Write2SAPMAT_SWAID(p.kopf, p.buchung, db);
        }
    } else {
        L3(u->last);
    }
}

void SAPMATBuchung4KonsRetour(const QString& bart, const QString& knr, Db& db)
{
    const auto u = unitOf(bart, knr, db);
    // An internal unit has no return booking and ends here without a message.
    if (!u || !u->external) return;
    if (!openExternal(u->last)) {
        R(u->last);
        return;
    }
    Prior p = prior(u->knr, u->bart, "WEE", db);
    if (p.found) Write2SAPMAT_RWEE(p.kopf, p.buchung, u->instnr, db);
    else R(u->last);
}

void SAPMATBuchung4KonsVernichten(const QString& bart, const QString& knr, Db& db)
{
    const auto u = unitOf(bart, knr, db);
    if (!u) return;
    // Without a usable receipt booking the donation number has to be built: no active booking at
    // all, or an internal unit whose last one is WAID.
    const bool built = u->last == QLatin1String("-") || (!u->external && u->last == QLatin1String("WAID"));
    if (built) {
        Write2SAPMAT_WAIB(u->bart, u->knr, builtDonation(u->bart, u->knr, db), QString(""), db);
    } else if (u->external && openExternal(u->last)) {
        const Prior wee = prior(u->knr, u->bart, "WEE", db);
        Write2SAPMAT_WAIB(u->bart, u->knr,
                          wee.found ? rtrim(wee.buchung.get(B::KONSERVE_SPENDENNR)) : builtDonation(u->bart, u->knr, db),
                          QString(""), db);
    } else {
        V(u->last);
    }
}

namespace {

// The stock list's bookings as plans: its rows wait for the unit of work of the unit's change.
template <void (*Rule)(const QString&, const QString&, Db&)>
hemora::stock::StockHooks::Booking planned(const QString& bart, const QString& knr, Db& db)
{
    // Runs the rule now, so capturing by reference is enough; the shared pointer keeps the plan
    // alive for the function returned below.
    auto plan = std::make_shared<const PlannedBookings>(planBookings([&] { Rule(bart, knr, db); }));
    // A rule that ended in a message, a refusal or an excluded product type leaves nothing to
    // write.
    if (plan->empty()) return {};
    // write() works on copies of the rows, so a second run starts from the same plan and draws new
    // keys and file names.
    return [plan](Db& into) { plan->write(into); };
}

}  // namespace

// Gives a text to compare, such as "202400000001 WEE;202400000007 WAE"; a booking added or
// deactivated changes it. The fixed order keeps equal states equal.
QString RestingBookings(const QString& knr, const QString& bart, Db& db)
{
    QStringList rows;
    const auto rs = db.query(QStringLiteral("SELECT PK, BEWEGUNGSART FROM SAPMAT_KOMMUNIKATION WHERE KNR = ? AND BART = ? AND "
                                            "AKTIV = -1 ORDER BY PK"),
                             {rtrim(knr), rtrim(bart)});
    for (const auto& r : rs.rows()) rows << rtrim(r.at(0).toString()) + QLatin1Char(' ') + rtrim(r.at(1).toString());
    return rows.join(QLatin1Char(';'));
}

Module9::ReceiptBooking PlanBuchung4KonsEingang(const QString& bart, const QString& knr, const QString& lsWannein,
                                                const QString& lsNr, const QString& instnr, const QString& abldat,
                                                const QString& bgr, const QString& barttyp, const QString& bartcode, Db& db)
{
    Module9::ReceiptBooking b;
    // Read before the rule runs, so a booking stored while its dialog is open shows up as a
    // difference later.
    b.rested = RestingBookings(knr, bart, db);
    // Captured by value, because this runs after the call has returned, on the connection it is
    // then given.
    b.restedNow = [knr, bart](Db& into) { return RestingBookings(knr, bart, into); };
    auto plan = std::make_shared<const PlannedBookings>(
        planBookings([&] { SAPMATBuchung4KonsEingang(bart, knr, lsWannein, lsNr, instnr, abldat, bgr, barttyp, bartcode, db); }));
    // Left unset when the rule books nothing; the picture of the active bookings is returned all
    // the same.
    if (!plan->empty()) b.write = [plan](Db& into) { plan->write(into); };
    return b;
}

void installBookingHooks()
{
    // The receipt has a planner of its own because it also returns that picture; the three stock
    // rules share one template, which makes a plain function for each.
    Module9::statusServices().SAPMATBuchung4KonsEingang = &PlanBuchung4KonsEingang;
    hemora::stock::stockHooks().SAPMATBuchung4KonsVernichten = &planned<&SAPMATBuchung4KonsVernichten>;
    hemora::stock::stockHooks().SAPMATBuchung4KonsRetour = &planned<&SAPMATBuchung4KonsRetour>;
    hemora::stock::stockHooks().SAPMATBuchung4KonsLoeschen = &planned<&SAPMATBuchung4KonsLoeschen>;
}

}  // namespace mod_SAPMAT
