// The case lookups in the regional patient-administration view (pat_view, read through the admission
// screen's own connection) and in the systema tables (PAT_AUF, PAT_AUF_ARCHIV, over ODBCCONN).
#include "hospital/Module7_hospital.h"

#include "core/AnsiFile.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QFile>
#include <cmath>

namespace Module7 {

using namespace hemora;
using S = IAdmissionScreen;

// Reads one case from the regional view or from the systema tables and shows it on the admission
// screen. Both lookups derive the century from the case number, where ten characters mean 20 and
// any other length 19. Both hand their row to readCase with eleven column names in a fixed order,
// which fills a CaseValues; names are cleaned in it before fillPanel shows it. The regional lookup
// then fills the local patient grid and sets the buttons by what it holds. The systema lookup
// works over its own read-only connection and reports a missing birth date through errcontrol.
int caseCentury(const QString& az) { return vb::trim(az).size() == 10 ? 20 : 19; }

QString systemaBirthDate(const QString& gebdat)
{
    // Cutting to ten characters drops a time of day. A separator at the fifth character means that
    // the year comes first: "1950-03-07 00:00:00" becomes "07.03.1950". A text with the day first
    // has a digit there and stays as it is.
    QString d = gebdat.size() > 10 ? gebdat.left(10) : gebdat;
    if (d.size() >= 5 && (d.at(4) == QLatin1Char('-') || d.at(4) == QLatin1Char('.')))
        d = d.mid(8, 2) + QLatin1Char('.') + d.mid(5, 2) + QLatin1Char('.') + d.left(4);
    return d;
}

namespace {

// The case as read; a column that was Null keeps its start value.
struct CaseValues {
    // Only the first name starts with a text: if its column is Null and reading goes on, UBK
    // reaches the panel. The other texts start empty.
    QString name, vorname = QStringLiteral("UBK"), titel, gebname, gebdat, sex, lic, mac, svnr, station, ambk;
    short klasse = 0;
};

// Turns a Null into an error before the caller assigns anything, which is how a field of
// CaseValues keeps its start value.
QVariant notNull(const db::Recordset& rs, const char* column)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    if (v.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
    return v;
}

QString upper(const QString& t) { return vb::trim(t).toUpper(); }

// A class as a 16-bit whole number; anything else is a conversion error.
short classNumber(const QVariant& v)
{
    bool ok = false;
    const double d = vb::trim(v.toString()).toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
    // With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return settings::toInt16(std::nearbyint(d));
}

// Each column is its own step: a Null fails into the error dialog, and "go on" reads the next one.
// duko: the regional view upper-cases the sex and keeps the birth name as delivered; systema the other
// way round.
void readCase(Proc& p, int step, const db::Recordset& rs, CaseValues& v, const char* const columns[11], bool duko)
{
    // The position in columns decides which field is filled, so both column lists must keep the
    // same order: name, first name, title, sex, birth date, birth name, then the numbers, ward and
    // class. The call uses the eleven step numbers from step to step + 10, and the caller's next
    // step must come after them.
    const auto text = [&](int n, const char* column, QString& out, bool up) {
        p(step + n, [&] {
            const QString t = notNull(rs, column).toString();
            out = up ? upper(t) : t;
        });
    };
    text(0, columns[0], v.name, true);
    text(1, columns[1], v.vorname, true);
    text(2, columns[2], v.titel, true);
    text(3, columns[3], v.sex, duko);
    text(4, columns[4], v.gebdat, false);
    text(5, columns[5], v.gebname, !duko);
    text(6, columns[6], v.lic, false);
    text(7, columns[7], v.mac, false);
    text(8, columns[8], v.svnr, false);
    text(9, columns[9], v.station, false);
    p(step + 10, [&] { v.klasse = classNumber(notNull(rs, columns[10])); });
}

// Does not test for empty text; fillPanel decides that before each call.
void show(S& s, S::Caption value, S::Title title, const QString& text)
{
    s.setCaptionVisible(value, true);
    s.setCaption(value, text);
    s.setTitleVisible(title, true);
}

// The panel: each value trimmed and upper-cased (the birth date as given), shown with its caption
// label only when not empty; the family name always.
void fillPanel(S& s, const CaseValues& v)
{
    show(s, S::Caption::Lkisname, S::Title::Lkname, upper(v.name));
    if (!upper(v.vorname).isEmpty()) show(s, S::Caption::LKISVorname, S::Title::Lkvorname, upper(v.vorname));
    if (!vb::trim(v.gebdat).isEmpty()) show(s, S::Caption::LKISGEBDAT, S::Title::LKGebdat, v.gebdat);
    if (!upper(v.sex).isEmpty()) show(s, S::Caption::LKisGeschl, S::Title::LKGeschl, upper(v.sex));
    if (!upper(v.svnr).isEmpty()) show(s, S::Caption::Lkissvnr, S::Title::LKSvNr, upper(v.svnr));
    if (!upper(v.gebname).isEmpty()) show(s, S::Caption::LKISGebname, S::Title::LKGebName, upper(v.gebname));
    if (!upper(v.titel).isEmpty()) show(s, S::Caption::Lkistitel, S::Title::LkTitel, upper(v.titel));
    if (!upper(v.lic).isEmpty()) show(s, S::Caption::Lkislic, S::Title::LKLIC, upper(v.lic));
    if (!upper(v.mac).isEmpty()) show(s, S::Caption::Lkismac20, S::Title::LKMAC20, upper(v.mac));
    if (!upper(v.station).isEmpty()) show(s, S::Caption::Lkisstation, S::Title::LKStation, upper(v.station));
    // Any positive class gives the same X, not its number. Class 0, which is also the start value,
    // shows nothing.
    if (v.klasse > 0) show(s, S::Caption::LKISKlasse, S::Title::LKlasse, QStringLiteral("X"));
}

void status(S& s, const QString& text)
{
    s.setCaptionVisible(S::Caption::LkisMeldung, true);
    s.setCaption(S::Caption::LkisMeldung, text);
}

// The systema connect string without the "ODBC;" that the setting may lead with.
QString systemaConnect()
{
    // The comparison ignores case, so "odbc;DSN=x" becomes "DSN=x" too. A setting without the
    // prefix is only trimmed.
    QString c = vb::trim(settings::text(QStringLiteral("ODBCCONN")));
    if (c.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive)) c = c.mid(5);
    return c;
}

}  // namespace

// Landxrb, pat_view and patdat are all read through db1. The steps build on each other: the values
// must be cleaned before the panel is filled, and set_grid must have run before step 24, which
// sets the buttons by the rows in the grid.
void get_from_duko_land_xrb(const QString& ambk, const QString& az, const QString& khname, Database& db1)
{
    Proc p("[Module7] Sub get_from_duko_land_xrb(ambk As String, az As String, khname As String, db1 As Database)",
           {{"ambk", ambk}, {"az", az}, {"khname", khname}, {"db1", objParam}});
    S* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    // Without an active row the hospital code stays "433"; only KHNR of the row is used.
    QString khnr = QStringLiteral("433");
    p(2, [&] {
        QString dsn, database, uid, pwd, protocol;
        get_kh_landxrb(khname, khnr, dsn, database, uid, pwd, protocol, QStringLiteral("P"), db1);
    });
    const int century = caseCentury(az);
    db::Recordset rs;
    p(3, [&] {
        rs = db1.query(QStringLiteral("SELECT * FROM pat_view WHERE KHS_KH_KZ = ? AND pat_ambk = ? AND pat_az = ? AND pat_jhdt = ?"),
                       {khnr, ambk.toUpper(), az, century});
    });
    p(4, [&] {
        status(*s, QStringLiteral("SQL abgesetzt"));
        platform::DoEvents();
    });
    // A case without a row ends here: the status text of step 4 stays, and panel, grid and buttons
    // are not touched.
    if (p.left() || rs.isEOF()) return;

    CaseValues v;
    p(5, [&] { s->setButtonEnabled(S::Button::Command3, true); });
    static const char* const columns[11] = {"pat_name", "pat_vorname", "pat_titel", "pat_ges", "pat_geb_datum", "pat_geb_name",
                                            "pat_pid_nr", "pat_auf_nr", "pat_svnr_4", "pat_last_lst", "pat_last_klasse"};
    // Uses steps 10 to 20, so the next one is 21.
    readCase(p, 10, rs, v, columns, true);
    p(21, [&] {
        // An emergency admission keeps the names as delivered.
        if (s->boxState(S::Box::Chk_Notfall) != 1) {
            Module8::namencheck(v.name);
            if (!v.vorname.isEmpty()) Module8::namencheck(v.vorname);
        }
        // Outside the emergency test, so the birth name is cleaned for emergency admissions as
        // well.
        if (!v.gebname.isEmpty()) Module8::namencheck(v.gebname);
    });
    p(22, [&] { fillPanel(*s, v); });
    p(23, [&] {
        s->setPanelVisible(S::Panel::FLokal, true);
        short scratch = 0;
        set_grid(scratch, db1);
        s->setGridVisible(S::Grid::SSDataGrid1, true);
    });
    p(24, [&] {
        // Without a local patient CKISLOkal is off and Command3 on; for an accepted match further
        // down it is the other way round. A match that is turned down for its number gets the same
        // buttons as no match, with another grid caption.
        if (s->gridRowCount(S::Grid::SSDataGrid1) == 0) {
            s->setButtonEnabled(S::Button::CKISLOkal, false);
            s->setButtonEnabled(S::Button::Command3, true);
            s->setButtonEnabled(S::Button::Command2, true);
            s->setGridCaption(S::Grid::SSDataGrid1, QStringLiteral("Keine Patienten mit diesen Suchkriterien vorhanden!"));
            return;
        }
        // Only the first row of the grid is judged; further rows have no influence on the buttons.
        const QString pnr = vb::trim(s->gridRow(S::Grid::SSDataGrid1, 0).cell(QStringLiteral("PNR")));
        if (settings::integer(QStringLiteral("PATDAT_KISNR_CHECK")) == 1) {
            // This case's KIS number: the department code and the eight-digit case number.
            QString number = az;
            // A ten-character number that begins with 20 loses these two digits: 2012345678 with
            // department "ab" gives the KIS number AB12345678. Any other number is used whole.
            if (number.size() == 10 && number.startsWith(QLatin1String("20"))) number = number.right(8);
            const QString kisnr = upper(ambk) + number;
            // Two flags are needed because the patient can have several active admissions, in any
            // order: carries notes this case's number, other a different real one.
            bool carries = false, other = false;
            const db::Recordset adm =
                db1.query(QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aktiv = -1"), {pnr});
            for (const QVariantList& row : adm.rows()) {
                // An admission without a KIS number speaks neither for nor against the patient.
                if (row.at(0).isNull()) continue;
                if (row.at(0).toString() == kisnr) carries = true;
                // Numbers of one or two characters are no case numbers.
                else if (vb::trim(row.at(0).toString()).size() > 2) other = true;
            }
            // The match is turned down only if some admission has another number and none has this
            // one. For AB12345678, a patient with AB12345678 and AB99999999 is accepted, one with
            // only AB99999999 is not, and one with no number at all is accepted.
            if (!carries && other) {
                s->setButtonEnabled(S::Button::CKISLOkal, false);
                s->setButtonEnabled(S::Button::Command3, true);
                s->setButtonEnabled(S::Button::Command2, true);
                s->setGridCaption(S::Grid::SSDataGrid1,
                                  QStringLiteral("Der angezeigte Patient hat bei einer vorhergehenden Aufnahme eine andere AZ!"));
            } else {
                s->setButtonEnabled(S::Button::CKISLOkal, true);
                s->setGridCaption(S::Grid::SSDataGrid1, QStringLiteral("Gefundene Patienten"));
                s->setButtonEnabled(S::Button::Command3, false);
            }
        } else {
            s->setButtonEnabled(S::Button::CKISLOkal, true);
            s->setGridCaption(S::Grid::SSDataGrid1, QStringLiteral("Gefundene Patienten"));
            s->setButtonEnabled(S::Button::Command3, false);
            // The first row is preselected only in this branch, where the number check is switched
            // off.
            s->selectGridRow(S::Grid::SSDataGrid1, 0);
        }
    });
    p(25, [&] { status(*s, QStringLiteral("Ergebnis erfaßt")); });
}

// Here errcontrol is purely an output: it is reset to 0 and becomes 1 when the case found has no
// birth date. It also stays 0 when no case is found, so 0 alone does not mean that the panel was
// filled.
void get_from_systema(const QString& ambk, const QString& az, short& errcontrol)
{
    Proc p("[Module7] Sub get_from_systema(ambk As String, az As String, errcontrol As Integer)",
           {{"ambk", ambk}, {"az", az}, {"errcontrol", int(errcontrol)}});
    S* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    errcontrol = 0;
    const int century = caseCentury(az);
    const QString department = upper(ambk);
    p(2, [&] {
        s->setCaption(S::Caption::LkisMeldung, QStringLiteral("VOR SQL "));
        platform::DoEvents();
    });
    // The systema database, read-only, closed again on every way out.
    db::Database cn;
    // Declared after cn and therefore destroyed before it, while the connection object still
    // exists. The destructor also runs on the early returns and when an exception passes through;
    // it takes back the read-only mode before it closes.
    struct Close {
        db::Database& cn;
        ~Close()
        {
            cn.setAccessMode(false);
            cn.close();
        }
    } closeAtEnd{cn};
    p.guard(3, [&] {
        try {
            cn = db::Database::openPeer(systemaConnect());
            // Read-only mode is set on the open connection, before the first statement runs.
            cn.setAccessMode(true);
        } catch (const HemoraError& e) {
            // Nothing of the connect string, nor the driver's text that may repeat it, reaches the protocol.
            throw HemoraError(e.number(), QStringLiteral("Die systema-Datenbank (ODBCCONN) ist nicht erreichbar."), e.sqlState());
        }
    });
    // The inner join finds a case only if PAT_AUF_ARCHIV has a row with the same number, although
    // just the title comes from there. There is no WHERE: the search conditions are added to the
    // ON part with "and", which filters an inner join in the same way.
    QString sql = QStringLiteral(
        "SELECT PAT_AUF.PAT_PID_NR, PAT_AUF.PAT_AUF_NR, PAT_AUF.PAT_LAST_KLASSE, PAT_AUF.PAT_NAME, PAT_AUF.PAT_GEB_NAME, "
        "PAT_AUF.PAT_GEB_DATUM, PAT_AUF.PAT_GES, PAT_AUF.PAT_VORNAME, PAT_AUF.PAT_SVNR_4, PAT_AUF.PAT_LAST_LST, "
        "PAT_AUF.PAT_AMBK, PAT_AUF_ARCHIV.PAT_TITEL FROM PAT_AUF INNER JOIN PAT_AUF_ARCHIV ON "
        "PAT_AUF.PAT_AUF_NR = PAT_AUF_ARCHIV.PAT_AUF_NR");
    db::Params params;
    // A code made of blanks only counts as no department; the condition is then left out and the
    // row is chosen in step 8.
    const bool withDepartment = !vb::rtrim(ambk).isEmpty();
    if (withDepartment) {
        sql += QStringLiteral(" and pat_auf.pat_ambk = ?");
        params << department;
    }
    sql += QStringLiteral(" and pat_auf.pat_az = ? and pat_auf.pat_jhdt = ?");
    // The values must follow the order of the placeholders: the department if there is one, then
    // case number and century.
    params << vb::trim(az) << century;
    db::Recordset rs;
    p(4, [&] { rs = cn.query(sql, params); });
    p(5, [&] { status(*s, QStringLiteral("SQL abgesetzt")); });
    p(6, [&] {
        // The statement with the search values only; the connect string never reaches the file.
        QFile f(platform::ProgramFile(QStringLiteral("Abfrage.txt")));
        // Truncate means that the file holds the latest statement only. A failed write raises the
        // same error as a failed open.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(toAnsi(pcsStatementText(sql, params) + QStringLiteral("\r\n"))) < 0)
            throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(" (Abfrage.txt)"));
    });
    p(7, [&] { platform::DoEvents(); });
    if (p.left()) return;

    // The row: with a department code the first; without one the first case without a department.
    bool chosen = false;
    p(8, [&] {
        // Leaves the cursor on the chosen row, from which readCase reads later, so nothing may
        // move rs in between. Without a department code, rows with PAT_AMBK "CH", blank and "IN"
        // lead to the second one.
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (withDepartment) {
                chosen = true;
                break;
            }
            const QVariant d = rs.field(QStringLiteral("PAT_AMBK"));
            if (d.isNull() || vb::trim(d.toString()).isEmpty()) {
                chosen = true;
                break;
            }
        }
    });
    if (p.left()) return;
    // Reached with an empty result, and also when no department was given but each row found has
    // one.
    if (!chosen) {
        p(9, [&] {
            status(*s, QStringLiteral("KEIN Ergebnis vorhanden") + QStringLiteral(" pat_auf.pat_ambk = '") + department +
                           QStringLiteral("' ") + QStringLiteral(" pat_auf.pat_az = '") + vb::trim(az) + QStringLiteral("' ") +
                           QStringLiteral(" pat_auf.pat_jhdt = ") + QString::number(century));
            platform::DoEvents();
        });
        return;
    }
    p(10, [&] {
        status(*s, QStringLiteral("Ergebnis vorhanden"));
        platform::DoEvents();
        s->setButtonEnabled(S::Button::Command3, true);
    });
    CaseValues v;
    static const char* const columns[11] = {"PAT_NAME", "PAT_VORNAME", "PAT_TITEL", "PAT_GES", "PAT_GEB_DATUM", "PAT_GEB_NAME",
                                            "PAT_PID_NR", "PAT_AUF_NR", "PAT_SVNR_4", "PAT_LAST_LST", "PAT_LAST_KLASSE"};
    // Uses steps 11 to 21. The sex is kept as delivered here, and fillPanel upper-cases it for
    // display.
    readCase(p, 11, rs, v, columns, false);
    p(22, [&] {
        // A birth date column that was Null is still empty here, so it is counted just like a
        // blank one.
        v.gebdat = systemaBirthDate(v.gebdat);
        if (vb::trim(v.gebdat).isEmpty()) ++errcontrol;
    });
    p(23, [&] {
        // Only the birth name is cleaned here.
        if (!v.gebname.isEmpty()) Module8::namencheck(v.gebname);
        // Comes after the conversion of the date and the cleaning of the birth name, because the
        // panel shows the values as they stand now. The local patient grid is not filled in this
        // lookup.
        fillPanel(*s, v);
    });
}

}  // namespace Module7
