/*
 * Builds a modal dialog that forms the key of a besterf line from group, Rh formula and Kell, and
 * writes quantity, due date and priority to it. A change of group, product, Kell box or formula
 * ends in check_bgrrh, which shows the key and loads the stored values. Command1_Click forms the
 * key again by itself, then updates or inserts. The handlers share bgrKey_, set by optBgr_Click,
 * and keyLen_, set by Combo1_Click; lineCondition turns both into the SQL condition. The
 * constructor runs Form_Load, which opens db_, so the lookups work before the dialog is shown.
 */
#include "units/ordering/fKBedManu.h"
#include "core/ScreenRegistry.h"

#include "controls/FocusLeave.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "data/Module8_checks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hemora {

namespace {

// Caption and key in one: optBgr_Click copies the button's text into bgrKey_, which is compared
// with besterf.bgr. Each entry has three characters with the sign in the third, so left(2) yields
// the ABO part, "A " or "AB".
const char* const kManuGroups[8] = {"A +", "B +", "0 +", "AB+", "A -", "B -", "0 -", "AB-"};

QLabel* manuCaption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    return l;
}

}  // namespace

fKBedManu::fKBedManu(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fKBedManu"));
    setModal(true);

    auto* frame1 = new QGroupBox(QStringLiteral("Blutgruppenbeschreibung"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* groups = new QGroupBox(QStringLiteral("Blutgruppe"), frame1);
    groups->setObjectName(QStringLiteral("Frame2"));
    auto* gl = new QGridLayout(groups);
    for (int i = 0; i < 8; ++i) {
        optBgr[static_cast<size_t>(i)] = new QRadioButton(QString::fromLatin1(kManuGroups[i]), groups);
        optBgr[static_cast<size_t>(i)]->setObjectName(QStringLiteral("optBgr_%1").arg(i));
        // Four to a row: index 5, "B -", lands in row 1, column 1, below "B +".
        gl->addWidget(optBgr[static_cast<size_t>(i)], i / 4, i % 4);
    }
    Label6 = new QLabel(groups);
    Label6->setObjectName(QStringLiteral("Label6"));
    QFont big = Label6->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    Label6->setFont(big);
    Label6->setStyleSheet(QStringLiteral("color: red;"));
    Label6->setMinimumHeight(40);
    gl->addWidget(Label6, 2, 0, 1, 4);
    auto* rhFrame = new QGroupBox(QStringLiteral("RH-Formel"), frame1);
    rhFrame->setObjectName(QStringLiteral("Frame3"));
    Text1 = new QLineEdit(rhFrame);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(6);
    (new QVBoxLayout(rhFrame))->addWidget(Text1);
    Check1 = new QCheckBox(QStringLiteral(" Kell - Negativ"), frame1);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check2 = new QCheckBox(QStringLiteral(" Kell - Positiv"), frame1);
    Check2->setObjectName(QStringLiteral("Check2"));
    Frame4 = new QGroupBox(QStringLiteral("Blutart"), frame1);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Combo1 = new QComboBox(Frame4);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    (new QVBoxLayout(Frame4))->addWidget(Combo1);
    // Hidden but in use: the product of the line is read from Combo1, which the opener may preset.
    Frame4->hide();
    auto* f1 = new QGridLayout(frame1);
    f1->addWidget(groups, 0, 0, 3, 1);
    f1->addWidget(rhFrame, 0, 1);
    f1->addWidget(Check1, 1, 1);
    f1->addWidget(Check2, 2, 1);
    f1->addWidget(Frame4, 3, 1);

    auto* order = new QGroupBox(QStringLiteral("Bestellung"), this);
    order->setObjectName(QStringLiteral("Frame5"));
    bm = new QLineEdit(order);
    bm->setObjectName(QStringLiteral("bm"));
    bm->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(QStringLiteral("0"), order);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFrameShape(QFrame::Panel);
    Label1->setFrameShadow(QFrame::Sunken);
    auto* dates = new QGroupBox(QStringLiteral("Bestelldaten"), order);
    dates->setObjectName(QStringLiteral("Frame6"));
    Text2 = new QLineEdit(dates);
    Text2->setObjectName(QStringLiteral("Text2"));
    prio = new QScrollBar(Qt::Horizontal, dates);
    prio->setObjectName(QStringLiteral("prio"));
    prio->setMinimumWidth(120);
    Text3 = new QLineEdit(dates);
    Text3->setObjectName(QStringLiteral("Text3"));
    // The user changes the priority through the scroll bar; this box mirrors it, and
    // Command1_Click saves the number shown here.
    Text3->setEnabled(false);
    Text3->setAlignment(Qt::AlignCenter);
    Text3->setMaximumWidth(40);
    auto* dl = new QGridLayout(dates);
    dl->addWidget(manuCaption(QStringLiteral("Soll-Termin:"), dates), 0, 0);
    dl->addWidget(Text2, 0, 1);
    dl->addWidget(manuCaption(QStringLiteral("TT.MM.JJJJ"), dates), 0, 2);
    dl->addWidget(manuCaption(QStringLiteral("Priorität:"), dates), 1, 0);
    dl->addWidget(prio, 1, 1);
    dl->addWidget(Text3, 1, 2);
    auto* legend = new QLabel(QStringLiteral("1 .. Hohe Priorität\n2 .. Mittlere Priorität\n3 .. Niedrige Priorität"), dates);
    legend->setObjectName(QStringLiteral("Label7"));
    dl->addWidget(legend, 2, 1, 1, 2);
    auto* ol = new QGridLayout(order);
    ol->addWidget(manuCaption(QStringLiteral("Neue Menge"), order), 0, 0);
    ol->addWidget(manuCaption(QStringLiteral("Bisherige Menge"), order), 0, 1);
    ol->addWidget(bm, 1, 0);
    ol->addWidget(Label1, 1, 1);
    ol->addWidget(dates, 2, 0, 1, 2);

    Command1 = new QPushButton(QStringLiteral("&Speichern"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setMinimumHeight(36);
    hemora::screens::greenButton(Command1);
    // A QDialog clicks an auto-default button on Enter, so without this, Enter in a field would
    // save the line.
    Command1->setAutoDefault(false);

    auto* top = new QHBoxLayout(this);
    top->addWidget(frame1);
    auto* rightCol = new QVBoxLayout;
    rightCol->addWidget(order);
    rightCol->addWidget(Command1);
    top->addLayout(rightCol);

    for (int i = 0; i < 8; ++i)
        connect(optBgr[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of group toggles two buttons; reacting only to the one switched on gives
            // one refresh, with the new group.
            if (on) guarded("fKBedManu", "optBgr_Click", [&] { optBgr_Click(i); });
        });
    connect(Check1, &QCheckBox::toggled, this, [this] { guarded("fKBedManu", "Check1_Click", [this] { Check1_Click(); }); });
    connect(Check2, &QCheckBox::toggled, this, [this] { guarded("fKBedManu", "Check2_Click", [this] { Check2_Click(); }); });
    connect(prio, &QScrollBar::valueChanged, this, [this] { guarded("fKBedManu", "prio_Change", [this] { prio_Change(); }); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { guarded("fKBedManu", "Combo1_Click", [this] { Combo1_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, [this] { guarded("fKBedManu", "Command1_Click", [this] { Command1_Click(); }); });
    Text1->installEventFilter(this);
    bm->installEventFilter(this);

    // Runs after the connects, because Form_Load relies on the product change reaching
    // Combo1_Click.
    Form_Load();
    setFixedSize(sizeHint());
}

fKBedManu::~fKBedManu() = default;

bool fKBedManu::eventFilter(QObject* watched, QEvent* event)
{
    // The type test comes first, since the cast holds only for focus events. The event is passed
    // on to the base class in either case, so the edit box still sees its own focus loss.
    if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
        if (watched == Text1) guarded("fKBedManu", "Text1_LostFocus", [this] { Text1_LostFocus(); });
        if (watched == bm) guarded("fKBedManu", "bm_LostFocus", [this] { bm_LostFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

void fKBedManu::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it appears, but the activation belongs to the first
    // one. It reads the line again for a product set since construction.
    if (activated_) return;
    activated_ = true;
    guarded("fKBedManu", "Form_Activate", [this] { Form_Activate(); });
}

void fKBedManu::Form_Load()
{
    Proc p("[fKBedManu] Private Sub Form_Load()");
    p(1, [&] {
        // A new scroll bar stands at 0, so setRange(1, 3) moves it to 1 and would run prio_Change;
        // Text3 is therefore set by hand.
        const QSignalBlocker quiet(prio);
        prio->setSingleStep(1);
        prio->setPageStep(1);
        prio->setRange(1, 3);
        prio->setValue(2);
        Text3->setText(QStringLiteral("2"));
    });
    p(2, [&] { db_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    if (p.left()) return;
    p(3, [&] {
        const QSignalBlocker quiet(Combo1);
        Combo1->clear();
        for (const db::Recordset rs_ = db_.query(QStringLiteral("SELECT blutart FROM blutart WHERE aktiv = -1 ORDER BY pos")); const auto& r : rs_.rows())
            Combo1->addItem(vb::trim(r.at(0).toString()));
        // Adding the first item selects it unseen by the blocked signals. Back at -1, the
        // setCurrentIndex(0) of the next step is a real change and emits.
        Combo1->setCurrentIndex(-1);
    });
    p(4, [&] {
        {
            const QSignalBlocker quiet(optBgr[0]);
            // Combo1_Click refreshes through the checked button, so one must be checked before the
            // product is chosen.
            optBgr[0]->setChecked(true);
        }
        if (Combo1->count() > 0) Combo1->setCurrentIndex(0);  // runs the product change
        // With an empty product list no index change occurs; this call still sets the key length,
        // which is 10 without a row.
        Combo1_Click();
        optBgr_Click(0);
        // Overrides the priority just loaded from a stored line; Form_Activate loads it again when
        // the dialog is shown.
        prio->setValue(2);
        Text3->setText(QStringLiteral("2"));
    });
}

void fKBedManu::Form_Activate()
{
    Combo1_Click();
}

void fKBedManu::Combo1_Click()
{
    Proc p("[fKBedManu] Private Sub Combo1_Click()");
    p(1, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT slen FROM blutart WHERE TRIM(blutart) = ?"), {vb::trim(Combo1->currentText())});
        const QVariant slen = rs.isEOF() ? QVariant() : rs.field(QStringLiteral("slen"));
        // An slen of 2 or 9 gives 2, an slen of 10 or more gives 10, and so does a NULL or an
        // unknown product.
        keyLen_ = !slen.isNull() && slen.toInt() < 10 ? 2 : 10;
    });
    p(2, [&] {
        for (int i = 0; i < 8; ++i)
            if (optBgr[static_cast<size_t>(i)]->isChecked()) optBgr_Click(i);
    });
}

void fKBedManu::optBgr_Click(int index)
{
    Proc p("[fKBedManu] Private Sub optBgr_Click(Index As Integer)", {{"Index", index}});
    p(1, [&] {
        for (int i = 0; i < 8; ++i) optBgr[static_cast<size_t>(i)]->setStyleSheet(QString());
        optBgr[static_cast<size_t>(index)]->setStyleSheet(QStringLiteral("color: red;"));
        bgrKey_ = optBgr[static_cast<size_t>(index)]->text();
    });
    p(2, [&] { check_bgrrh(); });
}

// Clicking Check1 while Check2 is set unchecks Check2, whose signal re-enters here with the roles
// swapped. Its clicked box is now clear, so the nesting ends after one level. Unchecking the set
// box leaves no Kell requirement.
void fKBedManu::checkKell(QCheckBox* clicked, QCheckBox* other)
{
    // At most one Kell requirement: the box not clicked is cleared (its own click refreshes too).
    if (clicked->isChecked() && other->isChecked()) other->setChecked(false);
    check_bgrrh();
}

void fKBedManu::Check1_Click()
{
    Proc p("[fKBedManu] Private Sub Check1_Click()");
    p(1, [&] { checkKell(Check1, Check2); });
}

void fKBedManu::Check2_Click()
{
    Proc p("[fKBedManu] Private Sub Check2_Click()");
    p(1, [&] { checkKell(Check2, Check1); });
}

void fKBedManu::Text1_LostFocus()
{
    Proc p("[fKBedManu] Private Sub Text1_LostFocus()");
    p(1, [&] { check_bgrrh(); });
}

void fKBedManu::bm_LostFocus()
{
    Proc p("[fKBedManu] Private Sub bm_LostFocus()");
    // The box keeps its leading number only; a text without one becomes "0".
    p(1, [&] { bm->setText(QString::number(settings::readNumber(bm->text()))); });
}

void fKBedManu::prio_Change()
{
    Proc p("[fKBedManu] Private Sub prio_Change()");
    p(1, [&] { Text3->setText(QString::number(prio->value())); });
}

// Appends its values to params in the order of the placeholders it writes, so a caller with
// placeholders of its own must bind those in matching order.
QString fKBedManu::lineCondition(const QString& formula, const QString& kell, db::Params& params, bool forSave) const
{
    QString where = QStringLiteral("TRIM(bart) = ?");
    params << vb::trim(Combo1->currentText());
    if (forSave && keyLen_ == 2) {
        // Only the ABO group counts; trailing blanks of the stored key do not.
        where += QStringLiteral(" AND RTRIM(bgr) = ?");
        // "AB+" is compared as "AB" and "A +" as "A", which also finds the "A " that the insert
        // writes.
        params << vb::trim(bgrKey_.left(2));
        return where;
    }
    where += QStringLiteral(" AND bgr = ?");
    params << bgrKey_;
    if (!kell.isEmpty()) {
        where += QStringLiteral(" AND kell = ?");
        params << kell;
    }
    // Blankness is tested on the trimmed text, but the formula is bound as passed, with the
    // padding a Kell requirement gives it.
    if (!vb::trim(formula).isEmpty()) {
        where += QStringLiteral(" AND rh_form = ?");
        params << formula;
    }
    // A plain line of a product that tells formula and Kell apart is not the specific lines.
    if (keyLen_ == 10 && kell.isEmpty() && vb::trim(formula).isEmpty())
        where += QStringLiteral(" AND (kell IS NULL OR TRIM(kell) = '') AND (rh_form IS NULL OR TRIM(rh_form) = '')");
    return where;
}

void fKBedManu::check_bgrrh()
{
    Proc p("[fKBedManu] Private Sub check_bgrrh()");
    QString formula;
    QString kell;
    p(1, [&] {
        formula = vb::trim(Text1->text());
        short testrh = 0;
        // The check may rewrite the formula, so the result goes back into the box and into the
        // key.
        Module8::rh_form_check(formula, testrh, bgrKey_, QStringLiteral("KONS"));
        Text1->setText(formula);
    });
    p(2, [&] {
        if (Check1->isChecked()) kell = QStringLiteral("-");
        else if (Check2->isChecked()) kell = QStringLiteral("+");
        // Right-aligned to six characters so that the Kell sign is always the tenth: "A +" with
        // "ccD" and "-" becomes "A +   ccD-". A key length of 2 cuts the label to "A ".
        if (!kell.isEmpty()) formula = QStringLiteral("%1").arg(formula, 6);
        Label6->setText((bgrKey_ + formula + kell).left(keyLen_));
    });
    db::Recordset rs;
    p(3, [&] {
        db::Params params;
        const QString where = lineCondition(formula, kell, params, false);
        rs = db_.query(QStringLiteral("SELECT dringl, sollterm, menge FROM besterf WHERE ") + where, params);
    });
    p(4, [&] {
        if (rs.isEOF()) {
            // Without a stored line the fields get defaults: medium priority, tomorrow, previous
            // quantity 0. The new quantity in bm is left alone here and below, so a typed number
            // survives a change of the key.
            prio->setValue(2);
            Text3->setText(QStringLiteral("2"));
            Text2->setText(clock::now().date().addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
            Label1->setText(QStringLiteral("0"));
            return;
        }
        const int d = vb::trim(rs.text(QStringLiteral("dringl"))).toInt();
        // A NULL, blank or non-numeric dringl converts to 0 and is refused like a 4. The scroll
        // bar would otherwise clamp it silently to the nearest limit. Thrown before a field has
        // been changed.
        if (d < prio->minimum() || d > prio->maximum()) throw HemoraError(err::InvalidProcedureCall);
        prio->setValue(d);
        Text3->setText(QString::number(d));
        if (rs.isNull(QStringLiteral("sollterm"))) throw HemoraError(err::InvalidUseOfNull);
        Text2->setText(rs.text(QStringLiteral("sollterm")));
        Label1->setText(QString::number(rs.field(QStringLiteral("menge")).toLongLong()));
    });
}

void fKBedManu::Command1_Click()
{
    Proc p("[fKBedManu] Private Sub Command1_Click()");
    QString formula;
    QString kell;
    p(1, [&] {
        // Read afresh from the box, so saving does not depend on an earlier check_bgrrh for the
        // formula or the Kell sign.
        formula = vb::trim(Text1->text());
        short testrh = 0;
        Module8::rh_form_check(formula, testrh, bgrKey_, QStringLiteral("KONS"));
    });
    p(2, [&] {
        if (Check1->isChecked()) kell = QStringLiteral("-");
        else if (Check2->isChecked()) kell = QStringLiteral("+");
        if (!kell.isEmpty()) formula = QStringLiteral("%1").arg(formula, 6);
        // With Kell set and no formula the padding gives six blanks; cleared, so that an inserted
        // line stores an empty formula.
        if (vb::trim(formula).isEmpty()) formula.clear();
    });
    const QString product = vb::trim(Combo1->currentText());
    short menge = 0;
    // A quantity of 0 is stored like any other. fKonsBedarf deletes lines with menge <= 0 after
    // the dialog closes, so entering 0 there removes the line.
    p(3, [&] { menge = settings::toInt16(settings::readNumber(bm->text())); });
    const short dringl = static_cast<short>(vb::trim(Text3->text()).toInt());
    db::Params params;
    QString where;
    bool found = false;
    p(4, [&] {
        where = lineCondition(formula, kell, params, true);
        // Inactive lines count as found too; the update sets aktiv to -1 and so revives them
        // instead of adding a second line.
        found = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM besterf WHERE ") + where, params)->toInt() > 0;
    });
    // A failed lookup also leaves found at false and must not be taken for a missing line, which
    // would be inserted.
    if (p.left()) return;
    if (!found) {
        QString bartcode;
        p(5, [&] {
            const db::Recordset rs = db_.query(QStringLiteral("SELECT bartcode FROM blutart WHERE TRIM(blutart) = ?"), {product});
            bartcode = rs.text(QStringLiteral("bartcode"));
        });
        p(6, [&] {
            const bool full = keyLen_ == 10;
            // A product with key length 2 is stored with its ABO group alone, the form that
            // lineCondition searches for when saving.
            Module5::write_to_besterf(full ? bgrKey_ : bgrKey_.left(2), full ? formula : QString(), full ? kell : QString(), product,
                                      bartcode, menge, dringl, Text2->text(), db_);
        });
    } else {
        // Exactly the lines found: their group, formula, Kell and code stay.
        p(7, [&] {
            // The SET values come first and the condition's values after them, as the placeholders
            // stand in the statement.
            db::Params set{Text2->text(), Module5::frame::signedText(dringl), static_cast<int>(menge)};
            set.append(params);
            db_.execute(QStringLiteral("UPDATE besterf SET sollterm = ?, dringl = ?, menge = ?, aktiv = -1 WHERE ") + where, set);
        });
    }
    p(8, [&] { accept(); });
}

}  // namespace hemora
