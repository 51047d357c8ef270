// The main window: the frame that holds every working screen as a child window, with the program's
// version in its caption, the menu tree and its commands, a status bar of six panels and the idle
// watch. Closing it closes every other window of the program first.
#pragma once
#include <QMainWindow>
#include <array>

class QLabel;
class QMdiArea;
class QTimer;

namespace hemora {

class IdleWatch;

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
    IdleWatch* idleWatch() const { return idle_; }

    void StatusBar1_Click();
    // True while the status bar shows one text instead of its panels.
    bool statusBarSimpleText() const { return simpleText_; }
    // Asks the other windows of the program to close, oldest first; false when a pass closed none
    // of them, so the user gets the program back instead of a closing that never ends.
    bool closeOtherWindows();
    // True while the window's own closing closes its children (their close reason "main window").
    bool closingChildren() const { return closingChildren_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MDIForm_Load();
    void updateClockPanels();
    void MDIForm_MouseMove(int Button, int Shift, double X, double Y);
    void MDIForm_Unload(short& Cancel);

    QMdiArea* mdiArea_ = nullptr;
    std::array<QLabel*, 6> panels_{};
    QTimer* clock_ = nullptr;
    IdleWatch* idle_ = nullptr;
    bool simpleText_ = false;
    bool closingChildren_ = false;
};

}  // namespace hemora
