// Unit work rows, sub-depot issues, unit movements and returns,
// transfusion rows and monthly statistics, unit archive, history and remarks.
#include "data/Module5_Frame.h"
#include "data/Module5_Assignment.h"
#include "core/Clock.h"
#include "core/CurrentRow.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"

namespace Module5 {

using namespace frame;
using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
namespace err = hemora::err;

namespace {

// The trim comes first, so a column holding only spaces counts as empty too and comes back as one
// blank. write_to_subdepot uses this for the unit's ABLDATUM, where a missing date must not stop
// the issue.
QString orBlank(const hemora::db::Recordset& rs, const char* col)
{
    const QString v = hemora::vb::trim(rs.text(QString::fromLatin1(col)));
    return v.isEmpty() ? QStringLiteral(" ") : v;
}


// A text a read must not find missing.
QString required(const hemora::db::Recordset& rs, const char* col)
{
    // Only a null is refused. An empty or blank text passes and is returned as it stands, so
    // callers that trim the result can still end up with an empty value.
    if (rs.isNull(QString::fromLatin1(col))) throw HemoraError(err::InvalidUseOfNull);
    return rs.text(QString::fromLatin1(col));
}

// Builds the primary key for the k_az_tmp and kon_temp rows. The identifying parts come first,
// then date and time, then a random number that tells apart rows written for the same unit at the
// same moment.
QString workKey(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart)
{
    // The cut to 61 characters takes from the end, so with long identifiers the random digits are
    // the first to go, then the time. Keep the parts that must survive at the front.
    return (hemora::vb::trim(Pnr) + hemora::vb::trim(aufnahme) + hemora::vb::trim(KNR) + hemora::vb::trim(bart) + today() + timeOfDay() +
            QString::number(rndInt(10000) + 1))
        .left(61);
}

}  // namespace

// Adds one active ak4kons row for a unit assigned to a patient. Each text is trimmed before it is
// stored, and nothing is looked up or checked here: the caller has to supply matching patient and
// unit data.
void write_to_ak4kons(const QString& Pnr, const QString& AUFNAHME, const QString& bart, const QString& BGR,
                      const QString& KNR, const QString& stat, const QString& Name, const QString& vorname,
                      const QString& abldat, const QString& Geschlecht, const QString& gebdat, const QString& konsbgr,
                      Database& db1)
{
    Proc p("[Module5] Sub write_to_ak4kons(Pnr As String, AUFNAHME As String, bart As String, BGR As String, "
           "KNR As String, stat As String, Name As String, vorname As String, abldat As String, Geschlecht As String, "
           "gebdat As String, konsbgr As String)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"bart", bart}, {"BGR", BGR}, {"KNR", KNR}, {"stat", stat},
            {"Name", Name}, {"vorname", vorname}, {"abldat", abldat}, {"Geschlecht", Geschlecht}, {"gebdat", gebdat},
            {"konsbgr", konsbgr}});
    p(1, [&] {
        // The key is built here and not through workKey: bart stands before KNR, a blank separates
        // the random number, and there is no cut in length. The flag column's name comes from
        // konszuFlagColumn() at run time, so it is not a fixed part of the statement. The -1 in
        // aktiv marks a live row, the value the reads in these functions filter on.
        Row(QStringLiteral("ak4kons"))("INTKZU", hemora::vb::trim(Pnr) + hemora::vb::trim(AUFNAHME) + hemora::vb::trim(bart) + hemora::vb::trim(KNR) +
                                                     today() + timeOfDay() + QLatin1Char(' ') + QString::number(rndInt(10)))(
            "pnr", hemora::vb::trim(Pnr))("Aufnahme", hemora::vb::trim(AUFNAHME))("bart", hemora::vb::trim(bart))("bgr", hemora::vb::trim(BGR))(
            "konsbgr", hemora::vb::trim(konsbgr))("knr", hemora::vb::trim(KNR))("stat", hemora::vb::trim(stat))("name", hemora::vb::trim(Name))(
            "vorname", hemora::vb::trim(vorname))("abldat", hemora::vb::trim(abldat))("geschlecht", hemora::vb::trim(Geschlecht))(
            "gebdat", hemora::vb::trim(gebdat))(konszuFlagColumn(), -1)("aktiv", -1)
            .insert(db1);
    });
}

// Adds a work row tagged with the workstation name, so that rows of different workstations can be
// told apart in the shared table. Unlike write_to_ak4kons it stores the identifiers exactly as
// passed; only the key is built from trimmed parts.
void write_to_k_az_tmp(const QString& KNR, const QString& Pnr, const QString& aufnahme, const QString& bart,
                       const QString& standort, const QString& bgr, const QString& abldat, Database& db1)
{
    Proc p("[Module5] Sub write_to_k_az_tmp(KNR As String, Pnr As String, aufnahme As String, bart As String, "
           "standort As String, bgr As String, abldat As String)",
           {{"KNR", KNR}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bart", bart}, {"standort", standort}, {"bgr", bgr},
            {"abldat", abldat}});
    p(1, [&] {
        // abldat has to arrive year first. It goes unchanged into the column abldatum, while the
        // column abldat gets the day-first form from ymdToDmy, so the parameter and the column of
        // the same name hold different layouts.
        Row(QStringLiteral("k_az_tmp"))("INTKAZTMP", workKey(Pnr, aufnahme, KNR, bart))("pnr", Pnr)("aufnahme", aufnahme)(
            "knr", KNR)("bart", bart)("standort", standort)("bgr", bgr)("abldat", ymdToDmy(abldat))("abldatum", abldat)(
            "compname", hemora::gWorkstation)("aktiv", -1)
            .insert(db1);
    });
}

// Sister of write_to_k_az_tmp for kon_temp, with the same key scheme and workstation tag. It also
// records the user and the time of entry, and takes abldatum as given without deriving a second
// date form.
void write_to_kon_temp(const QString& KNR, const QString& stat, const QString& bgr, const QString& bart,
                       const QString& abldatum, const QString& Pnr, const QString& aufnahme, Database& db1)
{
    Proc p("[Module5] Sub write_to_kon_temp(KNR As String, stat As String, bgr As String, bart As String, "
           "abldatum As String, Pnr As String, aufnahme As String)",
           {{"KNR", KNR}, {"stat", stat}, {"bgr", bgr}, {"bart", bart}, {"abldatum", abldatum}, {"Pnr", Pnr},
            {"aufnahme", aufnahme}});
    p(1, [&] {
        Row(QStringLiteral("kon_temp"))("intk_tmp", workKey(Pnr, aufnahme, KNR, bart))("knr", KNR)("stat", stat)("bgr", bgr)(
            "bart", bart)("abldatum", abldatum)("pnr", Pnr)("aufnahme", aufnahme)("werein", userCode())("wannein", stamp())(
            "aktiv", -1)("compname", hemora::gWorkstation)
            .insert(db1);
    });
}

// Issues a unit to a sub-depot by collecting data from the unit's stock row, the patient and the
// admission, and then writing a single kons_subdepot row. If one of the needed records is not
// found, nothing is written and the caller gets no return value telling so. A null in a column
// read through required() raises an error instead.
void write_to_subdepot(const QString& Pnr, const QString& AUFNAHME, const QString& KNR, const QString& bart,
                       const QString& sName, const QString& sVorname, const QString& sGDat, const QString& sGeschlecht,
                       const QString& sSubdepot, const QString& sUebernommen, Database& db1)
{
    Proc p("[Module5] Sub write_to_subdepot(Pnr As String, AUFNAHME As String, KNR As String, bart As String, "
           "sName As String, sVorname As String, sGDat As String, sGeschlecht As String, sSubdepot As String, "
           "db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"KNR", KNR}, {"bart", bart}, {"sName", sName}, {"sVorname", sVorname},
            {"sGDat", sGDat}, {"sGeschlecht", sGeschlecht}, {"sSubdepot", sSubdepot}, {"db1", objParam}});
    // Each step is a lambda of its own, so a return inside it leaves only that step. This flag is
    // what carries "record not found" on to the later steps and finally prevents the insert.
    bool missing = false;
    // The dash and the blank are the values stored when the admission row exists but its opdatum
    // or kisnr is null. An admission row that does not exist is a different case and stops the
    // issue altogether.
    QString unitBgr, stockKey, abldatum, patBgr, opdatum = QStringLiteral("-"), kisnr = QStringLiteral(" "), station, extKurz;
    // The comparison is exact, including upper case. Only this destination needs the station and
    // its short name, so steps 4 and 5 run for it alone, and a missing station does not hinder an
    // issue to another sub-depot.
    const bool extern_ = sSubdepot == QLatin1String("EXTERN");
    p(1, [&] {
        auto rs = db1.query(QStringLiteral("SELECT INTB1OLD, BGR, ABLDATUM FROM blutban1 WHERE KNR = ? AND BART = ? AND AKTIV = -1"),
                            {KNR, bart});
        if (rs.isEOF()) {
            missing = true;
            return;
        }
        // The stock row's own key is kept because the new row's key is derived from it in step 7.
        stockKey = hemora::vb::trim(required(rs, "INTB1OLD"));
        unitBgr = hemora::vb::trim(required(rs, "BGR"));
        abldatum = orBlank(rs, "ABLDATUM");
    });
    if (!missing) p(2, [&] {
        // The patient's blood group is read separately from the unit's, and both are stored side
        // by side as PatBgr and Bgr. They may differ, and no compatibility check takes place here.
        auto rs = db1.query(QStringLiteral("SELECT BGR FROM patstamm WHERE PNR = ? AND AKTIV = -1"), {Pnr});
        if (rs.isEOF()) missing = true;
        else patBgr = hemora::vb::trim(required(rs, "BGR"));
    });
    if (!missing) p(3, [&] {
        auto rs = db1.query(QStringLiteral("SELECT opdatum, kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                            {Pnr, AUFNAHME});
        if (rs.isEOF()) {
            missing = true;
            return;
        }
        if (!rs.isNull(QStringLiteral("opdatum"))) opdatum = hemora::vb::trim(rs.text(QStringLiteral("opdatum")));
        if (!rs.isNull(QStringLiteral("kisnr"))) kisnr = hemora::vb::trim(rs.text(QStringLiteral("kisnr")));
    });
    if (!missing && extern_) p(4, [&] {
        // Step 5 searches with the station found here, so the order of the two steps matters.
        auto rs = db1.query(QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                            {Pnr, AUFNAHME});
        if (rs.isEOF()) missing = true;
        else station = hemora::vb::trim(rs.text(QStringLiteral("stat")));
    });
    if (!missing && extern_) p(5, [&] {
        // The station must be an active account flagged extern. An internal station finds no row,
        // sets missing and so ends the issue without an insert.
        auto rs = db1.query(QStringLiteral("SELECT ext_kurz FROM konten WHERE stat = ? AND extern = -1 AND aktiv = -1"),
                            {station});
        if (rs.isEOF()) missing = true;
        else extKurz = hemora::vb::trim(rs.text(QStringLiteral("ext_kurz")));
    });
    // All lookups have to be complete before this point, because the insert below uses their
    // results without testing them again.
    if (missing || p.left()) return;
    p(7, [&] {
        // The key is the stock key followed by the time, cut to 48 characters, so a long stock key
        // shortens the time part. STAT depends on the setting VERBUND_IN_ONE_DB: any value other
        // than 0 gives AUE, and 0 gives WTG.
        Row(QStringLiteral("kons_subdepot"))("Intb1old", (stockKey + timeOfDay()).left(48))("Pnr", Pnr)("Aufnahme", AUFNAHME)(
            "KNR", KNR)("Bart", bart)("Bgr", unitBgr)("Name", sName)("Vorname", sVorname)("Geschlecht", sGeschlecht)(
            "Gdat", sGDat)("PatBgr", patBgr)("opdatum", opdatum)("CompName", hemora::vb::trim(hemora::gWorkstation))(
            "Abldatum", abldatum)("kisnr", kisnr)("subdepot", sSubdepot)("werein", userCode())("wannein", stamp())(
            "UEBERNOMMEN", sUebernommen)("EXT_KURZ", extern_ ? extKurz : QString(""))(
            "STAT", hemora::settings::integer("VERBUND_IN_ONE_DB") != 0 ? QStringLiteral("AUE") : QStringLiteral("WTG"))("Aktiv", -1)
            .insert(db1);
    });
}

// Writes one movement of a unit for a patient and picks its alarm dates from three sources in
// fixed order. Values in carried win over everything else; otherwise krtest -1 computes a new
// date; otherwise, with fk 1, the dates are copied from the stock row. With krtest 0 and fk 1 and
// an active stock row, for example, that row gets status FK and the movement is stored with status
// FK too.
void write_to_konsbew(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart, short krtest,
                      const QString& was, short fk, Database& db1, const std::optional<CarriedMovement>& carried)
{
    Proc p("[Module5] Sub write_to_konsbew(Pnr As String, aufnahme As String, KNR As String, bart As String, "
           "krtest As Integer, was As String, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"KNR", KNR}, {"bart", bart}, {"krtest", static_cast<int>(krtest)},
            {"was", was}, {"db1", objParam}});
    // Marking the stock row and writing the movement stand or fall together.
    p(1, [&] {
        // The key uses the arguments as passed, while the columns below store them trimmed. Search
        // for a movement by its columns and not by a rebuilt key.
        const QString key = Pnr + aufnahme + KNR + bart + today() + timeOfDay() + QLatin1Char(' ') +
                            QString::number(rndInt(10000));
        db1.transaction([&] {
            QString aladatum(""), aladat("");
            // A carried movement keeps its earlier dates and status. This test has to stay first,
            // or a krtest of -1 would start a new alarm period for it.
            if (carried) {
                aladatum = carried->aladatum;
                aladat = carried->aladat;
            } else if (krtest == -1) {
                // Both texts are the same day in two layouts. With KT_ALARM_NORMAL at 3, a
                // movement written on 30.01.2024 gets 02.02.2024 and 2024.02.02.
                const QDate alarm = hemora::clock::now().date().addDays(hemora::settings::integer("KT_ALARM_NORMAL"));
                aladatum = alarm.toString(QStringLiteral("dd.MM.yyyy"));
                aladat = alarm.toString(QStringLiteral("yyyy.MM.dd"));
            } else {
                auto rs = db1.query(QStringLiteral("SELECT ABLDATUM, abldat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"),
                                    {hemora::vb::trim(KNR), hemora::vb::trim(bart)});
                // Without fk 1 the row that was read is ignored: the dates keep their initial
                // value and the stock status is not touched. The movement itself is inserted in
                // either case, even when no active stock row exists.
                if (!rs.isEOF() && fk == 1) {
                    aladatum = rs.text(QStringLiteral("ABLDATUM"));
                    aladat = rs.text(QStringLiteral("abldat"));
                    exec(db1, QStringLiteral("UPDATE blutban1 SET status = 'FK' WHERE knr = ? AND bart = ? AND aktiv = -1"),
                         {hemora::vb::trim(KNR), hemora::vb::trim(bart)});
                }
            }
            Row(QStringLiteral("konsbew"))("INTKRANAL", key)("pnr", hemora::vb::trim(Pnr))("Aufnahme", hemora::vb::trim(aufnahme))(
                "knr", hemora::vb::trim(KNR))("bart", hemora::vb::trim(bart))("aladatum", aladatum)("aladat", aladat)("was", hemora::vb::trim(was))(
                "Werein", userCode())("Wannein", stamp())("aktiv", -1)(
                "Status", carried ? carried->status : krtest == 0 && fk == 1 ? QStringLiteral("FK") : QString(""))
                .insert(db1);
        });
    });
}

// Writes a movement only if the patient's admission has no active one for this unit yet. Returns
// true when it wrote one and false when it found one. It first locks the active stock row, so two
// callers handling the same unit pass the check one after the other. With stockRowLocked the
// caller states that it already holds that lock in the current transaction. Carried values cannot
// be handed through here.
bool write_to_konsbew_once(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart, short krtest,
                           const QString& was, short fk, Database& db1, bool stockRowLocked)
{
    // A row lock lasts until its transaction ends. Outside one it would be gone before the check
    // below, and two workstations could both find no movement and both write one, so the call is
    // refused before anything is read.
    if (!db1.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Konservenbewegung außerhalb einer Transaktion: ") + KNR + QLatin1Char(' ') + bart);
    const QString knr = hemora::vb::trim(KNR), art = hemora::vb::trim(bart);
    // The lock and the read are two statements: on the server a statement reads as of its start,
    // before it waited for the lock, and would miss the movement its holder just committed.
    if (!stockRowLocked)
        db1.query(QStringLiteral("SELECT knr FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") + db1.forUpdate(), {knr, art});
    // The search values are trimmed just as write_to_konsbew trims them when storing. If only one
    // side trimmed, an existing movement would be overlooked. Movements that are no longer active
    // do not block a new one.
    if (db1.scalar(QStringLiteral("SELECT 1 FROM konsbew WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? AND aktiv = -1"),
                   {hemora::vb::trim(Pnr), hemora::vb::trim(aufnahme), knr, art}))
        return false;
    write_to_konsbew(Pnr, aufnahme, KNR, bart, krtest, was, fk, db1);
    return true;
}

// Records the return of a unit, first in the log and then in the retour table. The previous
// station aus_stat goes only into the log line; the table row has no column for it.
void write_to_retour(const QString& Pnr, const QString& aufnahme, const QString& bart, const QString& KNR,
                     const QString& aus_stat, Database& db1)
{
    Proc p("[Module5] Sub write_to_retour(Pnr As String, aufnahme As String, bart As String, KNR As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bart", bart}, {"KNR", KNR}});
    p(1, [&] {
        appendLog(hemora::gLogKonserven, QStringLiteral("KONERVEN-Retour ") + KNR + QLatin1Char(' ') + bart + QLatin1Char(' ') +
                                             userCodeDigits() + QLatin1Char(' ') + stamp() + QLatin1Char(' ') + Pnr +
                                             QLatin1Char(' ') + aufnahme + QStringLiteral(" Aus Staus = ") + aus_stat);
    });
    p(2, [&] {
        // The setting KONS_RETOUR_PRINT decides the starting state: with 1 the row gets aktiv -2,
        // otherwise the usual -1. A query filtering on aktiv = -1 therefore does not see returns
        // written under that setting.
        Row(QStringLiteral("retour"))("intkranal", Pnr + aufnahme + KNR + bart + today() + timeOfDay())("knr", KNR)("bart", bart)(
            "aufnahme", aufnahme)("pnr", Pnr)("werein", userCode())("wannein", stamp())("retdatum", todayDisplay())(
            "retdat", today())("aktiv", hemora::settings::integer("KONS_RETOUR_PRINT") == 1 ? -2 : -1)
            .insert(db1);
    });
}

// Stamps the current time as wannaus on the unit's stock rows. write_to_ban1old calls it as its
// first step, so archiving a unit also changes blutban1.
void wannaus_bei_Konserven(const QString& KNR, const QString& BART, Database& db1)
{
    Proc p("[Module5] Sub wannaus_bei_Konserven(KNR As String, BART As String, db1 As Database)",
           {{"KNR", KNR}, {"BART", BART}, {"db1", objParam}});
    // Any setting other than 1 makes this a no-op, and write_to_ban1old tests the same setting
    // before it fills its own wannaus column. Keep the two tests alike, or stock and archive would
    // disagree on whether the time is recorded.
    if (hemora::settings::integer("WANNAUS_BEI_KONSERVEN") != 1) return;
    p(1, [&] {
        // There is no filter on aktiv, so inactive stock rows of the same number and kind are
        // stamped as well.
        exec(db1, QStringLiteral("UPDATE blutban1 SET wannaus = ? WHERE knr = ? AND bart = ?"),
             {stamp(), hemora::vb::trim(KNR), hemora::vb::trim(BART)});
    });
}

// Stores one transfusion in verabr_k. The row is filled once, written to the log as a statement
// and then inserted. Since the same Row object serves both, the log shows the very key and time
// stamp that go to the table.
void write_to_verabreicht(const QString& KNR, const QString& bart, const QString& aufnahme, const QString& Pnr,
                          const QString& verdat, const QString& vertime, const QString& verend, const QString& indikation,
                          const QString& arzt, short komplika, short st_verni, const QString& abdat,
                          const QString& abkuerzung, const QString& BSTPAT, const QString& BSTKONS, const QString& BSTCHB,
                          const QString& MENGE_VERNICHTET, const QString& BEGRUENDUNG_VERNICHTET,
                          const QString& TRANSPORT, short notfall, Database& db1)
{
    Proc p("[Module5] Sub write_to_verabreicht(KNR As String, bart As String, aufnahme As String, Pnr As String, "
           "verdat As String, vertime As String, verend As String, indikation As String, arzt As String, "
           "komplika As Integer, st_verni As Integer, abdat As String)",
           {{"KNR", KNR}, {"bart", bart}, {"aufnahme", aufnahme}, {"Pnr", Pnr}, {"verdat", verdat}, {"vertime", vertime},
            {"verend", verend}, {"indikation", indikation}, {"arzt", arzt}, {"komplika", static_cast<int>(komplika)},
            {"st_verni", static_cast<int>(st_verni)}, {"abdat", abdat}});
    // Declared outside the steps because all three work on it: step 1 fills it, step 2 reads it
    // and step 3 inserts it.
    Row row(QStringLiteral("verabr_k"));
    p(1, [&] {
        // verdat must be ten characters, day first, because the parts are cut out by position:
        // "05.03.2024" gives 2024, 03 and 05, stored in veraDatum as "2024.03.05". abdat works the
        // other way round: it arrives year first, goes unchanged into abldatum and is turned to
        // day first for abldat.
        row("intkranal", Pnr + aufnahme + KNR + bart + today() + timeOfDay())("knr", KNR)("bart", bart)("aufnahme", aufnahme)(
            "pnr", Pnr)("veraDatum", verdat.mid(6, 4) + QLatin1Char('.') + verdat.mid(3, 2) + QLatin1Char('.') + verdat.left(2))(
            "veraDat", verdat)("veratime", vertime)("veraend", verend)("indikation", indikation)("arzt", arzt)(
            "komplika", static_cast<int>(komplika))("st_verni", static_cast<int>(st_verni))("abldatum", abdat)(
            "abldat", ymdToDmy(abdat))("werein", userCode());
        // This column and the next become part of the statement only under their settings. With
        // the setting off, the INSERT does not name them at all.
        if (hemora::settings::integer("OEBIG") == 1) row("abkuerzung", abkuerzung);
        // The flag is reduced to two values: -1 stays -1, and everything else, including 1, is
        // stored as 0.
        if (hemora::settings::integer("KONSVERAB_NOTFALL") == 1) row("NotfallVerab", notfall == -1 ? -1 : 0);
        row("BSTPAT", BSTPAT)("BSTKONS", BSTKONS)("BSTCHB", BSTCHB)("MENGE_VERNICHTET", MENGE_VERNICHTET)(
            "BEGRUENDUNG_VERNICHTET", BEGRUENDUNG_VERNICHTET)("TRANSPORT", TRANSPORT)("aktiv", -1)("wannein", stamp());
    });
    p(2, [&] {
        // The statement as text, values as stored: texts quoted, numbers bare.
        QStringList values;
        // Quotes inside a text are doubled as SQL requires, so 0'5 appears in the log as '0''5'.
        // This form is for the log alone; the insert in step 3 does not use it.
        for (const QVariant& v : row.values())
            values << (v.typeId() == QMetaType::QString
                           ? QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
                           : v.toString());
        // The part up to the VALUES list is kept and the list itself is replaced by the real
        // values. This depends on row.values() having the same order as the columns, and on
        // sqlText containing " VALUES (" in exactly this spelling.
        QString sql = row.sqlText(db1);
        sql = sql.left(sql.indexOf(QStringLiteral(" VALUES ("))) + QStringLiteral(" VALUES (") +
              values.join(QStringLiteral(", ")) + QLatin1Char(')');
        appendLog(QStringLiteral("Verab.log"), sql);
    });
    // The insert comes after logging, so when it fails the log still holds the attempted
    // statement. A line in Verab.log is therefore no proof that the row exists.
    p(3, [&] { row.insert(db1); });
}

// Stores a remark on a transfusion in a table of its own. The key takes its own time, which need
// not match that of the verabr_k row, so the two are to be linked through pnr, aufnahme, knr and
// bart.
void write_to_verabreicht_anm(const QString& KNR, const QString& bart, const QString& aufnahme, const QString& Pnr,
                              const QString& anm, Database& db1)
{
    Proc p("[Module5] Sub write_to_verabreicht_anm(KNR As String, bart As String, aufnahme As String, Pnr As String, "
           "anm As String)",
           {{"KNR", KNR}, {"bart", bart}, {"aufnahme", aufnahme}, {"Pnr", Pnr}, {"anm", anm}});
    p(1, [&] {
        Row(QStringLiteral("verabanm"))("intkranal", Pnr + aufnahme + KNR + bart + today() + timeOfDay())("knr", KNR)(
            "bart", bart)("aufnahme", aufnahme)("pnr", Pnr)("anm", anm)
            .insert(db1);
    });
}

// Raises a monthly counter by one for the given kind, blood group and station. The first call for
// a combination updates no row and inserts one with anzahl 1; the second finds that row and makes
// it 2. The table name becomes part of the SQL text, since a name cannot be bound as a parameter,
// which is why only the two fixed names get past the first test.
void write_to_verab_verni(const QString& tbl, const QString& JJMM, const QString& bart, const QString& bgr,
                          const QString& stat, Database& db1)
{
    Proc p("[Module5] Sub write_to_verab_verni(tbl As String, JJMM As String, bart As String, bgr As String, "
           "stat As String)",
           {{"tbl", tbl}, {"JJMM", JJMM}, {"bart", bart}, {"bgr", bgr}, {"stat", stat}});
    // Only the two statistics tables, written exactly so; any other name writes nothing.
    if (tbl != QLatin1String("VERAB") && tbl != QLatin1String("VERNI")) return;
    const QString table = tbl;
    // The count is raised relatively, and the month's row inserted only once: on the server the
    // table is locked until the unit of work ends, so two workstations never both insert it.
    p(1, [&] {
        // The insert below must shorten bgr and trim stat exactly as done here. Otherwise the
        // UPDATE would never find the row it created, and each call would add another row with a
        // count of 1. Blood groups that differ only after the third character share one counter.
        const hemora::db::Params keys{JJMM, bart, bgr.left(3), hemora::vb::trim(stat)};
        const QString where = QStringLiteral(" WHERE jjmm = ? AND bart = ? AND bgr = ? AND station = ?");
        db1.transaction([&] {
            hemora::db::lockTables(db1, table);
            // COALESCE lets a null count start from 0, as null + 1 would stay null. The number of
            // rows changed decides between the two ways: more than 0 means the month's row exists
            // and the work is done.
            if (db1.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET anzahl = COALESCE(anzahl, 0) + 1") + where, keys) > 0)
                return;
            Row row(table);
            row("intanz", JJMM + bart + bgr.left(3) + stat + today() + timeOfDay())("jjmm", JJMM)("station", hemora::vb::trim(stat))(
                "bgr", bgr.left(3))("bart", bart)("anzahl", 1)("aktiv", -1)
                .insert(db1);
        });
    });
}

// Archives a unit in ban1old after stamping its wannaus in stock. Unlike the other writers here,
// it takes werein, WannEin and aktiv from its arguments and does not set the current user, time
// and -1 itself. TTKONTROLLE is accepted but has no effect.
void write_to_ban1old(const QString& KNR, const QString& bgr, const QString& rh, const QString& kell,
                      const QString& bart, const QString& stat, const QString& abldatum, const QString& abldat,
                      const QString& Pnr, const QString& aufnahme, const QString& npnr, const QString& standort,
                      short werein, const QString& WannEin, short aktiv, short druck, Database& db1,
                      const QString& lieferschein_nr, const QString& wannein_ls, const QString& instnr,
                      const QString& BARTCODE, const QString& TTKONTROLLE, const QString& SAPMATERIALNR)
{
    Q_UNUSED(TTKONTROLLE);
    Proc p("[Module5] Sub write_to_ban1old(KNR As String, bgr As String, rh As String, kell As String, bart As String, "
           "stat As String, abldatum As String, abldat As String, Pnr As String, aufnahme As String, npnr As String, "
           "standort As String, werein As Integer, WannEin As String, aktiv As Integer, druck As Integer, "
           "db1 As Database, lieferschein_nr As String, wannein_ls As String)",
           {{"KNR", KNR}, {"bgr", bgr}, {"rh", rh}, {"kell", kell}, {"bart", bart}, {"stat", stat}, {"abldatum", abldatum},
            {"abldat", abldat}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"npnr", npnr}, {"standort", standort},
            {"werein", static_cast<int>(werein)}, {"WannEin", WannEin}, {"aktiv", static_cast<int>(aktiv)},
            {"druck", static_cast<int>(druck)}, {"db1", objParam}, {"lieferschein_nr", lieferschein_nr},
            {"wannein_ls", wannein_ls}});
    p(1, [&] { wannaus_bei_Konserven(KNR, bart, db1); });
    p(2, [&] {
        // Only as the unit's stock row stands, locked and read by the layer: no caller's value
        // goes into the history.
        hemora::db::lockStockForHistory(db1, {}, {KNR, hemora::vb::trim(bart)});
        // Built only after the lock above has been taken. The random number at the end of the key
        // separates archive rows of the same unit written at the same time.
        Row row(QStringLiteral("ban1old"));
        row("intb1Old", KNR + bart + today() + timeOfDay() + QLatin1Char(' ') + QString::number(rndInt(1000)))("knr", KNR)(
            "bart", hemora::vb::trim(bart))("pnr", Pnr)("aufnahme", aufnahme)("bgr", hemora::vb::trim(bgr))("rh", hemora::vb::trim(rh))(
            "kell", hemora::vb::trim(kell))("stat", hemora::vb::trim(stat))("npnr", hemora::vb::trim(npnr))("abldat", hemora::vb::trim(abldat))(
            "abldatum", hemora::vb::trim(abldatum))("standort", hemora::vb::trim(standort))("druck", static_cast<int>(druck))(
            "werein", static_cast<int>(werein))("wannein", hemora::vb::trim(WannEin))("lieferschein_nr", hemora::vb::trim(lieferschein_nr))(
            "wannein_ls", hemora::vb::trim(wannein_ls))("instnr", hemora::vb::trim(instnr));
        // These three columns are named in the statement only when their settings ask for them,
        // and the last one needs the value 2, not 1. Barcode and material number are trimmed on
        // the right only, so leading blanks are kept.
        if (hemora::settings::integer("WANNAUS_BEI_KONSERVEN") == 1) row("wannaus", stamp());
        if (hemora::settings::integer("BARTCODE4LIEFERUNG") == 1) row("BARTCODE", hemora::vb::rtrim(BARTCODE));
        if (hemora::settings::integer("SAPMAT_GET_SAPMATNR") == 2) row("SAPMATERIALNR", hemora::vb::rtrim(SAPMATERIALNR));
        row("aktiv", static_cast<int>(aktiv)).insert(db1);
    });
}

// Writes one row of the unit overview, joining the unit's data with one patient, the kr_anal
// values and the operation date. A unit gets several rows when several patients are involved, so
// knr and bart do not identify a row; int_gesamtinfo does.
void write_to_kons_gesamt_info(const QString& KNR, const QString& BGR, const QString& rh, const QString& kell,
                               const QString& bart, const QString& stat, const QString& abldatum, const QString& abldat,
                               const QString& Pnr, const QString& Aufnahme, const QString& kr_anal_pnr,
                               const QString& kr_anal_aufnahme, const QString& kr_anal_kr_ok,
                               const QString& kr_anal_anadat, const QString& kr_anal_anadatum,
                               const QString& blutaust_opdatum, Database& db1)
{
    Proc p("[Module5] Sub write_to_kons_gesamt_info(KNR As String, BGR As String, rh As String, kell As String, "
           "bart As String, stat As String, abldatum As String, abldat As String, Pnr As String, Aufnahme As String, "
           "kr_anal_pnr As String, kr_anal_aufnahme As String, kr_anal_kr_ok As String, kr_anal_anadat As String, "
           "kr_anal_anadatum As String, db1 As Database)",
           {{"KNR", KNR}, {"BGR", BGR}, {"rh", rh}, {"kell", kell}, {"bart", bart}, {"stat", stat}, {"abldatum", abldatum},
            {"abldat", abldat}, {"Pnr", Pnr}, {"Aufnahme", Aufnahme}, {"kr_anal_pnr", kr_anal_pnr},
            {"kr_anal_aufnahme", kr_anal_aufnahme}, {"kr_anal_kr_ok", kr_anal_kr_ok}, {"kr_anal_anadat", kr_anal_anadat},
            {"kr_anal_anadatum", kr_anal_anadatum}, {"db1", objParam}});
    // Filled in step 1 and used by step 2, hence declared outside both.
    QString key;
    p.guard(1, [&] {
        // The later passes of the rebuild write a patient's data by this key: rows of one unit in
        // the same second (the unit's own patient and further ones) must never share it.
        const QString base = hemora::vb::trim(bart) + hemora::vb::trim(KNR) + today() + timeOfDay();
        // The random start makes it likely that the first try is already free. From there the
        // numbers are walked in order and wrap at 10000: a start of 9998 tries 9998, 9999, 0, 1
        // and so on, until a key is found that is not in the table.
        const int drawn = rndInt(10000);
        for (int i = 0; i < 10000; ++i) {
            key = base + QString::number((drawn + i) % 10000);
            if (!exists(db1, QStringLiteral("SELECT 1 FROM kons_gesamt_info WHERE int_gesamtinfo = ?"), {key})) break;
        }
    });
    p(2, [&] {
        Row(QStringLiteral("kons_gesamt_info"))("int_gesamtinfo", key)(
            "knr", KNR)("bart", hemora::vb::trim(bart))("pnr", Pnr)("aufnahme", Aufnahme)("bgr", hemora::vb::trim(BGR))("rh", hemora::vb::trim(rh))(
            "kell", hemora::vb::trim(kell))("stat", hemora::vb::trim(stat))("abldat", hemora::vb::trim(abldat))("abldatum", hemora::vb::trim(abldatum))(
            "kr_anal_pnr", hemora::vb::trim(kr_anal_pnr))("kr_anal_aufnahme", hemora::vb::trim(kr_anal_aufnahme))(
            "kr_anal_kr_ok", hemora::vb::trim(kr_anal_kr_ok))("kr_anal_anadat", hemora::vb::trim(kr_anal_anadat))(
            "kr_anal_anadatum", hemora::vb::trim(kr_anal_anadatum))("blutaust_opdatum", hemora::vb::trim(blutaust_opdatum))
            .insert(db1);
    });
}

// Adds an active remark to the row identified by intb1old. Existing remarks are neither checked
// nor replaced, so a second call leaves two active ones. To replace a remark, call
// delete_kons_anmerkung first; in the reverse order the new remark would be switched off as well.
void write_to_kons_anmerkung(const QString& anmerkung, const QString& intb1old, Database& db1)
{
    Proc p("[Module5] Sub write_to_kons_anmerkung(anmerkung As String, intb1old As String)",
           {{"anmerkung", anmerkung}, {"intb1old", intb1old}});
    p(1, [&] {
        Row(QStringLiteral("kons_anmerkung"))("intb1Old", intb1old)("anmerkung", anmerkung)("werein", userCode())(
            "wannein", stamp())("aktiv", -1)
            .insert(db1);
    });
}

// Removes nothing physically: all remarks of this key are set to aktiv 0 and stay in the table, so
// reads have to filter on aktiv. A key without remarks simply changes no row.
void delete_kons_anmerkung(const QString& intb1old, Database& db1)
{
    Proc p("[Module5] Sub delete_kons_anmerkung(intb1old As String)", {{"intb1old", intb1old}});
    p(1, [&] { exec(db1, QStringLiteral("UPDATE kons_anmerkung SET aktiv = 0 WHERE intb1old = ?"), {intb1old}); });
}

}  // namespace Module5
