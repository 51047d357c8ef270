// Lindgau: the transfusion report handed to the archive, the running number its rows share with
// the crossmatch findings, and the archive's status words.
#include "archive/Lindgau_konsverab.h"

#include "archive/Lindgau_kreuztest.h"
#include "archive/Lindgau_storno.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/UnitGate.h"
#include "reports/HMLOCREP_1_unitdocs.h"

namespace Lindgau {

using namespace hemora;

namespace {

struct UnitDocumentDef {
    const char* name;
    std::initializer_list<const char*> columns;  // every column but LFDNR, in insert order
};

const UnitDocumentDef kTransfusion{
    "LINDGAUKonserveVerab",
    {"BEFUNDID", "KH", "PNR", "AUFNAHME", "VALIDSTATUS", "HMRSTATUS", "HMRSTATUSWANN", "SENDESTATUS", "BEGINNWANNEIN",
     "ENDEWANNEIN", "ERRORTEXT", "ERRORNR", "WANNEIN", "VALIDWER", "VALIDNAME", "XMLVERSION", "HEMORAVERSION", "NAME",
     "VORNAME", "GEBDAT", "GESCHLECHT", "PID", "AZ", "STATION", "BART", "KNR", "KTERGEBNIS", "VERABDATUM", "KOMPLIKATIONEN",
     "BEFUNDDATEI", "ANM", "ANMINT", "SVNR"}};
const UnitDocumentDef kCrossmatch{
    "LINDGAUKreuztest",
    {"BEFUNDID", "KH", "PNR", "AUFNAHME", "VALIDSTATUS", "HMRSTATUS", "HMRSTATUSWANN", "SENDESTATUS", "BEGINNWANNEIN",
     "ENDEWANNEIN", "ERRORTEXT", "ERRORNR", "WANNEIN", "VALIDWER", "VALIDNAME", "XMLVERSION", "HEMORAVERSION", "NAME",
     "VORNAME", "GEBDAT", "GESCHLECHT", "PID", "AZ", "STATION", "BART", "KNR", "KTERGEBNIS", "BEFUNDDATEI", "ANM", "ANMINT",
     "SVNR"}};

const UnitDocumentDef& unitDocumentDef(UnitDocument t) { return t == UnitDocument::Transfusion ? kTransfusion : kCrossmatch; }

// Texts are written as texts: an empty value is "", never NULL.
QVariant docText(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

}  // namespace

qint32 NextLfdNr4Dokument(UnitDocument table, const QString& befundId, db::Database& db1)
{
    const auto max = db1.scalar(QStringLiteral("SELECT MAX(LFDNR) FROM %1 WHERE RTRIM(BEFUNDID) = ?").arg(QString::fromLatin1(unitDocumentDef(table).name)),
                                {vb::rtrim(befundId)});
    return (!max || max->isNull()) ? 1 : max->toInt() + 1;
}

void InsertUnitDocument(UnitDocument table, const QStringList& values, db::Database& db1)
{
    const UnitDocumentDef& d = unitDocumentDef(table);
    if (values.size() != int(d.columns.size())) throw HemoraError(err::InvalidProcedureCall);
    QStringList names{QStringLiteral("BEFUNDID"), QStringLiteral("LFDNR")};
    db::Params params{docText(values.at(0)), NextLfdNr4Dokument(table, values.at(0), db1)};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?")};
    int i = 0;
    for (const char* c : d.columns) {
        if (i > 0) {
            names << QString::fromLatin1(c);
            params << docText(values.at(i));
            marks << QStringLiteral("?");
        }
        ++i;
    }
    Module2::DBExecute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(QString::fromLatin1(d.name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                       db1, params);
}

void InsertKonsVerab(const hemora::Released& r, const QStringList& values, db::Database& db1)
{
    r.require();
    // Outside a unit of work the row's trigger refuses it anyway (a fixture's set-up aside).
    if (db1.inTransaction() && !values.isEmpty()) r.grant(db1, QStringLiteral("LINDGAUKonserveVerab"), {values.at(0)});
    InsertUnitDocument(UnitDocument::Transfusion, values, db1);
}

KonsVerabDruck KonsVerabDruck::fromValues(const QStringList& v, short storno)
{
    if (v.size() != 17) throw HemoraError(err::InvalidProcedureCall);
    KonsVerabDruck d;
    QString* fields[] = {&d.pnr,        &d.aufnahme, &d.knr,   &d.bart,       &d.ablDatum,       &d.konsBgr,
                         &d.name,       &d.vorname,  &d.gebDat, &d.patBgr,    &d.geschlecht,     &d.verabDatum,
                         &d.arzt,       &d.komplikationen, &d.anm, &d.datei, &d.az};
    for (int i = 0; i < 17; ++i) *fields[i] = v.at(i);
    d.storno = storno;
    return d;
}

namespace {
KonsVerabPrint& konsVerabPrint()
{
    static KonsVerabPrint print;
    return print;
}
}  // namespace

void KonsVerabBefund(const KonsVerabDruck& d, db::Database& db1)
{
    const db::Params unit{vb::rtrim(d.pnr), vb::rtrim(d.aufnahme), vb::rtrim(d.knr), vb::rtrim(d.bart)};
    const QString ofUnit = QStringLiteral(" WHERE RTRIM(pnr) = ? AND RTRIM(aufnahme) = ? AND RTRIM(knr) = ? AND RTRIM(bart) = ? AND aktiv = -1");

    QString station, aufnahme = d.aufnahme;
    Module7::get_station(d.pnr, aufnahme, station, db1);

    // The latest crossmatch row with a result gives the result and its day; of two of one stamp the
    // most cautious, as the issue gate takes her word.
    QString ergebnis, ktDatum;
    db1.forEachRow(QStringLiteral("SELECT KR_OK, Wannein FROM kr_anal") + ofUnit + QStringLiteral(" ORDER BY ") +
                       QLatin1String(unitgate::kHerWordOrder),
                   unit, [&](const QVariantList& r) {
                       if (!ergebnis.isEmpty() || r.at(0).isNull() || vb::rtrim(r.at(0).toString()).isEmpty()) return;
                       ergebnis = r.at(0).toString();
                       ktDatum = r.at(1).toString().left(10);
                   });

    // That day's remarks (every remark without a crossmatch day), at most ten.
    QStringList lines;
    const QString day = vb::rtrim(ktDatum);
    db1.forEachRow(QStringLiteral("SELECT Intktbefa, anm FROM KT_BEF_A") + ofUnit + QStringLiteral(" ORDER BY Intktbefa"), unit,
                   [&](const QVariantList& r) {
                       if (lines.size() >= 10) return;
                       if (!day.isEmpty() && !r.at(0).toString().contains(day)) return;
                       const QString anm = vb::rtrim(r.at(1).toString());
                       if (!anm.isEmpty()) lines << anm;
                   });

    // The ward's account: the last row of the ward that has one.
    QString konto;
    db1.forEachRow(QStringLiteral("SELECT konto FROM konten WHERE RTRIM(stat) = ?"), {vb::rtrim(station)},
                   [&](const QVariantList& r) {
                       if (!r.at(0).isNull()) konto = r.at(0).toString();
                   });

    QString code = ergebnis;
    const QString ergebnisText = KTErgebnisText(code);
    QString bartName;
    Module7::get_blutart_langbezeichnung(d.bart, bartName, db1);

    const QStringList labels{d.knr,     d.pnr,   d.bart,       d.aufnahme, d.ablDatum, d.konsBgr, d.name,  d.vorname,
                             d.gebDat,  d.patBgr, d.geschlecht, bartName,   station,    konto,     ergebnisText};
    (konsVerabPrint() ? konsVerabPrint() : KonsVerabPrint(&HMLOCREP_1::kt_verabbef_druck_Lindgau))(
        labels, lines, short(lines.size()), d.datei, d.verabDatum, d.arzt, d.komplikationen, d.anm, ktDatum, d.az, d.storno, db1);
}

void setKonsVerabPrintForTest(KonsVerabPrint print) { konsVerabPrint() = std::move(print); }

QString StatusText4Code(QString& code)
{
    code = vb::rtrim(code);
    static const std::pair<const char*, const char*> words[] = {
        {"30", "FERTIG"}, {"33", "TEVA"}, {"34", "TVID"}, {"35", "VID"}, {"90", "STORNO"}};
    for (const auto& [c, w] : words)
        if (code == QLatin1String(c)) return QString::fromLatin1(w);
    return QStringLiteral("Unbekannt");
}

void installKonsVerabServices()
{
    LookupServices& s = lookupServices();
    s.InsertKonsVerab = InsertKonsVerab;
    s.KonsVerabBefund = [](const QStringList& values, short storno, db::Database& db) {
        KonsVerabBefund(KonsVerabDruck::fromValues(values, storno), db);
    };
    s.StornoKonsVerab = StornoKonsVerabOrKeep;
    const auto texts = [](const QList<PendingCancellation>& rows) {
        QStringList out;
        for (const PendingCancellation& c : rows)
            out << c.knr + QLatin1Char(' ') + c.bart + QStringLiteral(" (Patient ") + c.pnr + QLatin1Char('/') + c.aufnahme + QLatin1Char(')');
        return out;
    };
    s.PendingKonsVerabStorno = [texts](const QString& knr, const QString& bart, db::Database& db) {
        return texts(pendingCancellations(db, knr, bart));
    };
    s.RetryKonsVerabStorno = [texts](db::Database& db) { return texts(retryPendingCancellations(db)); };
}

}  // namespace Lindgau
