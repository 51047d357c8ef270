// frmBgranalyse: the Rh-formula entry (C, D and E parts, the weak-D long text, the Rh pos-neg mark,
// the Rh-formula detail row with its Kell cell) and the wiring of the entry handlers that react to
// the user's clicks, keys and focus.
#include "serology/frmBgranalyse.h"
#include "serology/frmBgranalyse_p.h"

#include "controls/FocusLeave.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_sendkeys.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

// GotFocus and LostFocus of a standard control. Focus moves of the window as a whole and the
// control's own drop-down are no entering or leaving of the control.
class FocusHook : public QObject {
public:
    // The watched widget becomes the QObject parent, so Qt deletes the hook together with it and
    // the bare new in connectEntryHandlers needs no delete. The callbacks capture the form, which
    // therefore has to be alive as long as the widget can send focus events.
    FocusHook(QWidget* w, const QWidget* screen, std::function<void()> in, std::function<void()> out)
        : QObject(w), screen_(screen), in_(std::move(in)), out_(std::move(out))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut) return false;
        const auto* focus = static_cast<QFocusEvent*>(e);
        if (e->type() == QEvent::FocusOut) {
            if (hemora::leftWithinScreen(focus, screen_)) out_();
            // False on each path hands the event on to the widget; true would swallow it, and the
            // control would miss its own focus handling.
            return false;
        }
        // Closing the drop-down list or coming back from another program gives the widget a
        // FocusIn too. Without the two exclusions the long text's caret would jump to the start
        // each time.
        if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason) in_();
        return false;
    }

private:
    const QWidget* screen_;
    std::function<void()> in_, out_;
};

}  // namespace

namespace serology {

// Weak is whatever is left once empty, "D." and "dd" are ruled out, so an unfamiliar code counts
// as weak as well. Trailing blanks do not matter: "dd  " is not weak, "Dw " is.
bool isWeakD(const QString& d)
{
    const QString v = rtrim(d);
    return !v.isEmpty() && v != QLatin1String("D.") && v != QLatin1String("dd");
}

}  // namespace serology

void frmBgranalyse::connectEntryHandlers()
{
    // Body and procedure name are captured by value because they are used long after this method
    // has returned. The name is kept as a bare pointer, so pass a string literal. With the form as
    // context object, Qt drops the connection when the form goes.
    const auto on = [this](auto* sender, auto signal, const char* procedure, std::function<void()> body) {
        connect(sender, signal, this, [procedure, body] { guarded("frmBgranalyse", procedure, body); });
    };
    on(vlxRhC1, &vlxEntryBase::clicked, "vlxRhC1_Click", [this] { vlxRhC1_Click(); });
    on(vlxRhC1, &vlxChoice::keyPressed, "vlxRhC1_KeyPress", [this] { vlxRhC1_KeyPress(); });
    on(vlxRhE1, &vlxEntryBase::clicked, "vlxRhE1_Click", [this] { vlxRhE1_Click(); });
    on(vlxRhE1, &vlxChoice::keyPressed, "vlxRhE1_KeyPress", [this] { vlxRhE1_KeyPress(); });
    on(vlxRhD_1_m1, &vlxEntryBase::clicked, "vlxRhD_1_m1_Click", [this] { vlxRhD_1_m1_Click(); });
    on(vlxRhD_1_m1, &vlxRhD_1_m::gotFocus, "vlxRhD_1_m1_GotFocus", [this] { vlxRhD_1_m1_GotFocus(); });
    on(vlxBgrDetail1, &vlxEntryBase::clicked, "vlxBgrDetail1_Click", [this] { vlxBgrDetail1_Click(); });
    // The focus handler ignores errors; the leave handler's errors go to the error handler.
    new FocusHook(
        cmbDWLang, this, [this] { cmbDWLang_GotFocus(); },
        [this] { guarded("frmBgranalyse", "cmbDWLang_LostFocus", [this] { cmbDWLang_LostFocus(); }); });
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value: the handlers run after the loop has ended, and a
        // reference to i would dangle.
        on(vlxKT_BGErg[size_t(i)], &vlxEntryBase::clicked, "vlxKT_BGErg_Click", [this, i] { vlxKT_BGErg_Click(i); });
        on(vlxKT_SGPErg[size_t(i)], &vlxEntryBase::clicked, "vlxKT_SGPErg_Click", [this, i] { vlxKT_SGPErg_Click(i); });
        on(vlxKT_RhErg[size_t(i)], &vlxEntryBase::clicked, "vlxKT_RhErg_Click", [this, i] { vlxKT_RhErg_Click(i); });
    }
    on(Cmd_Analyse_Retour, &QPushButton::clicked, "Cmd_Analyse_Retour_Click", [this] { Cmd_Analyse_Retour_Click(); });
}

// ---- C and E pairs ---------------------------------------------------------------------------

void frmBgranalyse::vlxRhC1_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxRhC1_Click()");
    p(1, [&] { CheckAnaRhFormel(); });
    p(2, [&] { sRhCErg = vlxRhC1->value(); });
    // The control raises no Click for a value set by code, so this reset does not come back here.
    p(3, [&] {
        // The blanks cannot lose the reading, since the step before has already stored it in
        // sRhCErg; keep these two steps in this order.
        vlxRhC1->setValue(QStringLiteral("   "));
        vlxRhC1->setValue(sRhCErg);
    });
    p(4, [&] {
        // With the E control blank, the stored E result is blanked too, so an earlier E reading
        // does not stand beside the new C. A filled E control leaves sRhEErg as it is.
        if (trim(vlxRhE1->value()).isEmpty()) sRhEErg = vlxRhE1->value();
    });
    p(5, [&] { rh_len_test(); });
    p(6, [&] { fill_rohdata(); });
}

void frmBgranalyse::vlxRhC1_KeyPress()
{
    Proc p("[frmBgranalyse] Private Sub vlxRhC1_KeyPress(KeyAscii As Integer)");
    p(1, [&] { vlxRhC1_Click(); });
}

void frmBgranalyse::vlxRhE1_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxRhE1_Click()");
    p(1, [&] { CheckAnaRhFormel(); });
    p(2, [&] { sRhEErg = vlxRhE1->value(); });
    p(3, [&] { rh_len_test(); });
    p(4, [&] { fill_rohdata(); });
}

void frmBgranalyse::vlxRhE1_KeyPress()
{
    Proc p("[frmBgranalyse] Private Sub vlxRhE1_KeyPress(KeyAscii As Integer)");
    // The stored E result goes into the control first, and the click handler then reads it back
    // from there. The C handler differs: it takes the control's value as it stands.
    p(1, [&] { vlxRhE1->setValue(sRhEErg); });
    p(2, [&] { vlxRhE1_Click(); });
}

// ---- D part ----------------------------------------------------------------------------------

void frmBgranalyse::vlxRhD_1_m1_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxRhD_1_m1_Click()");
    p(1, [&] {
        const QString d = vlxRhD_1_m1->value();
        // The replacement has to come before the next step, so that the checks there see "Dw" and
        // not the finer code. With the setting on, "Du" ends as "Dw" in both the control and
        // sRhDErg, while "D." passes through unchanged.
        if (settings::integer("ONLY_DW_ALS_ERGEBNIS") == 1 &&
            (d == QLatin1String("D6") || d == QLatin1String("Du") || d == QLatin1String("Dp"))) {
            vlxRhD_1_m1->setValue(QStringLiteral("Dw"));
            sRhDErg = QStringLiteral("Dw");
            platform::DoEvents();
        }
    });
    p(2, [&] {
        CheckAnaRhFormel();
        rh_len_test();
    });
    const bool dwLang = settings::integer("DWLANG") == 1;
    p(3, [&] {
        const QString d = rtrim(vlxRhD_1_m1->value());
        // No D result, or "dd", leaves nothing for a weak-D text to describe, so one typed for an
        // earlier reading is removed.
        if (dwLang && (d.isEmpty() || d == QLatin1String("dd"))) cmbDWLang->setEditText(QString());
    });
    p(4, [&] {
        if (!dwLang) return;
        const bool weak = serology::isWeakD(vlxRhD_1_m1->value());
        lDWLang->setVisible(weak);
        cmbDWLang->setVisible(weak);
        cmbDWLang->setEnabled(weak);
    });
    p(5, [&] { platform::DoEvents(); });
    p(6, [&] {
        if (settings::integer("RHPOSNEG") != 1 || settings::integer("BEFUND_LINDGAU") != 1) return;
        // Three outcomes: a result that is not weak clears the mark; a weak one sets it unless
        // vlxRhplus1 holds "+"; a weak one with "+" leaves the mark as the user had it. So "Dw"
        // with "-" checks the box, and "dd" unchecks it whatever vlxRhplus1 says.
        if (!serology::isWeakD(vlxRhD_1_m1->value())) chkRHPosNeg->setChecked(false);
        else if (vlxRhplus1->value() != QLatin1String("+")) chkRHPosNeg->setChecked(true);
    });
}

void frmBgranalyse::vlxRhD_1_m1_GotFocus()
{
    Proc p("[frmBgranalyse] Private Sub vlxRhD_1_m1_GotFocus()");
    p(1, [&] {
        if (settings::integer("DW4POS") == 1) vlxRhD_1_m1->setRhFactor(vlxRhplus1->value());
    });
}

// ---- Rh-formula detail row -------------------------------------------------------------------

void frmBgranalyse::vlxBgrDetail1_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxBgrDetail1_Click()");
    // A formula cell read by hand is a reading: no pick's pattern fills over it.
    iDetailUnberuehrt = 0;
    p(1, [&] {
        const QString t = vlxBgrDetail1->resultText();
        if (trim(t).isEmpty()) return;
        // The first three characters are the C part, the last two the E part. "Cc Ee" gives "Cc"
        // and "Ee"; "Cc" alone is not longer than three, so the E control and sRhEErg keep their
        // values.
        const QString c = trim(t.left(3));
        vlxRhC1->setValue(c);
        sRhCErg = c;
        if (trim(t).size() > 3) {
            const QString e = trim(t.right(2));
            vlxRhE1->setValue(e);
            sRhEErg = e;
        }
        rh_len_test();
    });
    p(2, [&] {
        const short layout = settings::integer("RHFORM_DETAILERGEBNISSE");
        // Which cell holds the Kell reading depends on the configured row layout: 5 for layout 1,
        // 4 for layout 2, otherwise 0. A change to the cells of the detail row must be followed
        // here.
        const int k = layout == 1 ? 5 : layout == 2 ? 4 : 0;
        const QString v = vlxBgrDetail1->cellValue(k);
        if (!trim(v).isEmpty()) {
            if (v == QLatin1String("-")) {
                sKellErg = vlxPosNegNT::Negative;
                vlxPosNegNT1->setText(vlxPosNegNT::Negative);
            } else if (v.endsWith(QLatin1Char('+'))) {
                sKellErg = vlxPosNegNT::Positive;
                vlxPosNegNT1->setText(vlxPosNegNT::Positive);
            }
        } else if (!bASTMListe) {
            // In the instrument view an empty cell leaves the analyser's Kell result standing.
            vlxPosNegNT1->setText(QString());
            sKellErg = QString();
        }
    });
    p(3, [&] {
        // Needed again although the first step calls it: that step returns early on an empty
        // formula text, and its call comes before the Kell result is updated.
        rh_len_test();
        platform::DoEvents();
    });
}

// ---- weak-D long text ------------------------------------------------------------------------

void frmBgranalyse::cmbDWLang_GotFocus()
{
    // Errors are of no consequence here: the caret only goes to the start of the text.
    mod_sendkeys::SendKeyString(QStringLiteral("{HOME}"), cmbDWLang->lineEdit() ? static_cast<QWidget*>(cmbDWLang->lineEdit()) : cmbDWLang);
}

void frmBgranalyse::cmbDWLang_LostFocus()
{
    Proc p("[frmBgranalyse] Private Sub cmbDWLang_LostFocus()");
    p(1, [&] {
        // Trailing blanks are not counted: 50 characters followed by blanks pass, 51 are refused.
        if (rtrim(cmbDWLang->currentText()).size() <= 50) return;
        platform::MsgBox(QStringLiteral("Eingabe bei DWLangtext ist zu lange max. 50 Zeichen erlaubt!"), platform::vbCritical,
                         QStringLiteral("Blutgruppenanalyse"));
        // The text is not shortened; the user is sent back to cut it. FocusHook does not filter
        // out this focus reason, so returning counts as an entry and cmbDWLang_GotFocus puts the
        // caret at the start.
        cmbDWLang->setFocus(Qt::OtherFocusReason);
    });
}
