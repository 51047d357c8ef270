// "Änderung Konservendaten": the delivery data of a unit in stock (delivery-note number, supplier,
// receipt and expiry date) corrected as a new version of its stock row; a past expiry, once
// confirmed, starts the daily job. The correction acts on the unit the trace ran with.
#pragma once
#include "units/UnitTrace.h"

class QComboBox;
class QLabel;
class QLineEdit;

class FrmEditKons : public UnitTraceWindow {
public:
    explicit FrmEditKons(QWidget* parent = nullptr);

    void pbEdit_Click();

protected:
    void loadExtra() override;
    void cleanExtra() override;
    void unitRowFound(const hemora::db::Recordset& row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel *lLSNR_, *lLieferant_, *lEingangsdatum_, *lAblaufdatum_;
    QLineEdit *txtLSNR_, *txtEingangsdatum_, *txtAblaufdatum_;
    QComboBox* cmbLief_;
};

// "Extraleistung Konserven": the emergency service of a unit billed afterwards as a copy of the
// unit's billing row. The test for an existing emergency row and the copy are one unit of work
// that first locks the billing row, so two workstations never both bill it.
class FrmEditKonsLeistung : public UnitTraceWindow {
public:
    explicit FrmEditKonsLeistung(QWidget* parent = nullptr);

    void pbEdit_Click();

protected:
    void cleanExtra() override;

private:
    class QCheckBox* chkNotfallLeistung_;
};

namespace hemora::stock {
// The key of an emergency row: PNR, the admission's last two characters, "yymmdd", "hh:mm:ss", the
// user code as a number and a random number below 1000 as single precision writes it.
QString emergencyKey(const QString& pnr, const QString& aufnahme);
}
