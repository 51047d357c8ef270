#include "core/frmKonserven4Auswahl.h"

#include "core/Proc.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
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
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(QStringLiteral("SSDBGrid1"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("BART"), QStringLiteral("Bezeichnung")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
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
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] {
        hemora::guarded("frmKonserven4Auswahl", "SSDBGrid1_DblClick", [this] { pbSelect_Click(); });
    });

    // Loading centres the dialog and empties the pick.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    hemora::gPickedUnitNr.clear();
}

void frmKonserven4Auswahl::AddItem(const QString& row)
{
    const QStringList cols = row.split(QLatin1Char('\t'));
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    grid_->setItem(r, 0, new QTableWidgetItem(cols.value(0)));
    grid_->setItem(r, 1, new QTableWidgetItem(cols.value(1)));
    // The first row is current when the dialog opens.
    if (r == 0) grid_->setCurrentCell(0, 0);
}

void frmKonserven4Auswahl::pbSelect_Click()
{
    const int r = grid_->currentRow();
    if (r >= 0 && grid_->item(r, 0)) hemora::gPickedUnitNr = grid_->item(r, 0)->text();
    accept();
}

void frmKonserven4Auswahl::showModal()
{
    if (testUser()) {
        testUser()(*this);
        return;
    }
    exec();
}

void frmKonserven4Auswahl::setUserForTest(std::function<void(frmKonserven4Auswahl&)> user) { testUser() = std::move(user); }
