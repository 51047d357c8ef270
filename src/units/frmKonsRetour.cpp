#include "units/frmKonsRetour.h"

#include "data/UnitGate.h"

#include "controls/FocusLeave.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/mod_sendkeys.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;

namespace {

QLabel* retLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* retButton(const QString& name, const QString& caption, QWidget* parent, const char* colour = nullptr)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (colour) b->setStyleSheet(QStringLiteral("background-color: %1;").arg(QString::fromLatin1(colour)));
    return b;
}

}  // namespace

// ---- FrmVerni

FrmVerni::FrmVerni(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    Proc p("[FrmVerni] Private Sub Form_Load()");
    setObjectName(QStringLiteral("FrmVerni"));
    setWindowTitle(QStringLiteral("Konserve Vernichten"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("FrmVerni, QWidget#FrmVerni { background-color: #FF0000; } QLabel { font-size: 12pt; font-weight: bold; }"
                                 " QLineEdit { background-color: #FFC0CB; }"));
    auto* layout = new QGridLayout(this);
    auto* l1 = retLabel(QStringLiteral("Label1"), QStringLiteral("Bitte vernichten Sie die soeben zurückgenommene Konserve "), this);
    l1->setAlignment(Qt::AlignCenter);
    l1->setWordWrap(true);
    layout->addWidget(l1, 0, 0, 1, 2);
    const auto box = [&](const char* lname, const char* caption, const char* name, int row) {
        auto* l = retLabel(QString::fromLatin1(lname), QString::fromUtf8(caption), this);
        l->setAlignment(Qt::AlignCenter);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l, row, 0);
        layout->addWidget(e, row, 1);
        return e;
    };
    KNR_ = box("Label2", "Konserven Nr.:", "KNR", 1);
    bart_ = box("Label3", "Blutart", "bart", 2);
    bgr_ = box("Label4", "Blutgruppe", "bgr", 3);
    abldat_ = box("Label5", "Ablaufdatum", "abldat", 4);
    stat_ = box("Label6", "Station", "stat", 5);
    auto* weiter = retButton(QStringLiteral("Command1"), QStringLiteral("&Weiter"), this);
    auto* abbrechen = retButton(QStringLiteral("Command2"), QStringLiteral("&Abbrechen"), this);
    abbrechen->hide();
    layout->addWidget(weiter, 6, 0);
    layout->addWidget(abbrechen, 6, 1);
    layout->setVerticalSpacing(2);
    setFixedSize(538, 240);
    connect(weiter, &QPushButton::clicked, this, [this] { hemora::guarded("FrmVerni", "Command1_Click", [this] { Command1_Click(); }); });
    connect(abbrechen, &QPushButton::clicked, this, [this] { hemora::guarded("FrmVerni", "Command2_Click", [this] { Command2_Click(); }); });
    p(1, [&] {
        if (auto* owner = dynamic_cast<frmKonsRetour*>(parentWidget())) owner->Label8()->setText(QStringLiteral("ABBRECHEN"));
        platform::DoEvents();
    });
}

void FrmVerni::fill(const QString& knr, const QString& bart, const QString& bgr, const QString& abldat, const QString& ward)
{
    KNR_->setText(knr);
    abldat_->setText(abldat);
    bart_->setText(bart);
    bgr_->setText(bgr);
    stat_->setText(ward);
}

void FrmVerni::Command1_Click()
{
    Proc p("[FrmVerni] Private Sub Command1_Click()");
    p(1, [&] {
        if (auto* owner = dynamic_cast<frmKonsRetour*>(parentWidget())) owner->Label8()->setText(QStringLiteral("WEITER"));
        platform::DoEvents();
        close();
    });
}

void FrmVerni::Command2_Click()
{
    Proc p("[FrmVerni] Private Sub Command2_Click()");
    p(1, [&] {
        if (auto* owner = dynamic_cast<frmKonsRetour*>(parentWidget())) owner->Label8()->setText(QStringLiteral("ABBRECHEN"));
        platform::DoEvents();
        close();
    });
}

// ---- frmKonsRetour

frmKonsRetour::frmKonsRetour(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKonsRetour"));
    setWindowTitle(QStringLiteral("Konserven Retour"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    Konservendaten_ = new QGroupBox(QStringLiteral("Konservendaten"), this);
    Konservendaten_->setObjectName(QStringLiteral("Konservendaten"));
    Konservendaten_->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; font-style: italic; }"));
    Text1_ = new QLineEdit(Konservendaten_);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setMaxLength(20);
    Combo1_ = new QComboBox(Konservendaten_);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setEditable(true);
    Combo1_->setInsertPolicy(QComboBox::NoInsert);
    Combo1_->setStyleSheet(QStringLiteral("QComboBox { color: #FF0000; font-size: 14pt; font-weight: bold; }"));
    auto* kd = new QGridLayout(Konservendaten_);
    kd->addWidget(retLabel(QStringLiteral("Label1_0"), QStringLiteral("KonservenNr.:"), Konservendaten_), 0, 0);
    kd->addWidget(Text1_, 0, 1);
    kd->addWidget(retLabel(QStringLiteral("Label1_1"), QStringLiteral("Blutart:"), Konservendaten_), 1, 0);
    kd->addWidget(Combo1_, 1, 1);

    Frame1_ = new QGroupBox(QStringLiteral("Ausgegeben an ..."), this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setAutoFillBackground(true);
    Frame1_->setStyleSheet(QStringLiteral("QGroupBox#Frame1 { background-color: #FFFF00; }"));
    Label3_ = retLabel(QStringLiteral("Label3"), QStringLiteral("PNr.:"), Frame1_);
    Label4_ = retLabel(QStringLiteral("Label4"), QString(), Frame1_);
    Label7_ = retLabel(QStringLiteral("Label7"), QStringLiteral("Aufnahme:"), Frame1_);
    Label6_ = retLabel(QStringLiteral("Label6"), QString(), Frame1_);
    Label2_ = retLabel(QStringLiteral("Label2"), QString(), Frame1_);
    Label2_->setStyleSheet(QStringLiteral("font-weight: bold; font-style: italic;"));
    Label5_ = retLabel(QStringLiteral("Label5"), QStringLiteral("Konserve nicht gefunden!"), Frame1_);
    Label5_->setAlignment(Qt::AlignCenter);
    Label5_->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold;"));
    Label5_->hide();
    auto* f1 = new QGridLayout(Frame1_);
    f1->addWidget(Label3_, 0, 0);
    f1->addWidget(Label4_, 0, 1);
    f1->addWidget(Label7_, 1, 0);
    f1->addWidget(Label6_, 1, 1);
    f1->addWidget(Label2_, 2, 0, 1, 2);
    f1->addWidget(Label5_, 3, 0, 1, 2);
    Frame1_->hide();

    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("picture1"));
    picture1_->setAutoFillBackground(true);
    picture1_->setStyleSheet(QStringLiteral("QWidget#picture1 { background-color: #00FFFF; }"));
    // The unit's condition is the person's choice for each unit: two options, none chosen.
    Kons_OK_ = new QRadioButton(QStringLiteral("Konserve in Ordnung übernommen"), picture1_);
    Kons_OK_->setObjectName(QStringLiteral("Kons_OK"));
    Kons_nOK_ = new QRadioButton(QStringLiteral("Konserve nicht in Ordnung"), picture1_);
    Kons_nOK_->setObjectName(QStringLiteral("Kons_nOK"));
    condition_ = new QButtonGroup(this);
    condition_->addButton(Kons_OK_);
    condition_->addButton(Kons_nOK_);
    Option2_[0] = new QRadioButton(QStringLiteral("Retour in den freien Bestand"), picture1_);
    Option2_[0]->setObjectName(QStringLiteral("Option2_0"));
    Option2_[1] = new QRadioButton(QStringLiteral("Retour auf den Status BEREIT"), picture1_);
    Option2_[1]->setObjectName(QStringLiteral("Option2_1"));
    Option2_[0]->setChecked(true);
    auto* pc = new QVBoxLayout(picture1_);
    pc->addWidget(Kons_OK_);
    pc->addWidget(Kons_nOK_);
    pc->addWidget(Option2_[0]);
    pc->addWidget(Option2_[1]);
    picture1_->hide();

    Command2_ = retButton(QStringLiteral("Command2"), QStringLiteral("S&uchen"), this, "#00C000");
    Command4_ = retButton(QStringLiteral("Command4"), QStringLiteral("&Ab&brechen"), this);
    Command4_->hide();
    Command3_ = retButton(QStringLiteral("Command3"), QStringLiteral("Konserve &Retour"), this, "#00C000");
    Command3_->hide();
    Label8_ = retLabel(QStringLiteral("Label8"), QString(), this);
    Label8_->setStyleSheet(QStringLiteral("font-size: 7pt;"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Konservendaten_);
    layout->addWidget(Frame1_);
    layout->addWidget(picture1_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2_);
    buttons->addWidget(Command4_);
    buttons->addStretch();
    buttons->addWidget(Command3_);
    layout->addLayout(buttons);
    layout->addWidget(Label8_);
    setFixedSize(373, 304);

    connect(Command2_, &QPushButton::clicked, this, [this] { hemora::guarded("frmKonsRetour", "Command2_Click", [this] { Command2_Click(); }); });
    connect(Command3_, &QPushButton::clicked, this, [this] { hemora::guarded("frmKonsRetour", "Command3_Click", [this] { Command3_Click(); }); });
    connect(Command4_, &QPushButton::clicked, this, [this] { hemora::guarded("frmKonsRetour", "Command4_Click", [this] { Command4_Click(); }); });
    Text1_->installEventFilter(this);
    Form_Load();
}

frmKonsRetour::~frmKonsRetour()
{
    if (!unloaded_) Form_Unload();
}

bool frmKonsRetour::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field within the window; a window that merely loses activation keeps it.
    if (watched == Text1_ && event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this))
        hemora::guarded("frmKonsRetour", "Text1_LostFocus", [this] { Text1_LostFocus(); });
    return QWidget::eventFilter(watched, event);
}

void frmKonsRetour::Form_Load()
{
    Proc p("[frmKonsRetour] Private Sub Form_Load()");
    p(1, [&] { move(1, 1); });
    // One connection from the load to the closing, opened from the configured database only.
    p(2, [&] { db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });
}

void frmKonsRetour::Form_Activate()
{
    Proc p("[frmKonsRetour] Private Sub Form_Activate()");
    p(1, [&] {
        if (!db_.isSet() || !db_.isOpen()) db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
    });
    p(2, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT aktiv, Blutart FROM blutart ORDER BY pos"));
        Combo1_->clear();
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull() && r.at(0).toInt() == -1) Combo1_->addItem(r.at(1).isNull() ? QString("") : r.at(1).toString());
    });
    p(3, [&] {
        if (Combo1_->count() > 0) Combo1_->setCurrentIndex(0);
    });
    p(4, [&] {
        Text1_->setText(settings::text(QStringLiteral("KONSNR_VORGABE")));
        Text1_->setFocus();
        mod_sendkeys::SendKeyString(QStringLiteral("{END}"), Text1_);
    });
    p(5, [&] { Label8_->clear(); });
    p(6, [&] { Module2::ResetHourglass(this); });
}

void frmKonsRetour::Text1_LostFocus()
{
    Proc p("[frmKonsRetour] Private Sub Text1_LostFocus()");
    QString number;
    p(1, [&] { number = Module8::StripLeadingEquals(Text1_->text()); });
    p(2, [&] {
        short flag = 0;
        Module8::tstknr(number, hemora::vb::trim(Combo1_->currentText()), flag, db_);
    });
    p(3, [&] {
        const QSignalBlocker quiet(Text1_);
        Text1_->setText(number);
    });
    p(4, [&] {
        if (!mod_hemorauh::CheckKonserve4Maske(Text1_, Combo1_) && !hemora::vb::rtrim(Text1_->text()).isEmpty()) Combo1_->setFocus();
    });
}

void frmKonsRetour::showNotFound()
{
    picture1_->hide();
    Command3_->show();
    Command3_->setEnabled(false);
    Command4_->show();
    Frame1_->show();
    Label5_->show();
    for (QWidget* w : std::initializer_list<QWidget*>{Kons_OK_, Kons_nOK_, Label2_, Label3_, Label4_, Label6_, Label7_}) w->hide();
    Konservendaten_->hide();
    Command2_->hide();
}

void frmKonsRetour::Command2_Click()
{
    Proc p("[frmKonsRetour] Private Sub Command2_Click()");
    haveFound_ = false;
    p(1, [&] { showNotFound(); });
    db::Recordset unit, patient;
    p(2, [&] {
        const QString knr = hemora::vb::trim(Text1_->text()), bart = hemora::vb::trim(Combo1_->currentText());
        unit = db_.query(QStringLiteral("SELECT pnr, aufnahme, stat FROM blutban1 WHERE stat IN ('AUS', 'RES') AND knr = ? AND bart = ? "
                                        "AND aktiv = -1"),
                         {knr, bart});
        // Reserved, it is at her ward only as an emergency release crossmatched incompatible after.
        if (!unit.isEOF() && hemora::vb::trim(unit.text(QStringLiteral("stat"))) == QLatin1String("RES") &&
            !unitgate::releasedThenIncompatible(db_, knr, bart, unit.text(QStringLiteral("pnr")), unit.text(QStringLiteral("aufnahme"))))
            unit = db::Recordset();
    });
    p(3, [&] {
        if (unit.isEOF()) return;
        patient = db_.query(QStringLiteral("SELECT pnr, name, vorname FROM patstamm WHERE pnr = ? AND aktiv = -1"), {unit.text(QStringLiteral("pnr"))});
    });
    p(4, [&] {
        if (unit.isEOF() || patient.isEOF()) return;
        Frame1_->show();
        Command3_->show();
        Command3_->setEnabled(true);
        Command4_->show();
        Label5_->hide();
        Label2_->setText(patient.text(QStringLiteral("name")) + QLatin1Char(' ') + patient.text(QStringLiteral("vorname")));
        Label4_->setText(patient.text(QStringLiteral("pnr")));
        Label6_->setText(unit.text(QStringLiteral("aufnahme")));
        for (QWidget* w : std::initializer_list<QWidget*>{Label2_, Label3_, Label4_, Label6_, Label7_, Kons_OK_, Kons_nOK_}) w->show();
        chooseNoCondition();
        picture1_->show();
        // The return acts on this unit, whatever the fields hold by then.
        found_ = {hemora::vb::trim(Text1_->text()), hemora::vb::trim(Combo1_->currentText()), hemora::vb::trim(Label4_->text()).toUpper(), Label6_->text()};
        haveFound_ = true;
    });
    p(5, [&] {
        Konservendaten_->hide();
        Command2_->hide();
    });
}

void frmKonsRetour::Command3_Click()
{
    Proc p("[frmKonsRetour] Private Sub Command3_Click()");
    if (!haveFound_) return;
    if (!Kons_OK_->isChecked() && !Kons_nOK_->isChecked()) {
        platform::MsgBox(QStringLiteral("Bitte wählen Sie \"Konserve in Ordnung übernommen\" oder \"Konserve nicht in Ordnung\"!"),
                         platform::vbExclamation);
        return;
    }
    mVernichtet_ = 0;
    Module2::SetHourglass(this);
    hemora::stock::ReturnOutcome out;
    p(1, [&] { out = hemora::stock::returnIssuedUnit(found_, Option2_[1]->isChecked() ? 1 : 0, Kons_OK_->isChecked(), db_); });
    Module2::ResetHourglass(this);
    if (!out.returned) {
        // Returned or changed elsewhere meanwhile: nothing was written.
        haveFound_ = false;
        showNotFound();
        return;
    }
    haveFound_ = false;
    const QString unit = QStringLiteral("Konserve ") + found_.knr + QLatin1Char(' ') + found_.bart;
    if (out.destroyed) hemora::menus::say(unit + QStringLiteral(" retour von ") + found_.pnr + QStringLiteral(": vernichtet"));
    else if (Option2_[1]->isChecked()) hemora::menus::say(unit + QStringLiteral(" retour von ") + found_.pnr + QStringLiteral(": wieder BEREIT für den Patienten"));
    else hemora::menus::say(unit + QStringLiteral(" retour von ") + found_.pnr + QStringLiteral(": im freien Bestand"));
    if (out.destroyed) {
        p(2, [&] {
            Label8_->clear();
            if (!verni_) verni_ = new FrmVerni(this);
            verni_->fill(found_.knr, found_.bart, out.bgr, out.expiry, out.ward);
            verni_->show();
            verni_->raise();
            mVernichtet_ = 1;
        });
    }
    p(3, [&] {
        Text1_->clear();
        Command4_Click();
    });
}

void frmKonsRetour::chooseNoCondition()
{
    condition_->setExclusive(false);
    Kons_OK_->setChecked(false);
    Kons_nOK_->setChecked(false);
    condition_->setExclusive(true);
}

void frmKonsRetour::Command4_Click()
{
    Proc p("[frmKonsRetour] Private Sub Command4_Click()");
    p(1, [&] {
        Frame1_->hide();
        picture1_->hide();
        Command2_->show();
        Command3_->hide();
        Command4_->hide();
        Konservendaten_->show();
        Text1_->setFocus();
    });
    p(2, [&] {
        if (mVernichtet_ == 1 && verni_) verni_->raise();
    });
    mVernichtet_ = 0;
}

void frmKonsRetour::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void frmKonsRetour::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    Proc p("[frmKonsRetour] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] {
        if (settings::integer("KONS_AUTOM_BESTANDSKONTROLLE") == 1) hemora::screens::load(QStringLiteral("frmKons_aus"));
    });
    p(2, [&] {
        if (db_.isSet()) db_.close();
        else platform::DoEvents();
    });
}
