#include "core/AnalyserTables.h"

#include "core/Schema.h"

namespace hemora::schema {

namespace {
// Every column is text except the user codes and the active flag. WANNEIN and WannEinErg are the
// 18-character stamps; the record lines are kept whole, however long the analyser sends them.
std::vector<Column> sampleColumns()
{
    return {text("PNR", 20), text("AUFNAHME", 10), text("HEMORATEST", 20), text("KNR", 30), text("BART", 10),
            col("WEREIN", Type::Short), text("WANNEIN", 18), text("KISNR", 30), col("AKTIV", Type::Short),
            text("WannEinErg", 18), col("WerEinErg", Type::Short)};
}
// A run enters "RESULT" only under the filing gate's grant of its order, and "RESOK" (with when and
// who took it) only under the takeover gate's grant of that run.
Guard filingGuard(const char* status, QStringList key, QStringList values = {QStringLiteral("RESULT")})
{
    Guard g;
    g.gate = QStringLiteral("filing");
    g.columns = {QString::fromLatin1(status)};
    g.kind = Guard::Kind::Values;
    g.values = std::move(values);
    g.key = std::move(key);
    g.owner = {QStringLiteral("PNR"), QStringLiteral("AUFNAHME")};
    return g;
}
Guard takeoverGuard(const char* status)
{
    Guard g;
    g.gate = QStringLiteral("takeover");
    g.columns = {QString::fromLatin1(status), QStringLiteral("WannEinErg"), QStringLiteral("WerEinErg")};
    g.kind = Guard::Kind::Values;
    g.values = {QStringLiteral("RESOK")};
    g.key = {QStringLiteral("PNR"), QStringLiteral("HEMORATEST"), QStringLiteral("KISNR"), QStringLiteral("WANNEIN")};
    g.owner = {QStringLiteral("PNR"), QStringLiteral("AUFNAHME")};
    return g;
}
// A run taken over stays taken: no gate grants its status back (a new run is a new row), nor the
// sender (of a kept AutoVue run: the digest of its records, which keys it) another.
Guard settledGuard(const char* status, QStringList also = {})
{
    Guard g = takeoverGuard(status);
    g.gate = QStringLiteral("settled");
    g.columns = QStringList{QString::fromLatin1(status)} + also;
    g.kind = Guard::Kind::Change;
    g.values.clear();
    g.onInsert = false;
    g.rowCondition = QStringLiteral("TRIM(COALESCE(OLD.") + QString::fromLatin1(status) + QStringLiteral(", '')) = 'RESOK'");
    return g;
}
// A filed answer stays as the analyser sent it: no gate grants its record lines, its run's stamp,
// sample number, unit or product, or its patient and test another (a new answer is a new row); a correction keeps
// its status and is never deleted, so no reading takes the first value it withdrew.
Guard filedGuard(const char* status, QStringList columns, const QString& statuses, bool onDelete = false)
{
    Guard g;
    g.gate = QStringLiteral("settled");
    g.columns = std::move(columns);
    g.kind = Guard::Kind::Change;
    g.key = {QStringLiteral("PNR"), QStringLiteral("HEMORATEST")};
    g.onInsert = false;
    g.onDelete = onDelete;
    g.rowCondition = QStringLiteral("TRIM(COALESCE(OLD.") + QString::fromLatin1(status) + QStringLiteral(", '')) IN (") + statuses + QLatin1Char(')');
    return g;
}
// A filed run's status only goes forward: RESULT to RESOK by the takeover's grant, never back to an
// order or out of the states the crossmatch reader hears; nor is a filed or taken run deleted.
std::vector<Guard> filedStatusGuards(const char* status)
{
    Guard forward = filedGuard(status, {QString::fromLatin1(status)}, QStringLiteral("'RESULT'"));
    forward.rowCondition += QStringLiteral(" AND TRIM(COALESCE(NEW.") + QString::fromLatin1(status) + QStringLiteral(", '')) <> 'RESOK'");
    Guard kept = filedGuard(status, {QString::fromLatin1(status)}, QStringLiteral("'RESULT', 'RESOK'"), true);
    kept.onUpdate = false;
    return {forward, kept};
}
}  // namespace

void addAnalyserTables(Catalog& catalog)
{
    // Both belong to every site: a catalogue that holds them already keeps its own.
    if (catalog.table(QStringLiteral("ASTMSamples")) || catalog.table(QStringLiteral("ASTMSampleDetail"))) return;
    {
        Table t;
        t.name = QStringLiteral("ASTMSamples");
        t.columns = sampleColumns();
        t.columns.insert(t.columns.begin() + 3, text("ASTMSTATUS", 10));
        t.columns.insert(t.columns.begin() + 6, text("SENDERID", 50));
        t.indexes = {{QStringLiteral("astmsamples_key"),
                      {QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("HEMORATEST"), QStringLiteral("AKTIV")},
                      false},
                     {QStringLiteral("astmsamples_status"), {QStringLiteral("ASTMSTATUS"), QStringLiteral("AKTIV")}, false}};
        t.guards = {filingGuard("ASTMSTATUS", {QStringLiteral("PNR"), QStringLiteral("HEMORATEST"), QStringLiteral("KNR"), QStringLiteral("KISNR")}),
                    takeoverGuard("ASTMSTATUS"), settledGuard("ASTMSTATUS", {QStringLiteral("SENDERID")}),
                    filedGuard("ASTMSTATUS", {QStringLiteral("WANNEIN"), QStringLiteral("KISNR"), QStringLiteral("KNR"), QStringLiteral("BART")},
                               QStringLiteral("'RESULT', 'RESOK'"))};
        for (Guard& g : filedStatusGuards("ASTMSTATUS")) t.guards.push_back(std::move(g));
        catalog.add(t);
    }
    {
        Table t;
        t.name = QStringLiteral("ASTMSampleDetail");
        t.columns = sampleColumns();
        for (const char* c : {"DETAILSTATUS", "SENDETYP"}) t.columns.push_back(text(c, 10));
        for (const char* c : {"ASTMP", "ASTMO", "ASTMR", "ASTMT"}) t.columns.push_back(col(c, Type::Memo));
        t.indexes = {{QStringLiteral("astmsampledetail_key"),
                      {QStringLiteral("PNR"), QStringLiteral("AUFNAHME"), QStringLiteral("HEMORATEST"), QStringLiteral("AKTIV")},
                      false},
                     analyserCorrectionIndex()};
        // The order link's detail row carries no sample number: its order is its patient, test and unit.
        // An analyser's correction of a run not yet taken over ("KORR") is filed under the same grant.
        t.guards = {filingGuard("DETAILSTATUS", {QStringLiteral("PNR"), QStringLiteral("HEMORATEST"), QStringLiteral("KNR")},
                                {QStringLiteral("RESULT"), QStringLiteral("KORR")}),
                    takeoverGuard("DETAILSTATUS"), settledGuard("DETAILSTATUS"),
                    filedGuard("DETAILSTATUS",
                               {QStringLiteral("ASTMR"), QStringLiteral("ASTMO"), QStringLiteral("WANNEIN"), QStringLiteral("KISNR"), QStringLiteral("KNR"),
                                QStringLiteral("BART")},
                               QStringLiteral("'RESULT', 'RESOK', 'KORR'")),
                    filedGuard("DETAILSTATUS", {QStringLiteral("DETAILSTATUS")}, QStringLiteral("'KORR'"), true)};
        for (Guard& g : filedStatusGuards("DETAILSTATUS")) t.guards.push_back(std::move(g));
        catalog.add(t);
    }
}

Index analyserCorrectionIndex()
{
    Index i{QStringLiteral("astmsampledetail_korr"), {QStringLiteral("TRIM(PNR)")}, false};
    i.where = QStringLiteral("DETAILSTATUS = 'KORR'");
    return i;
}

}  // namespace hemora::schema
