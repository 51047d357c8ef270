// Fixture of the patient data window suites: the site's patient, admission, mother-child, hospital
// connection, access-log and weak-D tables, the window registered as at start-up and opened on the
// test database, a second database standing in for another hospital's blood bank, dialogs and error
// choices scripted. The clock stands on 31 March 2026 10:15:00; the user is 12 of level 3.
#pragma once
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "data/IGoodsInScreen.h"
#include "data/LookupFixture.h"
#include "hospital/HospitalTables.h"
#include "patients/AdmissionTables.h"
#include "patients/PatListTables.h"
#include "patients/frmPatListnew.h"
#include "serology/SerologySchema.h"
#include "controls/ListView.h"
#include "controls/UserActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace hemora::test {

class PatListTest : public LookupTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addAdmissionTables(c);
        schema::addHospitalTables(c);
        schema::addPatListTables(c);
        if (!c.table(QStringLiteral("DWLang"))) schema::addSerologyTables(c);
    }
    void SetUp() override
    {
        LookupTest::SetUp();
        if (IsSkipped()) return;
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        gUserCode = QStringLiteral("12");
        gUserLevel = 3;
        gUserArztCode.clear();
        gPatListFromAntikUnt = 0;
        gPatListFromKonsEin = 0;
        gReprintForMpa = 0;
        screens::resetRegistry();
        screens::ScreenHooks h;
        h.create = [] { return new frmPatListnew; };
        screens::registerScreen(frmPatListnew::Name, h);
    }
    void TearDown() override
    {
        closeWindow();
        screens::resetRegistry();
        patlist::setOpenerForTest({});
        other_.reset();
        otherSchema_.reset();
        gDbArt.clear();
        gDbName.clear();
        gDbConnect.clear();
        gUserCode.clear();
        gUserLevel = 0;
        gUserArztCode.clear();
        gPatListFromAntikUnt = 0;
        gPatListFromKonsEin = 0;
        gReprintForMpa = 0;
        LookupTest::TearDown();
    }

    frmPatListnew& open()
    {
        QWidget* w = screens::load(frmPatListnew::Name);
        if (!w) throw std::runtime_error("patient data window did not open");
        // Leaving a field needs an active window.
        w->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(w->window())) ADD_FAILURE() << "window not active";
        return *static_cast<frmPatListnew*>(w);
    }
    frmPatListnew* window() const { return static_cast<frmPatListnew*>(screens::instance(frmPatListnew::Name)); }
    void closeWindow()
    {
        if (frmPatListnew* w = window()) {
            QWidget* top = w->parentWidget() ? w->parentWidget() : w;
            top->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T = QWidget>
    T* w(const char* name) const
    {
        T* found = window() ? window()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    void type(const char* field, const QString& text)
    {
        QLineEdit* e = w<QLineEdit>(field);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    void press(const char* button) { w<QPushButton>(button)->click(); }
    QStringList prompts() const { return platform::script::shownPrompts(); }
    // The patient numbers listed, in the list's order.
    QStringList listed(int column = 0) const
    {
        QStringList out;
        ListView* l = window()->ListView1();
        for (int r = 0; r < l->rowCount(); ++r) out << (column == 0 ? l->itemText(r) : l->subItem(r, column));
        return out;
    }
    int rowOf(const QString& pnr) const
    {
        ListView* l = window()->ListView1();
        for (int r = 0; r < l->rowCount(); ++r)
            if (l->itemText(r) == pnr) return r;
        return -1;
    }
    void openRow(const QString& pnr)
    {
        const int r = rowOf(pnr);
        ASSERT_GE(r, 0) << pnr.toStdString();
        userDoubleClickItem(*window()->ListView1(), r);
    }

    // A patient master row and one admission of it.
    static void patientIn(db::Database& d, const QString& pnr, const QString& name, const QString& vorname,
                          const QVariant& sex = QStringLiteral("M"), int aktiv = -1, const QString& bgr = QStringLiteral("A +"),
                          const QVariant& svnr = QVariant(), const QVariant& kisnr = QVariant())
    {
        insert(d, "patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Bgr", "Geschlecht", "svnr", "aktiv"},
               {pnr + name + bgr, pnr, name, vorname, QStringLiteral("01.02.1970"), bgr, sex, svnr, aktiv});
        if (aktiv == -1)
            insert(d, "Patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {pnr + QStringLiteral("1"), pnr, QStringLiteral("1"), kisnr, -1});
    }
    void patient(const QString& pnr, const QString& name, const QString& vorname, const QVariant& sex = QStringLiteral("M"),
                 int aktiv = -1, const QString& bgr = QStringLiteral("A +"), const QVariant& svnr = QVariant(),
                 const QVariant& kisnr = QVariant())
    {
        patientIn(db(), pnr, name, vorname, sex, aktiv, bgr, svnr, kisnr);
    }
    static void insert(db::Database& d, const char* table, const QStringList& columns, const QVariantList& values)
    {
        QStringList idents, marks;
        for (const QString& c : columns) {
            idents << schema::Catalog::ident(c, d.engine());
            marks << QStringLiteral("?");
        }
        d.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QString::fromLatin1(table), idents.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                  values);
    }

    // Another hospital's blood-bank database: a second database with the site's tables, opened
    // through the window's opener; `connects` records the connect strings it was asked for.
    db::Database& otherHospital()
    {
        if (other_) return *other_;
        if (isServer()) {
            otherSchema_.emplace(QStringLiteral("hosp"));
            other_.emplace(db::Database::openOdbc(otherSchema_->connect()));
        } else {
            other_.emplace(db::Database::openSqlite(otherDir_.filePath(QStringLiteral("other.db")), true));
        }
        other_->createSchema(catalog());
        otherSetUp_.emplace(*other_, true);
        patlist::setOpenerForTest([this](const QString& connect) {
            connects << connect;
            return isServer() ? db::Database::openOdbc(otherSchema_->connect())
                              : db::Database::openSqlite(otherDir_.filePath(QStringLiteral("other.db")));
        });
        return *other_;
    }
    // A 'B' row of landxrb.
    void hospital(const QString& name, const QString& khnr, int pos, int aktiv = -1)
    {
        row("landxrb", {"pos", "KHNAME", "KHNR", "hemora_duko", "dsn", "database", "host", "service", "protocol", "uid1", "pwd", "aktiv"},
            {pos, name, khnr, QStringLiteral("B"), QStringLiteral(" dsn1 "), QStringLiteral("blut"), QStringLiteral("h1"),
             QStringLiteral("s1"), QStringLiteral("onsoctcp"), QStringLiteral("leser"), QStringLiteral("geheim"), aktiv});
    }

    QStringList connects;

private:
    QTemporaryDir otherDir_;
    std::optional<ServerSchema> otherSchema_;
    std::optional<db::Database> other_;
    // The other hospital's rows are the test's own, written outside units as a site's set-up.
    std::optional<guard::SetUp> otherSetUp_;
};

}  // namespace hemora::test
