// The unit trace of the three correction windows: the search frame "Konservensuche...", the
// progress frame "Suchstatus", the result labels and the trace that follows a unit through the stock,
// the history and its movement rows to its patient. Each window derives from UnitTraceWindow and
// chooses the steps in which it differs; the change a window makes acts on the unit the trace ran
// with (traced()), never on what the fields hold by then.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace hemora::trace {

struct Options {
    // The window's name in the registration texts ("[FrmEditKonsStatus] Private Sub Form_Load()").
    const char* module = "FrmEditKonsStatus";
    QString caption;
    QString editCaption;  // the caption of pbEdit
    // Step 3: the history first (extra services), or the stock only (data correction).
    bool historyFirst = false;
    bool searchHistory = true;
    // Step 6: a unit without patient ends the trace; otherwise the patient labels are emptied and it goes on.
    bool stopWithoutPatient = true;
    // Step 5: the found unit shows pbEdit at once.
    bool editOnFound = false;
    // Step 8: the movement rows selected with right-trimmed keys instead of trimmed ones.
    bool rtrimMovementKeys = false;
};

// What the trace found, kept until the next trace or the next change of the fields.
struct Traced {
    bool found = false;      // the unit row was found (step 5)
    bool ready = false;      // the trace ended with an active patient and admission (step 10)
    QString knr, bart;       // as the trace ran: the fields trimmed
    QString unitPnr, unitAufnahme;  // of the unit row
    QString stat;            // the code shown ("FREI" for NULL)
    QString pnr, aufnahme;   // of the newest movement row, as shown in lPatient(1) and lPatient(2)
    QString moveId;          // its IntkrAnal, when the patient and admission are active
};

// The registration text of a procedure of a window: "[module] " + rest, kept for the program's life.
const char* signature(const char* module, const char* rest);

}  // namespace hemora::trace

class UnitTraceWindow : public QWidget {
public:
    ~UnitTraceWindow() override;

    void Form_Load();
    void Text1_Change();
    void Text1_LostFocus();
    void Combo1_Click();
    void Command2_Click();
    void DoClean();

    const hemora::trace::Traced& traced() const { return traced_; }
    QLineEdit* Text1() const { return Text1_; }
    QComboBox* Combo1() const { return Combo1_; }
    QPushButton* pbEdit() const { return pbEdit_; }

protected:
    UnitTraceWindow(const hemora::trace::Options& options, QWidget* parent);

    // The window's own controls go here, below the result rows.
    QVBoxLayout* extraLayout() const { return extra_; }
    // Window start after the product list (Form_Load steps of the window).
    virtual void loadExtra() {}
    // DoClean after its first step.
    virtual void cleanExtra() {}
    // Step 3: the unit row was found (the data correction fills its fields from it).
    virtual void unitRowFound(const hemora::db::Recordset& /*row*/) {}
    // Step 7: the status code shown.
    virtual void statusShown(const QString& /*code*/) {}
    // Steps 9c and 9e: the change controls before reading a movement row's patient, and after
    // finding both of its rows active.
    virtual void walkRowStarted() {}
    virtual void walkRowReady() {}
    virtual void unloadExtra() {}

    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    const char* sig(const char* rest) const { return hemora::trace::signature(opt_.module, rest); }
    void guardedCall(const char* procedure, const std::function<void()>& body);

    hemora::trace::Options opt_;
    hemora::trace::Traced traced_;
    hemora::db::Database db_;  // the window's connection (closed after each trace)

    QGroupBox *Frame1_, *Frame2_;
    QLabel *Label1_, *Label2_, *status_, *Label3_, *Label4_, *Label5_, *Label6_;
    QLineEdit* Text1_;
    QComboBox* Combo1_;
    QPushButton *Command2_, *pbEdit_;
    QLabel* lKonsStatus_[2];
    QLabel* lPatient_[4];
    QLabel* lIntKRAnal_;

private:
    void Form_Unload();
    void closing();
    bool unloaded_ = false;
    QVBoxLayout* extra_;
};
