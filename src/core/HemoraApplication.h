// The program's application object. Every handler Qt calls runs inside the procedure mechanism;
// notify() is only the last resort: an exception that still reaches it is handed to ErrDesk under
// the receiving window's name, and never crosses Qt's event loop.
#pragma once
#include "core/HemoraError.h"

#include <QApplication>
#include <new>

namespace hemora {

class HemoraApplication : public QApplication {
    Q_OBJECT
public:
    HemoraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Loads the toolkit's installed German texts (standard buttons, file and print dialogs) into
    // the application; false when the translation is not installed. The caller owns the result.
    static class QTranslator* installGermanToolkitTexts();

    // The catcher itself: runs deliver() and reports what it throws; false when it threw and the
    // user chose to go on.
    template <class Deliver>
    static bool deliverGuarded(QObject* receiver, QEvent* event, Deliver&& deliver)
    {
        try {
            return deliver();
        } catch (const HemoraError& e) {
            reportStray(receiver, event, e.number(), e.description());
        } catch (const std::bad_alloc&) {
            reportStray(receiver, event, err::OutOfMemory, err::text(err::OutOfMemory));
        } catch (const std::exception& e) {
            reportStray(receiver, event, err::InternalError, QString::fromLocal8Bit(e.what()));
        }
        return false;
    }

    // Module and procedure names a stray error is reported under: the receiver's window and
    // "<receiver>_<event>", for example "frmAnforderungen" and "cmdOK_MouseButtonRelease".
    static QString strayModule(const QObject* receiver);
    static QString strayProcedure(const QObject* receiver, const QEvent* event);

private:
    static void reportStray(QObject* receiver, QEvent* event, long number, const QString& description);
};

}  // namespace hemora
