/*
 * Shows the printer name of each of six roles beside a button, above a list of printers to choose
 * from. The constructor creates one row per role and then calls Form_Load, which fills the list
 * and reads the names from the settings. A click on a role's button copies the highlighted list
 * entry into the setting and the label together, so both keep showing the same name.
 */
#include "core/frmdrucker2.h"

#include "core/Proc.h"
#include "core/Settings.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace hemora {

namespace {
// The function-local static is created on first use, so setPrinterList works however early it is
// called. Returning a reference lets it assign the stored function.
std::function<QStringList()>& printerList()
{
    static std::function<QStringList()> f;
    return f;
}

// The position decides the role: entry i belongs to the setting PRINTER_NAME_(i + 1), so the order
// must not change.
const char* const kCaptions[6] = {
    "Drucker 1 (Hemora Standarddrucker):",
    "Drucker 2 (KonsBegldrucker, spez. Anforderungsdrucker):",
    "Drucker 3 (spezieller Drucker für BGR Befund, muss in Hemora parametriert sein):",
    "Drucker 4 (Etikettendrucker Automaten, diverse Etiketten):",
    "Drucker 5 (Etikettendrucker Automaten oder Drucker BGR Anforderung):",
    "Drucker 6  (Etikette Eigenblut):",
};
}  // namespace

// Form_Load asks for the list during construction, so a new source affects only windows built
// later. An empty function brings back the platform's list.
void frmdrucker2::setPrinterList(std::function<QStringList()> list) { printerList() = std::move(list); }

frmdrucker2::frmdrucker2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmdrucker2"));
    setWindowTitle(QStringLiteral("Druckerauswahl"));
    auto* outer = new QVBoxLayout(this);
    auto* info = new QLabel(QStringLiteral("Druckeränderungen gelten nur für die aktuelle Hemorasitzung"), this);
    info->setObjectName(QStringLiteral("lInfo"));
    QFont f = info->font();
    f.setFamily(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    info->setFont(f);
    outer->addWidget(info);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        lPrinter_[i] = new QLabel(QString::fromUtf8(kCaptions[i]), this);
        lPrinter_[i]->setObjectName(QStringLiteral("lPrinter_%1").arg(i));
        // The longer captions take a second line rather than being cut beside a long printer name.
        lPrinter_[i]->setWordWrap(true);
        lPrinterName_[i] = new QLabel(QStringLiteral("Druckername"), this);
        lPrinterName_[i]->setObjectName(QStringLiteral("lPrinterName_%1").arg(i));
        pbPrinter2_[i] = new QPushButton(QStringLiteral("Drucker %1 ändern").arg(i + 1), this);
        pbPrinter2_[i]->setObjectName(QStringLiteral("pbPrinter2_%1").arg(i));
        grid->addWidget(lPrinter_[i], i, 0);
        grid->addWidget(lPrinterName_[i], i, 1);
        grid->addWidget(pbPrinter2_[i], i, 2);
        // The lambda captures i by value, so each button keeps its own row number after the loop
        // has ended.
        connect(pbPrinter2_[i], &QPushButton::clicked, this, [this, i] { pbPrinter2_Click(static_cast<short>(i)); });
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setSortingEnabled(false);
    outer->addWidget(list1_);
    Form_Load();
}

void frmdrucker2::Form_Load()
{
    Proc p("[frmdrucker2] Private Sub Form_Load()");
    p(1, [&] {
        resize(800, 433);  // 12000 x 6500 twips
        move(1, 1);
    });
    p(2, [&] {
        list1_->addItems(printerList() ? printerList()() : QPrinterInfo::availablePrinterNames());
        // No printer is preselected, so a button clicked too early changes nothing.
        list1_->setCurrentRow(-1);
    });
    p(3, [&] {
        for (int i = 0; i < 6; ++i) lPrinterName_[i]->setText(settings::text(QStringLiteral("PRINTER_NAME_%1").arg(i + 1)));
    });
}

// Index runs from 0 to 5 while the settings count from 1: Index 2 writes PRINTER_NAME_3.
void frmdrucker2::pbPrinter2_Click(short Index)
{
    Proc p("[frmdrucker2] Private Sub pbPrinter2_Click(Index As Integer)", {{"Index", static_cast<int>(Index)}});
    p(1, [&] {
        // Without a highlighted printer the role stays as it is.
        QListWidgetItem* chosen = list1_->currentItem();
        // Both tests are needed: moving the focus into the list can make a row current without
        // selecting it.
        if (!chosen || !chosen->isSelected()) return;
        settings::setText(QStringLiteral("PRINTER_NAME_%1").arg(Index + 1), chosen->text());
        lPrinterName_[Index]->setText(chosen->text());
    });
}

}  // namespace hemora
