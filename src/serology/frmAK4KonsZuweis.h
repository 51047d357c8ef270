// "Konservenzuweisung zur Antigenbestimmung bei Blutprodukten": the open antigen-typing requests,
// one request opened on its patient page with the free units of its product and group, assigning
// units for typing and releasing them, and the closing page.
#pragma once
#include "core/Db.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hemora {
class DataGrid;
}

// The free-unit statement, built from fixed pieces; every value is bound.
struct AK4FreeUnitsQuery {
    QString sql;
    QList<QVariant> params;
};
// The order clause of SORT_BEI_KONSZU: blutban1 columns and substr(column, n, m) items, each with
// ASC or DESC, with or without a leading "ORDER BY". Anything else raises an error naming the key.
QString ak4konsOrderClause(const QString& setting);
// The Kell question's flag: a woman (or no recorded sex) whose birth year, the last four characters
// of "dd.mm.yyyy", lies less than 50 years back; a year that is no number counts as year 0.
bool ak4konsKellWarnung(const QString& geschlecht, const QString& gdat, int currentYear);
// The groups the extra boxes offer (Check2 first) for a patient's group and the product kind.
QStringList ak4konsExtraGroups(const QString& patBgr, short bgrLen, short thrombo, bool patNegBlutPos);

class frmAK4KonsZuweis : public QWidget {
public:
    explicit frmAK4KonsZuweis(QWidget* parent = nullptr);
    ~frmAK4KonsZuweis() override;

    // The screen's procedures, public for the tests.
    void Form_Load();
    bool Form_Unload();  // false: the closing was cancelled (the patient page leads to the closing page)
    void requery_list();
    void ssdbgrid1_dblclick();
    void Command8_Click();
    void Command1_Click();
    void set_page2();
    void filldata2();
    AK4FreeUnitsQuery freeUnitsQuery();
    void ssdbgrid3_fill(const AK4FreeUnitsQuery& q);
    void requery_assigned();
    void Check2_Click();
    void ssdbgrid3_Click();
    void SSDBGRID2_Click();
    void HeadClick(hemora::DataGrid* grid);
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void txt_knr_LostFocus();

    // State of the opened request.
    QString sPnr, sAufnahme, sGdat, sName, sVorname, sBgr, sBart, sGeschlecht;
    short iKanz = 0, iKRest = 0, iThrombo = 0, iBgrLen = 3, iKrTest = 0;
    bool bKellWarnung = false, bListeGedruckt = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void closeScreen();
    QList<QCheckBox*> boxes() const;

    hemora::db::Database dbZuweis;
    bool unloaded_ = false;

public:
    // Controls, by their names.
    QFrame *Frame1, *Frame2, *Picture12;
    QGroupBox *Frame3, *Frame4, *Frame5, *Frm_NBN;
    hemora::DataGrid *SSDBGrid1, *SSDBGrid2, *SSDBGrid3;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7, *Command8;
    QLabel *Label1, *Label2, *Label6, *Label7, *Label8, *Label9, *Label13, *Label15, *LBgr, *LAK;
    QLabel* LBeftext[6];
    QLineEdit* txt_knr;
    QCheckBox *Check2, *Check3, *Check4, *Check5, *Check6, *Check7, *Check8, *Check9, *Check10, *Check11;
    QPlainTextEdit* Text1;
};
