// The blood-group panel of the patient data window: the entry controls compose the stored
// blood-group text, which "Blutgruppe übernehmen" takes over into the detail page for the save.
#include "patients/frmPatListnew.h"

#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using hemora::Proc;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace hemora::patlist {

QString composeBgr(const QString& ab0, const QString& rh, const QString& c, const QString& d, const QString& e,
                   const QString& kellState)
{
    if ((ab0 + rh).size() != 3) return {};
    const QString formula = c + d + e;
    QString text = ab0 + rh + (formula.size() >= 6 ? formula : QString());
    // The Kell sign stands at position 11 whatever the formula's length.
    if (kellState == QLatin1String("negativ")) text = (text + QString(11, QLatin1Char(' '))).left(10) + QLatin1Char('-');
    else if (kellState == QLatin1String("positiv")) text = (text + QString(11, QLatin1Char(' '))).left(10) + QLatin1Char('+');
    return text;
}

}  // namespace hemora::patlist

namespace {

bool bgrSettingOn(const char* key) { return settings::integer(QString::fromLatin1(key)) == 1; }

}  // namespace

void frmPatListnew::connectPanel()
{
    const auto on = [this](auto* sender, const char* proc, void (frmPatListnew::*handler)()) {
        connect(sender, &hemora::vlxEntryBase::clicked, this, [this, proc, handler] {
            hemora::guarded("frmPatListnew", proc, [this, handler] { (this->*handler)(); });
        });
    };
    on(vlxBlutgruppePlus1_, "vlxBlutgruppePlus1_Click", &frmPatListnew::vlxBlutgruppePlus1_Click);
    on(vlxRhplus1_, "vlxRhplus1_Click", &frmPatListnew::vlxRhplus1_Click);
    on(vlxRhC1_, "vlxRhC1_Click", &frmPatListnew::vlxRhC1_Click);
    on(vlxRhD_1_m1_, "vlxRhD_1_m1_Click", &frmPatListnew::vlxRhD_1_m1_Click);
    on(vlxRhE1_, "vlxRhE1_Click", &frmPatListnew::vlxRhE1_Click);
    on(vlxPosNegNT1_, "vlxPosNegNT1_Click", &frmPatListnew::vlxPosNegNT1_Click);
    connect(vlxRhD_1_m1_, &hemora::vlxRhD_1_m::gotFocus, this, [this] {
        hemora::guarded("frmPatListnew", "vlxRhD_1_m1_GotFocus", [this] { vlxRhD_1_m1_GotFocus(); });
    });
    const auto button = [this](QPushButton* b, const char* proc, void (frmPatListnew::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, proc, handler] {
            hemora::guarded("frmPatListnew", proc, [this, handler] { (this->*handler)(); });
        });
    };
    button(Command1_, "Command1_Click", &frmPatListnew::Command1_Click);
    button(CAendern_, "CAendern_Click", &frmPatListnew::CAendern_Click);
    button(CSpeichern_, "CSpeichern_Click", &frmPatListnew::CSpeichern_Click);
    button(CLoeschen_, "CLoeschen_Click", &frmPatListnew::CLoeschen_Click);
    button(CPatBearbeiten_, "CPatBearbeiten_Click", &frmPatListnew::CPatBearbeiten_Click);
    button(CBefDrucken_, "CBefDrucken_Click", &frmPatListnew::CBefDrucken_Click);
    // The remark fields open the standard texts on the right button instead of a context menu.
    for (QPlainTextEdit* w : {Text_Anm_, Text_IntAnm_}) {
        w->setContextMenuPolicy(Qt::NoContextMenu);
        w->viewport()->installEventFilter(this);
    }
    for (QObject* o : {static_cast<QObject*>(Text6_), static_cast<QObject*>(Text4_), static_cast<QObject*>(Text5_),
                       static_cast<QObject*>(cmbDWLang_)})
        o->installEventFilter(this);
}

void frmPatListnew::vlxBlutgruppePlus1_Click()
{
    Proc p("[frmPatListnew] Private Sub vlxBlutgruppePlus1_Click()");
    p(1, [&] { sAB0_ = (vlxBlutgruppePlus1_->value() + QLatin1Char(' ')).left(2); });
    p(2, [&] { bgr_gesamt(); });
}

void frmPatListnew::vlxRhplus1_Click()
{
    Proc p("[frmPatListnew] Private Sub vlxRhplus1_Click()");
    p(1, [&] {
        const QString rh = vlxRhplus1_->value();
        if (rh != QLatin1String("N")) vlxRhD_1_m1_->presetFromRh(rh);
        else vlxRhD_1_m1_->clear();
    });
    p(2, [&] { vlxRhD_1_m1_Click(); });
    p(3, [&] { bgr_gesamt(); });
}

void frmPatListnew::vlxRhC1_Click()
{
    Proc p("[frmPatListnew] Private Sub vlxRhC1_Click()");
    p(1, [&] { bgr_gesamt(); });
}

void frmPatListnew::vlxRhE1_Click()
{
    Proc p("[frmPatListnew] Private Sub vlxRhE1_Click()");
    p(1, [&] { bgr_gesamt(); });
}

void frmPatListnew::vlxPosNegNT1_Click()
{
    Proc p("[frmPatListnew] Private Sub vlxPosNegNT1_Click()");
    p(1, [&] { bgr_gesamt(); });
}

void frmPatListnew::vlxRhD_1_m1_Click()
{
    Proc p("[frmPatListnew] Private Sub vlxRhD_1_m1_Click()");
    const bool dwLang = bgrSettingOn("DWLANG");
    p(1, [&] {
        const QString d = vlxRhD_1_m1_->value();
        if (bgrSettingOn("ONLY_DW_ALS_ERGEBNIS") &&
            (d == QLatin1String("D6") || d == QLatin1String("Du") || d == QLatin1String("Dp")))
            vlxRhD_1_m1_->setValue(QStringLiteral("Dw"));
    });
    p(2, [&] {
        const QString d = vb::rtrim(vlxRhD_1_m1_->value());
        if (dwLang && (d.isEmpty() || d == QLatin1String("dd"))) cmbDWLang_->setEditText(QString());
    });
    p(3, [&] {
        if (!dwLang) return;
        const QString d = vb::rtrim(vlxRhD_1_m1_->value());
        const bool offer = !d.isEmpty() && d != QLatin1String("dd");
        lDWLang_->setVisible(offer);
        cmbDWLang_->setVisible(offer);
        cmbDWLang_->setEnabled(offer);
    });
    p(4, [&] { bgr_gesamt(); });
}

void frmPatListnew::vlxRhD_1_m1_GotFocus()
{
    if (bgrSettingOn("DW4POS")) vlxRhD_1_m1_->setRhFactor(vlxRhplus1_->value());
}

void frmPatListnew::bgr_gesamt()
{
    Proc p("[frmPatListnew] Private Sub bgr_gesamt()");
    p(1, [&] {
        const QString text = hemora::patlist::composeBgr(sAB0_, vlxRhplus1_->value(), vlxRhC1_->value(), vlxRhD_1_m1_->value(),
                                                         vlxRhE1_->value(), vlxPosNegNT1_->text());
        LblBGR_->setText(text);
        LblBGR_->setVisible(!text.isEmpty());
        Command1_->setVisible(!text.isEmpty());
    });
}

void frmPatListnew::Command1_Click()
{
    Proc p("[frmPatListnew] Private Sub Command1_Click()");
    p(1, [&] { Text7_->setText(LblBGR_->text()); });
    p(2, [&] {
        if (bgrSettingOn("DWLANG")) txtDWLang_->setText(cmbDWLang_->currentText());
    });
    p(3, [&] {
        if (bgrSettingOn("RHPOSNEG")) chkRhPOsNegInfo_->setChecked(chkRHPosNeg_->isChecked());
    });
}
