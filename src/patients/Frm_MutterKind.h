// The mother-child window "Mutter/Kind": links a mother's record to her child's, removes such a
// link, and shows a patient's mother with all her linked children, their blood groups and
// antibody findings. Three frames lie on top of each other; the mode in Lbl_Art brings one forward.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hemora {
class DataGrid;
}

class Frm_MutterKind : public QWidget {
public:
    static inline const QString Name = QStringLiteral("Frm_MutterKind");

    explicit Frm_MutterKind(QWidget* parent = nullptr);
    ~Frm_MutterKind() override;

    // The callers' road into the display: busy cursor on the caller, mode and number set, the window
    // shown, pending events run, formstart, cursor back.
    static void open(const QString& mode, const QString& pnr, QWidget* caller = nullptr);
    // Registers the window: its mode, its start; its closing gives its menu item back itself.
    static void registerWindow();

    void setMode(const QString& mode);     // Lbl_Art
    void setPatient(const QString& pnr);   // LBL_PNR, as the caller gives it
    QString mode() const;
    // The frame in front ("Frame1", "Frame2", "Frame4"; "" before the first mode).
    QString front() const { return front_; }

    void formstart();
    void Form_Load();
    void Form_Unload();
    void darstellung_anzeige();
    void Fill_Muttertier(const QString& pnr);
    void Fill_kind(const QString& pnr);

    // Linking.
    void CSuchen_Click();
    void Command1_Click();
    // Removing.
    void Command3_Click();
    void Command2_Click();
    void Fill_grid2(const QString& mother, const QStringList& children);

    // The antibody text of a patient's display row.
    QString antibodyText(const QString& pnr);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bringForward(QWidget* frame);
    void cleanName(QLineEdit* field, const char* signature);

    QLabel* Lbl_Art_ = nullptr;
    QGroupBox* Frame1_ = nullptr;
    QGroupBox* FrameSuche_ = nullptr;
    QLineEdit* Tname_ = nullptr;
    QLineEdit* TVname_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    QLineEdit* Text2_ = nullptr;
    QLabel* LStatus_ = nullptr;
    QPushButton* CSuchen_ = nullptr;
    QPushButton* Command1_ = nullptr;
    hemora::DataGrid* PatDat_ = nullptr;
    hemora::DataGrid* SSDBGrid1_ = nullptr;
    QGroupBox* Frame2_ = nullptr;
    QGroupBox* Frame3_ = nullptr;
    QLineEdit* Text3_ = nullptr;
    QLineEdit* Text4_ = nullptr;
    QPushButton* Command3_ = nullptr;
    QPushButton* Command2_ = nullptr;
    hemora::DataGrid* SSDBGrid2_ = nullptr;
    QGroupBox* Frame4_ = nullptr;
    hemora::DataGrid* SSDBGrid3_ = nullptr;
    QLabel* LBL_PNR_ = nullptr;
    hemora::DataGrid* SSDBGrid4_ = nullptr;

    hemora::db::Database db_;
    QString front_;
    bool unloaded_ = false;
};
