// A delivered unit's road: the supplier's file imported, the units taken over against it and
// saved into the stock, where an open request of their group finds them free.
#include "units/DeliveryFixture.h"

#include "units/frmKonsZuweis.h"

namespace hemora::test {
namespace {

struct DeliveryJourney : DeliveryTest {
    // The free stock units an EK request of this blood group is offered.
    QStringList offered(const QString& bgr)
    {
        KonsZuweisSearch s;
        s.pnr = QStringLiteral("11111111");
        s.bart = QStringLiteral("EK");
        s.products = {QStringLiteral("EK")};
        s.konsBgr = bgr;
        const KonsZuweisQuery q = buildStockQuery(s);
        QStringList out;
        for (db::Recordset rs = db().query(q.sql, q.params); !rs.isEOF(); rs.MoveNext()) out << rs.text(QStringLiteral("KNR"));
        return out;
    }
    QStringList stock()
    {
        return dbColumn(QStringLiteral("SELECT KNR || '|' || bart || '|' || BGR || '|' || abldat || '|' || ABLDATUM || '|' || "
                                       "COALESCE(LIEFERSCHEIN_NR, '') || '|' || COALESCE(Pnr, '') || '|' || COALESCE(stat, '') || '|' || "
                                       "COALESCE(instnr, '') FROM blutban1 ORDER BY KNR"));
    }
};

TEST_P(DeliveryJourney, AFixedPositionFileWithAnAutologousUnit)
{
    // Stored "yyyy.mm.dd", written "dd.mm.yyyy" by the file.
    row("patstamm", {"pnr", "name", "vorname", "gebdat", "aktiv"}, {"22222222", "Eigen", "Erna", "1960.02.01", -1});
    row("Patkr_a", {"pnr", "Aufnahme", "bart", "K_rest", "bgrMuster", "aktiv"}, {"11111111", "1", "EK", 1, "A +", -1});
    DeliveredUnit eb = unit("F000002", "42", "0", "+", "CcDDee", "-");
    eb.surname = QStringLiteral("Eigen");
    eb.firstName = QStringLiteral("Erna");
    eb.birthDate = QStringLiteral("01.02.1960");
    file(QStringLiteral("LS1.txt"), fixedPositionDeliveryFile(QStringLiteral("LS00001"), {unit("F000001", "42", "A", "+", "CcDDee", "-"), eb}));
    openImport();
    importFile(QStringLiteral("LS1.txt"));
    ASSERT_EQ(deliveryUnits(), (QStringList{"F000001", "F000002"}));
    EXPECT_EQ(delivery().cell(1, QStringLiteral("PNR")), "22222222");
    EXPECT_EQ(offered(QStringLiteral("A +")), QStringList());
    rw<QPushButton>("Command4")->click();
    takeOver();
    EXPECT_EQ(received().cell(0, QStringLiteral("BartTyp")), "");
    EXPECT_EQ(received().cell(0, QStringLiteral("Suchlänge")), "10");
    EXPECT_EQ(received().cell(1, QStringLiteral("PNR")), "22222222");
    platform::script::clearShown();
    rw<QPushButton>("Command1")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(receipt(), nullptr);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '/' || aktiv FROM konsein ORDER BY posnr")), (QStringList{"F000001/0", "F000002/0"}));
    // EK is no autologous product: the unit named for her is stored free as its label says, and
    // bound to nobody the gate did not grant.
    EXPECT_TRUE(platform::script::shownPrompts().contains(
        QStringLiteral("Die Konserve F000002 EK ist kein Eigenblut und wurde dem Spender nicht zugeordnet.")))
        << platform::script::shownPrompts().join('|').toStdString();
    EXPECT_EQ(stock(), (QStringList{"F000001|EK|A +CcD.ee-|2026.04.20|20.04.2026|LS00001|||", "F000002|EK|0 +CcD.ee-|2026.04.20|20.04.2026|LS00001|||"}));
    EXPECT_EQ(offered(QStringLiteral("A +")), QStringList{"F000001"});
}

// Two active patients of the unit's name and birth date: the unit is bound to neither, refused
// with both numbers, and nothing is reserved.
TEST_P(DeliveryJourney, AnAutologousUnitOfTwoNamesakesIsBoundToNeither)
{
    row("patstamm", {"pnr", "name", "vorname", "gebdat", "aktiv"}, {"22222222", "Eigen", "Erna", "1960.02.01", -1});
    row("patstamm", {"pnr", "name", "vorname", "gebdat", "aktiv"}, {"22222223", "Eigen", "Erna", "1960.02.01", -1});
    DeliveredUnit eb = unit("F000002", "42", "0", "+", "CcDDee", "-");
    eb.surname = QStringLiteral("Eigen");
    eb.firstName = QStringLiteral("Erna");
    eb.birthDate = QStringLiteral("01.02.1960");
    file(QStringLiteral("LS1.txt"), fixedPositionDeliveryFile(QStringLiteral("LS00001"), {unit("F000001", "42", "A", "+", "CcDDee", "-"), eb}));
    openImport();
    platform::script::clearShown();
    importFile(QStringLiteral("LS1.txt"));
    EXPECT_EQ(deliveryUnits(), QStringList{"F000001"});
    EXPECT_TRUE(platform::script::shownPrompts().join('\n').contains("mehrfach vorhanden (Patientennummern 22222222, 22222223)"))
        << platform::script::shownPrompts().join('\n').toStdString();
}

TEST_P(DeliveryJourney, AnIsbtFileWithATypedDeliveryNoteNumber)
{
    settings::setText(QStringLiteral("LS_LIEFERANT"), QString::fromLatin1(Module8::kIsbtSupplier));
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    settings::setText(QStringLiteral("SAPMAT_LD_INSTNR"), QStringLiteral("200"));
    db().execute(QStringLiteral("UPDATE blutart SET BARTCODE = 'E0001' WHERE blutart = 'EK'"));
    file(QStringLiteral("LS2.ORK"), isbtDeliveryFile(QStringLiteral("ISBT-7"), {unit("A999926000001", "E0001", "A", "+", "CcDee", "-"),
                                                                              unit("A99992600000200", "E0001", "A", "", "", "")}));
    openImport();
    importFile(QStringLiteral("LS2.ORK"));
    ASSERT_EQ(deliveryUnits(), (QStringList{"A999926000001", "A999926000002"}));
    rw<QLineEdit>("txtLSNR")->setText(QStringLiteral("LS-BOTE-1"));
    rw<QPushButton>("Command4")->click();
    takeOver();
    rw<QPushButton>("Command1")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(receipt(), nullptr);
    // The delivered formula "CcDee" is stored in the stock's pairs, with its Kell sign behind it.
    EXPECT_EQ(stock(), (QStringList{"A999926000001|EK|A +CcD.ee-|2026.04.20|20.04.2026|LS-BOTE-1|||200",
                                    "A999926000002|EK|A +|2026.04.20|20.04.2026|LS-BOTE-1|||200"}));
    EXPECT_EQ(offered(QStringLiteral("A +")), (QStringList{"A999926000001", "A999926000002"}));
}

HEMORA_DB_TEST_SUITE(DeliveryJourney);

}  // namespace
}  // namespace hemora::test
