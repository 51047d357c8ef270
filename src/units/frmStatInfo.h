// frmStatInfo, "Stationsinformation": where a patient admission lies and which account is charged.
// A small top-level window that only reads: the opener hands it the patient and the admission
// number ("pnr<TAB>aufnahme" as the registry's mode value) and shows it modal; every activation
// reads the active master row, the admission's ward and the ward's account anew. Closing discards
// the window, so each opening starts from a fresh one.
#pragma once
#include <QWidget>
#include <array>

class QLabel;

namespace hemora {

class frmStatInfo : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Name = "frmStatInfo";

    explicit frmStatInfo(QWidget* parent = nullptr);

    // The opener's values into Label2 and Label3: patient and admission number separated by a TAB.
    void setPatient(const QString& pnrTabAufnahme);
    // Shows the window modal and returns once it is closed.
    void showModal();

    void Form_Activate();
    // How many activations have filled the window (tests wait for the first).
    int activations() const { return activations_; }

    QLabel* Label2 = nullptr;  // patient number
    QLabel* Label3 = nullptr;  // admission number
    QLabel* Label4 = nullptr;  // ward
    QLabel* Label5 = nullptr;  // account
    QLabel* Label6 = nullptr;  // surname
    QLabel* Label7 = nullptr;  // birth date
    std::array<QLabel*, 6> Label1{};  // the caption labels

signals:
    void hidden();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int activations_ = 0;
};

// Registers the window with the screen registry as a top-level window: its mode value is the
// opener's "pnr<TAB>aufnahme", its operation "showModal".
void registerStatInfoWindow();

}  // namespace hemora
