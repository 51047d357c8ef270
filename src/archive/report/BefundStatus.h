// The status box and the preview window of the archive findings report, and the routing of its
// progress texts between them.
#pragma once
#include "reports/ReportEngine.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace hemora::reports {
class ReportViewer;
}

namespace HMLOCREP_1 {
// With a non-zero preview flag the text goes to the preview's status line, else to the status box
// (loaded unshown when it is not there yet).
void ShowBefundStatus(const QString& text, short vorschau);
// The line that text went to, painted now and alone (no event taken): a run's progress changes
// nothing else a person sees.
void PaintBefundStatus(short vorschau);
}  // namespace HMLOCREP_1

// "Befund-Status": one line of progress; it unloads itself when the line becomes exactly "ENDE".
class frmBefInfo : public QWidget {
    Q_OBJECT
public:
    // The loaded box (created unshown when needed), or nullptr when none is loaded.
    static frmBefInfo& load();
    static frmBefInfo* loaded();
    QLabel* lInfo() const { return lInfo_; }
    void setInfo(const QString& text);

    ~frmBefInfo() override;

private:
    frmBefInfo();
    QLabel* lInfo_ = nullptr;
};

// "Befundvorschau": the report of a finding before it goes to the archive; the user accepts it
// ("Befund OK" -> SENDESTATUS "VORSCHAU") or cancels it (any other close -> "VORSCHAUCANCEL").
class frmBefundVorschau : public QWidget {
    Q_OBJECT
public:
    static frmBefundVorschau& instance();
    static frmBefundVorschau* loaded();
    // The opener: sets the patient labels, starts the one-shot build and shows the window.
    static frmBefundVorschau& open(const QString& patient, const QString& pnr, const QString& aufnahme, const QString& az);
    // Registers the window with the report output (the preview of report_out_Lindgau).
    static void registerWithReports();

    QLabel* label(const char* name) const;
    QPushButton* button(const char* name) const;
    QTimer* timLoadBefund() const { return timLoadBefund_; }
    hemora::reports::ReportViewer* CRVW1() const { return CRVW1_; }
    const hemora::reports::ReportPtr& CRBefvorschauReport() const { return report_; }
    void setCRBefvorschauReport(hemora::reports::ReportPtr report) { report_ = std::move(report); }

    void timLoadBefund_Timer();
    void pbBefundOK_Click();
    void pbCancel_Click();
    void pbKorvadoc_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    ~frmBefundVorschau() override;

private:
    frmBefundVorschau();
    void setSendeStatus(const QString& status);
    void showReport(const QString& fileName, const hemora::reports::ReportPtr& report);

    QTimer* timLoadBefund_ = nullptr;
    hemora::reports::ReportViewer* CRVW1_ = nullptr;
    hemora::reports::ReportPtr report_;
    short closed_ = 0;
};
