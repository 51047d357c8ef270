// Fixture of the unit trace and the correction windows: the stock fixture's site with patients and
// admissions, helpers for stock, history and movement rows, and the window driven as a user does.
#pragma once
#include "StockFixture.h"
#include "controls/frmKonserven4Auswahl.h"
#include "core/Hooks.h"
#include "units/FrmEditKonsStatus.h"
#include "units/TransfusionTables.h"

#include <QGroupBox>
#include <QTest>

namespace hemora::test {

class TraceTest : public StockTest {
protected:
    // A correction deletes the due messages of the administration it undoes.
    void addTables(schema::Catalog& c) override
    {
        StockTest::addTables(c);
        schema::addTransfusionTables(c);
    }
    void SetUp() override
    {
        StockTest::SetUp();
        if (IsSkipped()) return;
        hooks::setShowUnitChoice(&frmKonserven4Auswahl::choose);
        // P1 from the stock fixture, with a birth date; P2 no longer active; P3 with a closed admission.
        db().execute(QStringLiteral("UPDATE patstamm SET gebdat = '1960.05.04' WHERE pnr = 'P1'"));
        patient("P2", "Alt", "Anna", "1950.01.02", 0);
        patient("P3", "Zu", "Otto", "1970.07.08", -1, 0);
        patient("P4", "Ohne", QVariant(), "1980.12.24");
        patient("P5", "Ohnedatum", "Eva", QVariant());
        admission("P1", "1", -1);
    }
    void TearDown() override
    {
        win_.reset();
        frmKonserven4Auswahl::setUserForTest({});
        hooks::setShowUnitChoice({});
        StockTest::TearDown();
    }

    void patient(const char* pnr, const char* name, const QVariant& vorname, const QVariant& gebdat, int aktiv = -1,
                 int admissionAktiv = -1)
    {
        row("patstamm", {"pnr", "Name", "Vorname", "gebdat", "aktiv"},
            {QString::fromLatin1(pnr), QString::fromLatin1(name), vorname, gebdat, aktiv});
        admission(pnr, "1", admissionAktiv);
    }
    void admission(const char* pnr, const char* aufnahme, int aktiv)
    {
        row("patdat", {"pnr", "aufnahme", "aktiv"}, {QString::fromLatin1(pnr), QString::fromLatin1(aufnahme), aktiv});
    }
    // A unit row of the history: the stock row written, then moved.
    void historyUnit(const QString& knr, const QString& bart, const QVariant& stat, const QString& pnr, const QString& aufnahme = QStringLiteral("1"))
    {
        // The unit's rows standing so far go first, so the stock never holds two current rows of it.
        for (int i = 0; i < 2; ++i) {
            if (i == 1) unit(knr, bart, stat, QStringLiteral("A +"), QStringLiteral("2026.04.20"), pnr, aufnahme);
            db().execute(QStringLiteral("INSERT INTO ban1old SELECT * FROM blutban1 WHERE knr = ? AND bart = ?"), {knr, bart});
            db().execute(QStringLiteral("DELETE FROM blutban1 WHERE knr = ? AND bart = ?"), {knr, bart});
        }
    }
    void move(const QString& id, const QString& knr, const QString& bart, const QString& pnr, const QString& wannein, int aktiv = -1,
              const QVariant& vonwo = QVariant(), const QString& aufnahme = QStringLiteral("1"))
    {
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "was", "Werein", "Wannein", "aktiv", "vonwo"},
            {id, pnr, aufnahme, knr, bart, QStringLiteral("AUSGABE"), 7, wannein, aktiv, vonwo});
    }

    FrmEditKonsStatus& openStatus()
    {
        win_.reset(new FrmEditKonsStatus);
        win_->show();
        return *win_;
    }
    template <class T = QWidget>
    T* sw(const char* name) const
    {
        T* found = win_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    QString label(const char* name) const { return sw<QLabel>(name)->text(); }
    void chooseProduct(const QString& code)
    {
        auto* box = sw<QComboBox>("Combo1");
        const int at = box->findText(code);
        ASSERT_GE(at, 0) << code.toStdString();
        box->setCurrentIndex(at);
        emit box->activated(at);
    }
    void trace(const QString& knr, const QString& bart = QStringLiteral("EK"))
    {
        chooseProduct(bart);
        sw<QLineEdit>("Text1")->setText(knr);
        sw<QPushButton>("Command2")->click();
    }
    bool changeOffered() const
    {
        return !sw("cmbNewState")->isHidden() && sw("cmbNewState")->isEnabled() && !sw("pbEdit")->isHidden() &&
               sw("pbEdit")->isEnabled() && !sw("lNewState_0")->isHidden();
    }
    QStringList offered() const
    {
        QStringList out;
        auto* box = sw<QComboBox>("cmbNewState");
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    // Chooses "AUS", types the date key by key and presses "Änd&ern".
    void change(const QString& date)
    {
        auto* box = sw<QComboBox>("cmbNewState");
        box->setCurrentIndex(box->findText(QStringLiteral("AUS")));
        sw<QLineEdit>("txtAusDat")->clear();
        QTest::keyClicks(sw<QLineEdit>("txtAusDat"), date);
        // What leaving the number field showed is no part of the change.
        platform::script::clearShown();
        sw<QPushButton>("pbEdit")->click();
    }
    QList<platform::ShownDialog> dialogs() const { return platform::script::shown(); }
    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& d : platform::script::shown()) out << d.prompt + QStringLiteral(" | ") + d.title;
        return out;
    }

    std::unique_ptr<FrmEditKonsStatus> win_;
};

}  // namespace hemora::test
