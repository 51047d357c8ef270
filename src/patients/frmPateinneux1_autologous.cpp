// The autologous donation order of the admission screen: ticking "Eigenblutspende" orders the
// donor's analyses and opens the collection screen; "Abb&rechen" removes an order that was
// abandoned.
#include "patients/frmPateinneux1.h"

#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/SqlDialect.h"
#include "patients/FrmEigenblut.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace hemora {

namespace {
// Turns the tick into rows and, on cancel, takes those rows back. Ordering reads the active
// analyses listed for this probe number, writes one result row for each that has an active
// description, then shows the collection screen and fills its header. Removal first looks for a
// donation, closes the matching collection screen and then deletes in one transaction. Both roads
// use this same constant, to choose what is ordered and what is deleted, so it must not be changed
// for one alone.
const QString kProbe = QStringLiteral("P10001");
// A NULL column gives a single blank.
QString columnOrBlank(const db::Recordset& rs, const char* column)
{
    // Blanks alone are trimmed to an empty text; the single blank stands for NULL and nothing
    // else.
    const QString c = QString::fromLatin1(column);
    return rs.isNull(c) ? QStringLiteral(" ") : vb::trim(rs.text(c));
}
}  // namespace

void frmPateinneux1::C_E_BLUT_SPENDE_Click()
{
    Proc p("[frmPateinneux1] Private Sub C_E_BLUT_SPENDE_Click()");
    // The handler also runs when the tick is taken away; the box then reads 0 and nothing is
    // ordered. A nonzero setting switches the order off altogether.
    if (boxState(Box::C_E_BLUT_SPENDE) == 0 || settings::integer("LINDGAU_EIGENBLUT") != 0) return;
    QString pnr, aufnahme;
    // Decided once in step 1 and used again in step 5, so the numbers and the header come from the
    // same source even if the panel changes in between.
    bool known = false;
    p(1, [&] {
        known = isPanelVisible(Panel::PicPatN2);
        pnr = known ? knownPatient(Known::PatientNumber) : caption(Caption::LPnr);
        aufnahme = caption(Caption::LAufnahme);
    });
    const QString fn = sqldialect::trimFunction();
    // Declared outside the step because the loop reads it afterwards. The loop asks p.left()
    // first, so after an abort the record set is not touched.
    db::Recordset probes;
    p(2, [&] {
        probes = db_.query(QStringLiteral("SELECT ananr, Muss FROM probdesc WHERE ") + fn +
                               QStringLiteral("(probenr) = ? AND aktiv = -1"),
                           {kProbe});
    });
    // A failed order of one analysis does not stop the others when the user goes on.
    for (; !p.left() && !probes.isEOF(); probes.MoveNext()) {
        p(3, [&] {
            // NULL counts as 0.
            const short muss = probes.isNull(QStringLiteral("Muss")) ? 0 : static_cast<short>(probes.field(QStringLiteral("Muss")).toInt());
            const db::Recordset ana = db_.query(QStringLiteral("SELECT anashort, ananr, anaunit FROM anadescr WHERE ") + fn +
                                                    QStringLiteral("(ananr) = ? AND aktiv = -1"),
                                                {vb::trim(probes.text(QStringLiteral("ananr")))});
            // An analysis without an active description is passed over silently: the return leaves
            // just this step, and the loop moves on to the next one.
            if (ana.isEOF()) return;
            Module5::write_to_anaerg(pnr, aufnahme, columnOrBlank(ana, "anashort"), columnOrBlank(ana, "ananr"), muss,
                                     columnOrBlank(ana, "anaunit"), db_);
        });
    }
    FrmEigenblut* eb = nullptr;
    p(4, [&] {
        eb = static_cast<FrmEigenblut*>(screens::show(FrmEigenblut::Name));
        if (!eb) return;
        // Inside an MDI area the movable frame is the subwindow around the screen, so that is what
        // gets placed and raised. Without one the screen is its own frame.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(eb->parentWidget()) ? eb->parentWidget() : eb;
        frame->move(0, 0);
        frame->raise();
        frame->activateWindow();
    });
    p(5, [&] {
        if (!eb) return;
        FrmEigenblut::Header h;
        if (known) {
            h.name = knownPatient(Known::Name);
            h.vorname = knownPatient(Known::FirstName);
            h.gebdat = knownPatient(Known::BirthDate);
            h.geschl = knownPatient(Known::Sex);
            h.bgr = knownPatient(Known::BloodGroup);
        } else {
            // A new patient's sex and blood group are not filled in here; those header fields keep
            // their initial values.
            h.name = caption(Caption::LNameNeu);
            h.vorname = fieldText(Field::vorname);
            h.gebdat = fieldText(Field::TGebdat);
        }
        h.pnr = pnr;
        h.aufnahme = aufnahme;
        eb->setHeader(h);
    });
}

// Abandoned: the admission shown has the order's provisional analyses but no donation. A recorded
// donation and the rows of any other patient or admission are never touched.
void frmPateinneux1::removeAbandonedOrder(const QString& pnr, const QString& aufnahme)
{
    Proc p("[frmPateinneux1] Private Sub removeAbandonedOrder(pnr As String, aufnahme As String)",
           {{"pnr", pnr}, {"aufnahme", aufnahme}});
    // An empty number would match rows whose trimmed column is empty, which belong to no
    // particular admission.
    if (pnr.isEmpty() || aufnahme.isEmpty()) return;
    const QString fn = sqldialect::trimFunction();
    // Starts as true so that a failed query counts as a donation found: the deletion needs a
    // successful answer that there is none.
    bool donation = true;
    p(1, [&] {
        donation = db_.scalar(QStringLiteral("SELECT 1 FROM eigspend WHERE ") + fn + QStringLiteral("(pnr) = ? AND ") + fn +
                                  QStringLiteral("(aufnahme) = ?"),
                              {pnr, aufnahme})
                       .has_value();
    });
    if (donation || p.left()) return;
    // The open collection screen of this admission closes first: it removes its provisional
    // analyses and clears the box.
    p(2, [&] {
        // Asks for an existing instance instead of showing one; null means there is nothing to
        // close.
        auto* eb = static_cast<FrmEigenblut*>(screens::instance(FrmEigenblut::Name));
        if (!eb) return;
        // The labels are found by object name, so renaming them in FrmEigenblut means changing
        // this lookup too; findChild gives null for an unknown name.
        const QString ebPnr = vb::trim(eb->findChild<QLabel*>(QStringLiteral("LPnr2"))->text());
        const QString ebAuf = vb::trim(eb->findChild<QLabel*>(QStringLiteral("LAufnahme"))->text());
        if (ebPnr == pnr && ebAuf == aufnahme) eb->close();
    });
    p(3, [&] {
        // One transaction, so a failing delete does not leave the order half removed.
        db_.transaction([&] {
            Module2::DBExecute(QStringLiteral("DELETE FROM eigzw WHERE ") + fn + QStringLiteral("(pnr) = ? AND ") + fn +
                                   QStringLiteral("(aufnahme) = ?"),
                               db_, {pnr, aufnahme});
            Module2::DBExecute(QStringLiteral("DELETE FROM eigspend WHERE ") + fn + QStringLiteral("(pnr) = ? AND ") + fn +
                                   QStringLiteral("(aufnahme) = ?"),
                               db_, {pnr, aufnahme});
            // This delete is not tied to an admission, so the row itself must show that it is
            // unused: bart, aufnahme and knr all NULL or blank. A row with one of them filled
            // stays.
            Module2::DBExecute(QStringLiteral("DELETE FROM eigblut WHERE ") + fn + QStringLiteral("(pnr) = ? AND (bart IS NULL OR ") +
                                   fn + QStringLiteral("(bart) = '') AND (aufnahme IS NULL OR ") + fn +
                                   QStringLiteral("(aufnahme) = '') AND (knr IS NULL OR ") + fn + QStringLiteral("(knr) = '')"),
                               db_, {pnr});
            // Limited to this probe number and to active rows, so the admission's other analyses
            // stay.
            Module2::DBExecute(QStringLiteral("DELETE FROM anaerg WHERE ") + fn + QStringLiteral("(pnr) = ? AND ") + fn +
                                   QStringLiteral("(aufnahme) = ? AND probenr = ? AND aktiv = -1"),
                               db_, {pnr, aufnahme, kProbe});
        });
    });
}

}  // namespace hemora
