/*
 * Writes and numbers the header, request and detail rows of findings documents and builds the
 * lookups by document id. The two public header writers share insertHeader; the three detail
 * writers share insertDetail and differ in connection and unit of work. The detail number belongs
 * to the caller: a writer advances it by reference before its insert, so it holds the last number
 * used and the order of calls sets LFDNR. MaxLfdNr4Befund gives the number from which a stored
 * document is continued.
 */
#include "archive/exchange/Exchange.h"

#include "archive/report/BefundStatus.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/VbStrings.h"
#include "data/ArchiveDocumentFile.h"
#include "platform/PlatformPrintWait.h"

namespace modLindgau4dll {

using namespace hemora;

// dokIds is null for a plain header; otherwise it points to two ids, read as dokIds[0] for
// PORTWERKDOKID and dokIds[1] for PORTWERKDOKIDT.
void insertHeader(const BefundHeader& h, QString& sendeNr, const QString* dokIds, db::Database& db1);

namespace {

// Texts are written as texts: an empty value is "", never NULL.
QVariant t(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// These 27 columns are matched by position with the 27 marks and the values in insertHeader. LFDNR
// (second) and SENDENR (last) are worked out there; a column added here needs its mark and value
// at the same place.
const QString kHeaderColumns = QStringLiteral(
    "BEFUNDID, LFDNR, KH, PNR, AUFNAHME, VALIDSTATUS, HMRSTATUS, HMRSTATUSWANN, SENDESTATUS, BEGINNWANNEIN, "
    "ENDEWANNEIN, ERRORTEXT, ERRORNR, WANNEIN, VALIDWER, VALIDNAME, XMLVERSION, HEMORAVERSION, NAME, VORNAME, GEBDAT, "
    "GESCHLECHT, PID, AZ, STATION, BEFUNDDATEI, SENDENR");

}  // namespace

void insertHeader(const BefundHeader& h, QString& sendeNr, const QString* dokIds, db::Database& db1)
{
    // The numbering read and both inserts share one unit, so a failing request row leaves no
    // header behind.
    db1.transaction([&] {
        // The id's highest number and the admission's documents so far, by one read.
        db::Params params;
        const QString ofId = Lindgau::befundIdIs(h.BEFUNDID, params);
        params << vb::rtrim(h.PNR) << vb::rtrim(h.AUFNAHME);
        const db::Recordset rs = db1.query(QStringLiteral("SELECT (SELECT MAX(LFDNR) FROM LINDGAUBefundHeader WHERE ") + ofId +
                                               QStringLiteral("), (SELECT COUNT(*) FROM LINDGAUBefundHeader WHERE RTRIM(PNR) = ? AND "
                                                              "RTRIM(AUFNAHME) = ?)"),
                                           params);
        // Two aggregates give exactly one row, so front() exists even for a new document. MAX is
        // then NULL and counts as 0, which makes LFDNR 1.
        const QVariantList& counts = rs.rows().front();
        const qint32 lfdNr = (counts.at(0).isNull() ? 0 : counts.at(0).toInt()) + 1;
        // Counted by admission, not by id: with two headers stored for PNR 4711 and AUFNAHME 0002,
        // n is 3 and SENDENR becomes 4711_0002_3, while a new id still gets LFDNR 1.
        const int n = counts.at(1).toInt() + 1;
        // The writer numbers every document itself, cancellations included.
        const QString nr = vb::rtrim(h.PNR) + QLatin1Char('_') + vb::rtrim(h.AUFNAHME) + QLatin1Char('_') + QString::number(n);
        db::Params values{t(h.BEFUNDID), lfdNr, t(h.KH), t(h.PNR), t(h.AUFNAHME), t(h.VALIDSTATUS), t(h.HMRSTATUS),
                          t(h.HMRSTATUSWANN), t(h.SENDESTATUS), t(h.BEGINNWANNEIN), t(h.ENDEWANNEIN), t(h.ERRORTEXT),
                          t(h.ERRORNR), t(h.WANNEIN), t(h.VALIDWER), t(h.VALIDNAME), t(h.XMLVERSION), t(h.HEMORAVERSION),
                          t(h.NAME), t(h.VORNAME), t(h.GEBDAT), t(h.GESCHLECHT), t(h.PID), t(h.AZ), t(h.STATION),
                          t(h.BEFUNDDATEI), nr};
        QString columns = kHeaderColumns;
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
        if (dokIds) {
            columns += QStringLiteral(", PORTWERKDOKID, PORTWERKDOKIDT");
            marks += QStringLiteral(", ?, ?");
            values << t(dokIds[0]) << t(dokIds[1]);
        }
        columns += QStringLiteral(", SVNR");
        marks += QStringLiteral(", ?");
        values << t(h.SVNR);
        for (const auto& [name, mark] : {std::pair{"VIDMODUL", h.VIDMODUL}, std::pair{"BEFUNDVORSCHAU", h.BEFUNDVORSCHAU},
                                         std::pair{"VIDDRUCK", h.VIDDRUCK}}) {
            // An unset mark keeps its column out of the statement, so the table's own default
            // applies instead of a written value.
            if (!mark) continue;
            columns += QStringLiteral(", ") + QLatin1String(name);
            marks += QStringLiteral(", ?");
            values << *mark;
        }
        Module2::DBExecute(QStringLiteral("INSERT INTO LINDGAUBefundHeader (") + columns + QStringLiteral(") VALUES (") + marks +
                               QLatin1Char(')'),
                           db1, values);
        Module2::DBExecute(QStringLiteral("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK, ANMerkung) VALUES (?, ?, ?, ?)"),
                           db1, {t(vb::rtrim(h.BEFUNDID)), t(vb::rtrim(h.AZ)), QStringLiteral("WAIT"), QStringLiteral("")});
        // Reached only when neither insert threw, so a failed write leaves the caller's sendeNr as
        // it was.
        sendeNr = nr;
    });
}

namespace {

// Takes the number as given; the callers have advanced it. WERT and HMRAUFNAHMEDATUM lose trailing
// blanks, the other texts go in as they are.
void insertDetail(const BefundDetail& d, qint32 lfdNr, db::Database& db)
{
    Module2::DBExecute(
        QStringLiteral("INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, WAS, "
                       "WERT, DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        db,
        {t(d.BEFUNDID), lfdNr, t(d.KH), t(d.PNR), t(d.AUFNAHME), t(d.BEREICH1), t(d.BEREICH2), t(d.BEREICH3), t(d.WAS),
         t(vb::rtrim(d.WERT)), t(d.DRUCK_J_N), t(d.WANNEIN), t(d.WEREIN), t(vb::rtrim(d.HMRAUFNAHMEDATUM))});
}

}  // namespace

void InsertBefundHeader(const BefundHeader& h, QString& sendeNr, db::Database& db1) { insertHeader(h, sendeNr, nullptr, db1); }

void WriteBefundDetail(BefundDetail& d, qint32& lfdNr, short vorschau, db::Database& db1)
{
    ++lfdNr;
    if (lfdNr % 10 == 0) {
        HMLOCREP_1::ShowBefundStatus(QStringLiteral("Verarbeite Befunddaten - ") + d.PNR + QLatin1Char(' ') + vb::rtrim(d.BEREICH1) +
                                         QLatin1Char(' ') + vb::rtrim(d.BEREICH1) + QString::number(lfdNr),
                                     vorschau);
        platform::Pause(0);
    }
    if (d.WEREIN.isEmpty()) d.WEREIN = QStringLiteral("0");
    insertDetail(d, lfdNr, db1);
}

void InsertBefundDetail(BefundDetail& d, qint32& lfdNr, db::Database& db1)
{
    // Advanced outside the unit of work: an insert that fails leaves the number used up, and the
    // next row takes the one after it.
    ++lfdNr;
    if (d.WEREIN.isEmpty()) d.WEREIN = QStringLiteral("0");
    // Inside the caller's unit of work the row stands or falls with it, on its connection: one of
    // its own would stay when the unit is undone (and on the local file wait for the unit's lock).
    if (db::unitOpen() && db1.isSet()) {
        db1.transaction([&] { insertDetail(d, lfdNr, db1); });
        return;
    }
    // Otherwise a connection and unit of work of its own: the row is committed whatever read the
    // caller's connection is in the middle of.
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    own.transaction([&] { insertDetail(d, lfdNr, own); });
    own.close();
}

void InsertBefundDetailOn(BefundDetail& d, qint32& lfdNr, db::Database& own)
{
    ++lfdNr;
    if (d.WEREIN.isEmpty()) d.WEREIN = QStringLiteral("0");
    own.transaction([&] { insertDetail(d, lfdNr, own); });
}

QString BefundDatei(const QString& befundId) { return archiveDocumentFile(QStringLiteral("BGRBEF"), befundId); }

}  // namespace modLindgau4dll

namespace Lindgau {

void InsertBefundHeader4DokID(const modLindgau4dll::BefundHeader& h, QString& sendeNr, const QString& portwerkDokId,
                              const QString& portwerkDokIdT, hemora::db::Database& db1)
{
    const QString ids[2] = {portwerkDokId, portwerkDokIdT};
    modLindgau4dll::insertHeader(h, sendeNr, ids, db1);
}

qint32 MaxLfdNr4Befund(const QString& befundId, hemora::db::Database& db1)
{
    hemora::db::Params params;
    const auto max = db1.scalar(QStringLiteral("SELECT MAX(LFDNR) FROM LINDGAUBefundDetail WHERE ") + befundIdIs(befundId, params),
                                params);
    // MAX over no rows is NULL, not an empty result; returning 0 lets the first advance yield
    // LFDNR 1.
    return max && !max->isNull() ? max->toInt() : 0;
}

// Appends its value at once, so call it in the order in which the marks will stand in the finished
// statement.
QString befundIdIs(const QString& befundId, QVariantList& params)
{
    // The expression as the tables' trimmed-id indexes hold it, so both engines read by the index
    // (the server orders texts by its collation: no range of the stored id would do there).
    params << hemora::vb::rtrim(befundId);
    return QStringLiteral("RTRIM(BEFUNDID) = ?");
}

QString documentAdmissions(const QString& befundId, const QString& kh, QVariantList& params)
{
    const QString ofDocument = befundIdIs(befundId, params);
    const QString house = hemora::vb::rtrim(kh);
    // A null QString would be bound as NULL, and RTRIM(KH) = NULL matches no row; an empty house
    // is therefore bound as "".
    params << (house.isNull() ? QVariant(QStringLiteral("")) : QVariant(house));
    // DISTINCT folds an admission's many detail rows into one per date; the ORDER BY columns are
    // in the select list, as DISTINCT requires.
    return QStringLiteral("SELECT DISTINCT HMRAUFNAHMEDATUM, KH, PNR, AUFNAHME FROM LINDGAUBefundDetail WHERE ") + ofDocument +
           QStringLiteral(" AND RTRIM(KH) = ? ORDER BY AUFNAHME, HMRAUFNAHMEDATUM");
}

}  // namespace Lindgau
