// The association's archive on the admission screen: a new patient created with the archive's
// blood group, and the archive reader opened on the hospital-system case.
#include "patients/frmPateinneux1.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "platform/Platform.h"
#include "data/CaseNumbers.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"

#include <QPushButton>

namespace hemora {

ArchiveBloodGroup splitArchiveBloodGroup(const QString& text)
{
    ArchiveBloodGroup g;
    g.group = text;
    // A one-letter group and its sign take the local three-character form: letter, blank, sign.
    if (text.size() >= 2 && (text.at(1) == QLatin1Char('+') || text.at(1) == QLatin1Char('-')))
        g.group = text.left(1) + QLatin1Char(' ') + text.mid(1);
    const QString trimmed = vb::rtrim(g.group);
    if (trimmed.size() <= 3) return g;
    if (trimmed.endsWith(QLatin1Char('+')) || trimmed.endsWith(QLatin1Char('-'))) {
        g.kell = trimmed.right(1);
        g.rhFormula = trimmed.mid(3).chopped(1);
    } else {
        g.rhFormula = g.group.mid(3);
    }
    return g;
}

void frmPateinneux1::BGR2PatBGr_a4Lindgau(const QString& sPNR, const QString& sAufnahme, const QString& sBGR,
                                          const QString& sRHFO, const QString& sKELL, db::Database& db1)
{
    Proc p("[frmPateinneux1] Public Sub BGR2PatBGr_a4Lindgau(sPNR As String, sAufnahme As String, sBGR As String, "
           "sRHFO As String, sKELL As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sBGR", sBGR}, {"sRHFO", sRHFO}, {"sKELL", sKELL}, {"db1", objParam}});
    QString now;
    p(1, [&] { now = mod_tools::CreateWannein(); });
    p(2, [&] {
        using Module9::frame::txt;
        const int code = Module9::frame::userCode();
        // The archive's group confirms the determination only as the stored-group gate lets it through.
        Module9::frame::atomically(db1, [&] {
            bloodgroup::Ask ask{sPNR, sAufnahme, bloodgroup::Road::SingleEntry, sBGR};
            ask.single = bloodgroup::Single::Archive;
            const bloodgroup::Verdict group = bloodgroup::checkAgainstStored(db1, ask);
            if (group) throw HemoraError(err::InvalidProcedureCall, *group);
            bloodgroup::confirm(db1, group.checked(),
                                {{QStringLiteral("rh"), txt(sRHFO)}, {QStringLiteral("kell"), txt(sKELL)}, {QStringLiteral("wanncode1"), txt(now)},
                                 {QStringLiteral("wanncode2"), txt(now)},
                                 {QStringLiteral("IntpatBGR"), vb::rtrim(sPNR) + vb::rtrim(sAufnahme) + QStringLiteral("FROMKORVADOC")},
                                 {QStringLiteral("code1"), code}});
        });
    });
}

void frmPateinneux1::pbBGRFromKorvadoc_Click()
{
    Proc p("[frmPateinneux1] Private Sub pbBGRFromKorvadoc_Click()");
    // Once per panel: the matching of the next search decides again.
    p(1, [&] { setButtonEnabled(Button::pbBGRFromKorvadoc, false); });
    db::Database own;
    p.guard(2, [&] { own = db::Database::open(gDbArt, gDbName, gDbConnect); });
    ArchiveBloodGroup bg;
    p(3, [&] { bg = splitArchiveBloodGroup(caption(Caption::lKISBGR)); });
    const QString name = vb::rtrim(caption(Caption::Lkisname));
    QString pnr;
    // The number is drawn before the rows are written and stays used when they fail, as every
    // drawn number does.
    p.guard(4, [&] {
        QString key;
        Module8::umlaut_chg(name, key);
        pnr = key;
        const Proc::Outcome drawn = Proc::outcomeOf([&] { Module10::patient_nr_new(pnr, own); });
        if (key.isEmpty() || drawn != Proc::Completed || pnr == key)
            throw HemoraError(err::InternalError, QStringLiteral("Keine neue Patientennummer für ") + name);
    });
    // The master row, the first admission, its determination and the archive's group in it stand
    // or fall together: a master row without admission is never left behind. The hospital number
    // another row carries (another workstation's admission meanwhile) gets no second row.
    QString refused;
    p(5, [&] {
        Module9::frame::atomically(own, [&] {
            refused.clear();
            const person::NewPatient who =
                person::newPatient(own, pnr, vb::rtrim(caption(Caption::Lkislic)), caption(Caption::Lkismac20));
            if (!who.taken) {
                refused = who.refusal;
                return;
            }
            const QString born = vb::rtrim(caption(Caption::LKISGEBDAT));
            QString werein, wannein;
            // The archive's group of a new patient: no stored group yet, its D part against its sign.
            bloodgroup::Ask ask{pnr, QStringLiteral("0001"), bloodgroup::Road::SingleEntry, bg.group};
            ask.single = bloodgroup::Single::Archive;
            const bloodgroup::Verdict group = bloodgroup::checkAgainstStored(own, ask);
            if (group) throw HemoraError(err::InvalidProcedureCall, *group);
            Module5::write_to_patstamm_version(*who.taken, name, vb::rtrim(caption(Caption::LKISVorname)), born, born, group.checked(),
                                               bg.rhFormula, bg.kell, vb::rtrim(caption(Caption::LKisGeschl)),
                                               vb::rtrim(caption(Caption::Lkissvnr)), werein, wannein, -1, own);
            // No short case number: a "0" for every such patient would be one sample number and one
            // hospital number shared by all of them.
            QString tagesnummer, hb;
            Module5::write_to_Patdat(*who.taken, QStringLiteral("0001"), QString(), QStringLiteral("0"), 0, tagesnummer, QString(),
                                     QString(), hb, QString(), QString(), QString(), QString(), own);
            Module5::write_to_Patbgr_a(pnr, QStringLiteral("0001"), own);
            BGR2PatBGr_a4Lindgau(pnr, QStringLiteral("0001"), bg.group, bg.rhFormula, bg.kell, own);
        });
    });
    if (!refused.isEmpty())
        platform::MsgBox(refused, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
    if (own.isSet()) own.close();
    // The extended search lists the new patient among the local ones.
    p(6, [&] { Command2_Click(); });
}

void frmPateinneux1::showKorvadoc(const QString& caseNumber)
{
    // The start fills the archive's reader; an empty slot is an error of ours, not a missing feature.
    const auto& show = service(lookupServices().ShowKorvadocDaten, "ShowKorvadocDaten");
    const QDateTime now = clock::now();
    const QString id = QStringLiteral("SH") + now.toString(QStringLiteral("yyyyMMdd")) + now.toString(QStringLiteral("HHmmss")) +
                       gWorkstation;
    // No patient: an empty case number is reported by the reader's start, not looked up elsewhere.
    show(QString(), id, compactCaseNumber(caseNumber), QStringLiteral("S"), QStringLiteral("J"));
}

void frmPateinneux1::pbshowKorvadoc_Click()
{
    Proc p("[frmPateinneux1] Private Sub pbshowKorvadoc_Click()");
    p(1, [&] { showKorvadoc(caption(Caption::tkisnr3)); });
}

void frmPateinneux1::pbshowKorvadoc2_Click()
{
    Proc p("[frmPateinneux1] Private Sub pbshowKorvadoc2_Click()");
    p(1, [&] { showKorvadoc(caption(Caption::Lkismac20)); });
}

}  // namespace hemora
