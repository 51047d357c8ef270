#include "patients/mLindgauEigenblut.h"

#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/VbStrings.h"

namespace mLindgauEigenblut {

using hemora::vb::rtrim;

namespace {
const char* const kInboxColumns = "ID, AKTIV, PNR, AUFNAHME, DVNR1, KISNR, NAME, VORNAME, GDAT, BGR, GEBDAT, GESCHLECHT, "
                                  "RH, KELL, SVNR, INFEKTIOES, INSTNR";

bool any(hemora::db::Database& db, const QString& sql, const hemora::db::Params& params)
{
    return db.query(sql, params).RecordCount() > 0;
}
}  // namespace

bool EigenblutVorhanden4Patient(const QString& pnr, hemora::db::Database& db)
{
    const QString today = hemora::clock::today().toString(QStringLiteral("yyyy.MM.dd"));
    const QString p = rtrim(pnr);
    if (any(db, QStringLiteral("SELECT * FROM VW_EB_BLUTBAN1 WHERE pnr = ? AND stat IN ('FRV', 'OKY', 'NEU', 'OUT')"), {p}))
        return true;
    if (any(db, QStringLiteral("SELECT * FROM VW_EB_BLUTBAN1 WHERE pnr = ? AND stat = 'END' AND abldat >= ?"), {p, today}))
        return true;
    return any(db, QStringLiteral("SELECT * FROM VW_EB_BAN1OLD WHERE pnr = ? AND stat = 'END' AND abldat >= ?"), {p, today});
}

qint32 RowChecksum(const QStringList& values)
{
    quint32 h = 2166136261u;
    for (const QString& v : values) {
        for (const char c : v.toUtf8()) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        // A separator after each value, so that "ab","c" and "a","bc" differ.
        h ^= 0x1fu;
        h *= 16777619u;
    }
    return static_cast<qint32>(h);
}

void Aufnahme2EBZwischenspeicher(const QString& pnr, const QString& aufnahme, const QString& dvnr1, const QString& kisnr,
                                 const QString& name, const QString& vorname, const QString& gdat, const QString& bgr,
                                 const QString& gebdat, const QString& geschlecht, const QString& rh, const QString& kell,
                                 const QString& svnr, const QString& infektioes, const QString& instnr,
                                 hemora::db::Database& db)
{
    const QDateTime now = hemora::clock::now();
    const QString id = QStringLiteral("HEMORA") + rtrim(pnr) + rtrim(aufnahme) + now.toString(QStringLiteral("yyyyMMdd")) +
                       now.toString(QStringLiteral("HHmmss"));
    bool numeric = false;
    const int infectious = rtrim(infektioes).trimmed().toInt(&numeric);
    if (!numeric) throw hemora::HemoraError(hemora::err::TypeMismatch);
    Module2::DBExecute(QStringLiteral("INSERT INTO EB_ZWISCHENSPEICHER (%1) VALUES (?, -1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                      "?, ?, ?, ?, ?)")
                           .arg(QLatin1String(kInboxColumns)),
                       db,
                       {id, rtrim(pnr), rtrim(aufnahme), rtrim(dvnr1), rtrim(kisnr), rtrim(name), rtrim(vorname), rtrim(gdat),
                        rtrim(bgr), rtrim(gebdat), rtrim(geschlecht), rtrim(rh), rtrim(kell), rtrim(svnr), infectious,
                        rtrim(instnr)});
    // The checksum of every inbox row of this id as it stands in the table (two hand-overs within
    // one second share the id, and each row gets its checksum).
    const hemora::db::Recordset rows =
        db.query(QStringLiteral("SELECT %1 FROM EB_ZWISCHENSPEICHER WHERE ID = ?").arg(QLatin1String(kInboxColumns)), {id});
    for (const QVariantList& row : rows.rows()) {
        QStringList values;
        for (const QVariant& v : row) values << (v.isNull() ? QString() : v.toString());
        Module2::DBExecute(QStringLiteral("INSERT INTO eb_zwischenspeicher_chk (id, checksum) VALUES (?, ?)"), db,
                           {id, RowChecksum(values)});
    }
}

}  // namespace mLindgauEigenblut
