// Taking a unit into the receipt list: the expiry check, the checks of the unit's data, the single
// unit and the batch, and the composition of the unit's blood group from its entry controls.
#include "units/frmKonsEin.h"
#include "units/DeliveryGroups.h"

#include "controls/DataGrid.h"
#include "controls/TypedDate.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/Clock.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_sendkeys.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "units/frmKonsEinList.h"
#include "units/mod_SAPMAT.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <cmath>

using namespace hemora;

namespace {

// The number at the start of a text, as the system's Val reads it ("0.4abc" -> 0.4, "abc" -> 0).
double leadingValue(const QString& text)
{
    const QString t = vb::ltrim(text);
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) ++i;
    while (i < t.size() && t.at(i).isDigit()) ++i;
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t.at(i).isDigit()) ++i;
    }
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok ? v : 0.0;
}

// "dd.mm.yyyy" as year, month, day for comparing.
QString sortable(const QString& d) { return d.mid(6, 4) + d.mid(3, 2) + d.left(2); }

}  // namespace

bool frmKonsEin::CheckAblDat()
{
    Proc p("[frmKonsEin] Private Sub CheckAblDat()");
    bool ok = true;
    QString expiry;
    // A text that is no date is refused with the check's own words, once, and the box emptied; it
    // is never compared as an empty date.
    p(1, [&] {
        if (vb::trim(Text2_->text()).isEmpty()) {
            platform::MsgBox(QStringLiteral("Das Ablaufdatum der Konserve fehlt! Bitte das Ablaufdatum vom Etikett eingeben."),
                             platform::vbExclamation);
            ok = false;
            return;
        }
        ok = acceptTypedDate(Text2_, expiry);
    });
    if (!ok || p.left()) {
        Text2_->setFocus();
        return false;
    }
    QString today, limit;
    p(2, [&] {
        today = clock::today().toString(QStringLiteral("dd.MM.yyyy"));
        limit = clock::today().addDays(haltbar()).toString(QStringLiteral("dd.MM.yyyy"));
    });
    p(3, [&] {
        short e = 0;
        Module8::datum_check(expiry, e);
        if (e != 0) expiry.clear(), ok = false, Text2_->setFocus();
        Module8::datum_check(today, e);
        Module8::datum_check(limit, e);
    });
    p(4, [&] {
        if (ok && sortable(expiry) < sortable(today)) {
            // A refusal: it carries the warning icon like the unit's other refusals.
            platform::MsgBox(QStringLiteral("Es wurde ein Ablaufdatum kleiner als das heutige Datum eingegeben (") + expiry +
                                 QStringLiteral(")"),
                             platform::vbOKOnly | platform::vbExclamation);
            expiry.clear();
            ok = false;
            Text2_->setFocus();
        }
    });
    p(5, [&] {
        if (ok && sortable(expiry) > sortable(limit)) {
            platform::MsgBox(QStringLiteral("Es wurde ein Ablaufdatum größer als heute + Laufzeit der Konserve eingegeben (") +
                                 expiry + QStringLiteral(")"),
                             platform::vbOKOnly | platform::vbExclamation);
            expiry.clear();
            ok = false;
            Text2_->setFocus();
        }
    });
    p(6, [&] { Text2_->setText(expiry); });
    // A check that could not be made never lets a unit through.
    return ok && !p.left() && p.outcome() == Proc::Completed;
}

void frmKonsEin::Command1_Click()
{
    const int before = list_->grdGrid1()->rowCount();
    // A press that lists nothing ends the bag in hand: the next one's group, expiry and codes are
    // read from its own label, never left over from this one.
    const auto end = qScopeGuard([&] {
        if (list_->grdGrid1()->rowCount() == before && bcRefusal_.isEmpty()) endBag();
    });
    Proc p("[frmKonsEin] Private Sub Command1_Click()");
    bool stop = false;
    const auto refuse = [&](const QString& text) {
        platform::MsgBox(text, platform::vbOKOnly | platform::vbCritical);
        stop = true;
    };
    const QString bart = vb::trim(Combo1_->currentText());
    if (!bcRefusal_.isEmpty()) {
        refuse(bcRefusal_ + QStringLiteral("\r\nBitte mit \"Leeren\" die Barcodefelder leeren."));
        return;
    }
    p.guard(14, [&] {
        if (Combo1_->currentIndex() < 0 || bart.isEmpty()) refuse(QStringLiteral("Sie haben kein Blutprodukt ausgewählt!"));
    });
    if (stop || p.left()) return;
    p.guard(1, [&] { stop = !CheckAblDat(); });
    if (stop || p.left()) return;
    QString manufacturer(""), bartcode(""), remark(""), sapmatnr("");
    const bool sap = settings::integer(QStringLiteral("SAPMAT_GET_SAPMATNR")) == 2;
    p.guard(2, [&] {
        if (sBartTyp_ != QLatin1String("APO") && sBartTyp_ != QLatin1String("KNO")) return;
        for (int r = 0; r < SSDBGrid_Hersteller_->rowCount(); ++r)
            if (SSDBGrid_Hersteller_->cell(r, 2) == QLatin1String("-1")) manufacturer = SSDBGrid_Hersteller_->cell(r, 0);
    });
    p.guard(3, [&] {
        if (settings::integer(QStringLiteral("BARTCODE4LIEFERUNG")) == 1) bartcode = Module7::GetBartCode4Blutart(vb::rtrim(bart), dbKonsEin_);
    });
    p.guard(4, [&] {
        if (settings::integer(QStringLiteral("KONSANM4KONSEIN")) == 1) remark = txtKonsAnm_->toPlainText();
    });
    p.guard(5, [&] {
        if (!sap) return;
        if (!cmbSAPMATNR_->isHidden()) {
            sapmatnr = cmbSAPMATNR_->currentText();
            return;
        }
        sapmatnr = mod_SAPMAT::GetSAPMatNr4BartLieferant(vb::rtrim(bart), lInstNr_->text(), dbKonsEin_);
        if (vb::rtrim(sapmatnr).isEmpty()) {
            lSAPMATNR_->show();
            cmbSAPMATNR_->show();
            cmbSAPMATNR_->clear();
            cmbSAPMATNR_->setEditText(QString());
            platform::MsgBox(QStringLiteral("Für dieses Blutprodukt von diesem Lieferanten kann keine SAP-Materialnummer "
                                            "bestimmt werden, bitte manuell eingeben oder in HemoraAdmin eine "
                                            "SAP-Materialnummer anlegen !!"),
                             platform::vbOKOnly | platform::vbCritical);
        }
    });
    if (p.left()) return;
    p.guard(6, [&] {
        if (!Text6_->isHidden() && !(leadingValue(Text6_->text()) > 0)) refuse(QStringLiteral("Sie haben keine Menge ausgewählt"));
    });
    if (stop || p.left()) return;
    p.guard(7, [&] {
        if (autologousMode() && vb::trim(Label7_->text()) == QLatin1String("-"))
            refuse(QStringLiteral("Sie haben noch keine Patienten ausgewählt"));
    });
    if (stop || p.left()) return;
    p.guard(8, [&] {
        // Every bag's group is its own label's, an autologous one's too.
        const QString bgr = vb::trim(Label6_->text());
        if (iSuchlaenge_ >= 2 && vb::trim(vlxBlutgruppe1_->value()).isEmpty()) {
            refuse(QStringLiteral("Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen."));
            vlxBlutgruppe1_->setFocus();
        } else if (iSuchlaenge_ > 2 && bgr.size() < 3) refuse(QStringLiteral("Ungültige Blutgruppenbeschreibung!"));
        else if (iSuchlaenge_ == 2 && vb::trim(Label6_->text()).isEmpty())
            refuse(QStringLiteral("Ungültige Blutgruppenbeschreibung!"));
    });
    if (stop || p.left()) return;
    p.guard(15, [&] {
        // The unit's Rh D sign and its formula's D pair must agree.
        const QString shown = Label6_->text();
        const QString contradiction = delivery::groupContradiction(shown.left(2), shown.mid(2, 1), shown.mid(3, 6), QString());
        if (!contradiction.isEmpty()) refuse(delivery::groupRefusal(bart, Text3_->text(), contradiction));
    });
    if (stop || p.left()) return;
    p.guard(16, [&] {
        // A bag for a donor carries her group: a label saying another ABO or Rh D is another
        // person's bag, or she was chosen wrongly.
        if (!autologousMode()) return;
        const QString hers = vb::trim(Label11_->text());
        if (hers.isEmpty() || hers == QLatin1String("-")) return;
        const QString label = Label6_->text();
        if (vb::trim(label.left(2)) == vb::trim(hers.left(2)) && label.mid(2, 1) == hers.mid(2, 1)) return;
        refuse(QStringLiteral("Blutgruppe ") + vb::rtrim(label.left(3)) + QStringLiteral(" der Konserve widerspricht der gespeicherten ") +
               vb::rtrim(hers.left(3)) + QStringLiteral(" des Patienten ") + vb::trim(Label7_->text()));
    });
    if (stop || p.left()) return;
    p.guard(10, [&] {
        if (vb::trim(Text3_->text()).size() < 6) refuse(QStringLiteral("Die Konservennummer/Ch.B.: muß mindestens 6-stellig sein!"));
    });
    if (stop || p.left()) return;
    p.guard(11, [&] {
        if (sap && !cmbSAPMATNR_->isHidden() && vb::rtrim(sapmatnr).isEmpty()) {
            refuse(QStringLiteral("Sie müssen eine SAP-Materialnummer eingeben !!!"));
            cmbSAPMATNR_->setFocus();
        }
    });
    if (stop || p.left()) return;
    short refused = 0;
    p.guard(12, [&] {
        QString knr = vb::trim(Text3_->text());
        Module8::tstknr(knr, bart, refused, dbKonsEin_);
        Text3_->setText(knr);
    });
    if (p.left()) return;
    p(13, [&] {
        const bool single = Text6_->isHidden() ||
                            (sBartTyp_ == QLatin1String("KNO") && settings::integer(QStringLiteral("KNO_EINGANG_ETIK")) == 0);
        if (single) addSingle(refused != 0, bart, manufacturer, bartcode, remark, sapmatnr);
        else if (refused != 0) resetEntry();
        else addBatch(vb::trim(Text3_->text()), bart, manufacturer, bartcode, remark, sapmatnr);
    });
}

bool frmKonsEin::inList(const QString& knr, const QString& bart) const
{
    const DataGrid& g = *list_->grdGrid1();
    for (int r = 0; r < g.rowCount(); ++r)
        if (vb::trim(g.cell(r, QStringLiteral("Kons.Nr.:"))) == knr && vb::trim(g.cell(r, QStringLiteral("Blutart"))) == bart)
            return true;
    return false;
}

void frmKonsEin::addSingle(bool refused, const QString& bart, const QString& manufacturer, const QString& bartcode,
                           const QString& remark, const QString& sapmatnr)
{
    if (refused) return resetEntry();
    const QString knr = vb::trim(Text3_->text());
    short ok = -1;
    Module8::check_knr_in_blutban(knr, bart, QStringLiteral("BAN1OLD"), ok, sBartTyp_, dbKonsEin_);
    if (ok == 0) return resetEntry();
    ok = -1;
    Module8::check_knr_in_blutban(knr, bart, QStringLiteral("BLUTBAN1"), ok, sBartTyp_, dbKonsEin_);
    if (ok == 0) return resetEntry();
    if (inList(knr, bart)) {
        platform::MsgBox(QStringLiteral("Konserve ist in der\naktuellen Liste bereits aufgenommen!"),
                         platform::vbOKOnly | platform::vbExclamation);
        return resetEntry();
    }
    const unitlabel::Made unit = readingOf(knr, bart);
    if (!unit) {
        platform::MsgBox(unit.refusal, platform::vbOKOnly | platform::vbExclamation);
        // Nothing of a refused bag stays for the next; its number stays to be read again.
        return endBag();
    }
    const QString hersteller = vb::trim(manufacturer).isEmpty() ? supplierInstNr() : manufacturer;
    Module10::konserve_to_grid(*list_, *unit.reading, Text4_->text(), Label7_->text(), hersteller, sBartTyp_, iSuchlaenge_, bartcode,
                               remark, sapmatnr);
    Text4_->clear();
    Label10_->setText(QString::number(list_->grdGrid1()->rowCount() + 1));
    resetEntry();
}

void frmKonsEin::addBatch(const QString& batch, const QString& bart, const QString& manufacturer, const QString& bartcode,
                          const QString& remark, const QString& sapmatnr)
{
    short history = -1, stock = -1;
    Module8::check_knr_in_blutban(batch, bart, QStringLiteral("BAN1OLD"), history, sBartTyp_, dbKonsEin_);
    Module8::check_knr_in_blutban(batch, bart, QStringLiteral("BLUTBAN1"), stock, sBartTyp_, dbKonsEin_);
    const long present = (history == -1 ? 0 : history) + (stock == -1 ? 0 : stock);
    const long quantity = static_cast<long>(std::nearbyint(leadingValue(Text6_->text())));
    const bool apoKno = sBartTyp_ == QLatin1String("APO") || sBartTyp_ == QLatin1String("KNO");
    const QString hersteller = apoKno ? manufacturer : supplierInstNr();
    // A number the stock or its history already holds for this product is skipped like one the
    // list holds: a batch received before must not enter the stock a second time.
    const auto taken = [&](const QString& knr) {
        for (const char* table : {"blutban1", "ban1old"})
            if (Module8::unitHeld(dbKonsEin_, QString::fromLatin1(table), knr, bart)) return true;
        return inList(knr, bart);
    };
    long added = 0;
    for (long n = present + 1; added < quantity; ++n) {
        const QString knr = batch + QLatin1Char('-') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (taken(knr)) continue;
        const unitlabel::Made unit = readingOf(knr, bart);
        if (!unit) {
            platform::MsgBox(unit.refusal, platform::vbOKOnly | platform::vbExclamation);
            break;
        }
        Module10::konserve_to_grid(*list_, *unit.reading, QString(""), QStringLiteral(" "), hersteller, sBartTyp_, iSuchlaenge_, bartcode,
                                   remark, sapmatnr);
        ++added;
    }
    Text6_->hide();
    Label12_->hide();
    Label3_->setText(QStringLiteral("Konservennummer"));
    Command1_->setText(QStringLiteral("&Konserve aufnehmen"));
    Label10_->setText(QString::number(list_->grdGrid1()->rowCount() + 1));
    fill_form();
    resetEntry();
}

QStringList frmKonsEin::currentGroupEntry() const
{
    return {vlxBlutgruppe1_->value(), vlxRh1_->value(), vlxRhC1_->value(), vlxRhD_1_m1_->value(), vlxRhE1_->value(),
            vlxPosNegNT1_->text()};
}

unitlabel::Made frmKonsEin::readingOf(const QString& knr, const QString& bart) const
{
    // The bag's own label, an autologous one's too: never its donor's stored group.
    const QStringList now = currentGroupEntry();
    // A part is the label's where the barcode frame set it for this unit and nobody changed it.
    const auto part = [&](int i, const QString& text) {
        const bool label = bcSet_.size() == now.size() && bcSet_.at(i) == now.at(i) && !now.at(i).isEmpty();
        return unitlabel::Value{text, label ? unitlabel::Source::Label : unitlabel::Source::Typed};
    };
    // What the scanned label gave stays its own: a part changed afterwards contradicts the bag's code
    // (the D part only beside the pairs the code gave). "Leeren" lets the person type the bag by hand.
    if (bcSet_.size() == now.size()) {
        for (int i = 0; i < now.size(); ++i) {
            const bool given = !bcSet_.at(i).isEmpty() && (i != 3 || !bcSet_.at(2).isEmpty());
            if (!given || bcSet_.at(i) == now.at(i)) continue;
            unitlabel::Made m;
            m.refusal = QStringLiteral("Die Blutgruppe weicht vom gescannten Blutgruppencode ") + vb::trim(txtBGR4BC_->text()) +
                        QStringLiteral(" ab! Die Konserve wird nicht aufgenommen.");
            return m;
        }
    }
    const QString kellText = now.at(5);
    const QString kell = kellText == vlxPosNegNT::Negative ? QStringLiteral("-") : kellText == vlxPosNegNT::Positive ? QStringLiteral("+") : QString();
    // A product of the ABO group alone keeps no sign, formula or Kell.
    const bool aboOnly = iSuchlaenge_ == 2;
    return unitlabel::fromEntry(knr, bart, sBartTyp_, part(0, now.at(0)), part(1, aboOnly ? QString() : now.at(1)),
                                part(2, aboOnly ? QString() : now.at(2) + now.at(3) + now.at(4)), part(5, aboOnly ? QString() : kell),
                                vb::trim(Text2_->text()));
}

// The unit's blood-group entry and the label composed from it: no group of the unit before stays.
void frmKonsEin::clearUnitGroup()
{
    bcSet_.clear();
    vlxBlutgruppe1_->clear();
    vlxRh1_->clear();
    vlxRhC1_->clear();
    vlxRhD_1_m1_->clear();
    vlxRhE1_->clear();
    vlxPosNegNT1_->setText(QString());
    bgr_gesamt_KONSEIN(QStringLiteral("NORMAL"));
}

void frmKonsEin::endBag()
{
    // Each unit's expiry and group are read from its own label: none stays from the unit before.
    Text2_->clear();
    clearUnitGroup();
    // The next bag's codes are scanned into empty boxes, never appended to this one's.
    txtProduktcode4BC_->clear();
    txtBGR4BC_->clear();
    txtAblDat4BC_->clear();
    forgetBarcodeRefusal();
    bcExpiry_.clear();
}

void frmKonsEin::resetEntry()
{
    Text3_->setText(settings::text(QStringLiteral("KONSNR_VORGABE")));
    endBag();
    txtKonsAnm_->clear();
    if (autologousMode()) {
        Text2_->setFocus();
    } else {
        Text3_->setFocus();
        mod_sendkeys::SendKeyString(QStringLiteral("{END}"), Text3_);
    }
}

// ---- blood group of the unit

void frmKonsEin::bgr_gesamt_KONSEIN(const QString& mode)
{
    Proc p("[frmKonsEin] Sub bgr_gesamt_KONSEIN(mode As String)", {{"mode", mode}});
    // One set of entries, the bag's label, for every product: an autologous bag's donor's group is
    // shown apart (Label11) and never composed here.
    if (mode != QLatin1String("NORMAL")) return;
    p(1, [&] {
        sBgrKons_ = (vlxBlutgruppe1_->value() + QLatin1Char(' ')).left(2);
        QLabel* display = Label6_;
        const QString rh = vlxRh1_->value();
        const QString formula = vlxRhC1_->value() + vlxRhD_1_m1_->value() + vlxRhE1_->value();
        const QString kell = vlxPosNegNT1_->text();
        if ((sBgrKons_ + rh).size() == 3) {
            QString text = sBgrKons_ + rh;
            if (formula.size() >= 6) text += formula;
            if (kell == vlxPosNegNT::Negative) text = (text + QString(11, QLatin1Char(' '))).left(10) + QLatin1Char('-');
            else if (kell == vlxPosNegNT::Positive) text = (text + QString(11, QLatin1Char(' '))).left(10) + QLatin1Char('+');
            display->setText(text);
            display->show();
        } else {
            display->clear();
            display->hide();
        }
        if (!vb::trim(sBgrKons_).isEmpty() && iSuchlaenge_ == 2) {
            display->setText(sBgrKons_);
            display->show();
        }
    });
}

void frmKonsEin::vlxBlutgruppe1_Click() { bgr_gesamt_KONSEIN(QStringLiteral("NORMAL")); }

void frmKonsEin::vlxRh1_Click()
{
    vlxRhD_1_m1_->presetFromRh(vlxRh1_->value());
    vlxRhD_1_m1_Click();
    bgr_gesamt_KONSEIN(QStringLiteral("NORMAL"));
}

void frmKonsEin::vlxRhD_1_m1_Click()
{
    const QString d = vlxRhD_1_m1_->value();
    if (settings::integer(QStringLiteral("ONLY_DW_ALS_ERGEBNIS")) == 1 &&
        (d == QLatin1String("D6") || d == QLatin1String("Du") || d == QLatin1String("Dp")))
        vlxRhD_1_m1_->setValue(QStringLiteral("Dw"));
    bgr_gesamt_KONSEIN(QStringLiteral("NORMAL"));
}
