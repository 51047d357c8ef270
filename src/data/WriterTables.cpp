// Tables filled by the table writers, with the columns, types and widths they write.
//
// Column list notation: "name:T50" text of 50, "name:S" 16-bit number, "name:L" 32-bit number,
// "name:D" floating number, "name:M" long text.
// Chosen where the writers' descriptions say only "text" or "number": flags, -1/0 switches, states
// and small counts are 16-bit numbers (S); running numbers, order numbers and monthly counts that
// may grow are 32-bit (L); HB, THROMBO and the twelve-digit moment `end` are floating numbers (D).
// Widths are chosen to hold every composed row key whole and the longest value the callers pass.
// No row key is declared unique: writers of the same second may compose the same key.
#include "data/WriterTables.h"

#include "core/CommonTables.h"

#include <QStringList>

namespace hemora::schema {

// A mark set by a release step only, under its grant for the row's key; a copy of a marked row keeps
// its mark.
Guard releaseMark(const QString& column, QStringList key, Guard::Kind kind, QStringList values)
{
    Guard g;
    g.gate = QStringLiteral("release");
    g.columns = {column};
    g.kind = kind;
    g.values = std::move(values);
    g.key = std::move(key);
    g.onInsert = false;
    return g;
}

namespace {

// A crossmatch verdict is filed by the verdict road; the switch moves a unit's rows as they stand.
QStringList verdictRoads() { return {unitroad::kVerdict, unitroad::kSwitch}; }
// A movement's crossmatch alarm: written with the movement by the roads that write one (the
// assignment, the verdict, the return, the issue's or repair's missing movement), brought forward
// after a transfusion, moved by the switch.
QStringList alarmRoads()
{
    return {unitroad::kAssignment, unitroad::kVerdict, unitroad::kReturn, unitroad::kIssue, unitroad::kReIssue, unitroad::kRecording,
            unitroad::kSwitch};
}

Column parse(const QString& def)
{
    const int colon = def.indexOf(QLatin1Char(':'));
    Column c;
    c.name = def.left(colon);
    const QString kind = def.mid(colon + 1);
    switch (kind.at(0).toLatin1()) {
    case 'T': c.type = Type::Text; c.width = kind.mid(1).toInt(); break;
    case 'S': c.type = Type::Short; break;
    case 'L': c.type = Type::Long; break;
    case 'D': c.type = Type::Double; break;
    default: c.type = Type::Memo; break;
    }
    return c;
}

void table(Catalog& catalog, const char* name, const char* columns, std::vector<Index> indexes = {})
{
    Table t;
    t.name = QString::fromLatin1(name);
    for (const QString& d : QString::fromLatin1(columns).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        t.columns.push_back(parse(d));
    t.indexes = std::move(indexes);
    catalog.add(std::move(t));
}

Index idx(const char* name, QStringList cols) { return Index{QString::fromLatin1(name), std::move(cols), false}; }

// The open screening requests the work list reads after every commit: a few rows among a site's
// whole history. The condition is the list's own, word for word, so both engines use the index.
Index openScreeningIndex()
{
    Index open = idx("ak_scree_open", {"pnr", "Aufnahme"});
    open.where = QStringLiteral("aktiv = -1 AND (erg IS NULL OR TRIM(erg) = '')");
    return open;
}

// The trimmed result the open requests' condition compares: the server's planner keeps statistics
// of an indexed expression only, and without them takes a share of the whole history for open
// (then it reads every patient to join them; 35 ms a list at a tenth of a large site, 0.1 ms with).
Index trimmedResultIndex() { return idx("ak_scree_erg_trim", {"TRIM(erg)"}); }

// The requests with units still outstanding, which the assignment list reads after every
// completion: a few rows among a site's whole history. The condition is the list's own.
Index outstandingRequestIndex()
{
    Index open = idx("patkr_a_open", {"pnr", "Aufnahme"});
    open.where = QStringLiteral("K_rest > 0 AND aktiv = -1");
    return open;
}

// A unique index of the current rows (those meeting `where`) that holds an identity.
Index identity(const char* name, QStringList cols, const char* where)
{
    Index i{QString::fromLatin1(name), std::move(cols), true};
    i.where = QString::fromLatin1(where);
    i.identity = true;
    return i;
}

// A hospital number or case written non-empty only as the person gate took it for that patient: the
// value written is the grant's owner.
Guard personGuard(const char* column, bool onUpdate = true, const char* gate = "person")
{
    Guard g;
    g.gate = QString::fromLatin1(gate);
    g.columns = {QString::fromLatin1(column)};
    g.kind = Guard::Kind::Change;
    g.key = {QStringLiteral("pnr")};
    g.owner = {QString::fromLatin1(column)};
    g.onUpdate = onUpdate;
    g.rowCondition = QStringLiteral("TRIM(COALESCE(%ROW%.") + QString::fromLatin1(column) + QStringLiteral(", '')) <> ''");
    return g;
}

Guard groupGuard(QStringList columns, QStringList key)
{
    Guard g;
    g.gate = QStringLiteral("group");
    g.columns = std::move(columns);
    g.kind = Guard::Kind::Change;
    g.key = std::move(key);
    return g;
}

// A patient's group copied beside a request or an assignment: her master's current group, or its
// beginning (without Kell, without sign), goes in freely; any other only under the group gate's
// grant for her (a reading it checked in this unit).
Guard copiedGroupGuard(const char* column)
{
    Guard g = groupGuard({QString::fromLatin1(column)}, {QStringLiteral("pnr")});
    const QString value = QStringLiteral("TRIM(COALESCE(%ROW%.") + QString::fromLatin1(column) + QStringLiteral(", ''))");
    g.rowCondition = value + QStringLiteral(" <> ''");
    g.rowLookup = QStringLiteral("SUBSTR(COALESCE((SELECT TRIM(m.Bgr) FROM patstamm m WHERE m.pnr = %ROW%.pnr AND m.aktiv = -1), ''), 1, LENGTH(") +
                  value + QStringLiteral(")) <> ") + value;
    return g;
}

// A finding marked printed only by the release step whose print completed: an unprinted one stays
// for the next collective print.
Guard printedMark(const QString& column, QStringList key)
{
    return releaseMark(column, std::move(key), Guard::Kind::Values, {QStringLiteral("-1")});
}

// Nor does it leave pending (0) by any other value, NULL too: the list and the collective print
// take only 0 as pending. Back to pending is free.
Guard pendingLeft(const QString& column, QStringList key)
{
    Guard g = releaseMark(column, std::move(key), Guard::Kind::Change, {});
    g.rowCondition = QStringLiteral("OLD.") + column + QStringLiteral(" = 0");
    return g;
}

void addPrintedMark(Catalog& c, const char* table, const QString& column, const QStringList& key)
{
    c.addGuard(QString::fromLatin1(table), printedMark(column, key));
    c.addGuard(QString::fromLatin1(table), pendingLeft(column, key));
}

// A result marked validated (a person's code) only by the release step that vouches for it; open
// (-10, -777) and unset marks are free.
Guard validatedMark(const QString& column, QStringList key)
{
    return releaseMark(column, std::move(key), Guard::Kind::NotValues,
                       {QStringLiteral("0"), QStringLiteral("-10"), QStringLiteral("-777"), QStringLiteral("-9999")});
}

// The same mark by the result row itself (its key column): set only for a row the release step
// names. A row that keeps its mark while another gate gives it a new key is no new validation.
Guard rowValidatedMark(const QString& column, const QString& keyColumn)
{
    Guard g = validatedMark(column, {keyColumn});
    g.rowCondition = QStringLiteral("COALESCE(%ROW%.") + column + QStringLiteral(", 0) <> COALESCE(OLD.") + column + QStringLiteral(", 0)");
    return g;
}

// One current master row per trimmed patient number; it replaces the untrimmed one older sites hold.
Index trimmedCurrentMaster()
{
    Index i = identity("patstamm_current_trim", {"TRIM(pnr)"}, "aktiv = -1");
    i.replaces = QStringLiteral("patstamm_current");
    return i;
}

}  // namespace

Index patientNameIndex() { return Index{QStringLiteral("patstamm_name"), {QStringLiteral("Name")}, false, true}; }

Index findingKeyIndex() { return Index{QStringLiteral("ktstbef_knr_trim"), {QStringLiteral("TRIM(KNR)")}, false}; }

Index verdictKeyIndex() { return Index{QStringLiteral("kr_anal_knr_rtrim"), {QStringLiteral("RTRIM(knr)")}, false}; }

Index openCoombsRequestIndex(const QString& table)
{
    Index open{table.toLower() + QStringLiteral("_open"), {QStringLiteral("pnr"), QStringLiteral("Aufnahme")}, false};
    open.where = QStringLiteral("aktiv = -1 AND (erg IS NULL OR TRIM(erg) = '')");
    return open;
}

Index trimmedResultIndex(const QString& table)
{
    return Index{table.toLower() + QStringLiteral("_erg_trim"), {QStringLiteral("TRIM(erg)")}, false};
}

Index masterNumberKeyIndex()
{
    Index i{QStringLiteral("patstamm_lic_key"), {QStringLiteral("UPPER(TRIM(dvnr1))")}, false};
    i.where = QStringLiteral("aktiv = -1 AND TRIM(dvnr1) <> ''");
    return i;
}

Index queueNumberKeyIndex()
{
    Index i{QStringLiteral("patein_lic_key"), {QStringLiteral("UPPER(TRIM(LIC))")}, false};
    i.where = QStringLiteral("aktiv = -1 AND TRIM(LIC) <> ''");
    return i;
}

Index shortCaseIndex()
{
    Index i{QStringLiteral("patdat_intnummer"), {QStringLiteral("TRIM(INTNUMMER)")}, false};
    i.where = QStringLiteral("aktiv = -1");
    return i;
}

namespace {

// Shared widths. Blood-group texts are 20 wide: the merged form "group + blanks + Kell sign" is 11
// characters, and a cut to a narrower column would drop the Kell sign.
#define PNR "pnr:T20 "
#define AUF "Aufnahme:T10 "
#define STAMP "Werein:S Wannein:T18 "

}  // namespace

void addWriterTables(Catalog& c)
{
    // Patient master rows. DWLang (the weak-D long text) and RHPosNeg (-1/0) are kept by the
    // blood-group routines.
    table(c, "patstamm",
          "intPST:T60 " PNR "Name:T50 Vorname:T50 Gdat:T10 Gebdat:T10 Bgr:T20 rh:T10 kell:T10 dvnr1:T20 svnr:T20 "
          "Geschlecht:T10 " STAMP "aktiv:S DWLang:T50 RHPosNeg:S",
          {idx("patstamm_pnr", {"pnr", "aktiv"}), patientNameIndex(),
           // One current master row per patient, and per hospital number; the gates compare
           // trimmed numbers, so "P1 " is P1.
           trimmedCurrentMaster(),
           identity("patstamm_lic", {"TRIM(dvnr1)"}, "aktiv = -1 AND TRIM(dvnr1) <> ''"), masterNumberKeyIndex()});
    // A group reaches the master, and an older master row becomes current, only as the blood-group
    // gate checked it for that patient.
    c.addGuard(QStringLiteral("patstamm"), groupGuard({QStringLiteral("Bgr"), QStringLiteral("rh"), QStringLiteral("kell")}, {QStringLiteral("pnr")}));
    {
        Guard current = groupGuard({QStringLiteral("aktiv"), QStringLiteral("Bgr"), QStringLiteral("rh"), QStringLiteral("kell")},
                                   {QStringLiteral("pnr")});
        current.kind = Guard::Kind::Values;
        current.values = {QStringLiteral("-1")};
        // A current row inserted too: her master retires freely, so a blank one put in its place
        // would leave her unit to the crossmatch alone.
        c.addGuard(QStringLiteral("patstamm"), current);
    }
    // Retiring her current master row is free: the gates refuse her without one ("steht nicht im
    // Patientenstamm"), and a new patient's one reading stands only where she has no master row at all.
    {
        // Her recipient mark holds her to Rh-negative red cells: set freely, taken off only by a
        // group road (the person correcting her master, a reading of hers that stands).
        Guard mark;
        mark.gate = QStringLiteral("group");
        mark.columns = {QStringLiteral("RHPosNeg")};
        mark.kind = Guard::Kind::Change;
        mark.key = {QStringLiteral("pnr")};
        mark.onInsert = false;
        mark.rowCondition = QStringLiteral("COALESCE(OLD.RHPosNeg, 0) = -1 AND COALESCE(NEW.RHPosNeg, 0) <> -1");
        c.addGuard(QStringLiteral("patstamm"), mark);
    }
    {
        // A new current row (a version, a new patient's) carries no mark, or another than the one
        // she held, only as the group gate read it with her master or as the layer's locked copy.
        Guard newRow;
        newRow.gate = QStringLiteral("group");
        newRow.columns = {QStringLiteral("RHPosNeg"), QStringLiteral("aktiv")};
        newRow.kind = Guard::Kind::Change;
        newRow.key = {QStringLiteral("pnr")};
        newRow.onUpdate = false;
        newRow.rowCondition = QStringLiteral("COALESCE(%ROW%.aktiv, 0) = -1 AND COALESCE(%ROW%.RHPosNeg, 0) <> -1");
        c.addGuard(QStringLiteral("patstamm"), newRow);
    }
    c.addGuard(QStringLiteral("patstamm"), personGuard("dvnr1"));
    {
        // Who a master row is (name, birth, sex, insurance number) only as the person gate took her.
        Guard who;
        who.gate = QStringLiteral("person");
        who.columns = {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Gdat"), QStringLiteral("Gebdat"),
                       QStringLiteral("svnr"), QStringLiteral("Geschlecht")};
        who.kind = Guard::Kind::Change;
        who.key = {QStringLiteral("pnr")};
        c.addGuard(QStringLiteral("patstamm"), who);
    }
    table(c, "prename", "intpst:T60 prename:T50 aktiv:S");
    table(c, "titel", "intpst:T60 titel:T50", {idx("titel_intpst", {"intpst"})});

    // Admission rows. verdatum/verdat of Pat_stat are set by the station change. AKSTATUS takes the
    // patient's whole antibody text, which has no bound.
    table(c, "Patdat",
          "intPd:T60 " PNR AUF "INTNUMMER:T20 TAGESNUMM:T20 Eindat:T10 Eindatum:T10 Klasse:T10 opdatum:T20 kisnr:T20 "
          "akut:S bestrahlt:S eigenblut:S end:D " STAMP "HB:D THROMBO:D ABDATUM:T10 ABZEIT:T10 AKSTATUS:M aktiv:S STAND_KST:T20",
          {idx("patdat_pnr", {"pnr", "Aufnahme", "aktiv"}), shortCaseIndex()});
    c.addGuard(QStringLiteral("Patdat"), personGuard("kisnr"));
    {
        // The acute mark lets one reading stand: a current admission row carries it, goes in with
        // it, is made current or moves to another patient or admission with it only under the acute
        // admission's own grant (or as its locked version's copy). A retired row is read by no gate.
        Guard acute;
        acute.gate = QStringLiteral("acute");
        acute.columns = {QStringLiteral("akut")};
        acute.kind = Guard::Kind::NotValues;
        acute.values = {QStringLiteral("0")};
        acute.key = {QStringLiteral("pnr"), QStringLiteral("Aufnahme")};
        acute.rowCondition = QStringLiteral("COALESCE(%ROW%.aktiv, 0) = -1");
        acute.conditionColumns = {QStringLiteral("aktiv")};
        c.addGuard(QStringLiteral("Patdat"), acute);
    }
    c.addGuard(QStringLiteral("Patdat"), personGuard("INTNUMMER", true, "shortcase"));
    {
        // Whose admission a current row is, with or without case numbers: it goes in current, is
        // made current or takes another patient or admission number only under the person gate's
        // grant for the patient it then belongs to (or as its locked version's copy). Retiring it is
        // free: the gates read current rows only.
        Guard current;
        current.gate = QStringLiteral("person");
        current.columns = {QStringLiteral("aktiv"), QStringLiteral("pnr"), QStringLiteral("Aufnahme")};
        current.kind = Guard::Kind::Values;
        current.values = {QStringLiteral("-1")};
        current.key = {QStringLiteral("pnr")};
        c.addGuard(QStringLiteral("Patdat"), current);
    }
    table(c, "Pat_stat", "Intpstat:T60 " PNR AUF "stat:T20 " STAMP "aktiv:S verdatum:T10 verdat:T10",
          {idx("pat_stat_pnr", {"pnr", "Aufnahme", "aktiv"})});
    table(c, "Patkr_a", PNR AUF "Kanz:S Kellog:T10 BART:T10 bgrMuster:T20 autosearch:S K_rest:S intPD:T60 aktiv:S racknr:T50 rackpos:T20",
          {idx("patkr_a_pnr", {"pnr", "Aufnahme", "aktiv"}), outstandingRequestIndex()});
    // A request's count changes for a unit only on the count gate's grant for that row
    // (requests::count) or by the request's own writes; the antigen typing's lists (aktiv -2) keep theirs.
    // The current requests the count reads its unit's request from go in, are made current or
    // change product only so too, with or without a count (one retired can only refuse).
    {
        Guard g;
        g.gate = QStringLiteral("count");
        g.columns = {QStringLiteral("K_rest"), QStringLiteral("Kanz"), QStringLiteral("BART")};
        g.kind = Guard::Kind::Change;
        g.key = {QStringLiteral("pnr"), QStringLiteral("Aufnahme"), QStringLiteral("BART")};
        g.owner = {QStringLiteral("pnr"), QStringLiteral("Aufnahme")};
        g.rowCondition = QStringLiteral("%ROW%.aktiv = -1");
        g.conditionColumns = {QStringLiteral("aktiv")};
        c.addGuard(QStringLiteral("Patkr_a"), g);
    }
    c.addGuard(QStringLiteral("Patkr_a"), copiedGroupGuard("bgrMuster"));
    table(c, "Patbgr_a",
          "Intpatbgr:T60 " PNR AUF "code1:S code2:S code3:S Wanncode1:T18 Wanncode2:T18 Wanncode3:T18 AB0D2:T10 "
          "AB0D3:T10 Druck:S aktiv:S BGR:T20 rh:T20 kell:T10 intdruck:S Reagenz:T20 DWLang:T50 RHPosNeg:S RHPosNeg2:S "
          "doppelbestimmung:S",
          {idx("patbgr_a_pnr", {"pnr", "Aufnahme", "aktiv"}), idx("patbgr_a_open", {"intdruck", "code2"})});

    // A determination row takes a person's reading, a group or its current standing only as the
    // gate checked it for that patient and admission.
    {
        const QStringList key{QStringLiteral("pnr"), QStringLiteral("Aufnahme")};
        // The reader of a determination only as the gate decided its road, and only that person: a
        // grant of the reader gate carries its value (a first reading's code1, a confirmation's code2).
        for (const char* code : {"code1", "code2"}) {
            Guard g = groupGuard({QString::fromLatin1(code)}, key);
            g.gate = QStringLiteral("reader");
            const QString v = QStringLiteral("COALESCE(%ROW%.") + QString::fromLatin1(code) + QStringLiteral(", 0)");
            g.rowCondition = v + QStringLiteral(" <> 0 AND ") + v + QStringLiteral(" <> -9999");
            c.addGuard(QStringLiteral("Patbgr_a"), g);
        }
        Guard group = groupGuard({QStringLiteral("BGR"), QStringLiteral("rh"), QStringLiteral("kell")}, key);
        group.onInsert = false;
        c.addGuard(QStringLiteral("Patbgr_a"), group);
        Guard current = groupGuard({QStringLiteral("aktiv"), QStringLiteral("BGR"), QStringLiteral("rh"), QStringLiteral("kell"),
                                    QStringLiteral("code1"), QStringLiteral("code2")},
                                   key);
        current.kind = Guard::Kind::Values;
        current.values = {QStringLiteral("-1")};
        current.onInsert = false;
        // Removed, a current reading would leave as a withdrawal does, without its consequences.
        current.onDelete = true;
        c.addGuard(QStringLiteral("Patbgr_a"), current);
        // A determination leaves current only by the gate's withdrawal.
        Guard withdrawn;
        withdrawn.gate = QStringLiteral("withdraw");
        withdrawn.columns = {QStringLiteral("aktiv")};
        withdrawn.kind = Guard::Kind::NotValues;
        withdrawn.values = {QStringLiteral("-1")};
        withdrawn.key = key;
        withdrawn.onInsert = false;
        withdrawn.rowCondition = QStringLiteral("COALESCE(OLD.aktiv, 0) = -1");
        c.addGuard(QStringLiteral("Patbgr_a"), withdrawn);
        // The Rh-formula mark (AB0D3 'RH') is written with its row, never changed after: a group row
        // made one, or one made a group row, would be read by the other road.
        Guard rhRow = groupGuard({QStringLiteral("AB0D3")}, key);
        rhRow.gate = QStringLiteral("rhrow");
        rhRow.onInsert = false;
        c.addGuard(QStringLiteral("Patbgr_a"), rhRow);
        addPrintedMark(c, "Patbgr_a", QStringLiteral("Druck"), key);
        c.addGuard(QStringLiteral("Patbgr_a"), validatedMark(QStringLiteral("code3"), key));
        // And only for the rows that step names: a row another workstation filed for the admission
        // meanwhile was never read by it.
        c.addGuard(QStringLiteral("Patbgr_a"), rowValidatedMark(QStringLiteral("code3"), QStringLiteral("Intpatbgr")));
    }

    // Blood-group order queue and work lists (bgr_arbeitsplatzliste also in the DiaMed work-list file).
    table(c, "patein",
          "intPE:T80 " PNR AUF "Name:T50 Vorname:T50 Gdat:T10 Gebdat:T10 Bgr:T20 Geschlecht:T10 svnr:T20 MAC:T20 "
          "LIC:T20 lfdnr:S AKUT:S " STAMP "aktiv:S",
          {idx("patein_pnr", {"pnr", "AUFNAHME"}), queueNumberKeyIndex()});
    // The queue's number is the one the store took.
    c.addGuard(QStringLiteral("patein"), personGuard("LIC", false));
    table(c, "bgr_az",
          PNR AUF "name:T50 vorname:T50 gdat:T10 gebdat:T10 ANFDAT:T10 druck:S werein:S INTBGR_AZ:T80 Anm1:T50 "
          "Anm2:T50 U1:T50 station:T20 konto:T20 lfdnr:S tagesnumme:T20 aktiv:S",
          {idx("bgr_az_druck", {"druck"}), idx("bgr_az_anfdat", {"ANFDAT"})});
    // A request is off the work list only once a list naming it printed.
    addPrintedMark(c, "bgr_az", QStringLiteral("druck"), {QStringLiteral("INTBGR_AZ")});
    // A reading waits in the analysis list (intdruck 0) until its work list's release, or the
    // acute reading's confirmation under the group gate, takes it off; put back, it waits freely.
    {
        Guard analysis = pendingLeft(QStringLiteral("intdruck"), {QStringLiteral("pnr"), QStringLiteral("Aufnahme")});
        analysis.alsoGates = {QStringLiteral("analysis")};
        c.addGuard(QStringLiteral("Patbgr_a"), analysis);
    }
    // A reserved or ready unit waits for the crossmatch work sheet (druck 0) until the sheet that
    // names it printed, its receipt (the label gate) or the issue gate's decided transition takes it
    // off; freed, or put back, it leaves or joins the sheet freely.
    {
        Guard sheet = pendingLeft(QStringLiteral("druck"), {QStringLiteral("KNR"), QStringLiteral("bart")});
        sheet.rowCondition = QStringLiteral("OLD.druck = 0 AND OLD.stat IN ('RES', 'BER') AND TRIM(COALESCE(%ROW%.stat, '')) IN ('RES', 'BER')");
        sheet.alsoGates = {QStringLiteral("label"), unitroad::kReady, unitroad::kAssignment, unitroad::kVerdict, unitroad::kReturn,
                           unitroad::kAutologous, unitroad::kReservation, unitroad::kSwitch};
        c.addGuard(QStringLiteral("blutban1"), sheet);
    }
    table(c, "bgr_arbeitsplatzliste",
          PNR AUF "name:T50 vorname:T50 gdat:T10 gebdat:T10 ANFDAT:T10 werein:S INTBGR_AZ:T80 lfdnr:T20 "
          "tagesnumme:T20 anm2:T50 aktiv:S station:T20");

    // Admission side rows.
    table(c, "AnaErg",
          "INTANA:T80 " PNR AUF "Probenr:T10 ananr:T10 anashort:T20 anaunit:T20 muss:S Wannauftra:T18 aktiv:S "
          "ergebnis:T50 werein:T10",
          {idx("anaerg_pnr", {"pnr"})});
    table(c, "anf_pers", "INTPD:T60 " PNR AUF "anf_pers:T50 aktiv:S");
    table(c, "abn_pers", "INTPD:T60 " PNR AUF "abn_pers:T50 aktiv:S");
    table(c, "Diagnose", "INTPD:T60 " PNR AUF "Diagnose:T255", {idx("diagnose_pnr", {"pnr"})});
    table(c, "Dat_An", "Intpd:T80 Pnr:T20 " AUF "Anm1:M aktiv:S", {idx("dat_an_pnr", {"Pnr"})});
    table(c, "IntAnm", "Intpd:T80 Pnr:T20 " AUF "Anm:M aktiv:S", {idx("intanm_pnr", {"Pnr"})});

    // Print-job table.
    table(c, "befuakan",
          "Intbakan:T80 " AUF "Art:T100 Inhalt:M ANM:M Datum:T10 JOBNR:T30 COMPNAME:T50 PRINTDATE:T10 aktiv:S");

    // Serology test requests; the result columns belong to the test workstations (gefunden and
    // befund of ak_befun are read by the antibody summary).
    // `code` stays empty until the finding is entered (an open request); `codevi` is the code of
    // the result's validation (-10: validated through the archive interface). `VersandDatum` is the
    // dispatch date as typed into the work list, `manz` the number of test media, `extbefund` 1 for
    // a finding made outside.
    table(c, "ak_befun",
          "intak:T60 Pnr:T20 " AUF "verdacht:S aktiv:S gefunden:S befund:T255 code:L wannein:T18 codevi:S wannVI:T18 "
          "manz:S extbefund:S VersandDatum:T50",
          {idx("ak_befun_pnr", {"Pnr", "Aufnahme", "aktiv"})});
    c.addGuard(QStringLiteral("ak_befun"), validatedMark(QStringLiteral("codevi"), {QStringLiteral("Pnr"), QStringLiteral("Aufnahme")}));
    c.addGuard(QStringLiteral("ak_befun"), rowValidatedMark(QStringLiteral("codevi"), QStringLiteral("intak")));
    // A remark takes what the screen's box allows (ANM1_MAX_LEN) and the sentence the commit appends.
    table(c, "Ak_anm", "INTpd:T60 " PNR AUF "Anm:M aktiv:S", {idx("ak_anm_pnr", {"pnr"})});
    table(c, "AK_SCREE", "INTAks:T60 " PNR AUF "erg:T50 " STAMP "aktiv:S codevi:L wannVI:T18",
          {idx("ak_scree_pnr", {"pnr", "Aufnahme"}), openScreeningIndex(), trimmedResultIndex()});
    c.addGuard(QStringLiteral("AK_SCREE"), validatedMark(QStringLiteral("codevi"), {QStringLiteral("pnr"), QStringLiteral("Aufnahme")}));
    c.addGuard(QStringLiteral("AK_SCREE"), rowValidatedMark(QStringLiteral("codevi"), QStringLiteral("INTAks")));
    // erg holds the IgG-subclass and D-variant lists of the Coombs screen (up to about 110 characters).
    // The tables a patient's findings and the weak-D search read are found by patient; those with a
    // work-list view keep their open requests apart, and their trimmed result, whose statistics tell
    // the server's planner how few are open.
    for (const char* t : {"dCoombs", "MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST", "Coombs"}) {
        std::vector<Index> indexes;
        if (qstrcmp(t, "dCoombs") == 0 || qstrcmp(t, "MCoombs") == 0 || qstrcmp(t, "Coombs") == 0 ||
            qstrcmp(t, "DU_SUCH") == 0)
            indexes.push_back(Index{QString::fromLatin1(t).toLower() + QStringLiteral("_pnr"), {QStringLiteral("pnr")}, false});
        if (qstrcmp(t, "dCoombs") != 0) {
            indexes.push_back(openCoombsRequestIndex(QString::fromLatin1(t)));
            indexes.push_back(trimmedResultIndex(QString::fromLatin1(t)));
        }
        table(c, t, "INTDC:T60 " PNR AUF "aktiv:S erg:T255 Wannein:T18 Werein:S rhform:T20 codeVI:S wannVI:T18", std::move(indexes));
        c.addGuard(QString::fromLatin1(t), validatedMark(QStringLiteral("codeVI"), {QStringLiteral("pnr"), QStringLiteral("Aufnahme")}));
        c.addGuard(QString::fromLatin1(t), rowValidatedMark(QStringLiteral("codeVI"), QStringLiteral("INTDC")));
    }
    // The haemostasis results: values and grades as typed (the grade is one of "N", "+", "-"), the
    // analysis date cut to ten characters; remarks and the free interpretation have no bound.
    table(c, "THR_BEFUN",
          "INTTHR:T60 " PNR AUF "aktiv:S s_TCA:T50 d_ADP:T50 b_ADP:T10 d_Kollagen:T50 b_Kollagen:T10 d_Epinephrin:T50 "
          "b_Epinephrin:T10 d_Ristocetin12:T50 b_Ristocetin12:T10 d_Ristocetin06:T50 b_Ristocetin06:T10 "
          "d_Ristocetin_Co_F:T50 b_Ristocetin_Co_F:T10 ANALYSEDATUM:T10 s_ANMERKUNG:M s_Hipa_Test:T10 werein:S "
          "wannein:T18",
          {idx("thr_befun_pnr", {"pnr"})});
    table(c, "HEPA_BEFUN", "INTHEPA:T60 " PNR AUF "aktiv:S s_ANMERKUNG:M s_ERGEBNIS:T50 s_BEFUND:M werein:S wannein:T18");

    // DiaMed gel-card results.
    table(c, "DiaErg",
          "pnr:T20 aufnahme:T10 name:T50 vorname:T50 geschlecht:T10 gebdat:T10 e1:T20 e2:T20 e3:T20 e4:T20 e5:T20 "
          "e6:T20 ergebnis:T50 test:T20 bezeichnun:T50 kartennr:T30 knnr1:T20 wannerg:T30 wererg:T30 wannerg2:T30 "
          "transmit:S aktiv:S intdia:T80",
          {idx("diaerg_kartennr", {"kartennr", "aktiv"})});

    // Autologous donations. The incident text of eigzw is `descr` (read back so by the donation screen).
    table(c, "eigblut", "INTPD:T80 " PNR AUF "knr:T30 bart:T10 " STAMP "aktiv:S", {idx("eigblut_pnr", {"pnr"})});
    {
        // A current donation naming a bag lets that bag go to its donor without a crossmatch: it
        // names a bag, is made current, or moves to another bag or donor only as the issue gate
        // bound the bag to her (at its receipt or her admission), or recorded it drawn from her at
        // its collection. Retired or removed, her bag needs a crossmatch again: free. A row naming
        // no bag (her open donation) frees nothing, and its admission is read by no gate.
        Guard donation;
        donation.columns = {QStringLiteral("knr")};
        donation.kind = Guard::Kind::Change;
        donation.key = {QStringLiteral("knr"), QStringLiteral("bart")};
        donation.owner = {QStringLiteral("pnr")};
        c.addGuard(QStringLiteral("eigblut"), onRoads(currentOnly(donation, QStringLiteral("aktiv")), {unitroad::kAutologous, unitroad::kDonation}));
    }
    table(c, "eigspend",
          "intpd:T32 " PNR "aufnahme:T10 knr:T30 abnahmed:T10 menge:S zeit:T10 geschwind:S zwfall:S abperson:T50 "
          "mengeery:S mengeplasma:S aktiv:S",
          {idx("eigspend_pnr", {"pnr"})});
    table(c, "eigzw", "intpd:T60 " PNR "aufnahme:T10 descr:T255 aktiv:S", {idx("eigzw_pnr", {"pnr"})});

    // Unit assignment and antigen typing (same columns); an assignment also names the product of
    // the request it serves (anfbart).
#define ASSIGNMENT_COLUMNS                                                                                                 \
    "INTKZU:T90 " PNR AUF "bart:T10 bgr:T20 konsbgr:T20 knr:T30 stat:T10 name:T50 vorname:T50 abldat:T10 "              \
    "geschlecht:T10 gebdat:T10 new:S new_ora10:S aktiv:S"
    table(c, "konszu", ASSIGNMENT_COLUMNS " anfbart:T10", {idx("konszu_knr", {"knr", "bart"})});
    table(c, "ak4kons", ASSIGNMENT_COLUMNS, {idx("ak4kons_knr", {"knr", "bart"})});
#undef ASSIGNMENT_COLUMNS
    for (const Guard& g : unitStateGuards(QStringLiteral("stat"), QStringLiteral("knr"), QStringLiteral("bart"), QStringLiteral("pnr"),
                                          QStringLiteral("Aufnahme")))
        c.addGuard(QStringLiteral("konszu"), currentOnly(g, QStringLiteral("aktiv")));
    c.addGuard(QStringLiteral("konszu"), copiedGroupGuard("bgr"));

    // Crossmatch results, remarks and findings.
    table(c, "kr_anal",
          "INTKRANAL:T90 " PNR AUF "knr:T30 bart:T10 KR_OK:T10 Anadatum:T10 Anadat:T10 " STAMP "aktiv:S",
          {idx("kr_anal_knr", {"knr", "bart"}), verdictKeyIndex()});
    // A crossmatch counts for her, and such a verdict goes, only under the issue gate's grant.
    {
        // Filed by the verdict road alone (moved with its unit by the switch).
        Guard verdict = onRoads(unitStatusGuard(QStringLiteral("KR_OK"), QStringLiteral("knr"), QStringLiteral("bart"), QStringLiteral("pnr"),
                                                QStringLiteral("Aufnahme")),
                                verdictRoads());
        verdict.values = {QStringLiteral("JA"), QStringLiteral("O_KT"), QStringLiteral("OB")};
        // Its stamp, by which the gate finds her newest, and its day, from which it holds, as the
        // road filed them.
        verdict.columns << QStringLiteral("Wannein") << QStringLiteral("Anadatum");
        verdict.onDelete = true;
        c.addGuard(QStringLiteral("kr_anal"), verdict);
        // A release without crossmatch holds on its own day only: that day moves only by the gate.
        Guard releaseDay = verdict;
        releaseDay.columns = {QStringLiteral("Anadatum")};
        releaseDay.kind = Guard::Kind::Change;
        releaseDay.values.clear();
        releaseDay.onInsert = false;
        releaseDay.onDelete = false;
        releaseDay.rowCondition = QStringLiteral("TRIM(COALESCE(%ROW%.KR_OK, '')) = 'O_KT'");
        c.addGuard(QStringLiteral("kr_anal"), releaseDay);
    }
    {
        // The gate takes her newest current verdict: a compatible one made current again or stamped
        // newer, and a current word that lets nothing go ("NEIN", or one the gate reads as none of
        // the compatible, as "nein") retired, removed or stamped older, would let the unit go.
        // Such a word inserted, and a compatible verdict retired, can only refuse.
        Guard verdict = currentOnly(onRoads(unitStatusGuard(QStringLiteral("KR_OK"), QStringLiteral("knr"), QStringLiteral("bart"),
                                                            QStringLiteral("pnr"), QStringLiteral("Aufnahme")),
                                            verdictRoads()),
                                    QStringLiteral("aktiv"));
        verdict.values = {QStringLiteral("JA"), QStringLiteral("O_KT"), QStringLiteral("OB")};
        verdict.columns << QStringLiteral("Wannein") << QStringLiteral("Anadatum");
        verdict.conditionColumns << QStringLiteral("Wannein") << QStringLiteral("Anadatum");
        c.addGuard(QStringLiteral("kr_anal"), verdict);
        Guard refusal = onRoads(unitStatusGuard(QStringLiteral("KR_OK"), QStringLiteral("knr"), QStringLiteral("bart"), QStringLiteral("pnr"),
                                                QStringLiteral("Aufnahme")),
                                verdictRoads());
        refusal.kind = Guard::Kind::NotValues;
        refusal.values = {QStringLiteral("JA"), QStringLiteral("O_KT"), QStringLiteral("OB")};
        refusal.conditionColumns = {QStringLiteral("aktiv"), QStringLiteral("Wannein"), QStringLiteral("Anadatum")};
        refusal.rowCondition = QStringLiteral("COALESCE(OLD.aktiv, -1) = -1");
        refusal.onInsert = false;
        refusal.onDelete = true;
        // A current "NEIN" emptied or made another word on its way out leaves it as a retiring does.
        refusal.onLeave = true;
        c.addGuard(QStringLiteral("kr_anal"), refusal);
    }
    table(c, "KT_BEF_A", "Intktbefa:T90 " PNR AUF "knr:T30 bart:T10 anm:T255 aktiv:S", {idx("kt_bef_a_pnr", {"pnr"})});
    table(c, "ktstbef",
          "INTktstbef:T90 KNR:T20 BART:T10 PNR:T20 AUFNAHME:T10 Abldat:T10 Konsbgr:T20 Patbgr:T20 Name:T50 "
          "Vorname:T50 Gebdat:T10 Geschlecht:T10 BartBez:T50 Station:T20 Konto:T20 AK:T60 tagesnumm:T20 "
          "ZusText1:T160 ZusText2:T160 ZusText3:T160 ZusText4:T160 ZusText5:T160 ZusText6:T160 K_BEF:T20 K_ERG:S "
          "NACHTEST:S DRUCK:S",
          {idx("ktstbef_knr", {"KNR", "BART"}), idx("ktstbef_pnr", {"PNR"}), findingKeyIndex()});
    addPrintedMark(c, "ktstbef", QStringLiteral("DRUCK"), {QStringLiteral("INTktstbef")});
    {
        // The group her crossmatch was made against, to which the issue gate holds her verdict.
        // A finding goes in freely: the gate holds her to every finding of the unit, so one more
        // can only refuse. Its group rewritten or emptied, the finding moved to another unit or
        // patient, or removed, lifts a refusal: only a verdict given anew (on the group she holds
        // now), the switch (the unit's rows as they stand) and the removal of an expired unit's
        // findings.
        Guard finding;
        finding.columns = {QStringLiteral("Patbgr")};
        finding.kind = Guard::Kind::Change;
        finding.key = {QStringLiteral("KNR"), QStringLiteral("BART")};
        finding.owner = {QStringLiteral("PNR"), QStringLiteral("AUFNAHME")};
        finding.onInsert = false;
        finding.onDelete = true;
        c.addGuard(QStringLiteral("ktstbef"), onRoads(finding, {unitroad::kVerdict, unitroad::kSwitch, unitroad::kExpiredFindings}));
    }
    table(c, "rohdata",
          "introhdata:T60 " PNR "aufnahme:T10 bereich:T10 bestimmung:T50 Gruppe:T20 Art:T20 Ergebnis:T20 JJMM:T4 "
          "aktiv:S",
          {idx("rohdata_pnr", {"pnr", "aufnahme"})});
    table(c, "krtest", "Intanz:T60 jjmm:T4 Station:T20 vertr:L unvertr:L OB:L BVERT:L aktiv:S");
    table(c, "kalarm",
          "intkala:T80 name:T101 gebdat:T10 patbgr:T20 patbart:T10 konsanz:S konsbart:T10 konsbgr:T20 station:T20 "
          "pnr:T20 compname:T50 bartbez:T50");

    // Print work tables; name to patbgr of k_az_tmp are filled by the work sheet print.
    table(c, "k_az_tmp",
          "INTKAZTMP:T61 " PNR "aufnahme:T10 knr:T30 bart:T10 standort:T20 bgr:T20 abldat:T10 abldatum:T10 "
          "compname:T50 aktiv:S name:T50 vorname:T50 gebdat:T10 station:T20 konto:T20 tagesnumm:T20 bezeichnun:T50 "
          "patbgr:T20 geschlecht:T10");
    table(c, "kon_temp",
          "intk_tmp:T61 knr:T30 stat:T10 bgr:T20 bart:T10 abldatum:T10 " PNR "aufnahme:T10 werein:S wannein:T18 "
          "aktiv:S compname:T50");

    // Issue list and sub-depot issues.
    table(c, "blutaust",
          "Intb1old:T48 Pnr:T20 " AUF "KNR:T30 Bart:T10 Bgr:T20 Name:T50 Vorname:T50 Geschlecht:T10 Gdat:T10 "
          "PatBgr:T20 opdatum:T20 CompName:T50 Abldatum:T10",
          {idx("blutaust_key", {"Intb1old"}), idx("blutaust_knr", {"KNR", "Bart"})});
    table(c, "kons_subdepot",
          "Intb1old:T48 Pnr:T20 " AUF "KNR:T30 Bart:T10 Bgr:T20 Name:T50 Vorname:T50 Geschlecht:T10 Gdat:T10 "
          "PatBgr:T20 opdatum:T20 CompName:T50 Abldatum:T10 kisnr:T20 subdepot:T10 werein:S wannein:T18 "
          "UEBERNOMMEN:T100 EXT_KURZ:T20 STAT:T10 Aktiv:S");

    // Unit movements, returns, transfusions. vonwo, ausdatum and ausdat of konsbew are set later by others.
    table(c, "konsbew",
          "INTKRANAL:T90 " PNR AUF "knr:T30 bart:T10 aladatum:T10 aladat:T10 was:T20 " STAMP "aktiv:S Status:T10 "
          "vonwo:T20 ausdatum:T10 ausdat:T10 UEBERNOMMEN:T100 NOTFALLAUSGABE:S",
          {idx("konsbew_pnr", {"pnr", "Aufnahme"}), idx("konsbew_knr", {"knr", "bart"})});
    // The movement the issue reads (made ready at the assignment), only under the issue gate's grant.
    {
        // The foreign crossmatch's mark only by the roads that decide it.
        Guard ready = onRoads(unitStatusGuard(QStringLiteral("Status"), QStringLiteral("knr"), QStringLiteral("bart"), QStringLiteral("pnr"),
                                              QStringLiteral("Aufnahme")),
                              {unitroad::kAssignment, unitroad::kReturn, unitroad::kSwitch});
        ready.values = {QStringLiteral("FK")};
        c.addGuard(QStringLiteral("konsbew"), ready);
        // An older one made current again, too; and a current movement's alarm, inserted or made
        // current, stands only as a road of the gate wrote it (a retired one can only refuse).
        c.addGuard(QStringLiteral("konsbew"), currentOnly(ready, QStringLiteral("aktiv")));
        Guard currentAlarm = onRoads(currentOnly(ready, QStringLiteral("aktiv")), alarmRoads());
        currentAlarm.columns = {QStringLiteral("aladat")};
        currentAlarm.kind = Guard::Kind::Change;
        currentAlarm.values.clear();
        c.addGuard(QStringLiteral("konsbew"), currentAlarm);
        // The crossmatch's validity the issue reads: a standing movement's alarm moves only by the unit
        // gate (a new reservation or return writes its own with the movement).
        Guard alarm = onRoads(ready, alarmRoads());
        alarm.columns = {QStringLiteral("aladat")};
        alarm.kind = Guard::Kind::Change;
        alarm.values.clear();
        alarm.onInsert = false;
        c.addGuard(QStringLiteral("konsbew"), alarm);
        // The issue a unit back at her ward is issued on again: a current movement's issue day and
        // issue booking stand only as a road of the gate wrote them (one that ends or retires
        // them can only refuse).
        Guard issued = onRoads(currentOnly(ready, QStringLiteral("aktiv")),
                               {unitroad::kIssue, unitroad::kCorrection, unitroad::kReIssue, unitroad::kSwitch});
        issued.columns = {QStringLiteral("ausdat"), QStringLiteral("vonwo")};
        issued.kind = Guard::Kind::Change;
        issued.values.clear();
        issued.rowCondition += QStringLiteral(" AND (TRIM(COALESCE(%ROW%.ausdat, '')) <> '' OR %ROW%.vonwo LIKE 'AUSGABE%')");
        c.addGuard(QStringLiteral("konsbew"), issued);
    }
    table(c, "retour",
          "intkranal:T90 knr:T30 bart:T10 aufnahme:T10 " PNR "werein:S wannein:T18 retdatum:T10 retdat:T10 aktiv:S");
    table(c, "verabr_k",
          "intkranal:T90 knr:T30 bart:T10 aufnahme:T10 " PNR "veraDatum:T10 veraDat:T10 veratime:T10 veraend:T10 "
          "indikation:T255 arzt:T50 komplika:S st_verni:S abldatum:T10 abldat:T10 werein:S abkuerzung:T20 "
          "NotfallVerab:S BSTPAT:T2 BSTKONS:T2 BSTCHB:T50 MENGE_VERNICHTET:T3 BEGRUENDUNG_VERNICHTET:T250 "
          "TRANSPORT:T50 aktiv:S wannein:T18",
          {idx("verabr_k_pnr", {"pnr", "aufnahme"}), idx("verabr_k_knr", {"knr", "bart"})});
    // A transfusion recorded without its complication only under the issue gate's grant of that
    // unit for her: a unit she may not get, or one given after an incompatible follow-up, is granted
    // none, so it stands on record with the complication or not at all. A destroyed bag's record
    // (st_verni -1, at the ward or on its return) tells of no transfusion.
    {
        Guard noComplication = onRoads(unitStatusGuard(QStringLiteral("komplika"), QStringLiteral("knr"), QStringLiteral("bart"),
                                                       QStringLiteral("pnr"), QStringLiteral("aufnahme")),
                                       {unitroad::kRecording});
        noComplication.kind = Guard::Kind::Change;
        noComplication.values.clear();
        // The current record only: the status correction retires one (bart '---') freely.
        noComplication.rowCondition = QStringLiteral("COALESCE(%ROW%.komplika, -1) <> -1 AND COALESCE(%ROW%.st_verni, 0) <> -1 "
                                                     "AND COALESCE(%ROW%.aktiv, -1) = -1");
        noComplication.conditionColumns = {QStringLiteral("st_verni"), QStringLiteral("aktiv")};
        // Nor does a current record go (the gate reads what she was given).
        noComplication.onDelete = true;
        c.addGuard(QStringLiteral("verabr_k"), noComplication);
    }
    table(c, "verabanm", "intkranal:T90 knr:T30 bart:T10 aufnahme:T10 " PNR "anm:T255");
    for (const char* t : {"VERAB", "VERNI"})
        table(c, t, "intanz:T80 jjmm:T4 station:T20 bgr:T3 bart:T12 anzahl:L aktiv:S");

    // Unit history (the stock's columns) and remarks; a remark is as long as the remark boxes allow
    // (ANM1_MAX_LEN).
    c.add(unitHistoryTable());
    // The unit history report: the writer's columns, then those the report's completion fills.
    table(c, "kons_gesamt_info",
          "int_gesamtinfo:T90 knr:T30 bart:T10 " PNR "aufnahme:T10 bgr:T20 rh:T10 kell:T10 stat:T10 abldat:T10 "
          "abldatum:T10 kr_anal_pnr:T20 kr_anal_aufnahme:T10 kr_anal_kr_ok:T20 kr_anal_anadat:T10 "
          "kr_anal_anadatum:T10 blutaust_opdatum:T20 name:T50 vorname:T50 patbgr:T20 geschlecht:T10 gebdat:T10 "
          "dvnr1:T20 svnr:T20 station:T20 abtname:T60 konto:T20",
          {idx("kons_gesamt_info_key", {"int_gesamtinfo"}), idx("kons_gesamt_info_knr", {"knr", "bart"})});
    table(c, "kons_anmerkung", "intb1Old:T60 anmerkung:M werein:S wannein:T18 aktiv:S",
          {idx("kons_anmerkung_key", {"intb1Old"})});

    // Delivery receipt: each workstation's import replaces its own lines (compname) only.
    table(c, "konsein",
          "INTKnsein:T90 knr:T30 bgr:T20 abldat:T10 abldatum:T10 prod2:T20 lsnr:T20 lsfilenr:T50 prod1:T20 bart:T10 "
          "bezeichnun:T50 posnr:T3 prod6:T20 wannein:T10 aktiv:S BNR:T20 compname:T50");
    {
        // The receipt stores a unit as its delivery line says: a line's number, group, expiry and
        // product only as the import read them from the delivery file.
        Guard line;
        line.gate = QStringLiteral("label");
        line.columns = {QStringLiteral("knr"), QStringLiteral("bgr"), QStringLiteral("abldat"), QStringLiteral("abldatum"), QStringLiteral("bart")};
        line.kind = Guard::Kind::Change;
        line.key = {QStringLiteral("knr"), QStringLiteral("bart")};
        c.addGuard(QStringLiteral("konsein"), line);
    }
    table(c, "LIEFER_EINGANG",
          "LIEFERSCHEIN_NR:T20 TRANSPORT_NR:T20 WANNEIN:T18 INSTNR:T10 TT_FILE:T80 ANMERKUNG:T80 WEREIN:S AKTIV:S");

    // Supplier orders and EDI files.
    table(c, "BestErf",
          "Intberf:T60 bgr:T20 bart:T10 rh_form:T20 kell:T10 bartcode:T20 sollterm:T10 menge:S dringl:T6 aktiv:S");
    table(c, "BestInst", "InstNr:T10 bart:T10");
    table(c, "b_header", "bnr:L instnr:T10 status:T10 Werein:S Wannein:T10 gesendet:S aktiv:S");
    // An order is sent only by the release of the letter or file that carries it.
    c.addGuard(QStringLiteral("b_header"), releaseMark(QStringLiteral("gesendet"), {QStringLiteral("bnr")}, Guard::Kind::NotValues, {QStringLiteral("0")}));
    table(c, "b_pos",
          "INTBPOS:T40 bnr:L posnr:L bgr:T20 blutart:T10 bartcode:T20 rhform:T20 kell:T10 anz:L erhalten:L "
          "dringl:T6 status:T10 aktiv:S",
          {idx("b_pos_bnr", {"bnr"})});
    table(c, "konsbest", "intkbest:T80 bgrukell:T20 bartcode:T20 bart:T10 bestand:L");
    table(c, "edidatei", "INTedi:T40 nr:L art:T10 datei:T20 wannein:T18 gesendet:S quit:S wanngesend:T16");
    // A file is closed for appending (2) or shipped (1, -1) only by the release that places or copies it.
    c.addGuard(QStringLiteral("edidatei"), releaseMark(QStringLiteral("gesendet"), {QStringLiteral("datei")}, Guard::Kind::NotValues, {QStringLiteral("0")}));

    // Reagent batches.
    table(c, "produkt",
          "INTprod:T40 Hersteller:T50 produkt:T50 chb:T50 hdatum:T10 adatum:T10 menge:T20 pgruppe:T20 "
          "print4dayly:T2 WANNEIN:T18 WEREIN:S LFDNR:L abgel:S Verbraucht:S aktiv:S startflag:T2 SDATUM:T10 "
          "wannstart:T18 werstart:S vdatum:T10 wverbr:T18 weverbr:S ALTESVDATUM:T10 WAVERLAENGRT:T18 WVERLAENGERT:S");
    // The analysis groups a site keeps for its reagent lots.
    table(c, "REAGENZGRUPPEN", "REAGENZGRUPPE:T20 pos:S");

    // Findings outbox.
    table(c, "pat_befund",
          "INTPABEFUND:T90 " PNR AUF "kisnr:T20 licnr:T20 bart:T10 patbgr:T60 konsbgr:T20 knr:T30 status:T10 "
          "titel:T50 prename:T50 name:T50 vorname:T50 abldat:T10 geschlecht:T10 gebdat:T10 befund:T255 "
          "befunddatum:T10 eindatum:T10 klasse:T10 station:T20 konto:T6 auftragnr:T20 lfdauftragnr:T20 "
          "versandstatus:S wannein:T18 aktiv:S");
    // A finding is marked sent only by the run whose peer confirmed it.
    c.addGuard(QStringLiteral("pat_befund"),
               releaseMark(QStringLiteral("versandstatus"), {QStringLiteral("INTPABEFUND")}, Guard::Kind::NotValues, {QStringLiteral("0")}));
}

}  // namespace hemora::schema
