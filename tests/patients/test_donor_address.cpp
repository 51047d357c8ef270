// The donor's address: opened from the collection screen's "Adreßdaten" for the donor shown there,
// it shows the active address and saves a new version (the old one deactivated in the same unit of
// work); four blank fields remove the address.
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/MDIForm1.h"
#include "patients/AddressTables.h"
#include "patients/AdmissionFixture.h"
#include "patients/FrmAdress.h"
#include "patients/FrmEigenblut.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

namespace hemora::test {
namespace {

// Drives the donor address window as a user would, on a real database, and compares what ends up
// in patzusinfo. The path is the same in each test: the collection screen holds the donor, its
// Command1 button opens the address window, fields are filled, and the window's own Command1
// saves. Windows are found again by name after each step, because a save or a change of donor may
// replace them, and posted deletions have to be delivered before a closed window counts as gone.
// Seeded rows carry werein 7 and a 2023 date, saved rows 12 and the fixed clock's time, so the two
// can be told apart.
const QString kPnr = QStringLiteral("M2403001");

struct DonorAddress : AdmissionTest {
    void addTables(schema::Catalog& c) override
    {
        AdmissionTest::addTables(c);
        schema::addAddressTables(c);
    }
    void SetUp() override
    {
        AdmissionTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // again here before the database is used.
        if (IsSkipped()) return;
        registerEigenblutScreen();
        registerAdressScreen();
        // Another patient's address is never touched.
        address(QStringLiteral("X2403009"), {"9999", "Irgendwo", "Weg 1", "0"});
    }
    void TearDown() override
    {
        // A test may end with either window open or neither; instance() gives null for one that is
        // not there.
        for (const QString& name : {FrmAdress::Name, FrmEigenblut::Name})
            if (QWidget* w = screens::instance(name)) w->close();
        // No event loop runs between tests, so deletions still pending are carried out here,
        // before the base fixture is taken down.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The failing-insert test switches the trace on and does not switch it off itself; the
        // clock is put back as well, since a test's clock may refer to its local variables.
        gIduTrace = 0;
        clock::setForTest(fixedNow);
        AdmissionTest::TearDown();
    }

    // Takes exactly four values in the order plz, ort, strasse, telefon; with the number before
    // them and the three values after them they fill the eight columns.
    void address(const QString& pnr, const QVariantList& fields, int aktiv = -1)
    {
        row("patzusinfo", {"pnr", "plz", "ort", "strasse", "telefon", "werein", "wannein", "aktiv"},
            QVariantList{pnr} + fields + QVariantList{7, QStringLiteral("2023.01.0208:00:00"), aktiv});
    }
    // The collection screen of the donor, as the admission screen fills it.
    FrmEigenblut* donation(const QString& pnr = kPnr)
    {
        auto* eb = static_cast<FrmEigenblut*>(screens::show(FrmEigenblut::Name));
        eb->setHeader({QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("07.03.1961"), QStringLiteral("W"),
                       QString(), pnr, QStringLiteral("0001")});
        return eb;
    }
    // A collection screen already open keeps its donor; only without one is it opened for kPnr.
    // Tests that want another donor therefore call donation() first.
    FrmAdress* openAddress()
    {
        if (!screens::instance(FrmEigenblut::Name)) donation();
        static_cast<FrmEigenblut*>(screens::instance(FrmEigenblut::Name))
            ->findChild<QPushButton*>(QStringLiteral("Command1"))
            ->click();
        return win();
    }
    // Null once the window is deleted. field(), save() and fields() use the result unchecked, so
    // they need an open window.
    FrmAdress* win() const { return static_cast<FrmAdress*>(screens::instance(FrmAdress::Name)); }
    QLineEdit* field(const char* name) const { return win()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPushButton* save() const { return win()->findChild<QPushButton*>(QStringLiteral("Command1")); }
    QStringList fields() const
    {
        QStringList out;
        for (const char* n : {"TxtPLZ", "TxtOrt", "TxtStrasse", "TxtTelefon"}) out << field(n)->text();
        return out;
    }
    // Active rows come first, as -1 sorts before 0. A NULL in one column would make the whole
    // joined text NULL, so a match also shows that blank fields were stored as empty text.
    QStringList stored(const QString& pnr = kPnr)
    {
        return column(QStringLiteral("SELECT plz || '|' || ort || '|' || strasse || '|' || telefon || '|' || werein || '|' || "
                                     "wannein || '|' || aktiv FROM patzusinfo WHERE pnr = ? ORDER BY aktiv, wannein"),
                      {pnr});
    }
};

TEST_P(DonorAddress, OpensEmptyForADonorWithoutAddress)
{
    FrmAdress* w = openAddress();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Adreßdaten");
    EXPECT_EQ(w->patientNumber(), kPnr);
    EXPECT_FALSE(w->addressFound());
    EXPECT_EQ(fields(), (QStringList{"", "", "", ""}));
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_EQ(save()->text(), "Speichern");
    // Typing one character lets the address be saved.
    QTest::keyClick(field("TxtOrt"), Qt::Key_W);
    EXPECT_TRUE(save()->isEnabled());

    // No field takes more than its column holds.
    const std::pair<const char*, int> limits[] = {{"TxtPLZ", 6}, {"TxtOrt", 34}, {"TxtStrasse", 34}, {"TxtTelefon", 24}};
    for (const auto& [name, limit] : limits) {
        // TxtOrt still holds the letter typed above. For TxtPLZ seven digits are then typed and
        // six must remain.
        field(name)->clear();
        QTest::keyClicks(field(name), QString(limit + 1, QLatin1Char('7')));
        EXPECT_EQ(field(name)->text(), QString(limit, QLatin1Char('7'))) << name;
    }
}

TEST_P(DonorAddress, OpensWithTheStoredAddress)
{
    address(kPnr, {"1010", QVariant(), "Ring 5", "01 234"});
    // A deactivated row beside the active one: the window must not pick it up. The NULL town of
    // the active row shows as an empty field.
    address(kPnr, {"0000", "alt", "alt", "alt"}, 0);
    openAddress();
    // HEMORA_SCREENSHOTS names a folder for a picture of the window.
    if (const QString dir = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !dir.isEmpty())
        win()->grab().save(dir + QStringLiteral("/FrmAdress.png"));
    EXPECT_TRUE(win()->addressFound());
    EXPECT_EQ(fields(), (QStringList{"1010", "", "Ring 5", "01 234"}));
    // Filled from the stored address counts as a change.
    EXPECT_TRUE(save()->isEnabled());
}

TEST_P(DonorAddress, Saving)
{
    struct Case {
        const char* name;
        QVariantList storedBefore;  // the active address, or none
        QStringList typed;          // empty: the fields as opened
        QStringList after;
    };
    // Both prefixes end before the aktiv flag; each case appends -1 for the active version or 0
    // for the deactivated one.
    const QString now = QStringLiteral("12|2024.03.1514:22:01|");
    const QString old = QStringLiteral("1010|Wien|Ring 5|01 234|7|2023.01.0208:00:00|");
    const Case cases[] = {
        {"blank fields, no address: nothing written", {}, {" ", "", "  ", ""}, {}},
        {"blank fields remove the address", {"1010", "Wien", "Ring 5", "01 234"}, {"", " ", "", ""}, {old + "0"}},
        {"unchanged: a new version", {"1010", "Wien", "Ring 5", "01 234"}, {}, {"1010|Wien|Ring 5|01 234|" + now + "-1", old + "0"}},
        {"blanks cut", {}, {" 8020 ", "  Graz", "Gasse 2  ", " 0316 "}, {"8020|Graz|Gasse 2|0316|" + now + "-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM patzusinfo WHERE pnr = ?"), {kPnr});
        if (!c.storedBefore.isEmpty()) address(kPnr, c.storedBefore);
        openAddress();
        const char* names[] = {"TxtPLZ", "TxtOrt", "TxtStrasse", "TxtTelefon"};
        // An empty list leaves the fields as opened. In the first case the single blank matters:
        // it changes a field and so enables the button, and a click on a disabled button does
        // nothing.
        for (int i = 0; i < c.typed.size(); ++i) field(names[i])->setText(c.typed.at(i));
        platform::script::clearShown();
        save()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(win(), nullptr);
        EXPECT_TRUE(prompts().isEmpty());
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(stored(QStringLiteral("X2403009")).size(), 1);
    }
}

TEST_P(DonorAddress, AFailingInsertLeavesTheOldAddressActive)
{
    address(kPnr, {"1010", "Wien", "Ring 5", "01 234"});
    openAddress();
    field("TxtOrt")->setText(QStringLiteral("Graz"));
    // The insert fails after the old address was deactivated.
    gIduTrace = 1;
    const QString trace = homeFolder() + QStringLiteral("/log_idu.txt");
    // A trace left from an earlier run could already contain the INSERT and set off the failure
    // too early.
    QFile::remove(trace);
    bool failed = false;
    // The clock serves as the point of failure: the first time it is asked after the INSERT
    // appears in the trace, it throws, and only that once.
    clock::setForTest([&] {
        QFile f(trace);
        if (!failed && f.open(QIODevice::ReadOnly) && f.readAll().contains("INSERT INTO patzusinfo")) {
            failed = true;
            throw HemoraError(err::InternalError, QStringLiteral("Einfügen gescheitert"));
        }
        return fixedNow();
    });
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    save()->click();
    clock::setForTest(fixedNow);
    ASSERT_TRUE(failed);
    EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The trace proves the deactivation was really executed, so the row still active below shows
    // that it was rolled back.
    EXPECT_TRUE(f.readAll().contains("UPDATE patzusinfo SET aktiv = 0"));
    EXPECT_EQ(stored(), QStringList{"1010|Wien|Ring 5|01 234|7|2023.01.0208:00:00|-1"});
    // The window stays with what was typed, so the save can be repeated.
    ASSERT_NE(win(), nullptr);
    EXPECT_EQ(field("TxtOrt")->text(), "Graz");
    save()->click();
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(stored().first(), "1010|Graz|Ring 5|01 234|12|2024.03.1514:22:01|-1");
}

TEST_P(DonorAddress, TheAddressStaysWithTheDonorItWasOpenedFor)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"the collection screen closed", [] { screens::instance(FrmEigenblut::Name)->close(); }},
        {"the collection screen moved on to another donor", [&] { donation(QStringLiteral("Z2403002")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the address saved by the previous case; with the other patient's row, each case
        // then ends at two rows.
        db().execute(QStringLiteral("DELETE FROM patzusinfo WHERE pnr <> 'X2403009'"));
        openAddress();
        field("TxtPLZ")->setText(QStringLiteral("1010"));
        c.meanwhile();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(win(), nullptr);
        save()->click();
        EXPECT_EQ(stored(), QStringList{"1010||||12|2024.03.1514:22:01|-1"});
        EXPECT_EQ(count(QStringLiteral("patzusinfo")), 2);
        // In the second case the screen still shows Z2403002; closing it lets the next
        // openAddress() start again with kPnr.
        if (QWidget* eb = screens::instance(FrmEigenblut::Name)) eb->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // "Adreßdaten" of the next donor opens the window afresh for that donor.
    address(QStringLiteral("Z2403002"), {"4020", "Linz", "Platz 3", ""});
    openAddress();
    // Typed but never saved: it must not turn up in the next donor's window.
    field("TxtPLZ")->setText(QStringLiteral("1"));
    donation(QStringLiteral("Z2403002"));
    openAddress();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(win(), nullptr);
    EXPECT_EQ(win()->patientNumber(), "Z2403002");
    EXPECT_EQ(fields(), (QStringList{"4020", "Linz", "Platz 3", ""}));
}

TEST_P(DonorAddress, InTheMainWindow)
{
    auto* main = new MDIForm1;
    main->show();
    openAddress();
    ASSERT_NE(win(), nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(win()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // A QPointer turns null when its object is deleted, so the frame can be checked after the save
    // whether it was deleted or merely hidden.
    QPointer<QMdiSubWindow> frame(sub);
    field("TxtPLZ")->setText(QStringLiteral("1010"));
    save()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win(), nullptr);
    EXPECT_TRUE(frame.isNull() || !frame->isVisible());
    EXPECT_EQ(stored().size(), 1);

    // The next donor's "Adreßdaten" replaces the previous donor's window.
    openAddress();
    QPointer<QMdiSubWindow> previous(qobject_cast<QMdiSubWindow*>(win()->parentWidget()));
    donation(QStringLiteral("Z2403002"));
    openAddress();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(win(), nullptr);
    EXPECT_EQ(win()->patientNumber(), "Z2403002");
    EXPECT_TRUE(previous.isNull() || !previous->isVisible());
    // Qt deletes children with their parent, so the address window inside goes now, before
    // TearDown looks for it.
    delete main;
}

// Tests written with TEST_P run only once their suite is instantiated.
HEMORA_DB_TEST_SUITE(DonorAddress);

}  // namespace
}  // namespace hemora::test
