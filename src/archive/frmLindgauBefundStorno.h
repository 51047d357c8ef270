// frmLindgauBefundStorno: "Befunde im Korvadoc stornieren". Lists the findings the association's
// archive holds under a patient's latest case number (through the archive's cancel program and
// the request mailbox), opens one as a PDF and cancels one in the archive. Opened by the patient
// list over itself for the chosen patient.
#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
namespace hemora::db {
class Database;
}

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace hemora::db { class Database; }

namespace hemora {

class Proc;

class frmLindgauBefundStorno : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmLindgauBefundStorno");
    static inline const QString Caption = QStringLiteral("Befunde im Korvadoc stornieren");
    explicit frmLindgauBefundStorno(QWidget* parent = nullptr);

    // The opener's steps: the window over the opener's geometry, the tree and buttons placed by
    // the window's rule, the patient line and number set, both timers started, shown not modal.
    static frmLindgauBefundStorno* open(const QString& patientLine, const QString& pnr, const QRect& openerGeometry);

    void Form_Load();
    void Timer1_Timer();
    void Timer2_Timer();
    void pbShow_Click();
    void pbBefundStorno_Click();
    void Form_Unload();

    // The request id of the latest request ("" until the first).
    const QString& requestId() const { return requestId_; }
    // Adds a node under the node of parentKey; a key the tree holds already is refused (error 457).
    void addNode(const QString& parentKey, const QString& key, const QString& text);
    // The answer file's documents into the tree, each node a step of the caller's procedure: a
    // repeated key goes to the error dialog, and "go on" goes on with the next node.
    void listDocuments(const QByteArray& answerFile, Proc& p);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The opener's rule for the tree's size and the buttons' places.
    void placeControls();
    QString newRequest(const QString& pnr, const QString& az, hemora::db::Database& db) const;
    // Polls the request row until an answer, as the window's variant of the wait prescribes.
    QString waitForAnswer(const QString& az, const QString& noAnswerText);
    QString selectedKey() const;
    void clearTree();

    QLabel* lPatient_ = nullptr;
    QLabel* linfo_ = nullptr;
    QTreeWidget* tvBefunde_ = nullptr;
    QPushButton* pbShow_ = nullptr;
    QPushButton* pbBefundStorno_ = nullptr;
    QLabel* lPNR_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QTimer* Timer2_ = nullptr;
    QString requestId_;
    QStringList fetchedPdfs_;  // the documents this window fetched, deleted on closing
    QPoint placedAt_;
    bool placed_ = false;
    bool unloaded_ = false;
};

// Registers the window and fills the patient list's slot.
void registerBefundStornoWindow();

}  // namespace hemora
