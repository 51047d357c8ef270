// The one report preview window of the program: shows the rendered pages of the report given as
// ReportSource, with print and PDF export. It keeps the report it shows after the output procedure
// released the caller's variables, and lets it go when it is closed or shows another report.
#pragma once
#include "reports/ReportEngine.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace hemora::reports {

// The viewer control (object name "Report1").
class ReportViewer : public QWidget {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget* parent = nullptr);
    void setReportSource(ReportPtr report) { source_ = std::move(report); }
    const ReportPtr& reportSource() const { return source_; }
    // Renders the report's pages into the view.
    void ViewReport();
    int pagesShown() const { return pagesShown_; }
    // The viewer's own buttons: print on the report's printer, export to a PDF file.
    void printReport();
    void exportPdf(const QString& path);
    void clear();

private:
    ReportPtr source_;
    QScrollArea* scroll_ = nullptr;
    QWidget* pagesHost_ = nullptr;
    QVBoxLayout* pagesLayout_ = nullptr;
    int pagesShown_ = 0;
};

class FrmReport : public QWidget {
    Q_OBJECT
public:
    static FrmReport& instance();
    static bool exists();
    ReportViewer* Report1() const { return viewer_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FrmReport();
    ReportViewer* viewer_ = nullptr;
};

}  // namespace hemora::reports
