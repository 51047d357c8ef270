// The barcode frame of the goods-in screen: product, blood group and expiry of a unit taken from
// the codes scanned off its label into the same entry fields a user sets by hand.
#include "units/frmKonsEin.h"

#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "platform/Platform.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Isbt128.h"
#include "data/Module7_lookups.h"
#include "units/UnitBarcodes.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>

using namespace hemora;

namespace {

bool oneOf(const QString& t, std::initializer_list<const char*> types)
{
    for (const char* x : types)
        if (t == QLatin1String(x)) return true;
    return false;
}

// A selector takes only a value it offers: a table text it does not know leaves it empty, so
// a code never gives the unit more of a group than the selector can show.
void select(vlxChoice& control, const QString& value)
{
    if (control.offered().contains(value)) control.setValue(value);
    else control.clear();
}

}  // namespace

void frmKonsEin::pbStartBC_Click()
{
    Proc p("[frmKonsEin] Private Sub pbStartBC_Click()");
    p(1, [&] { clearUnitGroup(); });
    // The box refused for two codes was scanned again: what it refused is gone.
    if (bcTwoCodesBox_ && bcTwoCodesBox_->text() != bcTwoCodesText_) forgetBarcodeRefusal();
    // A box holding a second code (a scan appended to the one before) is refused whole: no box's
    // first code is taken for the bag on the table.
    const unitbarcode::Identifiers ids{settings::text(QStringLiteral("KONSEIN_PRAEFIX_PRODUKTCODE")),
                                       settings::text(QStringLiteral("KONSEIN_PRAEFIX_BGR")),
                                       settings::text(QStringLiteral("KONSEIN_PRAEFIX_VERDAT"))};
    for (const auto& [box, edit] : {std::pair{unitbarcode::Box::Product, txtProduktcode4BC_}, std::pair{unitbarcode::Box::BloodGroup, txtBGR4BC_},
                                    std::pair{unitbarcode::Box::Expiry, txtAblDat4BC_}}) {
        const QString refusal = unitbarcode::moreThanOneCode(box, edit->text(), ids);
        if (refusal.isEmpty()) continue;
        bcRefusal_ = refusal;
        bcTwoCodesBox_ = edit;
        bcTwoCodesText_ = edit->text();
        platform::MsgBox(refusal, platform::vbOKOnly | platform::vbCritical);
        // Selected, so the next scan replaces the codes instead of joining them.
        edit->setFocus();
        edit->selectAll();
        return;
    }
    QString barttyp;
    p(2, [&] { takeProductCode(barttyp); });
    p(3, [&] { takeBloodGroupCode(barttyp); });
    p(4, [&] { takeExpiryCode(); });
    p(5, [&] { Text3_->setFocus(); });
}

void frmKonsEin::takeProductCode(QString& barttyp)
{
    if (vb::trim(txtProduktcode4BC_->text()).isEmpty()) return;
    txtProduktcode4BC_->setText(
        unitbarcode::withoutIdentifier(txtProduktcode4BC_->text(), settings::text(QStringLiteral("KONSEIN_PRAEFIX_PRODUKTCODE"))));
    const QString code = vb::rtrim(txtProduktcode4BC_->text());
    const QString bart = Module7::GetBlutart(code, dbKonsEin_);
    if (bart != QLatin1String("NOFOUND")) Module7::GET_BARTTYP_F_BLUTART(barttyp, bart, dbKonsEin_);
    for (int i = 0; bart != QLatin1String("NOFOUND") && i < Combo1_->count(); ++i) {
        if (vb::rtrim(Combo1_->itemText(i)) != bart) continue;
        // Choosing the entry runs the product choice, also when it was chosen already.
        if (Combo1_->currentIndex() == i) Combo1_Click();
        else Combo1_->setCurrentIndex(i);
        return;
    }
    // A code of no product the list offers never leaves the product chosen before on the unit.
    barttyp.clear();
    platform::MsgBox(QStringLiteral("Der Produktcode ") + code + QStringLiteral(" ist keinem Blutprodukt zugeordnet."),
                     platform::vbOKOnly | platform::vbExclamation);
    Combo1_->setCurrentIndex(-1);
}

void frmKonsEin::takeBloodGroupCode(const QString& t)
{
    if (vb::trim(txtBGR4BC_->text()).isEmpty()) return;
    const QString scanned = txtBGR4BC_->text();
    txtBGR4BC_->setText(unitbarcode::withoutIdentifier(scanned, settings::text(QStringLiteral("KONSEIN_PRAEFIX_BGR"))));
    const QString code = vb::rtrim(txtBGR4BC_->text());
    // A code behind the ISBT 128 identifier is read by the published table first: a unit not for
    // general use, or a site row saying another group, is never taken in.
    const bool published = txtBGR4BC_->text() != scanned;
    const isbt::AboRh label = isbt::aboRh(code);
    const auto refuseCode = [&](const QString& text) {
        bcRefusal_ = text;
        platform::MsgBox(text, platform::vbOKOnly | platform::vbCritical);
    };
    // An autologous-only label is taken only for an autologous product, whose entry then requires
    // its donor and whose save compares her stored group.
    const bool forItsDonor = autologousMode() && isbt::autologousOnly(label);
    if (published && !isbt::freeStock(label) && !forItsDonor) {
        refuseCode(QStringLiteral("Der Blutgruppencode ") + code + QStringLiteral(" (") + label.name +
                   QStringLiteral(") ist nicht für den allgemeinen Bestand! Die Konserve wird nicht aufgenommen."));
        return;
    }
    const QString answer = service(lookupServices().GetBGR4BCCode, "GetBGR4BCCode")(code, dbKonsEin_);
    if (vb::rtrim(answer) == QLatin1String("NOFOUND")) {
        platform::MsgBox(QStringLiteral("Der Blutgruppencode ") + code +
                             QStringLiteral(" steht nicht in der Tabelle BCCode2BGR! Bitte die Blutgruppe von Hand eingeben."),
                         platform::vbOKOnly | platform::vbExclamation);
        return;
    }
    unitbarcode::BloodGroupParts parts = unitbarcode::splitBloodGroup(answer);
    // Behind the identifier the label's code decides, the site's row only where the code is silent.
    const unitlabel::CodeGroup read = unitlabel::fromCodes(code, published, parts.group, parts.formula, parts.kell);
    if (!read.refusal.isEmpty()) {
        refuseCode(read.refusal);
        return;
    }
    parts = {read.group, read.formula, read.kell};
    const auto remember = qScopeGuard([this] { bcSet_ = currentGroupEntry(); });
    // An autologous bag's label gives its group like any other's.
    if (parts.group.size() == 3) {
        if (!oneOf(t, {"KNO", "APO"})) {
            select(*vlxBlutgruppe1_, vb::rtrim(parts.group.left(2)));
            vlxBlutgruppe1_Click();
        }
        if (!oneOf(t, {"OKT", "KNO", "APO"})) {
            select(*vlxRh1_, parts.group.mid(2, 1));
            vlxRh1_Click();
        }
    } else {
        select(*vlxBlutgruppe1_, parts.group);
        vlxBlutgruppe1_Click();
    }
    if (oneOf(t, {"OKT", "KNO", "APO"})) return;
    if (vb::rtrim(parts.formula).size() == 6) {
        select(*vlxRhC1_, parts.formula.left(2));
        select(*vlxRhD_1_m1_, parts.formula.mid(2, 2));
        select(*vlxRhE1_, parts.formula.mid(4, 2));
        bgr_gesamt_KONSEIN(QStringLiteral("NORMAL"));
        vlxRhD_1_m1_Click();
        bgr_gesamt_KONSEIN(QStringLiteral("NORMAL"));
    }
    if (parts.kell.size() == 1) {
        if (parts.kell == QLatin1String("+")) vlxPosNegNT1_->setText(vlxPosNegNT::Positive);
        else if (parts.kell == QLatin1String("-")) vlxPosNegNT1_->setText(vlxPosNegNT::Negative);
        bgr_gesamt_KONSEIN(QStringLiteral("NORMAL"));
    }
}

void frmKonsEin::takeExpiryCode()
{
    if (vb::trim(txtAblDat4BC_->text()).isEmpty()) return;
    const unitbarcode::Expiry e =
        unitbarcode::expiryFromCode(txtAblDat4BC_->text(), settings::text(QStringLiteral("KONSEIN_PRAEFIX_VERDAT")));
    txtAblDat4BC_->setText(e.code);
    // A day the code does not name exactly leaves the box empty: the expiry check then refuses the unit.
    Text2_->setText(e.date);
    bcExpiry_ = e.date;
}

void frmKonsEin::pbBCClean_Click()
{
    Proc p("[frmKonsEin] Private Sub pbBCClean_Click()");
    p(1, [&] {
        txtAblDat4BC_->clear();
        txtBGR4BC_->clear();
        txtProduktcode4BC_->clear();
        forgetBarcodeRefusal();
        // What the frame filled from these codes goes with them.
        if (!bcSet_.isEmpty()) clearUnitGroup();
        if (!bcExpiry_.isEmpty() && Text2_->text() == bcExpiry_) Text2_->clear();
        bcExpiry_.clear();
    });
}
