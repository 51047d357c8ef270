// The about box: the program's version and the workstation's name. While it is open its menu
// command "&ÜBER" is disabled; closing it enables the command again.
#pragma once
#include <QWidget>

class QLabel;

namespace hemora {

class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    void Form_Load();
    void Image1_Click();

    // The fixed text of Label2 before the current year.
    static QString label2DesignText();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Unload(short& Cancel);

    QLabel* image1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
};

}  // namespace hemora
