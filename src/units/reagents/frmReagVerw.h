// The reagent management window "Reagenzienverwaltung": new lots, the reagent list under six views,
// the used-up report, the start of use and the extension of a lot's expiry, each on its own page.
// Each short list keeps the lot last clicked in it; an action acts only on its own list's lot.
#pragma once
#include "core/Db.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QTimer;

namespace hemora {

class DataGrid;

class frmReagVerw : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmReagVerw");
    explicit frmReagVerw(QWidget* parent = nullptr);
    ~frmReagVerw() override;

    // Opening and first fill (the timer's one tick, about 2 s after opening).
    void Form_Load();
    void Timer1_Timer();
    void TabStrip2_Click();
    // The view selection; the index is not used.
    void chkAnzeige_Click(int index);
    void anzeige_reset();
    void resetpic1();

    // The list builders; fill_dataliste appends the configured order itself.
    void fill_dataliste(QString sqlstring, const QString& modus);
    void fill_reagenzien_aktuell();
    void fill_reagenzien_aktuell_start();
    void fill_reagenzien_verlaengern();

    // The lot actions.
    void pbAdd_Click();
    void Command1_Click();
    void pbVerbraucht_Click();
    void pbAktiv_Click();
    void pbPrint4Dayly_Click();
    void Command2_Click();
    void cbHersteller_LostFocus();
    void cbProdukt_Click();
    void efEintrag_LostFocus(int index);

    // The row choice in the three short lists.
    void gridVerbraucht_Click();
    void SSDBGrid1_Click();
    void SSDBGRID2_Click();

    QTimer* Timer1() const { return Timer1_; }
    // The lot each short list holds (0: none clicked yet).
    long selectedUsedUp() const { return selVerbraucht_; }
    long selectedStart() const { return selStart_; }
    long selectedExtension() const { return selVerlaengern_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addRows(DataGrid* grid, const QString& sql, bool startOnly);
    QString orderBy();
    int page() const;

    db::Database db_;
    QTimer* Timer1_ = nullptr;
    QTabBar* TabStrip2_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::array<QCheckBox*, 6> chkAnzeige_{};
    DataGrid *gridListe_ = nullptr, *gridVerbraucht_ = nullptr, *SSDBGrid1_ = nullptr, *SSDBGrid2_ = nullptr;
    QComboBox *cbHersteller_ = nullptr, *cbProdukt_ = nullptr, *cbAnalyse_ = nullptr;
    std::array<QLineEdit*, 6> efEintrag_{};  // 2 to 5 used
    QRadioButton *o_p4d_ja_ = nullptr, *o_p4d_nein_ = nullptr;
    QPushButton *pbAdd_ = nullptr, *pbAktiv_ = nullptr, *pbPrint4Dayly_ = nullptr, *pbVerbraucht_ = nullptr,
                *Command1_ = nullptr, *Command2_ = nullptr;
    QLabel *txProdukt_ = nullptr, *txHersteller_ = nullptr, *txAnalyse_ = nullptr;
    QLabel *Label2_ = nullptr, *Label3_ = nullptr, *Label4_ = nullptr, *Label8_ = nullptr, *Label9_ = nullptr,
           *Label10_ = nullptr;
    QLineEdit *efVerbraucht_ = nullptr, *Text1_ = nullptr, *Text2_ = nullptr;
    long selVerbraucht_ = 0, selStart_ = 0, selVerlaengern_ = 0;
    bool sortTold_ = false;
};

// Makes frmReagVerw and frmReagDruck known to the screen registry.
void registerReagentScreens();

}  // namespace hemora
