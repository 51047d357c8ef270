/*
 * Maps each exchange folder to the place its path is kept: a shared start-up value, a named
 * setting or a database row. The overload with a connection handles the database row itself and
 * hands every other key to the plain one.
 */
#include "core/PeerFolders.h"

#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

namespace hemora {

QString peerFolder(PeerFolder key)
{
    switch (key) {
    case PeerFolder::EdiSend: return gEdiSendPath;
    case PeerFolder::EdiTrx400: return gEdiTrx400;
    case PeerFolder::Hl7Befund: return settings::text(QStringLiteral("HL7BEFUNDDIR"));
    case PeerFolder::RepExport: return settings::text(QStringLiteral("REP_EXPORT_PATH"));
    case PeerFolder::MpaReport: return settings::text(QStringLiteral("MPA_REPORT"));
    case PeerFolder::ReportCopy: return settings::text(QStringLiteral("REPORT_COPY"));
    case PeerFolder::AstmComm: {
        const QString name = QStringLiteral("ASTM_COMM_DIR");
        QString dir = settings::text(name);
        if (!vb::rtrim(dir).endsWith(QLatin1Char('\\'))) {
            dir += QLatin1Char('\\');
            settings::setText(name, dir);
        }
        return dir;
    }
    case PeerFolder::ArbplDr: return gArbplDr;
    case PeerFolder::AutoVue:
        // Without a connection the row cannot be read, so the call fails loudly instead of
        // returning "" as if unset.
        throw HemoraError(err::InternalError, QStringLiteral("Der AutoVue-Auftragsordner wird mit seiner Datenbank gelesen"));
    case PeerFolder::AutoVueAlternative: return settings::text(QStringLiteral("ASTM_ALTERNATIV_DIR4AUFTRAG"));
    }
    return QString();
}

QString peerFolder(PeerFolder key, db::Database& db)
{
    if (key != PeerFolder::AutoVue) return peerFolder(key);
    const db::Recordset rs = db.query(QStringLiteral("SELECT WERT FROM syspara WHERE BEZEICHNUN = ?"), {QStringLiteral("AUTOVUE_PATH")});
    if (rs.isEOF()) return QString();
    // A row holding NULL gives an empty but non-null text, so isNull() on the result tells it from
    // a missing row.
    return rs.isNull(QStringLiteral("WERT")) ? QString("") : vb::trim(rs.text(QStringLiteral("WERT")));
}

bool peerFolderSet(PeerFolder key)
{
    // Reads the setting directly, because peerFolder would turn an empty one into "\" and it would
    // count as set.
    if (key == PeerFolder::AstmComm) return !vb::trim(settings::text(QStringLiteral("ASTM_COMM_DIR"))).isEmpty();
    if (key == PeerFolder::AutoVue) return true;  // "C:\" when the site has no row
    return !vb::trim(peerFolder(key)).isEmpty();
}

}  // namespace hemora
