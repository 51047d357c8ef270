// The unit accompanying note ("Konservenbegleitschein") and its SAP provision record.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/mod_hemorauh.h"
#include "data/HeldPatientRow.h"
#include "data/LookupServices.h"
#include "data/Module5_Frame.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/SAPKonsbe.h"
#include "data/UnitGate.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

namespace unitnote {

using namespace unitdoc;

void trace(const char* what) { unitdoc::trace(QStringLiteral("HMLOCREP_1 - KONSBEGLEITSCHEIN_BAR - ") + QString::fromUtf8(what)); }
// The temporary UTF-8 buffer lives until the whole expression ends, so the pointer handed to trace
// stays valid for the call.
void traceData(int n) { trace(QStringLiteral("DATEN AM REPORT %1").arg(n).toUtf8().constData()); }

// Reads only the last character of the group, so bgr must not be empty; the callers below ask only
// for groups of ten characters or more. Any ending but a sign gives a single blank, not an empty
// text.
QString kellText(const QString& bgr)
{
    const QChar last = bgr.at(bgr.size() - 1);
    const bool kurz = setting("KELL_KURZ") == 1;
    if (last == QLatin1Char('-')) return kurz ? QStringLiteral("K-") : QStringLiteral("KELL negativ");
    if (last == QLatin1Char('+')) return kurz ? QStringLiteral("K+") : QStringLiteral("KELL positiv");
    return QStringLiteral(" ");
}

// A stored date "yyyy.mm.ddhh:mm:ss" as "dd.mm.yyyy hh:mm".
QString requestDate(const QString& stored)
{
    // The date and the time stand without a separator, so the hour begins at index 10:
    // "2024.03.0514:30:00" becomes "05.03.2024 14:30", the seconds dropped.
    const QString v = hemora::vb::trim(stored);
    return v.mid(8, 2) + QLatin1Char('.') + v.mid(5, 2) + QLatin1Char('.') + v.left(4) + QLatin1Char(' ') + v.mid(10, 5);
}

// Sets the one-shot SAP switch back on whichever way the note ends.
struct SapSwitchReset {
    ~SapSwitchReset() { hemora::gSapBookOnUnitSlip = -1; }
};

}  // namespace unitnote

// Works in numbered steps: the first ones read request, unit, patient, product, ward and result
// into locals, then the template is chosen and opened, steps 11 to 15 collect name and value
// pairs, step 16 fills and prints them, and step 17 writes the SAP record. A return inside a
// step's lambda leaves only that step, which is why the unit, patient and product flags are tested
// again outside it.
void konsbegleitschein_bar(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme,
                           const QString& ergebnis, short fk, Database& db1)
{
    using namespace unitdoc;
    // Declared before p and thus destroyed after it, on the early returns too. Step 17 therefore
    // still sees the switch as the caller set it, and only the next note finds it at -1.
    const unitnote::SapSwitchReset reset;
    Proc p("[HMLOCREP_1] Sub konsbegleitschein_bar(KNR As String, bart As String, Pnr As String, aufnahme As String, "
           "ergebnis As String,fk As Integer, db1 As Database)",
           {{"KNR", KNR}, {"bart", bart}, {"Pnr", Pnr}, {"aufnahme", aufnahme}, {"ergebnis", ergebnis},
            {"fk", static_cast<int>(fk)}, {"db1", hemora::objParam}});
    using unitnote::trace;
    using unitnote::traceData;
    using hemora::vb::trim;
    // Governs more than the remarks: with it on, the stored result is read even if the caller
    // passed one, and the day number, Bergebnis and Buser are added to the note.
    const bool anm = setting("ANM_AUF_KONS_BEGL") == 1;
    trace("START");

    QString anforderungsDatum, diagnose;
    // Both texts stay empty when their setting is off or no row is found, and step 13 then leaves
    // their formulas out.
    p(2, [&] {
        if (setting("ANFORDERUNGSDATUM_ON_KP_BEGLEITSCHEIN") == 1) {
            Recordset rs = db1.query(QStringLiteral("SELECT wannein FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                     {Pnr, aufnahme});
            if (!rs.isEOF() && !rs.isNull(QStringLiteral("wannein")))
                anforderungsDatum = unitnote::requestDate(rs.text(QStringLiteral("wannein")));
        }
        if (setting("DIAGNOSE_ON_KP_BEGLEITSCHEIN") == 1) {
            Recordset rs = db1.query(QStringLiteral("SELECT diagnose FROM diagnose WHERE pnr = ? AND aufnahme = ?"), {Pnr, aufnahme});
            if (!rs.isEOF()) diagnose = trimmed(rs, "diagnose");
        }
    });
    // The unit, the patient and the product: without one of them there is no note.
    bool unit = false, patient = false, product = false;
    QString unitBgr, ablDat;
    p(3, [&] {
        Recordset rs = db1.query(QStringLiteral("SELECT bgr, abldatum FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"),
                                 {trim(KNR), trim(bart)});
        unit = !rs.isEOF();
        if (unit) {
            unitBgr = trimmed(rs, "bgr");
            ablDat = Module8::ChangeDat2DDMMYYYY(trimmed(rs, "abldatum"));
        }
    });
    // An "AUTOLOG" note goes on without a blutban1 row; the unit's group and expiry are then
    // empty, so BBgr is blank and no BKell is added.
    if (!unit && ergebnis != QLatin1String("AUTOLOG")) return;
    QString patName, patVorname, patGebDat, patGeschl, patBgr;
    p(4, [&] {
        // A patient row already held spares the query; a null pointer means none is held for this
        // number and patstamm is read.
        const Recordset* held = hemora::heldPatientRow(Pnr);
        const Recordset rs =
            held ? *held
                 : db1.query(QStringLiteral("SELECT name, vorname, gdat, geschlecht, bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"),
                             {Pnr});
        patient = !rs.isEOF();
        if (patient) {
            patName = trimmed(rs, "name");
            patVorname = trimmed(rs, "vorname");
            patGebDat = trimmed(rs, "gdat");
            patGeschl = trimmed(rs, "geschlecht");
            patBgr = trimmed(rs, "bgr");
        }
    });
    if (!patient) return;
    QString productTemplate, productText, productType;
    bool hasProductTemplate = false;
    int krTest = 0, eigenblut = 0;
    p(5, [&] {
        Recordset rs = db1.query(QStringLiteral("SELECT konsben, bezeichnun, kr_test, eigenblut, barttyp FROM blutart "
                                                "WHERE blutart = ? AND aktiv = -1"),
                                 {trim(bart)});
        product = !rs.isEOF();
        if (!product) return;
        // Null and empty differ here: a konsben that is empty but not null still counts as the
        // product's own template when the form is chosen.
        hasProductTemplate = !rs.isNull(QStringLiteral("konsben"));
        productTemplate = trimmed(rs, "konsben");
        productText = must(rs, "bezeichnun");
        krTest = must(rs, "kr_test").toInt();
        eigenblut = must(rs, "eigenblut").toInt();
        productType = text(rs, "barttyp");
        // The suffix stays in productText, so it shows up in BartBez and also in the product text
        // handed to the SAP record.
        if (fk == 1 && setting("KONSBEGL_FK_SHOW") == 1) productText += QStringLiteral(" Fremdgekreuzt");
    });
    if (!product) return;
    // Both values count: kr_test 0 with eigenblut 0 or -1 is a product without crossmatch, while
    // kr_test 0 with eigenblut 1 is still handled as one that needs a result.
    const bool withoutCrossmatch = krTest == 0 && (eigenblut == 0 || eigenblut == -1);
    QString station = QStringLiteral("----");
    p(6, [&] {
        Recordset rs = db1.query(QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                 {Pnr, aufnahme});
        // A missing row and a blank ward both keep the "----" set above.
        if (!rs.isEOF() && !trimmed(rs, "stat").isEmpty()) station = trimmed(rs, "stat");
    });
    // The day number stands on the note only beside its remarks.
    QString tagesnummer;
    if (anm) p(7, [&] { Module7::get_patdat_tagesnummer(Pnr, aufnahme, tagesnummer, db1); });
    // The crossmatch result as the caller has it, or the unit's latest stored one.
    QString result = ergebnis, kpDatum, buser;
    p(8, [&] {
        // Skipped only when the caller brought a result and the remarks are off. kpDatum then
        // stays empty, so KPDatum is left out of the note even with its setting on.
        if (!trim(ergebnis).isEmpty() && !anm) return;
        // Her word as the gate takes it: two verdicts of one second leave the most cautious.
        Recordset rs = db1.query(QStringLiteral("SELECT kr_ok, werein, anadat FROM kr_anal WHERE pnr = ? AND knr = ? AND bart = ? "
                                                "AND aufnahme = ? AND aktiv = -1 ORDER BY ") +
                                     QLatin1String(unitgate::kHerWordOrder),
                                 {Pnr, KNR, bart, aufnahme});
        int userCode = 0;
        // Without a stored row the caller's result stands and userCode remains 0.
        if (!rs.isEOF()) {
            result = must(rs, "kr_ok");
            // The replaced texts are no longer codes, but they still differ from "JA", so the
            // later tests treat them as not crossmatched.
            if (trim(result) == QLatin1String("O_KT")) result = QStringLiteral("OHNE KREUZTEST!");
            else if (trim(result) == QLatin1String("OB")) result = QStringLiteral("OHNE BEFUND!");
            userCode = must(rs, "werein").toInt();
            kpDatum = Module8::ChangeDat2DDMMYYYY(trim(must(rs, "anadat")));
        }
        Recordset u = db1.query(QStringLiteral("SELECT name FROM pcode WHERE code = ? AND aktiv = -1"), {userCode});
        // If no active pcode row carries the code, the surname of the current user is printed
        // instead.
        buser = u.isEOF() ? hemora::gUserSurname : must(u, "name");
    });
    // Logged before the template is opened, so the entry does not depend on whether the report is
    // printed later.
    p(9, [&] {
        Module5::frame::appendLog(hemora::gLogKonserven,
                                  QStringLiteral("KONSBGLSCHEIN ") + KNR + QLatin1Char(' ') + bart + QLatin1Char(' ') + unitBgr +
                                      QLatin1Char('\t') + hemora::clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss")));
    });
    trace("Bestimme Reportvorlage");
    QString form;
    // The first match wins: a unit with fk 1 takes FK_REPORT even when its product has a template
    // of its own, and a product template goes before both general ones.
    if (fk == 1)
        form = settingText("FK_REPORT");
    else if (hasProductTemplate)
        form = productTemplate;
    else if (withoutCrossmatch)
        form = settingText("KT_BEGL_REPORT_OHNE_KT");
    else if (trim(result) != QLatin1String("JA"))
        form = settingText("KT_BEGL_REPORT_KT");
    Opened note;
    trace("VOR OPENREPORT");
    p(10, [&] { note = openTemplate(form); });
    trace("NACH OPENREPORT");

    Pairs pairs;
    // Captures pairs by reference, so what steps 11 to 15 add gathers in one list, which reaches
    // the report only in step 16.
    const auto add = [&](const char* name, const QString& value) { pairs.emplace_back(QString::fromLatin1(name), value); };
    p(11, [&] {
        add("BPnr", Pnr);
        add("BAufnahme", aufnahme);
        add("PatName", patName);
        add("PatVorname", patVorname);
        add("PatGebDat", patGebDat);
        add("PatBgr", patBgr.size() >= 10 ? patBgr.left(patBgr.size() - 1) : patBgr);
        add("PatGeschl", patGeschl);
        add("PatStat", station);
        add("BKnr", trim(KNR));
        add("BBart", trim(bart));
        add("BKbrBar", QLatin1Char('*') + trim(KNR) + QLatin1Char('*'));
        add("BAblDat", ablDat);
        add("BartBez", productText);
        traceData(1);
        if (anm) add("BTagesnummer", tagesnummer);
        if (patBgr.size() >= 10) add("Kell", unitnote::kellText(patBgr));
        // Cuts the last character off only if it is a sign, since BKell then carries it. A
        // ten-character group ending in "-" is printed with nine, beside "K-" or "KELL negativ"; a
        // group of nine or fewer stays whole and gets no BKell.
        const bool unitSign = unitBgr.size() >= 10 && (unitBgr.endsWith(QLatin1Char('+')) || unitBgr.endsWith(QLatin1Char('-')));
        add("BBgr", unitSign ? unitBgr.left(unitBgr.size() - 1) : unitBgr);
        if (unitBgr.size() >= 10) add("BKell", unitnote::kellText(unitBgr));
        traceData(2);
        if (fk == 0) {
            // Tested before the result, so that a product needing no crossmatch does not get the
            // "AUSGABE OHNE KREUZTEST!!" line. An empty result does get it. With fk 1 the formula
            // is not set at all.
            if (withoutCrossmatch)
                add("Kreustest", QStringLiteral("ausgegeben für: "));
            else if (trim(result) != QLatin1String("JA"))
                add("Kreustest", QStringLiteral("AUSGABE OHNE KREUZTEST!!"));
            else
                add("Kreustest", QStringLiteral("Konserve ausgekreuzt für:"));
        }
    });
    p(12, [&] {
        if (!anm) return;
        traceData(3);
        add("Bergebnis", trim(result) == QLatin1String("JA") ? QStringLiteral("VERTRÄGLICH") : trim(result));
        traceData(4);
        QStringList remarks;
        // In the order they were written (their row keys).
        Recordset rs = db1.query(QStringLiteral("SELECT aufnahme, aktiv, anm FROM kt_bef_a WHERE pnr = ? AND knr = ? AND bart = ? "
                                                "ORDER BY intktbefa"),
                                 {Pnr, KNR, bart});
        for (; !rs.isEOF(); rs.MoveNext()) {
            // The query returns the unit's remarks for every admission, active or not; this line
            // keeps the active ones of this admission.
            if (text(rs, "aufnahme") != aufnahme || rs.field(QStringLiteral("aktiv")).toInt() != -1) continue;
            const QString remark = trim(must(rs, "anm"));
            if (remark.isEmpty()) continue;
            // Stands after the blank test, so blank remarks take no number and do not count
            // towards the four: rows "a", "" and "b" give BANM1 "a" and BANM2 "b".
            if (remarks.size() == 4) break;
            remarks << remark;
            pairs.emplace_back(QStringLiteral("BANM") + QString::number(remarks.size()), remark);
        }
        traceData(5);
        // Joins the same remarks, four at most, with blanks between them. Without remarks Banm_all
        // is still added, as an empty text.
        if (setting("ANM_KONBEGL_ALL") == 1) {
            QString all;
            for (const QString& r : remarks) all += r + QLatin1Char(' ');
            add("Banm_all", trim(all));
        }
        add("Buser", buser);
    });
    p(13, [&] {
        add("instname", hemora::gInstName);
        add("abteilung", hemora::gDeptName);
        traceData(6);
        if (setting("BEDSIDECHB") == 1) {
            traceData(7);
            add("BedsideCHB", mod_hemorauh::GetBSTCHB(db1));
            traceData(8);
        }
        traceData(9);
        if (setting("KP_DATUM_ON_KP_BEGLEITSCHEIN") == 1 && !trim(kpDatum).isEmpty()) add("KPDatum", kpDatum);
        if (setting("ANFORDERUNGSDATUM_ON_KP_BEGLEITSCHEIN") == 1 && !trim(anforderungsDatum).isEmpty())
            add("AnforderungsDatum", anforderungsDatum);
        if (setting("DIAGNOSE_ON_KP_BEGLEITSCHEIN") == 1 && !trim(diagnose).isEmpty()) add("Diagnose", diagnose);
        traceData(10);
    });
    p(14, [&] {
        if (setting("ANTIKOERPER_ON_KP_BEGLEITSCHEIN") != 1) return;
        QString antibodies;
        if (setting("BEFUND_LINDGAU") == 1) {
            traceData(11);
            QString first, second;
            hemora::service(hemora::lookupServices().AKStatus4Patient, "AKStatus4Patient")(Pnr, first, second, QString(), 0, db1);
            // The second text is used only when the first is blank.
            antibodies = trim(first).isEmpty() ? second : first;
        } else {
            traceData(12);
            short found = 0;
            Module6::get_ak_befund(antibodies, found, Pnr, 0, db1);
        }
        traceData(13);
        // Added even when no antibody text came back, so with the setting on the formula is set in
        // either case.
        add("BAntikoerper", antibodies);
    });
    p(15, [&] {
        traceData(14);
        add("CHKKT", QString::number(krTest));
        add("CHKFK", QString::number(fk));
        add("CHKEB", QString::number(eigenblut));
        add("CHKBARTTYP", hemora::vb::rtrim(productType));
        traceData(15);
        if (krTest == 0) {
            const QString zuweiser = mod_hemorauh::GetKonsZuweiser(Pnr, aufnahme, KNR, bart, db1);
            // "NOUSER" is the answer for nobody found; the formula is then left out instead of
            // printing that word.
            if (zuweiser != QLatin1String("NOUSER")) add("KONSZUWEISER", hemora::vb::rtrim(zuweiser));
        }
        traceData(16);
    });
    p.release(16, [&](const hemora::Released& r) {
        trace("VOR REPORT_OUT");
        // The formulas are filled even when gPrintUnitSlipReport keeps the note from being
        // printed. Without an opened report this step does neither.
        if (note.report) reports::fillFormulas(*note.report, pairs);
        if (hemora::gPrintUnitSlipReport == -1 && note.report) {
            reports::PrinterSet printer = reports::printerSet(2);
            report_out(r, form, 1, 1, printer.name, printer.port, printer.driver, 0, 0, note.report, note.app);
        }
        trace("NACH REPORT_OUT");
    });
    p(17, [&] {
        // Needs both the setting and the switch at -1; a caller that set the switch to another
        // value gets this one note without an SAP record.
        if (setting("SAP_KONS_MELDUNG") != 1 || hemora::gSapBookOnUnitSlip != -1) return;
        QString einrichtung, orderId, am;
        SAPKonsbe::CheckWrite2SAPKONSBE(Pnr, aufnahme, einrichtung, orderId, am, db1);
        // "NO" in either value means there is nothing to book against, and no record is written.
        if (einrichtung == QLatin1String("NO") || orderId == QLatin1String("NO")) return;
        // The rhesus sign is the third character of the group: "AB-" gives "NEGATIV", "0 +" gives
        // "POSITIV". Anything else, including an empty group, leaves rh empty.
        const QString sign = unitBgr.mid(2, 1);
        const QString rh = sign == QLatin1String("+") ? QStringLiteral("POSITIV")
                           : sign == QLatin1String("-") ? QStringLiteral("NEGATIV")
                                                        : QString();
        SAPKonsbe::Write2SAPKONSBE(Pnr, aufnahme, hemora::gUserCode.trimmed(), einrichtung, orderId, unitBgr, productText,
                                   trim(bart), am, KNR, rh, QString(), QStringLiteral("NEW"), db1);
    });
}

}  // namespace HMLOCREP_1
