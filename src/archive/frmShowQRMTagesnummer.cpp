#include "archive/frmShowQRMTagesnummer.h"

#include "core/ScreenRegistry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace hemora {

frmShowQRMTagesnummer::frmShowQRMTagesnummer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Information zu Hemora-Aufnahme"));
    // 6015 x 1335 twips.
    setFixedSize(401, 89);
    auto* layout = new QVBoxLayout(this);
    lQRMTagesnummer_ = new QLabel(QStringLiteral("Tagesnummer"), this);
    lQRMTagesnummer_->setObjectName(QStringLiteral("lQRMTagesnummer"));
    QFont big = lQRMTagesnummer_->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lQRMTagesnummer_->setFont(big);
    lPatient_ = new QLabel(QStringLiteral("Patient"), this);
    lPatient_->setObjectName(QStringLiteral("lPatient"));
    layout->addWidget(lQRMTagesnummer_);
    layout->addWidget(lPatient_);
    layout->addStretch();
}

void frmShowQRMTagesnummer::Form_Load()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void registerDayNumberWindow()
{
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new frmShowQRMTagesnummer); };
    h.opened = [](QWidget* w) { static_cast<frmShowQRMTagesnummer*>(w)->Form_Load(); };
    h.topLevel = true;
    screens::registerScreen(frmShowQRMTagesnummer::Name, std::move(h));
}

}  // namespace hemora
