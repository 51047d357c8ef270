// Fixture of the master-record and findings suites of the patient data window: the patient window
// fixture plus the archive exchange tables and the report tables, the weak-D and Rh-mark writers and
// the archive routines wired as at start-up, recording printers, a patient log in the workstation
// folder, and the archive reader played by the test: after a given number of pauses it writes its
// answer into the request row it was started for (its case number left as the row holds it).
#pragma once
#include "PatListFixture.h"

#include "archive/ArchiveTables.h"
#include "archive/exchange/Korvadoc.h"
#include "core/StartupTables.h"
#include "controls/frmAnmerkung.h"
#include "core/FindingsState.h"
#include "data/LookupServices.h"
#include "platform/PlatformPrintWait.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/Printers.h"
#include "reports/ReportEngine.h"
#include "reports/ReportsSchema.h"
#include "serology/mod_rhformel.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

namespace hemora::test {

class PatEditTest : public PatListTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        PatListTest::addTables(c);
        if (!c.table(QStringLiteral("LINDGAUBefundKommunikation"))) schema::addArchiveTables(c);
        if (!c.table(QStringLiteral("befuakan")) || !c.table(QStringLiteral("DRUCK_ALTERNATIV_REPORT"))) schema::addReportTables(c);
        // The findings print reads the users.
        if (!c.table(QStringLiteral("pcode")) && !c.table(QStringLiteral("syspara"))) schema::addStartupTables(c);
    }
    void SetUp() override
    {
        PatListTest::SetUp();
        if (IsSkipped()) return;
        gLogPatstamm = QStringLiteral("PW_Patstamm.log");
        QFile::remove(platform::ProgramFile(gLogPatstamm));
        gWorkstation = QStringLiteral(" WS7 ");
        gBefundValidateOnPrint = 0;
        gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/");
        lookupServices().UpdateDWLang4Patstamm = &mod_rhformel::UpdateDWLang4Patstamm;
        lookupServices().UpdateRHPosNeg4Patstammm = &mod_rhformel::UpdateRHPosNeg4Patstammm;
        modLindgau4dll::installArchiveServices();
        printers = std::make_shared<reports::RecordingPrinters>();
        reports::setPrinterSystem(printers);
        reports::setLindgauBefund([this](const QString& pnr, QString& auf, QString& az, short dup, short vorbefund,
                                         short ausgabe, short vorlaeufig, short, short, db::Database&) {
            lindgau << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                           .arg(pnr, auf, az)
                           .arg(dup)
                           .arg(vorbefund)
                           .arg(ausgabe)
                           .arg(vorlaeufig)
                           .arg(gBefundValidateOnPrint);
        });
        reader = openAnother();
        platform::setPauseObserverForTest([this](int ms) { onPause(ms); });
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), 3);
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 5);
        settings::setText(QStringLiteral("WIN7APP_PATH"), QStringLiteral("C:\\hmro_ws"));
    }
    void TearDown() override
    {
        platform::setPauseObserverForTest(nullptr);
        if (reader.isSet()) reader.close();
        reports::setLindgauBefund({});
        reports::setPrinterSystem(nullptr);
        lookupServices().UpdateDWLang4Patstamm = nullptr;
        lookupServices().UpdateRHPosNeg4Patstammm = nullptr;
        lookupServices().CheckKorvadoc = nullptr;
        gWorkstation.clear();
        gBefundValidateOnPrint = -1;
        QFile::remove(platform::ProgramFile(gLogPatstamm));
        gLogPatstamm.clear();
        PatListTest::TearDown();
    }

    // The archive reader: started with the compact case number and the request key; answers after
    // `answerAfter` pauses of the caller, into the request row of its key, from its own connection.
    void onPause(int ms)
    {
        pauses << ms;
        for (const platform::ShellCall& c : platform::shellCalls())
            if (c.kind == QLatin1String("StartProgram") && c.target.endsWith(QLatin1String("LDGAReadBef.exe"))) readerArgs = c.arguments;
        if (answer.isEmpty() || pauses.size() != answerAfter) return;
        if (readerArgs.size() == 4)
            reader.execute(QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ? WHERE BefundId = ?"),
                           {answer, comment, readerArgs.at(1)});
        else  // never started (no case number): the test stands in for a late answer
            reader.execute(QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ? WHERE BGROK = 'WAIT'"),
                           {answer, comment});
    }
    // Stores a remark of the archive's remark window once it is shown modally.
    void answerRemarkWindow(const QString& text)
    {
        // Waits for the dialog: the search before it runs pending events too.
        auto* t = new QTimer;
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, t, [this, t, text] {
            if (auto* d = qobject_cast<frmAnmerkung*>(QApplication::activeModalWidget())) {
                ++remarkWindows;
                d->text1()->setPlainText(text);
                t->stop();
                t->deleteLater();
                d->pbSave_Click();
            }
        });
        t->start();
    }
    QStringList requestRows()
    {
        QStringList out;
        db().forEachRow(QStringLiteral("SELECT BefundId, AZ, BGROK FROM LINDGAUBefundKommunikation"), {},
                        [&](const QVariantList& v) { out << v.at(0).toString() + QLatin1Char('|') + v.at(1).toString(); });
        return out;
    }
    static QString readLog()
    {
        QFile f(platform::ProgramFile(gLogPatstamm));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // Searches a patient by surname and shows it on the detail page.
    void show(const QString& pnr, const QString& name)
    {
        if (!window()) open();
        if (w("Picture11")->isVisible()) press("CSchliessen2");
        type("Text3", name);
        press("CSuchen");
        openRow(pnr);
    }
    QStringList activeMaster(const QString& pnr, const char* columns = "Name, Vorname, Gdat, Gebdat, Bgr, rh, kell, Geschlecht")
    {
        QStringList out;
        db().forEachRow(QStringLiteral("SELECT %1 FROM patstamm WHERE pnr = ? AND aktiv = -1").arg(QString::fromLatin1(columns)), {pnr},
                        [&](const QVariantList& v) {
                            QStringList cells;
                            for (const QVariant& c : v) cells << (c.isNull() ? QStringLiteral("<null>") : c.toString());
                            out << cells.join(QLatin1Char('|'));
                        });
        return out;
    }
    int count(const QString& sql, const db::Params& params = {})
    {
        return db().scalar(sql, params).value_or(QVariant(0)).toInt();
    }

    std::shared_ptr<reports::RecordingPrinters> printers;
    QStringList lindgau;
    db::Database reader;
    QString answer;
    QString comment;
    int answerAfter = 1;
    QList<int> pauses;
    QStringList readerArgs;
    int remarkWindows = 0;
};

}  // namespace hemora::test
