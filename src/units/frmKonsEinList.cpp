#include "units/frmKonsEinList.h"

#include "controls/DataGrid.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using hemora::DataGrid;
using hemora::Proc;
namespace settings = hemora::settings;

frmKonsEinList::frmKonsEinList(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmKonsEinList"));
    setWindowTitle(QStringLiteral("Aufgenommene Konserven"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x00));
    setPalette(pal);

    grid_ = new DataGrid(QStringLiteral("grdGrid1"), this);
    grid_->setCaption(QStringLiteral("Liste der aufgenommenen Konserven"));
    grid_->setMultiSelect(true);
    ok_ = new QPushButton(QStringLiteral("Liste OK"), this);
    ok_->setObjectName(QStringLiteral("Command1"));
    ok_->setStyleSheet(QStringLiteral("background-color: #00C000;"));
    delete_ = new QPushButton(QStringLiteral("Markierte Konserve &Löschen"), this);
    delete_->setObjectName(QStringLiteral("cmdCommand3"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(delete_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    setFixedSize(900, 480);

    connect(ok_, &QPushButton::clicked, this, [this] { hemora::guarded("frmKonsEinList", "Command1_Click", [this] { Command1_Click(); }); });
    connect(delete_, &QPushButton::clicked, this,
            [this] { hemora::guarded("frmKonsEinList", "cmdCommand3_Click", [this] { cmdCommand3_Click(); }); });
    connect(grid_, &DataGrid::headClicked, this,
            [this](int c) { hemora::guarded("frmKonsEinList", "grdGrid1_HeadClick", [this, c] { grdGrid1_HeadClick(c); }); });
    connect(grid_, &DataGrid::printInitialize, this, [](QString& header, QString& footer) {
        header = QStringLiteral("Aufgenommene Konserven                      Seite: ") + DataGrid::PageNumber;
        footer = QStringLiteral("Druckdatum/Zeit            ") + DataGrid::PrintDate + QStringLiteral(" / ") + DataGrid::PrintTime;
    });
    hide();
}

namespace {
QString unitKey(const QString& knr, const QString& bart) { return hemora::vb::trim(knr) + QLatin1Char('\t') + hemora::vb::trim(bart); }
}  // namespace

std::vector<Write_spec_for_hemora::KonsEinRow> frmKonsEinList::rows() const
{
    std::vector<Write_spec_for_hemora::KonsEinRow> out;
    out.reserve(static_cast<size_t>(grid_->rowCount()));
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const hemora::GridRow row = grid_->row(r);
        Write_spec_for_hemora::KonsEinRow listed{row.captions, row.cells};
        const auto it = readings_.constFind(unitKey(grid_->cell(r, QStringLiteral("Kons.Nr.:")), grid_->cell(r, QStringLiteral("Blutart"))));
        if (it != readings_.constEnd()) listed.reading = *it;
        out.push_back(std::move(listed));
    }
    return out;
}

void frmKonsEinList::keepReading(const unitlabel::Reading& reading) { readings_.insert(unitKey(reading.knr.text, reading.bart.text), reading); }

void frmKonsEinList::showInFront()
{
    hemora::screens::placeBelowMenu(this);
    show();
    raise();
    activateWindow();
}

void frmKonsEinList::Command1_Click() { hide(); }

void frmKonsEinList::cmdCommand3_Click()
{
    Proc p("[frmKonsEinList] Private Sub cmdCommand3_Click()");
    p(1, [&] {
        if (grid_->selectedCount() == 0) return;
        const hemora::Bookmark first = grid_->selectedBookmark(0);
        const auto cell = [&](const char* c) { return hemora::vb::trim(grid_->cell(first, QString::fromUtf8(c))); };
        const QString question = QStringLiteral("Wollen Sie die Konserve \nBlutart: ") + cell("Blutart") +
                                 QStringLiteral("\nBlutgruppe: ") + cell("Blutgruppe") + QStringLiteral("\nKonservennummer: ") +
                                 cell("Kons.Nr.:") + QStringLiteral("\nAblaufdatum: ") + cell("Ablaufdatum") +
                                 QStringLiteral(" wirklich löschen?");
        if (platform::MsgBox(question, platform::vbYesNo | platform::vbDefaultButton2 | platform::vbExclamation,
                             QStringLiteral("Konserveneingang Löschen")) != platform::vbYes)
            return;
        const QList<hemora::Bookmark> marked = grid_->selectedBookmarks();
        for (const hemora::Bookmark b : marked) {
            const int r = grid_->rowOf(b);
            if (r >= 0) grid_->removeRow(r);
        }
        grid_->clearSelection();
    });
}

void frmKonsEinList::grdGrid1_HeadClick(int colIndex)
{
    Proc p("[frmKonsEinList] Private Sub grdGrid1_HeadClick(ColIndex As Integer)", {{"ColIndex", colIndex}});
    p(1, [&] {
        if (platform::MsgBox(QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"), platform::vbYesNo) != platform::vbYes)
            return;
        grid_->printRows(false);
    });
}

namespace Module10 {

namespace {
bool on(const char* key, int value) { return settings::integer(QString::fromLatin1(key)) == value; }
}  // namespace

void Kons_Eingang_Liste(frmKonsEinList& list)
{
    Proc p("[Module10] Sub Kons_Eingang_Liste()");
    p(1, [&] {
        list.hide();
        DataGrid& g = *list.grdGrid1();
        g.removeAll();
        g.removeAllColumns();
        QStringList captions = {QStringLiteral("Ablaufdatum"), QStringLiteral("Kons.Nr.:"), QStringLiteral("Blutgruppe"),
                                QStringLiteral("Blutart"),     QStringLiteral("Standort"),  QStringLiteral("PNR"),
                                QStringLiteral("Hersteller"),  QStringLiteral("BartTyp"),   QStringLiteral("Suchlänge")};
        if (on("BARTCODE4LIEFERUNG", 1)) captions << QStringLiteral("BARTCODE");
        if (on("KONSANM4KONSEIN", 1)) captions << QStringLiteral("KONSANM");
        if (on("SAPMAT_GET_SAPMATNR", 2)) captions << QStringLiteral("SAPMATNR");
        for (int i = 0; i < captions.size(); ++i) {
            hemora::GridColumn c;
            c.caption = captions.at(i);
            // The search length is for the stock writer; nobody checks a delivery by it.
            c.visible = captions.at(i) != QStringLiteral("Suchlänge");
            g.insertColumn(i, c);
        }
    });
}

void konserve_to_grid(frmKonsEinList& list, const unitlabel::Reading& reading, const QString& standort, const QString& pnr,
                      const QString& hersteller, const QString& barttyp, short suchlaenge, const QString& bartcode, const QString& konsanm,
                      const QString& sapmatnr)
{
    // The list shows the unit as its reading has it, and the receipt stores that reading.
    const QString abldat = reading.expiry.text, knr = reading.knr.text, bgr = reading.group(), bart = reading.bart.text;
    Proc p("[Module10] Sub konserve_to_grid(abldat As String, knr As String, bgr As String, bart As String, "
           "standort As String, pnr As String, hersteller As String, barttyp As String, suchlaenge As Integer, "
           "bartcode As String, konsanm As String, sapmatnr As String)",
           {{"abldat", abldat}, {"knr", knr}, {"bgr", bgr}, {"bart", bart}, {"standort", standort}, {"pnr", pnr},
            {"hersteller", hersteller}, {"barttyp", barttyp}, {"suchlaenge", int(suchlaenge)}, {"bartcode", bartcode},
            {"konsanm", konsanm}, {"sapmatnr", sapmatnr}});
    p(1, [&] {
        // Cells as given: a TAB or a line break in a remark stays inside its cell.
        QStringList cells = {abldat, knr, bgr, bart, standort, pnr, hersteller, barttyp, QString::number(suchlaenge)};
        if (on("BARTCODE4LIEFERUNG", 1)) cells << bartcode;
        if (on("KONSANM4KONSEIN", 1)) cells << konsanm;
        if (on("SAPMAT_GET_SAPMATNR", 2)) cells << sapmatnr;
        list.grdGrid1()->addRow(cells);
        list.keepReading(reading);
    });
}

}  // namespace Module10
