// The stock check "Konservenauswahl": can the open unit requests be covered from the free stock,
// and which pharmacy products have fallen below their minimum? Loading the window runs the whole
// check; shortages become alarm rows (kalarm) and can be printed. Nothing is reserved: units set
// aside by a pass are released at its end.
#pragma once
#include "core/Db.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class frmKons_aus : public QWidget {
public:
    explicit frmKons_aus(QWidget* parent = nullptr);

    QTimer* Timer1() const { return timer_; }
    void Command1_Click();
    void Timer1_Timer();

    // The search pattern and the alarm's group text of a request (see the pass).
    struct Search {
        QString pattern;  // without the trailing wildcard the candidate read appends
        QString group;
    };
    static Search searchPattern(const QString& bgrMuster, const QString& kellog, int slen);
    // A LIKE pattern matched with case, as the blood-group codes need it ("cc" is not "CC").
    static bool likeMatch(const QString& pattern, const QString& text, const QString& any, const QString& one);

private:
    void Form_Load();
    void konssearch(short mode);
    void set_screen();
    void Suche_APO_Bestand(hemora::db::Database& db);

    hemora::db::Database db_;
    int shortfalls_ = 0;  // requests the last pass found short of units
    QLabel *Label1_, *Label2_, *Label3_, *Label4_, *Label5_, *Label6_, *Label7_, *Label8_, *Label9_, *Label10_, *Label11_;
    QProgressBar* ProgressBar1_;
    QPushButton* Command1_;
    QTimer* timer_;
};
