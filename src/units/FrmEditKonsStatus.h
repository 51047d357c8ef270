// "Änderung Konservenstatus": a traced unit put back to issued (AUS) for the patient and admission
// the trace showed, with a typed issue date. The change acts on the traced unit, runs as one unit of
// work on a connection of its own and is refused when the unit changed since the trace; the archive
// cancellation and the SAP reversal of an association site follow the commit.
#pragma once
#include "units/UnitTrace.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace hemora::stock {

// The inputs of a correction: the traced unit, patient, admission, status and movement row, and the
// issue date typed "dd.mm.yyyy".
struct StatusCorrection {
    QString knr, bart, pnr, aufnahme, stat, moveId, ausdatum;
};

enum class CorrectionResult {
    Done,        // committed
    NoGroup,     // the traced status has no road to AUS: nothing written
    Failed,      // an error undid the whole change
    Changed,     // the unit is no longer as the trace showed it: nothing written
    NoMovement,  // the movement row of the trace is gone: nothing written
    Refused,     // a ready unit the issue gate refuses for the patient: nothing written
};

// The status procedures VRN2AUS, VER2AUS, ABG2AUS and BER2AUS: one unit of work on a connection of
// their own from the configured database.
// The administration's due messages are deleted with it (named in `dropped`): none goes for a unit
// standing issued.
// `owed`: the archive's transfusion reports whose cancellation the change noted pending in its own
// unit of work (association sites), named as the pending list names them.
CorrectionResult correctToIssued(const StatusCorrection& c, QString* refusal = nullptr, QStringList* dropped = nullptr,
                                 QStringList* owed = nullptr);
// With BEFUND_LINDGAU 1, after the commit: the archive cancellation and the SAP reversal.
void reverseAfterCorrection(const StatusCorrection& c, hemora::db::Database& db);
// The report cancellations the archive did not take, kept to be offered again: "unit product
// (patient/admission)", oldest first; of one unit when knr is given.
QStringList pendingCancellations(hemora::db::Database& db, const QString& knr = QString(), const QString& bart = QString());
// Offers the kept cancellations again; with Yes each is tried, and what is left is named.
void offerPendingCancellations(hemora::db::Database& db);

}  // namespace hemora::stock

class FrmEditKonsStatus : public UnitTraceWindow {
public:
    explicit FrmEditKonsStatus(QWidget* parent = nullptr);

    void cmbNewState_Click();
    void txtAusDat_Change();
    void pbEdit_Click();

    QComboBox* cmbNewState() const { return cmbNewState_; }
    QLineEdit* txtAusDat() const { return txtAusDat_; }

protected:
    void cleanExtra() override;
    void statusShown(const QString& code) override;
    void walkRowStarted() override;
    void walkRowReady() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* lNewState_[2];
    QComboBox* cmbNewState_;
    // Where the choice stands when the unit's status offers none: why nothing can be changed.
    QLabel* lNoChange_;
    QString shownCode_;
    QLineEdit* txtAusDat_;
};
