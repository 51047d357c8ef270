// The issue list as the screen shows it: the listed units read with their products' kinds, their
// crossmatch dates and houses in a few statements whatever the list's length.
#include "units/frmKonsAusgabe.h"

#include "controls/DataGrid.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPushButton>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

// A cell as the list shows it: trimmed, one blank for a missing value.
QString issueCell(const QVariant& v) { return v.isNull() ? QStringLiteral(" ") : trim(v.toString()); }

// A null date is caught before the conversion and gives the same single blank as issueCell, so
// ChangeDat2DDMMYYYY is called for set values only. Its result is trimmed on the right alone.
QString issueDateCell(const QVariant& v)
{
    return v.isNull() ? QStringLiteral(" ") : rtrim(Module8::ChangeDat2DDMMYYYY(v.toString()));
}

// The latest crossmatch date that is no refusal of the unit and admission of the list row `row`.
QString latestCrossmatch(const QString& row)
{
    // `row` is the alias or table name put in for each %1, so one text serves the SELECT (alias b)
    // and the UPDATE (blutaust itself). "Latest" goes by wannein, not by anadat. A null KR_OK
    // fails the <> test in SQL, so such a crossmatch is passed over like a refused one.
    return QStringLiteral("(SELECT k.anadat FROM kr_anal k WHERE k.pnr = TRIM(COALESCE(%1.Pnr, '')) AND k.aufnahme = "
                          "TRIM(COALESCE(%1.Aufnahme, '')) AND k.knr = TRIM(COALESCE(%1.KNR, '')) AND k.bart = TRIM(COALESCE(%1.Bart, '')) "
                          "AND k.KR_OK <> 'NEIN' AND k.aktiv = -1 ORDER BY k.wannein DESC LIMIT 1)")
        .arg(row);
}

// Column positions in the SELECT of readIssueList, so both must change together. Anadat (12) and
// House (13) exist only when the crossmatch date is asked for; without it a row ends at Abldatum
// (11).
enum Col { Pnr, Aufnahme, Name, Vorname, Gdat, Geschlecht, PatBgr, Opdatum, Bart, Bgr, Knr, Abldatum, Anadat, House };

}  // namespace

// Returns the rows to show, while *anyRow tells whether the query found any at all. The two can
// differ: when every unit lacks its blood group the result is empty and *anyRow is still true. The
// call also writes, through the UPDATE at its end.
std::vector<QStringList> frmKonsAusgabe::readIssueList(db::Database& db, bool* anyRow)
{
    if (anyRow) *anyRow = false;
    const int xTest = settings::integer("X_TEST_DATUM");
    // Mode 1 shows the crossmatch date in place of the operation date, mode 2 beside it in the
    // next column; any other value leaves the operation date alone.
    const bool crossmatchDate = xTest == 1 || xTest == 2;
    const bool houses = settings::integer("EXTERNES_HAUS") == 1 && settings::integer("EXTERNES_HAUS_NAME_TABELLE") == 1;
    QString extra;
    if (crossmatchDate) {
        extra = QStringLiteral(", ") + latestCrossmatch(QStringLiteral("b"));
        // A row of an external house shows its house, not a date.
        extra += houses ? QStringLiteral(", CASE WHEN EXISTS (SELECT 1 FROM konten c WHERE c.ext_kurz = TRIM(b.opdatum) AND c.aktiv = -1) "
                                         "THEN 1 ELSE 0 END")
                        : QStringLiteral(", 0");
    }
    // A null name counts as '' and stays in the list; only the name '***' is left out. With
    // `extra` empty the statement ends at Abldatum.
    const QString sql = QStringLiteral("SELECT b.Pnr, b.Aufnahme, b.Name, b.Vorname, b.Gdat, b.Geschlecht, b.PatBgr, b.opdatum, b.Bart, "
                                       "b.Bgr, b.KNR, b.Abldatum%1 FROM blutaust b WHERE COALESCE(b.Name, '') <> '***' "
                                       "ORDER BY b.Name, b.Pnr, b.Bart, b.Abldatum")
                            .arg(extra);
    const db::Recordset rs = db.query(sql);
    if (rs.isEOF()) return {};
    if (anyRow) *anyRow = true;

    // The product kinds, the last set value of a product deciding.
    QHash<QString, QString> kinds;
    const db::Recordset products = db.query(QStringLiteral("SELECT blutart, BARTTYP FROM blutart WHERE aktiv = -1"));
    for (const QVariantList& r : products.rows())
        if (!r.at(1).isNull()) kinds.insert(r.at(0).toString(), rtrim(r.at(1).toString()));

    std::vector<QStringList> out;
    // Set as soon as one crossmatch date was found; otherwise the UPDATE below is skipped. It is
    // skipped with external houses too, since opdatum may then hold a house's short name that must
    // survive.
    bool datesShown = false;
    for (const QVariantList& r : rs.rows()) {
        QStringList cells;
        cells << (r.at(Pnr).isNull() ? QStringLiteral(" ") : QStringLiteral(" ") + trim(r.at(Pnr).toString()));
        cells << issueCell(r.at(Aufnahme)) << issueCell(r.at(Name)) << issueCell(r.at(Vorname)) << issueDateCell(r.at(Gdat))
              << issueCell(r.at(Geschlecht)) << issueCell(r.at(PatBgr));
        const QString opdatum = issueCell(r.at(Opdatum));
        QString c7 = opdatum, c8 = QStringLiteral(" ");
        // crossmatchDate has to be tested first: without it the row has no House column to read.
        if (crossmatchDate && r.at(House).toInt() != 1) {
            const QVariant anadat = r.at(Anadat);
            if (!anadat.isNull()) {
                const QString d = trim(anadat.toString());
                // With operation date 01.02. and crossmatch date 03.02., mode 1 gives "03.02." and
                // a blank, mode 2 gives "01.02." and "03.02.". Without a crossmatch both cells are
                // blank, even if an operation date is stored.
                c7 = xTest == 1 ? d : opdatum;
                c8 = xTest == 1 ? QStringLiteral(" ") : d;
                datesShown = true;
            } else {
                c7 = QStringLiteral(" ");
                c8 = QStringLiteral(" ");
            }
        }
        cells << c7 << c8 << issueCell(r.at(Bart));
        const QString typ = kinds.value(r.at(Bart).isNull() ? QString("") : rtrim(r.at(Bart).toString()));
        bool listed = true;
        QString bgr = QStringLiteral(" ");
        // These two kinds are listed without a blood group, the cell staying blank. Any other
        // kind, an unknown product included, needs a group that is neither null nor empty, or the
        // row is dropped.
        if (typ == QLatin1String("APO") || typ == QLatin1String("KNO")) {
            listed = true;
        } else if (r.at(Bgr).isNull()) {
            listed = false;
        } else {
            bgr = trim(r.at(Bgr).toString());
            listed = !bgr.isEmpty();
        }
        cells << bgr << issueCell(r.at(Knr)) << issueDateCell(r.at(Abldatum));
        if (listed) out.push_back(cells);
    }
    // The crossmatch date shown is kept as the row's operation date (after the read: the list
    // shows the dates as they stood), for every row of the shown unit and admission.
    if (datesShown && !houses)
        db.execute(QStringLiteral("UPDATE blutaust SET opdatum = TRIM(") + latestCrossmatch(QStringLiteral("blutaust")) +
                   QStringLiteral(") WHERE ") + latestCrossmatch(QStringLiteral("blutaust")) +
                   QStringLiteral(" IS NOT NULL AND EXISTS (SELECT 1 FROM blutaust v WHERE COALESCE(v.Name, '') <> '***' "
                                  "AND v.Pnr = blutaust.Pnr AND v.Aufnahme = blutaust.Aufnahme AND v.KNR = blutaust.KNR "
                                  "AND v.Bart = blutaust.Bart)"));
    return out;
}

void frmKonsAusgabe::fill_grid()
{
    Proc p("[frmKonsAusgabe] Sub fill_grid()");
    db::Database own;
    std::vector<QStringList> rows;
    bool read = false, any = false;
    p(1, [&] { own = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(2, [&] {
        rows = readIssueList(own, &any);
        // Set only after the read came back. Otherwise a failed read would look like an empty list
        // and the screen would report that no units are ready.
        read = true;
    });
    p(3, [&] {
        SSDBGrid1_->setEnabled(true);
        SSDBGrid1_->removeAll();
        platform::DoEvents();
    });
    if (p.left() || !read) return;
    showIssueList(p, any, &rows);
    if (p.left()) return;
    listAnyRow_ = any;
    // Counts the completed fills; refillAfterBooking compares it with the count noted at the
    // booking.
    ++listReads_;
}

void frmKonsAusgabe::refillAfterBooking()
{
    // The grid is reused only if a fill was completed after the booking's mark: mark 4 and count 5
    // reuse it, mark 4 and count 4 read again. A mark of -1 means none was set. PAT_S_FRIEREN = 1
    // forces a new read.
    const bool fresh = listReadsAtBooking_ >= 0 && listReads_ > listReadsAtBooking_ && settings::integer("PAT_S_FRIEREN") != 1;
    // The mark serves one call, so a second refill without a new booking reads again.
    listReadsAtBooking_ = -1;
    if (!fresh) {
        fill_grid();
        return;
    }
    Proc p("[frmKonsAusgabe] Sub fill_grid()");
    p(3, [&] {
        SSDBGrid1_->setEnabled(true);
        SSDBGrid1_->clearSelection();
        platform::DoEvents();
    });
    if (p.left()) return;
    showIssueList(p, listAnyRow_, nullptr);
}

// A null `rows` means that the grid already holds its rows and only the display around it is set
// up.
void frmKonsAusgabe::showIssueList(Proc& p, bool any, const std::vector<QStringList>* rows)
{
    if (!any) {
        p(4, [&] {
            LBerStatus_->setText(QStringLiteral("Keine Konserven mit dem Status BEREIT gefunden!"));
            LBerStatus_->show();
            platform::DoEvents();
        });
        return;
    }
    p(5, [&] {
        // These returns leave step 5 only: the widgets stay as they are, but steps 6 and 7 still
        // fill the grid.
        if (gIssueByBarcode != 0) return;
        // While the serum panel is open the list stays behind it.
        if (!PictFrieren_->isHidden()) return;
        if (settings::integer("ANFORDERUNG_RUECKNAHME") == 1) CmdAnforderungRuecknahme_->show();
        if (settings::integer("ERNEUTE_KREUZPROBE") == 1) Cmd_Konserven_Kreuzprobe_->show();
        LBerStatus_->hide();
        SSDBGrid1_->setVisibleFlag(true);
        SSDBGrid1_->show();
        Frame1_->show();
        schliessen_->show();
        schliessen_->setEnabled(false);
        CmdAnforderungRuecknahme_->setEnabled(true);
        Cmd_Konserven_Kreuzprobe_->setEnabled(true);
    });
    p(6, [&] {
        if (rows)
            for (const QStringList& cells : *rows) SSDBGrid1_->addRow(cells);
    });
    p(7, [&] {
        SSDBGrid1_->moveFirst();
        // Leaves the grid without a current row, so no unit counts as chosen before the user picks
        // one.
        SSDBGrid1_->setCurrentRow(-1);
        platform::DoEvents();
    });
}
