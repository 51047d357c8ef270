#include "instruments/astm/CASTMDBWork.h"

#include "core/VbStrings.h"

namespace {

using hemora::vb::rtrim;
using hemora::vb::trim;

bool blank(const QString& s) { return rtrim(s).isEmpty(); }

QString placeholders(int n)
{
    QStringList q;
    for (int i = 0; i < n; ++i) q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

}  // namespace

void CASTMDBWork::InsertASTMSamples(cASTMSamples& r, hemora::db::Database& db)
{
    QString sql;
    try {
        r.WANNEIN = mod_GenLibs::GetDateTime1();
        r.AKTIV = QStringLiteral("-1");
        QStringList cols{QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("HEMORATEST"),
                         QStringLiteral("ASTMSTATUS")};
        if (!blank(r.KNR)) cols << QStringLiteral("KNR");
        if (!blank(r.bart)) cols << QStringLiteral("BART");
        cols << QStringLiteral("SENDERID") << QStringLiteral("WEREIN") << QStringLiteral("WANNEIN") << QStringLiteral("KISNR")
             << QStringLiteral("AKTIV");
        sql = QStringLiteral("INSERT INTO ASTMSamples (%1) VALUES (%2)").arg(cols.join(QStringLiteral(", ")), placeholders(int(cols.size())));
        QVariantList vals{trim(r.Pnr), trim(r.AUFNAHME), trim(r.HemoraTest), trim(r.ASTMStatus)};
        if (!blank(r.KNR)) vals << rtrim(r.KNR);
        if (!blank(r.bart)) vals << rtrim(r.bart);
        vals << trim(r.SenderID) << number(r.WEREIN) << trim(r.WANNEIN) << trim(r.kisnr) << number(r.AKTIV);
        db.execute(sql, vals);

        // The older rows of the key: a unit test without a unit addresses the rows with an empty unit.
        sql = QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST = ?");
        QVariantList keys{trim(r.Pnr), trim(r.AUFNAHME), trim(r.HemoraTest)};
        if (!blank(r.KNR)) {
            sql += QStringLiteral(" AND KNR = ?");
            keys << rtrim(r.KNR);
        } else if (trim(r.HemoraTest).startsWith(QLatin1Char('K'))) {
            sql += QStringLiteral(" AND KNR = ?");
            keys << QString(QLatin1String(""));
        }
        sql += QStringLiteral(" AND WANNEIN < ?");
        keys << trim(r.WANNEIN);
        db.execute(sql, keys);
        clearError();
    } catch (const hemora::HemoraError& e) {
        storeError(hemora::HemoraError(e.number(), e.description() + QLatin1Char(' ') + sql, e.sqlState(), e.where()));
    }
}

void CASTMDBWork::InsertASTMSampleDetail(cASTMSampleDetail& r, hemora::db::Database& db)
{
    try {
        r.WANNEIN = mod_GenLibs::GetDateTime1();
        QStringList cols{QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("HEMORATEST")};
        QVariantList vals{r.Pnr, r.AUFNAHME, r.HemoraTest};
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
        vals << number(r.WEREIN) << r.WANNEIN << r.DetailStatus << r.ASTMO << r.ASTMP << r.ASTMR << r.ASTMT << r.SendeTyp
             << number(r.AKTIV);
        db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (%1) VALUES (%2)")
                       .arg(cols.join(QStringLiteral(", ")), placeholders(int(cols.size()))),
                   vals);

        QString sql = QStringLiteral("UPDATE ASTMSampleDetail SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST = ?");
        QVariantList keys{r.Pnr, r.AUFNAHME, r.HemoraTest};
        if (!blank(r.KNR)) {
            sql += QStringLiteral(" AND KNR = ?");
            keys << rtrim(r.KNR);
        }
        sql += QStringLiteral(" AND WANNEIN < ?");
        keys << r.WANNEIN;
        db.execute(sql, keys);
        clearError();
    } catch (const hemora::HemoraError& e) {
        storeError(e);
    }
}

namespace CASTMAllg {

QString GetSenderID(const QString& nummer, hemora::db::Database& db)
{
    QString result = QStringLiteral("NOID");
    const hemora::db::Recordset rs =
        db.query(QStringLiteral("SELECT WERT FROM syspara WHERE AKTIV = -1 AND BEZEICHNUN = ?"),
                 {QStringLiteral("ASTM_SENDERID") + rtrim(nummer)});
    for (const QVariantList& row : rs.rows()) {
        // A NULL value is an error of the caller's, as reading it into a text was.
        if (row.at(0).isNull()) throw hemora::HemoraError(hemora::err::InvalidUseOfNull);
        result = row.at(0).toString();
    }
    return result;
}

}  // namespace CASTMAllg
