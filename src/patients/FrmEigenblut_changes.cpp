// Changes to an earlier donation of the autologous donation screen: results, donation data and
// incident text, each decided on its current row read under lock in the caller's unit of work and
// compared with what the page showed; a row another workstation changed since is kept and named.
#include "patients/FrmEigenblut.h"

#include "controls/DataGrid.h"
#include "core/CurrentRow.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9_frame.h"

namespace hemora {

namespace {

const QString kChangeProbe = QStringLiteral("P10001");
const QString kNone = QStringLiteral("\x01");

}  // namespace

QString FrmEigenblut::shownResult(const db::Recordset& rs)
{
    return rs.isNull(QStringLiteral("ergebnis")) ? kNone : vb::trim(rs.text(QStringLiteral("ergebnis")));
}

void FrmEigenblut::Analysen_Aenderung(const QString& pnr, const QString& aufnahme, db::Database& db1)
{
    Proc p("[FrmEigenblut] Private Sub Analysen_Aenderung(pnr As String, aufnahme As String, db1 As Database)",
           {{"pnr", pnr}, {"aufnahme", aufnahme}, {"db1", objParam}});
    for (int i = 0; i < SSDBGrid1_->rowCount(); ++i) {
        // Each change's deactivation and new row stand or fall together (inside the caller's unit
        // of work when there is one).
        p(1, [&] { Module9::frame::atomically(db1, [&] {
            const QString neu = vb::trim(SSDBGrid1_->cell(i, QStringLiteral("Ergebnis")));
            const QString beschreibung = vb::trim(SSDBGrid1_->cell(i, QStringLiteral("Beschreibung")));
            const QString nr = vb::trim(SSDBGrid1_->cell(i, QStringLiteral("Analysen Nr.:")));
            const db::Recordset rs = db::readCurrentForUpdate(
                db1, QStringLiteral("anaerg"), {pnr, aufnahme, kChangeProbe, beschreibung},
                QStringLiteral("SELECT INTANA, ergebnis, muss, anaunit FROM anaerg WHERE pnr = ? AND aufnahme = ? "
                               "AND probenr = ? AND TRIM(anashort) = ? AND aktiv = -1"),
                {pnr, aufnahme, kChangeProbe, beschreibung});
            // An analysis of another sample set is not changed here.
            if (rs.isEOF()) return;
            const QString current = shownResult(rs);
            if (shown_.results.contains(beschreibung) && shown_.results.value(beschreibung) != current) {
                keptElsewhere_ << QStringLiteral("Analyse ") + beschreibung;
                return;
            }
            const short muss = rs.isNull(QStringLiteral("muss")) ? short(0) : static_cast<short>(rs.field(QStringLiteral("muss")).toInt());
            const QString unit = rs.isNull(QStringLiteral("anaunit")) ? QString("") : vb::trim(rs.text(QStringLiteral("anaunit")));
            if (current == kNone) {
                // A result never entered is filled in on its row, while it is still empty.
                if (neu.isEmpty()) return;
                if (db1.execute(QStringLiteral("UPDATE anaerg SET ergebnis = ?, werein = ? WHERE INTANA = ? AND aktiv = -1 AND ergebnis IS NULL"),
                                {Module9::frame::txt(neu), gUserCode, rs.field(QStringLiteral("INTANA"))}) == 0)
                    keptElsewhere_ << QStringLiteral("Analyse ") + beschreibung;
                else
                    nextShown_.results.insert(beschreibung, neu);
                return;
            }
            if (current == neu) return;
            // Only the row read is replaced.
            db1.execute(QStringLiteral("UPDATE anaerg SET aktiv = 0 WHERE INTANA = ? AND aktiv = -1"), {rs.field(QStringLiteral("INTANA"))});
            Module5::write_to_anaerg(pnr, aufnahme, beschreibung, nr, muss, unit, db1);
            Update_Anaerg(neu, pnr, aufnahme, nr, db1);
            nextShown_.results.insert(beschreibung, neu);
        }); });
        if (p.left()) break;
    }
}

void FrmEigenblut::Konserven_Aenderung(const QString& sPNR, const QString& AbnahmeD, const QString& sKNR, short Menge,
                                       const QString& sAufnahme, const QString& Zeit, short Geschwind, short ZWFall,
                                       const QString& AbPerson, short MengeEry, short MengePlasma, db::Database& db1)
{
    Proc p("[FrmEigenblut] Private Sub Konserven_Aenderung(sPNR As String, AbnahmeD As String, sKNR As String, Menge As "
           "Integer, sAufnahme As String, Zeit As String, Geschwind As Integer, ZWFall As Integer, AbPerson As String, "
           "MengeEry As Integer, MengePlasma As Integer, db1 As Database)",
           {{"sPNR", sPNR}, {"AbnahmeD", AbnahmeD}, {"sKNR", sKNR}, {"Menge", int(Menge)}, {"sAufnahme", sAufnahme},
            {"Zeit", Zeit}, {"Geschwind", int(Geschwind)}, {"ZWFall", int(ZWFall)}, {"AbPerson", AbPerson},
            {"MengeEry", int(MengeEry)}, {"MengePlasma", int(MengePlasma)}, {"db1", objParam}});
    // The current donation row held first, its values then read as the page read them, compared
    // and replaced in one unit of work.
    p(1, [&] { Module9::frame::atomically(db1, [&] {
        QString datum, knr, zeit, person;
        short menge = 0, geschwind = 0, zwfall = 0, ery = 0, plasma = 0;
        const db::Recordset locked = db::readCurrentForUpdate(
            db1, QStringLiteral("eigspend"), {sPNR, sAufnahme, vb::trim(sKNR)}, QStringLiteral("SELECT intpd FROM eigspend WHERE pnr = ? AND aufnahme = ? AND TRIM(knr) = ? AND aktiv = -1"),
            {sPNR, sAufnahme, vb::trim(sKNR)});
        const QVariant row = locked.isEOF() ? QVariant() : locked.field(QStringLiteral("intpd"));
        const bool read = Proc::outcomeOf([&] {
                              Module7::get_from_eigspend(sPNR, sAufnahme, datum, knr, menge, zeit, geschwind, zwfall, person, ery,
                                                         plasma, db1);
                          }) == Proc::Completed;
        // Without the stored donation there is nothing to compare with (the error was shown).
        if (!read || row.isNull()) return;
        if (datum != shown_.datum || knr != shown_.knr || menge != shown_.menge || zeit != shown_.zeit || geschwind != shown_.geschwind ||
            zwfall != shown_.zwfall || person != shown_.person || ery != shown_.ery || plasma != shown_.plasma) {
            keptElsewhere_ << QStringLiteral("Spendedaten");
            return;
        }
        if (datum == AbnahmeD && knr == sKNR && menge == Menge && zeit == Zeit && geschwind == Geschwind &&
            zwfall == ZWFall && person == AbPerson && ery == MengeEry && plasma == MengePlasma)
            return;
        Module2::DBExecute(QStringLiteral("UPDATE eigspend SET aktiv = 0 WHERE intpd = ? AND aktiv = -1"), db1, {row});
        Module5::write_to_eigspend(sPNR, AbnahmeD, sKNR, Menge, sAufnahme, Zeit, Geschwind, ZWFall, AbPerson, MengeEry, MengePlasma,
                                   db1);
        nextShown_.datum = AbnahmeD, nextShown_.knr = sKNR, nextShown_.zeit = Zeit, nextShown_.person = AbPerson;
        nextShown_.menge = Menge, nextShown_.geschwind = Geschwind, nextShown_.zwfall = ZWFall, nextShown_.ery = MengeEry,
        nextShown_.plasma = MengePlasma;
    }); });
}

void FrmEigenblut::Zw_Fall_Aenderung(const QString& pnr, const QString& aufnahme, const QString& zwfalltxt,
                                     db::Database& db1)
{
    Proc p("[FrmEigenblut] Private Sub Zw_Fall_Aenderung(pnr As String, aufnahme As String, zwfalltxt As String, db1 As "
           "Database)",
           {{"pnr", pnr}, {"aufnahme", aufnahme}, {"zwfalltxt", zwfalltxt}, {"db1", objParam}});
    p(1, [&] { Module9::frame::atomically(db1, [&] {
        const db::Recordset active = db::readCurrentForUpdate(
            db1, QStringLiteral("eigzw"), {pnr, aufnahme}, QStringLiteral("SELECT intpd, descr FROM eigzw WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, aufnahme});
        // An incident cannot be added to a donation that had none.
        if (active.isEOF() &&
            db1.query(QStringLiteral("SELECT descr FROM eigzw WHERE pnr = ? AND aufnahme = ?"), {pnr, aufnahme}).isEOF())
            return;
        // A text stored as NULL counts as empty.
        const QString stored =
            active.isEOF() || active.isNull(QStringLiteral("descr")) ? QString("") : vb::trim(active.text(QStringLiteral("descr")));
        if (stored != vb::trim(shown_.incident)) {
            keptElsewhere_ << QStringLiteral("Zwischenfall");
            return;
        }
        if (stored == zwfalltxt) return;
        if (!active.isEOF())
            Module2::DBExecute(QStringLiteral("UPDATE eigzw SET aktiv = 0 WHERE intpd = ? AND aktiv = -1"), db1,
                               {active.field(QStringLiteral("intpd"))});
        Module5::write_to_eigzw(pnr, aufnahme, zwfalltxt, db1);
        nextShown_.incident = vb::trim(zwfalltxt);
    }); });
}

}  // namespace hemora
