// Fixture of the delivery-file receipt: the units fixture with the products' supplier codes, a
// folder of delivery files as LS_DISK_PATH, the import window and the receipt window it opens.
#pragma once
#include "units/UnitsFixture.h"

#include "core/MenuService.h"
#include "data/Module8_checks.h"
#include "hospital/sap/frmSAPMATNR.h"
#include "support/DeliveryFileGenerator.h"
#include "units/frmLiDi.h"
#include "units/konseinbest.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace hemora::test {

struct DeliveryTest : UnitsTest {
    QTemporaryDir folder;
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        db().execute(QStringLiteral("UPDATE blutart SET BARTCODE = '42' WHERE blutart = 'EK'"));
        db().execute(QStringLiteral("UPDATE blutart SET BARTCODE = '5' WHERE blutart = 'TK'"));
        settings::setText(QStringLiteral("LS_DISK_PATH"), folder.path() + QLatin1Char('/'));
        QFile::remove(platform::ProgramFile(QStringLiteral("KONSERVENNUMMER.txt")));
    }
    void TearDown() override
    {
        konseinok::setUserForTest({});
        frmSAPMATNR::setUserForTest({});
        import_ = nullptr;
        for (const char* name : {"konseinbest", "frmLiDi"})
            if (QWidget* w = screens::instance(QString::fromLatin1(name))) delete w;
        UnitsTest::TearDown();
    }
    static DeliveredUnit unit(const char* knr, const char* code, const char* abo, const char* rh, const char* formula,
                              const char* kell = "-", QDate expiry = QDate(2026, 4, 20))
    {
        return {QString::fromLatin1(knr), QString::fromLatin1(code), QString::fromLatin1(abo), QString::fromLatin1(rh),
                QString::fromLatin1(formula), QString::fromLatin1(kell), expiry, {}, {}, {}, {}};
    }
    void file(const QString& name, const QByteArray& bytes) { writeTo(QDir(folder.path()).filePath(name), bytes); }
    // Three EK units of a fixed-position file.
    void threeUnits(const QString& name = QStringLiteral("LS1.txt"))
    {
        file(name, fixedPositionDeliveryFile(QStringLiteral("LS00001"), {unit("F000001", "42", "A", "+", "CcDDee"),
                                                                         unit("F000002", "42", "0", "-", "ccddee"),
                                                                         unit("F000003", "42", "B", "+", "CCDee", "+")}));
    }
    frmLiDi& openImport()
    {
        import_ = dynamic_cast<frmLiDi*>(screens::show(QStringLiteral("frmLiDi")));
        EXPECT_NE(import_, nullptr);
        return *import_;
    }
    void choose(const QString& name)
    {
        const auto found = import_->filFile1()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        import_->filFile1()->setCurrentItem(found.first());
    }
    // Chooses the file and presses "Daten übernehmen"; the receipt window it opened.
    konseinbest* importFile(const QString& name)
    {
        choose(name);
        import_->findChild<QPushButton*>(QStringLiteral("cmdCommand1"))->setEnabled(true);
        import_->findChild<QPushButton*>(QStringLiteral("cmdCommand1"))->click();
        return receipt();
    }
    static konseinbest* receipt() { return dynamic_cast<konseinbest*>(screens::instance(QStringLiteral("konseinbest"))); }
    template <class T = QWidget>
    static T* rw(const char* name)
    {
        T* found = receipt() ? receipt()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    static DataGrid& delivery() { return *receipt()->SSDBGrid1(); }
    static DataGrid& received() { return *receipt()->list()->grdGrid1(); }
    static QStringList deliveryUnits()
    {
        QStringList out;
        for (int r = 0; r < delivery().rowCount(); ++r) out << delivery().cell(r, QStringLiteral("Kons.Nr.:"));
        return out;
    }
    static QStringList receivedUnits()
    {
        QStringList out;
        for (int r = 0; r < received().rowCount(); ++r) out << received().cell(r, QStringLiteral("Kons.Nr.:"));
        return out;
    }
    static void mark(int row) { userClickRow(delivery(), row, Qt::ControlModifier); }
    static int markedRow(int i) { return delivery().rowOf(delivery().selectedBookmark(i)); }
    // "1) Markierte Konserve(n) &übernehmen", the condition ticked, the dialog left with "&Weiter".
    static void takeOver(bool tick = true)
    {
        konseinok::setUserForTest([tick](konseinok& d) {
            if (tick) d.Check1()->click();
            d.cmdWeiter()->click();
        });
        rw<QPushButton>("Command2")->click();
    }
    frmLiDi* import_ = nullptr;
};

}  // namespace hemora::test
