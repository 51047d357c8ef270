// frmHepaFunktion, "Heparin Funktionsuntersuchung": the heparin/PF4 antibody test. The work list
// shows the open requests the admission wrote into hepa_befun; a request opens on the result panel,
// where "&Weiter" stores result and interpretation into the admission's open rows, files the
// internal remark and prints the finding. The old-findings panel finds earlier findings by name and
// prints them again as duplicates. Opened by the menu item Hepa_f.
#pragma once
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "serology/Face.h"
#include "serology/ScreenParts.h"

#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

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

// The screens' green commit button (bold, its font scaled).
void green(QPushButton* b, double scale);

// The controls both haemostasis screens have: the work list with the old-findings face behind it,
// the request header, the summary and internal remark and the entry face's two buttons. The list
// and old-findings faces stand with the screen (the old-findings name box, first in the tab order,
// takes the focus at the opening), but for the old findings' list, built when first reached; the
// entry face is built when first reached if its screen gives it a builder.
struct ScreenControls {
    ScreenControls() = default;
    ScreenControls(const ScreenControls&) = delete;
    ScreenControls& operator=(const ScreenControls&) = delete;

    Face entryFace;
    Face oldFindingsList;

    QWidget* Frame2;
    hemora::DataGrid* SSDBGrid1;
    QPushButton* Command4;
    QPushButton* Command1;
    QPushButton* Command2;
    QGroupBox* Frame3;
    QLineEdit* Text16;
    QLineEdit* TVname;
    QPushButton* CSuchen;
    FaceControl<hemora::ListView> ListView1{oldFindingsList};
    QPushButton* CBefDrucken;
    QPushButton* Command3;
    FaceControl<QWidget> Frame1{entryFace};
    // The header naming the request; Label1 and Label4 hold the keys the commit stores into.
    FaceControl<QLabel> Label1{entryFace};  // PNr.
    FaceControl<QLabel> Label2{entryFace};  // surname
    FaceControl<QLabel> Label3{entryFace};  // first name
    FaceControl<QLabel> Label4{entryFace};  // admission
    FaceControl<QLabel> Label5{entryFace};  // birth date
    FaceControl<QLabel> Label6{entryFace};  // sex
    FaceControl<QLabel> Label7{entryFace};  // blood group
    FaceControl<QGroupBox> FAKErgebnis{entryFace};
    FaceControl<QPlainTextEdit> Text1{entryFace};  // remark or summary of the finding
    FaceControl<QLineEdit> Text2{entryFace};       // internal remark
    FaceControl<QPushButton> CAbbrechen{entryFace};
    FaceControl<QPushButton> CWeiter{entryFace};
};

// Frame2 with the work list and, behind it, the old-findings face, added to `outer`; the labels of
// the two name boxes are named per screen.
void buildListFaces(QWidget* screen, QVBoxLayout* outer, ScreenControls& c, const QString& surnameLabel, const QString& firstNameLabel);
// The list face's and old-findings face's buttons and name boxes connected to the screen's handlers.
template <class Screen>
void connectListFaces(Screen* s)
{
    QObject::connect(s->SSDBGrid1, &hemora::DataGrid::clicked, s, &Screen::ssdbgrid1_Click);
    QObject::connect(s->SSDBGrid1, &hemora::DataGrid::doubleClicked, s, &Screen::ssdbgrid1_dblclick);
    QObject::connect(s->Command2, &QPushButton::clicked, s, &Screen::Command2_Click);
    QObject::connect(s->Command4, &QPushButton::clicked, s, &Screen::Command4_Click);
    QObject::connect(s->Command1, &QPushButton::clicked, s, &Screen::Command1_Click);
    QObject::connect(s->Command3, &QPushButton::clicked, s, &Screen::Command3_Click);
    QObject::connect(s->CSuchen, &QPushButton::clicked, s, &Screen::CSuchen_Click);
    QObject::connect(s->CBefDrucken, &QPushButton::clicked, s, &Screen::CBefDrucken_Click);
    // The search button is the window's default: Return in a name box searches.
    QObject::connect(s->Text16, &QLineEdit::returnPressed, s->CSuchen, &QPushButton::click);
    QObject::connect(s->TVname, &QLineEdit::returnPressed, s->CSuchen, &QPushButton::click);
    s->Text16->installEventFilter(s);
    s->TVname->installEventFilter(s);
    s->entryFace.whenStanding([s] {
        QObject::connect(s->CWeiter, &QPushButton::clicked, s, &Screen::CWeiter_Click);
        QObject::connect(s->CAbbrechen, &QPushButton::clicked, s, &Screen::CAbbrechen_Click);
    });
}
// The old-findings list set to full-row selection with its columns shared out over its laid-out
// width; a list not built yet is prepared so when it is.
void prepareOldFindingsList(QWidget* screen, ScreenControls& c);
// The work list emptied and filled with the open requests of `table` as steps 1 to 3 of the
// caller's procedure.
void fillWorkList(hemora::Proc& p, hemora::db::Database& db, const QString& table, hemora::DataGrid& grid);
// An MDI child frame fixed at its size, without minimise and maximise buttons, at the area's top left.
void dockSubWindow(QWidget* screen);
// The opening of the selected request of `table` as steps 1 to 6 of the caller's procedure: the
// header's keys emptied and read back from the request as a guard, the names from the grid, the
// entry face shown. Nothing happens without a selection.
void openSelectedRequest(hemora::Proc& p, hemora::db::Database& db, const QString& table, ScreenControls& c);
// The marked requests of `table` withdrawn, their keys read before any write, in marking order.
void withdrawMarkedRequests(hemora::db::Database& db, const QString& table, hemora::DataGrid& grid);
// The old-findings face shown over the list with empty name boxes, its list built.
void showOldFindings(ScreenControls& c);
// Back from the entry face to the list face.
void showListFace(ScreenControls& c);
// A non-empty internal remark, filed under the admission as typed.
void fileInternalRemark(QLineEdit* remark, const QString& pnr, const QString& aufnahme, hemora::db::Database& db);
// The admission's ward for the findings print.
QString station(const QString& pnr, const QString& aufnahme, hemora::db::Database& db);

}  // namespace serology::haemostasis

class frmHepaFunktion : public QWidget, public serology::haemostasis::ScreenControls {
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

    // ---- controls beside the shared ones (ScreenControls), all on the entry face
    serology::FaceControl<QLabel> Label8{entryFace};
    std::array<serology::FaceControl<QRadioButton>, 4> Option1 = serology::faceControls<QRadioButton, 4>(entryFace);
    serology::FaceControl<QWidget> Picture1{entryFace};
    std::array<serology::FaceControl<QRadioButton>, 4> Option2 = serology::faceControls<QRadioButton, 4>(entryFace);
    serology::FaceControl<QLineEdit> Text3{entryFace};
    serology::FaceControl<QGroupBox> Frame4{entryFace};
    serology::FaceControl<QLabel> Label11{entryFace};  // result display
    serology::FaceControl<QLabel> Label12{entryFace};  // interpretation display

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEntryFace();
    void limitText1();

    // What this opening of a request chose; each opening replaces it first.
    struct Request {
        bool resultChosen = false;  // a result option clicked by a person for this request
    };
    Request request_;
    void emptyResultPanel();
    int anm1MaxLen_ = 1024;
    bool closing_ = false;
};
