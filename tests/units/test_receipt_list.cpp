// The receipt list: its columns by the settings, its cells kept as given, deleting marked units
// and printing the list.
#include "units/UnitsFixture.h"

#include <QTableView>

namespace hemora::test {
namespace {

struct ReceiptList : UnitsTest {
    void add(frmKonsEinList& list, const QString& knr, const QString& remark = QString())
    {
        const unitlabel::Made unit =
            unitlabel::fromLine(knr, QStringLiteral("EK"), QString(), QStringLiteral("A +         "), QStringLiteral("20.04.2026"));
        ASSERT_TRUE(unit) << unit.refusal.toStdString();
        Module10::konserve_to_grid(list, *unit.reading, QString(), QStringLiteral("-"), QStringLiteral("100"), QString(), 10,
                                   QStringLiteral("BC1"), remark, QStringLiteral("M-1"));
    }
};

TEST_P(ReceiptList, ColumnsFollowTheSettings)
{
    struct Case {
        int bartcode, anm, sap;
        QStringList extra;
    };
    const Case cases[] = {
        {0, 0, 0, {}},
        {0, 1, 2, {"KONSANM", "SAPMATNR"}},
        {0, 0, 1, {}},
        {1, 1, 2, {"BARTCODE", "KONSANM", "SAPMATNR"}},
        {0, 0, 2, {"SAPMATNR"}},
    };
    const QStringList fixed = {"Ablaufdatum", "Kons.Nr.:", "Blutgruppe", "Blutart", "Standort", "PNR", "Hersteller", "BartTyp", "Suchlänge"};
    for (const Case& c : cases) {
        settings::setInteger(QStringLiteral("BARTCODE4LIEFERUNG"), static_cast<short>(c.bartcode));
        settings::setInteger(QStringLiteral("KONSANM4KONSEIN"), static_cast<short>(c.anm));
        settings::setInteger(QStringLiteral("SAPMAT_GET_SAPMATNR"), static_cast<short>(c.sap));
        frmKonsEinList list;
        Module10::Kons_Eingang_Liste(list);
        add(list, QStringLiteral("K1"), QStringLiteral("Bem"));
        QStringList captions;
        for (int i = 0; i < list.grdGrid1()->columnCount(); ++i) captions << list.grdGrid1()->columnAt(i).caption;
        EXPECT_EQ(captions, fixed + c.extra);
        // Only the search length is internal: its cell is read, never shown.
        for (int i = 0; i < captions.size(); ++i)
            EXPECT_EQ(list.grdGrid1()->tableView()->isColumnHidden(i), captions.at(i) == QStringLiteral("Suchlänge")) << captions.at(i).toStdString();
        EXPECT_EQ(list.rows()[0].cell(QStringLiteral("Suchlänge")), "10");
        EXPECT_EQ(list.grdGrid1()->row(0).cells.size(), captions.size());
        const auto rows = list.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].cell(QStringLiteral("Pnr")), "-");
        if (c.sap == 2) {
            EXPECT_EQ(rows[0].cell(QStringLiteral("SAPMATNR")), "M-1");
        }
    }
}

TEST_P(ReceiptList, DeletingAsksAboutTheFirstMarkedUnitAndRemovesAllMarked)
{
    frmKonsEinList list;
    Module10::Kons_Eingang_Liste(list);
    for (const char* k : {"K1", "K2", "K3"}) add(list, QString::fromLatin1(k));
    list.show();
    DataGrid& g = *list.grdGrid1();

    list.cmdCommand3_Click();  // nothing marked: no question
    EXPECT_TRUE(prompts().isEmpty());

    userClickRow(g, 2);
    userClickRow(g, 0, Qt::ControlModifier);
    platform::script::answer(platform::vbNo);
    list.findChild<QPushButton*>("cmdCommand3")->click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    const platform::ShownDialog& q = platform::script::shown().at(0);
    EXPECT_EQ(q.prompt, "Wollen Sie die Konserve \nBlutart: EK\nBlutgruppe: A +\nKonservennummer: K3\nAblaufdatum: 20.04.2026 wirklich löschen?");
    EXPECT_EQ(q.title, "Konserveneingang Löschen");
    EXPECT_EQ(q.buttons, platform::vbYesNo | platform::vbDefaultButton2 | platform::vbExclamation);
    EXPECT_EQ(g.rowCount(), 3);

    platform::script::answer(platform::vbYes);
    list.findChild<QPushButton*>("cmdCommand3")->click();
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.cell(0, QStringLiteral("Kons.Nr.:")), "K2");

    list.findChild<QPushButton*>("Command1")->click();
    EXPECT_TRUE(list.isHidden());
    EXPECT_EQ(g.rowCount(), 1);
}

TEST_P(ReceiptList, HeadingClickPrintsWithPageHeaderAndFooter)
{
    frmKonsEinList list;
    Module10::Kons_Eingang_Liste(list);
    add(list, QStringLiteral("K1"));
    list.show();
    platform::script::answer(platform::vbNo);
    userClickHeader(*list.grdGrid1(), 1);
    EXPECT_EQ(prompts(), QStringList{"Möchten Sie einen Ausdruck der angezeigten Liste?"});
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbYesNo);
    EXPECT_TRUE(printers_->jobs().isEmpty());

    platform::script::answer(platform::vbYes);
    userClickHeader(*list.grdGrid1(), 1);
    ASSERT_EQ(printers_->jobs().size(), 1);
    const QString page = printedText(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Aufgenommene Konserven                      Seite: 1"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Druckdatum/Zeit            31.03.2026 / 10:15"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("K1"))) << page.toStdString();
}

HEMORA_DB_TEST_SUITE(ReceiptList);

}  // namespace
}  // namespace hemora::test
