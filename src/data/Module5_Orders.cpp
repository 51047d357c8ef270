// Blood-group order queue and work lists, admission side rows, print-job and scratch tables.
#include "data/Module5_Frame.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "core/UnitOfWork.h"


#include <QHash>
#include <QSet>
#include <QThread>
#include <optional>

namespace Module5 {

using namespace frame;
using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
namespace err = hemora::err;

namespace {

// Birth date in "dd.mm.yyyy" from either form.
QString displayBirthDate(const QString& gebdat)
{
    // A dot at the third character marks the day-first form, which is only trimmed. Other text
    // goes through ymdToDmy, which moves characters by position and checks no calendar:
    // "1980.12.24" becomes "24.12.1980".
    if (gebdat.mid(2, 1) == QLatin1String(".")) return hemora::vb::trim(gebdat);
    return ymdToDmy(hemora::vb::trim(gebdat));
}

// Today without separators, such as "20240307". The daily numbers of the work list start with it,
// and the search for them relies on this exact prefix.
QString compactToday() { return hemora::clock::now().date().toString(QStringLiteral("yyyyMMdd")); }

// Largest lfdnr of the rows a read returns, or nothing when it returns none.
std::optional<long> largest(Database& db, const QString& sql, const hemora::db::Params& params)
{
    // The read must select COUNT(*) first and the maximum second, because the two fields are taken
    // by position.
    auto rs = db.query(sql, params);
    // An aggregate read returns a row even when nothing matches, so the count, not the end of the
    // recordset, tells "no rows" from a stored maximum.
    if (rs.isEOF() || rs.field(0).toLongLong() == 0) return std::nullopt;
    return rs.field(1).toLongLong();
}


}  // namespace

// Stores one patein row and hands its running number back through n_lfdnr; the value passed in is
// merely reported to Proc. The number lies above those of today's active bgr_az rows and of the
// whole patein table.
void write_to_patein(const QString& Pnr, const QString& aufnahme, const QString& n_name, const QString& n_vorname,
                     const QString& n_gebdat, const QString& bgr, const QString& n_geschl, const QString& n_svnr,
                     const QString& n_mac, const QString& n_lic, short& n_lfdnr, Database& db1)
{
    Proc p("[Module5] Sub write_to_patein(Pnr As String, aufnahme As String, n_name As String, n_vorname As String, "
           "n_gebdat As String, bgr As String, n_geschl As String, n_svnr As String, n_mac As String, n_lic As String, "
           "n_lfdnr As Integer)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"n_name", n_name}, {"n_vorname", n_vorname}, {"n_gebdat", n_gebdat},
            {"bgr", bgr}, {"n_geschl", n_geschl}, {"n_svnr", n_svnr}, {"n_mac", n_mac}, {"n_lic", n_lic},
            {"n_lfdnr", static_cast<int>(n_lfdnr)}});
    // The running number is read and used in one unit of work. The local file serialises its writers;
    // a server reads the highest number without a lock, so both tables are locked first.
    p(1, [&] {
        // Declared outside the transaction because the number is still needed after it ends; the
        // body resets it, so a repeated run would not count on from an earlier result.
        long n = 1;
        db1.transaction([&] {
            n = 1;
            hemora::db::lockTables(db1, QStringList{QStringLiteral("patein"), QStringLiteral("bgr_az")});
            // Both reads add one of their own, so numbers can skip but do not repeat a stored one.
            // With 7 in bgr_az and 11 in patein, n goes 1, 8, 12; with 7 and 3 it goes 1, 8, 9.
            // With both empty it stays 1.
            if (auto m = largest(db1, QStringLiteral("SELECT COUNT(*), MAX(lfdnr) FROM bgr_az WHERE ANFDAT = ? AND aktiv <> 0"),
                                 {today()}))
                n = std::max(n, *m) + 1;
            if (auto m = largest(db1, QStringLiteral("SELECT COUNT(*), MAX(lfdnr) FROM patein"), {}))
                n = std::max(n, *m) + 1;
            // The caller receives a 16-bit number, so 32768 and above is refused here, before the
            // row is inserted.
            if (n > 32767) throw HemoraError(err::Overflow);
            // The key joins patient number, admission, n_mac, date and time to the second. Gdat
            // and Gebdat receive the same birth date text, unconverted, and flags are stored as -1
            // for true.
            Row(QStringLiteral("patein"))("intPE", hemora::vb::trim(Pnr) + hemora::vb::trim(aufnahme) + hemora::vb::trim(n_mac) + today() +
                                                       timeOfDay())("pnr", hemora::vb::trim(Pnr))("Aufnahme", hemora::vb::trim(aufnahme))(
                "Name", hemora::vb::trim(n_name))("Vorname", hemora::vb::trim(n_vorname))("Gdat", hemora::vb::trim(n_gebdat))(
                "Gebdat", hemora::vb::trim(n_gebdat))("Bgr", hemora::vb::trim(bgr))("Geschlecht", hemora::vb::trim(n_geschl))(
                "svnr", hemora::vb::trim(n_svnr))("MAC", hemora::vb::trim(n_mac))("LIC", hemora::vb::trim(n_lic))("lfdnr", static_cast<int>(n))(
                "AKUT", hemora::gAcuteIssueMode != 0 ? -1 : 0)("Werein", userCode())("Wannein", stamp())("aktiv", -1)
                .insert(db1);
        });
        // Reached when the transaction has come through; an exception from it leaves the caller's
        // number as it was.
        n_lfdnr = static_cast<short>(n);
    });
}

// Queues one row under the running number i, which the caller supplies. write_to_patein looks for
// the highest lfdnr among these rows by ANFDAT and aktiv, so the date must keep the form of
// today() and aktiv must be non-zero for the number to count there.
void write_to_bgr_az(const QString& Pnr, const QString& aufnahme, const QString& nname, const QString& vorname,
                     const QString& gebdat, short i, const QString& anm1, const QString& anm2, const QString& u1,
                     const QString& station, const QString& KONTO, const QString& tagesnumme, Database& db1)
{
    Proc p("[Module5] Sub write_to_bgr_az(Pnr As String, aufnahme As String, nname As String, vorname As String, "
           "gebdat As String, i As Integer, anm1 As String, anm2 As String, u1 As String, station As String, "
           "KONTO As String, tagesnumme As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"nname", nname}, {"vorname", vorname}, {"gebdat", gebdat},
            {"i", static_cast<int>(i)}, {"anm1", anm1}, {"anm2", anm2}, {"u1", u1}, {"station", station},
            {"KONTO", KONTO}, {"tagesnumme", tagesnumme}});
    // The key contains i, so two rows of one admission written in the same second stay apart while
    // their numbers differ. gdat keeps the birth date as given, while gebdat is brought to the
    // day-first form.
    p(1, [&] {
        Row(QStringLiteral("bgr_az"))("pnr", hemora::vb::trim(Pnr))("aufnahme", hemora::vb::trim(aufnahme))("name", hemora::vb::trim(nname))(
            "vorname", hemora::vb::trim(vorname))("gdat", hemora::vb::trim(gebdat))("gebdat", displayBirthDate(gebdat))("ANFDAT", today())(
            "druck", 0)("werein", userCode())(
            "INTBGR_AZ", hemora::vb::trim(Pnr) + hemora::vb::trim(aufnahme) + QString::number(i) + today() + timeOfDay())(
            "Anm1", hemora::vb::trim(anm1))("Anm2", hemora::vb::trim(anm2))("U1", hemora::vb::trim(u1))("station", hemora::vb::trim(station))(
            "konto", hemora::vb::trim(KONTO))("lfdnr", static_cast<int>(i))("tagesnumme", hemora::vb::trim(tagesnumme))("aktiv", -1)
            .insert(db1);
    });
}

// Works in two steps: the first finds the day number, the second stores the row with it.
// tagesnumme is purely an output, apart from being reported to Proc: its old text is replaced by
// the new number or by an empty text.
void write_to_bgr_arbeitsplatzliste(const QString& Pnr, const QString& aufnahme, const QString& nname,
                                    const QString& vorname, const QString& gebdat, QString& tagesnumme,
                                    const QString& DiaMednr, Database& db1)
{
    // tagesnumme is registered before DiaMedNr, so the desk lists DiaMedNr first.
    Proc p("[Module5] Sub write_to_bgr_arbeitsplatzliste(Pnr As String, aufnahme As String, nname As String, "
           "vorname As String, gebdat As String, tagesnumme As String, DiaMedNr As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"nname", nname}, {"vorname", vorname}, {"gebdat", gebdat},
            {"DiaMedNr", DiaMednr}, {"tagesnumme", tagesnumme}});
    QString day;
    p(1, [&] {
        day.clear();
        // A day number is given just to admission "0001", and then when the setting is 1. In other
        // cases day stays empty, the row is still stored, and the caller's tagesnumme ends up
        // empty.
        if (aufnahme != QLatin1String("0001") || hemora::settings::integer("PAT_LFD_TAGESUMMER_NUR_0001") != 1) return;
        // Today's rows are recognised by lfdnr, which holds DiaMednr, while the number to continue
        // comes from tagesnumme. A row therefore counts if its DiaMednr begins with the compact
        // date. Ordering by tagesnumme puts the highest number last, where MoveLast picks it up.
        auto rs = db1.query(QStringLiteral("SELECT tagesnumme FROM bgr_arbeitsplatzliste WHERE aktiv = -1 AND lfdnr LIKE ? "
                                           "ORDER BY tagesnumme"),
                            {compactToday() + QLatin1Char('%')});
        if (rs.isEOF()) {
            // The first number of a day, for example "2024030701".
            day = compactToday() + QStringLiteral("01");
            return;
        }
        rs.MoveLast();
        // The last two characters are the counter: "2024030709" gives 9 and then 10. A blank
        // tagesnumme reads as 0, so counting starts at 1 there too.
        const int next = hemora::vb::trim(rs.text(QStringLiteral("tagesnumme"))).right(2).toInt() + 1;
        // The labels carry two digits: a hundredth number of one day is refused.
        if (next > 99) throw HemoraError(err::Overflow);
        // Padding to two digits keeps text order equal to number order, which the sorted read
        // above depends on: 5 becomes "05", so it sorts before "10".
        day = compactToday() + QStringLiteral("%1").arg(next, 2, 10, QLatin1Char('0'));
    });
    tagesnumme = day;
    p(2, [&] {
        // The control mark goes on admissions other than "0001", and on those when BGR_ARBPL_REP_3
        // holds a non-blank text.
        const bool control = !hemora::vb::trim(hemora::settings::text("BGR_ARBPL_REP_3")).isEmpty() && aufnahme != QLatin1String("0001");
        Row row(QStringLiteral("bgr_arbeitsplatzliste"));
        // DiaMednr goes into both lfdnr and the key, untrimmed; the next call's search for the
        // day's rows reads it from lfdnr.
        row("pnr", hemora::vb::trim(Pnr))("aufnahme", hemora::vb::trim(aufnahme))("name", hemora::vb::trim(nname))("vorname", hemora::vb::trim(vorname))(
            "gdat", hemora::vb::trim(gebdat))("gebdat", displayBirthDate(gebdat))("ANFDAT", today())("werein", userCode())(
            "INTBGR_AZ", hemora::vb::trim(Pnr) + hemora::vb::trim(aufnahme) + DiaMednr + today() + timeOfDay())("lfdnr", DiaMednr)(
            "tagesnumme", day)("anm2", control ? QStringLiteral("BLUTGRUPPENKONTROLLE") : QString(""))("aktiv", -1);
        // Unless the setting is 1, the row goes through the caller's connection and so belongs to
        // whatever unit of work is open on it.
        if (hemora::settings::integer("DIAMED_DATABASE_LOCAL") != 1) {
            row.insert(db1);
            return;
        }
        // The workstation's DiaMed work-list file, named by the settings; it must exist. Another
        // file: written once the admission's unit stands, never on a connection opened inside it.
        hemora::db::afterCommit([row, path = diamedDatabasePath()] {
            Database dia = Database::openSqlite(path, false);
            // The statement text is built for the dia handle, since identifiers take the form that
            // handle's engine needs; the values are bound in the same column order.
            dia.transaction([&] { dia.execute(row.sqlText(dia), row.values()); });
            dia.close();
        });
    });
}

// Creates the order row of one analysis for sample P10001, unless an active one exists already. A
// duplicate is skipped without an error, so the call can be repeated for the same admission.
void write_to_anaerg(const QString& Pnr, const QString& aufnahme, const QString& anashort, const QString& ananr,
                     short muss, const QString& unit, Database& db1)
{
    Proc p("[Module5] Sub write_to_anaerg(Pnr As String, aufnahme As String, anashort As String, ananr As String, "
           "muss As Integer, unit As String, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"anashort", anashort}, {"ananr", ananr},
            {"muss", static_cast<int>(muss)}, {"unit", unit}});
    bool present = false;
    p(1, [&] {
        // Compares the parameters as given, and the insert stores them as given too, so both see
        // the same text. A row with another aktiv value does not count as present and leaves room
        // for a new one.
        present = exists(db1,
                         QStringLiteral("SELECT pnr FROM anaerg WHERE aktiv = -1 AND pnr = ? AND aufnahme = ? AND ananr = ? "
                                        "AND probenr = 'P10001'"),
                         {Pnr, aufnahme, ananr});
    });
    if (present) return;
    p(2, [&] {
        // The key includes ananr, which keeps several analyses apart when they are ordered for one
        // admission within the same second.
        Row(QStringLiteral("AnaErg"))("INTANA", Pnr + aufnahme + ananr + today() + timeOfDay())("pnr", Pnr)(
            "Aufnahme", aufnahme)("Probenr", QStringLiteral("P10001"))("ananr", ananr)("anashort", anashort)(
            "anaunit", unit)("muss", static_cast<int>(muss))("Wannauftra", stamp())("aktiv", -1)
            .insert(db1);
    });
}

namespace {
// Shared body of the two person writers. Table and column arrive as literals from them; the
// person's name is reported to Proc as anf_pers for both tables.
void personRow(const char* signature, const char* table, const char* column, const QString& Pnr,
               const QString& aufnahme, const QString& person, Database& db1)
{
    Proc p(signature, {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"anf_pers", person}});
    QString key;
    // The key ties the person to the admission's stored row, so it has to be looked up before the
    // insert is built.
    p(1, [&] { key = services().get_intpd(Pnr, aufnahme, db1); });
    p(2, [&] {
        Row(QString::fromLatin1(table))("INTPD", hemora::vb::trim(key))("pnr", hemora::vb::trim(Pnr))("Aufnahme", hemora::vb::trim(aufnahme))(
            column, hemora::vb::trim(person))("aktiv", -1)
            .insert(db1);
    });
}
}  // namespace

// Differs from write_to_abn_pers in the signature text and in the table and column name alone; a
// change to the stored row belongs in personRow and affects both.
void write_to_anf_pers(const QString& Pnr, const QString& aufnahme, const QString& anf_pers, Database& db1)
{
    personRow("[Module5] Sub write_to_anf_pers(Pnr As String, aufnahme As String, anf_pers As String)", "anf_pers",
              "anf_pers", Pnr, aufnahme, anf_pers, db1);
}

void write_to_abn_pers(const QString& Pnr, const QString& aufnahme, const QString& anf_pers, Database& db1)
{
    personRow("[Module5] Sub write_to_abn_pers(Pnr As String, aufnahme As String, anf_pers As String)", "abn_pers",
              "abn_pers", Pnr, aufnahme, anf_pers, db1);
}

// Stores the diagnosis under the key of its admission, with the texts untrimmed.
void write_to_diagnose(const QString& Pnr, const QString& aufnahme, const QString& Diagnose, Database& db1)
{
    Proc p("[Module5] Sub write_to_diagnose(Pnr As String, aufnahme As String, Diagnose As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"Diagnose", Diagnose}});
    QString key;
    p(1, [&] { key = services().get_intpd(Pnr, aufnahme, db1); });
    // Without an admission key there is nothing to attach the diagnosis to: the call ends without
    // a row and without an error.
    if (hemora::vb::trim(key).isEmpty()) return;
    p(2, [&] {
        Row(QStringLiteral("Diagnose"))("INTPD", key)("pnr", Pnr)("Aufnahme", aufnahme)("Diagnose", Diagnose).insert(db1);
    });
}

// Stores a remark in Dat_An or IntAnm, chosen by Tabelle without regard to case. Other names end
// the call silently. The first step waits if necessary and inserts; the second remembers what was
// written for the next call.
void write_to_anmerkung(const QString& Pnr, const QString& aufnahme, const QString& anm, const QString& Tabelle,
                        Database& db1)
{
    Proc p("[Module5] Sub write_to_anmerkung(Pnr As String, aufnahme As String, anm As String, Tabelle As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"anm", anm}, {"Tabelle", Tabelle}});
    const QString upper = Tabelle.toUpper();
    if (upper != QLatin1String("DAT_AN") && upper != QLatin1String("INTANM")) return;
    // Keys carry the admission and the second: a remark of an admission never shares its second with
    // an earlier one of that admission in its table. Only then is the next second waited for (a held
    // test clock never moves: nothing to wait for), not a whole second after every remark.
    struct Written {
        // Date and time of the latest remark in a table, with the admissions that received one in
        // that second. Older seconds need no memory, because the clock has moved past them.
        QString second;
        QSet<QString> admissions;
    };
    static QHash<QString, Written> written;
    // The fixed spelling serves as map key as well as table name, so "dat_an" and "DAT_AN" share
    // one entry.
    const QString table = upper == QLatin1String("DAT_AN") ? QStringLiteral("Dat_An") : QStringLiteral("IntAnm");
    const QString admission = hemora::vb::trim(Pnr) + hemora::vb::trim(aufnahme);
    QString second;
    p(1, [&] {
        // The first remark of a table finds a fresh entry with an empty second. That equals no
        // date and time, so it goes ahead without waiting.
        const Written& w = written[table];
        while (!hemora::clock::fixed() && today() + timeOfDay() == w.second && w.admissions.contains(admission)) QThread::msleep(20);
        // Read once after the wait and kept, so the stored key and the remembered second agree
        // even if the clock ticks during the insert.
        second = today() + timeOfDay();
        // A random 0 to 99 closes the key. The text column is Anm1 in Dat_An and Anm in IntAnm;
        // the remark loses its trailing blanks but keeps its leading ones.
        Row{table}("Intpd", admission + second + QString::number(rndInt(100)))("Pnr", hemora::vb::trim(Pnr))(
            "Aufnahme", hemora::vb::trim(aufnahme))(table == QLatin1String("Dat_An") ? "Anm1" : "Anm", hemora::vb::rtrim(anm))("aktiv", -1)
            .insert(db1);
    });
    p(2, [&] {
        Written& w = written[table];
        // A new second replaces the entry with an empty set; the same second adds to it. The set
        // thus holds no more than the admissions of one second.
        if (w.second != second) w = {second, {}};
        w.admissions.insert(admission);
    });
}

// Stores one line of a print job. Inhalt and datum_an are changed for the caller as well: the
// content comes back trimmed and a year-first date comes back day-first.
void write_to_befuakan(const QString& Aufnahme, const QString& art, QString& Inhalt, const QString& Anm,
                       QString& datum_an, const QString& jobnr, short zeilennr, Database& db1)
{
    Proc p("[Module5] Sub write_to_befuakan(Aufnahme As String, art As String, Inhalt As String, Anm As String, "
           "datum_an As String, jobnr As String, zeilennr As Integer)",
           {{"Aufnahme", Aufnahme}, {"art", art}, {"Inhalt", Inhalt}, {"Anm", Anm}, {"datum_an", datum_an},
            {"jobnr", jobnr}, {"zeilennr", static_cast<int>(zeilennr)}});
    p(1, [&] {
        // Five digits with leading zeros: 42 gives "0000042", of which the right five are "00042".
        // A positive 16-bit number has at most five digits, so none is lost.
        const QString line = (QStringLiteral("00000") + QString::number(zeilennr)).right(5);
        // Line number and a random 1 to 100000 follow the time, because the lines of one job are
        // often written within the same second.
        const QString key = hemora::vb::trim(Aufnahme) + today() + timeOfDay() + line + QString::number(rndInt(100000) + 1);
        Inhalt = hemora::vb::trim(Inhalt);
        // A blank date goes back to the caller as a single blank, while the row stores it trimmed
        // to empty. With a dot at the fifth character, "2024.03.07" turns into "07.03.2024"; other
        // forms pass unchanged.
        if (hemora::vb::trim(datum_an).isEmpty()) datum_an = QStringLiteral(" ");
        else if (datum_an.mid(4, 1) == QLatin1String(".")) datum_an = ymdToDmy(datum_an);
        // COMPNAME, JOBNR and PRINTDATE are what the delete functions below select by. PRINTDATE
        // has to stay year-first, because it is compared as text there.
        Row(QStringLiteral("befuakan"))("Intbakan", key)("Aufnahme", hemora::vb::trim(Aufnahme))("Art", hemora::vb::trim(art))(
            "Inhalt", Inhalt)("ANM", hemora::vb::trim(Anm))("Datum", hemora::vb::trim(datum_an).left(10))("JOBNR", hemora::vb::trim(jobnr))(
            "COMPNAME", hemora::vb::trim(hemora::gWorkstation))("PRINTDATE", today())("aktiv", -1)
            .insert(db1);
    });
}

namespace {
// The catalogue name of an allowed table, or empty when the name is not in the set.
QString allowed(const QString& name, std::initializer_list<const char*> set)
{
    // Surrounding blanks and case are ignored, but the result is the spelling from the set. A
    // table name cannot be a bound parameter, so the text joined into a statement is one of the
    // literals here, not the caller's.
    const QString n = hemora::vb::trim(name);
    for (const char* s : set)
        if (n.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return QString::fromLatin1(s);
    return QString();
}

bool hasWorkstationColumn(const QString& table)
{
    // The answer decides in delete_tabelle between deleting one workstation's rows and emptying
    // the whole table. A table without a definition counts as having no such column.
    const auto* t = tableDef(table);
    return t && t->column(QStringLiteral("compname"));
}
}  // namespace

// Empties one of the listed work tables; a name outside the list does nothing and raises nothing.
// A table added to the list needs its compname column in the schema definition if workstations are
// to keep their own rows.
void delete_tabelle(const QString& TabName, Database& db1)
{
    Proc p("[Module5] Sub delete_tabelle(TabName As String)", {{"TabName", TabName}});
    const QString table =
        allowed(TabName, {"K_AZ_TMP", "Befuakan", "Kon_Temp", "Kons_gesamt_info", "KonsEin", "BestInst", "BestErf", "KonsBest"});
    if (table.isEmpty()) return;
    p(1, [&] {
        // A work table that records its workstation is emptied for this workstation only.
        if (hasWorkstationColumn(table))
            exec(db1, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE compname = ?"), {hemora::gWorkstation});
        else
            exec(db1, QStringLiteral("DELETE FROM ") + table);
    });
}

// Removes this workstation's rows whatever the table definition says, so a table added to the list
// must have a compname column.
void delete_tabelle_select(const QString& TabName, Database& db1)
{
    Proc p("[Module5] Sub delete_tabelle_select(TabName As String)", {{"TabName", TabName}});
    const QString table = allowed(TabName, {"kalarm", "befuakan"});
    if (table.isEmpty()) return;
    p(1, [&] {
        exec(db1, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE compname = ?"), {hemora::gWorkstation});
    });
}

// Clears old and job "0" print lines of this workstation. The name merely decides whether to act,
// since the statement names befuakan itself.
void delete_tabelle_select_datum(const QString& TabName, Database& db1)
{
    Proc p("[Module5] Sub delete_tabelle_select_datum(TabName As String)", {{"TabName", TabName}});
    if (allowed(TabName, {"BefuAkAn", "Befuakan"}).isEmpty()) return;
    p(1, [&] {
        // Year-first dates sort as text in calendar order. On 2024.03.07 the limit is 2024.03.05:
        // rows printed on 2024.03.04 or earlier go, while those of the last two days and today
        // stay unless their job is "0".
        const QString before = hemora::clock::now().date().addDays(-2).toString(QStringLiteral("yyyy.MM.dd"));
        // Job "0" rows are taken from this workstation only: another one may be printing its own.
        exec(db1,
             QStringLiteral("DELETE FROM befuakan WHERE compname = ? AND (printdate < ? OR jobnr = '0')"),
             {hemora::gWorkstation, before});
    });
}

}  // namespace Module5
