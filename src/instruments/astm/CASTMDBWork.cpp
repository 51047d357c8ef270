/*
 * Stores and reads the rows of the analyser exchange tables, with record values bound as
 * parameters. The writing methods hand their statements to write(), which opens a transaction or
 * joins the caller's and decides whether a failure is stored in the gateway or raised. A plain
 * insert is followed by an update that sets AKTIV to 0 on older rows of the same key, with the
 * stamp WANNEIN deciding what is older; the Ortho inserts stop after the first statement. The
 * reading methods turn rows into records of text through readRows. GetSenderID stands outside the
 * gateway and raises its failures.
 */
#include "instruments/astm/CASTMDBWork.h"

#include "core/Settings.h"
#include "core/VbStrings.h"

namespace {

using hemora::vb::rtrim;
using hemora::vb::trim;
using hemora::CDBGateway;
using Trim = CDBGateway::Trim;

// True for a null text, an empty one and one of blanks only.
bool blank(const QString& s) { return rtrim(s).isEmpty(); }

// A property as the text it holds: an empty one is written as the empty text, not as NULL.
QVariant txt(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// Gives one mark for each column: table T with A and B becomes "INSERT INTO T (A, B) VALUES (?,
// ?)". Callers must therefore add columns and values in pairs and in the same order.
QString insertStatement(const QString& table, const QStringList& cols)
{
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Blanks stay as the database delivers them; code that compares a value trims it itself.
QString text(const hemora::db::Recordset& rs, const char* column)
{
    return CDBGateway::cell(rs, QString::fromLatin1(column), Trim::None);
}

// A number column in plain decimal form ("3.0" and 3.0 give "3"); empty when it holds no number.
QString numberText(const hemora::db::Recordset& rs, const char* column)
{
    const QString t = trim(text(rs, column));
    bool ok = false;
    const double d = t.toDouble(&ok);
    // Text that is no number gives a null string, not "0", so a missing position cannot pass for
    // position 0. "2.50" becomes "2.5".
    return ok ? QString::number(d, 'g', 15) : QString();
}

}  // namespace

// ---- writing

void CASTMDBWork::write(hemora::db::Database& db, const std::function<void(QString&)>& body, bool appendStatement)
{
    // The body receives the statement text by reference and sets it before running each statement,
    // so after an exception it still holds the one that failed. A body that never sets it adds
    // nothing to the error text.
    QString statement;
    if (db.inTransaction()) {
        // The caller's unit of work decides: its failure goes there, not into IsError, with the
        // statement that failed as IsError would have held it.
        try {
            body(statement);
        } catch (const hemora::HemoraError& e) {
            if (!appendStatement || statement.isEmpty()) throw;
            // Number, SQL state and place are carried over unchanged; only the description grows,
            // so a caller can still tell the kinds of failure apart.
            throw hemora::HemoraError(e.number(), e.description() + QLatin1Char(' ') + statement, e.sqlState(), e.where());
        }
        // Removes the error of an earlier call, since callers read the error state right after
        // each operation. When the body raises, this line is not reached and the stored state
        // stays as it was.
        clearError();
        return;
    }
    try {
        db.transaction([&] { body(statement); });
        // Reached only once the whole transaction has returned, so success is not reported for
        // work that failed while it was being completed.
        clearError();
    } catch (const hemora::HemoraError& e) {
        if (appendStatement && !statement.isEmpty())
            storeError(hemora::HemoraError(e.number(), e.description() + QLatin1Char(' ') + statement, e.sqlState(), e.where()));
        else
            storeError(e);
    }
}

namespace {
// A row that asks the analyser (an order) rather than one it answered.
bool isOrder(const QString& status)
{
    // Blanks around the status and its case do not matter: " new " counts as an order. An empty
    // status does not.
    const QString s = trim(status).toUpper();
    return s == QLatin1String("NEW") || s == QLatin1String("WAITR");
}
}  // namespace

// Inserts first and retires afterwards, both inside one write(). The statement text is set anew
// before each execution, so an error names the insert or the update, whichever failed.
void CASTMDBWork::insertSamples(cASTMSamples& r, hemora::db::Database& db, bool replace)
{
    write(
        db,
        [&](QString& sql) {
            QStringList cols{QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("HEMORATEST"),
                             QStringLiteral("ASTMSTATUS")};
            QVariantList vals{txt(trim(r.Pnr)), txt(trim(r.AUFNAHME)), txt(trim(r.HemoraTest)), txt(trim(r.ASTMStatus))};
            // A blank unit leaves the column out of the insert altogether, so the table's default
            // applies instead of an empty text; the same holds for BART below.
            if (!blank(r.KNR)) {
                cols << QStringLiteral("KNR");
                vals << rtrim(r.KNR);
            }
            if (!blank(r.bart)) {
                cols << QStringLiteral("BART");
                vals << rtrim(r.bart);
            }
            cols << QStringLiteral("SENDERID") << QStringLiteral("WEREIN") << QStringLiteral("WANNEIN")
                 << QStringLiteral("KISNR") << QStringLiteral("AKTIV");
            sql = insertStatement(QStringLiteral("ASTMSamples"), cols);
            vals << txt(trim(r.SenderID)) << number(r.WEREIN) << txt(trim(r.WANNEIN)) << txt(trim(r.kisnr)) << number(r.AKTIV);
            db.executePassThrough(sql, vals);
            if (!replace) return;

            // The older rows of the key: a unit test without a unit addresses the rows with an empty unit.
            sql = QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST = ?");
            // Trimmed exactly as in the insert above, so the update looks for the key in the form
            // in which it was stored.
            QVariantList keys{txt(trim(r.Pnr)), txt(trim(r.AUFNAHME)), txt(trim(r.HemoraTest))};
            // A given unit limits the update to that unit's rows. A test without a unit whose code
            // does not begin with K gets no condition on KNR, so rows of its key are retired
            // whatever their unit.
            if (!blank(r.KNR)) {
                sql += QStringLiteral(" AND KNR = ?");
                keys << rtrim(r.KNR);
            } else if (trim(r.HemoraTest).startsWith(QLatin1Char('K'))) {
                sql += QStringLiteral(" AND KNR = ?");
                keys << QString(QLatin1String(""));
            }
            // Strictly less, so the row just inserted, which carries this very stamp, stays
            // active. Take an older "NEW" row and an older answered row of one key: a further
            // "NEW" row switches off the first and leaves the answer, whereas a new answer
            // switches off both.
            sql += QStringLiteral(" AND WANNEIN < ?");
            keys << txt(trim(r.WANNEIN));
            // An order retires older orders only: an answer stands until a newer run replaces it.
            if (isOrder(r.ASTMStatus)) sql += QStringLiteral(" AND ASTMSTATUS IN ('NEW', 'WAITR')");
            db.executePassThrough(sql, keys);
        },
        true);
}

void CASTMDBWork::InsertASTMSamples(cASTMSamples& r, hemora::db::Database& db)
{
    // The stamp is put into the caller's record, and the insert and the update both read it from
    // there; two separate readings of the clock could let the update hit the new row.
    r.WANNEIN = mod_GenLibs::GetDateTime1();
    r.AKTIV = QStringLiteral("-1");
    insertSamples(r, db, true);
}

void CASTMDBWork::InsertASTMSamplesOrtho(cASTMSamples& r, const QString& sWannEin, hemora::db::Database& db)
{
    // The caller chooses the stamp. correctionRows matches a detail row to its sample by equal
    // stamps, so a sample and its details need the same one to be found together.
    r.WANNEIN = sWannEin;
    r.AKTIV = QStringLiteral("-1");
    insertSamples(r, db, false);
}

// Works like insertSamples with some differences: key values are stored as they stand instead of
// trimmed, and an error text does not get the statement added.
void CASTMDBWork::insertDetail(cASTMSampleDetail& r, hemora::db::Database& db, bool ortho)
{
    write(db, [&](QString&) {
        QStringList cols{QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("HEMORATEST")};
        QVariantList vals{txt(r.Pnr), txt(r.AUFNAHME), txt(r.HemoraTest)};
        if (ortho) {
            // KISNR is one of the columns by which correctionRows finds the details of a run, and
            // only the Ortho insert fills it.
            cols << QStringLiteral("KISNR");
            vals << txt(r.kisnr);
        }
        if (!blank(r.KNR)) {
            cols << QStringLiteral("KNR");
            vals << rtrim(r.KNR);
        }
        if (!blank(r.bart)) {
            cols << QStringLiteral("BART");
            vals << rtrim(r.bart);
        }
        cols << QStringLiteral("WEREIN") << QStringLiteral("WANNEIN") << QStringLiteral("DETAILSTATUS") << QStringLiteral("ASTMO")
             << QStringLiteral("ASTMP") << QStringLiteral("ASTMR") << QStringLiteral("ASTMT") << QStringLiteral("SENDETYP")
             << QStringLiteral("AKTIV");
        vals << number(r.WEREIN) << txt(r.WANNEIN) << txt(r.DetailStatus) << txt(r.ASTMO) << txt(r.ASTMP) << txt(r.ASTMR)
             << txt(r.ASTMT) << txt(r.SendeTyp) << number(r.AKTIV);
        db.executePassThrough(insertStatement(QStringLiteral("ASTMSampleDetail"), cols), vals);
        if (ortho) return;

        QString sql = QStringLiteral("UPDATE ASTMSampleDetail SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST = ?");
        QVariantList keys{txt(r.Pnr), txt(r.AUFNAHME), txt(r.HemoraTest)};
        // A blank unit adds no condition, for codes beginning with K as well, so older detail rows
        // of the key are retired whatever their unit.
        if (!blank(r.KNR)) {
            sql += QStringLiteral(" AND KNR = ?");
            keys << rtrim(r.KNR);
        }
        sql += QStringLiteral(" AND WANNEIN < ?");
        keys << txt(r.WANNEIN);
        // The same rule as for the sample rows: a new order leaves the details of an answer
        // active.
        if (isOrder(r.DetailStatus)) sql += QStringLiteral(" AND DETAILSTATUS IN ('NEW', 'WAITR')");
        db.executePassThrough(sql, keys);
    });
}

void CASTMDBWork::InsertASTMSampleDetail(cASTMSampleDetail& r, hemora::db::Database& db)
{
    // Only the stamp is set here. AKTIV must be filled in by the caller beforehand.
    r.WANNEIN = mod_GenLibs::GetDateTime1();
    insertDetail(r, db, false);
}

void CASTMDBWork::InsertASTMSampleDetailOrtho(cASTMSampleDetail& r, const QString& sWannEin, hemora::db::Database& db)
{
    // AKTIV comes from the record, unlike in InsertASTMSamplesOrtho, which sets it to -1.
    r.WANNEIN = sWannEin;
    insertDetail(r, db, true);
}

// Changes the status alone: a row that was inactive stays inactive, and the detail rows keep their
// own status.
void CASTMDBWork::Back2OpenOrder(const CSQLWheres& CWheres, hemora::db::Database& db)
{
    write(db, [&](QString&) {
        db.executePassThrough(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'NEW'") + CWheres.Where(), CWheres.Parameters());
    });
}

// The detail rows stay active; DeactivateASTMSamplesOrtho is the method that switches off both
// tables.
void CASTMDBWork::DeactivateASTMSamples(const CSQLWheres& CWheres, hemora::db::Database& db)
{
    write(db, [&](QString&) {
        db.executePassThrough(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0") + CWheres.Where(), CWheres.Parameters());
    });
}

// Takes a list of conditions for each table because their columns differ, such as ASTMSTATUS
// against DETAILSTATUS. If the second update fails, the first is undone with it.
void CASTMDBWork::DeactivateASTMSamplesOrtho(const CSQLWheres& CWheresSamples, const CSQLWheres& CWheresDetail,
                                             hemora::db::Database& db)
{
    write(db, [&](QString&) {
        db.executePassThrough(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0") + CWheresSamples.Where(),
                              CWheresSamples.Parameters());
        db.executePassThrough(QStringLiteral("UPDATE ASTMSampleDetail SET AKTIV = 0") + CWheresDetail.Where(),
                              CWheresDetail.Parameters());
    });
}

// ---- reading

cASTMSampless CASTMDBWork::querySamples(const QString& head, const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                        hemora::db::Database& db, bool judged)
{
    cASTMSampless result;
    readRows(db, head, CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        cASTMSamples r;
        r.ASTMStatus = text(rs, "ASTMSTATUS");
        r.AUFNAHME = text(rs, "AUFNAHME");
        r.HemoraTest = text(rs, "HEMORATEST");
        r.Pnr = text(rs, "PNR");
        r.kisnr = text(rs, "KISNR");
        r.SenderID = text(rs, "SENDERID");
        r.WEREIN = text(rs, "WEREIN");
        r.WANNEIN = text(rs, "WANNEIN");
        r.AKTIV = text(rs, "AKTIV");
        r.KNR = text(rs, "KNR");
        r.bart = text(rs, "BART");
        r.WannEinErg = text(rs, "WannEinErg");
        r.WerEinErg = text(rs, "WerEinErg");
        // These two columns exist only in the statement of QueryASTMSamplesJudged. NEWERORDER is
        // NULL when no later order waits, which leaves newerOrder empty.
        if (judged) {
            r.newerOrder = trim(text(rs, "NEWERORDER"));
            r.corrected = trim(text(rs, "CORRECTED")) == QLatin1String("1");
        }
        result.Add(r);
    });
    return result;
}

cASTMSampless CASTMDBWork::QueryASTMSamples(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db)
{
    return querySamples(QStringLiteral("Select * from ASTMSamples "), CWheres, COrderBys, db, false);
}

// The arguments go into the SQL text as they are, so they must be expressions or marks and not
// values. Bound marks are numbered in the order patient, test, unit, stamp. On the order's side a
// unit that is NULL, blank or "-" becomes '', while "123" stays "123". MAX always yields exactly
// one row, so the text can also serve as a column of an outer select. AKTIV plays no part.
QString CASTMDBWork::newerOrderRead(const QString& pnr, const QString& test, const QString& unit, const QString& filed)
{
    return QStringLiteral("SELECT MAX(o.WANNEIN) FROM ASTMSamples o WHERE TRIM(o.PNR) = ") + pnr + QStringLiteral(" AND TRIM(o.HEMORATEST) = ") +
           test + QStringLiteral(" AND COALESCE(NULLIF(TRIM(o.KNR), '-'), '') = ") + unit +
           QStringLiteral(" AND o.ASTMSTATUS IN ('NEW', 'WAITR') AND TRIM(o.WANNEIN) > ") + filed;
}

// The alias is joined directly to the column names and must bring its own dot: "k." gives
// TRIM(k.PNR), and "" gives TRIM(PNR). Bound marks follow the order patient, test, sample number,
// stamp, unit. Here "-" is not folded into the empty unit as it is in newerOrderRead.
QString CASTMDBWork::correctionRows(const QString& alias, const QString& pnr, const QString& test, const QString& kisnr,
                                   const QString& filed, const QString& unit)
{
    const QString& k = alias;
    return QStringLiteral("TRIM(") + k + QStringLiteral("PNR) = ") + pnr + QStringLiteral(" AND TRIM(") + k + QStringLiteral("HEMORATEST) = ") +
           test + QStringLiteral(" AND TRIM(") + k + QStringLiteral("KISNR) = ") + kisnr + QStringLiteral(" AND TRIM(") + k +
           QStringLiteral("WANNEIN) = ") + filed + QStringLiteral(" AND COALESCE(TRIM(") + k + QStringLiteral("KNR), '') = ") + unit +
           QStringLiteral(" AND ") + k + QStringLiteral("DETAILSTATUS = 'KORR'");
}

// Both subqueries refer to columns of the outer row s and contain no marks, so the parameters of
// the outer conditions keep their positions. EXISTS becomes 1 or 0, which querySamples compares as
// the text "1".
cASTMSampless CASTMDBWork::QueryASTMSamplesJudged(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db)
{
    // The outer conditions name the sample row's own columns. Both judgements stand in the row's
    // own statement: on the server a round trip each was most of a lookup's time.
    return querySamples(QStringLiteral("Select s.*, (") +
                            newerOrderRead(QStringLiteral("TRIM(s.PNR)"), QStringLiteral("TRIM(s.HEMORATEST)"),
                                           QStringLiteral("COALESCE(NULLIF(TRIM(s.KNR), '-'), '')"), QStringLiteral("TRIM(s.WANNEIN)")) +
                            QStringLiteral(") AS NEWERORDER, CASE WHEN EXISTS (SELECT 1 FROM ASTMSampleDetail k WHERE ") +
                            correctionRows(QStringLiteral("k."), QStringLiteral("TRIM(s.PNR)"), QStringLiteral("TRIM(s.HEMORATEST)"),
                                           QStringLiteral("TRIM(s.KISNR)"), QStringLiteral("TRIM(s.WANNEIN)"),
                                           QStringLiteral("COALESCE(TRIM(s.KNR), '')")) +
                            QStringLiteral(") THEN 1 ELSE 0 END AS CORRECTED from ASTMSamples s "),
                        CWheres, COrderBys, db, true);
}

cASTMSampleDetails CASTMDBWork::QueryASTMSampleDetail(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                                      hemora::db::Database& db)
{
    cASTMSampleDetails result;
    readRows(db, QStringLiteral("Select * from ASTMSampleDetail "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        cASTMSampleDetail r;
        r.AUFNAHME = text(rs, "AUFNAHME");
        r.HemoraTest = text(rs, "HEMORATEST");
        r.Pnr = text(rs, "PNR");
        r.WEREIN = text(rs, "WEREIN");
        r.WANNEIN = text(rs, "WANNEIN");
        r.DetailStatus = text(rs, "DETAILSTATUS");
        r.ASTMO = text(rs, "ASTMO");
        r.ASTMP = text(rs, "ASTMP");
        r.ASTMR = text(rs, "ASTMR");
        r.ASTMT = text(rs, "ASTMT");
        r.SendeTyp = text(rs, "SENDETYP");
        r.KNR = text(rs, "KNR");
        r.bart = text(rs, "BART");
        r.kisnr = text(rs, "KISNR");
        r.WannEinErg = text(rs, "WannEinErg");
        r.WerEinErg = text(rs, "WerEinErg");
        r.AKTIV = text(rs, "AKTIV");
        result.Add(r);
    });
    return result;
}

CASTMResultDefs CASTMDBWork::QueryASTMResultDef(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                                hemora::db::Database& db)
{
    CASTMResultDefs result;
    readRows(db, QStringLiteral("Select * from ASTMResultDef "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        CASTMResultDef r;
        r.HemoraTest = text(rs, "HEMORATEST");
        // Put into one plain form, so that a position reads the same whether the column delivers a
        // number or a text.
        r.TestPos = numberText(rs, "TestPos");
        r.HemoraDetail = text(rs, "HemoraDetail");
        result.Add(r);
    });
    return result;
}

// Reads the same table as QueryASTMResultDef and additionally takes the columns whose names begin
// with O, with OPos in the same plain number form as TestPos.
CASTMResultDefOrthos CASTMDBWork::QueryASTMResultDefOrtho(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                                          hemora::db::Database& db)
{
    CASTMResultDefOrthos result;
    readRows(db, QStringLiteral("Select * from ASTMResultDef "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        cASTMResultDefOrtho r;
        r.HemoraTest = text(rs, "HEMORATEST");
        r.TestPos = numberText(rs, "TestPos");
        r.HemoraDetail = text(rs, "HemoraDetail");
        r.OTestGr = text(rs, "OTestGr");
        r.OTest = text(rs, "OTest");
        r.OPos = numberText(rs, "OPos");
        r.OHemoraTest2 = text(rs, "OHemoraTest2");
        result.Add(r);
    });
    return result;
}

namespace CASTMAllg {

QString GetSenderID(const QString& nummer, hemora::db::Database& db)
{
    // Stays "NOID" only when no active row matches; a row with an empty value returns that empty
    // text instead.
    QString result = QStringLiteral("NOID");
    const hemora::db::Recordset rs =
        db.query(QStringLiteral("SELECT WERT FROM syspara WHERE AKTIV = -1 AND BEZEICHNUN = ?"),
                 {QStringLiteral("ASTM_SENDERID") + rtrim(nummer)});
    // The query sets no order, so with several active rows the database's own order decides which
    // value is the last. A NULL in a row raises even if a later row holds a value.
    for (const QVariantList& row : rs.rows()) {
        // A NULL value is an error of the caller's, as reading it into a text was.
        if (row.at(0).isNull()) throw hemora::HemoraError(hemora::err::InvalidUseOfNull);
        result = row.at(0).toString();
    }
    return result;
}

}  // namespace CASTMAllg
