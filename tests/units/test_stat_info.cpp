// The ward information window: opened modal through the registry with "pnr<TAB>aufnahme", it shows
// the active master row's name and birth date, the admission's active ward (the newest decides) and
// the ward's account, or leaves its placeholders; each opening is a fresh window.
#include "units/UnitsFixture.h"

#include "units/frmStatInfo.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace hemora::test {
namespace {

struct Shown {
    QString pnr, aufnahme, name, gebdat, station, konto;
    bool modal = false;
    bool topLevel = false;
};

struct StatInfo : UnitsTest {
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        registerStatInfoWindow();
    }

    void master(const char* pnr, const char* key, const char* name, const QVariant& gebdat, int aktiv)
    {
        row("patstamm", {"intPST", "pnr", "Name", "Gebdat", "aktiv"},
            {QString::fromLatin1(key), QString::fromLatin1(pnr), QString::fromLatin1(name), gebdat, aktiv});
    }
    void ward(const char* pnr, const char* auf, const char* when, const char* stat, int aktiv)
    {
        const QString p = QString::fromLatin1(pnr), a = QString::fromLatin1(auf);
        row("pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"},
            {p + a + QString::fromLatin1(when), p, a, QString::fromLatin1(stat), aktiv});
    }
    void account(const char* stat, const char* konto, int aktiv)
    {
        row("konten", {"stat", "konto", "aktiv"}, {QString::fromLatin1(stat), QString::fromLatin1(konto), aktiv});
    }

    // What the window shows after its first activation, read while it is open; then the user
    // closes it with the close box.
    static Shown look()
    {
        Shown s;
        auto* w = qobject_cast<frmStatInfo*>(screens::instance(QStringLiteral("frmStatInfo")));
        if (!w) {
            ADD_FAILURE() << "the ward information is not open";
            return s;
        }
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->activations() > 0; }, 5000)) << "never activated";
        s = {w->Label2->text(), w->Label3->text(), w->Label6->text(), w->Label7->text(), w->Label4->text(), w->Label5->text(),
             QApplication::activeModalWidget() == w, w->isWindow() && !w->parentWidget()};
        w->close();
        return s;
    }
    // Opens the window as the openers do and returns what it showed.
    static Shown openWith(const QString& value)
    {
        Shown seen;
        QTimer::singleShot(0, [&seen] { seen = look(); });
        screens::setMode(QStringLiteral("frmStatInfo"), value);
        screens::operation(QStringLiteral("frmStatInfo"), QStringLiteral("showModal"));
        return seen;
    }
};

TEST_P(StatInfo, ShowsTheActiveMasterTheAdmissionsWardAndItsAccount)
{
    // The main road: an older master version beside the active one, the admission's ward moved
    // once, another admission on another ward.
    master("100", "100a", "Altname", "1940.01.01", 0);
    master("100", "100b", "Neumann", "1950.02.03", -1);
    ward("100", "0001", "2026.03.01", "S1", 0);
    ward("100", "0001", "2026.03.02", "S2", -1);
    ward("100", "0002", "2026.03.03", "S3", -1);
    account("S1", "K1", -1);
    account("S2", "K2 alt", 0);
    account("S2", "K2", -1);
    account("S3", "K3", -1);

    struct Case {
        const char* value;
        Shown shown;
    } cases[] = {
        {"100\t0001", {"100", "0001", "Neumann", "03.02.1950", "S2", "K2"}},
        {"100\t0002", {"100", "0002", "Neumann", "03.02.1950", "S3", "K3"}},
        // The ward lookup trims the opener's values.
        {"100\t 0002 ", {"100", " 0002 ", "Neumann", "03.02.1950", "S3", "K3"}},
    };
    for (const Case& c : cases) {
        const Shown s = openWith(QString::fromLatin1(c.value));
        EXPECT_EQ(QStringList({s.pnr, s.aufnahme, s.name, s.gebdat, s.station, s.konto}),
                  QStringList({c.shown.pnr, c.shown.aufnahme, c.shown.name, c.shown.gebdat, c.shown.station, c.shown.konto}))
            << c.value;
        EXPECT_TRUE(s.modal);
        EXPECT_TRUE(s.topLevel);
        EXPECT_EQ(screens::instance(QStringLiteral("frmStatInfo")), nullptr);
    }
}

TEST_P(StatInfo, MissingRowsLeaveThePlaceholders)
{
    // Only an inactive master row; a ward only for another admission and an inactive one.
    master("200", "200a", "Weg", "1960.01.01", 0);
    ward("200", "0002", "2026.03.01", "S1", -1);
    ward("200", "0001", "2026.03.02", "S9", 0);
    account("S1", "K1", -1);
    // A ward whose only account row is inactive; a ward without any account row.
    master("300", "300a", "Ohnekonto", "1970.12.31  ", -1);
    ward("300", "0001", "2026.03.01", "SX", -1);
    account("SX", "KX", 0);
    master("400", "400a", "Datum", "31.12.1970", -1);
    ward("400", "0001", "2026.03.01", "SY", -1);

    struct Case {
        const char* value;
        const char* name;
        const char* gebdat;
        const char* station;
        const char* konto;
    } cases[] = {
        {"200\t0001", "Bitte", "   warten...", "Bitte", "   warten..."},
        {"300\t0001", "Ohnekonto", "31.12.1970", "SX", "Konto nicht gef."},
        // A birth date not stored as yyyy.mm.dd is shown as stored.
        {"400\t0001", "Datum", "31.12.1970", "SY", "Konto nicht gef."},
        // Nothing at all for this patient.
        {"999\t0001", "Bitte", "   warten...", "Bitte", "   warten..."},
    };
    for (const Case& c : cases) {
        const Shown s = openWith(QString::fromLatin1(c.value));
        EXPECT_EQ(QStringList({s.name, s.gebdat, s.station, s.konto}),
                  QStringList({QString::fromLatin1(c.name), QString::fromLatin1(c.gebdat), QString::fromLatin1(c.station),
                               QString::fromLatin1(c.konto)}))
            << c.value;
    }
}

TEST_P(StatInfo, EachOpeningIsAFreshWindowAndEachActivationReadsAnew)
{
    master("100", "100a", "Erst", "1950.02.03", -1);
    ward("100", "0001", "2026.03.01", "S1", -1);
    account("S1", "K1", -1);
    QPointer<QWidget> first;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmStatInfo*>(screens::instance(QStringLiteral("frmStatInfo")));
        ASSERT_TRUE(w);
        first = w;
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->activations() > 0; }, 5000));
        EXPECT_EQ(w->Label6->text(), QStringLiteral("Erst"));
        // The ward changes while the window is open: the next activation shows it.
        db().execute(QStringLiteral("UPDATE pat_stat SET aktiv = 0"));
        ward("100", "0001", "2026.03.02", "S2", -1);
        const int before = w->activations();
        w->Form_Activate();
        EXPECT_EQ(w->activations(), before + 1);
        EXPECT_EQ(w->Label4->text(), QStringLiteral("S2"));
        EXPECT_EQ(w->Label5->text(), QStringLiteral("Konto nicht gef."));
        w->close();
    });
    screens::setMode(QStringLiteral("frmStatInfo"), QStringLiteral("100\t0001"));
    screens::operation(QStringLiteral("frmStatInfo"), QStringLiteral("showModal"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The next opening starts from the design texts until the opener sets its values.
    auto* second = qobject_cast<frmStatInfo*>(screens::load(QStringLiteral("frmStatInfo")));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Label2->text(), QString());
    EXPECT_EQ(second->Label1[0]->text(), QStringLiteral("Pnr.:"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Stationsinformation"));
    second->close();
}

HEMORA_DB_TEST_SUITE(StatInfo);

}  // namespace
}  // namespace hemora::test
