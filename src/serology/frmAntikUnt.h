// frmAntikUnt, "Antikörperbestimmung": the antibody-differentiation workstation. The list face shows
// the open differentiation requests; a request opened from it is entered on the entry face, where
// the specificity boxes, antigen boxes, titres, cold agglutinins and other antibodies build the
// finding text as they are entered. Opened by the menu item AKSUCHE, by the admission store and by
// the blood-group analysis, whose hand-over (gAkPnr, gAkAufnahme) files a request at loading.
#pragma once
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "serology/ScreenParts.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace serology {

class ClickEntryBox;

// A multi-line text box that never holds more than its maximum length, whether typed or pasted.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(const QString& name, QWidget* parent = nullptr);
    void setMaxLength(int n);
    int maxLength() const { return max_; }
    QString text() const { return toPlainText(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int room() const;  // characters that still fit beside the selection they would replace
    int max_ = 0;      // 0: no limit
};

// The next value of an antigen box by a click: "-" -> "+", "+" -> " ", anything else -> "-".
QString nextAntigenValue(const QString& current);

}  // namespace serology

class frmAntikUnt : public QWidget, public serology::RequestHeader {
    Q_OBJECT
public:
    static constexpr int kBoxes = 50;
    static constexpr int kAntigens = 29;
    static constexpr int kColdAgglutinins = 27;  // the antigen box of the cold agglutinins
    static const QString kKaelteagglutinine;

    explicit frmAntikUnt(QWidget* parent = nullptr);
    ~frmAntikUnt() override;

    // ---- window and work list
    void Form_Load();
    void ssdbgrid_fill(hemora::db::Database& db);
    // The work list's statement: the open requests of patients with a current master row.
    static QString listStatement();
    void HScroll1_Change();

    // ---- requests
    void ssdbgrid1_dblclick();
    void Command2_Click();
    void ssdbgrid1_Click();
    void SSDBGrid1_AfterColUpdate(int ColIndex);
    void SSDBGrid1_AfterUpdate();
    void SSDBGrid1_UpdateError();
    void Command3_Click();
    void Command4_Click();
    void pbKorvadoc_Click();

    // ---- entry fields
    void TextANTIGEN_Click(int Index);
    void TextANTIGEN_KeyPress(int Index, int& KeyAscii);
    void text3_lostfocus();
    // Names the antibody for the titre box, which shows the titre recorded for it (empty if none).
    void nameForTitre(const QString& name);
    void Txt_Anderer_KeyPress(int& KeyAscii);
    void Txt_Anderer_LostFocus();
    void Txt_Anderer_MouseDown(int Button);
    void Text1_GotFocus();
    void Text1_MouseDown(int Button);
    void Text2_MouseDown(int Button);

    // ---- finding text
    void make_erg();
    void CAKErg_Click(int Index);
    void Check1_Click();

    // ---- leaving the entry face
    void CAbbrechen_Click();
    void CWeiter_Click();

    // ---- the open request's state: each opening replaces it first, so nothing of the last
    // patient's flags, counts or titres reaches the next one's commit
    struct TiterEintrag {
        QString name, titer;
    };
    struct Request {
        std::vector<TiterEintrag> TiterListe;  // entry n is TiterListe[n - 1]; no fixed size
        QString LetzterTiterAK, LetzterTiter;
        short iAKGefunden = 0;
        short iAKLeistung = 0;
        short iKaelteagglutinine = 0;
        qint32 lAntigenAnzahl = 0;
    };
    Request request_;
    std::vector<TiterEintrag>& TiterListe = request_.TiterListe;
    int TiterAnzahl() const { return static_cast<int>(TiterListe.size()); }
    QString& LetzterTiterAK = request_.LetzterTiterAK;
    QString& LetzterTiter = request_.LetzterTiter;
    short& iAKGefunden = request_.iAKGefunden;
    short& iAKLeistung = request_.iAKLeistung;
    short& iKaelteagglutinine = request_.iKaelteagglutinine;
    qint32& lAntigenAnzahl = request_.lAntigenAnzahl;
    hemora::db::Database dbAnt;  // the screen's database

    // ---- controls
    QWidget* Frame2;
    hemora::DataGrid* SSDBGrid1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QWidget* Frame1;
    // Label1 .. Label7: the request's header (RequestHeader)
    QGroupBox* FAKErgebnis;
    std::array<QCheckBox*, kBoxes> CAKErg;
    std::array<serology::ClickEntryBox*, kAntigens> TextANTIGEN;
    QLineEdit* Text3;
    QLabel* Label12;
    QCheckBox* Check1;
    QLineEdit* Txt_Anderer;
    QPlainTextEdit* TAKErg;
    serology::LimitedTextEdit* Text1;  // remark of the finding
    serology::LimitedTextEdit* Text2;  // internal remark
    std::array<QCheckBox*, 3> Chk_Medium;
    QCheckBox* Check2;
    QLabel* Label15;
    QScrollBar* HScroll1;
    QLabel* Label16;
    QPushButton* CAbbrechen;
    QPushButton* CWeiter;
    QPushButton* pbKorvadoc;

    // A box's Tag: the service code it bills.
    static QString tag(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildListFace();
    QWidget* buildEntryFace();
    QGroupBox* buildResultFrame();
    void handOver();
    void storeDispatchDate(const QString& pnr, const QString& aufnahme, const QString& date);
    QString currentCell(int column) const;

    void backToList();
    bool closing_ = false;
};
