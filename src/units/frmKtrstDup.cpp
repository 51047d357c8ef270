#include "units/frmKtrstDup.h"

#include "controls/FocusLeave.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_unitdocs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace hemora {

frmKtrstDup::frmKtrstDup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(Name));
    setWindowTitle(QStringLiteral("Kreuztest - Duplikat"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(24);
    CoBart = new QComboBox(Frame1);
    CoBart->setObjectName(QStringLiteral("CoBart"));
    CoBart->setEditable(false);  // takes only its entries
    auto* g = new QGridLayout(Frame1);
    g->addWidget(new QLabel(QStringLiteral("Konserven Nr.:"), Frame1), 0, 0);
    g->addWidget(Text1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Blutart:"), Frame1), 1, 0);
    g->addWidget(CoBart, 1, 1);

    // The status lies over the frame's place while the search runs.
    LStatus = new QLabel(this);
    LStatus->setObjectName(QStringLiteral("LStatus"));
    LStatus->setAlignment(Qt::AlignCenter);
    auto* place = new QWidget(this);
    auto* stack = new QStackedLayout(place);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(Frame1);
    stack->addWidget(LStatus);

    CBefDru = new QPushButton(QStringLiteral("Befund &drucken"), this);
    CBefDru->setObjectName(QStringLiteral("CBefDru"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(place);
    v->addWidget(CBefDru);
    setFixedSize(QSize(360, 150));

    Text1->installEventFilter(this);
    connect(CBefDru, &QPushButton::clicked, this, [this] { guarded("frmKtrstDup", "CBefDru_Click", [this] { CBefDru_Click(); }); });
}

frmKtrstDup::~frmKtrstDup()
{
    if (db1.isSet()) db1.close();
}

void frmKtrstDup::Form_Load()
{
    Proc p("[frmKtrstDup] Private Sub Form_Load()");
    p(1, [&] {
        LStatus->hide();
        db1 = db::Database::open(gDbArt, gDbName, gDbConnect);
    });
    p(2, [&] {
        CoBart->clear();
        const db::Recordset rs = db1.query(QStringLiteral("select * from blutart order by pos"));
        for (db::Recordset r = rs; !r.isEOF(); r.MoveNext())
            if (r.field(QStringLiteral("aktiv")).toInt() == -1 && r.field(QStringLiteral("Kr_test")).toInt() == -1)
                CoBart->addItem(r.text(QStringLiteral("Blutart")));
        Text1->clear();
        if (CoBart->count() > 0) CoBart->setCurrentIndex(0);
    });
}

void frmKtrstDup::Text1_LostFocus()
{
    Proc p("[frmKtrstDup] Private Sub Text1_LostFocus()");
    p(1, [&] {
        // The check's warning does not block the print; the field takes what the check returns.
        QString knr = Text1->text();
        short test = 0;
        Module8::tstknr(knr, CoBart->currentText(), test, db1);
        Text1->setText(knr);
    });
}

void frmKtrstDup::CBefDru_Click()
{
    Proc p("[frmKtrstDup] Private Sub CBefDru_Click()");
    QString bart, knr;
    p(1, [&] {
        Frame1->hide();
        LStatus->setText(QStringLiteral("Suche in der Blutbank"));
        LStatus->show();
        CBefDru->setEnabled(false);
        bart = vb::trim(CoBart->currentText());
        knr = vb::trim(Text1->text());
        platform::DoEvents();
    });
    // The row that names the patient: a crossmatched stock unit, else the first history row.
    bool found = false;
    QString pnr, aufnahme, bgr, abldat;
    const auto take = [&](const db::Recordset& r) {
        found = true;
        pnr = r.text(QStringLiteral("PNR"));
        aufnahme = r.text(QStringLiteral("aufnahme"));
        bgr = r.text(QStringLiteral("bgr"));
        abldat = r.text(QStringLiteral("abldat"));
    };
    bool inStock = false;
    p(2, [&] {
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT * FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
        if (rs.isEOF()) return;
        inStock = true;
        const QString stat = rs.isNull(QStringLiteral("stat")) ? QString() : vb::trim(rs.text(QStringLiteral("stat")));
        if (!stat.isEmpty() && stat != QLatin1String("RES")) take(rs);
        else
            platform::MsgBox(QStringLiteral("Konservennummer gefunden aber Konservenstatus entspricht nicht einer Kreuztestuntersuchung"),
                             platform::vbOKOnly);
    });
    p(3, [&] {
        if (inStock || p.left()) return;
        LStatus->setText(QStringLiteral("Suche in den verabreichten Bluten"));
        platform::DoEvents();
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT * FROM ban1old WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
        if (!rs.isEOF()) take(rs);
    });
    p(4, [&] {
        if (!found) {
            platform::MsgBox(QStringLiteral("Konservennummer nicht gefunden"), platform::vbOKOnly);
            return;
        }
        HMLOCREP_1::kt_duplikat_druck(bart, pnr, aufnahme, knr, QString(), abldat, bgr);
        Text1->clear();
    });
    p(5, [&] {
        CBefDru->setEnabled(true);
        LStatus->hide();
        Frame1->show();
    });
}

void frmKtrstDup::Form_Unload()
{
    Proc p("[frmKtrstDup] Private Sub Form_Unload(Cancel As Integer)");
    p(1, [&] {
        if (db1.isSet()) db1.close();
    });
}

void frmKtrstDup::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

bool frmKtrstDup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this))
        guarded("frmKtrstDup", "Text1_LostFocus", [this] { Text1_LostFocus(); });
    return QWidget::eventFilter(watched, event);
}

void registerCrossmatchDuplicateScreen()
{
    screens::ScreenHooks h;
    h.create = [] { return new frmKtrstDup; };
    h.opened = [](QWidget* w) {
        // A fixed dialog border without minimise and maximise buttons.
        screens::fixedBorder(w);
        static_cast<frmKtrstDup*>(w)->Form_Load();
    };
    // Unset closing hook: the menu item the command disabled is enabled again.
    screens::registerScreen(QString::fromLatin1(frmKtrstDup::Name), h);
}

}  // namespace hemora
