// The main window: the frame that holds every working screen as a child window, with the program's
// version in its caption and a status bar of six panels. The log-on, the menus and the idle watch
// are added by their own subsystems.
#pragma once
#include <QMainWindow>
#include <array>

class QLabel;
class QMdiArea;
class QTimer;

namespace hemora {

class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget* parent = nullptr);
    ~MDIForm1() override;

    // The caption the window gets at load: the design caption followed by the version.
    static QString loadCaption();

    QMdiArea* mdiArea() const { return mdiArea_; }
    // Panels 1 to 6: date, time, Caps, Scroll, Num, Ins.
    QLabel* panel(int number) const;

private:
    void MDIForm_Load();
    void updateClockPanels();

    QMdiArea* mdiArea_ = nullptr;
    std::array<QLabel*, 6> panels_{};
    QTimer* clock_ = nullptr;
};

}  // namespace hemora
