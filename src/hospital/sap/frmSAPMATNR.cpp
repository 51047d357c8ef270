/*
 * Asks for a unit's SAP material number in a modal dialog. ask() fills the labels, clicks the
 * hidden load button to fill the list from the database, then shows the window; saving passes the
 * box's text to the callback and closes. A test can take the user's place through one static
 * function shared by every instance.
 */
#include "hospital/sap/frmSAPMATNR.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "units/mod_SAPMAT.h"
#include "platform/Modal.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
std::function<void(frmSAPMATNR&)>& matnrTestUser()
{
    // Empty until a test sets it; empty means a real user works the dialog.
    static std::function<void(frmSAPMATNR&)> user;
    return user;
}
}  // namespace

frmSAPMATNR::frmSAPMATNR(std::function<void(const QString&)> writeBack, QWidget* parent)
    : QDialog(parent), writeBack_(std::move(writeBack))
{
    setObjectName(QStringLiteral("frmSAPMATNR"));
    setWindowTitle(QStringLiteral("SAP-Materialnummer eingeben"));
    setModal(true);
    info_ = new QLabel(QStringLiteral("Konserveninfo"), this);
    info_->setObjectName(QStringLiteral("lInfo"));
    box_ = new QComboBox(this);
    box_->setObjectName(QStringLiteral("cmbSAPMATNR"));
    box_->setEditable(true);
    save_ = new QPushButton(QStringLiteral("Speichern"), this);
    save_->setObjectName(QStringLiteral("pbSpeichern"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("pbAbbr"));
    bart_ = new QLabel(this);
    bart_->setObjectName(QStringLiteral("lBART"));
    bart_->hide();
    load_ = new QPushButton(QStringLiteral("Load"), this);
    load_->setObjectName(QStringLiteral("pbLoad"));
    load_->hide();
    auto* grid = new QGridLayout(this);
    grid->addWidget(info_, 0, 0, 1, 2);
    grid->addWidget(box_, 1, 0, 1, 2);
    grid->addWidget(save_, 2, 0);
    grid->addWidget(cancel_, 2, 1);
    connect(load_, &QPushButton::clicked, this, [this] { hemora::guarded("frmSAPMATNR", "pbLoad_Click", [this] { pbLoad_Click(); }); });
    connect(save_, &QPushButton::clicked, this,
            [this] { hemora::guarded("frmSAPMATNR", "pbSpeichern_Click", [this] { pbSpeichern_Click(); }); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    resize(360, 140);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void frmSAPMATNR::pbLoad_Click()
{
    auto db = hemora::db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
    box_->setEditText(QString());
    mod_SAPMAT::FillSAPMatNr4Bart(bart_->text(), *box_, db);
}

void frmSAPMATNR::pbSpeichern_Click()
{
    // Runs before accept(): if the callback throws, the dialog is not accepted.
    if (writeBack_) writeBack_(box_->currentText());
    accept();
}

void frmSAPMATNR::showModal()
{
    platform::enteringModal(windowTitle());
    if (matnrTestUser()) {
        show();
        matnrTestUser()(*this);
        // The function may already have closed the dialog through a button; only a window still
        // open is rejected.
        if (isVisible()) reject();
        return;
    }
    platform::execModal(*this);
}

void frmSAPMATNR::setUserForTest(std::function<void(frmSAPMATNR&)> user) { matnrTestUser() = std::move(user); }

void frmSAPMATNR::ask(const QString& bart, const QString& knr, const std::function<void(const QString&)>& writeBack)
{
    frmSAPMATNR dlg(writeBack);
    dlg.lInfo()->setText(QStringLiteral("Produkt: ") + bart + QStringLiteral(" - KNR: ") + hemora::vb::rtrim(knr));
    // Must be set before the click, since pbLoad_Click reads the product from this label.
    dlg.lBART()->setText(bart);
    // click() works on a hidden button and runs the slot before it returns, so the list is filled
    // when the window appears.
    dlg.pbLoad()->click();
    dlg.showModal();
}
