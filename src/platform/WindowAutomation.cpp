/*
 * Carries out window-automation calls on the Qt widgets of this process: a handle is a widget's
 * address, and sent keys become QKeyEvents. The free functions at the end forward to desktop(),
 * which is either the object given to setDesktop() or a built-in QtDesktop. QtDesktop relies on a
 * window order kept here, because the front entry decides where keys go and which window a search
 * finds first. Key text is parsed into strokes first, and each stroke is then delivered at once or
 * posted to the event loop. Program starts look in a table of registered file names before a real
 * process is tried.
 */
#include "platform/WindowAutomation.h"

#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace platform::windows {

namespace {

// Null selects the built-in QtDesktop. The pointer is not owned, so a desktop set here must
// outlive its use.
Desktop* g_desktop = nullptr;

// Keyed by lower-case file name; registering, removing and looking up all lower the name, so they
// have to stay in step.
QHash<QString, std::function<bool(const QStringList&)>>& programs()
{
    static QHash<QString, std::function<bool(const QStringList&)>> map;
    return map;
}

// The order of the program's top-level windows on the desktop, uppermost first. A window raised,
// focused or activated moves to the front; a window the list does not know yet (just shown) goes
// right behind the front one, as a window shown without activation does.
QList<QPointer<QWidget>>& zOrder()
{
    static QList<QPointer<QWidget>> order;
    return order;
}

// Removes the window's old entry before prepending it, so a window is listed once. Only this list
// changes; callers raise or activate the real window themselves.
void toFront(QWidget* w)
{
    auto& z = zOrder();
    z.removeIf([w](const QPointer<QWidget>& p) { return p.isNull() || p.data() == w; });
    z.prepend(w);
}

// Lets focus changes made by the user or by Qt reorder the list as well. Without a QApplication
// the flag stays false, so a later call can still connect. When the application loses the focus,
// now is null and the order is kept.
void trackActivation()
{
    static bool connected = false;
    if (connected || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    connected = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (now) toFront(now->window());
    });
}

QList<QWidget*> orderedTopLevels()
{
    trackActivation();
    auto& z = zOrder();
    // Hidden windows lose their place, so one that is shown again counts as new.
    z.removeIf([](const QPointer<QWidget>& p) { return p.isNull() || !p->isVisible(); });
    QList<QWidget*> shown;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow()) shown << w;
    for (QWidget* w : shown) {
        const bool known = std::any_of(z.begin(), z.end(), [w](const QPointer<QWidget>& p) { return p.data() == w; });
        // With the order A, B a new window C gives A, C, B: it does not take the keys away from A.
        // Only in an empty list does it become the front one.
        if (!known) z.insert(z.isEmpty() ? 0 : 1, w);
    }
    QList<QWidget*> out;
    for (const QPointer<QWidget>& p : z) out << p.data();
    return out;
}

Handle handleOf(const QWidget* w) { return reinterpret_cast<Handle>(w); }

int namedKey(const QString& name)
{
    static const QHash<QString, int> keys = [] {
        QHash<QString, int> k{
            {QStringLiteral("ENTER"), Qt::Key_Return}, {QStringLiteral("TAB"), Qt::Key_Tab},
            {QStringLiteral("ESC"), Qt::Key_Escape}, {QStringLiteral("ESCAPE"), Qt::Key_Escape},
            {QStringLiteral("BACKSPACE"), Qt::Key_Backspace}, {QStringLiteral("BS"), Qt::Key_Backspace},
            {QStringLiteral("BKSP"), Qt::Key_Backspace}, {QStringLiteral("DEL"), Qt::Key_Delete},
            {QStringLiteral("DELETE"), Qt::Key_Delete}, {QStringLiteral("INS"), Qt::Key_Insert},
            {QStringLiteral("INSERT"), Qt::Key_Insert}, {QStringLiteral("HOME"), Qt::Key_Home},
            {QStringLiteral("END"), Qt::Key_End}, {QStringLiteral("PGUP"), Qt::Key_PageUp},
            {QStringLiteral("PGDN"), Qt::Key_PageDown}, {QStringLiteral("UP"), Qt::Key_Up},
            {QStringLiteral("DOWN"), Qt::Key_Down}, {QStringLiteral("LEFT"), Qt::Key_Left},
            {QStringLiteral("RIGHT"), Qt::Key_Right}, {QStringLiteral("BREAK"), Qt::Key_Pause},
            {QStringLiteral("CAPSLOCK"), Qt::Key_CapsLock}, {QStringLiteral("NUMLOCK"), Qt::Key_NumLock},
            {QStringLiteral("SCROLLLOCK"), Qt::Key_ScrollLock}, {QStringLiteral("PRTSC"), Qt::Key_Print},
            {QStringLiteral("HELP"), Qt::Key_Help},
        };
        // F1 to F16, the same range that the simulator's keyName() can write back.
        for (int f = 1; f <= 16; ++f) k.insert(QStringLiteral("F%1").arg(f), Qt::Key_F1 + f - 1);
        return k;
    }();
    // 0 means no such name; ParseSendKeys() then tries the text as a single character.
    return keys.value(name.toUpper(), 0);
}

Key charKey(QChar c, Qt::KeyboardModifiers mods)
{
    Key k;
    k.modifiers = mods;
    const QChar upper = c.toUpper();
    // Qt's codes for Latin-1 keys equal the upper-case character, so "e" gives 0x45, Key_E.
    // Characters beyond that range get key 0 and are carried by their text alone.
    k.key = upper.unicode() < 0x100 ? upper.unicode() : 0;
    // Ctrl and Alt strokes carry no text, so an input field does not insert the letter of a
    // shortcut.
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) k.text = mods & Qt::ShiftModifier ? QString(upper) : QString(c);
    return k;
}

Key namedKeyStroke(int qtKey, Qt::KeyboardModifiers mods)
{
    Key k;
    k.key = qtKey;
    k.modifiers = mods;
    // These keys carry a control character as their text, as they do from a keyboard; others, such
    // as F4, have none.
    if (qtKey == Qt::Key_Return) k.text = QStringLiteral("\r");
    else if (qtKey == Qt::Key_Tab) k.text = QStringLiteral("\t");
    else if (qtKey == Qt::Key_Backspace) k.text = QStringLiteral("\b");
    else if (qtKey == Qt::Key_Escape) k.text = QString(QChar(27));
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) k.text.clear();
    return k;
}

// Keys go to the front window's focus: the window last activated, focused or raised.
QWidget* keyTarget()
{
    const QList<QWidget*> top = orderedTopLevels();
    // With no visible window listed, Qt's own focus widget is the last resort, and it may be null.
    if (top.isEmpty()) return QApplication::focusWidget();
    QWidget* front = top.first();
    // A window remembers its focus child even while it is inactive, so this works before the
    // window system has activated it.
    return front->focusWidget() ? front->focusWidget() : front;
}

// Alt+Tab: the window behind the front one comes to the front with the focus.
void switchWindow()
{
    const QList<QWidget*> top = orderedTopLevels();
    if (top.size() < 2) return;
    QWidget* next = top.at(1);
    // Updates the order at once, since the activation requested below may take effect later and
    // the next key already needs the new front window.
    toFront(next);
    next->raise();
    next->activateWindow();
    if (QWidget* f = next->focusWidget()) f->setFocus();
    else next->setFocus();
}

// Sends one stroke as a press and a release. With wait the widget has handled both on return;
// without it they are only queued, so a batch of keys is addressed before the first one takes
// effect.
void deliver(const Key& k, bool wait)
{
    if (k.key == Qt::Key_Tab && k.modifiers == Qt::AltModifier) {
        // Keys still queued reach their widgets before the switch changes the focus.
        if (wait) QCoreApplication::sendPostedEvents();
        switchWindow();
        return;
    }
    QWidget* target = keyTarget();
    if (!target) return;
    if (wait) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
        const QPointer<QWidget> alive(target);  // the key may close its window
        QCoreApplication::sendEvent(target, &press);
        if (alive) QCoreApplication::sendEvent(target, &release);
        // Handles what the key itself has queued, so the next key meets the resulting state.
        QCoreApplication::sendPostedEvents();
    } else {
        // The event queue takes ownership of posted events, which is why these are allocated on
        // the heap and the ones above are not.
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, k.key, k.modifiers, k.text));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, k.key, k.modifiers, k.text));
    }
}

}  // namespace

// Walks the text once and emits one Key per stroke. Modifier signs collect in pending and apply to
// the next key or group only: "+(ab)c" gives Shift+a, Shift+b and a plain c.
QList<Key> ParseSendKeys(const QString& keys)
{
    QList<Key> out;
    Qt::KeyboardModifiers pending;
    QList<Qt::KeyboardModifiers> groups;  // modifiers held over a group in parentheses
    // Joins the signs just read with those of all open groups, so "^(+a)" yields Ctrl+Shift+a.
    const auto held = [&] {
        Qt::KeyboardModifiers m = pending;
        for (Qt::KeyboardModifiers g : groups) m |= g;
        return m;
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == QLatin1Char('+') || c == QLatin1Char('^') || c == QLatin1Char('%')) {
            pending |= c == QLatin1Char('+') ? Qt::ShiftModifier : c == QLatin1Char('^') ? Qt::ControlModifier : Qt::AltModifier;
            continue;
        }
        if (c == QLatin1Char('(')) {
            // Moves the signs onto the stack, because pending is cleared after each key while a
            // group's modifiers must last until its ")".
            groups << pending;
            pending = {};
            continue;
        }
        if (c == QLatin1Char(')')) {
            // A ")" without an open group is dropped.
            if (!groups.isEmpty()) groups.removeLast();
            pending = {};
            continue;
        }
        const Qt::KeyboardModifiers mods = held();
        pending = {};
        if (c == QLatin1Char('~')) {
            out << namedKeyStroke(Qt::Key_Return, mods);
        } else if (c == QLatin1Char('{')) {
            // "{}}" names the closing brace itself.
            const qsizetype close = keys.indexOf(QLatin1Char('}'), i + 2);
            // The search starts two places on, so the name has at least one character: in "{}}" it
            // finds the second brace and inner is "}". Without a closing brace the rest of the
            // text is the name and the loop ends.
            const QString inner = close < 0 ? keys.mid(i + 1) : keys.mid(i + 1, close - i - 1);
            i = close < 0 ? keys.size() : close;
            QString name = inner;
            int times = 1;
            const qsizetype blank = inner.lastIndexOf(QLatin1Char(' '));
            // "{LEFT 3}" has its blank at 4 and gives LEFT three times; a count of 0 gives no
            // stroke. A blank at position 0 is no separator, so "{ }" stays a blank. If no number
            // follows, the whole text remains the name.
            if (blank > 0) {
                bool ok = false;
                const int n = inner.mid(blank + 1).toInt(&ok);
                if (ok && n >= 0) {
                    name = inner.left(blank);
                    times = n;
                }
            }
            const int named = namedKey(name);
            for (int t = 0; t < times; ++t) {
                // A name that is neither known nor a single character produces nothing.
                if (named) out << namedKeyStroke(named, mods);
                else if (name.size() == 1) out << charKey(name.at(0), mods);
            }
        } else {
            out << charKey(c, mods);
        }
    }
    return out;
}

// Makes text come out of ParseSendKeys() literally: "50%" becomes "50{%}", which types a percent
// sign instead of holding Alt for the next key.
QString EscapeSendKeys(const QString& text)
{
    static const QString special = QStringLiteral("+^%~(){}[]");
    QString out;
    for (const QChar c : text) {
        if (special.contains(c)) out += QLatin1Char('{') + c + QLatin1Char('}');
        else out += c;
    }
    return out;
}

// ---- the desktop of the program's own windows

QWidget* QtDesktop::widget(Handle window)
{
    // Neither zero nor the two placeholder windows has a widget, so operations that need one do
    // nothing for them.
    if (window == 0 || window == DefaultIme || window == ProgramManager) return nullptr;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    // Compares addresses with the living widgets and never dereferences the handle, so one that
    // matches no widget gives null.
    for (QWidget* w : QApplication::allWidgets())
        if (handleOf(w) == window) return w;
    return nullptr;
}

QList<Handle> QtDesktop::topLevelWindows()
{
    QList<Handle> out;
    for (QWidget* w : orderedTopLevels()) out << handleOf(w);
    // The placeholders come last, so searches meet the program's own windows first.
    out << DefaultIme << ProgramManager;
    return out;
}

// Lists descendants at every depth, not just direct children. Parent 0 lists each top-level window
// followed by its descendants, and in that case no observer is told.
QList<Handle> QtDesktop::childWindows(Handle parent)
{
    QList<Handle> out;
    const auto below = [&out](QWidget* w) {
        for (QWidget* c : w->findChildren<QWidget*>())
            if (!c->isWindow()) out << handleOf(c);
    };
    if (parent == 0) {
        for (QWidget* w : orderedTopLevels()) {
            out << handleOf(w);
            below(w);
        }
        out << DefaultIme << ProgramManager;
        return out;
    }
    QWidget* w = widget(parent);
    if (!w) return out;
    below(w);
    // Told only after the list is complete, so what the observer does to its window cannot disturb
    // this result.
    if (auto* observer = dynamic_cast<EnumerationObserver*>(w)) observer->childrenEnumerated();
    return out;
}

QString QtDesktop::text(Handle window)
{
    if (window == DefaultIme) return QStringLiteral("Default IME");
    if (window == ProgramManager) return QStringLiteral("Program Manager");
    QWidget* w = widget(window);
    if (!w) return QString();
    // Tested before the widget types, so a label or button shown as a window of its own reports
    // its title.
    if (w->isWindow()) return w->windowTitle();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return w->windowTitle();
}

QString QtDesktop::className(Handle window)
{
    if (window == DefaultIme) return QStringLiteral("IME");
    if (window == ProgramManager) return QStringLiteral("Progman");
    QWidget* w = widget(window);
    if (!w) return QString();
    // A window can pose as another class through this property; otherwise the Qt class name is
    // reported, such as "QLabel".
    const QVariant own = w->property(ClassProperty);
    return own.isValid() ? own.toString() : QString::fromLatin1(w->metaObject()->className());
}

// Returns whether the window was visible before, not whether the call worked: 0 also stands for an
// unknown handle or a child widget.
int QtDesktop::showMaximized(Handle window)
{
    QWidget* w = widget(window);
    if (!w || !w->isWindow()) return 0;
    const bool wasVisible = w->isVisible();
    w->showMaximized();
    toFront(w);
    return wasVisible ? 1 : 0;
}

int QtDesktop::setFocus(Handle window)
{
    QWidget* w = widget(window);
    if (!w) return 0;
    // Puts the window in front in the list directly, so keys sent next go there even if the window
    // system delays or refuses the activation.
    toFront(w->window());
    w->window()->activateWindow();
    // Focusing a window gives the focus back to the child that had it last; the window itself
    // takes it only when there is none.
    if (w->isWindow() && w->focusWidget()) w->focusWidget()->setFocus();
    else w->setFocus();
    return 1;
}

int QtDesktop::bringToTop(Handle window)
{
    QWidget* w = widget(window);
    if (!w) return 0;
    w->window()->raise();
    // Raising also redirects sent keys to this window, although it is not activated.
    toFront(w->window());
    return 1;
}

void QtDesktop::sendKeys(const QString& keys, bool wait)
{
    // Keys posted by an earlier call without wait are handled first, so the two batches keep their
    // order.
    if (wait) QCoreApplication::sendPostedEvents();
    for (const Key& k : ParseSendKeys(keys)) deliver(k, wait);
}

bool QtDesktop::startProgram(const QString& commandLine, bool takeFocus)
{
    const QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) return false;
    QString program = parts.first();
    // Cuts the path at the last separator of either kind: "C:\TT\tt4cust.exe" has it at 5, which
    // leaves "tt4cust.exe". Without one, both searches give -1 and the whole name remains.
    const QString fileName = program.mid(std::max(program.lastIndexOf(QLatin1Char('\\')), program.lastIndexOf(QLatin1Char('/'))) + 1);
    const auto it = programs().constFind(fileName.toLower());
    // The windows shown so far keep their order: the new program's window goes behind the front one.
    const QList<QWidget*> shown = orderedTopLevels();
    QWidget* before = shown.isEmpty() ? nullptr : shown.first();
    bool started = false;
    // A registered name wins whatever its folder; anything else is started as a process, with
    // backslashes turned into slashes.
    if (it != programs().constEnd()) started = it.value()(parts.mid(1));
    else started = platform::StartProgram(program.replace(QLatin1Char('\\'), QLatin1Char('/')), parts.mid(1));
    // The start may have moved its own window to the front; this restores the former front window
    // as the target of keys. With takeFocus the order stays as the start left it.
    if (!takeFocus && before && before->isVisible()) toFront(before);
    return started;
}

// The qualifier matters: the function of the same name in this namespace forwards to the desktop
// and would call back here.
void QtDesktop::doEvents() { platform::DoEvents(); }

void QtDesktop::pause(int milliseconds) { platform::Pause(milliseconds); }

// ---- the calls

Desktop& desktop()
{
    static QtDesktop own;
    // Decided on each call, so setDesktop() takes effect at once and null brings the built-in
    // desktop back.
    return g_desktop ? *g_desktop : own;
}

void setDesktop(Desktop* d) { g_desktop = d; }

void registerProgram(const QString& fileName, std::function<bool(const QStringList& arguments)> start)
{
    // A second registration of the same name replaces the first.
    programs().insert(fileName.toLower(), std::move(start));
}

void unregisterProgram(const QString& fileName) { programs().remove(fileName.toLower()); }

// Compares whole titles without regard to case and returns the frontmost match, or 0. An empty
// title matches the first window without one.
Handle FindWindowByTitle(const QString& title)
{
    Desktop& d = desktop();
    for (Handle h : d.topLevelWindows())
        if (d.text(h).compare(title, Qt::CaseInsensitive) == 0) return h;
    return 0;
}

Handle FindWindowByClass(const QString& className)
{
    // Without this check an empty name would match a window whose class is reported as empty.
    if (className.isEmpty()) return 0;
    Desktop& d = desktop();
    for (Handle h : d.topLevelWindows())
        if (d.className(h).compare(className, Qt::CaseInsensitive) == 0) return h;
    return 0;
}

QString GetClassName(Handle window, int maxLength) { return window ? desktop().className(window).left(maxLength) : QString(); }

QString GetWindowText(Handle window, int bufferSize)
{
    // The size counts a terminating NUL, so 10 gives at most 9 characters and 0 gives an empty
    // text; GetClassName() cuts at its full length instead.
    return window ? desktop().text(window).left(std::max(0, bufferSize - 1)) : QString();
}

QList<Handle> EnumWindows() { return desktop().topLevelWindows(); }
QList<Handle> EnumChildWindows(Handle parent) { return desktop().childWindows(parent); }
int ShowMaximized(Handle window) { return desktop().showMaximized(window); }
int SetFocus(Handle window) { return desktop().setFocus(window); }
int BringWindowToTop(Handle window) { return desktop().bringToTop(window); }
void SendKeys(const QString& keys, bool wait) { desktop().sendKeys(keys, wait); }
bool StartProgramLine(const QString& commandLine, bool takeFocus) { return desktop().startProgram(commandLine, takeFocus); }
void DoEvents() { desktop().doEvents(); }
void Pause(int milliseconds) { desktop().pause(milliseconds); }

}  // namespace platform::windows
