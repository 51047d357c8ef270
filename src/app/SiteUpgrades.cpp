// Each step is written once and keeps its own column definitions: a later change of a table gets a
// step of its own, so a database of any earlier version passes through the same states.
#include "app/SiteUpgrades.h"
#include "core/AnalyserTables.h"
#include "core/CommonTables.h"

#include "core/Schema.h"
#include "archive/ArchiveTables.h"
#include "instruments/InstrumentTables.h"
#include "patients/AdmissionTables.h"
#include "patients/PatListTables.h"
#include "hospital/HospitalTables.h"
#include "hospital/exports/ExportTables.h"
#include "units/IssueTables.h"
#include "units/TransfusionTables.h"
#include "units/UnitsTables.h"
#include "units/mTempTale.h"
#include "data/SAPKonsbe.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "hospital/sap/SapOutboxTables.h"
#include "archive/mod_ldgaqrm.h"
#include "serology/AntigenTables.h"
#include "serology/BgrDetailView.h"
#include "hospital/CDBSAPANF.h"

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

// Version 5: the readings' columns on the determination rows (blood group, Rh, Kell, weak-D text,
// Rh pos-neg marks, double-determination mark); on the patient master the weak-D text widened to 50
// and the Rh pos-neg mark turned from text into a number (a text that is no whole number becomes NULL).
Upgrade bloodGroupDeterminationColumns()
{
    Upgrade step;
    step.version = 5;
    const QString determinations = QStringLiteral("Patbgr_a");
    for (const Column& c : {text("BGR", 20), text("rh", 20), text("kell", 10), shortNum("intdruck"), text("Reagenz", 20),
                            text("DWLang", 50), shortNum("RHPosNeg"), shortNum("RHPosNeg2"), shortNum("doppelbestimmung")})
        step.addColumn(determinations, c);
    step.widen(QStringLiteral("patstamm"), text("DWLang", 50));
    step.add([](Engine e) {
        if (e == Engine::PostgreSQL)
            return QStringList{QStringLiteral(
                "ALTER TABLE patstamm ALTER COLUMN rhposneg TYPE smallint USING CASE WHEN "
                "trim(rhposneg) ~ '^(-|)[0-9]+$' AND length(ltrim(trim(rhposneg), '-')) <= 4 "
                "THEN CAST(trim(rhposneg) AS smallint) END")};
        return QStringList{
            QStringLiteral("ALTER TABLE patstamm ADD COLUMN RHPosNeg_upg INTEGER"),
            QStringLiteral("UPDATE patstamm SET RHPosNeg_upg = CASE WHEN trim(RHPosNeg) GLOB '[0-9]*' AND "
                           "trim(RHPosNeg) NOT GLOB '*[^0-9]*' THEN CAST(trim(RHPosNeg) AS INTEGER) "
                           "WHEN trim(RHPosNeg) GLOB '-[0-9]*' AND substr(trim(RHPosNeg), 2) NOT GLOB '*[^0-9]*' "
                           "THEN CAST(trim(RHPosNeg) AS INTEGER) END"),
            QStringLiteral("ALTER TABLE patstamm DROP COLUMN RHPosNeg"),
            QStringLiteral("ALTER TABLE patstamm RENAME COLUMN RHPosNeg_upg TO RHPosNeg")};
    });
    return step;
}

// Version 6: the findings print reads the results of the Coombs-type tests and the antibody finding's
// date, its print rows hold whole texts, and the users carry their identity in the hospital system.
Upgrade findingsColumns()
{
    Upgrade step;
    step.version = 6;
    for (const char* t : {"dCoombs", "MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST", "Coombs"})
        for (const Column& c : {text("erg", 50), text("Wannein", 18), shortNum("Werein"), text("rhform", 20)})
            step.addColumn(QString::fromLatin1(t), c);
    step.addColumn(QStringLiteral("ak_befun"), text("wannein", 18));
    const QString printRows = QStringLiteral("befuakan");
    step.widen(printRows, col("Inhalt", Type::Memo)).widen(printRows, col("ANM", Type::Memo));
    // A job number is date, time and a number up to 32000: 23 characters.
    step.widen(printRows, text("JOBNR", 30));
    for (const Column& c : {text("kiscode1nr", 10), text("kiscode1name", 50), text("kiscode1vorname", 50)})
        step.addColumn(QStringLiteral("pcode"), c);
    return step;
}

// Version 7: the weak-D long texts of the blood-group screen, and the time a screening was validated.
Upgrade weakDTextsAndScreeningValidation()
{
    Upgrade step;
    step.version = 7;
    Table dw;
    dw.name = QStringLiteral("DWLang");
    dw.columns = {shortNum("pos"), shortNum("aktiv"), text("DWWert", 50)};
    step.createTable(dw);
    step.addColumn(QStringLiteral("AK_SCREE"), text("wannVI", 18));
    return step;
}

// Version 8: the result columns of the heparin and platelet-function tests, which their findings
// and screens read and write.
Upgrade haemostasisResultColumns()
{
    Upgrade step;
    step.version = 8;
    const QString platelets = QStringLiteral("THR_BEFUN");
    step.addColumn(platelets, text("s_TCA", 50));
    for (const char* test : {"ADP", "Kollagen", "Epinephrin", "Ristocetin12", "Ristocetin06", "Ristocetin_Co_F"}) {
        step.addColumn(platelets, text((QByteArray("d_") + test).constData(), 50));
        step.addColumn(platelets, text((QByteArray("b_") + test).constData(), 10));
    }
    for (const Column& c : {text("ANALYSEDATUM", 10), col("s_ANMERKUNG", Type::Memo), text("s_Hipa_Test", 10),
                            shortNum("werein"), text("wannein", 18)})
        step.addColumn(platelets, c);
    const QString heparin = QStringLiteral("HEPA_BEFUN");
    for (const Column& c : {col("s_ANMERKUNG", Type::Memo), text("s_ERGEBNIS", 50), col("s_BEFUND", Type::Memo),
                            shortNum("werein"), text("wannein", 18)})
        step.addColumn(heparin, c);
    return step;
}

// Version 9: the SAP request positions, read by the admission screen when it opens.
Upgrade sapRequestTable()
{
    Upgrade step;
    step.version = 9;
    step.createTable(sapanfTable());
    return step;
}

// Version 10: unit receipt keeps the logger data of a delivery and reads the institutions, their
// products, equivalent products and SAP material numbers; the stock check reads the minimum and
// target stock of a product.
Upgrade unitReceiptTables()
{
    Upgrade step;
    step.version = 10;
    const auto table = [](const char* name, std::vector<Column> columns, const char* index, QStringList on) {
        Table t;
        t.name = QString::fromLatin1(name);
        t.columns = std::move(columns);
        t.indexes = {{QString::fromLatin1(index), std::move(on), false}};
        return t;
    };
    step.createTable(table("LIEFER_TT_DATEN", {text("transport_nr", 20), text("wannein", 18), col("tt_daten", Type::Binary)},
                           "liefer_tt_daten_key", {QStringLiteral("transport_nr"), QStringLiteral("wannein")}));
    step.createTable(table("inst", {text("INSTNR", 10), text("INSTNAME", 60), shortNum("Aktiv"), shortNum("pos"), shortNum("extern"),
                                    text("SAPMAT_LIEFERANTNR", 20), text("refinst", 10)},
                           "inst_instnr", {QStringLiteral("INSTNR")}));
    step.createTable(table("instnrbart", {text("instnr", 10), text("bart", 10), shortNum("aktiv")}, "instnrbart_bart",
                           {QStringLiteral("bart")}));
    step.createTable(table("aequv", {text("bart", 10), text("BAEQUV", 10), shortNum("aktiv")}, "aequv_bart",
                           {QStringLiteral("bart")}));
    step.createTable(table("SAPMAT_BART_LIEFERANT_SAPMATNR",
                           {text("BLUTART", 10), text("SAPLIEFERANTNR", 20), text("sapmaterialnr", 30), shortNum("aktiv")},
                           "sapmat_bart_blutart", {QStringLiteral("BLUTART")}));
    step.addColumn(QStringLiteral("blutart"), col("mindestmenge", Type::Double));
    step.addColumn(QStringLiteral("blutart"), col("sollmenge", Type::Double));
    return step;
}

// Version 11: the mother-child links, read by the admission screen at a further admission.
Upgrade motherChildLinks()
{
    Upgrade step;
    step.version = 11;
    step.createTable(mukiTable());
    return step;
}

// Version 12: the connection list of the outside databases (hospital case lookups, PCS lab values).
Upgrade hospitalConnectionList()
{
    Upgrade step;
    step.version = 12;
    step.createTable(landxrbTable());
    return step;
}

// Version 13: the external houses, read by the unit issue and its delivery notes.
Upgrade externalHouses()
{
    Upgrade step;
    step.version = 13;
    step.createTable(extHausTable());
    return step;
}

// Version 14: the archive's request mailbox, and the validation marks of the Coombs-type results
// and of the antibody finding, which the archive operations write.
Upgrade archiveValidationMarks()
{
    Upgrade step;
    step.version = 14;
    // Without the trimmed key's index, which version 99 adds.
    Table mailbox = kommunikationTable();
    std::erase_if(mailbox.indexes, [](const Index& i) { return i.name == kommunikationTrimmedIdIndex().name; });
    step.createTable(mailbox);
    for (const char* t : {"dCoombs", "MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST", "Coombs"}) {
        step.addColumn(QString::fromLatin1(t), shortNum("codeVI"));
        step.addColumn(QString::fromLatin1(t), text("wannVI", 18));
    }
    step.addColumn(QStringLiteral("ak_befun"), shortNum("codevi"));
    step.addColumn(QStringLiteral("ak_befun"), text("wannVI", 18));
    return step;
}

// Version 15: admission remarks as long as the remark fields allow (ANM1_MAX_LEN), the running
// number STAND_KST of an admission, and the association's day-number and running-number tables.
Upgrade admissionRemarksAndDayNumbers()
{
    Upgrade step;
    step.version = 15;
    step.widen(QStringLiteral("Dat_An"), col("Anm1", Type::Memo));
    step.widen(QStringLiteral("IntAnm"), col("Anm", Type::Memo));
    step.addColumn(QStringLiteral("Patdat"), text("STAND_KST", 20));
    step.createTable(qrmTagesnummerTable()).createTable(lfdnr4DatavueTable());
    return step;
}

// Version 16: the remark of a unit that leaves the stock by forwarding, return or destruction.
Upgrade stockLeavingRemarks()
{
    Upgrade step;
    step.version = 16;
    Table t;
    t.name = QStringLiteral("kons_anm");
    t.columns = {text("intb1old", 90), col("anmerkung", Type::Memo)};
    step.createTable(t);
    return step;
}

// Version 17: the access log of patients seen in another hospital's blood-bank database.
Upgrade otherHospitalAccessLog()
{
    Upgrade step;
    step.version = 17;
    step.createTable(loglandTable());
    return step;
}

// Version 18: the print rows of the antigen-typing commit and the work list of units waiting for
// their typing (only where the site has no view of its own).
Upgrade antigenTypingTables()
{
    Upgrade step;
    step.version = 18;
    step.createTable(ak4konsGesPrintTable());
    step.add(&offeneAk4konsStatements);
    return step;
}

// Version 19: the crossmatch findings handed to the archive.
Upgrade archiveCrossmatchDocuments()
{
    Upgrade step;
    step.version = 19;
    step.createTable(kreuztestTable());
    return step;
}

// Version 20: the SAP order positions of an admission and the analyser test-code mapping.
Upgrade sapOrdersAndAnalyserTests()
{
    Upgrade step;
    step.version = 20;
    Table order;
    order.name = QStringLiteral("SAPORDER");
    order.columns = {text("PNR", 20), text("AUFNAHME", 10), text("EINRICHTUNG", 10), text("ORDERID", 20),
                     col("AM", Type::Long), text("TYP", 3)};
    order.indexes = {{QStringLiteral("saporder_adm"), {QStringLiteral("PNR"), QStringLiteral("AUFNAHME")}, false}};
    Table tests;
    tests.name = QStringLiteral("ASTMTESTS");
    tests.columns = {text("HEMORATEST", 20), text("ASTMTest1", 50), text("ASTMTest2", 50), col("AKTIV", Type::Short)};
    tests.indexes = {{QStringLiteral("astmtests_test"), {QStringLiteral("HEMORATEST"), QStringLiteral("AKTIV")}, false}};
    step.createTable(order).createTable(tests);
    return step;
}

// Version 21: the service booking's columns of patend, and the tables transfusion recording reads
// (inbound patients, transport kinds, service codes).
Upgrade transfusionRecording()
{
    Upgrade step;
    step.version = 21;
    for (const Column& c : {longNum("akut"), text("veraarzt", 20), text("eindatum", 20), text("standort", 20),
                            text("Patbgr", 20), text("konsbgr", 50), text("veraanm", 50), text("abldat", 10),
                            text("Klasse", 10), text("kisnr", 30), text("station", 20), text("konto", 20),
                            text("anm", 50), text("veradat", 10), longNum("bestrahlt")})
        step.addColumn(QStringLiteral("patend"), c);
    // InPat as this version had it (version 22 completes it).
    Table inPat;
    inPat.name = QStringLiteral("InPat");
    inPat.columns = {text("MAC", 30), text("LIC", 30), text("station", 20), text("wannein", 18), col("aktiv", Type::Short),
                     text("Name", 50), text("vorname", 50), text("GebDatTTMMJJJJ", 10)};
    inPat.indexes = {{QStringLiteral("inpat_mac"), {QStringLiteral("MAC")}, false},
                     {QStringLiteral("inpat_lic"), {QStringLiteral("LIC")}, false}};
    step.createTable(inPat).createTable(transportTable()).createTable(oebigTable());
    return step;
}

// Version 25: every column of the inbound patient table and its key table, and the answers of the
// association's patient gateway.
Upgrade hospitalCaseLookups()
{
    Upgrade step;
    step.version = 25;
    for (const Column& c : {text("IntPatPK", 14), text("GebDatJJJJMMTT", 10), text("SVNR", 30), text("SVNRTTMMJJJJ", 30),
                            text("Geschlecht", 10), text("Geburtsname", 50), text("Titel", 30), text("Klasse", 10),
                            text("OPDatumJJJJMMTT", 10), text("OPDatumTTMMJJJJ", 10), text("ArztAbnahme", 50),
                            text("ArztAnf", 50), text("Diagnose", 255), text("Anmerkung", 255),
                            text("StatusUebernahme", 10), col("Werein", Type::Long)})
        step.addColumn(QStringLiteral("InPat"), c);
    Table keys;
    keys.name = QStringLiteral("InPatPK");
    keys.columns = {text("IntPatPK", 14, true)};
    keys.primaryKey = {QStringLiteral("IntPatPK")};
    Table answers;
    answers.name = QStringLiteral("LINDGAUPatientKommunikation");
    answers.columns = {text("BefundId", 120), text("familienname", 60), text("vorname", 60), text("gebdat", 20),
                       text("geschl", 10), text("SVNR", 30), text("LIC", 30), text("az", 30), text("konto", 30),
                       text("Klasse", 30), text("korvadoc_j_n", 5), text("korvadocBGR", 50), text("korvadocBGRKH", 60)};
    answers.indexes = {{QStringLiteral("ldgapatkomm_id"), {QStringLiteral("BefundId")}, false}};
    step.createTable(keys).createTable(answers);
    return step;
}

// Version 22: the list of blood-group determinations waiting for their detail entry (only where
// the site has no view of its own).
Upgrade bgrDetailList()
{
    Upgrade step;
    step.version = 22;
    step.add(&offeneBgrDetailStatements);
    return step;
}

// Version 23: the result definitions of the analyser link.
Upgrade analyserResultDefinitions()
{
    Upgrade step;
    step.version = 23;
    step.createTable(astmResultDefTable());
    return step;
}

// Version 24: the AutoVue test dictionary, read by the Ortho order export.
Upgrade autoVueTestDictionary()
{
    Upgrade step;
    step.version = 24;
    Table t;
    t.name = QStringLiteral("AVTST");
    t.columns = {col("TESTID", Type::Short, true), text("STUTESTNAME", 20), text("TESTNAME", 50), text("TESTCODE", 20),
                 text("SPRACHE", 10)};
    t.primaryKey = {QStringLiteral("TESTID")};
    t.indexes = {{QStringLiteral("avtst_code"), {QStringLiteral("TESTCODE")}, false}};
    step.createTable(t);
    return step;
}

// Version 26: the Coombs results take the whole IgG-subclass and D-variant lists.
Upgrade coombsResultLists()
{
    Upgrade step;
    step.version = 26;
    for (const char* t : {"dCoombs", "MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST", "Coombs"})
        step.widen(QString::fromLatin1(t), text("erg", 255));
    return step;
}

// Version 27: the findings documents handed to the archive (header and detail rows).
Upgrade archiveFindingsDocuments()
{
    Upgrade step;
    step.version = 27;
    // Without the trimmed keys' indexes, which version 99 adds.
    const QStringList later{befundHeaderTrimmedIdIndex().name, befundHeaderTrimmedAdmissionIndex().name, befundDetailTrimmedIdIndex().name};
    Table header = befundHeaderTable(), detail = befundDetailTable();
    for (Table* t : {&header, &detail}) std::erase_if(t->indexes, [&](const Index& i) { return later.contains(i.name); });
    step.createTable(header).createTable(detail);
    return step;
}

// Version 28: the outbox of units provided for SAP unit orders, and the patient's sex on the
// crossmatch work sheet's rows.
Upgrade sapProvidedUnits()
{
    Upgrade step;
    step.version = 28;
    step.createTable(sapKonsbeTable());
    step.addColumn(QStringLiteral("k_az_tmp"), text("geschlecht", 10));
    return step;
}

// Version 29: indexes for a large site's lookups of a patient's requests, readings, movements and
// transfusions and for the open blood-group work list (chosen from the query plans at 1.2 million
// admissions; without them each of these reads every row of its table).
Upgrade indexesForALargeSite()
{
    Upgrade step;
    step.version = 29;
    step.add([](Engine e) {
        struct Ix {
            const char* name;
            const char* table;
            QStringList columns;
        };
        const Ix indexes[] = {{"patkr_a_pnr", "Patkr_a", {"pnr", "Aufnahme", "aktiv"}},
                              {"patbgr_a_pnr", "Patbgr_a", {"pnr", "Aufnahme", "aktiv"}},
                              {"patbgr_a_open", "Patbgr_a", {"intdruck", "code2"}},
                              {"ak_scree_pnr", "AK_SCREE", {"pnr", "Aufnahme"}},
                              {"rohdata_pnr", "rohdata", {"pnr", "aufnahme"}},
                              {"konsbew_pnr", "konsbew", {"pnr", "Aufnahme"}},
                              {"konsbew_knr", "konsbew", {"knr", "bart"}},
                              {"verabr_k_pnr", "verabr_k", {"pnr", "aufnahme"}},
                              {"verabr_k_knr", "verabr_k", {"knr", "bart"}}};
        QStringList out;
        for (const Ix& i : indexes) {
            QStringList cols;
            for (const QString& c : i.columns) cols << Catalog::ident(c, e);
            out << QStringLiteral("CREATE INDEX ") + Catalog::ident(QString::fromLatin1(i.name), e) + QStringLiteral(" ON ") +
                       Catalog::ident(QString::fromLatin1(i.table), e) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                       QLatin1Char(')');
        }
        return out;
    });
    return step;
}

// Version 30: the HL7 analysis numbers that the SAP request workbench maps activity codes to, and
// the view of a SAP case's patient (only where the site has none of its own).
Upgrade sapRequestWorkbench()
{
    Upgrade step;
    step.version = 30;
    Table t;
    t.name = QStringLiteral("HL7_ANAL_NR");
    t.columns = {text("INTHL7NR", 30), text("kurzname", 20), text("langname", 80), col("aktiv", Type::Short)};
    t.indexes = {{QStringLiteral("hl7_anal_nr_nr"), {QStringLiteral("INTHL7NR")}, false},
                 {QStringLiteral("hl7_anal_nr_kurzname"), {QStringLiteral("kurzname")}, false}};
    step.createTable(t);
    step.add(&vwSapAnf1Statements);
    return step;
}

// Version 31: the institution's address in the findings file for the hospital system, the HL7
// findings outbox with its analysis catalogue, and a wider patient group in the PCS findings queue.
Upgrade findingsExports()
{
    Upgrade step;
    step.version = 31;
    for (const Column& c : {text("ORT", 80), text("TEL", 40), text("PLZ", 20), text("ACC", 80)})
        step.addColumn(QStringLiteral("whoami"), c);
    // The analysis catalogue came with the SAP request workbench's step.
    step.createTable(hl7AnalHeaderTable()).createTable(hl7AnalObTable());
    // The PCS findings queue takes the group with the donor/recipient Rh text.
    step.widen(QStringLiteral("pat_befund"), text("patbgr", 60));
    return step;
}

// Version 32: the analysis sets and definitions the autologous order reads, and who entered an
// analysis result.
Upgrade autologousDonation()
{
    Upgrade step;
    step.version = 32;
    step.createTable(probdescTable()).createTable(anadescrTable());
    step.addColumn(QStringLiteral("AnaErg"), text("werein", 10));
    return step;
}

// Version 33: the SAP outboxes (findings, unit findings, goods movements with their key table and
// yearly file counter), the SAP order positions per supplier and the institutions' SAP cost
// centre and plant.
Upgrade sapOutboxes()
{
    Upgrade step;
    step.version = 33;
    step.createTable(rfcMainTable("RFCBefMain")).createTable(rfcDetailTable("RFCBefDetail"));
    step.createTable(rfcMainTable("RFCKonBefMain")).createTable(rfcDetailTable("RFCKonBefDetail"));
    step.createTable(sapmatKommunikationTable()).createTable(sapmatKommunikationPkTable()).createTable(sapmatLfdNrTable());
    step.createTable(sapmatBestellPosTable());
    for (const Column& c : instSapColumns()) step.addColumn(QStringLiteral("inst"), c);
    return step;
}

// Version 34: the blood bank's cost centre in the hospital system, for the ward request workbench.
Upgrade wardRequestCostCentre()
{
    Upgrade step;
    step.version = 34;
    step.addColumn(QStringLiteral("whoami"), text("RPKTONR", 20));
    return step;
}

// Version 35: the addresses of autologous donors.
Upgrade donorAddresses()
{
    Upgrade step;
    step.version = 35;
    Table t;
    t.name = QStringLiteral("patzusinfo");
    t.columns = {text("pnr", 20),     text("plz", 6),       text("ort", 34),       text("strasse", 34),
                 text("telefon", 24), shortNum("werein"), text("wannein", 18), shortNum("aktiv")};
    t.indexes = {{QStringLiteral("patzusinfo_pnr"), {QStringLiteral("pnr"), QStringLiteral("aktiv")}, false}};
    step.createTable(t);
    return step;
}

// Version 36: the request list's indexes. Every queued order reads the day's running numbers and
// every work-list series its unprinted rows; without them each reads the whole list (chosen from the
// query plans: on a large site's 30 days, 3,300 rows, 0.15 ms a read instead of 0.02 ms, and the
// list grows without bound wherever the admission screen's clean-up does not run).
Upgrade requestListIndexes()
{
    Upgrade step;
    step.version = 36;
    step.add([](Engine e) {
        const auto index = [e](const char* name, const char* column) {
            return QStringLiteral("CREATE INDEX ") + Catalog::ident(QString::fromLatin1(name), e) + QStringLiteral(" ON ") +
                   Catalog::ident(QStringLiteral("bgr_az"), e) + QStringLiteral(" (") + Catalog::ident(QString::fromLatin1(column), e) +
                   QLatin1Char(')');
        };
        return QStringList{index("bgr_az_druck", "druck"), index("bgr_az_anfdat", "ANFDAT")};
    });
    return step;
}

// Version 37: the patients' name search. The admission screen and the patient window look a name
// up with `Name LIKE 'prefix%'` in every master row: a large site's 500,000 patients were read whole
// each time (chosen from the query plans: on the server 216 ms a search, scanning).
Upgrade patientNameSearch()
{
    Upgrade step;
    step.version = 37;
    step.add([](Engine e) {
        return QStringList{Catalog::indexStatement(QStringLiteral("patstamm"), patientNameIndex(), e)};
    });
    return step;
}

// Version 38: the site's translation of unit labels' blood-group barcodes, created empty.
Upgrade unitBarcodeBloodGroups()
{
    Upgrade step;
    step.version = 38;
    step.createTable(bcCode2BgrTable());
    return step;
}

// Version 39: the archive of transferred DiaMed gel cards, and the card number searched by the
// takeover's card check.
Upgrade diamedCardArchive()
{
    Upgrade step;
    step.version = 39;
    Table t;
    t.name = QStringLiteral("DIAE1OLD");
    t.columns = {text("INTDIA", 60), text("TEST", 20),  text("BEZEICHNUN", 50), text("PNR", 20),
                 text("AUFNAHME", 10), text("E1", 20),  text("E2", 20),         text("E3", 20),
                 text("E4", 20),       text("E5", 20),  text("E6", 20),         text("wannerg", 20),
                 text("WERERG", 10),   text("ERGEBNIS", 50), shortNum("AKTIV"), text("KARTENNR", 30),
                 text("WANNERG2", 30)};
    t.indexes = {{QStringLiteral("diae1old_kartennr"), {QStringLiteral("KARTENNR")}, false},
                 {QStringLiteral("diae1old_pnr"), {QStringLiteral("PNR"), QStringLiteral("AUFNAHME")}, false}};
    step.createTable(t);
    step.add([](Engine e) {
        return QStringList{Catalog::indexStatement(
            QStringLiteral("DiaErg"), Index{QStringLiteral("diaerg_kartennr"), {QStringLiteral("kartennr"), QStringLiteral("aktiv")}, false}, e)};
    });
    return step;
}

// Version 40: the transfusion reports handed to the association's archive and their cancellations.
Upgrade archiveTransfusionReports()
{
    Upgrade step;
    step.version = 40;
    step.createTable(konserveVerabTable());
    return step;
}

// Version 41: the antibody differentiation's columns: the service code of each test medium's
// setting row, the request's number of media, external-finding mark and dispatch date, and a
// finding's remark as long as the screen allows with the sentence and date behind it.
Upgrade antibodyDifferentiationColumns()
{
    Upgrade step;
    step.version = 41;
    step.addColumn(QStringLiteral("syspara"), text("KBEZREFLSTG", 20));
    step.addColumn(QStringLiteral("ak_befun"), shortNum("manz"));
    step.addColumn(QStringLiteral("ak_befun"), shortNum("extbefund"));
    step.addColumn(QStringLiteral("ak_befun"), text("VersandDatum", 50));
    step.widen(QStringLiteral("Ak_anm"), col("Anm", Type::Memo));
    return step;
}

// Version 42: a product's irradiation (allowed, its irradiated equivalent, the days a unit keeps
// once irradiated) and where a patient's serum is frozen (rack and position on the request rows).
Upgrade irradiationAndSerumRack()
{
    Upgrade step;
    step.version = 42;
    step.addColumn(QStringLiteral("blutart"), shortNum("bestrahlt"));
    step.addColumn(QStringLiteral("blutart"), text("BAEQUV", 10));
    step.addColumn(QStringLiteral("blutart"), shortNum("RESTTAGE"));
    step.addColumn(QStringLiteral("Patkr_a"), text("racknr", 50));
    step.addColumn(QStringLiteral("Patkr_a"), text("rackpos", 20));
    return step;
}

// Version 43: the unit demand screen's minimum stock per product and blood group, and the
// suppliers' place and street on its supplier list.
Upgrade unitDemandTables()
{
    Upgrade step;
    step.version = 43;
    Table t;
    t.name = QStringLiteral("kmindest");
    t.columns = {text("bart", 10), text("bgr", 20), shortNum("bestand")};
    t.indexes = {{QStringLiteral("kmindest_bart"), {QStringLiteral("bart")}, false}};
    step.createTable(t);
    step.addColumn(QStringLiteral("inst"), text("ORT", 50));
    step.addColumn(QStringLiteral("inst"), text("STRASSE", 50));
    return step;
}

// Version 44: the EDI order file's code tables and the addresses of its header records. The
// columns are given here once more, so the step keeps its own definition.
Upgrade ediOrderTables()
{
    Upgrade step;
    step.version = 44;
    Table codes;
    codes.name = QStringLiteral("edibest_bgrcode");
    codes.columns = {text("bgr", 20), text("ab0d2", 20)};
    step.createTable(codes);
    Table rh;
    rh.name = QStringLiteral("edibest_rhkellcode");
    rh.columns = {text("rhc", 10), text("rhe", 10), text("kell", 10), text("abod3", 20)};
    step.createTable(rh);
    Table address;
    address.name = QStringLiteral("edibest_adresse");
    for (const char* c : {"instname", "abteilung", "pob", "strasse", "plz", "ort", "land", "tel", "fax", "ctrcode", "instnr", "acc",
                          "bank", "bankcode", "lainstname", "laabt", "lastrasse", "laplz", "laort", "laland", "latel", "lafax",
                          "rpversich", "rpinstname", "rpabt", "rpstrasse", "rpplz", "rport", "rpland", "rptel", "rpfax", "rpktonr",
                          "rpbankbez", "rpblz", "rtversich", "rtinstname", "rtabt", "rtstrasse", "rtplz", "rtort", "rtland", "rttel",
                          "rtfax", "rtktonr", "rtbankbez", "rtblz", "tname", "tabt", "tstrasse", "tplz", "tort", "tland", "ttel",
                          "tfax", "tart", "tincoterm"})
        address.columns.push_back(text(c, 60));
    step.createTable(address);
    return step;
}

// Version 45: the reagent lots' start, used-up and extension columns, and the site's analysis
// groups. No unique index on the running number: old sites may hold a number twice.
Upgrade reagentLotColumns()
{
    Upgrade step;
    step.version = 45;
    for (const Column& c : {text("startflag", 2), text("SDATUM", 10), text("wannstart", 18), shortNum("werstart"),
                            text("vdatum", 10), text("wverbr", 18), shortNum("weverbr"), text("ALTESVDATUM", 10),
                            text("WAVERLAENGRT", 18), shortNum("WVERLAENGERT")})
        step.addColumn(QStringLiteral("produkt"), c);
    Table groups;
    groups.name = QStringLiteral("REAGENZGRUPPEN");
    groups.columns = {text("REAGENZGRUPPE", 20), shortNum("pos")};
    // A site that keeps the table already keeps it as it is.
    step.add([&](Engine e) {
        QStringList out = Catalog::tableStatements(groups, e);
        for (QString& sql : out) sql.replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
        return out;
    });
    return step;
}

// Version 46: the site's mapping of the blood supplier's codes and the queue of transfusion
// messages for the supplier.
Upgrade supplierMessages()
{
    Upgrade step;
    step.version = 46;
    for (const Table& t : redlineTables()) step.createTable(t);
    return step;
}

// Version 47: the institution's street, country code and number in the supplier's transfusion
// message file.
Upgrade transfusionMessageFile()
{
    Upgrade step;
    step.version = 47;
    step.addColumn(QStringLiteral("whoami"), text("strasse", 80));
    step.addColumn(QStringLiteral("whoami"), text("ctrcode", 20));
    step.addColumn(QStringLiteral("whoami"), text("instnr", 20));
    return step;
}

// Version 48: unit remarks as long as the remark boxes allow (ANM1_MAX_LEN); the unit history
// report's rows found by their key and by unit, as its rebuild writes them row by row.
Upgrade unitRemarksAndHistoryKeys()
{
    Upgrade step;
    step.version = 48;
    step.widen(QStringLiteral("kons_anmerkung"), col("anmerkung", Type::Memo));
    step.add([](Engine e) {
        const QString table = QStringLiteral("kons_gesamt_info");
        return QStringList{
            Catalog::indexStatement(table, Index{QStringLiteral("kons_gesamt_info_key"), {QStringLiteral("int_gesamtinfo")}, false}, e),
            Catalog::indexStatement(table, Index{QStringLiteral("kons_gesamt_info_knr"), {QStringLiteral("knr"), QStringLiteral("bart")}, false},
                                    e)};
    });
    return step;
}

// Version 49: the stock list's print rows carry their workstation, so two workstations printing
// at once each print their own list. Rows printed before stay without one.
Upgrade stockListPrintWorkstation()
{
    Upgrade step;
    step.version = 49;
    step.addColumn(QStringLiteral("kon_temp"), text("compname", 50));
    return step;
}

// Version 50: the order number of a delivered unit, shown by the receipt against a delivery file.
Upgrade deliveryOrderNumber()
{
    Upgrade step;
    step.version = 50;
    step.addColumn(QStringLiteral("konsein"), text("BNR", 20));
    return step;
}

// Version 51: the site's script that drives the temperature-logger program.
Upgrade temperatureLoggerScript()
{
    Upgrade step;
    step.version = 51;
    step.createTable(mTempTale::temptaleTable());
    return step;
}

// The statement of a step's index as the catalogue writes it for a new site.
QString indexOn(Engine e, const char* name, const char* table, QStringList columns)
{
    return Catalog::indexStatement(QString::fromLatin1(table), Index{QString::fromLatin1(name), std::move(columns), false}, e);
}

// Version 52: a patient's findings print and the crossmatch commit read the admission remarks, the
// Coombs results, the crossmatch remarks and the unprinted crossmatch findings by patient (chosen
// from the query plans of both paths), and the screens read the patient's other remarks, analysis
// results, diagnoses, haemostasis results, weak-D searches and autologous donations so too; without
// these indexes each read goes through every row of its table, which grows with every admission.
// On the patient alone: a patient's rows then come in the order they were written, as through the
// whole table, also where a read names no order.
Upgrade findingsReadsByPatient()
{
    Upgrade step;
    step.version = 52;
    step.add([](Engine e) {
        // Index, table and the table's patient column, in the order the step creates them.
        static const char* const byPatient[][3] = {
            {"dat_an_pnr", "Dat_An", "Pnr"},       {"dcoombs_pnr", "dCoombs", "pnr"},     {"mcoombs_pnr", "MCoombs", "pnr"},
            {"coombs_pnr", "Coombs", "pnr"},       {"kt_bef_a_pnr", "KT_BEF_A", "pnr"},   {"ktstbef_pnr", "ktstbef", "PNR"},
            {"intanm_pnr", "IntAnm", "Pnr"},       {"ak_anm_pnr", "Ak_anm", "pnr"},       {"anaerg_pnr", "AnaErg", "pnr"},
            {"diagnose_pnr", "Diagnose", "pnr"},   {"thr_befun_pnr", "THR_BEFUN", "pnr"}, {"du_such_pnr", "DU_SUCH", "pnr"},
            {"eigzw_pnr", "eigzw", "pnr"},         {"eigblut_pnr", "eigblut", "pnr"},     {"eigspend_pnr", "eigspend", "pnr"}};
        QStringList statements;
        for (const auto& [name, table, column] : byPatient) statements << indexOn(e, name, table, {QString::fromLatin1(column)});
        return statements;
    });
    return step;
}

// Version 53: an order's positions are read by its number (the release, the site check), and a
// queued patient's row is taken out by patient and admission; without these indexes each goes
// through every position ever ordered or every queued row.
// Version 54: the cancellations of transfusion reports the archive did not take after a status
// correction, kept to be offered again.
Upgrade pendingReportCancellations()
{
    Upgrade step;
    step.version = 54;
    // The table as it was first made; its renewal counter came with step 79.
    Table pending;
    pending.name = QStringLiteral("LINDGAUStornoVorgemerkt");
    pending.columns = {text("PNR", 20), text("AUFNAHME", 10), text("KNR", 30), text("BART", 10), text("WANNEIN", 18), text("WEREIN", 20),
                       text("FEHLER", 255)};
    pending.indexes = {{QStringLiteral("lindgaustornovorg_knr"), {QStringLiteral("KNR"), QStringLiteral("BART")}, false}};
    step.createTable(pending);
    return step;
}

// Version 55: the messages of a recorded administration still due, so a crash or "leave" after
// the record loses none of them; and the work sheet rows earlier versions left open closed, as a
// sheet's open rows now hold its units from other workstations' sheets.
Upgrade dueTransfusionMessages()
{
    Upgrade step;
    step.version = 55;
    step.createTable(dueMessagesTable());
    step.add([](Engine) { return QStringList{QStringLiteral("UPDATE k_az_tmp SET aktiv = 0 WHERE aktiv = -1")}; });
    return step;
}

// A version whose change the start makes after the steps (guard triggers, identity indexes from the
// catalogue): the step itself only moves the version.
Upgrade afterTheSteps(int version)
{
    Upgrade step;
    step.version = version;
    return step;
}

// Version 57: the guard's row triggers and the identity indexes. Both are made after the steps, from
// the catalogue (Database::ensureGuards, createIdentityIndexes): an index waits while duplicates
// stand, which hemora-check names.
Upgrade guardedWritesAndIdentities() { return afterTheSteps(57); }

// Version 56: the open administrations also list a bag released in an emergency and crossmatched
// incompatible after. The view is the program's own, never a site's: it is replaced whole.
Upgrade openAdministrationsListEmergencyIncompatible()
{
    Upgrade step;
    step.version = 56;
    step.add([](Engine e) {
        const View v = openAdministrationsView();
        return QStringList{QStringLiteral("DROP VIEW IF EXISTS ") + Catalog::ident(v.name, e),
                           QStringLiteral("CREATE VIEW ") + Catalog::ident(v.name, e) + QStringLiteral(" AS ") + v.select};
    });
    return step;
}

// Version 58: an assignment names the request it serves (the product requested), so its counts
// follow the unit whatever its product; older rows keep none and are counted as requests::served says.
Upgrade assignmentServesItsRequest()
{
    Upgrade step;
    step.version = 58;
    step.addColumn(QStringLiteral("konszu"), text("anfbart", 10));
    return step;
}

// Version 59: a delivery line names the workstation that imported it: an import replaces only that
// workstation's lines, so lines marked elsewhere never vanish. Older lines keep none and stay open
// until received.
Upgrade deliveryLinesPerWorkstation()
{
    Upgrade step;
    step.version = 59;
    step.addColumn(QStringLiteral("konsein"), text("compname", 50));
    return step;
}

// Version 60: the person gate looks for another patient's current admission under the short case
// number before it lets one be written; without the index that read goes through every admission.
Upgrade shortCaseNumberSearch()
{
    Upgrade step;
    step.version = 60;
    step.add([](Engine e) { return QStringList{Catalog::indexStatement(QStringLiteral("Patdat"), shortCaseIndex(), e)}; });
    return step;
}

// Version 61: the open antibody-screening requests. The screening list after each commit read the
// whole table for its rows without a result (127,000 rows at a tenth of a large site: 19 ms on the
// file, 80 ms and more on the server); the partial index holds the open ones only.
Upgrade openScreeningRequests()
{
    Upgrade step;
    step.version = 61;
    step.add([](Engine e) {
        Index open{QStringLiteral("ak_scree_open"), {QStringLiteral("pnr"), QStringLiteral("Aufnahme")}, false};
        open.where = QStringLiteral("aktiv = -1 AND (erg IS NULL OR TRIM(erg) = '')");
        return QStringList{Catalog::indexStatement(QStringLiteral("AK_SCREE"), open, e)};
    });
    return step;
}

// Version 62: why DiaMed cards were archived without their blood group (the person who did is
// WERERG): cards whose wells void the Rh are closed on that road, and the reason stays beside them.
Upgrade diamedCardsClosedWithoutGroup()
{
    Upgrade step;
    step.version = 62;
    step.addColumn(QStringLiteral("DIAE1OLD"), text("GRUND", 100));
    return step;
}

// Version 63: the open screening requests' list joined every patient on the server: its planner
// took a fixed share of the whole history for the trimmed-empty results (no statistics of an
// expression without an index) and read the master whole. The expression's index gives them;
// the server gathers them at once.
Upgrade trimmedScreeningResults()
{
    Upgrade step;
    step.version = 63;
    step.add([](Engine e) {
        Index trimmed{QStringLiteral("ak_scree_erg_trim"), {QStringLiteral("TRIM(erg)")}, false};
        QStringList out{Catalog::indexStatement(QStringLiteral("AK_SCREE"), trimmed, e)};
        if (e == Engine::PostgreSQL) out << QStringLiteral("ANALYZE ak_scree");
        return out;
    });
    return step;
}

// Version 64: the requests with units outstanding. The assignment list after each completion read
// the whole request table for them (44,000 rows at a tenth of a large site, 11 of them
// outstanding: 4.8 ms on the file); the partial index holds the outstanding ones only.
Upgrade outstandingUnitRequests()
{
    Upgrade step;
    step.version = 64;
    step.add([](Engine e) {
        Index open{QStringLiteral("patkr_a_open"), {QStringLiteral("pnr"), QStringLiteral("Aufnahme")}, false};
        open.where = QStringLiteral("K_rest > 0 AND aktiv = -1");
        return QStringList{Catalog::indexStatement(QStringLiteral("Patkr_a"), open, e)};
    });
    return step;
}

// Version 65: one current master row per trimmed patient number (the gates grant trimmed numbers,
// so "P1 " beside "P1" passed under P1's grant). The trimmed identity index replaces the untrimmed
// one after the steps (Database::createIdentityIndexes), once no such pair stands; hemora-check
// names the pairs meanwhile.
Upgrade trimmedMasterIdentity() { return afterTheSteps(65); }

// Version 66: a finding's, a reading's and a request's print mark leaves pending (0) only under
// its release, whatever value it is set to (NULL too). The guard's triggers are made after the
// steps (Database::ensureGuards).
Upgrade printMarksLeavePendingOnlyByRelease() { return afterTheSteps(66); }

// Version 67: a guarded value moves to another patient, row or condition only under the new row's
// grant (a case, a transfusion record, a request's pattern, a master row renumbered; a destroyed
// bag's record made a transfusion). The guard's triggers are made after the steps.
Upgrade guardedValuesMoveOnlyUnderTheirGrant() { return afterTheSteps(67); }

Upgrade orderPositionsAndQueueByKey()
{
    Upgrade step;
    step.version = 53;
    step.add([](Engine e) {
        return QStringList{indexOn(e, "b_pos_bnr", "b_pos", {QStringLiteral("bnr")}),
                           indexOn(e, "patein_pnr", "patein", {QStringLiteral("pnr"), QStringLiteral("AUFNAHME")})};
    });
    return step;
}

// Version 68: the stock's identity compares a unit number as the bag carries it (upper case, no
// blanks): the index on the trimmed number goes; the new one is made after the steps, from the
// catalogue, once no two current rows of one bag stand (hemora-check names them).
Upgrade unitIdentityAsTheBagCarriesIt()
{
    Upgrade step;
    step.version = 68;
    step.add([](Engine) { return QStringList{QStringLiteral("DROP INDEX IF EXISTS blutban1_unit")}; });
    return step;
}

// Version 69: on the server the guard's settings count only for the logins of their roles: a set-up
// for members of hemora_setup (the set-up tools' login), the program's grants for members of
// hemora_program (the workstations' login), so a peer tool's own login forges neither and a
// session under the workstations' login cannot switch the guard off. The guard's triggers are made
// after the steps.
Upgrade settingsCountOnlyForTheirRoles() { return afterTheSteps(69); }

// Version 70: a unit's expiry changes in its stock row only under the expiry gate's grant. The
// guard's triggers are made after the steps.
Upgrade expiryChangesOnlyUnderItsGate() { return afterTheSteps(70); }

// Version 71: an analyser's correction of a run not yet taken over enters the run's detail rows
// ("KORR") only under the filing gate's grant of its key. The guard's triggers are made after the
// steps.
Upgrade analyserCorrectionsOnlyUnderTheFilingGate() { return afterTheSteps(71); }
// Version 72: a taken run's sender stays as taken (a kept AutoVue run's is the digest of its
// records, by which a second reading of it is refused). The guard's triggers are made after the steps.
Upgrade takenRunsKeepTheirSender() { return afterTheSteps(72); }
// Version 73: the person gate compares a hospital number and case in one spelling (trimmed, upper
// case), so a feed's "az7" is the panel's AZ7; its lookups get indexes on that form.
Upgrade numbersInOneSpelling()
{
    Upgrade step;
    step.version = 73;
    step.add([](Engine e) {
        QStringList out{Catalog::indexStatement(QStringLiteral("patstamm"), masterNumberKeyIndex(), e),
                        Catalog::indexStatement(QStringLiteral("patein"), queueNumberKeyIndex(), e),
                        Catalog::indexStatement(QStringLiteral("InPat"), inPatCaseKeyIndex(), e),
                        Catalog::indexStatement(QStringLiteral("InPat"), inPatNumberKeyIndex(), e)};
        if (e == Engine::PostgreSQL) out << QStringLiteral("ANALYZE patstamm") << QStringLiteral("ANALYZE patein") << QStringLiteral("ANALYZE inpat");
        return out;
    });
    return step;
}
// Version 74: a current master row leaves current only locked with its new version, a determination
// only by the group gate's withdrawal; an admission's acute mark and a row's Rh-formula mark change
// after their insert by no road. The guard's triggers are made after the steps.
Upgrade groupFactsRetireOnlyUnderTheirGates() { return afterTheSteps(74); }
// Version 75: a crossmatch document its verdict owes the archive stays due until its row stands
// (a failed print or a missing case number leaves it for the crossmatch screen's next opening); it
// ends only by its gate; a transfusion report's owed cancellation ends only once it went through; a
// unit's new row or version carries another expiry only under the expiry gate's grant (a receipt's
// under its label's). The guard's triggers are made after the steps.
Upgrade dueCrossmatchDocuments()
{
    Upgrade step;
    step.version = 75;
    step.createTable(dueCrossmatchDocumentTable());
    return step;
}

// Version 76: the hospital feed's rows (whose case, who she is, current or retired) change only as
// an accepted message of the feed says. The guard's triggers are made after the steps.
Upgrade feedRowsOnlyAsTheFeedSays() { return afterTheSteps(76); }
// Version 77: a filed analyser answer keeps its record lines, stamp and sample number, and a
// correction beside its run its status and its row. The guard's triggers are made after the steps.
Upgrade filedAnswersStayAsSent() { return afterTheSteps(77); }
// Version 78: what the issue gate decides on changes only under its grant: a current verdict, a
// movement's foreign crossmatch and alarm, a stock row's or assignment's state made current again,
// and her recipient mark taken off only by the group gate. The guard's triggers are made after the steps.
Upgrade issueFactsOnlyUnderTheirGates() { return afterTheSteps(78); }
// Version 79: a filed analyser run keeps its unit and product, its status goes only forward (to
// taken over), and neither a filed nor a taken run is deleted. The guard's triggers are made after
// the steps.
Upgrade filedRunsOnlyGoForward() { return afterTheSteps(79); }
// Version 80: an owed report cancellation counts its renewals, so the cancellation that ends it
// ends only the version it read (rows kept before count from none).
Upgrade owedCancellationsCountTheirRenewals()
{
    Upgrade step;
    step.version = 80;
    step.addColumn(QStringLiteral("LINDGAUStornoVorgemerkt"), col("ERNEUERT", Type::Long));
    return step;
}
// Version 81: her current master row retires freely (the gates refuse her without one), a current
// one goes in only as the group gate decided it or as its locked version's copy, and carries
// another recipient mark than the one she held only under the group gate. The guard's triggers are
// made after the steps.
Upgrade issueFactsOfTheMasterAndHistory() { return afterTheSteps(81); }
// Version 82: an owed report cancellation names the reports it owes, so a later administration's
// report of the unit and admission is not cancelled with them (rows kept before name none and owe
// every finished report, as they did).
Upgrade owedCancellationsNameTheirReports()
{
    Upgrade step;
    step.version = 82;
    step.addColumn(QStringLiteral("LINDGAUStornoVorgemerkt"), col("BEFUNDIDS", Type::Memo));
    return step;
}
// Version 83: a unit's history row goes in only as the copy of its stock row the layer locked (its
// road's own state in place of the stored one); a current movement's issue day and issue booking
// only under the issue gate. The guard's triggers are made after the steps.
Upgrade historyRowsOnlyAsLockedCopies() { return afterTheSteps(83); }
// Version 85: an owed report cancellation is written, and what it names or the version its ending
// compares changed, only by its keeper. The guard's triggers are made after the steps.
Upgrade owedCancellationsOnlyByTheirKeeper() { return afterTheSteps(85); }
// Version 87: the issue gate's grants carry the road that decided, and each of its guards lets
// through only the roads whose decision writes its value (a recording no verdict, an issue no
// foreign crossmatch mark). The guard's triggers are made after the steps.
Upgrade unitGrantsNamedByTheirRoad() { return afterTheSteps(87); }

// Version 86: an admission's current row goes in, is made current or takes another patient or
// admission number only under the person gate's grant of the patient it belongs to, with or without
// case numbers; one carrying the acute mark only under the acute admission's grant. Retiring stays
// free. The guard's triggers are made after the steps.
Upgrade admissionRowsOnlyUnderTheirGates() { return afterTheSteps(86); }
// Version 88: a current request goes in, is made current or changes product only under the count
// gate also while it holds no count (the unit's count would go onto it). The guard's triggers are
// made after the steps.
Upgrade requestsKeepTheirProduct() { return afterTheSteps(88); }
// Version 89: a key, owner or guarded value counts as changed when its stored text differs at all
// (a blank, bytes for text), and a row in the guarded state taken to another key or owner needs the
// grant of the one it leaves too. The guard's triggers are made after the steps.
Upgrade rowsLeaveTheirOwnerOnlyUnderItsGrant() { return afterTheSteps(89); }
// Version 90: the group a crossmatch finding was made against is rewritten, emptied, moved or
// removed only by the switch or with its unit's expiry, and a current donation names a bag, is made
// current or moves only as the gate bound the bag to its donor. The issue gate reads every finding
// of the unit by its trimmed key: their index. The guard's triggers are made after the steps.
Upgrade findingsAndDonationsOnlyUnderTheirGates()
{
    Upgrade step;
    step.version = 90;
    step.add([](Engine e) {
        QStringList out{Catalog::indexStatement(QStringLiteral("ktstbef"), findingKeyIndex(), e)};
        if (e == Engine::PostgreSQL) out << QStringLiteral("ANALYZE ktstbef");
        return out;
    });
    return step;
}
// Version 91: on the server the guard reads a row as it is stored, after every BEFORE trigger of the
// site's own (its triggers fire after the row). The guard's triggers are made after the steps.
Upgrade guardReadsTheStoredRow() { return afterTheSteps(91); }
// Version 92: a current "NEIN" leaves its verdict (emptied, another word) only under the verdict
// road's grant, as its retiring and removal do. The guard's triggers are made after the steps.
Upgrade aRefusalLeavesOnlyUnderTheVerdictRoad() { return afterTheSteps(92); }
// Version 93: a compatible crossmatch verdict is filed, and a current one restamped, only with the
// stamp its gate decided. The guard's triggers are made after the steps.
Upgrade verdictsKeepTheirFilingStamp() { return afterTheSteps(93); }
// Version 94: a unit stands destroyed, missing, returned or closed with her as owner only under the
// issue gate's grant of the road that left it so. The guard's triggers are made after the steps.
Upgrade endedStatesOnlyUnderTheirRoads() { return afterTheSteps(94); }
// Version 95: a unit's history row is taken out only as it goes back into the stock (the re-issue
// reads the newest one). The guard's triggers are made after the steps.
Upgrade historyLeavesOnlyIntoTheStock() { return afterTheSteps(95); }
// Version 100: a current word that lets nothing go, as the gate reads it ("NEIN", "nein", any but
// the compatible ones), is retired, removed or restamped only under the verdict road's grant. The
// guard's triggers are made after the steps.
Upgrade aRefusingWordLeavesOnlyUnderTheVerdictRoad() { return afterTheSteps(100); }
// Version 101: on the server a trigger finds its row's grants in the one setting its table and key
// name, not after every grant of the unit (a receipt's thousand). The guard's triggers are made
// after the steps.
Upgrade grantsFoundByTheirRow() { return afterTheSteps(101); }
// Version 96: the unit papers read the verdict standing now by its key without trailing blanks, at
// each crossmatch commit twice: without an index of that key each read passed every verdict of the
// site (66,000 at a tenth of a large one).
Upgrade verdictsByTheirUnpaddedKey()
{
    Upgrade step;
    step.version = 96;
    step.add([](Engine e) {
        QStringList out{Catalog::indexStatement(QStringLiteral("kr_anal"), verdictKeyIndex(), e)};
        if (e == Engine::PostgreSQL) out << QStringLiteral("ANALYZE kr_anal");
        return out;
    });
    return step;
}

// Version 97: the receipt asks for each unit whether a current stock row holds the bag by its
// identity, also a row without a group: without an index of every current row each question passed
// the whole stock (a receipt of 500 asked 500 times).
Upgrade unitsHeldByTheirIdentity()
{
    Upgrade step;
    step.version = 97;
    step.add([](Engine e) {
        QStringList out{Catalog::indexStatement(QStringLiteral("blutban1"), unitHeldIndex(), e)};
        if (e == Engine::PostgreSQL) out << QStringLiteral("ANALYZE blutban1");
        return out;
    });
    return step;
}

// Version 98: the open requests of the Coombs-type tests with a work-list view. The file planned the
// views (offene_MCoombs, offene_Coombs, offene_DU_Such, ...) from the patients' side, a pass over
// every current master row for a list of a few (1.2 s at a large site); their own condition's
// partial index puts the requests first. The server's planner, without statistics of the trimmed
// result, took a fixed share of the history for open and read the master whole: the expression's
// index gives them. The views are the site's and stay as they are.
Upgrade openCoombsRequests()
{
    Upgrade step;
    step.version = 98;
    step.add([](Engine e) {
        QStringList out;
        for (const char* t : {"MCoombs", "Coombs", "IGGSUB", "DU_SUCH", "DU_BEST"}) {
            const QString table = QString::fromLatin1(t);
            out << Catalog::indexStatement(table, openCoombsRequestIndex(table), e) << Catalog::indexStatement(table, trimmedResultIndex(table), e);
            if (e == Engine::PostgreSQL) out << QStringLiteral("ANALYZE ") + table.toLower();
        }
        return out;
    });
    return step;
}

// Version 99: the archive findings read a document's header and detail rows by the id without
// trailing blanks (the running number's maximum, the document's admissions, the header's updates),
// count an admission's headers and ask for the archive's answer by trimmed keys. The server orders
// texts by its collation, so no range of the stored id answers that: each read passed every
// finding's rows. The trimmed expressions' own indexes serve both engines.
Upgrade archiveDocumentsByTheirTrimmedIds()
{
    Upgrade step;
    step.version = 99;
    step.add([](Engine e) {
        QStringList out{Catalog::indexStatement(QStringLiteral("LINDGAUBefundHeader"), befundHeaderTrimmedIdIndex(), e),
                        Catalog::indexStatement(QStringLiteral("LINDGAUBefundHeader"), befundHeaderTrimmedAdmissionIndex(), e),
                        Catalog::indexStatement(QStringLiteral("LINDGAUBefundDetail"), befundDetailTrimmedIdIndex(), e),
                        Catalog::indexStatement(QStringLiteral("LINDGAUBefundKommunikation"), kommunikationTrimmedIdIndex(), e)};
        if (e == Engine::PostgreSQL)
            for (const char* t : {"lindgaubefundheader", "lindgaubefunddetail", "lindgaubefundkommunikation"})
                out << QStringLiteral("ANALYZE ") + QLatin1String(t);
        return out;
    });
    return step;
}

// Version 102: an analyser's correction of a run is asked for by the run's trimmed keys (the Coombs
// takeover for the run it offers, the filing for each answer): without an index of them each question
// passed every detail row the analysers ever sent. Corrections are few: their own partial index.
Upgrade analyserCorrectionsByPatient()
{
    Upgrade step;
    step.version = 102;
    step.add([](Engine e) {
        QStringList out{Catalog::indexStatement(QStringLiteral("ASTMSampleDetail"), analyserCorrectionIndex(), e)};
        if (e == Engine::PostgreSQL) out << QStringLiteral("ANALYZE astmsampledetail");
        return out;
    });
    return step;
}

// Version 84: a unit's papers its verdict owes stay due from the verdict's unit of work until they
// went (a step left after the commit leaves them for the crossmatch screen's next opening); they
// end only by their gate.
Upgrade dueUnitPapers()
{
    Upgrade step;
    step.version = 84;
    step.createTable(unitPapersDueTable());
    return step;
}

}  // namespace

void addSiteUpgrades(Catalog& catalog)
{
    catalog.addUpgrade(unitHistoryMirrorsStock());
    catalog.addUpgrade(columnsTheCodeUses());
    catalog.addUpgrade(analyserExchangeTables());
    catalog.addUpgrade(bloodGroupDeterminationColumns());
    catalog.addUpgrade(findingsColumns());
    catalog.addUpgrade(weakDTextsAndScreeningValidation());
    catalog.addUpgrade(haemostasisResultColumns());
    catalog.addUpgrade(sapRequestTable());
    catalog.addUpgrade(unitReceiptTables());
    catalog.addUpgrade(motherChildLinks());
    catalog.addUpgrade(hospitalConnectionList());
    catalog.addUpgrade(externalHouses());
    catalog.addUpgrade(archiveValidationMarks());
    catalog.addUpgrade(admissionRemarksAndDayNumbers());
    catalog.addUpgrade(stockLeavingRemarks());
    catalog.addUpgrade(otherHospitalAccessLog());
    catalog.addUpgrade(antigenTypingTables());
    catalog.addUpgrade(archiveCrossmatchDocuments());
    catalog.addUpgrade(sapOrdersAndAnalyserTests());
    catalog.addUpgrade(transfusionRecording());
    catalog.addUpgrade(bgrDetailList());
    catalog.addUpgrade(analyserResultDefinitions());
    catalog.addUpgrade(autoVueTestDictionary());
    catalog.addUpgrade(hospitalCaseLookups());
    catalog.addUpgrade(coombsResultLists());
    catalog.addUpgrade(archiveFindingsDocuments());
    catalog.addUpgrade(sapProvidedUnits());
    catalog.addUpgrade(indexesForALargeSite());
    catalog.addUpgrade(sapRequestWorkbench());
    catalog.addUpgrade(findingsExports());
    catalog.addUpgrade(autologousDonation());
    catalog.addUpgrade(sapOutboxes());
    catalog.addUpgrade(wardRequestCostCentre());
    catalog.addUpgrade(donorAddresses());
    catalog.addUpgrade(requestListIndexes());
    catalog.addUpgrade(patientNameSearch());
    catalog.addUpgrade(unitBarcodeBloodGroups());
    catalog.addUpgrade(diamedCardArchive());
    catalog.addUpgrade(archiveTransfusionReports());
    catalog.addUpgrade(antibodyDifferentiationColumns());
    catalog.addUpgrade(irradiationAndSerumRack());
    catalog.addUpgrade(unitDemandTables());
    catalog.addUpgrade(ediOrderTables());
    catalog.addUpgrade(reagentLotColumns());
    catalog.addUpgrade(supplierMessages());
    catalog.addUpgrade(transfusionMessageFile());
    catalog.addUpgrade(unitRemarksAndHistoryKeys());
    catalog.addUpgrade(stockListPrintWorkstation());
    catalog.addUpgrade(deliveryOrderNumber());
    catalog.addUpgrade(temperatureLoggerScript());
    catalog.addUpgrade(findingsReadsByPatient());
    catalog.addUpgrade(orderPositionsAndQueueByKey());
    catalog.addUpgrade(pendingReportCancellations());
    catalog.addUpgrade(dueTransfusionMessages());
    catalog.addUpgrade(openAdministrationsListEmergencyIncompatible());
    catalog.addUpgrade(guardedWritesAndIdentities());
    catalog.addUpgrade(assignmentServesItsRequest());
    catalog.addUpgrade(deliveryLinesPerWorkstation());
    catalog.addUpgrade(shortCaseNumberSearch());
    catalog.addUpgrade(openScreeningRequests());
    catalog.addUpgrade(diamedCardsClosedWithoutGroup());
    catalog.addUpgrade(trimmedScreeningResults());
    catalog.addUpgrade(outstandingUnitRequests());
    catalog.addUpgrade(trimmedMasterIdentity());
    catalog.addUpgrade(printMarksLeavePendingOnlyByRelease());
    catalog.addUpgrade(guardedValuesMoveOnlyUnderTheirGrant());
    catalog.addUpgrade(unitIdentityAsTheBagCarriesIt());
    catalog.addUpgrade(settingsCountOnlyForTheirRoles());
    catalog.addUpgrade(expiryChangesOnlyUnderItsGate());
    catalog.addUpgrade(analyserCorrectionsOnlyUnderTheFilingGate());
    catalog.addUpgrade(takenRunsKeepTheirSender());
    catalog.addUpgrade(numbersInOneSpelling());
    catalog.addUpgrade(groupFactsRetireOnlyUnderTheirGates());
    catalog.addUpgrade(dueCrossmatchDocuments());
    catalog.addUpgrade(feedRowsOnlyAsTheFeedSays());
    catalog.addUpgrade(filedAnswersStayAsSent());
    catalog.addUpgrade(issueFactsOnlyUnderTheirGates());
    catalog.addUpgrade(filedRunsOnlyGoForward());
    catalog.addUpgrade(owedCancellationsCountTheirRenewals());
    catalog.addUpgrade(issueFactsOfTheMasterAndHistory());
    catalog.addUpgrade(owedCancellationsNameTheirReports());
    catalog.addUpgrade(historyRowsOnlyAsLockedCopies());
    catalog.addUpgrade(dueUnitPapers());
    catalog.addUpgrade(owedCancellationsOnlyByTheirKeeper());
    catalog.addUpgrade(admissionRowsOnlyUnderTheirGates());
    catalog.addUpgrade(unitGrantsNamedByTheirRoad());
    catalog.addUpgrade(requestsKeepTheirProduct());
    catalog.addUpgrade(rowsLeaveTheirOwnerOnlyUnderItsGrant());
    catalog.addUpgrade(findingsAndDonationsOnlyUnderTheirGates());
    catalog.addUpgrade(guardReadsTheStoredRow());
    catalog.addUpgrade(aRefusalLeavesOnlyUnderTheVerdictRoad());
    catalog.addUpgrade(verdictsKeepTheirFilingStamp());
    catalog.addUpgrade(endedStatesOnlyUnderTheirRoads());
    catalog.addUpgrade(historyLeavesOnlyIntoTheStock());
    catalog.addUpgrade(verdictsByTheirUnpaddedKey());
    catalog.addUpgrade(unitsHeldByTheirIdentity());
    catalog.addUpgrade(openCoombsRequests());
    catalog.addUpgrade(archiveDocumentsByTheirTrimmedIds());
    catalog.addUpgrade(aRefusingWordLeavesOnlyUnderTheVerdictRoad());
    catalog.addUpgrade(grantsFoundByTheirRow());
    catalog.addUpgrade(analyserCorrectionsByPatient());
}

}  // namespace hemora::schema
