// Fixture of the admission screen suites: the blood-group fixture's tables and wiring plus the SAP
// requests, the screen registered and opened on the test database, printers recorded, dialogs
// scripted. The clock stands on 15 March 2024 14:22:01.
#pragma once
#include "units/TransfusionTables.h"
#include "archive/Lindgau.h"
#include "core/Globals.h"
#include "core/ScreenRegistry.h"
#include "data/Module8_checks.h"
#include "patients/AdmissionGlobals.h"
#include "patients/AdmissionTables.h"
#include "patients/frmPateinneux1.h"
#include "reports/Printers.h"
#include "serology/SerologyFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace hemora::test {

class AdmissionTest : public SerologyTest {
protected:
    using S = IAdmissionScreen;

    void addTables(schema::Catalog& c) override
    {
        SerologyTest::addTables(c);
        schema::addAdmissionTables(c);
        // The store asks the feed's table whose the admission's case is.
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
    }
    void SetUp() override
    {
        SerologyTest::SetUp();
        if (IsSkipped()) return;
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        gReportPath = qEnvironmentVariable("HEMORA_SOURCE_DIR") + QStringLiteral("/templates/");
        printers = std::make_shared<reports::RecordingPrinters>(
            QList<reports::InstalledPrinter>{{QStringLiteral("P1"), QStringLiteral("drv"), QStringLiteral("LPT1")}});
        reports::setPrinterSystem(printers);
        reports::setDatabaseOpener([this] { return openAnother(); });
        gAcuteIssueMode = 0;
        gAdmEmergency = 0;
        screens::resetRegistry();
        registerAdmissionScreen();
        lookupServices().LastDCT4Patient = &Lindgau::LastDCT4Patient;
        row("heute", {"intheute", "lfdnr"}, {QStringLiteral("H"), 7});
    }
    void TearDown() override
    {
        closeScreen();
        screens::resetRegistry();
        reports::setPrinterSystem(nullptr);
        reports::setDatabaseOpener({});
        gReportPath.clear();
        gDbArt.clear();
        gDbName.clear();
        gDbConnect.clear();
        gAcuteIssueMode = 0;
        SerologyTest::TearDown();
    }

    // Opens the screen as the registry does (its load runs the opening sequence).
    frmPateinneux1& open()
    {
        QWidget* w = screens::load(frmPateinneux1::Name);
        if (!w) throw std::runtime_error("admission screen did not open");
        return *static_cast<frmPateinneux1*>(w);
    }
    frmPateinneux1* screen() const { return static_cast<frmPateinneux1*>(screens::instance(frmPateinneux1::Name)); }
    // Closes the screen without the work-list question.
    void closeScreen()
    {
        if (frmPateinneux1* s = screen()) {
            const short stop = settings::integer(QStringLiteral("ALDRUCK_STOP"));
            settings::setInteger(QStringLiteral("ALDRUCK_STOP"), 1);
            s->close();
            settings::setInteger(QStringLiteral("ALDRUCK_STOP"), stop);
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    T* child(const char* name) const
    {
        return screen()->findChild<T*>(QString::fromLatin1(name));
    }

    // A waiting admission in the queue.
    void queue(const QString& pnr, const QString& auf, int lfdnr, const QString& name = QStringLiteral("MUSTER"),
               const QVariant& svnr = QStringLiteral("SV1"))
    {
        row("patein", {"intPE", "pnr", "Aufnahme", "Name", "Vorname", "Gdat", "Geschlecht", "svnr", "MAC", "lfdnr", "AKUT",
                       "Werein", "Wannein", "aktiv"},
            {pnr + auf, pnr, auf, name, QStringLiteral("EVA"), QStringLiteral("07.03.1961"), QStringLiteral("W"), svnr,
             QVariant(), lfdnr, 0, 12, QStringLiteral("2024.03.1514:22:01"), -1});
    }
    // A patient master row.
    void patient(const QString& pnr, const QString& name, const QVariant& vorname, const QVariant& svnr = QVariant(),
                 int aktiv = -1)
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Bgr", "Geschlecht", "svnr", "dvnr1", "aktiv"},
            {pnr + name, pnr, name, vorname, QStringLiteral("01.02.1970"), QStringLiteral("A +"), QStringLiteral("M"), svnr,
             QVariant(), aktiv});
    }
    void product(const QString& code, int pos, int aktiv = -1, int krTest = -1, const QString& name = QString())
    {
        row("blutart", {"blutart", "BEZEICHNUN", "KR_TEST", "pos", "aktiv", "EIGENBLUT"},
            {code, name.isEmpty() ? code + QStringLiteral(" lang") : name, krTest, pos, aktiv, 0});
    }
    void account(const QString& konto, const QString& stat, int aktiv = -1)
    {
        row("konten", {"konto", "stat", "aktiv"}, {konto, stat, aktiv});
    }
    QStringList prompts() const { return platform::script::shownPrompts(); }

    std::shared_ptr<reports::RecordingPrinters> printers;
};

}  // namespace hemora::test
