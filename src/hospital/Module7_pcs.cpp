// The case lookup in the hospital's PCS database, over a connection of its own: case, history of
// the patient identifier, ward and class, patient.
#include "hospital/Module7_hospital.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/IAdmissionScreen.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QDate>
#include <QSet>

namespace Module7 {

using namespace hemora;
using S = IAdmissionScreen;

// Looks up a case number in the PCS database and shows case, ward and patient on the admission
// screen. Both entry points at the end call lookup with a Pcs value that holds the differences
// between the two variants. lookup takes the connection data from landxrb in the local database,
// opens its own connection and reads ka_fall, the history table, bau_fall or fach_fall, and
// pat_dat. The order matters: the identifier from the case must be followed through its history
// before the patient is read, because pat_dat is searched with the last identifier.
QString pcsHistorySuccessor(const QString& histLog)
{
    // The successor is the last eight characters of the log text: "ALT 00012345" gives "00012345".
    // A text of eight characters or fewer comes back whole.
    const QString t = vb::trim(histLog);
    return t.size() > 8 ? t.right(8) : t;
}

QString pcsBirthDate(const QString& gebdat)
{
    // Only a text of exactly eight characters is taken as a date with a two-digit year. A
    // ten-character date, an empty text or any other length passes through, merely trimmed.
    const QString t = vb::trim(gebdat);
    if (t.size() != 8) return t;
    // A two-digit year takes the century that keeps the birth date from lying after this year.
    bool ok = false;
    const int yy = t.right(2).toInt(&ok);
    const int now = clock::now().date().year() % 100;
    // In a year ending in 30, the birth year 30 becomes 2030 and 31 becomes 1931. If the last two
    // characters are no number, 19 is used.
    const QString century = ok && yy <= now ? QStringLiteral("20") : QStringLiteral("19");
    return t.left(6) + century + t.right(2);
}

namespace {

// The leading number of a text, 0 without one.
double leadingNumber(const QString& text)
{
    // Takes one optional sign, then digits and points, so "12a" gives 12. A prefix that is no
    // valid number as a whole, such as "1.2.3" or a sign alone, gives 0.
    const QString t = vb::trim(text);
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
    while (i < t.size() && (t[i].isDigit() || t[i] == QLatin1Char('.'))) ++i;
    bool ok = false;
    const double d = t.left(i).toDouble(&ok);
    return ok ? d : 0;
}

// What differs between the two entry points. merant decides on the table prefix, the named columns
// instead of *, the long connect string, the hospital name from the screen and which log lines are
// written.
struct Pcs {
    bool merant;
    QString procedure;  // "get_from_pcs" / "get_from_pcs_merant"

    // Writes on each call, to a file that carries the workstation's name, while trace writes only
    // when TRACE_PCS is 1.
    void log(const QString& line) const
    {
        appendAnsi(platform::ProgramFile(vb::trim(gWorkstation) + QStringLiteral("_pcs.log")), line + QStringLiteral("\r\n"));
    }
    void trace(const QString& text) const
    {
        if (settings::integer(QStringLiteral("TRACE_PCS")) == 1) mod_tools::PCS_LOG_SQLSTMT(text, procedure);
    }
    // With merant, pat_dat becomes pub.pat_dat. The name goes into the statement as plain text, so
    // pass literals only; the history table's name comes from a setting and is checked separately
    // in step 7.
    QString table(const char* name) const
    {
        return (merant ? QStringLiteral("pub.") : QString()) + QString::fromLatin1(name);
    }
};

// Shows an empty text as well; a caller that wants to hide empty values has to test before the
// call.
void showPcsValue(S& s, S::Caption value, S::Title title, const QString& text)
{
    s.setCaptionVisible(value, true);
    s.setCaption(value, text);
    s.setTitleVisible(title, true);
}

// Runs under the Proc of the entry point. db1 is the local database with landxrb, cn the
// connection to PCS; the two must not be mixed up in the steps. fz is turned into a number only
// inside the steps that query with it.
void lookup(const Pcs& pcs, Proc& p, const QString& fz, Database& db1)
{
    S* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    db::Database cn;
    p(2, [&] {
        pcs.log(QStringLiteral("CN = NOTHING"));
        platform::DoEvents();
    });
    QString khname;
    p(3, [&] {
        // The name from the screen is only a fallback: the first active landxrb row by pos with
        // code P replaces it.
        if (pcs.merant) khname = s->hospitalName();
        const QString sql = QStringLiteral("Select KHNAME from LandXRB where hemora_duko = 'P' and aktiv = -1 order by pos");
        const db::Recordset rs = db1.query(sql);
        if (rs.isEOF())
            platform::MsgBox(QStringLiteral("In der Tabelle 'LANDXRB' wurde kein gültiger KHNAME gefunden. ") + sql);
        else
            khname = vb::trim(rs.text(QStringLiteral("KHNAME")));
    });
    QString khnr, dsn, database, uid, pwd, protocol;
    p(4, [&] { get_kh_landxrb(khname, khnr, dsn, database, uid, pwd, protocol, QStringLiteral("P"), db1); });
    // The connect string; its logged form leaves the password value out.
    const bool longForm = pcs.merant || settings::integer(QStringLiteral("PCS_VERSION")) == 0;
    const auto connectString = [&](const QString& password) {
        QString c = QStringLiteral("DSN=") + vb::trim(dsn) + QStringLiteral(";UID=") + vb::trim(uid) + QStringLiteral(";PWD=") +
                    password;
        // The short form, without these two parts, applies only to the variant without merant and
        // only when PCS_VERSION is not 0.
        if (longForm) c += QStringLiteral(";SVOPT=") + vb::trim(protocol) + QStringLiteral(";DATABASE=pathpt;");
        return c;
    };
    p(5, [&] {
        const QString shown = connectString(QString());
        if (!pcs.merant) {
            platform::DoEvents();
            pcs.log(QStringLiteral("VOR CONNECT ") + shown);
            pcs.log(QStringLiteral("NACH CONNECT ") + shown);
        }
        platform::DoEvents();
        // ODBC connects without any driver prompt.
        cn = db::Database::openPeer(connectString(vb::trim(pwd)));
        if (!pcs.merant) pcs.log(QStringLiteral("NACH ESTABLISHCONNECTION ") + shown);
    });
    if (p.left()) return;

    // The client condition on every statement.
    const QString mandant = vb::trim(settings::text(QStringLiteral("PCS_MANDANT")));
    // A negative setting such as -1 switches the condition off just as an empty one does. A
    // setting without a leading number counts as 0 and therefore searches for client 0.
    const bool withMandant = !mandant.isEmpty() && leadingNumber(mandant) >= 0;
    // The client condition is appended with AND, so each statement passed in needs a WHERE and
    // must not end in an ORDER BY. Its value is appended last to match the last placeholder. The
    // result pairs the rows with the statement text for the log.
    const auto run = [&](QString sql, db::Params params) {
        if (withMandant) {
            sql += QStringLiteral(" AND pcs_mand = ?");
            params << leadingNumber(mandant);
        }
        const QString written = pcsStatementText(sql, params);
        pcs.trace(written);
        return std::make_pair(cn.query(sql, params), written);
    };
    // Called inside the steps, so that a case number that is not a whole number fails as a type
    // mismatch in the step that needs it.
    const auto caseNumber = [&] {
        bool ok = false;
        const qlonglong n = vb::trim(fz).toLongLong(&ok);
        if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
        return n;
    };

    // caseId keeps the identifier found in ka_fall, which is shown at the end. current starts
    // equal to it and moves along the history to find the patient.
    QString caseId, current, ward;
    bool klasse = false, haveCase = false;
    p(6, [&] {
        const auto [rs, written] = run(QStringLiteral("SELECT ") + (pcs.merant ? QStringLiteral("i_nummer, kf_status") : QStringLiteral("*")) +
                                           QStringLiteral(" FROM ") + pcs.table("ka_fall") +
                                           QStringLiteral(" WHERE fall_zahl = ? AND kf_aktiv = 0"),
                                       {caseNumber()});
        pcs.log(QStringLiteral("NACH SELECT ka_fall ") + written);
        s->setCaptionVisible(S::Caption::LkisMeldung, true);
        // Set before the test for a row, so this text is what remains on the screen when the case
        // is unknown.
        s->setCaption(S::Caption::LkisMeldung, QStringLiteral("SQL abgesetzt"));
        platform::DoEvents();
        // An unknown case is no error: haveCase stays false, the steps for history, ward and
        // patient are skipped, and the connection is still closed at the end.
        if (rs.isEOF()) return;
        const QVariant id = rs.field(QStringLiteral("i_nummer"));
        if (id.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
        caseId = current = id.toString();
        haveCase = true;
    });
    if (haveCase) {
        // The history from identifier to identifier; a chain that comes back, or one of more than
        // 50 steps, ends with the last new identifier.
        p.guard(7, [&] {
            // A table name cannot be a bound parameter. It is joined into the statement as text,
            // so a name that fails the check raises an error before any history query runs.
            const QString hist = vb::trim(settings::text(QStringLiteral("HIST_MAIN_PCS")));
            if (!schema::Catalog::isPlainName(hist))
                throw HemoraError(err::InvalidProcedureCall, QStringLiteral("HIST_MAIN_PCS ist kein Tabellenname: ") + hist);
            // Starts with the identifier of the case itself, so a chain that leads back to its
            // beginning ends too.
            QSet<QString> seen{vb::trim(current)};
            for (int steps = 0; steps < 50; ++steps) {
                const auto [rs, written] =
                    run(QStringLiteral("SELECT ") + (pcs.merant ? QStringLiteral("hist_log") : QStringLiteral("*")) +
                            QStringLiteral(" FROM ") + hist + QStringLiteral(" WHERE hist_tab = '") +
                            (pcs.merant ? QStringLiteral("pub.pat_dat") : QStringLiteral("dbm.pat_dat")) +
                            QStringLiteral("' AND uidx = ?"),
                        {vb::trim(current)});
                if (pcs.merant) pcs.log(QStringLiteral("NACH SELECT hist_main ") + written);
                if (rs.isEOF()) break;
                const QVariant log = rs.field(QStringLiteral("hist_log"));
                if (log.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
                const QString next = pcsHistorySuccessor(log.toString());
                // With a history from A to B and from B back to A, the loop stops here while
                // current is still B, and the patient is searched as B.
                if (seen.contains(next)) break;
                seen.insert(next);
                current = next;
            }
        });
        p(8, [&] {
            const auto [rs, written] = run(QStringLiteral("SELECT bf_klasse, bf_lstelle FROM ") + pcs.table("bau_fall") +
                                               QStringLiteral(" WHERE fall_zahl = ? AND bf_aktiv = 0"),
                                           {caseNumber()});
            if (pcs.merant) pcs.log(QStringLiteral("NACH SELECT bau_fall ") + written);
            // Each row overwrites ward, so the last row counts. For klasse a single row with a
            // class other than 9101 is enough, and later rows do not reset it.
            for (const QVariantList& row : rs.rows()) {
                if (row.at(0).isNull() || row.at(1).isNull())
                    throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
                bool ok = false;
                const int k = row.at(0).toString().trimmed().toInt(&ok);
                if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
                // The class must fit a 16-bit number; 40000 is an overflow error, not a class.
                if (k < -32768 || k > 32767) throw HemoraError(err::Overflow, err::text(err::Overflow));
                // Compared after the conversion to a number, so "09101" counts as 9101 as well.
                if (QString::number(k) != QLatin1String("9101")) klasse = true;
                ward = row.at(1).toString();
            }
            // fach_fall is asked for the ward only when bau_fall has no row. It has no class
            // column in this query, so klasse then stays false.
            if (!rs.isEOF()) return;
            const auto [dept, deptWritten] = run(QStringLiteral("SELECT ff_lstelle FROM ") + pcs.table("fach_fall") +
                                                     QStringLiteral(" WHERE fall_zahl = ? AND ff_aktiv = 0"),
                                                 {caseNumber()});
            if (pcs.merant) pcs.log(QStringLiteral("NACH SELECT fach_fall ") + deptWritten);
            for (const QVariantList& row : dept.rows()) {
                if (row.at(0).isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
                ward = row.at(0).toString();
            }
        });
        bool found = false;
        db::Recordset patient;
        p(9, [&] {
            const QString columns = pcs.merant ? QStringLiteral("p_name, p_vnam, p_gebdat, p_anr, p_gname, p_vernum") : QStringLiteral("*");
            if (!pcs.merant) pcs.trace(QStringLiteral("Vor openresultset pat_dat"));
            // Searches with the end of the history chain, not with the identifier that ka_fall
            // holds.
            patient = run(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + pcs.table("pat_dat") +
                              QStringLiteral(" WHERE i_nummer = ?"),
                          {vb::trim(current)})
                          .first;
            if (!pcs.merant) pcs.trace(QStringLiteral("Vor openresultset pat_dat"));
            found = !patient.isEOF();
        });
        if (p.left()) return;
        if (found) {
            p(10, [&] {
                if (!pcs.merant) pcs.trace(QStringLiteral("Datensatz in pat_dat vorhanden"));
                s->setButtonEnabled(S::Button::Command3, true);
                // For columns that must hold a value. A NULL ends the whole step at that point:
                // captions already set stay, and the later ones are not filled.
                const auto value = [&](const char* column) {
                    const QVariant v = patient.field(QString::fromLatin1(column));
                    if (v.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
                    return v.toString();
                };
                const QString vorname = vb::trim(value("p_vnam")).toUpper();
                if (!vorname.isEmpty()) showPcsValue(*s, S::Caption::LKISVorname, S::Title::Lkvorname, vorname);
                const QString gebdat = pcsBirthDate(value("p_gebdat"));
                if (!gebdat.isEmpty()) showPcsValue(*s, S::Caption::LKISGEBDAT, S::Title::LKGebdat, gebdat);
                const QString anr = vb::trim(value("p_anr")).toUpper();
                // H becomes M and F becomes W; anything else, an empty text included, is shown as
                // U.
                showPcsValue(*s, S::Caption::LKisGeschl, S::Title::LKGeschl,
                     anr == QLatin1String("H") ? QStringLiteral("M") : anr == QLatin1String("F") ? QStringLiteral("W") : QStringLiteral("U"));
                // Birth name and insurance number may be NULL, so they are read directly and not
                // through value, which would end the step.
                const QVariant gname = patient.field(QStringLiteral("p_gname"));
                if (!gname.isNull() && !vb::trim(gname.toString()).isEmpty()) {
                    s->setCaptionVisible(S::Caption::LKISGebname, true);
                    QString cleaned = vb::trim(gname.toString()).toUpper();
                    // namencheck changes its argument in place, so the result is trimmed and
                    // upper-cased once more before it is shown.
                    Module8::namencheck(cleaned);
                    s->setCaption(S::Caption::LKISGebname, vb::trim(cleaned).toUpper());
                    s->setTitleVisible(S::Title::LKGebName, true);
                }
                const QVariant svnr = patient.field(QStringLiteral("p_vernum"));
                if (!svnr.isNull() && !vb::trim(svnr.toString()).isEmpty())
                    showPcsValue(*s, S::Caption::Lkissvnr, S::Title::LKSvNr, vb::trim(svnr.toString()).toUpper());
                // The family name comes last, so it appears only when the columns before it were
                // read without an error.
                showPcsValue(*s, S::Caption::Lkisname, S::Title::Lkname, vb::trim(value("p_name")).toUpper());
            });
            p(11, [&] {
                s->setCaption(S::Caption::LkisMeldung, QStringLiteral("Datenlesen aus PCS ohne Fehlermeldung!"));
                s->setCaptionVisible(S::Caption::LkisMeldung, true);
                platform::DoEvents();
            });
            p(12, [&] {
                // The identifier as found in ka_fall, even when the history led to another one for
                // the patient.
                const QString lic = vb::trim(caseId).toUpper();
                if (!lic.isEmpty()) showPcsValue(*s, S::Caption::Lkislic, S::Title::LKLIC, lic);
                const QString mac = vb::trim(fz).toUpper();
                if (!mac.isEmpty()) showPcsValue(*s, S::Caption::Lkismac20, S::Title::LKMAC20, mac);
            });
            p(13, [&] {
                // set_grid wants a variable for its first argument; the value is not used
                // afterwards.
                short scratch = 0;
                set_grid(scratch, db1);
            });
        } else {
            p(14, [&] {
                if (!pcs.merant) pcs.trace(QStringLiteral("Kein Datensatz in Pat_dat"));
                s->setButtonEnabled(S::Button::Command3, false);
                s->setCaptionVisible(S::Caption::LkisMeldung, true);
                s->setCaption(S::Caption::LkisMeldung, QStringLiteral("Keine Daten vom KIS-System! --> aus dbm.pat_dat"));
                // The screen's reaction to the caption enables the button again (the text is longer
                // than the one it knows): without patient data no new admission is offered.
                s->setButtonEnabled(S::Button::Command3, false);
            });
        }
    }
    p(15, [&] {
        // Stands outside the patient branch, so ward and class are also shown when pat_dat has no
        // row for the identifier.
        if (!vb::trim(ward).isEmpty()) showPcsValue(*s, S::Caption::Lkisstation, S::Title::LKStation, vb::trim(ward).toUpper());
        if (klasse) showPcsValue(*s, S::Caption::LKISKlasse, S::Title::LKlasse, QStringLiteral("X"));
    });
    p(16, [&] { cn.close(); });
}

}  // namespace

// Builds text for logs and files only; the queries themselves run with bound parameters. Strings
// are put in quotes, other types are written bare.
QString pcsStatementText(const QString& sql, const hemora::db::Params& params)
{
    QString out;
    int n = 0;
    for (const QChar c : sql) {
        // Placeholders take the parameters from left to right: "a = ? AND b = ?" with the string X
        // and the number 5 gives "a = 'X' AND b = 5". A question mark beyond the last parameter
        // stays as it is.
        if (c == QLatin1Char('?') && n < params.size()) {
            const QVariant& v = params.at(n++);
            out += v.typeId() == QMetaType::QString ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'') : v.toString();
        } else {
            out += c;
        }
    }
    return out;
}

// Variant without table prefix; here PCS_VERSION decides on the form of the connect string.
void get_from_pcs(const QString& fz, Database& db1)
{
    Proc p("[Module7] Sub get_from_pcs(fz As String, db1 As Database)", {{"fz", fz}, {"db1", objParam}});
    lookup(Pcs{false, QStringLiteral("get_from_pcs")}, p, fz, db1);
}

// Variant with the pub. prefix and named columns; its connect string has the long form whatever
// PCS_VERSION says.
void get_from_pcs_merant(const QString& fz, Database& db1)
{
    Proc p("[Module7] Sub get_from_pcs_merant(fz As String, db1 As Database)", {{"fz", fz}, {"db1", objParam}});
    lookup(Pcs{true, QStringLiteral("get_from_pcs_merant")}, p, fz, db1);
}

}  // namespace Module7
