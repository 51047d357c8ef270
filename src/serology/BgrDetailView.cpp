#include "serology/BgrDetailView.h"

#include "core/Schema.h"

namespace hemora::schema {

namespace {

// An active blood-group determination (not the Rh-formula request) marked for detail entry, whose
// first reading is recorded, with the patient's current master row; the birth date in its display
// form, the blood group of the determination. A finished one ('OK') drops out.
const char* const kOffeneBgrDetailSelect =
    "SELECT b.pnr AS pnr, b.aufnahme AS aufnahme, p.Name AS name, p.Vorname AS vorname, p.Gdat AS gebdat, b.BGR AS bgr, "
    "p.Geschlecht AS geschlecht FROM patbgr_a b INNER JOIN patstamm p ON p.pnr = b.pnr AND p.aktiv = -1 "
    "WHERE b.aktiv = -1 AND b.AB0D2 = 'DT' AND (b.AB0D3 IS NULL OR b.AB0D3 <> 'RH') "
    "AND b.code1 IS NOT NULL AND b.code1 <> 0 AND b.code1 <> -9999";

}  // namespace

void addBgrDetailView(Catalog& catalog)
{
    catalog.addView({QStringLiteral("offene_bgr_detail"), QString::fromLatin1(kOffeneBgrDetailSelect), true});
}

QStringList offeneBgrDetailStatements(Engine engine)
{
    const QString select = QString::fromLatin1(kOffeneBgrDetailSelect);
    if (engine == Engine::SQLite) return {QStringLiteral("CREATE VIEW IF NOT EXISTS offene_bgr_detail AS ") + select};
    // A site's own definition (or a table of that name) stays.
    QString body = QStringLiteral("CREATE VIEW offene_bgr_detail AS ") + select;
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    return {QStringLiteral("DO $$ BEGIN IF to_regclass('offene_bgr_detail') IS NULL THEN EXECUTE '") + body +
            QStringLiteral("'; END IF; END $$")};
}

}  // namespace hemora::schema
