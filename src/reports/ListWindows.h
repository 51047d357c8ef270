// The small print windows of the routine lists: the day overview (frmdaylist), the autologous-blood
// donor list (FrmEBDruck) and the blood-group validation list (Frm_BGR_VIDIERUNG_DRUCK). Child
// windows of the main window at its top left corner; the main window's commands open them.
#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace hemora::reports {

class frmdaylist : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmdaylist");
    explicit frmdaylist(QWidget* parent = nullptr);
    // Places the window and puts today's date into txt_datum.
    void Form_Load();
    // "&Start Ausgabe": the overview of the typed date text in the preview.
    void pbStart_Click();

private:
    QLineEdit* txt_datum_ = nullptr;
    QPushButton* pbStart_ = nullptr;
};

class FrmEBDruck : public QWidget {
public:
    static inline const QString Name = QStringLiteral("FrmEBDruck");
    explicit FrmEBDruck(QWidget* parent = nullptr);
    void Form_Load();
    // "Ausdruck starten": checks the date; a refused one empties the field without a message.
    void Command2_Click();
    // The collection date "yyyy.mm.dd" of the last press ("" when refused).
    const QString& storedDate() const { return datum_; }

private:
    QLineEdit* Text1_ = nullptr;
    QPushButton* Command2_ = nullptr;
    QString datum_;
};

class Frm_BGR_VIDIERUNG_DRUCK : public QWidget {
public:
    static inline const QString Name = QStringLiteral("Frm_BGR_VIDIERUNG_DRUCK");
    explicit Frm_BGR_VIDIERUNG_DRUCK(QWidget* parent = nullptr);
    void Form_Load();
    // Leaving the first date checks it and copies it into the last date.
    void Txt_von_LostFocus();
    void Txt_bis_LostFocus();
    // "WEITER": prints the list of the two date texts as they stand.
    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool check(QLineEdit* field);
    QLineEdit* Txt_von_ = nullptr;
    QLineEdit* Txt_bis_ = nullptr;
    QPushButton* Command1_ = nullptr;
    bool checking_ = false;
    bool bisTyped_ = false;  // the last date was typed by the user, not copied from the first
};

// Makes the three windows known to the main window's commands.
void registerListWindows();

}  // namespace hemora::reports
