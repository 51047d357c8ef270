// The product choice of the goods-in screen, its manufacturer grid, and the unit number and
// collection date when the user leaves them.
#include "units/frmKonsEin.h"
#include "controls/TypedDate.h"

#include "controls/DataGrid.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/Clock.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "units/mod_SAPMAT.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace hemora;

void frmKonsEin::Combo1_Click()
{
    Proc p("[frmKonsEin] Private Sub Combo1_Click()");
    const QString bart = Combo1_->currentText();
    p(1, [&] {
        sBartTyp_.clear();
        SSDBGrid_Hersteller_->hide();
        SSDBGrid_Hersteller_->setVisibleFlag(false);
        Command1_->setEnabled(true);
    });
    p(2, [&] {
        lKonsAnm_->hide();
        txtKonsAnm_->hide();
        txtKonsAnm_->clear();
    });
    p(3, [&] {
        lSAPMATNR_->hide();
        cmbSAPMATNR_->hide();
        cmbSAPMATNR_->clear();
        cmbSAPMATNR_->setEditText(QString());
        if (lHerstellerIntExt_->text() == QLatin1String("INT") && settings::integer(QStringLiteral("SAPMAT_GET_SAPMATNR")) == 2) {
            lSAPMATNR_->show();
            cmbSAPMATNR_->show();
            mod_SAPMAT::FillSAPMatNr4Bart(vb::rtrim(bart), *cmbSAPMATNR_, dbKonsEin_);
        }
    });
    // No expiry is proposed (KONSEIN_VORSCHLAGDATUM is no longer read): a unit's expiry is its
    // label's, typed or scanned, never today plus the product's shelf life that nobody read.
    db::Recordset rs;
    p(5, [&] {
        rs = dbKonsEin_.query(QStringLiteral("SELECT BARTTYP, eigenblut, BEZEICHNUN, chb FROM blutart WHERE Blutart = ?"), {bart});
        Label6_->clear();
    });
    if (rs.isEOF()) return;
    p(6, [&] { sBartTyp_ = vb::trim(rs.text(QStringLiteral("BARTTYP"))); });
    p(7, [&] {
        // An autologous bag's group is its label's, read on the normal set like any other; the
        // frame "Eigenblutdaten" names its donor and shows her stored group beside it.
        if (!rs.isNull(QStringLiteral("eigenblut")) && rs.field(QStringLiteral("eigenblut")).toInt() == -1) {
            Frame9_->show();
            Frame9_->setEnabled(true);
            Frame9_->raise();
        } else {
            Frame9_->hide();
        }
        Frame3_->show();
    });
    p(8, [&] { Label18_->setText(rs.text(QStringLiteral("BEZEICHNUN"))); });
    p(9, [&] {
        const bool batch = !rs.isNull(QStringLiteral("chb")) && rs.field(QStringLiteral("chb")).toInt() != 0;
        if (batch) {
            Text6_->show();
            Label12_->show();
            Label3_->setText(QStringLiteral("Ch.B.:"));
            Command1_->setText(QStringLiteral("&Konserven aufnehmen"));
            Text6_->clear();
        } else {
            Text6_->hide();
            Label12_->hide();
            Label3_->setText(QStringLiteral("Konservennummer"));
            Command1_->setText(QStringLiteral("&Konserve aufnehmen"));
            if (settings::integer(QStringLiteral("KONSANM4KONSEIN")) == 1) {
                lKonsAnm_->show();
                txtKonsAnm_->show();
                txtKonsAnm_->clear();
            }
        }
    });
    p(10, [&] {
        if (sBartTyp_ == QLatin1String("OKT")) {
            iSuchlaenge_ = 2;
            Frame6_->hide();
            vlxPosNegNT1_->hide();
            vlxRh1_->hide();
        } else if (sBartTyp_ == QLatin1String("APO") || sBartTyp_ == QLatin1String("KNO")) {
            ssdbgrid_Hersteller_fill(dbKonsEin_);
            if (sBartTyp_ == QLatin1String("KNO")) Label3_->setText(QStringLiteral("Knochen-ID:"));
            iSuchlaenge_ = 0;
            Frame9_->hide();
            Frame3_->hide();
        } else {
            iSuchlaenge_ = 10;
            Frame6_->show();
            vlxPosNegNT1_->show();
            vlxRh1_->show();
        }
    });
    p(11, [&] {
        for (QLabel* l : {Label7_, Label8_, Label9_, Label11_}) l->setText(QStringLiteral("-"));
    });
}

void frmKonsEin::ssdbgrid_Hersteller_fill(db::Database& db1)
{
    Proc p("[frmKonsEin] Sub ssdbgrid_Hersteller_fill(db1 As Database)", {{"db1", objParam}});
    QStringList numbers;
    p(1, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT instnr FROM instnrbart WHERE bart = ? AND aktiv = -1 ORDER BY instnr"),
            {vb::trim(Combo1_->currentText())});
        for (const auto& r : rs.rows()) {
            const QString nr = vb::trim(r.at(0).toString());
            if (!numbers.contains(nr)) numbers << nr;
        }
    });
    p(2, [&] {
        SSDBGrid_Hersteller_->removeAll();
        SSDBGrid_Hersteller_->show();
        SSDBGrid_Hersteller_->setVisibleFlag(true);
        SSDBGrid_Hersteller_->setCaption(QStringLiteral("SIE MÜSSEN ZUERST EINEN LIEFERATEN DEFINIERN!"));
        Command1_->setEnabled(false);
    });
    if (numbers.isEmpty() || p.left()) return;
    p(4, [&] {
        for (const QString& nr : numbers) {
            const db::Recordset rs =
                db1.query(QStringLiteral("SELECT INSTNAME FROM inst WHERE aktiv = -1 AND instnr = ?"), {nr});
            if (!rs.isEOF()) SSDBGrid_Hersteller_->addRow({nr, vb::trim(rs.text(QStringLiteral("INSTNAME"))), QStringLiteral("0")});
        }
    });
    p(5, [&] {
        SSDBGrid_Hersteller_->setCaption(QStringLiteral("WÄHLEN SIE BITTE EINEN LIEFERANTEN AUS!"));
        Command1_->setEnabled(true);
    });
}

void frmKonsEin::text3_lostfocus()
{
    Proc p("[frmKonsEin] Private Sub text3_lostfocus()");
    // A check that could not be made ends the Enter road too.
    knrRefused_ = true;
    p(1, [&] {
        QString knr = Text3_->text();
        short test = 0;
        Module8::tstknr(knr, vb::trim(Combo1_->currentText()), test, dbKonsEin_);
        knrRefused_ = test != 0;
        // A refused number stays as typed and selected: the person sees what was refused, and the
        // next scan replaces it.
        if (knrRefused_) Text3_->selectAll();
        else Text3_->setText(knr);
    });
    // A refused number ends the bag it was typed from.
    if (knrRefused_) endBag();
}

void frmKonsEin::Text7_LostFocus()
{
    Proc p("[frmKonsEin] Private Sub Text7_LostFocus()");
    p(1, [&] {
        QString out;
        if (!acceptTypedDate(Text7_, out)) return;
        Text7_->setText(out);
        short fault = 0;
        Module8::datum_check(out, fault);
        if (fault != 0) return;
        const QDate taken = QDate::fromString(out, QStringLiteral("dd.MM.yyyy"));
        // The collection date is checked and kept; the expiry stays the label's.
        if (taken.isValid() && taken <= clock::today()) {
            Text7_->setText(out);
        } else {
            Text7_->clear();
            platform::MsgBox(QStringLiteral("Sie haben ein ungültiges Abnahmedatum - ") + out + QStringLiteral(" - eingegeben"),
                             platform::vbExclamation);
        }
    });
}
