// frmBgranalyse: clicks into the ABO, serum counter-check and Rh detail rows: the ABO group and the
// Rh sign taken from the reactions, the cross-check of the test sera against the serum
// counter-check, the P1/P2 remark and the focus back on the clicked cell.
#include "serology/frmBgranalyse.h"
#include "serology/frmBgranalyse_p.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QLineEdit>

using namespace hemora;
using bgranalyse::setText;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace serology {

// The note is first cut out wherever it stands and then appended once if positive, so repeated
// clicks do not stack it. With the note "P1 pos" the remark "ok P1 pos x" becomes "ok x", and "ok
// x P1 pos" when positive. An empty remark gains a leading blank here, which the click handler
// trims off.
QString remarkWithSgpNote(const QString& remark, const QString& note, bool positive)
{
    // An empty note would be found at every position without moving on, so the loop below would
    // not end.
    if (note.isEmpty()) return remark;
    // The note is cut out with the blank that joined it, and whatever the user typed before and
    // after it stays.
    QString a = remark;
    for (qsizetype p = a.indexOf(note); p >= 0; p = a.indexOf(note, p)) {
        const qsizetype from = p > 0 && a.at(p - 1) == QLatin1Char(' ') ? p - 1 : p;
        a.remove(from, p + note.size() - from);
        p = from;
    }
    if (positive) a = rtrim(a) + QLatin1Char(' ') + note;
    return a;
}

}  // namespace serology

namespace {

const QString kMismatch = QStringLiteral("Blutgruppe und Serumgegenprobe stimmen nicht überein!");

}  // namespace

void frmBgranalyse::vlxKT_BGErg_Click(int Index)
{
    Proc p("[frmBgranalyse] Private Sub vlxKT_BGErg_Click(Index As Integer)", {{"Index", Index}});
    QString s, g;
    p(1, [&] {
        s = trim(vlxKT_SGPErg.at(size_t(Index))->resultText());
        g = trim(vlxKT_BGErg.at(size_t(Index))->resultText());
        // Marks the details as touched by hand. From then on fill_rohdata and the Rh pick lay no
        // more hints into the rows, until reset_picPatient sets the flag back to 1.
        iDetailUnberuehrt = 0;
    });
    p(2, [&] {
        if (g.isEmpty()) return;
        // An unread serum row counts as agreement, so the group can be taken before the
        // counter-check is done. A real mismatch clears the picked group only while BGR_MESSAGES
        // is 1.
        if (g == s || s.isEmpty()) {
            ery_bg();
        } else if (settings::integer("BGR_MESSAGES") == 1) {
            platform::MsgBox(kMismatch, platform::vbCritical);
            vlxBlutgruppePlus1->clear();
            L_erg->setText(QString());
            platform::DoEvents();
        }
    });
}

void frmBgranalyse::vlxKT_SGPErg_Click(int Index)
{
    Proc p("[frmBgranalyse] Private Sub vlxKT_SGPErg_Click(Index As Integer)", {{"Index", Index}});
    vlxBgrDetail* row = vlxKT_SGPErg.at(size_t(Index));
    bool positive = false;
    QString s, g;
    p(1, [&] {
        iDetailUnberuehrt = 0;
        s = trim(row->resultText());
        g = trim(vlxKT_BGErg.at(size_t(Index))->resultText());
    });
    p(2, [&] {
        if (s.isEmpty() || g == s) {
            ery_bg();
            return;
        }
        if (settings::integer("BGR_MESSAGES") != 1) return;
        // A serum result without an ABO result only warns; the picked group and the label stay,
        // unlike the mismatch below.
        if (g.isEmpty()) {
            platform::MsgBox(QStringLiteral("Serumgegenprobe OHNE Blutgruppe!"), platform::vbExclamation);
        } else {
            platform::MsgBox(kMismatch, platform::vbCritical);
            vlxBlutgruppePlus1->clear();
            L_erg->setText(QString());
            platform::DoEvents();
        }
    });
    p(4, [&] {
        const QString note = trim(setText("SGP_RT_TEXT"));
        if (note.isEmpty() || setText("SGP_ART") == QLatin1String("SGP")) return;
        // One matching caption is enough: the step is left only when cell 4 is not "P1" and cell 5
        // is not "P2" either.
        if (row->cellLabel(4) != QLatin1String("P1") && row->cellLabel(5) != QLatin1String("P2")) return;
        positive = trim(row->cellValue(4)).startsWith(QLatin1Char('+')) || trim(row->cellValue(5)).startsWith(QLatin1Char('+'));
        efAnmerkung->setText(serology::remarkWithSgpNote(efAnmerkung->text(), note, positive));
    });
    p(5, [&] { efAnmerkung->setText(trim(efAnmerkung->text())); });
    p(6, [&] {
        const int r = row->currentCell();
        if (settings::integer("BGRSETFOCUSDETAIL") == 1) row->setCellFocus(r);
    });
}

void frmBgranalyse::vlxKT_RhErg_Click(int Index)
{
    Proc p("[frmBgranalyse] Private Sub vlxKT_RhErg_Click(Index As Integer)", {{"Index", Index}});
    vlxBgrDetail* row = vlxKT_RhErg.at(size_t(Index));
    p(1, [&] { iDetailUnberuehrt = 0; });
    // The sign has to come first: rhsub sets sRhErg, and bg_erg then builds the label from it
    // through updateLabel. The other way round the label would still show the sign from before the
    // click.
    p(2, [&] { rhsub(); });
    p(3, [&] { bg_erg(); });
    p(4, [&] {
        if (settings::integer("BGRSETFOCUSDETAIL") == 1) row->setCellFocus(row->currentCell());
    });
}
