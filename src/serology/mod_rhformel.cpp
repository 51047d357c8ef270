#include "serology/mod_rhformel.h"

#include "core/CurrentRow.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/IBgrAnalysisScreen.h"
#include "data/Module7_lookups.h"
#include "data/Module9_frame.h"

namespace mod_rhformel {

using namespace Module9::frame;
using hemora::objParam;
using hemora::Proc;

namespace {

// The weak-D text as stored: right-trimmed, at most the 50 characters of its columns.
QString weakDText(const QString& sDWLang)
{
    const QString t = hemora::vb::rtrim(sDWLang);
    if (t.size() > 50)
        throw hemora::HemoraError(3163, QStringLiteral("Der Text für schwach D ist länger als 50 Zeichen: ") + t);
    return txt(t);
}

void masterWeakD(const QString& sPNR, const QString& text, Database& db1)
{
    exec(db1, QStringLiteral("UPDATE patstamm SET DWLang = ? WHERE PNR = ? AND aktiv = -1"), {text, txt(sPNR)});
}

}  // namespace

QString GetNow() { return stamp(); }

void Write2RhFormelAnf(const QString& Pnr, const QString& AUFNAHME, const QString& sbgr, Database& db1)
{
    Proc p("[mod_rhformel] Public Sub Write2RhFormelAnf(Pnr As String, AUFNAHME As String, sbgr As String, "
           "db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"sbgr", sbgr}, {"db1", objParam}});
    QString rh(" "), kell(" ");
    p(1, [&] { Module7::get_rh_and_kell(sbgr, rh, kell); });
    p(2, [&] {
        Row(QStringLiteral("patbgr_a"))("Intpatbgr", Pnr.trimmed() + AUFNAHME.trimmed() + today() + timeOfDay())(
            "pnr", Pnr.trimmed())("Aufnahme", AUFNAHME.trimmed())("BGR", sbgr.left(3))("kell", kell)("code1", -9999)(
            "code2", -9999)("code3", -9999)("Wanncode1", QStringLiteral(" "))("Wanncode2", QStringLiteral(" "))(
            "Wanncode3", QStringLiteral(" "))("AB0D3", QStringLiteral("RH"))("Druck", 0)("aktiv", -1)
            .insert(db1);
    });
}

QStringList WriteErgRhFormel(const bloodgroup::Checked& checked, const QString& AUFNAHME, Database& db1)
{
    const QString& Pnr = checked.pnr();
    const QString& sbgr = checked.group();
    Proc p("[mod_rhformel] Public Sub WriteErgRhFormel(Pnr As String, AUFNAHME As String, sbgr As String, "
           "db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"sbgr", sbgr}, {"db1", objParam}});
    const QString t = GetNow();
    QString rh(" "), kell(" ");
    p(1, [&] { Module7::get_rh_and_kell(sbgr, rh, kell); });
    // The result row and the master stand or fall together.
    QStringList confirmed;
    p(2, [&] {
        atomically(db1, [&] {
            confirmed = bloodgroup::confirm(db1, checked,
                                {{QStringLiteral("rh"), rh}, {QStringLiteral("kell"), kell}, {QStringLiteral("wanncode1"), t},
                                 {QStringLiteral("wanncode2"), t}, {QStringLiteral("code1"), userCode()}},
                                QStringLiteral("AB0D3 = 'RH'"));
            bloodgroup::writeMaster(db1, checked, rh, kell, {{QStringLiteral("wannein"), t}, {QStringLiteral("werein"), userCode()}});
        });
    });
    return p.outcome() == Proc::Completed ? confirmed : QStringList();
}

RhFormelGroups GetRhFormelGroups(const QString& Pnr, const QString& AUFNAHME, Database& db1, bool locked)
{
    const auto group = [](const hemora::db::Recordset& rs) {
        QString g;
        for (const QVariantList& row : rs.rows())
            if (!row.value(0).isNull()) g = hemora::vb::trim(row.value(0).toString().left(3));
        return g;
    };
    // Locked, a row replaced meanwhile is read as it stands, never as none.
    const auto read = [&](const QString& table, const QString& sql, const hemora::db::Params& params) {
        return locked ? hemora::db::readCurrentForUpdate(db1, table, params, sql, params) : db1.query(sql, params);
    };
    RhFormelGroups g;
    g.master = group(read(QStringLiteral("patstamm"), QStringLiteral("SELECT BGR FROM patstamm WHERE PNR = ? AND aktiv = -1"), {txt(Pnr)}));
    g.request = group(read(QStringLiteral("patbgr_a"), QStringLiteral("SELECT BGR FROM patbgr_a WHERE PNR = ? AND AUFNAHME = ? AND AB0D3 = 'RH' AND aktiv = -1"),
                           {txt(Pnr), txt(AUFNAHME)}));
    return g;
}

RhFormelStore StoreErgRhFormel(const QString& Pnr, const QString& AUFNAHME, const QString& sbgr, Database& db1,
                               const std::optional<CASTMWork::Take>& run, const QString& shown)
{
    RhFormelStore out;
    atomically(db1, [&] {
        out.stored = false;
        out.refusal.clear();
        out.groups = GetRhFormelGroups(Pnr, AUFNAHME, db1, true);
        if (!out.groups.agree() || out.groups.master != hemora::vb::trim(sbgr.left(3))) return;
        // Also a D part against the stored sign ("dd" with "+", "D." with "-") is no formula of this patient.
        bloodgroup::Ask ask{Pnr, AUFNAHME, bloodgroup::Road::SingleEntry, sbgr};
        ask.single = bloodgroup::Single::RhFormula;
        ask.shown = shown;
        const bloodgroup::Verdict group = bloodgroup::checkAgainstStored(db1, ask);
        if (group) {
            out.refusal = *group;
            return;
        }
        if (run)
            if (auto refused = CASTMWork::takeOver(db1, *run)) {
                out.refusal = *refused;
                return;
            }
        out.filed = {WriteErgRhFormel(group.checked(), AUFNAHME, db1), group.checked().reading()};
        out.stored = true;
    });
    return out;
}

void WriteErgDWLang(const QString& sPNR, const QString& sAUFNAHME, const QString& sDWLang, Database& db1)
{
    Proc p("[mod_rhformel] Public Sub WriteErgDWLang(sPNR As String, sAUFNAHME As String, sDWLang As String, "
           "db1 As Database)",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"sDWLang", sDWLang}, {"db1", objParam}});
    p(1, [&] {
        const QString text = weakDText(sDWLang);
        atomically(db1, [&] {
            exec(db1, QStringLiteral("UPDATE patbgr_a SET DWLang = ? WHERE PNR = ? AND AUFNAHME = ? AND AB0D3 = 'RH' "
                                     "AND aktiv = -1"),
                 {text, txt(sPNR), txt(sAUFNAHME)});
            masterWeakD(sPNR, text, db1);
        });
    });
}

void WriteErgDWLang4BGR(const QString& sPNR, const QString& sAUFNAHME, const QString& sDWLang, Database& db1)
{
    Proc p("[mod_rhformel] Public Sub WriteErgDWLang4BGR(sPNR As String, sAUFNAHME As String, sDWLang As String, "
           "db1 As Database)",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"sDWLang", sDWLang}, {"db1", objParam}});
    p(1, [&] {
        const QString text = weakDText(sDWLang);
        atomically(db1, [&] {
            exec(db1, QStringLiteral("UPDATE patbgr_a SET DWLang = ? WHERE PNR = ? AND AUFNAHME = ? AND aktiv = -1"),
                 {text, txt(sPNR), txt(sAUFNAHME)});
            masterWeakD(sPNR, text, db1);
        });
    });
}

void WriteRhPosNeg(const QString& sPNR, const QString& sAUFNAHME, short iPosNeg, bool bFirst, Database& db1)
{
    Proc p("[mod_rhformel] Public Sub WriteRhPosNeg(sPNR As String, sAUFNAHME As String, iPosNeg As Integer, "
           "bFirst As Boolean, db1 As Database)",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"iPosNeg", int(iPosNeg)}, {"bFirst", bFirst}, {"db1", objParam}});
    p(1, [&] {
        atomically(db1, [&] {
            exec(db1,
                 bFirst ? QStringLiteral("UPDATE patbgr_a SET RHPosNeg = ? WHERE PNR = ? AND AUFNAHME = ? AND aktiv = -1")
                        : QStringLiteral("UPDATE patbgr_a SET RHPosNeg2 = ? WHERE PNR = ? AND AUFNAHME = ? AND aktiv = -1"),
                 {int(iPosNeg), txt(sPNR), txt(sAUFNAHME)});
            // The master takes the mark as the reading just stored gives it; without a standing
            // reading a mark she carries stays.
            if (iPosNeg != -1) bloodgroup::openRecipientMarkOfReading(db1, txt(sPNR), txt(sAUFNAHME), bFirst, int(iPosNeg));
            exec(db1, QStringLiteral("UPDATE patstamm SET RHPosNeg = ? WHERE PNR = ? AND aktiv = -1"),
                 {int(iPosNeg), txt(sPNR)});
        });
    });
}

void UpdateDWLang4Patstamm(const QString& sPNR, const QString& sDWLang, Database& db1)
{
    Proc p("[mod_rhformel] Public Sub UpdateDWLang4Patstamm(sPNR As String, sDWLang As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sDWLang", sDWLang}, {"db1", objParam}});
    p(1, [&] { masterWeakD(sPNR, weakDText(sDWLang), db1); });
}

void UpdateRHPosNeg4Patstammm(const QString& sPNR, const QString& sRHPosNeg, Database& db1)
{
    Proc p("[mod_rhformel] Public Sub UpdateRHPosNeg4Patstammm(sPNR As String, sRHPosNeg As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sRHPosNeg", sRHPosNeg}, {"db1", objParam}});
    if (hemora::vb::rtrim(sRHPosNeg).isEmpty()) return;
    p(1, [&] {
        exec(db1, QStringLiteral("UPDATE patstamm SET RHPosNeg = ? WHERE PNR = ? AND aktiv = -1"),
             {int(shortNumber(sRHPosNeg)), txt(sPNR)});
    });
}

void GetBGRRhFoKell4RhFormel(const QString& sPnr, QString& sbgr, Database& db1)
{
    Proc p("[mod_rhformel] Public Sub GetBGRRhFoKell4RhFormel(sPnr As String, sbgr As String, db1 As Database)",
           {{"sPnr", sPnr}, {"sbgr", sbgr}, {"db1", objParam}});
    sbgr.clear();
    p(1, [&] {
        const hemora::db::Recordset rs = db1.query(QStringLiteral("SELECT * FROM patstamm WHERE PNR = ? AND aktiv = -1"), {sPnr});
        for (const QVariantList& row : rs.rows()) {
            const QVariant v = row.value(rs.indexOf(QStringLiteral("BGR")));
            if (!v.isNull()) sbgr = v.toString();
        }
    });
}

void ShowAnaRhFormel(const QString& sbgr)
{
    // The steps run on the screen itself; no screen open, nothing to show.
    if (hemora::IBgrAnalysisScreen* screen = hemora::bgrAnalysisScreen()) screen->showAnaRhFormel(sbgr);
}

}  // namespace mod_rhformel
