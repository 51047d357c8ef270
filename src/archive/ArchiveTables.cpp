#include "archive/ArchiveTables.h"

#include "core/Schema.h"

namespace hemora::schema {

namespace {
// A unit document goes to the archive ("OPEN") only from a release step, under its grant for the id.
Guard openDocumentGuard()
{
    Guard g;
    g.gate = QStringLiteral("release");
    g.columns = {QStringLiteral("SENDESTATUS")};
    g.kind = Guard::Kind::Values;
    g.values = {QStringLiteral("OPEN")};
    g.key = {QStringLiteral("BEFUNDID")};
    return g;
}
// A row of a unit and patient that something is owed for: it ends, and its guarded columns change,
// only under `gate`'s grant for that unit and patient.
Guard endsOnlyBy(const QString& gate, const QStringList& columns)
{
    Guard g;
    g.gate = gate;
    g.columns = columns;
    g.kind = Guard::Kind::Change;
    g.key = {QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("KNR"), QStringLiteral("BART")};
    g.onInsert = false;
    g.onDelete = true;
    return g;
}
}  // namespace

Index kommunikationTrimmedIdIndex()
{
    return Index{QStringLiteral("lindgaubefkomm_id_rtrim"), {QStringLiteral("RTRIM(BefundId)"), QStringLiteral("RTRIM(AZ)")}, false};
}

Table kommunikationTable()
{
    Table t;
    t.name = QStringLiteral("LINDGAUBefundKommunikation");
    // The request key holds "CHK", patient, admission, date, time and the workstation name.
    t.columns = {text("BefundId", 120), text("AZ", 30), text("BGROK", 20), text("ANMerkung", 255)};
    t.indexes = {{QStringLiteral("lindgaubefkomm_id"), {QStringLiteral("BefundId"), QStringLiteral("AZ")}, false},
                 kommunikationTrimmedIdIndex()};
    return t;
}

Table kreuztestTable()
{
    Table t;
    t.name = QStringLiteral("LINDGAUKreuztest");
    t.columns = {text("BEFUNDID", 120), col("LFDNR", Type::Long), text("KH", 20), text("PNR", 20), text("AUFNAHME", 10),
                 text("VALIDSTATUS", 20), text("HMRSTATUS", 20), text("HMRSTATUSWANN", 14), text("SENDESTATUS", 20),
                 text("BEGINNWANNEIN", 14), text("ENDEWANNEIN", 14), text("ERRORTEXT", 255), text("ERRORNR", 20),
                 text("WANNEIN", 18), text("VALIDWER", 20), text("VALIDNAME", 60), text("XMLVERSION", 10),
                 text("HEMORAVERSION", 20), text("NAME", 60), text("VORNAME", 60), text("GEBDAT", 10), text("GESCHLECHT", 10),
                 text("PID", 10), text("AZ", 30), text("STATION", 20), text("BART", 10), text("KNR", 30),
                 text("KTERGEBNIS", 20), text("BEFUNDDATEI", 255), col("ANM", Type::Memo), col("ANMINT", Type::Memo),
                 text("SVNR", 20)};
    t.indexes = {{QStringLiteral("lindgaukreuztest_id"), {QStringLiteral("BEFUNDID")}, false}};
    t.guards.push_back(openDocumentGuard());
    return t;
}

Table konserveVerabTable()
{
    Table t;
    t.name = QStringLiteral("LINDGAUKonserveVerab");
    // The 34 columns in insert order; PORTWERKDOKID is filled by the archive side once it accepted a report.
    t.columns = {text("BEFUNDID", 120), col("LFDNR", Type::Long), text("KH", 20), text("PNR", 20), text("AUFNAHME", 10),
                 text("VALIDSTATUS", 20), text("HMRSTATUS", 20), text("HMRSTATUSWANN", 14), text("SENDESTATUS", 20),
                 text("BEGINNWANNEIN", 14), text("ENDEWANNEIN", 14), text("ERRORTEXT", 255), text("ERRORNR", 20),
                 text("WANNEIN", 18), text("VALIDWER", 20), text("VALIDNAME", 60), text("XMLVERSION", 10),
                 text("HEMORAVERSION", 20), text("NAME", 60), text("VORNAME", 60), text("GEBDAT", 10), text("GESCHLECHT", 10),
                 text("PID", 10), text("AZ", 30), text("STATION", 20), text("BART", 10), text("KNR", 30),
                 text("KTERGEBNIS", 20), text("VERABDATUM", 20), text("KOMPLIKATIONEN", 10), text("BEFUNDDATEI", 255),
                 col("ANM", Type::Memo), col("ANMINT", Type::Memo), text("SVNR", 20), text("PORTWERKDOKID", 60)};
    t.indexes = {{QStringLiteral("lindgaukonsverab_id"), {QStringLiteral("BEFUNDID")}, false},
                 {QStringLiteral("lindgaukonsverab_knr"), {QStringLiteral("KNR"), QStringLiteral("BART")}, false}};
    t.guards.push_back(openDocumentGuard());
    return t;
}

Table pendingCancellationTable()
{
    Table t;
    t.name = QStringLiteral("LINDGAUStornoVorgemerkt");
    // ERNEUERT counts the renewals: the ending compares it, so a renewal in the same second by the
    // same user for the same reason is still told from the version read before. BEFUNDIDS names the
    // reports owed (a JSON list of ids); NULL, as kept before it was written: every finished one.
    t.columns = {text("PNR", 20), text("AUFNAHME", 10), text("KNR", 30), text("BART", 10), text("WANNEIN", 18), text("WEREIN", 20),
                 text("FEHLER", 255), col("ERNEUERT", Type::Long), col("BEFUNDIDS", Type::Memo)};
    t.indexes = {{QStringLiteral("lindgaustornovorg_knr"), {QStringLiteral("KNR"), QStringLiteral("BART")}, false}};
    // A cancellation owed ends only once it went through (the cancellation's release), never by a
    // correction or a retry renewing it.
    t.guards.push_back(endsOnlyBy(QStringLiteral("release"), {QStringLiteral("KNR"), QStringLiteral("BART")}));
    // What it owes and the version its ending compares are written only by its keeper, which reads
    // the reports itself: a row naming another report, or none, would cancel a standing one.
    Guard kept;
    kept.gate = QStringLiteral("owed");
    kept.columns = {QStringLiteral("BEFUNDIDS"), QStringLiteral("WANNEIN"), QStringLiteral("WEREIN"), QStringLiteral("ERNEUERT"),
                    QStringLiteral("FEHLER"),    QStringLiteral("PNR"),     QStringLiteral("AUFNAHME"), QStringLiteral("KNR"),
                    QStringLiteral("BART")};
    kept.kind = Guard::Kind::Change;
    kept.key = {QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("KNR"), QStringLiteral("BART")};
    t.guards.push_back(kept);
    return t;
}

Table dueCrossmatchDocumentTable()
{
    // A crossmatch document its verdict owes the archive, written in the verdict's unit of work and
    // ended with the document's row, or because the verdict no longer stands as filed. KTKEY and
    // KBEF: the finding row and its verdict as filed; KTERGEBNIS the verdict's caption; KOPF and
    // ZEILEN the document's values and lines (JSON lists), ANM and ANMINT its remarks; FEHLER why
    // the last hand-over held it back.
    Table t;
    t.name = QStringLiteral("LINDGAUKreuztestVorgemerkt");
    t.columns = {text("PNR", 20), text("AUFNAHME", 10), text("KNR", 30), text("BART", 10), text("KTKEY", 90), text("KBEF", 20),
                 text("KTERGEBNIS", 20), text("STATION", 20), col("KOPF", Type::Memo), col("ZEILEN", Type::Memo),
                 col("ANM", Type::Memo), col("ANMINT", Type::Memo), text("WANNEIN", 19), text("WEREIN", 20), text("FEHLER", 255)};
    t.indexes = {{QStringLiteral("lindgaukreuztestvorg_knr"), {QStringLiteral("KNR"), QStringLiteral("BART")}, false}};
    // A due document ends, or changes what it hands over, only by its gate.
    t.guards.push_back(endsOnlyBy(QStringLiteral("archivedue"), {QStringLiteral("KTKEY"), QStringLiteral("KBEF"), QStringLiteral("KTERGEBNIS"),
                                                                 QStringLiteral("KOPF"), QStringLiteral("ZEILEN"), QStringLiteral("ANM"),
                                                                 QStringLiteral("ANMINT")}));
    return t;
}

Table patientKommunikationTable()
{
    // The gateway program's answers, one row per patient found, keyed by the request id it was given.
    Table t;
    t.name = QStringLiteral("LINDGAUPatientKommunikation");
    t.columns = {text("BefundId", 120), text("familienname", 60), text("vorname", 60), text("gebdat", 20),
                 text("geschl", 10), text("SVNR", 30), text("LIC", 30), text("az", 30), text("konto", 30),
                 text("Klasse", 30), text("korvadoc_j_n", 5), text("korvadocBGR", 50), text("korvadocBGRKH", 60)};
    t.indexes = {{QStringLiteral("ldgapatkomm_id"), {QStringLiteral("BefundId")}, false}};
    return t;
}

Index befundHeaderTrimmedIdIndex()
{
    return Index{QStringLiteral("lindgaubefheader_id_rtrim"), {QStringLiteral("RTRIM(BEFUNDID)"), QStringLiteral("LFDNR")}, false};
}
Index befundHeaderTrimmedAdmissionIndex()
{
    return Index{QStringLiteral("lindgaubefheader_adm_rtrim"), {QStringLiteral("RTRIM(PNR)"), QStringLiteral("RTRIM(AUFNAHME)")}, false};
}
Index befundDetailTrimmedIdIndex()
{
    return Index{QStringLiteral("lindgaubefdetail_id_rtrim"), {QStringLiteral("RTRIM(BEFUNDID)"), QStringLiteral("LFDNR")}, false};
}

Table befundHeaderTable()
{
    Table t;
    t.name = QStringLiteral("LINDGAUBefundHeader");
    t.columns = {text("BEFUNDID", 120), col("LFDNR", Type::Long), text("KH", 20), text("PNR", 20), text("AUFNAHME", 10),
                 text("VALIDSTATUS", 20), text("HMRSTATUS", 20), text("HMRSTATUSWANN", 14), text("SENDESTATUS", 20),
                 text("BEGINNWANNEIN", 14), text("ENDEWANNEIN", 14), text("ERRORTEXT", 255), text("ERRORNR", 20),
                 text("WANNEIN", 19), text("VALIDWER", 20), text("VALIDNAME", 60), text("XMLVERSION", 10),
                 text("HEMORAVERSION", 20), text("NAME", 60), text("VORNAME", 60), text("GEBDAT", 10), text("GESCHLECHT", 10),
                 text("PID", 10), text("AZ", 30), text("STATION", 20), text("BEFUNDDATEI", 255), text("SENDENR", 60),
                 text("PORTWERKDOKID", 60), text("PORTWERKDOKIDT", 60), text("SVNR", 20), col("BEFUNDVORSCHAU", Type::Short),
                 col("VIDDRUCK", Type::Short), col("VIDMODUL", Type::Short)};
    // A second header under one id (two documents of one workstation in one second) takes the next number.
    t.indexes = {{QStringLiteral("lindgaubefheader_id"), {QStringLiteral("BEFUNDID"), QStringLiteral("LFDNR")}, true},
                 {QStringLiteral("lindgaubefheader_adm"), {QStringLiteral("PNR"), QStringLiteral("AUFNAHME")}, false}};
    t.indexes.insert(t.indexes.end(), {befundHeaderTrimmedIdIndex(), befundHeaderTrimmedAdmissionIndex()});
    // A finding or its cancellation goes to the archive only from its release step.
    t.guards.push_back(openDocumentGuard());
    // And the validation the archive takes with it: a handed-over header's only from its release.
    Guard valid;
    valid.gate = QStringLiteral("release");
    valid.columns = {QStringLiteral("VALIDSTATUS")};
    valid.kind = Guard::Kind::Change;
    valid.key = {QStringLiteral("BEFUNDID")};
    valid.onInsert = false;
    valid.rowCondition = QStringLiteral("TRIM(COALESCE(%ROW%.SENDESTATUS, '')) = 'OPEN'");
    t.guards.push_back(valid);
    return t;
}

Table befundDetailTable()
{
    Table t;
    t.name = QStringLiteral("LINDGAUBefundDetail");
    t.columns = {text("BEFUNDID", 120), col("LFDNR", Type::Long), text("KH", 20), text("PNR", 20), text("AUFNAHME", 10),
                 text("BEREICH1", 60), text("BEREICH2", 60), text("BEREICH3", 60), text("WAS", 30), col("WERT", Type::Memo),
                 text("DRUCK_J_N", 1), text("WANNEIN", 19), text("WEREIN", 20), text("HMRAUFNAHMEDATUM", 19)};
    // Not unique: the archive side writes its duplicate-marker rows with numbers of its own.
    t.indexes = {{QStringLiteral("lindgaubefdetail_id"), {QStringLiteral("BEFUNDID"), QStringLiteral("LFDNR")}, false},
                 befundDetailTrimmedIdIndex()};
    return t;
}

View openValidationsView()
{
    // The admissions with a result whose validation is open (-10; -777 counts as open as well).
    QString select = QStringLiteral("SELECT pnr, aufnahme FROM patbgr_a WHERE aktiv = -1 AND code3 = -10");
    for (const char* t : {"ak_scree", "ak_befun", "coombs", "mcoombs", "dcoombs", "du_such", "du_best"})
        select += QStringLiteral(" UNION ALL SELECT pnr, aufnahme FROM %1 WHERE aktiv = -1 AND codevi IN (-10, -777)")
                      .arg(QString::fromLatin1(t));
    return View{QStringLiteral("vw_offene_vidierungen"), select, true};
}

void addArchiveTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("LINDGAUBefundHeader"))) catalog.add(befundHeaderTable());
    if (!catalog.table(QStringLiteral("LINDGAUBefundDetail"))) catalog.add(befundDetailTable());
    if (!catalog.table(QStringLiteral("LINDGAUPatientKommunikation"))) catalog.add(patientKommunikationTable());
    if (!catalog.table(QStringLiteral("LINDGAUBefundKommunikation"))) catalog.add(kommunikationTable());
    if (!catalog.table(QStringLiteral("LINDGAUKreuztest"))) catalog.add(kreuztestTable());
    if (!catalog.table(QStringLiteral("LINDGAUKonserveVerab"))) catalog.add(konserveVerabTable());
    if (!catalog.table(QStringLiteral("LINDGAUStornoVorgemerkt"))) catalog.add(pendingCancellationTable());
    if (!catalog.table(QStringLiteral("LINDGAUKreuztestVorgemerkt"))) catalog.add(dueCrossmatchDocumentTable());
}

void addArchiveViews(Catalog& catalog)
{
    if (!catalog.view(QStringLiteral("vw_offene_vidierungen"))) catalog.addView(openValidationsView());
}

}  // namespace hemora::schema
