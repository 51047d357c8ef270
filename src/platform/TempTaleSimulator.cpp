/*
 * Simulates a separate desktop program with two Qt windows whose key presses both run into one
 * process-wide simulator object. key() records the strokes and, for the main window only, edits an
 * input line that Enter turns into a remark or an export file. install() has to run before a
 * command line can reach start(), because the window automation finds it by the registered file
 * name. The same automation tells the desktop window about its enumerations; after the set number
 * the window hides and the focus goes back to the main window.
 */
#include "platform/TempTaleSimulator.h"

#include "platform/WindowAutomation.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTextCodec>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

namespace {

// The names are ones ParseSendKeys() accepts too, so a recorded stroke reads like the text that
// was sent. An empty result makes key() fall back on the character.
QString keyName(int key)
{
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return QStringLiteral("ENTER");
    case Qt::Key_Tab: return QStringLiteral("TAB");
    case Qt::Key_Escape: return QStringLiteral("ESC");
    case Qt::Key_Backspace: return QStringLiteral("BACKSPACE");
    case Qt::Key_Delete: return QStringLiteral("DEL");
    case Qt::Key_Insert: return QStringLiteral("INS");
    case Qt::Key_Home: return QStringLiteral("HOME");
    case Qt::Key_End: return QStringLiteral("END");
    case Qt::Key_PageUp: return QStringLiteral("PGUP");
    case Qt::Key_PageDown: return QStringLiteral("PGDN");
    case Qt::Key_Up: return QStringLiteral("UP");
    case Qt::Key_Down: return QStringLiteral("DOWN");
    case Qt::Key_Left: return QStringLiteral("LEFT");
    case Qt::Key_Right: return QStringLiteral("RIGHT");
    default: break;
    }
    // Relies on Qt numbering the function keys consecutively: Key_F4 lies 3 above Key_F1 and gives
    // "F4".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F16) return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    return QString();
}

}  // namespace

class TempTaleMainWindow : public QWidget {
public:
    TempTaleMainWindow()
    {
        setWindowTitle(TempTaleSimulator::MainTitle);
        // The automation reports this property as the class name; without it a search by class
        // would meet Qt's own "QWidget".
        setProperty(windows::ClassProperty, TempTaleSimulator::MainClass);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::StrongFocus);
        line_ = new QLabel(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Simulator des Logger-Programms"), this));
        layout->addWidget(line_);
        resize(480, 160);
    }
    QLabel* line_;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        TempTaleSimulator::instance().key(e->key(), static_cast<int>(e->modifiers()), e->text(), false);
    }
};

// The second base is how enumerations get here: childWindows() casts the widget it enumerated to
// EnumerationObserver and calls childrenEnumerated(). The window is hidden and reused, so
// restart() must clear its count before it is shown again; otherwise closing_ would stay set and
// it would not close by itself a second time.
class TempTaleDesktopWindow : public QWidget, public windows::EnumerationObserver {
public:
    TempTaleDesktopWindow()
    {
        setWindowTitle(TempTaleSimulator::DesktopTitle);
        setProperty(windows::ClassProperty, TempTaleSimulator::DesktopClass);
        setFocusPolicy(Qt::StrongFocus);
        resize(640, 400);
    }
    void childrenEnumerated() override
    {
        // With 3 passes the first two calls return here and the third starts the closing. closing_
        // stops a further enumeration, made before the timer fires, from scheduling another one.
        if (++passes_ < TempTaleSimulator::instance().desktopPasses() || closing_) return;
        closing_ = true;
        // The call comes from inside an enumeration, so hiding waits for the event loop. With this
        // as context the timer is dropped if reset() deletes the window first. hide() raises no
        // close event, hence the explicit desktopClosed().
        QTimer::singleShot(0, this, [this] {
            hide();
            TempTaleSimulator::instance().desktopClosed();
        });
    }
    void restart()
    {
        passes_ = 0;
        closing_ = false;
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        TempTaleSimulator::instance().key(e->key(), static_cast<int>(e->modifiers()), e->text(), true);
    }
    void closeEvent(QCloseEvent* e) override
    {
        QWidget::closeEvent(e);
        TempTaleSimulator::instance().desktopClosed();
    }

private:
    int passes_ = 0;
    bool closing_ = false;
};

namespace {
QPointer<TempTaleMainWindow> g_main;
QPointer<TempTaleDesktopWindow> g_desktop;
}  // namespace

TempTaleSimulator& TempTaleSimulator::instance()
{
    static TempTaleSimulator sim;
    return sim;
}

void TempTaleSimulator::install()
{
    windows::registerProgram(ProgramFile, [](const QStringList& arguments) { return instance().start(arguments); });
}

void TempTaleSimulator::uninstall()
{
    windows::unregisterProgram(ProgramFile);
    instance().reset();
}

bool TempTaleSimulator::start(const QStringList&)
{
    // Widgets need a QApplication; under a mere core application the start fails and is not
    // counted.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    ++starts_;
    if (!g_main) g_main = new TempTaleMainWindow;
    g_main->show();
    return true;
}

void TempTaleSimulator::reset()
{
    // Deleting the widgets clears the QPointers, so the next start() builds new windows.
    delete g_desktop.data();
    delete g_main.data();
    starts_ = 0;
    passes_ = 3;
    received_.clear();
    remarks_.clear();
    line_.clear();
    exportLine_ = false;
    lastExport_.clear();
}

bool TempTaleSimulator::running() const { return g_main && g_main->isVisible(); }
QWidget* TempTaleSimulator::mainWindow() const { return g_main.data(); }
QWidget* TempTaleSimulator::desktopWindow() const { return g_desktop.data(); }

QByteArray TempTaleSimulator::exportBytes() const
{
    QString text = QStringLiteral("TempTale-Simulator Export\r\n");
    for (const QString& r : remarks_) text += r + QStringLiteral("\r\n");
    return QTextCodec::codecForName("Windows-1252")->fromUnicode(text);
}

void TempTaleSimulator::key(int qtKey, int modifiers, const QString& text, bool onDesktop)
{
    const auto mods = Qt::KeyboardModifiers(modifiers);
    const bool command = mods & (Qt::ControlModifier | Qt::AltModifier);
    QString shown;
    // Shift is written only where the text does not show it: Shift+a is recorded as "A", Shift+F4
    // as "+{F4}".
    if (mods & Qt::ShiftModifier && (command || text.isEmpty())) shown += QLatin1Char('+');
    if (mods & Qt::ControlModifier) shown += QLatin1Char('^');
    if (mods & Qt::AltModifier) shown += QLatin1Char('%');
    const QString name = keyName(qtKey);
    // The name goes before the text because Enter also carries "\r". Ctrl+E from SendKeys has no
    // text, so key code 0x45 supplies the letter and "^e" is recorded.
    if (!name.isEmpty()) shown += QLatin1Char('{') + name + QLatin1Char('}');
    else if (!text.isEmpty()) shown += text;
    else if (qtKey > 0 && qtKey < 0x100) shown += QChar(qtKey).toLower();
    else return;  // a lone modifier key
    // Recorded before the window is considered, so received() holds the keys of both windows in
    // order.
    received_ << shown;
    if (onDesktop) return;
    if (mods & Qt::ControlModifier && qtKey == Qt::Key_E) {
        exportLine_ = true;
        line_.clear();
    } else if (mods & Qt::ControlModifier && qtKey == Qt::Key_D) {
        showDesktop();
    } else if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        if (exportLine_) {
            // The file closes at the end of this branch, before key() returns. An empty path or a
            // failed open leaves lastExport_ as it was, and export mode ends either way.
            QFile f(line_);
            if (!line_.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                f.write(exportBytes());
                lastExport_ = line_;
            }
            exportLine_ = false;
        } else if (!line_.isEmpty()) {
            remarks_ << line_;
        }
        line_.clear();
    } else if (qtKey == Qt::Key_Backspace) {
        line_.chop(1);
    } else if (qtKey == Qt::Key_Escape) {
        line_.clear();
        exportLine_ = false;
    } else if (!command && !text.isEmpty() && text.at(0).isPrint()) {
        line_ += text;
    }
    if (g_main) g_main->line_->setText(line_);
}

void TempTaleSimulator::showDesktop()
{
    if (!g_desktop) g_desktop = new TempTaleDesktopWindow;
    g_desktop->restart();
    g_desktop->show();
}

void TempTaleSimulator::desktopClosed()
{
    // The main window owns the desktop window: it takes the focus back.
    if (!g_main || !g_main->isVisible()) return;
    // A handle is the widget's address, the same value handleOf() produces.
    windows::SetFocus(reinterpret_cast<windows::Handle>(g_main.data()));
}

}  // namespace platform
