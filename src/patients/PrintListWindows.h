// Two small windows of the routine lists that show rows of the day: the list of day numbers
// (frmLiTagNr, on screen only) and the fee note of a blood-group determination (frmHonorarnote,
// opened from the patient data window through honorarnoteOeffnen).
#pragma once
#include <QRect>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace hemora {

class DataGrid;
class ListView;

class frmLiTagNr : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmLiTagNr");
    explicit frmLiTagNr(QWidget* parent = nullptr);
    // Places the window and puts today's date into txtDatum.
    void Form_Load();
    // "Start Ausgabe": the day's rows of the source SHOW_LISTE_TAGESNUMMERN chooses.
    void pbStart_Click();

private:
    QLineEdit* txtDatum_ = nullptr;
    QPushButton* pbStart_ = nullptr;
    DataGrid* grLiTagNr_ = nullptr;
};

class frmHonorarnote : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmHonorarnote");
    explicit frmHonorarnote(QWidget* parent = nullptr);
    // The timer's first tick: the patient's active blood-group determinations into the list.
    void Timer1_Timer();
    // "Start &Ausgabe": the fee note of the selected determination.
    void pbStart_Click();

    // What the opener hands over.
    struct Patient {
        QString pnr, name, vorname, gebdat, bgr;
        QRect geometry;  // the opener's window (position and size)
    };
    void take(const Patient& patient);

private:
    QLabel *lName_ = nullptr, *lPNR_ = nullptr, *lGebDat_ = nullptr, *lNachName_ = nullptr, *lVorname_ = nullptr,
           *lBGR_ = nullptr;
    ListView* ListView1_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QPushButton* pbStart_ = nullptr;
};

// The one way into the fee note: opens (or brings forward) the window for the patient, with the
// opener's geometry; the list is filled by the window's timer about a second later.
void honorarnoteOeffnen(const frmHonorarnote::Patient& patient);

// Makes frmLiTagNr and frmHonorarnote known to the screen registry.
void registerPrintListWindows();

}  // namespace hemora
