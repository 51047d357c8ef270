// frmHepaFunktion, "Heparin Funktionsuntersuchung": the heparin/PF4 antibody test. The work list
// shows the open requests the admission wrote into hepa_befun; a request opens on the result panel,
// where "&Weiter" stores result and interpretation into the admission's open rows, files the
// internal remark and prints the finding. The old-findings panel finds earlier findings by name and
// prints them again as duplicates. Opened by the menu item Hepa_f.
#pragma once
#include "controls/DataGrid.h"
#include "core/Db.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace hemora {
class ListView;
class Proc;
}

namespace serology::haemostasis {

// The finding tables whose old findings the haemostasis screens search; any other name is refused.
bool isFindingTable(const QString& table);
// Old findings of `table` by surname and first name, as the screens read them: patient number,
// master aktiv, name, first name, gdat, blood group, sex, admission; only patients with a current
// master and admission row and current finding rows. The patterns are the normalised names with
// SQL_DELI1 appended; an empty first name adds no condition.
hemora::db::Recordset searchOldFindings(hemora::db::Database& db, const QString& table, const QString& surname,
                                        const QString& firstName);
// Adds the rows of a search to the list, each entry whole (NULL cells empty), and sorts the list by
// the admission number from then on.
void addOldFindings(hemora::ListView& list, const hemora::db::Recordset& rs);
// The old-findings list's seven headers and their shares of the list's width.
void setOldFindingsColumns(hemora::ListView& list, int width);
// The open requests of `table` (a finding table) whose patient has a current master row, in the
// order of name, first name, patient and admission: pnr, aufnahme, name, vorname, gebdat, bgr,
// geschlecht.
hemora::db::Recordset readOpenRequests(hemora::db::Database& db, const QString& table);
// The work-list grid emptied and filled with those rows, each cell trimmed, NULL empty.
void fillRequestGrid(hemora::DataGrid& grid, const hemora::db::Recordset& rs);
// The search of "Suchen und &anzeigen" as steps of the caller's procedure (from `firstStep` on):
// both name boxes normalised, a surname of three characters or more searched in `table` into the
// list (the message "Kein Patient entspricht Ihrer Anfrage!" without a hit), the focus back in the
// surname box with its text selected.
void searchOldFindingsInto(hemora::Proc& p, int firstStep, hemora::db::Database& db, const QString& table, QLineEdit* surname,
                           QLineEdit* firstName, hemora::ListView& list);

// A named push button, and the screens' green commit button (bold, its font scaled).
QPushButton* button(QWidget* parent, const char* name, const QString& text);
void green(QPushButton* b, double scale);

}  // namespace serology::haemostasis

class frmHepaFunktion : public QWidget {
    Q_OBJECT
public:
    explicit frmHepaFunktion(QWidget* parent = nullptr);
    ~frmHepaFunktion() override;

    // The result and interpretation texts as the options show them (stored as they are).
    static const QStringList& resultCaptions();
    static const QStringList& interpretationCaptions();  // three fixed; the fourth is Text3's

    // ---- work list
    void Form_Load();
    void ssdbgrid_fill(hemora::db::Database& db1);
    void ssdbgrid1_Click();
    void ssdbgrid1_dblclick();
    void Command2_Click();
    void Command4_Click();

    // ---- old findings
    void Command1_Click();
    void Command3_Click();
    void Text16_LostFocus();
    void TVname_LostFocus();
    void CSuchen_Click();
    void CBefDrucken_Click();

    // ---- result panel
    void Option1_Click(int Index);
    void Option2_Click(int Index);
    void text3_lostfocus();
    void CWeiter_Click();
    void CAbbrechen_Click();

    hemora::db::Database db;  // the screen's database, open from load to close

    // ---- controls
    QWidget* Frame2;
    hemora::DataGrid* SSDBGrid1;
    QPushButton* Command4;
    QPushButton* Command1;
    QPushButton* Command2;
    QGroupBox* Frame3;
    QLineEdit* Text16;
    QLineEdit* TVname;
    QPushButton* CSuchen;
    hemora::ListView* ListView1;
    QPushButton* CBefDrucken;
    QPushButton* Command3;
    QWidget* Frame1;
    QLabel* Label1;  // PNr.
    QLabel* Label2;  // surname
    QLabel* Label3;  // first name
    QLabel* Label4;  // admission
    QLabel* Label5;  // birth date
    QLabel* Label6;  // sex
    QLabel* Label7;  // blood group
    QGroupBox* FAKErgebnis;
    QLabel* Label8;
    QRadioButton* Option1[4];
    QWidget* Picture1;
    QRadioButton* Option2[4];
    QLineEdit* Text3;
    QGroupBox* Frame4;
    QLabel* Label11;  // result display
    QLabel* Label12;  // interpretation display
    QPlainTextEdit* Text1;  // remark of the finding
    QLineEdit* Text2;       // internal remark
    QPushButton* CAbbrechen;
    QPushButton* CWeiter;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void limitText1();

    int anm1MaxLen_ = 1024;
    bool closing_ = false;
};
