#include "core/ErrDesk.h"

#include "core/HemoraError.h"
#include "core/Proc.h"
#include "platform/Platform.h"

#include <QLocale>
#include <QTime>
#include <cstdlib>
#include <ctime>

namespace hemora {

ErrDesk& ErrDesk::instance()
{
    static ErrDesk desk;
    return desk;
}

namespace {
// "hh:mm:ss" of now; formatting the time is the only work besides the insertion.
QString timeOfEntry()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[9];
    buf[0] = char('0' + tm.tm_hour / 10);
    buf[1] = char('0' + tm.tm_hour % 10);
    buf[2] = ':';
    buf[3] = char('0' + tm.tm_min / 10);
    buf[4] = char('0' + tm.tm_min % 10);
    buf[5] = ':';
    buf[6] = char('0' + tm.tm_sec / 10);
    buf[7] = char('0' + tm.tm_sec % 10);
    buf[8] = 0;
    return QString::fromLatin1(buf, 8);
}
}  // namespace

void ErrDesk::push(QString line, bool asParameter)
{
    if (lines_.empty()) {
        lines_.push_back(std::move(line));
    } else if (asParameter) {
        lines_.insert(lines_.begin() + 1, std::move(line));
    } else {
        lines_.push_front(std::move(line));
    }
    if (lines_.size() > static_cast<size_t>(kMaxLines)) lines_.pop_back();
}

void ErrDesk::CallStack(const QString& signature)
{
    instance().push(timeOfEntry() + QLatin1Char(' ') + signature, false);
}

void ErrDesk::CallStackParamText(const QString& name, const QString& valueText)
{
    instance().push(QLatin1Char('\t') + name + QLatin1String(":\t") + valueText, true);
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
    if (type == QMetaType::Nullptr || value.isNull()) {
        // A null string is an empty text, not a database null.
        if (type == QMetaType::QString) return QString();
        return QStringLiteral("[NULL]");
    }
    if (type == QMetaType::QObjectStar) {
        const QObject* obj = value.value<QObject*>();
        return obj ? QStringLiteral("[OBJECT:") + QString::fromLatin1(obj->metaObject()->className()) + QLatin1Char(']')
                   : QStringLiteral("[NOTHING]");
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
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines_.size()));
    for (const auto& l : lines_) out << l;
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

void ErrDesk::setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

QDateTime ErrDesk::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

void ErrDesk::resetForTest()
{
    lines_.clear();
    progInfo_.clear();
    scripted_.clear();
    clock_ = nullptr;
    terminate_ = nullptr;
    choice_ = 0;
    errorsShown_ = 0;
}

QString ErrDesk::eptPath() const { return platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT")); }
QString ErrDesk::errPath() const { return platform::ProgramFile(platform::ProgramName() + QStringLiteral(".ERR")); }

// ---- procedure mechanism ----

Proc::Proc(const char* signature, std::initializer_list<ProcParam> params) : signature_(signature)
{
    ErrDesk::CallStack(QString::fromUtf8(signature));
    // Last declared first, so they stand in declared order below the procedure line.
    for (auto it = std::rbegin(params); it != std::rend(params); ++it)
        ErrDesk::CallStackParamText(QString::fromUtf8(it->name), it->text);
}

QString Proc::moduleName() const
{
    const QString sig = QString::fromUtf8(signature_);
    const qsizetype open = sig.indexOf(QLatin1Char('['));
    const qsizetype close = sig.indexOf(QLatin1Char(']'));
    return open >= 0 && close > open ? sig.mid(open + 1, close - open - 1) : QString();
}

QString Proc::procedureName() const
{
    QString sig = QString::fromUtf8(signature_);
    const qsizetype close = sig.indexOf(QLatin1Char(']'));
    if (close >= 0) sig = sig.mid(close + 1);
    const qsizetype paren = sig.indexOf(QLatin1Char('('));
    if (paren >= 0) sig = sig.left(paren);
    const QStringList words = sig.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.last();
}

void Proc::fail(long number, const QString& description)
{
    ErrDesk& desk = ErrDesk::instance();
    desk.setCurrentError(number, description, step_);
    const int choice = ErrDesk::OnError(moduleName(), procedureName(), 255);
    if (choice == ErrDesk::LeaveProcedure) left_ = true;
    else if (choice == ErrDesk::EndProgram) desk.terminateProgram();
}

void guarded(const char* module, const char* procedure, const std::function<void()>& body)
{
    try {
        body();
    } catch (const HemoraError& e) {
        ErrDesk::instance().setCurrentError(e.number(), e.description(), 0);
        if (ErrDesk::OnError(QString::fromUtf8(module), QString::fromUtf8(procedure), 255) == ErrDesk::EndProgram)
            ErrDesk::instance().terminateProgram();
    } catch (const std::exception& e) {
        ErrDesk::instance().setCurrentError(err::InternalError, QString::fromLocal8Bit(e.what()), 0);
        if (ErrDesk::OnError(QString::fromUtf8(module), QString::fromUtf8(procedure), 255) == ErrDesk::EndProgram)
            ErrDesk::instance().terminateProgram();
    }
}

// Placeholder until the error window lands: scripted answers only, otherwise leave.
int ErrDesk::OnError(const QString& module, const QString& procedure, int mask)
{
    return instance().onError(module, procedure, mask);
}

int ErrDesk::onError(const QString&, const QString&, int)
{
    ++errorsShown_;
    if (progInfo_.isEmpty())
        progInfo_ = platform::ProgramName() + QStringLiteral("  V") + QString::number(platform::VersionMajor()) +
                    QLatin1Char('.') + QString::number(platform::VersionMinor()) + QLatin1Char('.') +
                    QString::number(platform::VersionRevision());
    const int c = scripted_.isEmpty() ? LeaveProcedure : scripted_.takeFirst();
    choice_ = (c >= 1 && c <= 3) ? c : LeaveProcedure;
    return choice_;
}

}  // namespace hemora
