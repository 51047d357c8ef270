/*
 * Builds a modal dialog with a five-column patient grid and one button, and hands the chosen row
 * back through two shared strings instead of a return value. The constructor empties both strings,
 * so a caller constructs the dialog first, adds its rows, runs it and reads the strings before
 * another instance is built. Command1_Click copies patient number and admission of the current row
 * into them and then accepts.
 */
#include "units/frmKonsausPatienten.h"

#include "controls/DataGrid.h"
#include "core/Proc.h"
#include "core/VbStrings.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace hemora;

frmKonsausPatienten::frmKonsausPatienten(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKonsausPatienten"));
    setWindowTitle(QStringLiteral("Patienen für Konservenausgabe"));
    setModal(true);
    frPatienten_ = new QGroupBox(QStringLiteral("Auswahl Patienten: "), this);
    frPatienten_->setObjectName(QStringLiteral("frPatienten"));
    grPatienten_ = new DataGrid(QStringLiteral("grPatienten"), frPatienten_);
    grPatienten_->setCaption(QStringLiteral("Patienten"));
    QList<GridColumn> columns;
    // The keys serve as captions and as the names Command1_Click looks cells up by; their order
    // must match the TAB order of addPatient's rows.
    for (const char* key : {"PNR", "Aufnahme", "Name", "Vorname", "Gebdat"}) {
        GridColumn c;
        c.name = QString::fromLatin1(key);
        c.caption = c.name;
        columns << c;
    }
    grPatienten_->setColumns(columns);
    (new QVBoxLayout(frPatienten_))->addWidget(grPatienten_);
    Command1_ = new QPushButton(QStringLiteral("Patient auswählen"), this);
    Command1_->setObjectName(QStringLiteral("Command1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frPatienten_, 1);
    layout->addWidget(Command1_);
    resize(640, 320);
    connect(Command1_, &QPushButton::clicked, this, [this] { guarded("frmKonsausPatienten", "Command1_Click", [this] { Command1_Click(); }); });

    // Load: centred, nothing picked yet.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    gPickedPnr.clear();
    gPickedAufnahme.clear();
}

void frmKonsausPatienten::addPatient(const QString& row)
{
    // split keeps empty parts, so a patient without Vorname still fills five cells and Gebdat
    // stays in its own column.
    grPatienten_->addRow(row.split(QLatin1Char('\t')));
    // The grid stands on its first row until the user moves it.
    if (grPatienten_->currentRow() < 0) grPatienten_->setCurrentRow(0);
}

void frmKonsausPatienten::Command1_Click()
{
    Proc p("[frmKonsausPatienten] Private Sub Command1_Click()");
    p(1, [&] {
        const int at = grPatienten_->currentRow();
        // Leaves only this lambda; both strings then stay empty as the constructor set them.
        if (at < 0) return;
        gPickedPnr = grPatienten_->cell(at, QStringLiteral("PNR"));
        gPickedAufnahme = grPatienten_->cell(at, QStringLiteral("Aufnahme"));
    });
    p(2, [&] { accept(); });
}
