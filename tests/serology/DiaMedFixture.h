// Fixture of the DiaMed suites: the blood-group screen fixture (main window, registered screens,
// serology tables), a result folder of its own, the DiaMed log name, the menu item shown and
// enabled, and the findings print recorded. Patients come as master row, admission and open
// determination; result files come from the reader simulator.
#pragma once
#include "DiaMedSimulator.h"
#include "serology/BgranalyseFixture.h"
#include "serology/diamed/FrmDiErg.h"
#include "serology/diamed/frmDiaData.h"
#include "serology/frmAkScree.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

namespace hemora::test {

class DiaMedTest : public BgrScreenTest {
protected:
    void SetUp() override
    {
        BgrScreenTest::SetUp();
        if (IsSkipped()) return;
        gDiaData = folder.path();
        gLogDiamed = QStringLiteral("\\WS1_DIAMED.LOG");
        gDbNameCopy = gDbName;
        gDbConnectCopy = gDbConnect;
        menus::show(item("DiaMed"), true);
        item("DiaMed")->setEnabled(true);
        savedPrints_ = serology::screeningPrints();
        serology::screeningPrints().bgrbef_dru = [this](const QString& pnr, const QString& auf, short mode, db::Database&) {
            printed << QStringLiteral("bgrbef %1/%2 %3").arg(pnr, auf).arg(mode);
        };
        QFile::remove(logPath());
    }
    void TearDown() override
    {
        if (main)
            for (const char* n : {"frmDiaData", "FrmDiErg"})
                if (QWidget* s = screens::instance(QString::fromLatin1(n))) screens::closeWindow(s);
        FrmDiErg::beforeCardWriteForTest() = {};
        frmDiaData::insideArchiveForTest() = {};
        serology::screeningPrints() = savedPrints_;
        gDiaData.clear();
        gLogDiamed.clear();
        BgrScreenTest::TearDown();
    }

    static QString logPath() { return platform::ProgramFile(QStringLiteral("WS1_DIAMED.LOG")); }

    // Master row, admission and its determination (readings as given).
    void admitted(const QString& pnr, const QString& auf, int code1 = 0, int code2 = 0, const QString& name = QStringLiteral("MUSTER"))
    {
        if (count(QStringLiteral("patstamm"), QStringLiteral("pnr = ?"), {pnr}) == 0) patient(pnr, name);
        row("patdat", {"pnr", "aufnahme", "aktiv"}, {pnr, auf, -1});
        analysis(pnr, auf, code1, code2, 0, QStringLiteral("20240315"));
    }

    QString writeFile(const QList<diamed::Card>& cards, const QString& name = QStringLiteral("run1.txt"))
    {
        return diamed::writeResultFile(folder.path(), name, cards);
    }
    QList<diamed::Card> cards(const diamed::Patient& p)
    {
        return diamed::cardsFor(p, nextCard);
    }

    FrmDiErg* openTakeover()
    {
        item("DiaMed")->trigger();
        return qobject_cast<FrmDiErg*>(screens::instance(QStringLiteral("FrmDiErg")));
    }
    // Opens the takeover, picks the file and presses "Daten übernehmen".
    frmDiaData* takeOver(const QString& file = QStringLiteral("run1.txt"))
    {
        FrmDiErg* t = openTakeover();
        if (!t) return nullptr;
        const auto found = t->File1->findItems(file, Qt::MatchExactly);
        if (found.isEmpty()) return nullptr;
        t->File1->setCurrentItem(found.first());
        QTest::mouseClick(t->Command1, Qt::LeftButton);
        return review();
    }
    static frmDiaData* review() { return qobject_cast<frmDiaData*>(screens::instance(QStringLiteral("frmDiaData"))); }
    // A person's click on the patient of that number in the patient list.
    static bool choose(frmDiaData* s, const QString& pnr, const QString& auf)
    {
        for (int r = 0; r < s->SSDBGrid2->rowCount(); ++r)
            if (vb::trim(s->SSDBGrid2->cell(r, QStringLiteral("pnr"))) == pnr &&
                vb::trim(s->SSDBGrid2->cell(r, QStringLiteral("aufnahme"))) == auf) {
                userClickRow(*s->SSDBGrid2, r);
                return true;
            }
        return false;
    }
    static QStringList patients(frmDiaData* s)
    {
        QStringList out;
        for (int r = 0; r < s->SSDBGrid2->rowCount(); ++r)
            out << vb::trim(s->SSDBGrid2->cell(r, QStringLiteral("pnr"))) + QLatin1Char('/') +
                       vb::trim(s->SSDBGrid2->cell(r, QStringLiteral("aufnahme")));
        out.sort();
        return out;
    }
    // The prompts and buttons of the message boxes shown, "prompt|buttons".
    static QStringList messages()
    {
        QStringList out;
        for (const platform::ShownDialog& d : platform::script::shown())
            if (d.kind == QLatin1String("MsgBox")) out << d.prompt + QLatin1Char('|') + QString::number(d.buttons);
        return out;
    }

    QTemporaryDir folder;
    int nextCard = 1;
    QStringList printed;

private:
    serology::ScreeningPrints savedPrints_;
};

}  // namespace hemora::test
