// frmCoomb, "Coombs": the one screen of every Coombs-type test. The menu command hands it the test
// mode (hidden label LTabelle); the first tick of Timer1 sets the mode up and fills the work list
// of open requests (Frame2). The selected requests are entered one after another on the entry page
// (Frame1): reaction boxes filled by clicks, the result box and the derived proposals; "&Weiter"
// stores each, "Ab&brechen" goes back, "Untersuchungsanforderung löschen" withdraws requests.
#pragma once
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "data/CoombsScreen.h"

#include <QWidget>
#include <array>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace hemora {
class vlxBgrDetail;
class vlxRhC;
class vlxRhD_1_m;
class vlxRhE;
}  // namespace hemora

namespace serology {
class ClickEntryBox;
}  // namespace serology

class frmCoomb;

// A control of the entry page. The page is built when any of its controls is first reached, so a
// person opening the list waits for no page they do not see, and every reach (the screen's own
// code, the analyser takeover, the tests) finds it standing. Not copied: a copy would keep a null.
template <class T>
class EntryControl {
public:
    explicit EntryControl(frmCoomb* owner) : owner_(owner) {}
    EntryControl(const EntryControl&) = delete;
    EntryControl& operator=(const EntryControl&) = delete;
    EntryControl& operator=(T* w)
    {
        w_ = w;
        return *this;
    }
    T* get() const;
    T* operator->() const { return get(); }
    operator T*() const { return get(); }

private:
    friend class frmCoomb;
    frmCoomb* owner_;
    T* w_ = nullptr;
};

template <class T, std::size_t N>
std::array<EntryControl<T>, N> entryControls(frmCoomb* owner)
{
    return [owner]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<EntryControl<T>, N>{((void)I, EntryControl<T>(owner))...};
    }(std::make_index_sequence<N>{});
}

class frmCoomb : public QWidget, public hemora::CoombsScreen {
    Q_OBJECT
public:
    // The statement of the list of open requests of the request view (`offene_…`), in the list's
    // order. The direct Coombs reads its requests first, then their patients: read from the
    // patients' side it would step through every current master row of the site.
    static QString openRequestsSql(const QString& view);

    explicit frmCoomb(QWidget* parent = nullptr);
    ~frmCoomb() override;

    // ---- work list and modes
    void Form_Load();
    void Timer1_Timer();
    void pbCheckASTM_Click();
    void SSDataGrid1_Click();
    void SSDataGrid1_DblClick();
    void Command2_Click();
    void Command1_Click();

    // ---- entry page
    void fill_pict2();
    void T_Erg_Click(int Index);
    void T_ID_Click(int Index);
    void T_ROE_Click(int Index);
    void T_Erg_KeyPress(int Index, int& keyascii);
    void T_ID_KeyPress(int Index, int& keyascii);
    void T_ROE_KeyPress(int Index, int& keyascii);
    void Text_AK_Screening_Click();
    void Text_AK_Screening_KeyPress(int& keyascii);
    void vlxRhD_1_m1_Click();

    // ---- commit, cancel, withdrawal
    void CWeiter_Click();
    void CAbbrechen_Click();
    void Command3_Click();

    // ---- CoombsScreen
    void setTestMode(const QString& lTabelle) override;
    QString testMode() const override;
    AstmSample astmSample() const override;
    void setAstmSample(const AstmSample& sample) override;
    void ClearASTMVAR() override;
    void setDetailReaction(int index, const QString& reading) override;
    void setMonoReaction(int index, const QString& reading) override;
    void setICTSGPReaction(int cell, const QString& reading) override;
    void showIdTab() override;
    void reset_vlxICTSGP() override;
    void aenderung_patstamm(const QString& Pnr, const QString& Rh_erg, hemora::db::Database& db1) override;

    // The Rh formula of the three Rh controls, joined and not trimmed.
    QString rhFormula() const;

    // ---- form state
    QString sASTMPNR, sASTMAUFNAHME, sASTMKISNR, sASTMWANNEIN, sASTMHEMORATEST;
    hemora::db::Database dbCoomb;
    QString sLetztesErgebnis;
    QString sOffeneView;
    QString sTestTabelle;
    short iAuswahlIndex = 0;
    QString sErgebnisvorschlag;
    // The Rh formula the controls showed when this request was opened: only a change of it reaches the master.
    QString sRhPreset;
    short iListeHatZeilen = 0;
    short bASTMAnsicht = 0;
    QString sASTMTest;

    // ---- controls
    QLabel* LTabelle;
    QTimer* Timer1;
    QWidget* Frame2;
    hemora::DataGrid* SSDataGrid1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* pbCheckASTM;
    QLabel* stHinweis;
    EntryControl<QWidget> Frame1{this};
    EntryControl<QLabel> Label1{this};  // PNr.
    EntryControl<QLabel> Label2{this};  // surname
    EntryControl<QLabel> Label3{this};  // first name
    EntryControl<QLabel> Label4{this};  // admission
    EntryControl<QLabel> Label5{this};  // birth date
    EntryControl<QLabel> Label6{this};  // sex
    EntryControl<QLabel> Label7{this};  // blood group
    EntryControl<QGroupBox> FAKErgebnis{this};
    EntryControl<serology::ClickEntryBox> Text_AK_Screening{this};
    EntryControl<QLabel> Label15{this};
    EntryControl<QCheckBox> Check1{this};
    EntryControl<QLineEdit> Txt_Anmerkung{this};
    EntryControl<QLineEdit> txtIntAnmerkung{this};
    EntryControl<QGroupBox> frDetail{this};
    std::array<EntryControl<serology::ClickEntryBox>, 2> T_Erg = entryControls<serology::ClickEntryBox, 2>(this);
    std::array<EntryControl<QLabel>, 2> L_Bez = entryControls<QLabel, 2>(this);
    EntryControl<QGroupBox> frTabDetail{this};
    EntryControl<QTabWidget> SSIndexTab1{this};
    EntryControl<QGroupBox> Frame3{this};
    EntryControl<QGroupBox> Frame5{this};
    EntryControl<QGroupBox> Frame7{this};
    std::array<EntryControl<serology::ClickEntryBox>, 24> T_ID = entryControls<serology::ClickEntryBox, 24>(this);
    std::array<EntryControl<serology::ClickEntryBox>, 6> T_ROE = entryControls<serology::ClickEntryBox, 6>(this);
    std::array<EntryControl<QLabel>, 20> L_MonoC = entryControls<QLabel, 20>(this);  // 0..11 on the tabs; 13, 15 and 19 on Frame5
    EntryControl<QLabel> Label16{this};
    EntryControl<QLabel> Label17{this};
    EntryControl<QLabel> Label18{this};
    EntryControl<QLabel> Label19{this};
    EntryControl<QLabel> Label20{this};
    EntryControl<hemora::vlxBgrDetail> vlxICTSGP{this};
    EntryControl<QGroupBox> frRH{this};
    EntryControl<hemora::vlxRhC> vlxRhC1{this};
    EntryControl<hemora::vlxRhD_1_m> vlxRhD_1_m1{this};
    EntryControl<hemora::vlxRhE> vlxRhE1{this};
    EntryControl<QPushButton> CAbbrechen{this};
    EntryControl<QPushButton> CWeiter{this};
    EntryControl<QPushButton> Command1{this};

    // The entry page, built on first use.
    QWidget* entryPage();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    template <class T>
    friend class EntryControl;
    void buildEntryPage();
    void ensureEntryPage();
    // Runs a step of the opening on the entry page now if it stands, else when it is built.
    void whenEntryBuilt(std::function<void()> step);
    void setUpMode();
    bool instrumentConditionHolds(const QString& pnr);
    void openSelected(int position);
    void loadAnalyserResult();
    // The extra test LTabelle names (by name or table), -1 for none.
    int extraTestIndex() const;
    void archiveCheckAndPrint(const QString& Pnr, const QString& AUFNAHME, const QString& erg, int extra, bool& stop);

    bool closing_ = false;
    bool entryBuilt_ = false;
    std::vector<std::function<void()>> entrySteps_;
};

template <class T>
T* EntryControl<T>::get() const
{
    owner_->ensureEntryPage();
    return w_;
}
