// Each step is written once and keeps its own column definitions: a later change of a table gets a
// step of its own, so a database of any earlier version passes through the same states.
#include "app/SiteUpgrades.h"

#include "core/Schema.h"

namespace hemora::schema {

namespace {

Column shortNum(const char* name) { return col(name, Type::Short); }
Column longNum(const char* name) { return col(name, Type::Long); }

// Version 2: the unit history receives whole stock rows. It gets the stock's columns in the stock's
// order and widths, and the stock's row key is widened to hold the longest key whole.
Upgrade unitHistoryMirrorsStock()
{
    Table history;
    history.name = QStringLiteral("ban1old");
    history.columns = {text("INTB1OLD", 90), text("KNR", 30), text("Pnr", 20), text("AUFNAHME", 10), text("BGR", 20),
                       text("ABLDATUM", 10), text("STANDORT", 30), text("stat", 10), shortNum("AKTIV"), text("WANNEIN", 18),
                       text("abldat", 10), shortNum("WEREIN"), text("NAUFN", 10), shortNum("druck"), text("bart", 10),
                       text("NPNR", 20), text("rh", 20), text("KELL", 10), text("instnr", 20), text("LIEFERSCHEIN_NR", 40),
                       text("WANNEIN_LS", 18), text("status", 10), text("LIEFERUNG", 40), text("bartcode", 30),
                       col("TTKONTROLLE", Type::Double), text("sapmaterialnr", 30), text("wannaus", 18)};
    history.indexes = {{QStringLiteral("ban1old_knr"), {QStringLiteral("KNR"), QStringLiteral("bart"), QStringLiteral("AKTIV")}, false},
                       {QStringLiteral("ban1old_pnr"), {QStringLiteral("Pnr"), QStringLiteral("AUFNAHME")}, false}};
    // The columns the history had before; status, NAUFN and LIEFERUNG start empty.
    const QStringList kept = {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "BGR", "ABLDATUM", "STANDORT", "stat", "AKTIV",
                              "WANNEIN", "abldat", "WEREIN", "druck", "bart", "NPNR", "rh", "KELL", "instnr",
                              "LIEFERSCHEIN_NR", "WANNEIN_LS", "bartcode", "TTKONTROLLE", "sapmaterialnr", "wannaus"};
    Upgrade step;
    step.version = 2;
    step.widen(QStringLiteral("blutban1"), text("INTB1OLD", 90));
    // The server converts the logger number from text; a text that is no number stops the step, so
    // nothing is lost. The local engine keeps the value as it stands.
    step.rebuildTable(history, kept, [](const QString& column, Engine e) {
        if (e != Engine::PostgreSQL || column != QLatin1String("TTKONTROLLE")) return QString();
        return QStringLiteral("CAST(NULLIF(TRIM(ttkontrolle), '') AS double precision)");
    });
    return step;
}

// Version 3: columns that the writers and readers use and the first catalogue lacked.
Upgrade columnsTheCodeUses()
{
    Upgrade step;
    step.version = 3;
    step.widen(QStringLiteral("Patdat"), col("AKSTATUS", Type::Memo));
    for (const Column& c : {text("name", 50), text("vorname", 50), text("patbgr", 20), text("geschlecht", 10),
                            text("gebdat", 10), text("dvnr1", 20), text("svnr", 20), text("station", 20),
                            text("abtname", 60), text("konto", 20)})
        step.addColumn(QStringLiteral("kons_gesamt_info"), c);
    step.addColumn(QStringLiteral("ak_befun"), longNum("code"));
    step.addColumn(QStringLiteral("AK_SCREE"), longNum("codevi"));
    Table services;
    services.name = QStringLiteral("patend");
    services.columns = {text("INTPAEND", 90), text("pnr", 20), text("aufnahme", 10), text("knr", 30), text("indikation", 255),
                        shortNum("komplika"), text("sendkey", 50), text("name", 50), text("vorname", 50),
                        text("geschlecht", 10), text("gebdat", 10), shortNum("werein"), text("wannein", 18),
                        col("aktiv", Type::Bool)};
    services.indexes = {{QStringLiteral("patend_pnr"), {QStringLiteral("pnr"), QStringLiteral("aufnahme"), QStringLiteral("knr")}, false}};
    step.createTable(services);
    return step;
}

// Version 4: the exchange tables of the analyser link.
Upgrade analyserExchangeTables()
{
    const auto common = [] {
        return std::vector<Column>{text("PNR", 20), text("AUFNAHME", 10), text("HEMORATEST", 20), text("KNR", 30),
                                   text("BART", 10), shortNum("WEREIN"), text("WANNEIN", 18), text("KISNR", 30),
                                   shortNum("AKTIV"), text("WannEinErg", 18), shortNum("WerEinErg")};
    };
    Table samples;
    samples.name = QStringLiteral("ASTMSamples");
    samples.columns = common();
    samples.columns.insert(samples.columns.begin() + 3, text("ASTMSTATUS", 10));
    samples.columns.insert(samples.columns.begin() + 6, text("SENDERID", 50));
    samples.indexes = {{QStringLiteral("astmsamples_key"),
                        {QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("HEMORATEST"), QStringLiteral("AKTIV")},
                        false},
                       {QStringLiteral("astmsamples_status"), {QStringLiteral("ASTMSTATUS"), QStringLiteral("AKTIV")}, false}};
    Table detail;
    detail.name = QStringLiteral("ASTMSampleDetail");
    detail.columns = common();
    for (const char* c : {"DETAILSTATUS", "SENDETYP"}) detail.columns.push_back(text(c, 10));
    for (const char* c : {"ASTMP", "ASTMO", "ASTMR", "ASTMT"}) detail.columns.push_back(col(c, Type::Memo));
    detail.indexes = {{QStringLiteral("astmsampledetail_key"),
                       {QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("HEMORATEST"), QStringLiteral("AKTIV")},
                       false}};
    Upgrade step;
    step.version = 4;
    step.createTable(samples).createTable(detail);
    return step;
}

// Version 5: the blood group and the double-determination mark of a determination row, which the
// blood-group lookups read.
Upgrade bloodGroupDeterminationColumns()
{
    Upgrade step;
    step.version = 5;
    step.addColumn(QStringLiteral("Patbgr_a"), text("bgr", 20)).addColumn(QStringLiteral("Patbgr_a"), shortNum("doppelbestimmung"));
    return step;
}

}  // namespace

void addSiteUpgrades(Catalog& catalog)
{
    catalog.addUpgrade(unitHistoryMirrorsStock());
    catalog.addUpgrade(columnsTheCodeUses());
    catalog.addUpgrade(analyserExchangeTables());
    catalog.addUpgrade(bloodGroupDeterminationColumns());
}

}  // namespace hemora::schema
