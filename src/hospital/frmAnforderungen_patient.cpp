// The ward request workbench: the patient, case and lab data of the request shown.
#include "hospital/frmAnforderungen.h"
#include "hospital/frmAuswahlLeist.h"

#include "controls/DataGrid.h"
#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/mod_tools.h"
#include "data/IAdmissionScreen.h"
#include "hospital/Module7_hospital.h"
#include "hospital/frmAnforderungen_p.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "units/Mod_Write_and_Check_Leistung.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace hemora;
using namespace ward_requests;

// ---- patient, case and lab data

QString frmAnforderungen::LeseKisNr_AktuellerRec()
{
    // The result starts as "-1" and is replaced only when the case lookup returns a row, so
    // callers get "-1" both for an unknown case and when the step raises, for example because
    // toWhole finds medi_zahl empty.
    Proc p("[frmAnforderungen] Function LeseKisNr_AktuellerRec() As String");
    QString result = QStringLiteral("-1");
    p(1, [&] {
        QString sql = QStringLiteral("SELECT i_nummer FROM ka_fall WHERE fall_zahl = ? AND kf_aktiv = 0");
        db::Params ps{toWhole(current().medi_zahl)};
        // Placeholders are positional: addClient appends its condition and its value together at
        // the end, so the fixed values must already be in ps in the order of their question marks.
        addClient(sql, ps);
        const db::Recordset rs = pcsQuery(cnPcsRead_, sql, ps, QStringLiteral("LeseKisNr_AktuellerRec"));
        if (!rs.isEOF()) result = rs.text(QStringLiteral("i_nummer"));
    });
    return result;
}

bool frmAnforderungen::AusfuellenPatientendaten(const QString& paraKisNr)
{
    // Returns true only after a pat_dat row was found and every label was handled; with no row the
    // labels stay as they were and the result is false.
    Proc p("[frmAnforderungen] Function AusfuellenPatientendaten(paraKisNr As String) As Boolean", {{"paraKisNr", paraKisNr}});
    bool result = false;
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        QString sql = QStringLiteral("SELECT i_nummer, p_name, p_vnam, p_anr, p_gebdat, p_vernum, p_gname FROM pat_dat WHERE i_nummer = ?");
        db::Params ps{paraKisNr};
        addClient(sql, ps);
        const db::Recordset rs = pcsQuery(cnPcsRead_, sql, ps, QStringLiteral("AusfuellenPatientendaten"));
        // This return leaves only the step, not the method, so the hourglass set in step 1 is
        // still reset below.
        if (rs.isEOF()) return;
        // A NULL column leaves the label's present text alone instead of blanking it.
        const auto fill = [&](const char* column, QLabel* label) {
            const QVariant v = rs.field(QString::fromLatin1(column));
            if (!v.isNull()) label->setText(v.toString());
        };
        fill("i_nummer", stKisnr_);
        fill("p_name", stName_);
        fill("p_vnam", stVorname_);
        const QVariant anr = rs.field(QStringLiteral("p_anr"));
        // The comparison ignores case: "h" and "H" show M, and every other value that is not NULL
        // shows W, including an empty text.
        if (!anr.isNull()) stGeschlecht_->setText(anr.toString().toUpper() == QLatin1String("H") ? QStringLiteral("M") : QStringLiteral("W"));
        fill("p_gebdat", stGeburtsdatum_);
        fill("p_vernum", stSvnr_);
        fill("p_gname", stPrename_);
        result = true;
    });
    Module2::ResetHourglass(this);
    return result;
}

void frmAnforderungen::AusfuellenBefunddaten(const QString& paraKisNr)
{
    // Fills the lab grid with one value for each of the three codes in three nested reads: the
    // orders of this patient and case, the distinct codes of each order, then the results of a
    // wanted code. values runs parallel to codes, so index k means the same code in both.
    Proc p("[frmAnforderungen] Sub AusfuellenBefunddaten(paraKisNr As String)", {{"paraKisNr", paraKisNr}});
    const QStringList codes{QStringLiteral("RBC"), QStringLiteral("HCT"), QStringLiteral("HGB")};
    QStringList values(codes.size());
    QString marker;
    const QString label = QStringLiteral("AusfuellenBefunddaten");
    p(1, [&] {
        Module2::SetHourglass(this);
        gridBefund_->removeAll();
    });
    p(2, [&] {
        QString sql = QStringLiteral("SELECT auftragsnummer FROM la_bkopf WHERE i_nummer = ? AND fall_zahl = ?");
        db::Params ps{paraKisNr, toWhole(current().medi_zahl)};
        addClient(sql, ps);
        const db::Recordset orders = pcsQuery(cnPcsLab_, sql, ps, label);
        for (const QVariantList& o : orders.rows()) {
            if (o.at(0).isNull()) continue;
            const QString order = o.at(0).toString();
            QString csql = QStringLiteral("SELECT DISTINCT analysecode_kis FROM la_befun WHERE auftragsnummer = ?");
            db::Params cps{order};
            addClient(csql, cps);
            const db::Recordset found = pcsQuery(cnPcsLab_, csql, cps, label);
            for (const QVariantList& c : found.rows()) {
                if (c.at(0).isNull()) continue;
                const QString code = c.at(0).toString();
                // Codes outside the list fall through without a result query; since the codes were
                // read with DISTINCT, a wanted one is queried once per order.
                for (int k = 0; k < codes.size(); ++k) {
                    if (codes.at(k) != code) continue;
                    QString rsql = QStringLiteral("SELECT uebertrag_dat, uebertrag_zeit, wert FROM la_befun "
                                                  "WHERE auftragsnummer = ? AND analysecode_kis = ?");
                    db::Params rps{order, code};
                    addClient(rsql, rps);
                    // The sort clause has to follow addClient, which appends " AND pcs_mand = ?"
                    // and so needs the statement to still end in its WHERE conditions.
                    rsql += QStringLiteral(" ORDER BY lfd_nr");
                    const db::Recordset results = pcsQuery(cnPcsLab_, rsql, rps, label);
                    for (const QVariantList& r : results.rows()) {
                        const QString dat = cellText(r.at(0));
                        // Turns a dd.mm.yyyy date into year, month, day and adds the time, so that
                        // comparing texts compares points in time: "05.03.2021" with "0830" gives
                        // "202103050830".
                        const QString key = dat.right(4) + dat.mid(3, 2) + dat.left(2) + cellText(r.at(1));
                        // One marker for the whole fill, shared by every code and order.
                        if (vb::trim(marker).isEmpty()) marker = key;
                        // Equal keys count as newer, so among results of the same moment the one
                        // with the highest lfd_nr wins. With the marker at "202103050830" from one
                        // code, another code's result keyed "202103040900" is passed over, and its
                        // row stays blank unless a result at or after the marker turns up. A NULL
                        // value never moves the marker, though the first row seeds it even when
                        // its value is NULL.
                        if (!r.at(2).isNull() && key >= marker) {
                            values[k] = r.at(2).toString();
                            marker = key;
                        }
                    }
                }
            }
        }
    });
    p(4, [&] {
        gridBefund_->setFieldSeparator(QLatin1Char('|'));
        // A row is added for each code even without a value, so the grid keeps the same three rows
        // in the same order.
        for (int k = 0; k < codes.size(); ++k) gridBefund_->addRow({codes.at(k), values.at(k)});
    });
    Module2::ResetHourglass(this);
}

void frmAnforderungen::FuellePatientenInfoGrid()
{
    // Works from the labels that AusfuellenPatientendaten fills, so those must be current before
    // this runs.
    Proc p("[frmAnforderungen] Sub FuellePatientenInfoGrid()");
    p(1, [&] {
        Module2::SetHourglass(this);
        platform::DoEvents();
    });
    p(2, [&] {
        gridPatient_->removeAll();
        gridPatient_->setFieldSeparator(QLatin1Char('|'));
    });
    QString birth;
    p(3, [&] { stGeburtsdatum_->setText(vb::trim(stGeburtsdatum_->text())); });
    // Brings the birth date into the form yyyy.mm.dd. The cuts are at fixed positions, which is
    // why the text is trimmed first. "1980/05/17" has its separator at index 4 and "17.05.1980" at
    // index 2; both become "1980.05.17". Texts under ten characters or with other separators leave
    // birth empty.
    p(4, [&] {
        const QString t = stGeburtsdatum_->text();
        const auto sep = [&](int i) { return t.size() > i && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char('/')); };
        if (t.size() > 9 && sep(4))
            birth = t.left(4) + QLatin1Char('.') + t.mid(5, 2) + QLatin1Char('.') + t.mid(8, 2);
        else if (t.size() > 9 && sep(2))
            birth = t.mid(6, 4) + QLatin1Char('.') + t.mid(3, 2) + QLatin1Char('.') + t.left(2);
    });
    p(5, [&] {
        // The values follow the same order as in hospitalPerson: number, name, first name, birth
        // date, and a last one left empty here.
        const db::Recordset rs =
            workbenchPatients(dbOwn_, {vb::trim(stKisnr_->text()), stName_->text(), stVorname_->text(), birth, {}});
        for (const QVariantList& r : rs.rows()) {
            // Cells keep the column order of the SELECT in workbenchPatients, so the two must
            // change together; the button handlers later read the "pnr" cell.
            QStringList cells;
            for (const QVariant& v : r) cells << cellText(v);
            gridPatient_->addRow(cells);
        }
    });
    // The row count decides what the user may do: local matches turn the admission button into
    // "Mehrfachaufnahme" and show the two buttons that work on a selected patient.
    p(7, [&] {
        const bool rows = gridPatient_->rowCount() > 0;
        pbNeuaufnahme_->setText(rows ? QStringLiteral("Mehrfachaufnahme") : QStringLiteral("Neuaufnahme"));
        for (QPushButton* b : {pbBGR_, pbPatienteninfo_}) {
            b->setVisible(rows);
            if (rows) b->setEnabled(true);
        }
    });
    p(8, [&] { platform::DoEvents(); });
}

short frmAnforderungen::MakeConnection_pat_data(short clientlinkmode)
{
    // Links the LPNR_ label to the patient data program. The result is reduced to two values: 282,
    // which pbPatienteninfo_Click treats as no connection, and 0 for everything else.
    Proc p("[frmAnforderungen] Function MakeConnection_pat_data(clientlinkmode As Integer) As Integer",
           {{"clientlinkmode", static_cast<int>(clientlinkmode)}});
    short result = 0;
    p(1, [&] {
        // Uses the first selected row, so the caller must make sure that one is selected. The
        // label gets the number before the link is created on it.
        const int row = gridPatient_->rowOf(gridPatient_->selectedBookmark(0));
        LPNR_->setText(gridPatient_->cell(row, QStringLiteral("pnr")));
    });
    p(2, [&] {
        const short r = Module10::CreateLink(LPNR_, QStringLiteral("pat_data"), QStringLiteral("Frm_pat_data"),
                                             QStringLiteral("Text1"), clientlinkmode);
        result = r == 282 ? 282 : 0;
    });
    return result;
}

void frmAnforderungen::pbPatienteninfo_Click()
{
    // Starts the patient program and links to it. After a first 282 it starts the program once
    // more and retries, and only a second 282 brings the message.
    Proc p("[frmAnforderungen] Private Sub pbPatienteninfo_Click()");
    p(1, [] { platform::DoEvents(); });
    // Rows but none selected: nothing, as with an empty list.
    if (gridPatient_->rowCount() < 1 || gridPatient_->selectedCount() < 1) return;
    const QString program = settings::text(QStringLiteral("PAT_DATA_PROGRAM"));
    p(3, [&] { Module10::startApp(program); });
    short r = 0;
    p(4, [&] { r = MakeConnection_pat_data(Module10::LinkManual); });
    // r may still hold its initial 0 here, which would otherwise be taken for an established link.
    if (p.left()) return;
    if (r == 0) {
        // Once the manual link has succeeded, a second call with LinkNone follows, and the job is
        // done.
        p(5, [&] { MakeConnection_pat_data(Module10::LinkNone); });
        return;
    }
    p(6, [&] {
        // A start that returns 0 ends the attempt without a further link or message.
        if (Module10::startApp(program) == 0) return;
        if (MakeConnection_pat_data(Module10::LinkManual) == 282)
            platform::MsgBox(QStringLiteral("Kann leider keine Verbindung aufbauen!"), platform::vbOKOnly);
    });
}

void frmAnforderungen::pbBGR_Click()
{
    Proc p("[frmAnforderungen] Private Sub pbBGR_Click()");
    // Checked before step 2, so that leaving here cannot strand the hourglass or a disabled detail
    // frame.
    if (gridPatient_->rowCount() < 1 || gridPatient_->selectedCount() < 1) return;
    p(2, [&] {
        Module2::SetHourglass(this);
        frDetailansicht_->setEnabled(false);
    });
    QString pnr;
    p(3, [&] { pnr = gridPatient_->cell(gridPatient_->rowOf(gridPatient_->selectedBookmark(0)), QStringLiteral("pnr")); });
    p(4, [&] {
        QString aufnahme, jobnr;
        HMLOCREP_1::bgrbef_dru(pnr, aufnahme, jobnr, -1, 0, 3, dbOwn_);
    });
    // Undoes step 2 in a step of its own, apart from the report call, since the frame stays
    // disabled until this runs.
    p(5, [&] {
        frDetailansicht_->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}
