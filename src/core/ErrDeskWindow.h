// The error window: five frames stacked without gaps (advice, error description, protocol buttons,
// call stack, continuation buttons). It has no close box and ignores Escape: only a continuation
// button leaves it. ErrDesk creates it on the first error and afterwards only shows and hides it.
#pragma once
#include "core/ErrDesk.h"

#include <QDialog>
#include <array>

class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace hemora {

class ErrDeskWindow : public QDialog {
    Q_OBJECT
public:
    explicit ErrDeskWindow(QWidget* parent = nullptr);

    // Fills caption, value fields and list, and shows the continuation buttons of the mask.
    void showReport(const ErrorReport& report);
    const ErrorReport& report() const { return report_; }
    bool hasReport() const { return hasReport_; }
    // Puts the window in the middle of the screen.
    void centre();

    static QString commentText();
    static QString errorFrameCaption();       // "Fehlerbeschreibung:"
    static QString callStackFrameCaption();   // "CallStack:"
    static QStringList errorTitles();         // "Fehler-Nr:", "Modul:", "Prozedur:", "Zeilen-Nr.:"
    static QString continueCaption(int choice);

signals:
    void continueChosen(int choice);
    void protocolChosen(int index);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    ErrorReport report_;
    bool hasReport_ = false;
    std::array<QLabel*, 4> values_{};
    QListWidget* list_ = nullptr;
    std::array<QPushButton*, 3> continue_{};
};

}  // namespace hemora
