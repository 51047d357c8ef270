#include "DonationRound.h"

#include "PersonEvents.h"
#include "UnitSteps.h"
#include "Workstation.h"

#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "data/IAdmissionScreen.h"
#include "patients/FrmEigenblut.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <memory>

namespace hemora::reliability {

namespace {
std::shared_ptr<QFile>& printLog()
{
    static std::shared_ptr<QFile> log;
    return log;
}

// One line in one write, flushed before the print returns: a kill leaves no label unlogged.
void logged(const QString& line)
{
    QFile* log = printLog().get();
    if (!log) fail(QStringLiteral("no print log"));
    if (log->write((line + QLatin1Char('\n')).toUtf8()) < 0 || !log->flush()) fail(QStringLiteral("the print log was not written"));
}
}  // namespace

void logDonationLabels(const QString& home)
{
    auto log = std::make_shared<QFile>(QDir(home).filePath(QStringLiteral("prints.log")));
    if (!log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) fail(QStringLiteral("no print log"));
    printLog() = log;
    eigenblutPrints().EIGENBLUT_ETIKETTE = [](const QString& n, const QString& v, const QString& g, const QString&, short) {
        logged(QStringLiteral("label ") + n.trimmed() + QLatin1Char('|') + v.trimmed() + QLatin1Char('|') + g.trimmed());
    };
    eigenblutPrints().EIGENBLUT_ETIKETTE_ERY_PLASMA = [](const QString& n, const QString&, const QString&, const QString&,
                                                         const QString& date, const QString& knr) {
        logged(QStringLiteral("unitlabel ") + knr.trimmed() + QLatin1Char('|') + n.trimmed() + QLatin1Char('|') + date.trimmed());
    };
}

void donationRound(db::Database& db, const QString& argument, long i, const QString& meetIn)
{
    using S = IAdmissionScreen;
    const QString knr = unitNumber(argument, i);
    const QString name = QStringLiteral("EB") + letterTag(knr.mid(1).toLongLong()) + (meetIn.isEmpty() ? QString() : gWorkstation.right(1) == QLatin1String("1") ? QStringLiteral("X") : QStringLiteral("Y"));
    // Her patient label once, and the bag's red-cell and plasma labels.
    settings::setInteger(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    settings::setInteger(QStringLiteral("EB_ETIK"), 2);
    S* s = &newPatientEntered(name);
    s->setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
    auto* eb = screens::instance(FrmEigenblut::Name);
    if (!eb) fail(QStringLiteral("the donation screen did not open for ") + name);
    const QString pnr = s->caption(S::Caption::LPnr).trimmed();
    control<QLineEdit>(eb, "TKNR")->setText(knr);
    control<QLineEdit>(eb, "TMenge")->setText(QStringLiteral("450"));
    control<QLineEdit>(eb, "TGeschw")->setText(QStringLiteral("60"));
    control<QLineEdit>(eb, "TAbnPers")->setText(QStringLiteral("Sr. Anna"));
    auto* weiter = control<QPushButton>(eb, "CWeiter");
    const auto stored = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM eigspend WHERE pnr = ? AND TRIM(knr) = ? AND aktiv = -1"), {pnr, knr})
                   .value_or(0)
                   .toInt() == 1;
    };
    if (meetIn.isEmpty() && i % 2 == 1) {
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
        Proc::failStepForTest(QStringLiteral("write_to_eigspend"), 1);
        weiter->click();
        Proc::failStepForTest(QString(), 0);
        if (stored() || !screens::instance(FrmEigenblut::Name)) fail(QStringLiteral("a failed donation stood: ") + knr);
    }
    if (!meetIn.isEmpty()) {
        QFile mark(meetIn + QStringLiteral("/donation-") + gWorkstation + QLatin1Char('-') + knr);
        if (!mark.open(QIODevice::WriteOnly)) fail(QStringLiteral("no meeting mark"));
        mark.close();
        const QDir dir(meetIn);
        for (int waited = 0; waited < 5000 && dir.entryList({QStringLiteral("donation-*-") + knr}, QDir::Files).size() < 2; ++waited)
            QThread::msleep(1);
    }
    platform::script::clearShown();
    // Where the other workstation took the number first, the donation's unit refuses it in an error
    // window: left.
    const int shownBefore = ErrDesk::instance().errorsShown();
    if (!meetIn.isEmpty()) ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    weiter->click();
    const bool errorShown = ErrDesk::instance().errorsShown() > shownBefore;
    if (!meetIn.isEmpty() && !errorShown) ErrDesk::instance().scriptChoices({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (stored()) {
        if (screens::instance(FrmEigenblut::Name)) fail(QStringLiteral("the donation screen stayed open over a stored donation: ") + knr);
        ack(QStringLiteral("stored ") + knr + QLatin1Char(' ') + name);
        return;
    }
    QWidget* still = screens::instance(FrmEigenblut::Name);
    if (meetIn.isEmpty() || !still) fail(QStringLiteral("the donation was not stored: ") + knr + QLatin1Char(' ') + platform::script::shownPrompts().join(QLatin1Char('|')));
    static const QString kTaken = QStringLiteral("Fehlerhafte Konservennummer");
    const bool said = platform::script::shownPrompts().contains(kTaken) || (errorShown && ErrDesk::instance().protocolText().contains(kTaken));
    ack(QStringLiteral("refused ") + knr + QLatin1Char(' ') + name + QLatin1Char(' ') + (said ? kTaken : platform::script::shownPrompts().join(QLatin1Char('|'))));
    screens::closeWindow(still);
    s->cancel();
}

}  // namespace hemora::reliability
