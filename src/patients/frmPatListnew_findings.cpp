// The findings of the patient data window: the reprint of a patient's blood-group finding and, on
// association sites, the archive hand-over that follows a saved master record.
#include "patients/frmPatListnew.h"
#include "core/ErrDesk.h"

#include "controls/ListView.h"
#include "core/FindingsState.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"

#include <QCheckBox>
#include <QLabel>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace hemora::patlist {

ReprintKind reprintKind(bool alleVorbefunde, bool senden, int dukoBefundDuplikat)
{
    ReprintKind k;
    k.vorbefund = static_cast<short>((alleVorbefunde ? 1 : 0) + (senden ? 2 : 0));
    if (senden) k.druckenUndSenden = (dukoBefundDuplikat == 2 || dukoBefundDuplikat == 3) ? 1 : 2;
    return k;
}

QString highestAdmission(const QStringList& aufnahmen)
{
    QString best = QStringLiteral("0");
    for (const QString& a : aufnahmen)
        if (settings::readNumber(a) > settings::readNumber(best)) best = a;
    return best;
}

}  // namespace hemora::patlist

namespace {

const char* const fdKTransferTail = "   Soll dieser Befund ins Korvadoc übertragen werden ?";

}  // namespace

void frmPatListnew::archiveHandOver(const QString& pnr, const QString& lic)
{
    // Runs inside the save's procedure: its failures go to the save's error handler.
    const QString caption = windowTitle();
    if (platform::MsgBox(QStringLiteral("Daten ins Korvadoc übertragen"), platform::vbYesNo, caption) != platform::vbYes) return;
    hemora::gBefundValidateOnPrint = -1;
    QString aufnahme;
    Module7::get_last_aufnahme(pnr, aufnahme, dbPatList_);
    if (vb::rtrim(lic).isEmpty()) {
        platform::MsgBox(QStringLiteral("ohne LIC bzw. PID gibt es keine Übertragung ins Korvadoc !"), platform::vbOKOnly | platform::vbCritical,
                         caption);
        Module2::ResetHourglass(this);
        return;
    }
    const auto& check = hemora::service(hemora::lookupServices().CheckKorvadoc, "CheckKorvadoc");
    hemora::KorvadocCheck k;
    k.pnr = pnr;
    k.aufnahme = aufnahme;
    k.caption = caption;
    k.transferTail = QString::fromUtf8(fdKTransferTail);
    k.traceMessages = false;
    k.askCancelOnDeclined = true;
    const hemora::KorvadocAnswer a = check(k, dbPatList_);
    if (a.stop) return;
    QString jobnr;
    HMLOCREP_1::bgrbef_dru(pnr, aufnahme, jobnr, 0, 0, 1, dbPatList_);
}

void frmPatListnew::CBefDrucken_Click()
{
    Proc p("[frmPatListnew] Private Sub CBefDrucken_Click()");
    const bool association = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    int row = -1;
    p.guard(1, [&] {
        row = ListView1_->selectedRow();
        if (row < 0) throw hemora::HemoraError(hemora::err::ObjectNotSet, hemora::err::text(hemora::err::ObjectNotSet));
        Module2::SetHourglass(this);
    });
    if (p.left()) return;
    hemora::patlist::ReprintKind kind;
    p(2, [&] {
        kind = hemora::patlist::reprintKind(Chck_Vorbefund_->isChecked(), Check1_->isChecked(),
                                            settings::integer(QStringLiteral("DUKO_BEFUND_DUPLIKAT")));
    });
    QString pnr;
    p(3, [&] {
        name1_->setText(ListView1_->subItem(row, 1));
        vorname_->setText(ListView1_->subItem(row, 2));
        gebdat_->setText(ListView1_->subItem(row, 3));
        pnr = ListView1_->itemText(row);
    });
    QString aufnahme = QStringLiteral("0");
    p(4, [&] {
        QStringList wards;
        dbPatList_.forEachRow(QStringLiteral("SELECT Aufnahme FROM pat_stat WHERE pnr = ? AND aktiv = -1"), {pnr},
                              [&](const QVariantList& v) { wards << (v.at(0).isNull() ? QString() : v.at(0).toString()); });
        aufnahme = hemora::patlist::highestAdmission(wards);
    });
    p(5, [&] {
        if (aufnahme == QLatin1String("0")) aufnahme = mod_hemorauh::GetLastHemoraAufnahme(pnr, dbPatList_);
    });

    short vorlaeufig = -1;
    QString az;
    bool stop = false;
    if (association) {
        p(6, [&] {
            vorlaeufig = -1;
            QString sql = QStringLiteral("SELECT code2 FROM patbgr_a WHERE pnr = ? AND aktiv = -1");
            db::Params params{mod_hemorauh::RemoveBlank(pnr)};
            if (settings::text(QStringLiteral("LINDGAU_KHKUERZEL")) == settings::text(QStringLiteral("LINDGAU_ZOK_KENNUNG"))) {
                // Readings of the migration user do not count.
                sql += QStringLiteral(" AND COALESCE(code1, 0) <> ? AND COALESCE(code2, 0) <> ?");
                const int mig = static_cast<int>(settings::readNumber(vb::rtrim(settings::text(QStringLiteral("LINDGAU_ZOK_MIGUSER")))));
                params << mig << mig;
            }
            sql += QStringLiteral(" ORDER BY aufnahme");
            QVariant last;
            bool any = false;
            dbPatList_.forEachRow(sql, params, [&](const QVariantList& v) {
                last = v.at(0);
                any = true;
            });
            if (any && !last.isNull() && !vb::trim(last.toString()).isEmpty() && settings::readNumber(last.toString()) != 0) vorlaeufig = 0;
        });
        p(7, [&] {
            if (vorlaeufig != -1) return;
            if (platform::MsgBox(QStringLiteral("Es ist nur ein vorläufiger Blutgruppenbefund möglich\r\nWollen sie diesen drucken ?"),
                                 platform::vbYesNo | platform::vbQuestion, QStringLiteral("Blutgruppenbefund drucken")) == platform::vbYes)
                return;
            vorlaeufig = 0;
            stop = true;
        });
        if (stop) {
            Module2::ResetHourglass(this);
            return;
        }
        // The finding never goes out unchecked against the archive: a failed check leaves, whatever the choice.
        p.guard(8, [&] {
            const auto& check = hemora::service(hemora::lookupServices().CheckKorvadoc, "CheckKorvadoc");
            hemora::KorvadocCheck k;
            k.pnr = pnr;
            k.aufnahme = aufnahme;
            k.caption = windowTitle();
            k.traceMessages = false;
            k.askCancelOnDeclined = true;
            // A plain print asks whether to print; a finding that goes to the archive asks for a remark.
            const bool printOnly = kind.druckenUndSenden == 3;
            k.transferTail = printOnly ? QStringLiteral("  Soll dieser Befund gedruckt werden ?") : QString::fromUtf8(fdKTransferTail);
            k.remarkWindow = !printOnly;
            const hemora::KorvadocAnswer a = check(k, dbPatList_);
            stop = a.stop;
            az = a.az;
        });
        if (stop || p.left()) {
            Module2::ResetHourglass(this);
            return;
        }
    }
    p(9, [&] {
        if (kind.druckenUndSenden == 1) hemora::gBefundValidateOnPrint = -1;
    });
    // Printed (as validated when sent) only after every step above completed.
    p.release(10, [&] {
        if (association) {
            HMLOCREP_1::LINDGAU_bgrbef_dru(pnr, aufnahme, az, -1, kind.vorbefund, kind.druckenUndSenden, vorlaeufig, 0, 0,
                                           dbPatList_);
        } else {
            QString jobnr;
            HMLOCREP_1::bgrbef_dru(pnr, aufnahme, jobnr, -1, kind.vorbefund, kind.druckenUndSenden, dbPatList_);
        }
    });
    p(11, [&] { Module2::ResetHourglass(this); });
}
