// frmShowQRMTagesnummer: the small window that shows an admission's day number for a moment
// after the admission was stored. The store fills its labels lQRMTagesnummer and lPatient.
#pragma once
#include <QWidget>

class QLabel;

namespace hemora {

class frmShowQRMTagesnummer : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmShowQRMTagesnummer");
    explicit frmShowQRMTagesnummer(QWidget* parent = nullptr);
    // The load: the window centres itself on the screen.
    void Form_Load();

private:
    QLabel* lQRMTagesnummer_ = nullptr;
    QLabel* lPatient_ = nullptr;
};

// Registers the window with the screen registry (a window of its own, not a child window).
void registerDayNumberWindow();

}  // namespace hemora
