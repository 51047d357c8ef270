#include "core/ErrDesk.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/ErrDeskWindow.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>
#include <QTime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace hemora {

ErrDesk& ErrDesk::instance()
{
    static ErrDesk desk;
    return desk;
}

// One OnError call waiting for its choice in its own event loop.
struct ErrDesk::Pending {
    ErrorReport report;
    int choice = 0;
    QEventLoop* loop = nullptr;
};

namespace {
const QString kCrLf = QStringLiteral("\r\n");

QByteArray toWindows1252(const QString& text)
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

void writeTwoDigits(char* at, int value)
{
    at[0] = char('0' + value / 10);
    at[1] = char('0' + value % 10);
}

bool isMailbox(const QString& address)
{
    // A plain mailbox only: nothing that would add headers, bodies or attachments to the "mailto:".
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9.!#$%'*+/=^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return re.match(address).hasMatch();
}

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }
}  // namespace

// ---- registration ----

namespace {
// The program runs its procedures on one thread; tests playing two workstations on threads register
// from both, so the one desk's entry list and time cache are guarded.
std::mutex& entriesMutex()
{
    static std::mutex m;
    return m;
}
}  // namespace

QString ErrDesk::timeOfEntry()
{
    if (clock::fixed()) return clock::now().toString(QStringLiteral("HH:mm:ss"));
    const std::lock_guard<std::mutex> guard(entriesMutex());
    const std::time_t t = std::time(nullptr);
    if (static_cast<long long>(t) == lastEntrySecond_) return lastEntryTime_;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    writeTwoDigits(buf, tm.tm_hour);
    buf[2] = ':';
    writeTwoDigits(buf + 3, tm.tm_min);
    buf[5] = ':';
    writeTwoDigits(buf + 6, tm.tm_sec);
    lastEntrySecond_ = static_cast<long long>(t);
    lastEntryTime_ = QString::fromLatin1(buf, 8);
    return lastEntryTime_;
}

void ErrDesk::push(Entry entry)
{
    const std::lock_guard<std::mutex> guard(entriesMutex());
    if (lines_.empty()) {
        lines_.push_back(std::move(entry));
    } else if (entry.parameter) {
        lines_.insert(lines_.begin() + 1, std::move(entry));
    } else {
        lines_.push_front(std::move(entry));
    }
    if (lines_.size() > static_cast<size_t>(kMaxLines)) lines_.pop_back();
}

namespace {
// Appends UTF-8 text; names and signatures are nearly always ASCII, which needs no conversion.
void appendUtf8(QString& to, const char* text)
{
    const QLatin1StringView bytes(text, static_cast<qsizetype>(std::strlen(text)));
    if (QtPrivate::isAscii(bytes)) to += bytes;
    else to += QString::fromUtf8(text, bytes.size());
}

unsigned codeOf(QChar c) { return c.unicode(); }
unsigned codeOf(char c) { return static_cast<unsigned char>(c); }

// Passwords and connect strings never reach the protocol or the screen, should a procedure ever
// register one: the value of a parameter so named is masked as it is registered. A name as a text
// or in UTF-8 (its characters beyond ASCII match no word either way).
template <class Name>
bool isSecretName(const Name& name)
{
    // A plain scan: this runs for every parameter of every procedure entered.
    // ASCII's own case, whatever the locale says (the words hold no 'i').
    const auto lower = [](auto c) {
        const unsigned u = codeOf(c);
        return u < 128 ? char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u) : '\0';
    };
    const auto size = static_cast<qsizetype>(name.size());
    const auto at = [&](qsizetype i, const char* word) {
        for (qsizetype k = 0; word[k]; ++k)
            if (i + k >= size || lower(name[i + k]) != word[k]) return false;
        return true;
    };
    for (qsizetype i = 0; i < size; ++i) {
        switch (lower(name[i])) {
        case 'p':
            if (at(i, "pwd") || at(i, "passw")) return true;
            break;
        case 'k':
            if (at(i, "kennw")) return true;
            break;
        case 'c':
            if (at(i, "connect")) return true;
            break;
        default: break;
        }
    }
    return false;
}

// A name as written in the source (ParamName: of static storage, never changed) keeps its verdict
// by its address: the same few hundred names are registered again and again.
bool isSecretParamName(const char* name)
{
    struct Known {
        const char* name = nullptr;
        bool secret = false;
    };
    thread_local std::array<Known, 512> known;
    Known& k = known[(reinterpret_cast<std::uintptr_t>(name) >> 3) % known.size()];
    if (k.name != name) k = {name, isSecretName(std::string_view(name))};
    return k.secret;
}

QString shownValue(bool secret, const QString& valueText)
{
    return secret && !valueText.isEmpty() ? QStringLiteral("*****") : valueText;
}
}  // namespace

QString ErrDesk::Entry::line() const
{
    if (!parameter) return text;
    QString out;
    out.reserve(3 + (name ? static_cast<qsizetype>(std::strlen(name)) : text.size()) + value.size());
    out += QLatin1Char('\t');
    if (name) appendUtf8(out, name);
    else out += text;
    out += QLatin1StringView(":\t");
    out += value;
    return out;
}

void ErrDesk::CallStack(const QString& signature)
{
    ErrDesk& desk = instance();
    Entry e;
    e.text.reserve(9 + signature.size());
    e.text += desk.timeOfEntry();
    e.text += QLatin1Char(' ');
    e.text += signature;
    desk.push(std::move(e));
}

ErrDesk::Entry ErrDesk::procedureLine(const char* signature)
{
    Entry e;
    e.text.reserve(9 + static_cast<qsizetype>(std::strlen(signature)));
    e.text += timeOfEntry();
    e.text += QLatin1Char(' ');
    appendUtf8(e.text, signature);
    return e;
}

void ErrDesk::CallStackUtf8(const char* signature)
{
    ErrDesk& desk = instance();
    desk.push(desk.procedureLine(signature));
}

void ErrDesk::pushFrame(const char* signature, std::initializer_list<ProcParam> params)
{
    Entry procedure = procedureLine(signature);
    // The procedure's line on top, its parameters below it in declared order: each in front, the
    // last declared first, the list bounded as push() bounds it, under one lock.
    const std::lock_guard<std::mutex> guard(entriesMutex());
    for (auto it = std::rbegin(params); it != std::rend(params); ++it) {
        Entry e;
        e.name = it->name.text;
        e.value = shownValue(isSecretParamName(it->name.text), it->text);
        e.parameter = true;
        lines_.push_front(std::move(e));
        if (lines_.size() > static_cast<size_t>(kMaxLines)) lines_.pop_back();
    }
    lines_.push_front(std::move(procedure));
    if (lines_.size() > static_cast<size_t>(kMaxLines)) lines_.pop_back();
}

void ErrDesk::CallStackParamText(const QString& name, const QString& valueText)
{
    Entry e;
    e.text = name;
    e.value = shownValue(isSecretName(QStringView(name)), valueText);
    e.parameter = true;
    instance().push(std::move(e));
}

void ErrDesk::CallStackParamUtf8(ParamName name, const QString& valueText)
{
    Entry e;
    e.name = name.text;
    e.value = shownValue(isSecretParamName(name.text), valueText);
    e.parameter = true;
    instance().push(std::move(e));
}

void ErrDesk::CallStackParam(const QString& name, const QVariant& value)
{
    CallStackParamText(name, ValueText(value));
}

void ErrDesk::CallStackParam(const QString& name, ObjParam) { CallStackParamText(name, QStringLiteral("[TYPE]")); }

void ErrDesk::CallStackParam(const QString& name, NullParam) { CallStackParamText(name, QStringLiteral("[NULL]")); }

QString ErrDesk::ValueText(const QVariant& value)
{
    if (!value.isValid()) return QStringLiteral("[EMPTY]");
    const int type = value.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList || type == QMetaType::QByteArrayList)
        return QStringLiteral("[ARRAY]");
    // An object reference before the null test: an unset one is "[NOTHING]", not a database null.
    if (type == QMetaType::QObjectStar) {
        const QObject* obj = value.value<QObject*>();
        return obj ? QStringLiteral("[OBJECT:") + QString::fromLatin1(obj->metaObject()->className()) + QLatin1Char(']')
                   : QStringLiteral("[NOTHING]");
    }
    if (type == QMetaType::Nullptr || value.isNull()) {
        // A null string is an empty text, not a database null.
        if (type == QMetaType::QString) return QString();
        return QStringLiteral("[NULL]");
    }
    switch (type) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case QMetaType::Double:
    case QMetaType::Float: return QLocale().toString(value.toDouble(), 'g', 15);
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: return value.toString();
    }
}

QStringList ErrDesk::callStackLines() const
{
    const std::lock_guard<std::mutex> guard(entriesMutex());
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines_.size()));
    for (const Entry& e : lines_) out << e.line();
    return out;
}

std::deque<QString> ErrDesk::lines() const
{
    const std::lock_guard<std::mutex> guard(entriesMutex());
    std::deque<QString> out;
    for (const Entry& e : lines_) out.push_back(e.line());
    return out;
}

void ErrDesk::SetProgInfo(const QString& text) { instance().progInfo_ = text; }

QString ErrDesk::LPSTRToVBString(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? QString() : text.left(nul);
}

QString ErrDesk::caption() const { return progInfo_ + QStringLiteral(" - Fehlermeldung"); }

void ErrDesk::setCurrentError(long number, const QString& description, int step)
{
    errNumber_ = number;
    errDescription_ = description;
    errStep_ = step;
}

void ErrDesk::setTerminate(std::function<void()> terminate) { terminate_ = std::move(terminate); }

void ErrDesk::terminateProgram()
{
    if (terminate_) terminate_();
    std::_Exit(3);
}

void ErrDesk::scriptChoices(const QList<int>& choices) { scripted_ = choices; }

void ErrDesk::resetForTest()
{
    lines_.clear();
    progInfo_.clear();
    scripted_.clear();
    lastEntrySecond_ = -1;
    choice_ = 0;
    errorsShown_ = 0;
    hiddenWait_ = false;
    supportAddress_.clear();
}

ErrDeskWindow* ErrDesk::window() const { return window_.data(); }

int ErrDesk::errorsWaiting() const
{
    int n = 0;
    for (const Pending* p : waiting_)
        if (p->choice == 0) ++n;
    return n;
}

QString ErrDesk::eptPath() const { return platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT")); }
QString ErrDesk::errPath() const { return platform::ProgramFile(platform::ProgramName() + QStringLiteral(".ERR")); }

// ---- protocol ----

int ErrDesk::ShownMask(int mask)
{
    // Without any continuation button the window could not be left: show all three.
    return (mask & 14) == 0 ? 14 : (mask & 14);
}

QString ErrDesk::ProtocolText(const ErrorReport& report, const QDateTime& at)
{
    const QString rule(70, QLatin1Char('-'));
    const QString b(10, QLatin1Char(' '));
    QString t;
    const auto line = [&t](const QString& s) {
        t += s;
        t += kCrLf;
    };
    line(rule);
    line(QStringLiteral("F E H L E R P R O T O K O L L vom ErrorDesk"));
    line(rule);
    line(report.caption);
    line(rule);
    line(ErrDeskWindow::errorFrameCaption().toUpper());
    const QStringList titles = ErrDeskWindow::errorTitles();
    const QStringList values = {report.number, report.module, report.procedure, report.line};
    for (int i = 0; i < 4; ++i) line(b + titles[i] + QLatin1Char('\t') + values[i]);
    line(b + QStringLiteral("Datum/Uhrzeit:\t") + at.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(" / ") +
         at.toString(QStringLiteral("HH:mm:ss")));
    line(rule);
    line(ErrDeskWindow::callStackFrameCaption().toUpper());
    for (const QString& l : report.callStack) line(b + l);
    line(rule);
    line(QStringLiteral("SYSTEMINFO:"));
    const platform::OsInfo os = platform::SystemInfo();
    line(b + QStringLiteral("Plattform:\t") + os.platform);
    line(b + QStringLiteral("Version:\t") + os.version);
    bool numeric = false;
    const qulonglong build = os.build.toULongLong(&numeric);
    // The service-pack text as read from its fixed field of 128 characters, ended by NUL.
    const QString servicePack = LPSTRToVBString(os.servicePack.left(127) + QChar(0));
    line(b + QStringLiteral("Build:\t") + (numeric ? QString::number(build & 0xFFFFu) : os.build) +
         QStringLiteral("   ") + servicePack);
    line(rule);
    return t;
}

QString ErrDesk::protocolText() const
{
    if (!window_ || !window_->hasReport()) return QString();
    return ProtocolText(window_->report(), clock::now());
}

QStringList ErrDesk::WrapForPrint(const QString& line)
{
    QStringList out;
    const QString text = line + QLatin1Char(' ');
    const QString indent(20, QLatin1Char(' '));
    QString current;
    qsizetype count = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        // Each word keeps its blank; a run of blanks gives one-character words.
        const qsizetype blank = text.indexOf(QLatin1Char(' '), start);
        const qsizetype end = blank < 0 ? text.size() : blank + 1;
        const QString word = text.mid(start, end - start);
        start = end;
        count += word.size();
        if (count > 73) {
            if (!current.isEmpty()) out << current;
            current = indent;
            count = word.size();
        }
        current += word;
    }
    if (!current.isEmpty()) out << current;
    return out;
}

bool ErrDesk::appendProtocol(const QString& protocol)
{
    QFile file(eptPath());
    const QByteArray bytes = toWindows1252(protocol + kCrLf);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        return true;
    }
    // The window is shown all the same; the console at least keeps the error.
    std::fprintf(stderr, "ErrDesk: %s: %s\n%s", qUtf8Printable(nativePath(eptPath())),
                 qUtf8Printable(file.errorString()), qUtf8Printable(protocol));
    return false;
}

void ErrDesk::printProtocol(const QString& protocol)
{
    QStringList out;
    const QStringList lines = (protocol + kCrLf).split(kCrLf);
    for (const QString& l : lines) out << WrapForPrint(l);
    if (!platform::PrintLines(out, caption()))
        platform::MsgBox(QStringLiteral("Das Fehlerprotokoll konnte nicht gedruckt werden."),
                         platform::vbOKOnly | platform::vbExclamation);
}

void ErrDesk::saveProtocol(const QString& protocol)
{
    const QString path = errPath();
    if (QFileInfo::exists(path) &&
        platform::MsgBox(QStringLiteral("Vorhandene Datei '") + nativePath(path) + QStringLiteral("' überschreiben ?"),
                         platform::vbYesNo | platform::vbQuestion) != platform::vbYes)
        return;
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    const QByteArray bytes = toWindows1252(protocol + kCrLf);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        platform::MsgBox(QStringLiteral("Das Fehlerprotokoll wurde in die Datei '") + nativePath(path) +
                             QStringLiteral("' geschrieben !"),
                         platform::vbOKOnly | platform::vbInformation);
    } else {
        platform::MsgBox(QStringLiteral("Das Fehlerprotokoll konnte nicht in die Datei '") + nativePath(path) +
                             QStringLiteral("' geschrieben werden !"),
                         platform::vbOKOnly | platform::vbExclamation);
    }
}

void ErrDesk::mailProtocol(const QString& protocol)
{
    const QString address = supportAddress_.trimmed();
    if (!isMailbox(address)) {
        platform::ClearClipboard();
        platform::SetClipboardText(protocol);
        const QString why = address.isEmpty()
                                ? QStringLiteral("Für den technischen Support ist keine EMail-Adresse eingerichtet.")
                                : QStringLiteral("Die EMail-Adresse des technischen Supports '") + address +
                                      QStringLiteral("' ist ungültig.");
        platform::MsgBox(why + kCrLf + QStringLiteral("Das Fehlerprotokoll wurde in die Zwischenablage kopiert."),
                         platform::vbOKOnly | platform::vbExclamation);
        return;
    }
    platform::MsgBox(
        QStringList{QStringLiteral("Es wird jetzt Ihr Standard-Email-Programm aufgerufen. Die Fehlerbeschreibung "
                                   "sowie das Fehlerprotokoll"),
                    QStringLiteral("wurden zu Ihrer Bequemlichkeit in die Zwischenablage kopiert."), QString(),
                    QStringLiteral("Bitte fügen Sie den Inhalt der Zwischenablage in Ihre Email ein, indem Sie in "
                                   "Ihrem Email-Programm"),
                    QStringLiteral("die Tasten [Strg] und [Einfg] gleichzeitig betätigen. Alternativ können Sie den "
                                   "Inhalt in die EMail"),
                    QStringLiteral("einfügen, indem Sie den Befehl 'Einfügen' aus dem Menü 'Bearbeiten' ausführen.")}
            .join(kCrLf),
        platform::vbOKOnly);
    platform::ClearClipboard();
    platform::SetClipboardText(protocol);
    if (platform::ClipboardText() != protocol)
        platform::MsgBox(QStringLiteral("Das Fehlerprotokoll konnte nicht in die Zwischenablage kopiert werden."),
                         platform::vbOKOnly | platform::vbExclamation);
    if (!platform::ShellOpen(QStringLiteral("mailto:") + address, QStringLiteral("open")))
        platform::MsgBox(QStringLiteral("Das Standard-Email-Programm konnte nicht aufgerufen werden."),
                         platform::vbOKOnly | platform::vbExclamation);
}

void ErrDesk::pressProtocol(int index)
{
    if (!window_ || !window_->hasReport()) return;
    // Built anew from the window's contents at each press.
    const QString protocol = protocolText();
    switch (index) {
    case 0: printProtocol(protocol); break;
    case 1: saveProtocol(protocol); break;
    case 2: mailProtocol(protocol); break;
    default: break;
    }
}

// ---- the window and the choice ----

ErrDeskWindow* ErrDesk::ensureWindow()
{
    if (!window_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        window_ = new ErrDeskWindow;
        // The handlers run on Qt's behalf: nothing they call throws (Qt and the platform layer report
        // failures by results), so no exception can cross the event loop from here.
        QObject::connect(window_, &ErrDeskWindow::continueChosen, window_, [this](int c) { pressContinue(c); });
        QObject::connect(window_, &ErrDeskWindow::protocolChosen, window_, [this](int i) { pressProtocol(i); });
    }
    return window_.data();
}

void ErrDesk::present(const ErrorReport& report)
{
    window_->showReport(report);
    if (hiddenWait_) return;
    if (!window_->isVisible()) window_->centre();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ErrDesk::pressContinue(int choice)
{
    if (choice < 1 || choice > 3) return;
    // The error shown is the oldest one still waiting.
    Pending* shown = nullptr;
    for (Pending* p : waiting_)
        if (p->choice == 0) {
            shown = p;
            break;
        }
    if (!shown) {
        choice_ = choice;
        return;
    }
    if ((ShownMask(shown->report.mask) & (1 << choice)) == 0) return;
    choice_ = choice;
    shown->choice = choice;
    // Later errors stand above this call on the stack, so it can only return after them. "Programm
    // beenden" must not wait for them: the program ends here.
    if (choice == EndProgram && shown != waiting_.back()) terminateProgram();
    shown->loop->exit();
    for (Pending* p : waiting_)
        if (p->choice == 0) {
            present(p->report);
            return;
        }
    window_->hide();
}

// Errors are served one at a time, in the order they came. A second error raised while the window
// is open (a timer, a handler run by a message box) comes from an event loop that runs inside the
// first OnError call, so it stands higher on the stack. It queues behind the first and waits in an
// event loop of its own; the window keeps serving the first. Once the first is answered, its loop is
// told to exit and the window turns to the second; the first call returns when the second has
// returned and the stack has unwound to it. No call ever waits on one below it, so nothing deadlocks.
int ErrDesk::waitForChoice(ErrorReport report)
{
    Pending pending{std::move(report)};
    QEventLoop loop;
    pending.loop = &loop;
    waiting_.push_back(&pending);
    if (errorsWaiting() == 1) present(pending.report);
    while (pending.choice == 0) platform::runLoop(loop);
    waiting_.pop_back();  // every later call has returned by now
    // A call below that was answered meanwhile may sit in a dispatcher that went back to sleep:
    // wake it so it returns now rather than at the next event.
    if (!waiting_.empty() && waiting_.back()->choice != 0) waiting_.back()->loop->exit();
    return pending.choice;
}

ErrorReport ErrDesk::makeReport(const QString& module, const QString& procedure, int mask)
{
    if (progInfo_.isEmpty())
        progInfo_ = platform::ProgramName() + QStringLiteral("  V") + QString::number(platform::VersionMajor()) +
                    QLatin1Char('.') + QString::number(platform::VersionMinor()) + QLatin1Char('.') +
                    QString::number(platform::VersionRevision());
    ErrorReport r;
    r.caption = caption();
    r.number = QString::number(errNumber_) + QStringLiteral(" (") + errDescription_ + QLatin1Char(')');
    r.module = module;
    r.procedure = procedure;
    r.line = QString::number(errStep_);
    r.callStack = callStackLines();
    r.mask = mask & 255;
    return r;
}

int ErrDesk::OnError(const QString& module, const QString& procedure, int mask)
{
    return instance().onError(module, procedure, mask);
}

namespace {
struct NotedInUnit {
    long number = 0;
    QString description;
    ErrorReport report;
};
thread_local std::optional<NotedInUnit> tNoted;
}  // namespace

void ErrDesk::NoteInUnit(const QString& module, const QString& procedure, int mask)
{
    if (tNoted) return;
    ErrDesk& d = instance();
    tNoted = NotedInUnit{d.errNumber_, d.errDescription_, d.makeReport(module, procedure, mask)};
}

void ErrDesk::DropNotedInUnit() { tNoted.reset(); }

void ErrDesk::ReportAlone(const QString& module, const QString& procedure, int step, long number, const QString& description)
{
    std::optional<NotedInUnit> unitsOwn = std::exchange(tNoted, std::nullopt);
    ErrDesk& d = instance();
    d.setCurrentError(number, description, step);
    const int choice = OnError(module, procedure, 255);
    tNoted = std::move(unitsOwn);
    if (choice == EndProgram) d.terminateProgram();
}

int ErrDesk::onError(const QString& module, const QString& procedure, int mask)
{
    // The window waits for a person: never while a unit of work holds its locks.
    if (db::unitOpen())
        throw HemoraError(err::DialogInUnit, err::text(err::DialogInUnit) + QStringLiteral(" Fehlerfenster: ") + module +
                                                 QLatin1Char('.') + procedure);
    ++errorsShown_;
    // The error is read at once: a handler run below may raise and report one of its own. The one
    // that left a unit of work is shown as the step inside it that failed.
    ErrorReport report;
    if (tNoted && tNoted->number == errNumber_ && tNoted->description == errDescription_) {
        report = tNoted->report;
        report.mask = mask & 255;
    } else {
        report = makeReport(module, procedure, mask);
    }
    tNoted.reset();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A busy cursor of the failing procedure must not stay over the window.
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
    platform::DoEvents();

    // The protocol goes to the .EPT before the window shows, whatever the user chooses.
    appendProtocol(ProtocolText(report, clock::now()));

    if (!ensureWindow()) {
        // No window can show without a GUI application: the protocol is written, the program ends.
        std::fprintf(stderr, "%s", qUtf8Printable(ProtocolText(report, clock::now())));
        choice_ = EndProgram;
        return choice_;
    }
    if (!scripted_.isEmpty() || ((testMode_ || platform::script::active()) && !hiddenWait_)) {
        // Tests: the window is filled but never shown.
        window_->showReport(report);
        if (scripted_.isEmpty() && unscripted_) unscripted_(ProtocolText(report, clock::now()));
        const int c = scripted_.isEmpty() ? LeaveProcedure : scripted_.takeFirst();
        choice_ = (c >= ContinueNext && c <= EndProgram) ? c : LeaveProcedure;
        return choice_;
    }
    platform::Beep();
    return waitForChoice(report);
}

// ---- procedure mechanism ----

namespace {
// The outcome watches open on this thread, innermost first.
thread_local Proc::Watch* tWatch = nullptr;

// A failure counts for every watch up to the road apart it began on; a loop's road passes it on,
// so the person's next action failing still holds the opener's output.
void noteOutcome(Proc::Outcome outcome)
{
    for (Proc::Watch* w = tWatch; w; w = w->outer) {
        if (outcome > w->worst) w->worst = outcome;
        if (w->kind == Proc::Watch::Apart) break;
    }
}

// The worst outcome from `from` outwards to where its road began. A loop's own watch is no part of
// the road it begins (what one handler did holds no other); an apart one's is: it starts as the
// outcome its road inherits.
Proc::Outcome worstOnRoad(const Proc::Watch* from, const Proc::Watch** firstFailed = nullptr)
{
    Proc::Outcome worst = Proc::Completed;
    for (const Proc::Watch* w = from; w; w = w->outer) {
        if (w->kind == Proc::Watch::Loop) break;
        if (w->worst > worst) worst = w->worst;
        if (firstFailed && !*firstFailed && w->worst != Proc::Completed) *firstFailed = w;
        if (w->kind == Proc::Watch::Apart) break;
    }
    return worst;
}

void pushWatch(Proc::Watch& w)
{
    w.outer = tWatch;
    tWatch = &w;
}

void popWatch(Proc::Watch& w)
{
    if (tWatch == &w) {
        tWatch = w.outer;
        return;
    }
    // Not innermost (an object that outlived a later one): unlink it where it stands.
    for (Proc::Watch* x = tWatch; x; x = x->outer)
        if (x->outer == &w) {
            x->outer = w.outer;
            return;
        }
}
}  // namespace

Proc::Proc(const char* signature, std::initializer_list<ProcParam> params) : signature_(signature)
{
    watch_.proc = this;
    pushWatch(watch_);
    ErrDesk::instance().pushFrame(signature, params);
}

QString Proc::moduleName() const { return moduleOf(signature_); }

QString Proc::procedureName() const { return procedureOf(signature_); }

QString Proc::moduleOf(const char* signature)
{
    const QString sig = QString::fromUtf8(signature);
    const qsizetype open = sig.indexOf(QLatin1Char('['));
    const qsizetype close = sig.indexOf(QLatin1Char(']'));
    return open >= 0 && close > open ? sig.mid(open + 1, close - open - 1) : QString();
}

QString Proc::procedureOf(const char* signature)
{
    QString sig = QString::fromUtf8(signature);
    const qsizetype close = sig.indexOf(QLatin1Char(']'));
    if (close >= 0) sig = sig.mid(close + 1);
    const qsizetype paren = sig.indexOf(QLatin1Char('('));
    if (paren >= 0) sig = sig.left(paren);
    const QStringList words = sig.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.last();
}

Proc::~Proc() { popWatch(watch_); }

Proc::Outcome Proc::outcomeOf(const std::function<void()>& body)
{
    struct Scope {
        Watch watch;
        Scope() { pushWatch(watch); }
        ~Scope() { popWatch(watch); }
    } scope;
    body();
    return scope.watch.worst;
}

Proc::Outcome Proc::apart(const std::function<void()>& body, Outcome start)
{
    struct Scope {
        Watch watch;
        explicit Scope(Outcome start)
        {
            watch.kind = Watch::Apart;
            watch.worst = start;
            pushWatch(watch);
        }
        ~Scope() { popWatch(watch); }
    } scope(start);
    body();
    return scope.watch.worst;
}

Proc::Outcome Proc::roadWorst() { return worstOnRoad(tWatch); }

bool Proc::releasable() const { return worstOnRoad(&watch_) == Completed; }

const Proc* Proc::firstNotWhole() const
{
    const Watch* failed = nullptr;
    worstOnRoad(&watch_, &failed);
    if (!failed) return nullptr;
    for (const Watch* w = failed; w; w = w->outer)
        if (w->proc) return w->proc;
    return this;
}

const Proc* Proc::innermost()
{
    for (Watch* w = tWatch; w; w = w->outer) {
        if (w->proc) return w->proc;
        if (w->kind == Watch::Apart) break;
    }
    return nullptr;
}

namespace {
// A loop turned by src/platform begins a road for what it delivers, and ends it when it stops.
void* enterLoopRoad()
{
    auto* w = new Proc::Watch;
    w->kind = Proc::Watch::Loop;
    pushWatch(*w);
    return w;
}
void leaveLoopRoad(void* token)
{
    auto* w = static_cast<Proc::Watch*>(token);
    if (!w) return;
    popWatch(*w);
    delete w;
}
[[maybe_unused]] const bool kLoopHooks = (platform::setLoopHooks(&enterLoopRoad, &leaveLoopRoad), true);
}  // namespace

void Proc::fail(long number, const QString& description)
{
    ErrDesk& desk = ErrDesk::instance();
    ++failures_;
    desk.setCurrentError(number, description, step_);
    // Called while the step's error is handled: inside a unit of work it leaves unchanged, so the
    // unit is undone (and rerun after a deadlock) before anyone is asked.
    if (db::unitOpen()) {
        ErrDesk::NoteInUnit(moduleName(), procedureName(), 255);
        throw;
    }
    const int choice = ErrDesk::OnError(moduleName(), procedureName(), 255);
    if (choice == ErrDesk::EndProgram) desk.terminateProgram();
    if (choice == ErrDesk::LeaveProcedure) {
        leave();
    } else {
        if (outcome_ < WentOnAfterError) outcome_ = WentOnAfterError;
        noteOutcome(WentOnAfterError);
    }
}

namespace {
struct InjectedFailure {
    QString procedure;
    int step = 0;
    long number = 0;
};
InjectedFailure& injectedFailure()
{
    static InjectedFailure f;
    return f;
}
}  // namespace

// Without a procedure: the step-th step that runs inside a unit of work fails, whichever it is (a
// transient failure at a random step of the next unit); a step below 1 disarms.
void Proc::failStepForTest(const QString& procedure, int step, long number)
{
    injectedFailure() = {procedure, step, number};
    injected_ = !procedure.isEmpty() || step > 0;
}

void Proc::raiseInjected() const
{
    InjectedFailure& f = injectedFailure();
    if (f.procedure.isEmpty()) {
        if (!db::unitOpen() || --f.step > 0) return;
    } else if (f.step != step_ || f.procedure != procedureName()) {
        return;
    }
    injected_ = false;
    const long number = f.number;
    f = {};
    throw HemoraError(number);
}

void Proc::leave()
{
    left_ = true;
    outcome_ = LeftAfterError;
    noteOutcome(LeftAfterError);
}

namespace {
void reportGuarded(const char* module, const char* procedure, long number, const QString& description)
{
    ErrDesk::instance().setCurrentError(number, description, 0);
    if (db::unitOpen()) {
        ErrDesk::NoteInUnit(QString::fromUtf8(module), QString::fromUtf8(procedure), 255);
        throw;
    }
    // The handler that raised ends here: for a caller watching, it was left.
    noteOutcome(Proc::LeftAfterError);
    if (ErrDesk::OnError(QString::fromUtf8(module), QString::fromUtf8(procedure), 255) == ErrDesk::EndProgram)
        ErrDesk::instance().terminateProgram();
}
}  // namespace

void guarded(const char* module, const char* procedure, const std::function<void()>& body)
{
    try {
        body();
    } catch (const HemoraError& e) {
        reportGuarded(module, procedure, e.number(), e.description());
    } catch (const std::bad_alloc&) {
        reportGuarded(module, procedure, err::OutOfMemory, err::text(err::OutOfMemory));
    } catch (const std::exception& e) {
        reportGuarded(module, procedure, err::InternalError, QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace hemora
