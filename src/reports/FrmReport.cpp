#include "reports/FrmReport.h"

#include "core/Proc.h"
#include "reports/Printers.h"
#include "platform/FileDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hemora::reports {

namespace {
constexpr double kScreenDpi = 96.0;
QPointer<FrmReport>& theWindow()
{
    static QPointer<FrmReport> w;
    return w;
}
}  // namespace

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Report1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("&Drucken"), this);
    print->setObjectName(QStringLiteral("cmdPrint"));
    auto* pdf = new QPushButton(QStringLiteral("&PDF exportieren"), this);
    pdf->setObjectName(QStringLiteral("cmdExport"));
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addStretch();
    layout->addLayout(bar);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    pagesHost_ = new QWidget;
    pagesLayout_ = new QVBoxLayout(pagesHost_);
    scroll_->setWidget(pagesHost_);
    layout->addWidget(scroll_);
    connect(print, &QPushButton::clicked, this, [this] { guarded("FrmReport", "cmdPrint_Click", [this] { printReport(); }); });
    connect(pdf, &QPushButton::clicked, this, [this] {
        guarded("FrmReport", "cmdExport_Click", [this] {
            if (!source_) return;
            if (const auto path = platform::GetSaveFileName(QStringLiteral("PDF exportieren"), QStringLiteral("PDF (*.pdf)"))) exportPdf(*path);
        });
    });
}

void ReportViewer::clear()
{
    while (QLayoutItem* item = pagesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    pagesShown_ = 0;
}

void ReportViewer::ViewReport()
{
    clear();
    if (!source_) return;
    const Rendered& r = source_->render();
    const QSize size(qRound(r.pageSize.width() / 25.4 * kScreenDpi), qRound(r.pageSize.height() / 25.4 * kScreenDpi));
    for (int i = 0; i < static_cast<int>(r.pages.size()); ++i) {
        QImage image(size, QImage::Format_RGB32);
        const int dpm = qRound(kScreenDpi / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPage(painter, r, i, kScreenDpi);
        painter.end();
        auto* label = new QLabel(pagesHost_);
        label->setObjectName(QStringLiteral("page_%1").arg(i + 1));
        label->setPixmap(QPixmap::fromImage(image));
        label->setFrameShape(QFrame::Box);
        pagesLayout_->addWidget(label, 0, Qt::AlignHCenter);
    }
    pagesShown_ = static_cast<int>(r.pages.size());
}

// What the viewer shows came under its own release; the person's paper or file of it is a procedure
// of its own, whose failure holds that output back.
void ReportViewer::printReport()
{
    if (!source_) return;
    Proc p("[FrmReport] Sub cmdPrint_Click()");
    p.release(1, [&](const Released& r) {
        printerSystem().print(r, *source_, source_->printerName(), source_->paperSource(), source_->design().copies);
    });
}

void ReportViewer::exportPdf(const QString& path)
{
    if (!source_) return;
    Proc p("[FrmReport] Sub cmdExport_Click()");
    p.release(1, [&](const Released& r) { source_->Export(r, FormatPdf, path); });
}

FrmReport::FrmReport() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("FrmReport"));
    setWindowTitle(QStringLiteral("Report"));
    // 210, 2265 twips; 15165 x 9675 twips.
    setGeometry(14, 151, 1011, 645);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 2);
    viewer_ = new ReportViewer(this);
    layout->addWidget(viewer_);
}

FrmReport& FrmReport::instance()
{
    if (!theWindow()) theWindow() = new FrmReport;
    return *theWindow();
}

bool FrmReport::exists() { return !theWindow().isNull(); }

void FrmReport::closeEvent(QCloseEvent* event)
{
    // Closing lets the report go; the window object stays for the next preview.
    viewer_->clear();
    viewer_->setReportSource(nullptr);
    event->accept();
}

}  // namespace hemora::reports
