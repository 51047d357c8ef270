#include "core/CommonTables.h"

namespace hemora::schema {

namespace {
Column num(const char* name) { return col(name, Type::Long); }
Column flag(const char* name) { return col(name, Type::Short); }

Table counterTable(const char* name, std::initializer_list<const char*> splits)
{
    Table t;
    t.name = QString::fromLatin1(name);
    t.columns = {text("intANZ", 80, true), text("JJMM", 4), text("STATION", 40), num("anzahl")};
    for (const char* s : splits) t.columns.push_back(num(s));
    t.columns.push_back(flag("aktiv"));
    t.primaryKey = {QStringLiteral("intANZ")};
    t.indexes = {{t.name + QStringLiteral("_month"), {QStringLiteral("JJMM"), QStringLiteral("STATION"), QStringLiteral("aktiv")}, false}};
    return t;
}
}  // namespace

View openAdministrationsView()
{
    // Units issued to a patient (current stock row in AUS or AUE) whose administration is not yet
    // recorded, and a bag released in an emergency and crossmatched incompatible after (RES, marked
    // by its stat), whose fate the ward must record too; the patient's name and blood group from the current master row, the issue and
    // alarm dates and the origin from the unit's current movement rows for that admission.
    const QString mv = QStringLiteral(
        "(select max(k.%1) from konsbew k where k.knr = b.KNR and k.bart = b.bart and k.pnr = b.Pnr "
        "and k.aufnahme = b.AUFNAHME and k.aktiv = -1)");
    return {QStringLiteral("Offene_Verabreicht"),
            QStringLiteral("select ") + mv.arg(QStringLiteral("vonwo")) + QStringLiteral(" as VONWO, ") +
                mv.arg(QStringLiteral("aladat")) + QStringLiteral(" as ALADAT, b.KNR as KNR, p.Name as Name, b.Pnr as Pnr, "
                "b.AUFNAHME as AUFNAHME, p.Bgr as BGR, b.ABLDATUM as ABLDATUM, p.Vorname as vorname, b.stat as stat, "
                "b.BGR as BGR_KONS, p.Gebdat as gebdat, p.Geschlecht as GESCHLECHT, ") +
                mv.arg(QStringLiteral("ausdatum")) + QStringLiteral(" as AUSDATUM, ") + mv.arg(QStringLiteral("aladatum")) +
                QStringLiteral(" as ALADATUM, b.bart as bart, ") + mv.arg(QStringLiteral("ausdat")) +
                QStringLiteral(" as AUSDAT, b.abldat as abldat from blutban1 b left join patstamm p on p.pnr = b.Pnr "
                               "and p.aktiv = -1 where b.AKTIV = -1 and (b.stat in ('AUS', 'AUE') or (b.stat = 'RES' and exists "
                               "(select 1 from kr_anal r where r.pnr = b.Pnr and r.aufnahme = b.AUFNAHME and r.knr = b.KNR "
                               "and r.bart = b.bart and r.aktiv = -1 and r.KR_OK = 'NEIN') and exists (select 1 from kr_anal o "
                               "where o.pnr = b.Pnr and o.aufnahme = b.AUFNAHME and o.knr = b.KNR and o.bart = b.bart "
                               "and o.aktiv = -2 and o.KR_OK = 'O_KT') and exists (select 1 from konsbew k where k.knr = b.KNR "
                               "and k.bart = b.bart and k.pnr = b.Pnr and k.aufnahme = b.AUFNAHME and k.aktiv = -1)))")};
}

Index unitHeldIndex()
{
    Index held{QStringLiteral("blutban1_unit_held"), {QLatin1String(kUnitIdentity), QStringLiteral("TRIM(bart)")}, false};
    held.where = QStringLiteral("AKTIV = -1");
    return held;
}

Table unitStockTable()
{
    // The unit stock: one current row (AKTIV -1) per unit number and product. The row key holds the
    // product, the unit number, the stamp and a running number whole.
    Table t;
    t.name = QStringLiteral("blutban1");
    t.columns = {text("INTB1OLD", 90), text("KNR", 30), text("Pnr", 20), text("AUFNAHME", 10), text("BGR", 20),
                 text("ABLDATUM", 10), text("STANDORT", 30), text("stat", 10), flag("AKTIV"), text("WANNEIN", 18),
                 text("abldat", 10), flag("WEREIN"), text("NAUFN", 10), flag("druck"), text("bart", 10),
                 text("NPNR", 20), text("rh", 20), text("KELL", 10), text("instnr", 20), text("LIEFERSCHEIN_NR", 40),
                 text("WANNEIN_LS", 18), text("status", 10), text("LIEFERUNG", 40), text("bartcode", 30),
                 col("TTKONTROLLE", Type::Double), text("sapmaterialnr", 30), text("wannaus", 18)};
    t.indexes = {{QStringLiteral("blutban1_knr"), {QStringLiteral("KNR"), QStringLiteral("bart"), QStringLiteral("AKTIV")}, false},
                 {QStringLiteral("blutban1_key"), {QStringLiteral("INTB1OLD")}, false},
                 {QStringLiteral("blutban1_pnr"), {QStringLiteral("Pnr"), QStringLiteral("AUFNAHME")}, false}};
    // One current stock row per unit number and product, the number compared as the bag carries it
    // (upper case, no blanks). Products received without numbers of their own (no group) share one
    // number, as the receipt gives them.
    Index current{QLatin1String(kUnitIdentityIndex), {QLatin1String(kUnitIdentity), QStringLiteral("TRIM(bart)")}, true};
    current.where = QStringLiteral("AKTIV = -1 AND TRIM(KNR) <> '' AND TRIM(BGR) <> ''");
    current.identity = true;
    t.indexes.push_back(current);
    t.indexes.push_back(unitHeldIndex());
    // A unit is issued, made ready or recorded for a patient only under the issue gate's grant; an
    // older row in such a state made current again (after a take-back) too.
    for (Guard& g : unitStateGuards(QStringLiteral("stat"), QStringLiteral("KNR"), QStringLiteral("bart"), QStringLiteral("Pnr"),
                                    QStringLiteral("AUFNAHME")))
        t.guards.push_back(currentOnly(g, QStringLiteral("AKTIV")));
    // A unit at her ward in an ended or closed state is issued to her again without a check: it
    // stands so, with her as owner, only as a road of the gate left it.
    {
        using namespace unitroad;
        const struct {
            QStringList values;
            QStringList roads;
        } ended[] = {
            {{QStringLiteral("VRN")}, {kRecording, kReIssue, kForward}},
            {{QStringLiteral("UBK")}, {kRecording, kReIssue}},
            {{QStringLiteral("RET")}, {kForward, kReIssue}},
            {{QStringLiteral("ABG")}, {kReIssue}},
        };
        for (const auto& e : ended) {
            Guard g = onRoads(unitStatusGuard(QStringLiteral("stat"), QStringLiteral("KNR"), QStringLiteral("bart"), QStringLiteral("Pnr"),
                                              QStringLiteral("AUFNAHME")),
                              e.roads);
            g.values = e.values;
            t.guards.push_back(currentOnly(g, QStringLiteral("AKTIV")));
        }
    }
    // A unit enters the stock, and its number and group change, only as its label says: under the
    // label gate's grant for that unit (its receipt's reading, or its own history row coming back).
    Guard label;
    label.gate = QStringLiteral("label");
    label.columns = {QStringLiteral("KNR"), QStringLiteral("BGR"), QStringLiteral("rh"), QStringLiteral("KELL")};
    label.kind = Guard::Kind::Change;
    label.key = {QStringLiteral("KNR"), QStringLiteral("bart")};
    t.guards.push_back(label);
    // A unit's expiry moves only as the expiry gate grants it for that unit: never past its
    // receipt's bound by a raw write. A new row or version copy carries the day it was read with.
    Guard expiry;
    expiry.gate = QStringLiteral("expiry");
    expiry.columns = {QStringLiteral("abldat"), QStringLiteral("ABLDATUM")};
    expiry.kind = Guard::Kind::Change;
    expiry.key = {QStringLiteral("KNR"), QStringLiteral("bart")};
    // A unit entering the stock takes its day from its label (the receipt's or its history row's).
    expiry.alsoGates = {QStringLiteral("label")};
    t.guards.push_back(expiry);
    return t;
}

Guard unitStatusGuard(const QString& stat, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme)
{
    Guard g;
    g.gate = QStringLiteral("unit");
    g.columns = {stat};
    g.kind = Guard::Kind::Values;
    g.values = {QStringLiteral("AUS"), QStringLiteral("AUE"), QStringLiteral("WTG"), QStringLiteral("BER"), QStringLiteral("BEE"),
                QStringLiteral("VER")};
    g.key = {knr, bart};
    g.owner = {pnr, aufnahme};
    return g;
}

Guard onRoads(Guard g, const QStringList& roads)
{
    g.gate = roads.value(0);
    g.alsoGates = roads.mid(1);
    return g;
}

std::vector<Guard> unitStateGuards(const QString& stat, const QString& knr, const QString& bart, const QString& pnr,
                                   const QString& aufnahme)
{
    using namespace unitroad;
    // As the writers' permit check gives them: a road's grant lets through the states it decides.
    const struct {
        QStringList values;
        QStringList roads;
    } states[] = {
        {{QStringLiteral("AUS"), QStringLiteral("AUE")}, {kIssue, kCorrection, kReIssue}},
        {{QStringLiteral("WTG")}, {kIssue, kReIssue, kForward}},
        {{QStringLiteral("BER"), QStringLiteral("BEE")}, {kReady, kAssignment, kVerdict, kReturn, kAutologous, kSwitch}},
        {{QStringLiteral("VER")}, {kRecording, kReIssue}},
    };
    std::vector<Guard> out;
    for (const auto& s : states) {
        Guard g = onRoads(unitStatusGuard(stat, knr, bart, pnr, aufnahme), s.roads);
        g.values = s.values;
        out.push_back(g);
    }
    return out;
}

Guard currentOnly(Guard g, const QString& aktiv)
{
    g.rowCondition = QStringLiteral("COALESCE(%ROW%.") + aktiv + QStringLiteral(", -1) = -1");
    g.conditionColumns << aktiv;
    return g;
}

Table unitHistoryTable()
{
    // Rows move whole from the stock into the history, so it has the stock's columns in its order.
    Table t = unitStockTable();
    t.name = QStringLiteral("ban1old");
    t.guards.clear();
    // A history row stands as the unit left the stock: the label it brings back (number, group,
    // product, expiry) and the state, patient and admission a unit back at her ward is issued on
    // again. It goes in only as the copy of a stock row the layer locked; no road rewrites it, and
    // it leaves only as it goes back into the stock (taken out, an older row would be the newest).
    Guard kept;
    kept.gate = QStringLiteral("label");
    kept.columns = {QStringLiteral("KNR"), QStringLiteral("BGR"), QStringLiteral("rh"), QStringLiteral("KELL"), QStringLiteral("abldat"),
                    QStringLiteral("ABLDATUM"), QStringLiteral("stat"), QStringLiteral("Pnr"), QStringLiteral("AUFNAHME"), QStringLiteral("AKTIV")};
    kept.kind = Guard::Kind::Change;
    kept.key = {QStringLiteral("KNR"), QStringLiteral("bart")};
    kept.onDelete = true;
    t.guards.push_back(kept);
    // Its running number orders a unit's history (the re-issue takes the newest): set as the row
    // goes in, never renumbered afterwards.
    Guard number;
    number.gate = QStringLiteral("label");
    number.columns = {QStringLiteral("INTB1OLD")};
    number.kind = Guard::Kind::Change;
    number.key = {QStringLiteral("KNR"), QStringLiteral("bart")};
    number.onInsert = false;
    t.guards.push_back(number);
    t.indexes = {{QStringLiteral("ban1old_knr"), {QStringLiteral("KNR"), QStringLiteral("bart"), QStringLiteral("AKTIV")}, false},
                 {QStringLiteral("ban1old_pnr"), {QStringLiteral("Pnr"), QStringLiteral("AUFNAHME")}, false}};
    return t;
}

void addCommonTables(Catalog& catalog)
{
    // The daily control row; the start-up may have defined it already.
    if (!catalog.table(QStringLiteral("heute"))) {
        catalog.add({QStringLiteral("heute"),
                     {text("intheute", 20, true), text("datum", 10), col("lfdnr", Type::Short), col("okend", Type::Short),
                      text("DaylyEnd", 20)},
                     {QStringLiteral("intheute")},
                     {}});
    }

    // Running numbers of new patients per key letter and month. The key makes a second row of
    // the same month impossible, so two workstations can never both start a month at 001.
    catalog.add({QStringLiteral("patnr"), {text("BJJMM", 10, true), num("LFDNR")}, {QStringLiteral("BJJMM")}, {}});

    // Analyses per month and ward.
    catalog.add(counterTable("akanz", {"gefunden", "ngefunden"}));
    catalog.add(counterTable("bgranz", {}));
    catalog.add(counterTable("eiganz", {}));
    catalog.add(counterTable("akscraz", {"positiv", "negativ"}));

    catalog.add(unitStockTable());

    catalog.addView(openAdministrationsView());
}

}  // namespace hemora::schema
