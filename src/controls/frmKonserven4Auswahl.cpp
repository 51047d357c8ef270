#include "controls/frmKonserven4Auswahl.h"

#include "controls/DataGrid.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "platform/Modal.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
std::function<void(frmKonserven4Auswahl&)>& testUser()
{
    static std::function<void(frmKonserven4Auswahl&)> user;
    return user;
}
}  // namespace

frmKonserven4Auswahl::frmKonserven4Auswahl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKonserven4Auswahl"));
    setWindowTitle(QStringLiteral("Konservenauswahl"));
    setModal(true);
    label_ = new QLabel(QStringLiteral("Für die Konservennummer stehen folgende Produkte zur Verfügung -"), this);
    label_->setObjectName(QStringLiteral("Label1"));
    grid_ = new hemora::DataGrid(QStringLiteral("SSDBGrid1"), this);
    hemora::GridColumn bart;
    bart.name = bart.caption = QStringLiteral("BART");
    bart.widthTwips = 1500;
    hemora::GridColumn name;
    name.name = name.caption = QStringLiteral("Bezeichnung");
    name.widthTwips = 4500;
    grid_->setColumns({bart, name});
    select_ = new QPushButton(QStringLiteral("Konserve auswählen"), this);
    select_->setObjectName(QStringLiteral("pbSelect"));
    cancel_ = new QPushButton(QStringLiteral("Abbruch"), this);
    cancel_->setObjectName(QStringLiteral("pbAbbruch"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(select_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(480, 300);

    connect(select_, &QPushButton::clicked, this, [this] {
        hemora::guarded("frmKonserven4Auswahl", "pbSelect_Click", [this] { pbSelect_Click(); });
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(grid_, &hemora::DataGrid::doubleClicked, this, [this] {
        hemora::guarded("frmKonserven4Auswahl", "SSDBGrid1_DblClick", [this] { pbSelect_Click(); });
    });

    // Loading centres the dialog and empties the pick.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    hemora::gPickedUnitNr.clear();
}

void frmKonserven4Auswahl::AddItem(const QString& row)
{
    grid_->addItem(row);
    // The first row is current when the dialog opens.
    if (grid_->rowCount() == 1) grid_->setCurrentRow(0);
}

void frmKonserven4Auswahl::pbSelect_Click()
{
    if (grid_->currentRow() >= 0) hemora::gPickedUnitNr = grid_->text(QStringLiteral("BART"));
    accept();
}

void frmKonserven4Auswahl::showModal()
{
    platform::enteringModal(windowTitle());
    if (testUser()) {
        show();
        testUser()(*this);
        hide();
        return;
    }
    platform::execModal(*this);
}

void frmKonserven4Auswahl::setUserForTest(std::function<void(frmKonserven4Auswahl&)> user) { testUser() = std::move(user); }

void frmKonserven4Auswahl::choose(const QStringList& products)
{
    frmKonserven4Auswahl dialog;
    for (const QString& p : products) dialog.AddItem(p);
    dialog.showModal();
}
