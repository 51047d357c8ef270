// Serology test requests, DiaMed gel-card results, autologous donation rows.
#include "core/VbStrings.h"
#include "data/Module5_Frame.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

namespace Module5 {

using namespace frame;
using hemora::objParam;
using hemora::Proc;

namespace {

// The common request row: key, patient, admission, active.
void requestRow(Database& db1, const QString& table, const char* keyColumn, const QString& Pnr,
                const QString& aufnahme)
{
    Row row(table);
    row(keyColumn, Pnr + aufnahme + today() + timeOfDay())("pnr", Pnr)("Aufnahme", aufnahme)("aktiv", -1).insert(db1);
}

// The catalogue name of a Coombs-type or configured extra-test table, or empty when the name is not
// one of them. An extra test counts only when its table is a request table of the site schema.
QString requestTable(const QString& name, Database& db1)
{
    for (const char* fixed : {"dCoombs", "MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST", "Coombs"})
        if (name.compare(QLatin1String(fixed), Qt::CaseInsensitive) == 0) return QString::fromLatin1(fixed);
    auto rs = db1.query(QStringLiteral("SELECT Tabelle FROM EXTRATEST_DEFINITION WHERE aktiv = -1"));
    for (; !rs.isEOF(); rs.MoveNext()) {
        QString configured = rs.text(QStringLiteral("Tabelle"));
        while (configured.endsWith(QLatin1Char(' '))) configured.chop(1);
        if (configured.compare(name, Qt::CaseInsensitive) != 0) continue;
        const auto* t = tableDef(configured);
        if (!t) return QString();
        for (const char* c : {"INTDC", "pnr", "Aufnahme", "aktiv"})
            if (!t->column(QString::fromLatin1(c))) return QString();
        return t->name;
    }
    return QString();
}

}  // namespace

AkRequest ak_anforderung(const QString& Pnr, const QString& aufnahme, short verdacht, Database& db1, bool followUp)
{
    Proc p("[Module5] Sub ak_anforderung(Pnr As String, aufnahme As String, verdacht As Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"verdacht", static_cast<int>(verdacht)}, {"db1", objParam}});
    // Any patient number and admission of the site takes the request; an empty key is refused (and
    // said so), never written.
    p.guard(1, [&] {
        if (hemora::vb::trim(Pnr).isEmpty() || hemora::vb::trim(aufnahme).isEmpty())
            throw hemora::HemoraError(hemora::err::InvalidProcedureCall,
                                      QStringLiteral("Antikörperanforderung ohne Patientennummer oder Aufnahme"));
    });
    bool present = false;
    p(2, [&] {
        present = exists(db1, QStringLiteral("SELECT pnr FROM ak_befun WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                         {hemora::vb::trim(Pnr), hemora::vb::trim(aufnahme)});
    });
    if (p.left()) return AkRequest::Refused;
    if (!present) {
        write_to_ak_befun(Pnr, aufnahme, verdacht, db1);
        return AkRequest::Written;
    }
    // A positive screening of an admission whose differentiation is requested already needs no
    // new admission: the request stands.
    if (followUp) return AkRequest::Found;
    p(3, [&] {
        hemora::db::afterUnit([text = QStringLiteral("Für den Patienten ") + Pnr + QStringLiteral(" und die Aufnahme ") + aufnahme +
                                      QStringLiteral(" ist bereits eine Antikörperuntersuchung vorhanden. Bitte nehmen Sie diesen "
                                                     "Patienten neu auf!")] { platform::MsgBox(text, platform::vbOKOnly); });
    });
    return AkRequest::Found;
}

void write_to_ak_befun(const QString& Pnr, const QString& aufnahme, short verdacht, Database& db1)
{
    Proc p("[Module5] Sub write_to_ak_befun(Pnr As String, aufnahme As String, verdacht As Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"verdacht", static_cast<int>(verdacht)}, {"db1", objParam}});
    p(1, [&] {
        const QString pnr = hemora::vb::trim(Pnr);
        const QString auf = hemora::vb::trim(aufnahme);
        Row row(QStringLiteral("ak_befun"));
        row("intak", pnr + auf + today() + timeOfDay())("Pnr", pnr)("Aufnahme", auf);
        // 2: the examination screen opens without a suspicion; the column keeps its default.
        if (verdacht != 2) row("verdacht", static_cast<int>(verdacht));
        row("aktiv", -1).insert(db1);
    });
}

void write_to_ak_anm(const QString& Pnr, const QString& aufnahme, const QString& ia, const QString& anm, Database& db1)
{
    Proc p("[Module5] Sub write_to_ak_anm(Pnr As String, aufnahme As String, ia As String, anm As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"ia", ia}, {"anm", anm}});
    p(1, [&] {
        Row(QStringLiteral("Ak_anm"))("INTpd", ia)("pnr", Pnr)("Aufnahme", aufnahme)("Anm", anm)("aktiv", -1).insert(db1);
    });
}

void write_to_ak_scree_anf(const QString& Pnr, const QString& aufnahme, Database& db1)
{
    Proc p("[Module5] Sub write_to_ak_scree_anf(Pnr As String, aufnahme As String)", {{"Pnr", Pnr}, {"aufnahme", aufnahme}});
    p(1, [&] { requestRow(db1, QStringLiteral("AK_SCREE"), "INTAks", Pnr, aufnahme); });
}

void write_to_ak_scree_erg(const QString& Pnr, const QString& aufnahme, const QString& sc_erg, Database& db1)
{
    Proc p("[Module5] Sub write_to_ak_scree_erg(Pnr As String, aufnahme As String, sc_erg As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"sc_erg", sc_erg}});
    p(1, [&] {
        Row(QStringLiteral("AK_SCREE"))("INTAks", Pnr + aufnahme + today() + timeOfDay())("pnr", Pnr)("Aufnahme", aufnahme)(
            "erg", sc_erg)("Werein", userCode())("Wannein", stamp())("aktiv", -1)
            .insert(db1);
    });
}

void write_to_coombs_anf(const QString& Pnr, const QString& aufnahme, const QString& Tabelle, Database& db1)
{
    Proc p("[Module5] Sub write_to_coombs_anf(Pnr As String, aufnahme As String, Tabelle As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"Tabelle", Tabelle}});
    QString table;
    p(1, [&] { table = requestTable(Tabelle, db1); });
    if (table.isEmpty()) return;
    p(2, [&] { requestRow(db1, table, "INTDC", Pnr, aufnahme); });
}

void write_to_thrombo_anf(const QString& Pnr, const QString& aufnahme, Database& db1)
{
    Proc p("[Module5] Sub write_to_thrombo_anf(Pnr As String, aufnahme As String)", {{"Pnr", Pnr}, {"aufnahme", aufnahme}});
    p(1, [&] { requestRow(db1, QStringLiteral("THR_BEFUN"), "INTTHR", Pnr, aufnahme); });
}

void write_to_HEPA_anf(const QString& Pnr, const QString& aufnahme, Database& db1)
{
    Proc p("[Module5] Sub write_to_HEPA_anf(Pnr As String, aufnahme As String)", {{"Pnr", Pnr}, {"aufnahme", aufnahme}});
    p(1, [&] { requestRow(db1, QStringLiteral("HEPA_BEFUN"), "INTHEPA", Pnr, aufnahme); });
}

void write_to_diaerg(const QString& Pnr, const QString& aufnahme, const QString& zuname, const QString& vorname,
                     const QString& geschlecht, const QString& gebdat, const QString& erg1, const QString& erg2,
                     const QString& erg3, const QString& erg4, const QString& erg5, const QString& erg6,
                     const QString& erg, const QString& kartennr, const QString& kartenbez, const QString& kartenchb,
                     const QString& KartenKontrNr, const QString& KartenKontrNr1, const QString& KartenInfo2,
                     const QString& KartenInfo3, const QString& KartenInfo4, const QString& KartenInfo5,
                     const QString& lesedatum, const QString& user, const QString& auswertedatum, Database& db1)
{
    Proc p("[Module5] Sub write_to_diaerg(Pnr As String, aufnahme As String, zuname As String, vorname As String, "
           "geschlecht As String, gebdat As String, erg1 As String, erg2 As String, erg3 As String, erg4 As String, "
           "erg5 As String, erg6 As String, erg As String, kartennr As String, kartenbez As String, kartenchb As String, "
           "KartenKontrNr As String, KartenKontrNr1 As String, KartenInfo2 As String, KartenInfo3 As String, "
           "KartenInfo4 As String, KartenInfo5 As String, lesedatum As String, user As String, auswertedatum As String, "
           "db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"zuname", zuname}, {"vorname", vorname}, {"geschlecht", geschlecht},
            {"gebdat", gebdat}, {"erg1", erg1}, {"erg2", erg2}, {"erg3", erg3}, {"erg4", erg4}, {"erg5", erg5},
            {"erg6", erg6}, {"erg", erg}, {"kartennr", kartennr}, {"kartenbez", kartenbez}, {"kartenchb", kartenchb},
            {"KartenKontrNr", KartenKontrNr}, {"KartenKontrNr1", KartenKontrNr1}, {"KartenInfo2", KartenInfo2},
            {"KartenInfo3", KartenInfo3}, {"KartenInfo4", KartenInfo4}, {"KartenInfo5", KartenInfo5},
            {"lesedatum", lesedatum}, {"user", user}, {"auswertedatum", auswertedatum}, {"db1", objParam}});
    p(1, [&] {
        Row row(QStringLiteral("DiaErg"));
        row("pnr", Pnr)("aufnahme", aufnahme)("name", zuname)("vorname", vorname)("geschlecht", geschlecht)("gebdat", gebdat);
        // The card control number says which wells the card has.
        if (KartenKontrNr1 == QLatin1String("38")) row("e1", erg1)("e2", erg2)("e3", erg3);
        else if (KartenKontrNr1 == QLatin1String("07")) row("e4", erg4)("e5", erg5)("e6", erg6);
        else row("e1", erg1)("e2", erg2)("e3", erg3)("e4", erg4)("e5", erg5)("e6", erg6);
        row("ergebnis", erg)("test", kartennr)("bezeichnun", kartenbez)("kartennr", kartenchb)("knnr1", KartenKontrNr1)(
            "wannerg", lesedatum)("wererg", user)("wannerg2", auswertedatum)("transmit", 0)("aktiv", -1)(
            "intdia", Pnr + aufnahme + kartennr + hemora::clock::now().date().toString(QStringLiteral("yyyyMMdd")) +
                          hemora::clock::now().time().toString(QStringLiteral("HHmmss")));
        row.insert(db1);
    });
}

void write_to_eigblut(const QString& Pnr, const QString& sbart, const QString& sknr, short anf, const QString& aufnahme,
                      Database& db1)
{
    Proc p("[Module5] Sub write_to_eigblut(Pnr As String, sbart As String, sknr As String, anf As Integer, "
           "aufnahme As String)",
           {{"Pnr", Pnr}, {"sbart", sbart}, {"sknr", sknr}, {"anf", static_cast<int>(anf)}, {"aufnahme", aufnahme}});
    p(1, [&] {
        const QString adm = anf == 1 ? aufnahme : QString("");
        const int n = rndInt(10000) + 1;
        Row(QStringLiteral("eigblut"))("INTPD", Pnr + adm + sknr + sbart + today() + timeOfDay() + QString::number(n))(
            "pnr", Pnr)("Aufnahme", adm)("knr", sknr)("bart", sbart)("Werein", userCode())("Wannein", stamp())("aktiv", -1)
            .insert(db1);
    });
}

void write_to_eigspend(const QString& Pnr, const QString& abnahmed, const QString& sknr, short menge,
                       const QString& aufnahme, const QString& zeit, short geschwind, short zwfall,
                       const QString& abperson, short mengeery, short mengeplasma, Database& db1)
{
    Proc p("[Module5] Sub write_to_eigspend(Pnr As String, abnahmed As String, sknr As String, menge As Integer, "
           "aufnahme As String, zeit As String, geschwind As Integer, zwfall As Integer, abperson As String)",
           {{"Pnr", Pnr}, {"abnahmed", abnahmed}, {"sknr", sknr}, {"menge", static_cast<int>(menge)},
            {"aufnahme", aufnahme}, {"zeit", zeit}, {"geschwind", static_cast<int>(geschwind)},
            {"zwfall", static_cast<int>(zwfall)}, {"abperson", abperson}});
    p(1, [&] {
        const QTime t = hemora::clock::now().time();
        QString key = Pnr + sknr + QString::number(t.hour()) + QString::number(t.minute()) + QString::number(t.second()) +
                      hemora::clock::now().date().toString(QStringLiteral("yyyyMMdd"));
        if (hemora::vb::trim(key).size() > 32) key = hemora::vb::trim(key).left(32);
        Row row(QStringLiteral("eigspend"));
        row("intpd", key)("pnr", Pnr)("aufnahme", aufnahme)("knr", sknr)("abnahmed", abnahmed)("menge", static_cast<int>(menge))(
            "zeit", zeit)("geschwind", static_cast<int>(geschwind))("zwfall", static_cast<int>(zwfall))("abperson", abperson);
        if (hemora::settings::integer("EB_PLASMATRENNUNG") == 1)
            row("mengeery", static_cast<int>(mengeery))("mengeplasma", static_cast<int>(mengeplasma));
        row("aktiv", -1).insert(db1);
    });
}

void write_to_eigzw(const QString& Pnr, const QString& aufnahme, const QString& zwfalltxt, Database& db1)
{
    Proc p("[Module5] Sub write_to_eigzw(Pnr As String, aufnahme As String, zwfalltxt As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"zwfalltxt", zwfalltxt}});
    p(1, [&] {
        Row(QStringLiteral("eigzw"))("intpd", Pnr + aufnahme + today() + timeOfDay())("pnr", Pnr)("aufnahme", aufnahme)(
            "descr", zwfalltxt)("aktiv", -1)
            .insert(db1);
    });
}

}  // namespace Module5
