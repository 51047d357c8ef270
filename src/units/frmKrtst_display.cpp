// frmKrtst: the display of the chosen request. The summary of the clicked row with the patient's
// antibody text, and the unit and patient panel of the unit under entry with the Kell, Rh-formula
// and antibody-screening entries the settings offer.
#include "controls/ResultPreset.h"
#include "units/frmKrtst.h"

#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace hemora;
using hemora::vb::trim;

namespace {

// Drops trailing blanks only: "4711  " and "4711" compare equal in fill_label, while " 4711" stays
// different.
QString rtrimBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

}  // namespace

namespace krtst {

// Turns "1980.05.17" into "17.05.1980". The dot at index 4 marks the year-first form; "17.05.1980"
// has a digit there and comes back unchanged, as does a cell shorter than ten characters or empty.
// Whatever follows the tenth character of a year-first cell is dropped.
QString birthDateShown(const QString& cell)
{
    if (cell.size() >= 10 && cell.at(4) == QLatin1Char('.'))
        return cell.mid(8, 2) + QLatin1Char('.') + cell.mid(5, 2) + QLatin1Char('.') + cell.left(4);
    return cell;
}

}  // namespace krtst

// The list's summary shows the marked row only: with none marked it names no unit.
void frmKrtst::clearSummary()
{
    // LAK is left out on purpose of the pairing with sLDGAOldPNR: emptied alone, it would stay
    // blank at the next click on the same patient, because fill_label then returns before asking
    // again.
    for (QLabel* l : {Label14, Label45, Label20, Label21, Label16, Label17, Label46}) l->clear();
}

void frmKrtst::fill_label()
{
    Proc p("[frmKrtst] Public Sub fill_label()");
    if (SSDBGrid1->selectedCount() == 0) return;
    int row = -1;
    p(1, [&] {
        row = SSDBGrid1->currentRow();
        // Without a current row the first marked one is shown; if that gives no row either, the
        // labels keep what they hold.
        if (row < 0) row = SSDBGrid1->rowOf(SSDBGrid1->selectedBookmark(0));
    });
    if (row < 0) return;
    QString pnr;
    p(2, [&] {
        Command3->setEnabled(true);
        pnr = trim(SSDBGrid1->cell(row, QStringLiteral("PNR")));
        Label14->setText(pnr);
        Label45->setText(SSDBGrid1->cell(row, QStringLiteral("AUFNAHME")));
        Label16->setText(SSDBGrid1->cell(row, QStringLiteral("KNR")));
        Label17->setText(SSDBGrid1->cell(row, QStringLiteral("KONSBGR")));
        Label20->setText(SSDBGrid1->cell(row, QStringLiteral("NAME")));
        Label21->setText(SSDBGrid1->cell(row, QStringLiteral("VORNAME")));
        Label46->setText(SSDBGrid1->cell(row, QStringLiteral("BGR")));
    });
    p(3, [&] {
        if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1) {
            QString text;
            short found = 0;
            // Emptied before the lookup, so a lookup that throws cannot leave the previous
            // patient's text standing beside the new name.
            LAK->clear();
            Module6::get_ak_befund(text, found, pnr, 1, db);
            LAK->setText(text);
            return;
        }
        // The archive is asked once per patient; a further unit of the same patient keeps the text.
        if (rtrimBlanks(pnr) == rtrimBlanks(sLDGAOldPNR)) return;
        // A status that fails shows nothing of the patient before (the label goes into the record)
        // and is asked again at the next click.
        LAK->clear();
        sLDGAOldPNR.clear();
        const short ask = settings::integer(QStringLiteral("LDGA_READLDGAAKSTATUS")) == 1 ? -1 : 0;
        QString text, text2;
        service(lookupServices().AKStatus4Patient, "AKStatus4Patient")(pnr, text, text2, QString(), ask, db);
        LAK->setText(text);
        sLDGAOldPNR = pnr;
    });
}

// Keeps the patient's group as stored at the moment the unit's entry opens, replacing the one
// taken for the unit before. A missing row and a NULL group both end as an empty string.
void frmKrtst::takeGroupAsNow(const QString& pnr)
{
    const auto bgr = db.scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {trim(pnr)});
    groupOpened_ = GroupOpened{trim(pnr), bgr && !bgr->isNull() ? bgr->toString() : QString()};
}

// Fills the entry panel for one marked row; reset_status calls it again for each further unit. The
// steps build on each other: step 1 reads the keys for the lookups, step 4 sets Label8 for step
// 10, and step 6 settles Label28, from which steps 7 to 9 decide which entries to offer.
void frmKrtst::fill_label_picture1(Bookmark zeile)
{
    Proc p("[frmKrtst] Public Sub fill_label_picture1(zeile As Variant)", {{"zeile", static_cast<long long>(zeile)}});
    QString auf, pnr;
    p(1, [&] {
        Module2::SetHourglass(this);
        auf = trim(SSDBGrid1->cell(zeile, QStringLiteral("AUFNAHME")));
        pnr = trim(SSDBGrid1->cell(zeile, QStringLiteral("PNR")));
        takeGroupAsNow(pnr);
    });
    p(2, [&] {
        // The dash stays when the lookup returns a blank account; the ward has no such
        // placeholder.
        LKonto->setText(QStringLiteral("-"));
        QString konto, station;
        Module7::get_aktual_konto(pnr, auf, konto, station, db);
        if (!trim(konto).isEmpty()) LKonto->setText(konto);
        LStation->setText(station);
    });
    p(3, [&] {
        short anf = 0;
        Module7::get_ak_scre_anf(pnr, auf, anf, db);
        if (settings::integer(QStringLiteral("AK_SCR_ANZEIGE_KREUZTEST")) == 1 && anf == 1) {
            vlxPosNegNT2->setVisible(true);
            vlxPosNegNT2->setHint(resultPreset::hint(QStringLiteral("AK_SCR_BEI_KREUZTEST")));
        } else {
            vlxPosNegNT2->setVisible(false);
            // Hiding is not enough: checkScreeningLines reads this text whether or not the field
            // is visible, so a "pos" typed for an earlier unit would still count.
            vlxPosNegNT2->setText(QString());
        }
    });
    p(4, [&] {
        // Trimmed because the labels serve as keys later: checkScreeningLines and reset_status
        // read patient and admission back from Label9 and Label23.
        const auto cell = [&](const char* key) { return trim(SSDBGrid1->cell(zeile, QString::fromLatin1(key))); };
        Label9->setText(cell("PNR"));
        Label23->setText(cell("AUFNAHME"));
        Label7->setText(cell("KNR"));
        Label4->setText(cell("KONSBGR"));
        Label1->setText(cell("NAME"));
        Label2->setText(cell("VORNAME"));
        Label3->setText(krtst::birthDateShown(cell("GEBDAT")));
        Label8->setText(cell("BART"));
        LGeschl->setText(cell("GESCHLECHT"));
        Labldat->setText(cell("ABLDAT"));
    });
    p(5, [&] { platform::DoEvents(); });
    // The tube the crossmatch is made from, named by the admission's collection date and time.
    p(5, [&] {
        auto* tube = findChild<QLabel*>(QStringLiteral("Label11"));
        // On a form without this label the whole step is skipped, query included.
        if (!tube) return;
        const db::Recordset rs = db.query(
            QStringLiteral("SELECT ABDATUM, ABZEIT FROM Patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, auf});
        // "2024.03.05" with "08:15" becomes "05.03.2024 08:15". A time without a date loses its
        // leading blank in the trim below, and with neither the sentence shows dots.
        QString taken = rs.isEOF() ? QString() : krtst::birthDateShown(trim(rs.text(QStringLiteral("ABDATUM"))));
        if (!rs.isEOF() && !trim(rs.text(QStringLiteral("ABZEIT"))).isEmpty()) taken += QLatin1Char(' ') + trim(rs.text(QStringLiteral("ABZEIT")));
        tube->setText(QStringLiteral("Die Kreuzprobe wurde aus dem Röhrchen mit dem Abnahmedatum vom ") +
                      (trim(taken).isEmpty() ? QStringLiteral(".......") : trim(taken)) + QStringLiteral(" durchgeführt."));
    });
    p(6, [&] {
        // Read for the first marked unit only. Later units keep Label28 as it stands, which fits
        // because markierung_check accepts several rows only for one patient and admission.
        if (iMarkIndex == 0) Label28->setText(trim(SSDBGrid1->cell(zeile, QStringLiteral("BGR"))));
    });
    QString rhPart;
    p(7, [&] {
        const QString t = Label28->text();
        // Takes up to six characters from index 3: "A +CcD.Ee" gives "CcD.Ee", while "A +" has
        // nothing past its third character and leaves the formula empty.
        rhPart = trim(t).size() > 3 ? t.mid(3, 6) : QString();
    });
    p(8, [&] {
        // Reset before the setting is asked, so 1 means that the Kell entry was offered for this
        // very unit.
        bKellEntry_ = 0;
        if (settings::integer(QStringLiteral("KELL_ANZEIGE_KREUZTEST")) != 1) return;
        // The nine characters of "A +CcD.Ee" still bring up the Kell entry; a tenth hides it.
        if (trim(Label28->text()).size() >= 10) {
            vlxPosNegNT1->setVisible(false);
        } else {
            vlxPosNegNT1->setVisible(true);
            bKellEntry_ = 1;
        }
    });
    p(9, [&] {
        if (settings::integer(QStringLiteral("RHFORM_ANZEIGE_KREUZTEST")) != 1) return;
        if (!trim(rhPart).isEmpty()) {
            FRhFormel->setVisible(false);
        } else {
            FRhFormel->setVisible(true);
            // The D choice starts from the third character of the group, the "+" in "A +".
            vlxRhD_1_m1->setRhFactor(Label28->text().mid(2, 1));
        }
    });
    p(10, [&] {
        const auto name = db.scalar(QStringLiteral("SELECT Bezeichnun FROM blutart WHERE blutart = ?"), {trim(Label8->text())});
        if (name) Label26->setText(name->isNull() ? QString() : name->toString());
    });
    p(11, [&] {
        platform::DoEvents();
        Module2::ResetHourglass(this);
    });
}
