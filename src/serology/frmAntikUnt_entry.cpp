// frmAntikUnt: the entry fields of an opened request (antigen boxes, titre list, other antibodies,
// remarks and their standard texts) and the finding text built from them.
#include "serology/frmAntikUnt.h"

#include "controls/FocusLeave.h"
#include "core/FormZuatzTexte.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "serology/ReactionEntry.h"

#include <algorithm>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <optional>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace serology {

// The limit is kept at three points: keyPressEvent refuses a key that no longer fits,
// insertFromMimeData shortens pasted or dropped text, and the handler connected here cuts whatever
// arrives by another way.
LimitedTextEdit::LimitedTextEdit(const QString& name, QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(name);
    setTabChangesFocus(true);
    // Whatever else puts text in (the standard-text picker, code) is held to the limit as well.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText raises textChanged again. The second pass finds exactly max_ characters and
        // returns, so the recursion ends after one level. A max_ of 0 or below means no limit.
        if (max_ <= 0 || toPlainText().size() <= max_) return;
        setPlainText(toPlainText().left(max_));
        // setPlainText puts the cursor back at the start; it is moved behind the last character so
        // that typing goes on at the end.
        moveCursor(QTextCursor::End);
    });
}

void LimitedTextEdit::setMaxLength(int n)
{
    // max_ is stored before the text is cut, because the cut raises textChanged and that handler
    // compares with the new limit.
    max_ = n;
    if (max_ > 0 && toPlainText().size() > max_) setPlainText(toPlainText().left(max_));
}

// Selected characters count as free, since the next insertion replaces them. With a limit of 100,
// 98 characters present and 5 of them selected, the room is 100 - 98 + 5 = 7.
int LimitedTextEdit::room() const
{
    if (max_ <= 0) return INT_MAX;
    const QTextCursor c = textCursor();
    return max_ - static_cast<int>(toPlainText().size()) + (c.selectionEnd() - c.selectionStart());
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Return and Enter carry a control character, which is not printable, yet they add a line
    // break, so they are tested by key. Backspace, Delete and the arrows fall outside the test and
    // keep working in a full box.
    const bool types = !t.isEmpty() && (t.at(0).isPrint() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
    // Shortcuts with Ctrl or Alt are let through. If such a combination does type a character, the
    // textChanged handler still holds the limit.
    if (types && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && room() < t.size()) {
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText()) return;
    const int fits = room();
    if (fits <= 0) return;
    // insertPlainText replaces the selection, which room() has already counted. With a limit of
    // 100, 95 characters present and nothing selected, a paste of 12 characters adds its first 5.
    insertPlainText(source->text().left(fits));
}

// The values run in a ring: "-", "+", one space, then "-" again. An empty box or any other text
// also starts at "-". The space stands for no result, because make_erg trims the value and skips
// blank boxes.
QString nextAntigenValue(const QString& current)
{
    if (current == QLatin1String("-")) return QStringLiteral("+");
    if (current == QLatin1String("+")) return QStringLiteral(" ");
    return QStringLiteral("-");
}

}  // namespace serology

namespace {

bool akBlank(const QString& s) { return trim(s).isEmpty(); }

// The titre as typed after "Titer 1:": "16" or the whole "1:16", a whole number above 0; nothing
// for any other text.
std::optional<int> titreNumber(const QString& typed)
{
    // The optional group takes "1:" with spaces around the colon, so "16", "1:16" and "1 : 16" all
    // give 16. At most six digits are accepted, which keeps toInt within the range of int.
    static const QRegularExpression form(QStringLiteral("^(?:1\\s*:\\s*)?([0-9]{1,6})$"));
    const QRegularExpressionMatch m = form.match(trim(typed));
    if (!m.hasMatch()) return std::nullopt;
    const int n = m.captured(1).toInt();
    // The pattern lets "0" and "1:0" through; they are refused here.
    if (n <= 0) return std::nullopt;
    return n;
}

// Each token goes to FormZuatzTexte::openFor from the right-click handler of its box and tells the
// picker which box it was opened for.
const QString kAkTokenText1 = QStringLiteral("frmantikunt.Text1.text");
const QString kAkTokenText2 = QStringLiteral("frmantikunt.Text2.text");
const QString kAkTokenAnderer = QStringLiteral("frmantikunt.Txt_Anderer.text");

}  // namespace

// ---- focus and mouse of the free-text boxes ----------------------------------------------------

bool frmAntikUnt::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here. In the other cases it goes on to the box after the
    // handler has run, so a typed key still reaches it.
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Leaving the window for another (a message, the picker) is no lost focus of the box.
        if (!hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) break;
        if (watched == Text3) guarded("frmAntikUnt", "text3_lostfocus", [this] { text3_lostfocus(); });
        else if (watched == Txt_Anderer) guarded("frmAntikUnt", "Txt_Anderer_LostFocus", [this] { Txt_Anderer_LostFocus(); });
        break;
    }
    case QEvent::FocusIn:
        if (watched == Text1) Text1_GotFocus();
        break;
    case QEvent::KeyPress:
        if (watched == Txt_Anderer) {
            const auto* k = static_cast<QKeyEvent*>(event);
            int code = k->text().isEmpty() ? 0 : k->text().at(0).unicode();
            // Return and the keypad's Enter are both mapped to 13, the code Txt_Anderer_KeyPress
            // waits for. Keys without text, such as the arrows, stay at 0 and are not passed on.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) code = 13;
            if (code != 0) Txt_Anderer_KeyPress(code);
        }
        break;
    case QEvent::MouseButtonPress: {
        const auto* m = static_cast<QMouseEvent*>(event);
        const int button = m->button() == Qt::RightButton ? 2 : m->button() == Qt::LeftButton ? 1 : 4;
        if (button != 2) break;
        // A scrolling text box receives its mouse events at the viewport, so Text1 and Text2 are
        // compared in both forms.
        if (watched == Txt_Anderer) Txt_Anderer_MouseDown(button);
        else if (watched == Text1 || watched == Text1->viewport()) Text1_MouseDown(button);
        else if (watched == Text2 || watched == Text2->viewport()) Text2_MouseDown(button);
        else break;
        return true;  // the picker stands in for the edit menu
    }
    case QEvent::ContextMenu:
        // The context menu event is separate from the mouse press and also comes from the
        // keyboard's menu key, so it has to be swallowed as well or the edit menu would open.
        if (watched == Txt_Anderer || watched == Text1 || watched == Text2 || watched == Text1->viewport() ||
            watched == Text2->viewport())
            return true;
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- antigen boxes -------------------------------------------------------------------------------

void frmAntikUnt::TextANTIGEN_Click(int Index)
{
    Proc p("[frmAntikUnt] Private Sub TextANTIGEN_Click(Index As Integer)", {{"Index", Index}});
    // The new value must stand in the box before step 2, because make_erg reads the boxes and not
    // the click.
    p(1, [&] { TextANTIGEN[Index]->setText(serology::nextAntigenValue(TextANTIGEN[Index]->text())); });
    p(2, [&] { make_erg(); });
    p(3, [&] {
        // The return leaves this step's lambda only. When the cold agglutinins turn positive, the
        // titre box is opened for them; with any other value it stays as it is.
        if (TextANTIGEN[kColdAgglutinins]->text() != QLatin1String("+")) return;
        nameForTitre(kKaelteagglutinine);
    });
}

void frmAntikUnt::TextANTIGEN_KeyPress(int Index, int& KeyAscii)
{
    Proc p("[frmAntikUnt] Private Sub TextANTIGEN_KeyPress(Index As Integer, KeyAscii As Integer)",
           {{"Index", Index}, {"KeyAscii", KeyAscii}});
    p(1, [&] {
        if (!serology::keyCountsAsClick(KeyAscii)) return;
        // KeyAscii is a reference: the 0 tells the caller that the key has been used up as a
        // click.
        KeyAscii = 0;
        TextANTIGEN_Click(Index);
    });
    p(2, [&] { platform::DoEvents(); });
}

// ---- titre ---------------------------------------------------------------------------------------

void frmAntikUnt::text3_lostfocus()
{
    Proc p("[frmAntikUnt] Private Sub text3_lostfocus()");
    // A return inside a step leaves just that step's lambda, so the refusal is carried out in this
    // flag and ends the procedure below.
    bool refused = false;
    p(1, [&] {
        // A titre is the number the person typed ("16" or "1:16"); other text is not taken.
        if (rtrim(Text3->text()).isEmpty()) return;
        const std::optional<int> n = titreNumber(Text3->text());
        if (!n) {
            refused = true;
            platform::MsgBox(QStringLiteral("Der Titer \"") + trim(Text3->text()) +
                                 QStringLiteral("\" ist keine Zahl! Bitte geben Sie ihn als 16 oder 1:16 ein."),
                             platform::vbExclamation);
            return;
        }
        // The bare number is kept, since make_erg puts "1:" in front of it: a typed "1:16" becomes
        // "16" and is printed as "1:16".
        Text3->setText(QString::number(*n));
    });
    // Refused: the box keeps the text and stays open for a correction; nothing is recorded.
    if (refused) return;
    // Label12 carries the name of the antibody the titre belongs to; nameForTitre sets it together
    // with Text3.
    const QString name = Label12->text();
    long found = -1;
    p(2, [&] {
        for (size_t j = 0; j < TiterListe.size(); ++j) {
            if (TiterListe[j].name != name) continue;
            // An entry already recorded is emptied first and filled again in step 4 when the new
            // titre is above 0. A known antibody with "8" and a typed "16" ends at "16"; with the
            // titre box emptied, its entry stays cleared.
            TiterListe[j] = {QString(), QStringLiteral("0")};
            found = static_cast<long>(j);
        }
    });
    p(3, [&] {
        // The list has no fixed size: a new name always gets the next place, removed ones stay.
        if (found < 0) TiterListe.push_back({name, Text3->text()});
    });
    p(4, [&] {
        if (found >= 0 && lookups::leadingNumber(Text3->text()) > 0) TiterListe[static_cast<size_t>(found)] = {name, Text3->text()};
    });
    // make_erg reads this pair for the cold agglutinins, so it must be set before step 7.
    p(5, [&] {
        LetzterTiterAK = trim(name);
        LetzterTiter = trim(Text3->text());
    });
    // The box keeps what was recorded, and for whom, in sight until another antibody is named.
    p(6, [&] { Text3->setEnabled(false); });
    p(7, [&] { make_erg(); });
}

// Label12 and Text3 belong together and are changed together here. Text3 shows the titre recorded
// for the name, or nothing if there is none, and is enabled again after text3_lostfocus has locked
// it.
void frmAntikUnt::nameForTitre(const QString& name)
{
    QString recorded;
    for (const TiterEintrag& t : TiterListe)
        if (t.name == name) recorded = t.titer;
    Label12->setText(name);
    Text3->setText(recorded);
    Text3->setEnabled(true);
}

// ---- other antibodies and remarks ---------------------------------------------------------------

void frmAntikUnt::Txt_Anderer_KeyPress(int& KeyAscii)
{
    // Entering Text1 runs Text1_GotFocus through eventFilter, which rebuilds the finding text when
    // other antibodies are entered.
    if (KeyAscii == 13) Text1->setFocus(Qt::TabFocusReason);
}

void frmAntikUnt::Txt_Anderer_LostFocus()
{
    Proc p("[frmAntikUnt] Private Sub Txt_Anderer_LostFocus()");
    p(1, [&] {
        if (!akBlank(Txt_Anderer->text())) make_erg();
    });
}

void frmAntikUnt::Txt_Anderer_MouseDown(int Button)
{
    if (Button != 2) return;
    FormZuatzTexte::openFor(FormZuatzTexte::Member::Antibody, kAkTokenAnderer);
}

void frmAntikUnt::Text1_GotFocus()
{
    if (!akBlank(Txt_Anderer->text())) make_erg();
}

void frmAntikUnt::Text1_MouseDown(int Button)
{
    Proc p("[frmAntikUnt] Private Sub Text1_MouseDown(Button As Integer, Shift As Integer, X As Single, Y As Single)",
           {{"Button", Button}});
    p(1, [&] {
        if (Button == 2) FormZuatzTexte::openFor(FormZuatzTexte::Member::Antibody, kAkTokenText1);
    });
}

void frmAntikUnt::Text2_MouseDown(int Button)
{
    Proc p("[frmAntikUnt] Private Sub Text2_MouseDown(Button As Integer, Shift As Integer, X As Single, Y As Single)",
           {{"Button", Button}});
    p(1, [&] {
        if (Button == 2) FormZuatzTexte::openFor(FormZuatzTexte::Member::Antibody, kAkTokenText2);
    });
}

// ---- result boxes and the finding text ----------------------------------------------------------

void frmAntikUnt::CAKErg_Click(int Index)
{
    Proc p("[frmAntikUnt] Private Sub CAKErg_Click(Index As Integer)", {{"Index", Index}});
    p(1, [&] {
        // Ticking a box makes its antibody the one the next titre is recorded for. Clearing it
        // empties the name and titre on show, and make_erg then drops the recorded titre from the
        // list.
        if (CAKErg[Index]->isChecked()) {
            nameForTitre(CAKErg[Index]->text());
        } else {
            Label12->clear();
            Text3->clear();
        }
    });
    p(2, [&] { make_erg(); });
}

void frmAntikUnt::Check1_Click()
{
    Proc p("[frmAntikUnt] Private Sub Check1_Click()");
    p(1, [&] {
        // The caption replaces the whole finding text, and it stands only until the next make_erg,
        // which builds the text anew from the boxes.
        if (Check1->isChecked()) TAKErg->setPlainText(Check1->text());
        else TAKErg->clear();
    });
    p(2, [&] { platform::DoEvents(); });
}

// The text is built from nothing each time, in a fixed order: ticked boxes, titres, antigens, cold
// agglutinins, other antibodies. Pieces are joined with "; ", and the three flags are worked out
// along the way.
void frmAntikUnt::make_erg()
{
    Proc p("[frmAntikUnt] Sub make_erg()");
    QString erg;
    p(1, [&] {
        // Flags and text start empty, so an entry that has been taken back leaves no trace from
        // the previous run.
        TAKErg->clear();
        iKaelteagglutinine = 0;
        iAKLeistung = 0;
        iAKGefunden = 0;
    });
    p(2, [&] {
        const QString bez47 = settings::text(QStringLiteral("AKERG47_BEZ"));
        const QString bez48 = settings::text(QStringLiteral("AKERG48_BEZ"));
        const QString bez34 = settings::text(QStringLiteral("AKERG34_BEZ"));
        QStringList unspecific{QStringLiteral("Unspezifischer Antikörper"), QStringLiteral("unspezifische Kälteautoantikörper"),
                               QStringLiteral("unspezifische Wärmeautoantikörper"), QStringLiteral("unspezifische Kälteantikörper"),
                               QStringLiteral("unspezifische Wärmeantikörper"), QStringLiteral("unspezifische Papainreaktion"),
                               QStringLiteral("unspezifische Ficinreaktion"), QStringLiteral("unspezifische Bromelinreaktion"),
                               bez47, bez34, QStringLiteral("Antikörper nachweisbar aber nicht spezifizierbar")};
        if (!akBlank(bez48)) unspecific << bez48;
        for (int i = 0; i < kBoxes; ++i) {
            const QString caption = CAKErg[i]->text();
            if (CAKErg[i]->isChecked()) {
                if (caption == kKaelteagglutinine) {
                    erg += caption + QStringLiteral("; ");
                    iKaelteagglutinine = 1;
                    iAKLeistung = 1;
                } else if (unspecific.contains(caption)) {
                    erg += caption + QStringLiteral("; ");
                    iAKGefunden = 1;
                    iAKLeistung = 1;
                } else if (caption == QStringLiteral("Kein Antikörper nachweisbar")) {
                    iAKGefunden = 0;
                    iAKLeistung = 0;
                } else {
                    iAKGefunden = 1;
                    iAKLeistung = 1;
                    // An antibody with its titre is named once, with the titre (below).
                    const bool titred = std::any_of(TiterListe.begin(), TiterListe.end(),
                                                    [&](const TiterEintrag& t) { return t.name == caption && !akBlank(t.titer); });
                    // The flags are already set at this point, so an antibody with a titre counts
                    // although its text is added only in step 3.
                    if (titred) continue;
                    // The wording depends on the index: 37 to 41 print the caption alone, 45
                    // appends "-Antikörper", and the others get "Anti " in front, so a caption "K"
                    // there gives "Anti K; ".
                    if (i >= 37 && i <= 41) erg += caption + QStringLiteral("; ");
                    else if (i == 45) erg += caption + QStringLiteral("-Antikörper; ");
                    else erg += QStringLiteral("Anti ") + caption + QStringLiteral("; ");
                }
            } else {
                // The titre of an antibody whose box is cleared is dropped; its entry keeps its place.
                for (TiterEintrag& t : TiterListe)
                    if (t.name == caption) t = {QString(), QStringLiteral("0")};
            }
        }
    });
    // This runs after step 2, which has by then dropped the titres of cleared boxes. A caption "K"
    // with titre "16" gives "Anti K Titer = 1:16; "; the boxes 37 to 41 go without "Anti ".
    p(3, [&] {
        for (const TiterEintrag& t : TiterListe) {
            if (akBlank(t.titer)) continue;
            for (int k = 0; k < kBoxes; ++k) {
                if (!CAKErg[k]->isChecked() || CAKErg[k]->text() != t.name) continue;
                if (k >= 37 && k <= 41) erg += t.name + QStringLiteral(" Titer = 1:") + t.titer + QStringLiteral("; ");
                else erg += QStringLiteral("Anti ") + t.name + QStringLiteral(" Titer = 1:") + t.titer + QStringLiteral("; ");
            }
        }
    });
    p(4, [&] {
        lAntigenAnzahl = 0;
        const QString prefix = settings::text(QStringLiteral("ANTIGEN_TEXT"));
        for (int i = 0; i < kAntigens; ++i) {
            // The cold agglutinins have a wording of their own, with a titre, and follow in step
            // 5.
            if (i == kColdAgglutinins) continue;
            const QString v = trim(TextANTIGEN[i]->text());
            if (v.isEmpty()) continue;
            // The antigen boxes have no captions of their own and borrow them from the result
            // boxes, shifted by 6: antigen 0 takes CAKErg[6], antigen 27 takes CAKErg[33]. Antigen
            // 28 is the exception and takes CAKErg[45].
            erg += prefix + CAKErg[i == 28 ? 45 : i + 6]->text() + QLatin1Char(' ');
            ++lAntigenAnzahl;
            if (v == QLatin1String("-")) erg += QStringLiteral("negativ; ");
            else if (v == QLatin1String("+")) erg += QStringLiteral("positiv; ");
        }
    });
    p(5, [&] {
        const QString v = trim(TextANTIGEN[kColdAgglutinins]->text());
        if (v.isEmpty()) return;
        erg += kKaelteagglutinine + QLatin1Char(' ');
        iKaelteagglutinine = 1;
        if (v == QLatin1String("-")) {
            erg += QStringLiteral("negativ; ");
        } else if (v == QLatin1String("+")) {
            erg += QStringLiteral("positiv");
            // Only the titre entered last counts for the cold agglutinins.
            if (LetzterTiterAK == kKaelteagglutinine && !rtrim(LetzterTiter).isEmpty())
                erg += QStringLiteral("; ") + LetzterTiterAK + QStringLiteral(" Titer 1:") + LetzterTiter;
            erg += QStringLiteral("; ");
        }
    });
    p(6, [&] {
        if (akBlank(Txt_Anderer->text())) return;
        erg += trim(Txt_Anderer->text()) + QStringLiteral("; ");
        // Free text here counts as a found antibody, just like a ticked box.
        iAKGefunden = 1;
        iAKLeistung = 1;
    });
    p(7, [&] {
        // The final separator goes: the text is cut by one character behind its trimmed length.
        if (!akBlank(erg)) erg = erg.left(trim(erg).size() - 1);
        TAKErg->setPlainText(erg);
    });
    p(8, [&] { platform::DoEvents(); });
}
