#include "platform/Platform.h"
#include "platform/ProgramRun.h"
#include "platform/FileDialog.h"
#include "platform/Modal.h"
#include "platform/PlatformPrintWait.h"

#include "platform/Registry.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPointer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace platform {

namespace {
struct ScriptState {
    int depth = 0;
    QList<int> buttons;
    QStringList texts;
    QList<std::optional<QString>> printers;
    QList<std::optional<QString>> files;
    QList<ShownDialog> shown;
    QList<ShellCall> shellCalls;
    QList<QStringList> printed;
    int images = 0;
};
ScriptState& st()
{
    static ScriptState s;
    return s;
}

QString defaultTitle()
{
    return QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Hemora")
                                                         : QCoreApplication::applicationName();
}

int defaultButton(int buttons)
{
    const int set = buttons & 7;
    const int def = (buttons & 768) / 256;  // 0, 1 or 2
    static const QList<QList<int>> sets = {
        {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel}};
    const auto& list = sets.value(set, sets[0]);
    return list.value(def, list.first());
}
}  // namespace

namespace script {
void begin() { ++st().depth; }
void end()
{
    if (st().depth > 0 && --st().depth == 0) {
        st().buttons.clear();
        st().texts.clear();
        st().printers.clear();
        st().files.clear();
        st().shown.clear();
        st().shellCalls.clear();
        st().printed.clear();
        st().images = 0;
    }
}
bool active() { return st().depth > 0; }
void answer(int button) { st().buttons.append(button); }
void answerText(const QString& text) { st().texts.append(text); }
void answerPrinter(const QString& name) { st().printers.append(name); }
void cancelPrinter() { st().printers.append(std::nullopt); }
void answerFile(const QString& path) { st().files.append(path); }
void cancelFile() { st().files.append(std::nullopt); }
const QList<ShownDialog>& shown() { return st().shown; }
QStringList shownPrompts()
{
    QStringList out;
    for (const auto& d : st().shown) out << d.prompt;
    return out;
}
void clearShown() { st().shown.clear(); }
}  // namespace script

namespace {
std::function<void(const QString&, const QString&)>& unattended()
{
    static std::function<void(const QString&, const QString&)> stop;
    return stop;
}
void stopIfUnattended(const QString& kind, const QString& text)
{
    if (unattended()) unattended()(kind, text);
}

struct UnitHooks {
    void (*refuse)(const QString& kind, const QString& text) = nullptr;
    bool (*held)() = nullptr;
};
UnitHooks& unitHooks()
{
    static UnitHooks hooks;
    return hooks;
}
// Before any dialog, scripted or not: a test's scripted answer inside a unit is the same fault as
// a person's wait there.
void refuseInUnit(const QString& kind, const QString& text)
{
    if (unitHooks().refuse) unitHooks().refuse(kind, text);
}
}  // namespace

void setUnitHooks(void (*refuse)(const QString& kind, const QString& text), bool (*held)()) { unitHooks() = {refuse, held}; }

namespace {
struct LoopHooks {
    void* (*enter)() = nullptr;
    void (*leave)(void*) = nullptr;
};
LoopHooks& loopHooks()
{
    static LoopHooks h;
    return h;
}
// While a loop turns here, what it delivers starts a road of its own.
// A box closed over the windows uncovered what no paint request names: the next pause paints them
// whole before the work that follows the box.
bool& boxClosed()
{
    static bool closed = false;
    return closed;
}
struct BoxTurn {
    BoxTurn() = default;
    BoxTurn(const BoxTurn&) = delete;
    BoxTurn& operator=(const BoxTurn&) = delete;
    ~BoxTurn() { boxClosed() = true; }
};
struct LoopTurn {
    void* token = loopHooks().enter ? loopHooks().enter() : nullptr;
    LoopTurn() = default;
    LoopTurn(const LoopTurn&) = delete;
    LoopTurn& operator=(const LoopTurn&) = delete;
    ~LoopTurn()
    {
        if (loopHooks().leave) loopHooks().leave(token);
    }
};
}  // namespace

void setLoopHooks(void* (*enter)(), void (*leave)(void*)) { loopHooks() = {enter, leave}; }

void enteringModal(const QString& title) { refuseInUnit(QStringLiteral("Dialog"), title); }

int execModal(QDialog& dialog)
{
    refuseInUnit(QStringLiteral("Dialog"), dialog.windowTitle());
    stopIfUnattended(QStringLiteral("Dialog"), dialog.windowTitle());
    const BoxTurn box;
    const LoopTurn turn;
    return dialog.exec();
}

void setUnattendedDialogs(std::function<void(const QString& kind, const QString& text)> stop) { unattended() = std::move(stop); }

int MsgBox(const QString& prompt, int buttons, const QString& title)
{
    const QString caption = title.isEmpty() ? defaultTitle() : title;
    refuseInUnit(QStringLiteral("MsgBox"), caption + QStringLiteral(": ") + prompt);
    if (script::active()) {
        int answer = st().buttons.isEmpty() ? defaultButton(buttons) : st().buttons.takeFirst();
        st().shown.append({QStringLiteral("MsgBox"), prompt, caption, buttons, QString::number(answer)});
        return answer;
    }
    stopIfUnattended(QStringLiteral("MsgBox"), caption + QStringLiteral(": ") + prompt);
    QMessageBox box;
    box.setWindowTitle(caption);
    box.setText(prompt);
    switch (buttons & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B { int vb; QMessageBox::StandardButton qt; };
    static const QList<QList<B>> sets = {
        {{vbOK, QMessageBox::Ok}},
        {{vbOK, QMessageBox::Ok}, {vbCancel, QMessageBox::Cancel}},
        {{vbAbort, QMessageBox::Abort}, {vbRetry, QMessageBox::Retry}, {vbIgnore, QMessageBox::Ignore}},
        {{vbYes, QMessageBox::Yes}, {vbNo, QMessageBox::No}, {vbCancel, QMessageBox::Cancel}},
        {{vbYes, QMessageBox::Yes}, {vbNo, QMessageBox::No}},
        {{vbRetry, QMessageBox::Retry}, {vbCancel, QMessageBox::Cancel}}};
    const auto& set = sets.value(buttons & 7, sets[0]);
    QMessageBox::StandardButtons std;
    for (const auto& b : set) std |= b.qt;
    box.setStandardButtons(std);
    const int def = (buttons & 768) / 256;
    box.setDefaultButton(set.value(def, set.first()).qt);
    int pressed = 0;
    {
        const BoxTurn closed;
        const LoopTurn turn;
        pressed = box.exec();
    }
    for (const auto& b : set)
        if (b.qt == pressed) return b.vb;
    // Escape on a box with Cancel gives Cancel; on other boxes the default answer.
    return set.size() > 1 && (buttons & 7) != vbYesNo && (buttons & 7) != vbAbortRetryIgnore ? vbCancel
                                                                                           : set.first().vb;
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    const QString caption = title.isEmpty() ? defaultTitle() : title;
    refuseInUnit(QStringLiteral("InputBox"), caption + QStringLiteral(": ") + prompt);
    if (script::active()) {
        const QString answer = st().texts.isEmpty() ? QString() : st().texts.takeFirst();
        st().shown.append({QStringLiteral("InputBox"), prompt, caption, 0, answer});
        return answer;
    }
    stopIfUnattended(QStringLiteral("InputBox"), caption + QStringLiteral(": ") + prompt);
    bool ok = false;
    const BoxTurn box;
    const QString text = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : QString();
}

std::optional<QString> ChoosePrinter(const QStringList& printers, const QString& preselected)
{
    const QString caption = QStringLiteral("Drucken");
    refuseInUnit(QStringLiteral("Printer"), caption);
    if (script::active()) {
        const std::optional<QString> answer = st().printers.isEmpty() ? std::optional<QString>(preselected) : st().printers.takeFirst();
        st().shown.append({QStringLiteral("Printer"), printers.join(QLatin1Char('\n')), caption, answer ? vbOK : vbCancel,
                           answer.value_or(QString())});
        return answer;
    }
    if (printers.isEmpty()) return preselected;
    stopIfUnattended(QStringLiteral("Printer"), caption);
    bool ok = false;
    const BoxTurn box;
    const QString name = QInputDialog::getItem(nullptr, caption, QStringLiteral("Drucker:"), printers,
                                               std::max<qsizetype>(0, printers.indexOf(preselected)), false, &ok);
    if (!ok) return std::nullopt;
    return name;
}

std::optional<QString> GetOpenFileName(const QString& title, const QString& startFolder, const QString& fileName,
                                       const QString& filter)
{
    refuseInUnit(QStringLiteral("OpenFile"), title);
    if (script::active()) {
        const std::optional<QString> answer = st().files.isEmpty() ? std::optional<QString>() : st().files.takeFirst();
        st().shown.append({QStringLiteral("OpenFile"), startFolder, title, answer ? vbOK : vbCancel, answer.value_or(QString())});
        return answer;
    }
    stopIfUnattended(QStringLiteral("OpenFile"), title);
    // "Text (*.a)|*.a|Text 2|*.b" becomes Qt's "Text (*.a);;Text 2 (*.b)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qtFilters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        qtFilters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    // Over the program's main window and below its menu, not at the screen's corner over the menu.
    QMainWindow* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) main = m;
    QFileDialog dialog(main, title, startFolder, qtFilters.join(QStringLiteral(";;")));
    if (main && main->centralWidget()) dialog.move(main->centralWidget()->mapToGlobal(QPoint(0, 0)));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!fileName.contains(QLatin1Char('*'))) dialog.selectFile(fileName);
    int accepted = 0;
    {
        const BoxTurn box;
        const LoopTurn turn;
        accepted = dialog.exec();
    }
    if (accepted != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> GetSaveFileName(const QString& title, const QString& filter)
{
    refuseInUnit(QStringLiteral("SaveFile"), title);
    if (script::active()) {
        const std::optional<QString> answer = st().files.isEmpty() ? std::optional<QString>() : st().files.takeFirst();
        st().shown.append({QStringLiteral("SaveFile"), QString(), title, answer ? vbOK : vbCancel, answer.value_or(QString())});
        return answer;
    }
    stopIfUnattended(QStringLiteral("SaveFile"), title);
    const BoxTurn box;
    const QString path = QFileDialog::getSaveFileName(nullptr, title, QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString Environ(const QString& name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); }

QString ComputerName()
{
    return QSysInfo::machineHostName();
}

QString ShortDateFormat()
{
    const RegValue v = ReadRegistryValue(RegRoot::CurrentUser, QStringLiteral("Control Panel\\International"),
                                         QStringLiteral("sShortDate"));
    const QString format = v.isString() ? v.text() : QString();
    return format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : format;
}

QString FormatDate(const QDate& date, const QString& format)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    QString out;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text; a doubled quote inside stands for the quote.
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (format[j] != QLatin1Char('\'')) {
                    out += format[j];
                } else if (j + 1 < n && format[j + 1] == QLatin1Char('\'')) {
                    out += QLatin1Char('\'');
                    ++j;
                } else {
                    break;
                }
            }
            i = j + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && format[i + run] == c) ++run;
        if (c == QLatin1Char('d')) {
            if (run == 1) out += QString::number(date.day());
            else if (run == 2) out += QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
            else if (run == 3) out += german.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else out += german.dayName(date.dayOfWeek(), QLocale::LongFormat);
        } else if (c == QLatin1Char('M')) {
            if (run == 1) out += QString::number(date.month());
            else if (run == 2) out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            else if (run == 3) out += german.monthName(date.month(), QLocale::ShortFormat);
            else out += german.monthName(date.month(), QLocale::LongFormat);
        } else if (c == QLatin1Char('y')) {
            if (run == 1) out += QString::number(date.year() % 100);
            else if (run == 2) out += QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
            else out += QString::number(date.year());
        } else if (c == QLatin1Char('g')) {
            out += QStringLiteral("n. Chr.");
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

QString ProgramFolder()
{
    QString home = qEnvironmentVariable("HEMORA_HOME");
    if (home.isEmpty()) {
        home = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    }
    home = QDir::cleanPath(QDir::fromNativeSeparators(home));
    while (home.size() > 1 && home.endsWith('/')) home.chop(1);
    return home;
}

QString ProgramFile(const QString& fileName)
{
    const QString folder = ProgramFolder();
    return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

QString ProgramName() { return QStringLiteral("hemora"); }

OsInfo SystemInfo()
{
    OsInfo info;
    info.platform = QSysInfo::kernelType().isEmpty() ? QSysInfo::productType() : QSysInfo::kernelType();
    if (!info.platform.isEmpty()) info.platform[0] = info.platform[0].toUpper();
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    info.version = parts.value(0, QStringLiteral("0")) + QLatin1Char('.') + parts.value(1, QStringLiteral("0"));
    QString build = parts.value(2);
    qsizetype i = 0;
    while (i < build.size() && build[i].isDigit()) ++i;
    info.build = build.left(i).isEmpty() ? QStringLiteral("0") : build.left(i);
    info.servicePack = QSysInfo::prettyProductName();
    return info;
}

bool ShellOpen(const QString& target, const QString& verb)
{
    if (script::active()) {
        st().shellCalls.append({QStringLiteral("ShellOpen:") + verb, target, {}});
        return true;
    }
    if (verb.compare(QStringLiteral("print"), Qt::CaseInsensitive) == 0) {
        return QProcess::startDetached(QStringLiteral("lp"), {target});
    }
    const QUrl url = target.contains(QLatin1Char(':')) && !QFileInfo::exists(target) ? QUrl(target)
                                                                                    : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

namespace {
bool& startProgramsForTest()
{
    static bool on = false;
    return on;
}
}  // namespace

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingDir)
{
    if (script::active()) {
        st().shellCalls.append({QStringLiteral("StartProgram"), program, arguments});
        if (!startProgramsForTest()) return true;
    }
    return QProcess::startDetached(program, arguments, workingDir);
}

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    if (script::active()) {
        st().shellCalls.append({QStringLiteral("RunProgram"), program, arguments});
        if (!startProgramsForTest()) return {true, 0, QString()};
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) return {false, -1, process.errorString()};
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {false, -1, QStringLiteral("Zeitüberschreitung nach %1 s").arg(timeoutMs / 1000)};
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardError()).trimmed() + QLatin1Char('\n') +
                        QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit) return {false, -1, out.trimmed().isEmpty() ? process.errorString() : out.trimmed()};
    return {true, process.exitCode(), out.trimmed()};
}

QString ApplicationTitle() { return defaultTitle(); }

void setStartProgramsForTest(bool on) { startProgramsForTest() = on; }

const QList<ShellCall>& shellCalls() { return st().shellCalls; }
void clearShellCalls() { st().shellCalls.clear(); }

void SetClipboardText(const QString& text)
{
    if (auto* cb = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr) cb->setText(text);
}
QString ClipboardText()
{
    auto* cb = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
    return cb ? cb->text() : QString();
}
void ClearClipboard()
{
    if (auto* cb = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr) cb->clear();
}

void Beep()
{
    if (!script::active() && qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

bool PrintLines(const QStringList& lines, const QString& jobName)
{
    if (script::active()) {
        st().printed.append(lines);
        return true;
    }
    const QString pdf = qEnvironmentVariable("HEMORA_PRINT_PDF");
    std::unique_ptr<QPagedPaintDevice> device;
    if (!pdf.isEmpty()) {
        auto writer = std::make_unique<QPdfWriter>(pdf);
        writer->setTitle(jobName);
        writer->setPageSize(QPageSize(QPageSize::A4));
        device = std::move(writer);
    } else {
        if (QPrinterInfo::defaultPrinter().isNull()) return false;
        auto printer = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
        printer->setDocName(jobName);
        device = std::move(printer);
    }
    QPainter painter;
    if (!painter.begin(device.get())) return false;
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().lineSpacing();
    const int pageHeight = painter.viewport().height();
    int y = lineHeight;
    for (const QString& line : lines) {
        if (y > pageHeight - lineHeight) {
            device->newPage();
            y = lineHeight;
        }
        painter.drawText(0, y, line);
        y += lineHeight;
    }
    painter.end();
    return true;
}
const QList<QStringList>& printedJobs() { return st().printed; }

bool PrintImage(const QImage& image, const QString& jobName)
{
    if (script::active()) {
        ++st().images;
        return true;
    }
    const QString pdf = qEnvironmentVariable("HEMORA_PRINT_PDF");
    std::unique_ptr<QPagedPaintDevice> device;
    if (!pdf.isEmpty()) {
        auto writer = std::make_unique<QPdfWriter>(pdf);
        writer->setTitle(jobName);
        writer->setPageSize(QPageSize(QPageSize::A4));
        device = std::move(writer);
    } else {
        if (QPrinterInfo::defaultPrinter().isNull()) return false;
        auto printer = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
        printer->setDocName(jobName);
        device = std::move(printer);
    }
    QPainter painter;
    if (!painter.begin(device.get())) return false;
    const QRect page = painter.viewport();
    const QImage fitted = image.width() > page.width() ? image.scaledToWidth(page.width(), Qt::SmoothTransformation) : image;
    painter.drawImage(QPoint(0, 0), fitted);
    painter.end();
    return true;
}
int printedImageCount() { return st().images; }
void clearPrintedJobs() { st().printed.clear(); }

void DoEvents()
{
    if (unitHooks().held && unitHooks().held()) return;
    if (!QCoreApplication::instance()) return;
    const LoopTurn turn;
    QCoreApplication::processEvents();
}

int runLoop(QEventLoop& loop)
{
    refuseInUnit(QStringLiteral("Ereignisschleife"), QStringLiteral("runLoop"));
    const BoxTurn box;
    const LoopTurn turn;
    return loop.exec(QEventLoop::DialogExec);
}

void paintNow(QWidget* widget)
{
    if (!widget || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // repaint() paints directly: no event is taken from the queue.
    QWidget* window = widget->window();
    if (window && window->isVisible()) window->repaint();
    else if (widget->isVisible()) widget->repaint();
}

namespace {
const QEvent::Type kUnitMarker = static_cast<QEvent::Type>(QEvent::registerEventType());

bool isInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::MouseMove:
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride: case QEvent::Shortcut: case QEvent::Wheel:
    case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TouchCancel:
    case QEvent::TabletPress: case QEvent::TabletRelease: case QEvent::TabletMove: case QEvent::ContextMenu:
    case QEvent::InputMethod: case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop: case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

QString receiverName(const QObject* o)
{
    if (!o) return QStringLiteral("?");
    const QString cls = QString::fromLatin1(o->metaObject()->className());
    return o->objectName().isEmpty() ? cls : o->objectName() + QStringLiteral(" (") + cls + QLatin1Char(')');
}

QString eventName(const QEvent* e)
{
    if (e->type() == kUnitMarker) return QStringLiteral("Markierung der Transaktion");
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(e->type());
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(e->type()));
}

class UnitEventHold : public QObject {
public:
    void (*fault)(const QString& what) = nullptr;
    bool markerOnItsWay = false;

    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        const bool marker = t == kUnitMarker;
        if (marker) markerOnItsWay = false;
        if (QThread::currentThread() != thread()) return marker;
        const bool held = unitHooks().held && unitHooks().held();
        if (!held) return marker;
        const bool stopped = marker || t == QEvent::Timer || t == QEvent::MetaCall || t == QEvent::SockAct ||
                             t == QEvent::SockClose || (e->spontaneous() && (isInput(t) || t == QEvent::Close));
        if (!stopped) return false;
        if (fault) fault(eventName(e) + QStringLiteral(" an ") + receiverName(receiver));
        if (t == QEvent::Close) e->ignore();
        return true;
    }
};

UnitEventHold* unitEventHold()
{
    static QPointer<UnitEventHold> hold;
    if (!hold && QCoreApplication::instance()) {
        hold = new UnitEventHold;
        hold->moveToThread(QCoreApplication::instance()->thread());
        hold->setParent(QCoreApplication::instance());
    }
    return hold;
}
}  // namespace

void holdEventsInUnits(void (*fault)(const QString& what))
{
    UnitEventHold* hold = unitEventHold();
    if (!hold || hold->fault) return;
    hold->fault = fault;
    QCoreApplication::instance()->installEventFilter(hold);
}

void postUnitMarker()
{
    UnitEventHold* hold = unitEventHold();
    if (!hold || hold->markerOnItsWay) return;
    hold->markerOnItsWay = true;
    QCoreApplication::postEvent(hold, new QEvent(kUnitMarker));
}

void Sleep(int milliseconds)
{
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

namespace {
std::function<void(int)>& pauseObserver()
{
    static std::function<void(int)> observer;
    return observer;
}
}  // namespace

void setPauseObserverForTest(std::function<void(int milliseconds)> observer) { pauseObserver() = std::move(observer); }

void Pause(int milliseconds)
{
    if (pauseObserver()) pauseObserver()(milliseconds);
    QElapsedTimer clock;
    clock.start();
    // Painting runs now and directly: of the queue only the windows' own paint requests are taken,
    // never a click, key, timer or queued call.
    const auto paint = [](bool whole) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (whole) w->repaint();
                else QCoreApplication::sendPostedEvents(w, QEvent::UpdateRequest);
            }
    };
    // At once what changed: a window nothing in it changed stands painted as it is, but for what a
    // box closed since the last pause uncovered.
    paint(std::exchange(boxClosed(), false));
    // While the person waits, the windows whole each tenth of a second: also what a box closed
    // before the pause uncovered, which no paint request names.
    for (qint64 left = milliseconds; left > 0; left = milliseconds - clock.elapsed()) {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 100)));
        if (milliseconds - clock.elapsed() > 0) {
            boxClosed() = false;
            paint(true);
        }
    }
}

}  // namespace platform
