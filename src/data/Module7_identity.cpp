// Identity of a patient: master data, master row key, birth name, title, autologous donation.
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"

using namespace hemora;

namespace {

// A 16-bit value as the original converted it: out of range is error 6.
short int16(const QVariant& v)
{
    // The value takes the way through its text form, so a numeric column and a number stored as
    // text are converted alike.
    return settings::toInt16(settings::readNumber(v.toString()));
}

}  // namespace

namespace Module7 {

// Runs in three steps: preset the results, renew the connection where allowed, read the active
// master row. erfolglos ends as 1 when no such row exists; the other results then keep their
// presets.
void get_patstamm_info(const QString& Pnr, QString& Name, QString& vorname, QString& gebdat_gdat, QString& gebdat_gebdat,
                       QString& GESCHLECHT, QString& patbgr, QString& SVNR, QString& dvnr1, QString& intpst,
                       Database& db1, short& erfolglos)
{
    Proc p("[Module7] Sub get_patstamm_info(Pnr As String, Name As String, vorname As String, gebdat_gdat As String, "
           "gebdat_gebdat As String, GESCHLECHT As String, patbgr As String, SVNR As String, dvnr1 As String, intpst As "
           "String, db1 As Database, erfolglos As Integer)",
           {{"Pnr", Pnr}, {"Name", Name}, {"vorname", vorname}, {"gebdat_gdat", gebdat_gdat},
            {"gebdat_gebdat", gebdat_gebdat}, {"GESCHLECHT", GESCHLECHT}, {"patbgr", patbgr}, {"SVNR", SVNR},
            {"dvnr1", dvnr1}, {"intpst", intpst}, {"db1", objParam}, {"erfolglos", int(erfolglos)}});
    p(1, [&] {
        erfolglos = 0;
        // This preset survives when the patient has no active row or the column is NULL, so a
        // caller can receive "UBK" as first name. intpst is the one text result not preset here:
        // it keeps the caller's value in those cases.
        vorname = QStringLiteral("UBK");
        Name.clear();
        GESCHLECHT.clear();
        patbgr.clear();
        gebdat_gebdat.clear();
        gebdat_gdat.clear();
        SVNR.clear();
        dvnr1.clear();
    });
    // The return in this step leaves just the lambda; the read in step 3 runs either way. After a
    // reopening db1 is connected by the global settings, whatever it was opened with before, and
    // the caller goes on with that new connection.
    p(2, [&] {
        // Reopening inside a unit of work would throw the caller's open changes away.
        if (gDatabase == QLatin1String("ORACLE") || db1.inTransaction()) return;
        db1.close();
        db1 = db::Database::open(gDbArt, gDbName, gDbConnect);
    });
    p(3, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT intpst, svnr, dvnr1, name, vorname, bgr, gebdat, geschlecht, gdat FROM patstamm WHERE "
                           "pnr = ? AND aktiv = -1"),
            {Pnr});
        if (rs.isEOF()) {
            erfolglos = 1;
            return;
        }
        // Pairs a column with the variable it fills. A new column has to be added to the SELECT
        // list above as well. Mind the two dates: gebdat goes to gebdat_gebdat, gdat to
        // gebdat_gdat.
        const std::pair<const char*, QString*> columns[] = {
            {"intpst", &intpst}, {"svnr", &SVNR},   {"dvnr1", &dvnr1},          {"name", &Name},           {"vorname", &vorname},
            {"bgr", &patbgr},    {"gebdat", &gebdat_gebdat}, {"geschlecht", &GESCHLECHT}, {"gdat", &gebdat_gdat}};
        // A NULL column is skipped rather than copied, so its variable keeps the preset from step
        // 1.
        for (const auto& [column, out] : columns)
            if (!rs.isNull(QString::fromLatin1(column))) *out = rs.text(QString::fromLatin1(column));
    });
}

void GET_PRENAME(const QString& intpst, QString& prename, Database& db1)
{
    Proc p("[Module7] Sub GET_PRENAME(intpst As String, prename As String, db1 As Database)",
           {{"intpst", intpst}, {"prename", prename}, {"db1", objParam}});
    p(1, [&] { prename.clear(); });
    // Because prename was cleared first, a missing row, a NULL and a blank entry all come back as
    // an empty string.
    p(2, [&] {
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT prename FROM prename WHERE intpst = ? AND aktiv = -1"), {intpst});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("prename"))) prename = hemora::vb::trim(rs.text(QStringLiteral("prename")));
    });
}

void GET_TITEL(const QString& intpst, QString& Titel, Database& db1)
{
    Proc p("[Module7] Sub GET_TITEL(intpst As String, Titel As String, db1 As Database)",
           {{"intpst", intpst}, {"Titel", Titel}, {"db1", objParam}});
    p(1, [&] { Titel.clear(); });
    p(2, [&] {
        // Unlike the prename lookup this one has no condition on aktiv; the first row delivered
        // decides.
        const db::Recordset rs = db1.query(QStringLiteral("SELECT titel FROM titel WHERE intpst = ?"), {intpst});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("titel"))) Titel = hemora::vb::trim(rs.text(QStringLiteral("titel")));
    });
}

// Reads one donation row and spreads it over the out-parameters, one numbered step per column. The
// recordset is never moved on, so all steps look at the first row, and without a row they change
// nothing.
void get_from_eigspend(const QString& Pnr, const QString& AUFNAHME, QString& AbnahmeD, QString& sknr, short& menge,
                       QString& Zeit, short& Geschwind, short& ZWFall, QString& AbPerson, short& MengeEry,
                       short& MengePlasma, Database& db1)
{
    Proc p("[Module7] Sub get_from_eigspend(Pnr As String, AUFNAHME As String, AbnahmeD As String, sknr As String, "
           "menge As Integer, Zeit As String, Geschwind As Integer, ZWFall As Integer, AbPerson As String, MengeEry As "
           "Integer, MengePlasma As Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"AbnahmeD", AbnahmeD}, {"sknr", sknr}, {"menge", int(menge)},
            {"Zeit", Zeit}, {"Geschwind", int(Geschwind)}, {"ZWFall", int(ZWFall)}, {"AbPerson", AbPerson},
            {"MengeEry", int(MengeEry)}, {"MengePlasma", int(MengePlasma)}, {"db1", objParam}});
    // Read once, because the same answer must govern the column list of the query and steps 10 and
    // 11; otherwise those steps would ask for columns that were not selected.
    const bool plasma = settings::integer("EB_PLASMATRENNUNG") == 1;
    db::Recordset rs;
    // ZWFall, MengeEry and MengePlasma are not reset here. They keep the caller's value when there
    // is no row, when the column is NULL or, for the last two, when the plasma setting is off.
    p(1, [&] {
        sknr.clear();
        AbnahmeD.clear();
        Zeit.clear();
        AbPerson.clear();
        menge = 0;
        Geschwind = 0;
    });
    p(2, [&] {
        // The placeholder %1 takes one of two fixed texts, never input; the patient and admission
        // numbers are bound as parameters.
        rs = db1.query(QStringLiteral("SELECT knr, abnahmed, menge, zeit, geschwind, zwfall, abperson%1 FROM eigspend "
                                      "WHERE pnr = ? AND aufnahme = ? AND aktiv = -1")
                           .arg(plasma ? QStringLiteral(", mengeery, mengeplasma") : QString()),
                       {Pnr, AUFNAHME});
    });
    const auto text = [&](int step, const char* column, QString& out) {
        p(step, [&] {
            if (!rs.isEOF() && !rs.isNull(QString::fromLatin1(column))) out = hemora::vb::trim(rs.text(QString::fromLatin1(column)));
        });
    };
    // A NULL leaves the variable alone, while a number outside the 16-bit range is an error: 32767
    // is accepted, 32768 is not.
    const auto number = [&](int step, const char* column, short& out) {
        p(step, [&] {
            if (!rs.isEOF() && !rs.isNull(QString::fromLatin1(column))) out = int16(rs.field(QString::fromLatin1(column)));
        });
    };
    text(3, "knr", sknr);
    text(4, "abnahmed", AbnahmeD);
    number(5, "menge", menge);
    text(6, "zeit", Zeit);
    number(7, "geschwind", Geschwind);
    number(8, "zwfall", ZWFall);
    text(9, "abperson", AbPerson);
    if (plasma) {
        number(10, "mengeery", MengeEry);
        number(11, "mengeplasma", MengePlasma);
    }
}

}  // namespace Module7

namespace Module6 {

// Without an active row intpst keeps the caller's value and no error is raised, so a caller should
// clear it beforehand to notice that case. A row with a NULL key does raise an error, whereas
// get_patstamm_info skips such a NULL.
void get_intpst(const QString& Pnr, QString& intpst, hemora::db::Database& db1)
{
    Proc p("[Module6] Sub get_intpst(Pnr As String, intpst As String, db1 As Database)",
           {{"Pnr", Pnr}, {"intpst", intpst}, {"db1", objParam}});
    p(1, [&] {
        const db::Recordset rs = db1.query(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {Pnr});
        if (rs.isEOF()) return;
        if (rs.isNull(QStringLiteral("intpst"))) throw HemoraError(err::InvalidUseOfNull);
        intpst = rs.text(QStringLiteral("intpst"));
    });
}

}  // namespace Module6
