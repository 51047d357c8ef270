#include "controls/frmAnmerkung.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace hemora {

QString frmAnmerkung::lessInformationInfo()
{
    return QStringLiteral("Sie senden ins Korvadoc eine Blutgruppe die weniger Information enthält als bisher !\r\n"
                          "Bitte geben Sie eine Begründung ein");
}

frmAnmerkung::frmAnmerkung(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAnmerkung"));
    setWindowTitle(QStringLiteral("Anmerkung"));
    // No control box: no close, minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // 8115 x 3405 twips at 15 twips a pixel.
    resize(541, 227);

    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    oOeffentlich_ = new QRadioButton(QStringLiteral("öffentliche Anmerkung"), frame1);
    oOeffentlich_->setObjectName(QStringLiteral("oOeffentlich"));
    oIntAnm_ = new QRadioButton(QStringLiteral("interne Anmerkung"), frame1);
    oIntAnm_->setObjectName(QStringLiteral("oIntAnm"));
    oOeffentlich_->setChecked(true);
    auto* fl = new QHBoxLayout(frame1);
    fl->addWidget(oOeffentlich_);
    fl->addWidget(oIntAnm_);

    lInfo_ = new QLabel(this);
    lInfo_->setObjectName(QStringLiteral("lInfo"));
    lInfo_->setWordWrap(true);
    lInfo_->setMinimumHeight(41);
    auto* label1 = new QLabel(QStringLiteral("Anmerkung:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pbSave_ = new QPushButton(QStringLiteral("Speichern"), this);
    pbSave_->setObjectName(QStringLiteral("pbSave"));
    pbSave_->setAutoDefault(false);
    lPNR_ = new QLabel(QStringLiteral("0"), this);
    lPNR_->setObjectName(QStringLiteral("lPNR"));
    lPNR_->hide();
    lAUFNAHME_ = new QLabel(QStringLiteral("0"), this);
    lAUFNAHME_->setObjectName(QStringLiteral("lAUFNAHME"));
    lAUFNAHME_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame1);
    layout->addWidget(lInfo_);
    layout->addWidget(label1);
    layout->addWidget(text1_, 1);
    layout->addWidget(pbSave_, 0, Qt::AlignRight);

    // The field takes at most ANM1_MAX_LEN characters.
    connect(text1_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = text1_->toPlainText();
        if (t.size() <= maxLength_) return;
        text1_->setPlainText(t.left(maxLength_));
        text1_->moveCursor(QTextCursor::End);
    });
    connect(pbSave_, &QPushButton::clicked, this, [this] { pbSave_Click(); });
    Form_Load();
}

void frmAnmerkung::Form_Load()
{
    Proc p("[frmAnmerkung] Private Sub Form_Load()");
    p(1, [&] {
        if (const QScreen* s = screen()) {
            const QRect r = s->geometry();
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
        }
    });
    p(2, [&] { lInfo_->clear(); });
    p(3, [&] { maxLength_ = settings::integer(QStringLiteral("ANM1_MAX_LEN")); });
}

void frmAnmerkung::setPatient(const QString& pnr, const QString& aufnahme)
{
    lPNR_->setText(pnr);
    lAUFNAHME_->setText(aufnahme);
}

void frmAnmerkung::setInfo(const QString& info) { lInfo_->setText(info); }

void frmAnmerkung::pbSave_Click()
{
    Proc p("[frmAnmerkung] Private Sub pbSave_Click()");
    const QString remark = hemora::vb::rtrim(text1_->toPlainText());
    if (remark.size() < 5) {
        platform::MsgBox(QStringLiteral("Min. 5 Zeichen sind bei Anmerkung einzugeben"), platform::vbInformation, windowTitle());
        return;
    }
    db::Database db;
    bool stored = false;
    p(1, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(2, [&] {
        const QString table = oOeffentlich_->isChecked() ? QStringLiteral("Dat_An") : QStringLiteral("INTANM");
        // The writer reports its own errors; only a write that completed counts as stored.
        stored = Proc::outcomeOf([&] {
                     Module5::write_to_anmerkung(lPNR_->text(), lAUFNAHME_->text(), remark, table, db);
                 }) == Proc::Completed;
    });
    if (db.isSet() && db.isOpen()) db.close();
    if (!stored) {
        // The reason is mandatory: the dialog stays open with the text as typed.
        platform::MsgBox(QStringLiteral("Die Anmerkung wurde nicht gespeichert. Bitte versuchen Sie es noch einmal."),
                         platform::vbExclamation, windowTitle());
        return;
    }
    saved_ = true;
    accept();
}

void frmAnmerkung::reject() {}

void frmAnmerkung::closeEvent(QCloseEvent* event)
{
    if (saved_) QDialog::closeEvent(event);
    else event->ignore();
}

}  // namespace hemora
