/*
 * Drives six pick-list windows from one static table that gives each member its caption, INI
 * section, built-in texts and target fields. openFor finds or creates the member's window through
 * a registry of guarded pointers and stores a token saying which field asked for it. A pick looks
 * that token up in the member's targets, finds the live field on its screen and writes the text
 * there, then a timer closes the window, which deletes itself. The token has to be set before a
 * pick, since without a match nothing is written. Only the antibody list also lets the token
 * decide which entries it offers.
 */
#include "core/FormZuatzTexte.h"

#include "core/AnsiFile.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/IniFile.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace hemora {

namespace {

// clang-format off
const char16_t* const kListA[] = {
    u"Normalbereich für Kälteantikörper bis 1:32.",
    u"Unspezifische Reaktion im 2-Stufen Enzymtest (Papain).",
    u"Antikörper nachweisbar, aber nicht spezifizierbar.",
    u"Autoantikörper unbekannter Spezifität",
    u"Verdacht auf unspezifische Enzymreaktion.",
    u"Der Antikörper wurde im Coombs  Test  bei 37 °C nachgewiesen.",
    u"Der Antikörper wurde im 2  Stufen Enzym Test ( Papain ) bei 37 °C nachgewiesen.",
    u"Der Antikörper wurde bei 4° C nachgewiesen.",
    u"Der Antikörper wurde im Enzymtest bei RT nachgewiesen.",
    u"Das Patientenserum reagiert mit x  von 11 Testzellen positiv, das Reaktionsmuster konnte jedoch keinem spezifischen Antikörper zugeordnet werden.",
    u"Wdhl des Antikörpersuchtests in 2-3 Monaten empfohlen.",
    u"Antikörperdifferenzierung folgt bei Einsendung eines Serumröhrchens ( ohne Gel ).",
    u"Externe Antikörperdifferenzierung.",
    u"Irregulärer IgG-Autoantikörper",
    u"Dieser Antikörper dürfte auf die Anti-D-IgG-Prophylaxe vom  zurückzuführen sein. Wir bitten um eine Kontrolleinsendung einer Nativblutprobe in ca. 6 Monaten.",
    u"Dieser Antikörper dürfte auf die mütterliche Anti-D-IgG-Prophylaxe vom   zurückzuführen sein.",
    u"Dieser Antikörper dürfte auf die mütterliche Anti-D-IgG-Prophylaxe zurückzuführen sein.",
    u"Aufgrund der im Serum des Patienten vorhandenen Auto- und Panagglutinine ist bei Transfusionen die biologische Vorprobe nach Oehlecker anzuwenden.",
    u"Im Serum des Patienten sind neben den oben angeführten spezifischen Antikörpern weitere derzeit nicht spezifizierbare Antikörper nachweisbar.",
    u"Im Serum des Patienten sind derzeit Antikörper nachweisbar, jedoch nicht spezifizierbar",
};
// Shared by the BGR and BGRInfo members, so a change here shows in both lists.
const char16_t* const kListB[] = {
    u"Freizirkulierendes Immun Anti-A /-Anti-B  nachweisbar.",
    u"Dieser Antikörper dürfte auf die Anti-D-IgG-Prophylaxe vom  zurückzuführen sein. Wir bitten um eine Kontrolleinsendung einer Nativblutprobe in ca. 6 Monaten.",
    u"Dieser Antikörper dürfte auf die mütterliche Anti-D-IgG-Prophylaxe zurückzuführen sein.",
    u"Aufgrund des positiven direkten Coombstests kann der Rh-Faktor derzeit nicht eindeutig bestimmt werden. Pat. gilt als Empfänger Rh neg.",
    u"Nabelschnurblut",
};
const char16_t* const kListC[] = {
    u"TRANSFUSION NUR BEI VITALER INDIKATION!",
    u"Konserve warm transfundieren",
    u"Verdacht auf Auto-Antikörper.",
    u"Biologische Vorprobe empfohlen.",
    u"Aufgrund der im Serum des Patienten vorhandenen Auto- und Panagglutinine ist bei Transfusionen die biologische Vorprobe nach Oehlecker anzuwenden.",
};
// Shared by the AKScreening and Verabreicht members.
const char16_t* const kListD[] = {
    u"Transfusionsreaktion im GKL-Orvenhof, Zwischenfall wurde dort abgeklärt.",
    u"Fehlverabreichung",
    u"Octaplas wurde nicht transfundiert, da Verpackung beschädigt, retour ad RK.",
    u"Octaplas wurde nicht transfundiert, da Verpackung beschädigt, Konserve verworfen.",
    u"Konserve und Patient in ein anderes Spital transferiert.",
    u"Konserve wurde an das GKL Orvenhof ausgegeben, nicht transfundiert. und  in das dortige Lager aufgenommen.",
};
// clang-format on

struct Target {
    // Lookup key only, compared in full and with case: "frmantikunt.Text1.text" stands for field
    // Text1 on screen "frmAntikUnt". The spelling has to match what the opening screen passes to
    // openFor, while screen and field have to match the registered screen and the widget's object
    // name.
    const char* token;
    const char* screen;
    const char* field;
};

struct MemberDef {
    const char* name;
    const char16_t* caption;
    const char* section;
    const char16_t* const* texts;
    // Must equal the length of texts, because builtInTexts loops by this number alone: too large
    // reads past the array, too small hides the last entries.
    int count;
    // An initializer_list only refers to its backing array, which here lives as long as the static
    // MemberDef it initialises. Hand definitions out by reference, as def does, and don't build
    // one in a local to return a copy.
    std::initializer_list<Target> targets;
};

// This one token gets special handling in three places: openFor sets it before showing the window,
// fill reads another INI section for it, and Combo1_Click joins with "; " and moves the focus.
const char* const kAnderer = "frmantikunt.Txt_Anderer.text";

const MemberDef& def(FormZuatzTexte::Member m)
{
    using M = FormZuatzTexte::Member;
    static const MemberDef antibody{"FormZuatzTexte", u"Standardtexte für die Antikörperbestimmung", "ANTIKOERPER", kListA, 20,
                                    {{"frmantikunt.Text1.text", "frmAntikUnt", "Text1"},
                                     {"frmantikunt.Text2.text", "frmAntikUnt", "Text2"},
                                     {kAnderer, "frmAntikUnt", "Txt_Anderer"},
                                     {"frmhepafunktion.Text1.text", "frmHepaFunktion", "Text1"},
                                     {"frmthrombofunktion.Text1.text", "frmThromboFunktion", "Text1"}}};
    static const MemberDef screening{"FormZuatzTexteAKScreening", u"Standardtexte für die Verabreicht-Meldung", "ANTIKOERPERSCREENING",
                                     kListD, 6, {{"FormZuatzTexteAKScreening.Text3.text", "frmAkScree", "Text2"}}};
    static const MemberDef bgr{"FormZuatzTexteBGR", u"Standardtexte für die Blutgruppenbestimmung", "BLUTGRUPPE", kListB, 5,
                               {{"frmBgranalyse.efAnmerkung.text", "frmBgranalyse", "efAnmerkung"},
                                {"frmBgranalyse.TInt.text", "frmBgranalyse", "TInt"}}};
    static const MemberDef bgrInfo{"FormZuatzTexteBGRInfo", u"Standardtexte für die Blutgruppenbestimmung", "BLUTGRUPPE", kListB, 5,
                                   {{"frmpatlistnew.text_anm.text", "frmPatListnew", "Text_Anm"},
                                    {"frmpatlistnew.text_intanm.text", "frmPatListnew", "Text_IntAnm"}}};
    static const MemberDef krz{"FormZuatzTexteKreuzprobe", u"Standardtexte für die Kreuzprobenbestimmung", "KREUZPROBE", kListC, 5,
                               {{"frmkrtst.Text1.text", "frmKrtst", "Text1"}}};
    static const MemberDef verabreicht{"FormZuatzTexteVerabreicht", u"Standardtexte für die Verabreicht-Meldung", "VERABREICHTE_KONSERVE",
                                       kListD, 6, {{"frmKonsVerabreicht.Text3.text", "frmKonsVerabreicht", "Text3"}}};
    switch (m) {
    case M::Antibody: return antibody;
    case M::AKScreening: return screening;
    case M::BGR: return bgr;
    case M::BGRInfo: return bgrInfo;
    case M::Kreuzprobe: return krz;
    case M::Verabreicht: return verabreicht;
    }
    // Reached only by a value without a case above, so a new member that is forgotten in the
    // switch would behave as the antibody list.
    return antibody;
}

// At most one window per member, keyed by the enum value. QPointer turns null when its window is
// destroyed, so a leftover entry reads as "not open" rather than dangling.
QHash<int, QPointer<FormZuatzTexte>>& open()
{
    static QHash<int, QPointer<FormZuatzTexte>> lists;
    return lists;
}

// A widget of another kind, or null, reads as empty, and setTextOf ignores it likewise. A new kind
// of target field needs a branch in both functions and in caretToEnd.
QString textOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(w)) return e->toPlainText();
    return QString();
}

void setTextOf(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(w)) e->setPlainText(text);
}

// The caret to the end of the field (the End key sent to it).
void caretToEnd(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->end(false);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->moveCursor(QTextCursor::End);
    else if (auto* e = qobject_cast<QTextEdit*>(w)) e->moveCursor(QTextCursor::End);
}

// Null when the screen isn't there or has no child of that object name; callers must check. The
// search covers nested children too.
QWidget* field(const char* screen, const char* name)
{
    QWidget* s = screens::instance(QString::fromLatin1(screen));
    return s ? s->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

QByteArray procName(FormZuatzTexte::Member m, const char* procedure)
{
    return QByteArray("[") + def(m).name + "] Private Sub " + procedure;
}

}  // namespace

QString FormZuatzTexte::windowName(Member member) { return QString::fromLatin1(def(member).name); }
QString FormZuatzTexte::caption(Member member) { return QString::fromUtf16(def(member).caption); }

QStringList FormZuatzTexte::builtInTexts(Member member)
{
    QStringList out;
    const MemberDef& d = def(member);
    for (int i = 0; i < d.count; ++i) out << QString::fromUtf16(d.texts[i]);
    return out;
}

// An absent key yields a default QPointer and thus nullptr.
FormZuatzTexte* FormZuatzTexte::instance(Member member) { return open().value(static_cast<int>(member)).data(); }

FormZuatzTexte* FormZuatzTexte::openFor(Member member, const QString& token)
{
    FormZuatzTexte* list = instance(member);
    if (!list) {
        list = new FormZuatzTexte(member);
        // Registered only after the constructor has returned, so instance still gives nullptr
        // while Form_Load runs. The window has no parent; closing it is what frees it.
        open().insert(static_cast<int>(member), list);
    }
    // For this token the antibody list is refilled from its other section before the window
    // appears. Other tokens are set once it is visible and active. A new antibody list is
    // therefore filled twice: once by the constructor with an empty token, once when the token
    // arrives.
    const bool tokenFirst = token == QLatin1String(kAnderer);
    if (tokenFirst) list->setToken(token);
    list->show();
    list->move(0, 0);
    list->raise();
    list->activateWindow();
    if (!tokenFirst) list->setToken(token);
    return list;
}

FormZuatzTexte::FormZuatzTexte(Member member) : member_(member)
{
    setObjectName(windowName(member));
    setWindowTitle(caption(member));
    // close() also destroys the window, so the next openFor builds a new one and rereads the
    // entries.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    // 7440 x 1545 twips of client area at 15 twips a pixel.
    setFixedSize(496, 103);
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(true);
    // Typed text must not become an entry of the list.
    combo1_->setInsertPolicy(QComboBox::NoInsert);
    combo1_->setGeometry(member == Member::Antibody ? 26 : 24, 32, 441, 21);
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    // Never shown; the label merely stores the token.
    label1_->hide();
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(110);
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    // A selection by click or arrow key is a pick; typing into the edit field alone is none.
    connect(combo1_, &QComboBox::activated, this, [this](int index) { Combo1_Click(index); });
    // Has to come last: fill uses combo1_, and for the antibody list also label1_ through token().
    // The token is still empty here, so that list starts with its ANTIKOERPER section.
    Form_Load();
}

FormZuatzTexte::~FormZuatzTexte()
{
    const auto it = open().find(static_cast<int>(member_));
    // Removes the entry only if it is dead or this very window, so a successor registered for the
    // same member stays known.
    if (it != open().end() && (it->isNull() || it->data() == this)) open().erase(it);
}

QString FormZuatzTexte::token() const { return label1_->text(); }

void FormZuatzTexte::setToken(const QString& token)
{
    // Reopening a list for the same field leaves its entries alone. The label is written before
    // Label1_Change because the refill reads the new token from it.
    const bool changed = label1_->text() != token;
    label1_->setText(token);
    if (changed) Label1_Change();
}

QStringList FormZuatzTexte::entries() const
{
    QStringList out;
    for (int i = 0; i < combo1_->count(); ++i) out << combo1_->itemText(i);
    return out;
}

void FormZuatzTexte::fill()
{
    combo1_->clear();
    const QString path = hemora::vb::trim(settings::text(QStringLiteral("INI_ANMERKUNG_PATH_UND_FILE")));
    // The built-in texts step in only when no path is set or the file doesn't exist. With an
    // existing file the section's result is taken as it is, even if it yields no entries.
    if (path.isEmpty() || !QFileInfo(localPath(path)).isFile()) {
        combo1_->addItems(builtInTexts(member_));
    } else {
        const QString section = member_ == Member::Antibody && token() == QLatin1String(kAnderer)
                                    ? QStringLiteral("ANDERE_ANTIKOERPER")
                                    : QString::fromLatin1(def(member_).section);
        combo1_->addItems(platform::IniReadSection(localPath(path), section, 32767));
    }
    // Adding items to an empty combo box selects the first one; this undoes it, so the list opens
    // with nothing chosen and an empty edit field.
    combo1_->setCurrentIndex(-1);
    combo1_->setEditText(QString());
}

void FormZuatzTexte::Form_Load()
{
    const QByteArray sig = procName(member_, "Form_Load()");
    Proc p(sig.constData());
    p(1, [&] { fill(); });
}

void FormZuatzTexte::Label1_Change()
{
    // Only the antibody list reads another section for another target. By definition the refill at
    // a token change reports nothing: a failure leaves the list as far as it was filled.
    if (member_ != Member::Antibody) return;
    try {
        fill();
    } catch (...) {
    }
}

void FormZuatzTexte::Combo1_Click(int index)
{
    // Held in a local so that the pointer given to Proc stays valid for as long as p is used.
    const QByteArray sig = procName(member_, "Combo1_Click()");
    Proc p(sig.constData());
    p(1, [&] {
        // Leaves only this step's lambda. Step 2 still follows, so the window closes after a pick
        // that wrote nothing as well.
        if (index < 0) return;
        const QString pick = combo1_->itemText(index);
        for (const Target& t : def(member_).targets) {
            if (token() != QLatin1String(t.token)) continue;
            QWidget* f = field(t.screen, t.field);
            if (!f) break;  // the target screen is closed: nothing to write into
            const bool anderer = qstrcmp(t.token, kAnderer) == 0;
            const QString old = textOf(f);
            // A field holding only blanks counts as empty and is replaced. Otherwise "Anti-K" plus
            // the pick "Anti-E" becomes "Anti-K; Anti-E" in Txt_Anderer and "Anti-K Anti-E" in
            // other fields.
            setTextOf(f, hemora::vb::trim(old).isEmpty() ? pick : old + (anderer ? QStringLiteral("; ") : QStringLiteral(" ")) + pick);
            if (anderer) {
                if (QWidget* text1 = field("frmAntikUnt", "Text1")) text1->setFocus();
            } else if (member_ == Member::BGR) {
                // BGR alone returns the user to the field just written, BGRInfo does not. The
                // caret has to be moved explicitly, since setPlainText puts it at the start of a
                // multi-line field.
                f->setFocus();
                caretToEnd(f);
            }
            break;
        }
    });
    // Starting a running timer restarts it, so a second pick within the 110 ms is written too and
    // postpones the closing.
    p(2, [&] { timer1_->start(); });
}

void FormZuatzTexte::Timer1_Timer()
{
    const QByteArray sig = procName(member_, "Timer1_Timer()");
    Proc p(sig.constData());
    // The timer repeats, so it is stopped first to keep it from firing again during the next
    // steps. Closing comes last because it ends the object's life.
    p(1, [&] { timer1_->stop(); });
    p(2, [&] { platform::DoEvents(); });
    p(3, [&] { close(); });
}

}  // namespace hemora
