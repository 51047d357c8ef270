// The log-on window, the program's start object: a child of the main window. Loading it is the
// program's start-up (workstation name, registry configuration, report folder, settings, analyser
// settings, extra tests, instance limit, date format); a timer then fills the header from whoami.
// "&Weiter" logs a user on.
#pragma once
#include "core/Db.h"

#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace hemora {

class MDIForm1;

// The program's title, as captions and logs name it.
QString ProgramTitle();
// The number of the program's windows loaded now (the main window and its children).
int LoadedWindowCount();

class frmLogon : public QWidget {
    Q_OBJECT
public:
    // Creates the window in the main window's working area and runs its start-up (Form_Load).
    static frmLogon* Load(MDIForm1& main);
    ~frmLogon() override;

    // Event handlers, public so tests drive them as a user would.
    void Form_Load();
    void Timer1_Timer();
    void Command1_Click();
    void Form_QueryUnload(short& Cancel, short UnloadMode);
    void Text1_GotFocus();
    void Text1_LostFocus();
    void Text2_GotFocus();
    void Text2_LostFocus();

    db::Database& database() { return db_; }
    QTimer* timer() const { return timer1_; }
    bool closed() const { return closed_; }

    // Hooks of the start-up and the log-on that lie outside this window.
    // The count of the program's copies on this desktop (default: the platform's count).
    static void setInstanceCounter(std::function<int()> counter);
    // The menu items shown in the design that a site switch removes when it is off (ICT/SGP, the
    // association's programs, the day-number list...): a rights row would show them again.
    static const QStringList& switchRemovedItems();
    // The daily-run check (lindgau true: the first form). Unset: nothing runs.
    static void setDailyRunCheck(std::function<bool(db::Database&, bool lindgau)> check);
    static const std::function<bool(db::Database&, bool lindgau)>& dailyRunCheck();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmLogon(MDIForm1& main);
    void form_ende();
    void programm_ende();
    void hideWorkingMenus();
    void applySwitches(const QString& typedName);
    void writeLog(const QStringList& lines);
    void startJob();

    MDIForm1& main_;
    db::Database db_;
    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QGroupBox* frame3_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QLabel* label5_ = nullptr;
    QLabel* label6_ = nullptr;
    QLabel* label7_ = nullptr;
    QLabel* label8_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QPushButton* command1_ = nullptr;
    QTimer* timer1_ = nullptr;

    short presses_ = 0;
    QString namesTried_;
    QString heldPassword_;
    bool closingByProgram_ = false;
    bool closed_ = false;
};

}  // namespace hemora
