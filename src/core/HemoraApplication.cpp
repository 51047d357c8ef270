#include "core/HemoraApplication.h"

#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/ProgramIcon.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QMetaEnum>
#include <QWidget>

namespace hemora {

HemoraApplication::HemoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Every window without an icon of its own, message boxes included, shows the program's.
    setWindowIcon(ProgramIcon());
    // The staff read German: the toolkit's own buttons and dialogs too.
    if (QTranslator* t = installGermanToolkitTexts()) t->setParent(this);
}

QTranslator* HemoraApplication::installGermanToolkitTexts()
{
    auto* t = new QTranslator;
    if (!t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(t)) {
        delete t;
        return nullptr;
    }
    return t;
}

bool HemoraApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

namespace {
QString nameOf(const QObject* object)
{
    if (!object) return QStringLiteral("QApplication");
    return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                          : object->objectName();
}
}  // namespace

QString HemoraApplication::strayModule(const QObject* receiver)
{
    if (const auto* widget = qobject_cast<const QWidget*>(receiver)) return nameOf(widget->window());
    return nameOf(receiver);
}

QString HemoraApplication::strayProcedure(const QObject* receiver, const QEvent* event)
{
    QString eventName;
    if (event) {
        const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        eventName = key ? QString::fromLatin1(key) : QString::number(static_cast<int>(event->type()));
    }
    return nameOf(receiver) + QLatin1Char('_') + eventName;
}

void HemoraApplication::reportStray(QObject* receiver, QEvent* event, long number, const QString& description)
{
    ErrDesk& desk = ErrDesk::instance();
    desk.setCurrentError(number, description, 0);
    // A handler that failed inside a unit of work: its report waits for the unit's end, and the
    // unit is undone with it, so nothing half done stands and nobody is asked under its locks.
    if (db::unitOpen()) {
        ErrDesk::NoteInUnit(strayModule(receiver), strayProcedure(receiver, event), 255);
        db::failOpenUnit(HemoraError(number, description));
        return;
    }
    if (ErrDesk::OnError(strayModule(receiver), strayProcedure(receiver, event), 255) == ErrDesk::EndProgram)
        desk.terminateProgram();
}

}  // namespace hemora
