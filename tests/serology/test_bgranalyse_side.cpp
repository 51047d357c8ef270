// The side commands of the blood-group entry panel: the ward information for the header's patient
// (modal, through the registry), the antibody examination through the menu's command, the archive
// display on both pages, and the standard texts of the two remark fields on the right mouse button.
#include "core/ErrDesk.h"
#include "core/FormZuatzTexte.h"
#include "serology/BgranalyseFixture.h"
#include "units/frmStatInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

namespace hemora::test {
namespace {

struct BgrSide : BgrScreenTest {
    // A click as the window system delivers it to the top-level window, so a modal window in front
    // holds it back.
    static void rightClickThroughTheWindow(QWidget* w)
    {
        QWidget* top = w->window();
        const QPoint at = w->mapTo(top, w->rect().center());
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, at);
    }
    void TearDown() override
    {
        screens::unregisterScreen(QStringLiteral("frmAntikUnt"));
        delete FormZuatzTexte::instance(FormZuatzTexte::Member::BGR);
        BgrScreenTest::TearDown();
    }
    // Opens the screen with one patient and puts that patient on the entry panel.
    frmBgranalyse* startWith(const QString& pnr = QStringLiteral("100"), const QString& auf = QStringLiteral("0002"))
    {
        patient(pnr, QStringLiteral("Adam"));
        analysis(pnr, auf, 0, 0, 0, QStringLiteral("A"));
        frmBgranalyse* s = open();
        if (!s || s->gridPatienten->rowCount() == 0) return nullptr;
        mark(s, {0});
        s->pbErgeberf_Click();
        return s;
    }
};

TEST_P(BgrSide, WardInformationOfTheHeadersPatientIsModal)
{
    // Older master version, the admission's ward and its account.
    row("patstamm", {"intPST", "pnr", "Name", "Gebdat", "aktiv"}, {QStringLiteral("100old"), QStringLiteral("100"), QStringLiteral("Alt"),
                                                                   QStringLiteral("1959.01.01"), 0});
    row("pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("10000022024.03.01"), QStringLiteral("100"),
                                                                       QStringLiteral("0002"), QStringLiteral("CHIR1"), -1});
    row("konten", {"stat", "konto", "aktiv"}, {QStringLiteral("CHIR1"), QStringLiteral("4711"), -1});
    frmBgranalyse* s = startWith(QStringLiteral("100"), QStringLiteral("0002"));
    ASSERT_TRUE(s);
    db().execute(QStringLiteral("UPDATE patstamm SET Gebdat = '1960.02.01' WHERE intPST = '100M'"));
    ASSERT_EQ(page(s), QStringLiteral("entry"));
    ASSERT_EQ(s->stPatNr->text().trimmed(), QStringLiteral("100"));
    ASSERT_TRUE(screens::isRegistered(QStringLiteral("frmStatInfo")));

    QStringList seen;
    bool modal = false, blocked = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmStatInfo*>(screens::instance(QStringLiteral("frmStatInfo")));
        ASSERT_TRUE(w);
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->activations() > 0; }, 5000));
        modal = QApplication::activeModalWidget() == w;
        // The blood-group screen takes no input meanwhile: a right click into its remark opens no list.
        rightClickThroughTheWindow(s->efAnmerkung);
        blocked = FormZuatzTexte::instance(FormZuatzTexte::Member::BGR) == nullptr;
        seen = {w->Label2->text(), w->Label3->text(), w->Label6->text(), w->Label7->text(), w->Label4->text(), w->Label5->text()};
        w->close();
    });
    QTest::mouseClick(s->pbStatInfo, Qt::LeftButton);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(blocked);
    EXPECT_EQ(seen, (QStringList{s->stPatNr->text(), s->stAufNr->text(), "Adam", "01.02.1960", "CHIR1", "4711"}));
    EXPECT_EQ(screens::instance(QStringLiteral("frmStatInfo")), nullptr);
    EXPECT_EQ(page(s), QStringLiteral("entry"));
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    // Once it is closed, the same click reaches the screen again.
    rightClickThroughTheWindow(s->efAnmerkung);
    EXPECT_NE(FormZuatzTexte::instance(FormZuatzTexte::Member::BGR), nullptr);
}

TEST_P(BgrSide, AntibodyResultOpensTheExaminationThroughTheMenuCommand)
{
    frmBgranalyse* s = startWith();
    ASSERT_TRUE(s);
    QAction* ak = menus::item(QStringLiteral("AKSUCHE"), main);
    ASSERT_TRUE(ak);
    menus::show(ak, true);
    ak->setEnabled(true);

    // Not registered: an error of the program, protocolled, and the item stays as it was.
    screens::unregisterScreen(QStringLiteral("frmAntikUnt"));
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    s->pbAKErgebnis->click();
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("frmAntikUnt ist nicht verfügbar")));
    EXPECT_TRUE(ak->isEnabled());

    // Registered: the item is off while the examination is open, which stands at the top left in
    // front of the blood-group screen; no patient is handed over.
    gAkPnr = QStringLiteral("777");
    screens::ScreenHooks h;
    h.create = [] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmAntikUnt"));
        return w;
    };
    screens::registerScreen(QStringLiteral("frmAntikUnt"), h);
    s->pbAKErgebnis->click();
    QWidget* ex = screens::instance(QStringLiteral("frmAntikUnt"));
    ASSERT_TRUE(ex);
    auto* frame = qobject_cast<QMdiSubWindow*>(ex->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), frame);
    EXPECT_FALSE(ak->isEnabled());
    EXPECT_EQ(gAkPnr, QStringLiteral("777"));
    EXPECT_EQ(page(s), QStringLiteral("entry"));
    frame->close();
    EXPECT_TRUE(ak->isEnabled());
    gAkPnr.clear();
}

TEST_P(BgrSide, ArchiveDisplayOnBothPagesForTheHeadersPatient)
{
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    frmBgranalyse* s = startWith(QStringLiteral("100"), QStringLiteral("0002"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->pbshowKorvadoc[1]->isHidden());
    QStringList calls;
    lookupServices().ShowKorvadocDaten = [&](const QString& pnr, const QString& id, const QString& az, const QString& mode,
                                             const QString& extra) { calls << QStringList{pnr, id, az, mode, extra}.join(QLatin1Char('|')); };
    s->pbshowKorvadoc[1]->click();
    s->pbshowKorvadoc[0]->click();
    const QString one = s->stPatNr->text() + QStringLiteral("|||S|J");
    EXPECT_EQ(calls, (QStringList{one, one}));
    EXPECT_TRUE(calls.first().startsWith(QStringLiteral("100")));

    // The start fills the archive's reader: an empty slot is an error of ours, protocolled, never a notice.
    lookupServices().ShowKorvadocDaten = {};
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    s->pbshowKorvadoc[1]->click();
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("ShowKorvadocDaten ist nicht verfügbar")));
    EXPECT_EQ(calls.size(), 2);

    // A click on the status line does nothing.
    QTest::mouseClick(s->LStatus, Qt::LeftButton);
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_EQ(page(s), QStringLiteral("entry"));
}

TEST_P(BgrSide, StandardTextsWriteOnlyIntoTheRemarkFieldTheRightButtonWasPressedIn)
{
    frmBgranalyse* s = startWith();
    ASSERT_TRUE(s);
    using M = FormZuatzTexte::Member;
    s->efBefundtxt->setPlainText(QStringLiteral("Befund"));
    s->cmbDWLang->setEditText(QStringLiteral("dw"));

    // Left and middle button open nothing.
    for (QLineEdit* e : {s->efAnmerkung, s->TInt})
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton}) {
            QTest::mousePress(e, b);
            QTest::mouseRelease(e, b);
            EXPECT_EQ(FormZuatzTexte::instance(M::BGR), nullptr);
        }

    const auto pick = [](int index) {
        FormZuatzTexte* picker = FormZuatzTexte::instance(M::BGR);
        if (!picker) return QString();
        picker->combo()->setCurrentIndex(index);
        emit picker->combo()->activated(index);
        return picker->combo()->itemText(index);
    };
    struct Case {
        QLineEdit* field;
        QLineEdit* other;
        const char* token;
        QString before;
    } cases[] = {
        {s->efAnmerkung, s->TInt, "frmBgranalyse.efAnmerkung.text", QString()},
        {s->TInt, s->efAnmerkung, "frmBgranalyse.TInt.text", QStringLiteral("intern")},
        {s->TInt, s->efAnmerkung, "frmBgranalyse.TInt.text", QStringLiteral("   ")},
    };
    for (const Case& c : cases) {
        c.field->setText(c.before);
        const QString other = c.other->text();
        QTest::mousePress(c.field, Qt::RightButton);
        QTest::mouseRelease(c.field, Qt::RightButton);
        FormZuatzTexte* picker = FormZuatzTexte::instance(M::BGR);
        ASSERT_TRUE(picker) << c.token;
        EXPECT_EQ(picker->token(), QString::fromLatin1(c.token));
        EXPECT_EQ(picker->pos(), QPoint(0, 0));
        const QString text = pick(1);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(c.field->text(), c.before.trimmed().isEmpty() ? text : c.before + QLatin1Char(' ') + text) << c.token;
        EXPECT_EQ(c.field->cursorPosition(), c.field->text().size());
        EXPECT_EQ(c.other->text(), other);
        // The picker closes itself after its timer.
        QPointer<FormZuatzTexte> gone(picker);
        QMetaObject::invokeMethod(picker->timer(), "timeout", Qt::DirectConnection);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull() || !gone->isVisible());
    }
    EXPECT_EQ(s->efBefundtxt->toPlainText(), QStringLiteral("Befund"));
    EXPECT_EQ(s->cmbDWLang->currentText(), QStringLiteral("dw"));
}

HEMORA_DB_TEST_SUITE(BgrSide);

}  // namespace
}  // namespace hemora::test
