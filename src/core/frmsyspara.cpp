/*
 * Changes three system parameters, each for the running session, for the syspara table or for
 * both, and watches the open analyser results. Form_Load sets the controls from the settings and
 * starts a timer. pbSave_Click writes to the settings and, through UpdateSyspara, to the table, as
 * the two check boxes of the row say. The lower part stands apart from this: the timer and the
 * cancel button both refresh one label through GetOpenResults. Control arrays are indexed by
 * parameter, not by screen row.
 */
#include "core/frmsyspara.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Hooks.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/frmLogon.h"
#include "platform/Platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace hemora {

namespace {
QString u8text(const char* s) { return QString::fromUtf8(s); }

// The number a text begins with, leading blanks skipped: a sign, digits and a period as the only
// decimal separator. What follows ends it, a blank too ("1 2" gives 1); no number at the start gives 0.
double leadingNumber(const QString& text)
{
    // The bounds check sits inside the test, so the loops below stop at the end of the text. Only
    // 0 to 9 count, not the digits of other scripts.
    const auto digit = [&](qsizetype i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    // Marks the place after the blanks but before the sign, so the sign is part of the number cut
    // out below.
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    // Digits on both sides of the period are counted together, so ".5" is a number, while "-" and
    // "." have none and give 0.
    qsizetype digits = 0;
    for (; digit(i); ++i) ++digits;
    // Only one period is taken: "1.2.3" gives 1.2. A comma ends the number, so "12,5" gives 12.
    if (i < text.size() && text[i] == u'.')
        for (++i; digit(i); ++i) ++digits;
    if (digits == 0) return 0;
    QStringView number = QStringView(text).mid(start, i - start);
    // "7." is cut to "7", so the text to convert ends in a digit.
    if (number.endsWith(u'.')) number.chop(1);
    return QLocale::c().toDouble(number) + 0.0;  // "-0" is 0
}
}  // namespace

frmsyspara::frmsyspara(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmsyspara"));
    setWindowTitle(QStringLiteral("Syspara - Definition ändern"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;

    // Each pair gets a group box of its own because radio buttons with the same parent exclude
    // each other; in a shared one only one of the four could be on. The new buttons are handed
    // back through the two pointer references.
    auto pair = [&](const char* frameName, const char* yes, const char* no, QRadioButton*& y, QRadioButton*& n) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(QString::fromLatin1(frameName));
        auto* l = new QHBoxLayout(frame);
        y = new QRadioButton(QStringLiteral("Ja"), frame);
        y->setObjectName(QString::fromLatin1(yes));
        n = new QRadioButton(QStringLiteral("Nein"), frame);
        n->setObjectName(QString::fromLatin1(no));
        l->addWidget(y);
        l->addWidget(n);
        return frame;
    };
    // Rows on screen: blood-group list (index 0), crossmatch list (index 2), day labels (index 1).
    const struct { int index; const char* caption; } rows[] = {
        {0, "Arbeitslistendruck für BGR"}, {2, "Arbeitslistendruck für KP"}, {1, "Anzahl Tagesetikette: "}};
    auto* frame2 = new QGroupBox(QStringLiteral("Art Änderung"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QGridLayout(frame2);
    for (int r = 0; r < 3; ++r) {
        // r is the row on screen, i the parameter: the second row (r = 1) has i = 2, so its
        // controls go into slot 2 of the arrays and its button calls pbSave_Click(2).
        const int i = rows[r].index;
        auto* caption = new QLabel(QString::fromUtf8(rows[r].caption), this);
        caption->setObjectName(QStringLiteral("lblZeile_%1").arg(i));
        grid->addWidget(caption, r, 0);
        if (i == 0) grid->addWidget(pair("Frame1", "OALJ", "OALN", oalj_, oaln_), r, 1);
        else if (i == 2) grid->addWidget(pair("Frame4", "OALKJ", "OALKN", oalkj_, oalkn_), r, 1);
        else {
            txtAnz_ = new QLineEdit(this);
            txtAnz_->setObjectName(QStringLiteral("txtAnzTagetiketten"));
            grid->addWidget(txtAnz_, r, 1);
        }
        chkSession_[i] = new QCheckBox(QStringLiteral("Sitzung"), frame2);
        chkSession_[i]->setObjectName(QStringLiteral("chkSession_%1").arg(i));
        chkSyspara_[i] = new QCheckBox(QStringLiteral("Immer"), frame2);
        chkSyspara_[i]->setObjectName(QStringLiteral("chkSyspara_%1").arg(i));
        f2->addWidget(chkSession_[i], r, 0);
        f2->addWidget(chkSyspara_[i], r, 1);
        pbSave_[i] = new QPushButton(QStringLiteral("Speichern"), this);
        pbSave_[i]->setObjectName(QStringLiteral("pbSave_%1").arg(i));
        grid->addWidget(pbSave_[i], r, 3);
        connect(pbSave_[i], &QPushButton::clicked, this, [this, i] { pbSave_Click(static_cast<short>(i)); });
    }
    // The frame spans all three rows in column 2; its inner rows follow the same r, which keeps
    // the check boxes beside their parameter.
    grid->addWidget(frame2, 0, 2, 3, 1);
    outer->addLayout(grid);
    auto* label1 = new QLabel(QStringLiteral("Sitzung bedeutet dass die Änderung sofort wirksam ist bis man sich bei HEMORA abmeldet, "
                                             "Immer bedutet dass die Änderung erst bei jedem weiteren Neuanmelden gültig ist."),
                              this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    outer->addWidget(label1);
    frame3_ = new QGroupBox(QStringLiteral("ASTM - offene Results"), this);
    frame3_->setObjectName(QStringLiteral("Frame3"));
    auto* f3 = new QHBoxLayout(frame3_);
    openResults_ = new QLabel(frame3_);
    openResults_->setObjectName(QStringLiteral("lASTMopenResults"));
    pbDelete_ = new QPushButton(QStringLiteral("Storno aller &offene Results"), frame3_);
    pbDelete_->setObjectName(QStringLiteral("pbdeleteresults"));
    f3->addWidget(openResults_, 1);
    f3->addWidget(pbDelete_);
    outer->addWidget(frame3_);
    connect(pbDelete_, &QPushButton::clicked, this, [this] { pbdeleteresults_Click(); });

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // The short interval only brings the first count soon after opening; Timer1_Timer then
    // lengthens it.
    timer1_->setInterval(1000);
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Form_Load();
}

void frmsyspara::Form_Load()
{
    Proc p("[frmsyspara] Private Sub Form_Load()");
    p(1, [&] {
        move(1, 1);
        resize(680, 267);  // 10200 x 4000 twips
    });
    // The settings say "stop", the buttons say "print", so the meaning is reversed: 0 selects Ja,
    // any other value Nein.
    p(2, [&] {
        (settings::integer(u8text("ALDRUCK_STOP")) == 0 ? oalj_ : oaln_)->setChecked(true);
        (settings::integer(u8text("ALDRUCKKP_STOP")) == 0 ? oalkj_ : oalkn_)->setChecked(true);
    });
    p(3, [&] {
        for (int i = 0; i < 3; ++i) {
            chkSession_[i]->setChecked(true);
            chkSyspara_[i]->setChecked(true);
        }
        // Ordered by parameter index, not by screen row: blood-group list, day labels, crossmatch
        // list.
        const short flags[3] = {gAldruckStopInTable, gAnzahlTagesetikettenInTable, gAldruckKpStopInTable};
        for (int i = 0; i < 3; ++i)
            if (flags[i] == 0) {
                // A flag of 0 takes the permanent choice away for this parameter. UpdateSyspara
                // changes existing rows only and could not add one.
                chkSyspara_[i]->setChecked(false);
                chkSyspara_[i]->setEnabled(false);
            }
    });
    p(4, [&] { txtAnz_->setText(QString::number(settings::integer(u8text("ANZAHL_TAGESETIKETTEN")))); });
    p(5, [&] {
        frame3_->setVisible(settings::integer(u8text("ASTM")) == 3);
        // The timer starts whatever the ASTM setting is; with a value other than 3 its first tick
        // stops it.
        timer1_->start();
    });
}

void frmsyspara::pbSave_Click(short Index)
{
    Proc p("[frmsyspara] Private Sub pbSave_Click(Index As Integer)", {{"Index", static_cast<int>(Index)}});
    if (Index == 0 || Index == 2) {
        const bool bgr = Index == 0;
        // Ja is stored as 0 and Nein as 1, the reverse of what Form_Load reads: Nein for index 2
        // sets ALDRUCKKP_STOP to 1.
        const bool yes = (bgr ? oalj_ : oalkj_)->isChecked();
        const QString key = bgr ? u8text("ALDRUCK_STOP") : u8text("ALDRUCKKP_STOP");
        p(1, [&] {
            if (chkSession_[Index]->isChecked()) settings::setInteger(key, yes ? 0 : 1);
        });
        p(2, [&] {
            if (chkSyspara_[Index]->isChecked()) UpdateSyspara(key, yes ? u8text("0") : u8text("1"));
        });
        p(3, [&] {
            platform::MsgBox(bgr ? u8text("Arbeitslistendruck für BGR  wurde nach ihrem Wunsch geändert")
                                 : u8text("Arbeitslistendruck für KP wurde nach ihrem Wunsch geändert"),
                             platform::vbInformation, ProgramTitle());
        });
        return;
    }
    if (Index != 1) return;
    // The count is checked before anything is stored: a value outside the 16-bit range would stop
    // every workstation's next start in the settings load.
    double number = 0;
    // Becomes true only after toInt16 has accepted the number. Otherwise the method ends before
    // the table is touched and before success is reported.
    bool valid = false;
    p(1, [&] {
        number = leadingNumber(txtAnz_->text());
        const short count = settings::toInt16(number);
        valid = true;
        if (chkSession_[1]->isChecked()) settings::setInteger(u8text("ANZAHL_TAGESETIKETTEN"), count);
    });
    if (!valid) return;
    // Written from the parsed number, not from the typed text: "12 Stk" is stored and reported as
    // "12".
    const QString text = QString::number(number, 'g', 15);
    p(2, [&] {
        if (chkSyspara_[1]->isChecked()) UpdateSyspara(u8text("ANZAHL_TAGESETIKETTEN"), text);
    });
    p(3, [&] { platform::MsgBox(u8text("Anzahl Tagesetiketten = ") + text, platform::vbInformation, ProgramTitle()); });
}

// Uses a connection of its own for one update. If no row carries the name, nothing is changed and
// nothing is inserted.
void frmsyspara::UpdateSyspara(const QString& sBezeichnung, const QString& sWert)
{
    Proc p("[frmsyspara] Public Sub UpdateSyspara(sBezeichnung As String, sWert As String)",
           {{"sBezeichnung", sBezeichnung}, {"sWert", sWert}});
    db::Database db;
    p(2, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(3, [&] {
        // Trailing blanks are removed on both sides of the comparison, so a name padded with
        // blanks in the column still matches.
        Module2::DBExecute(QStringLiteral("update syspara set WERT = ? where RTRIM(BEZEICHNUN) = ?"), db,
                           {hemora::vb::rtrim(sWert), hemora::vb::rtrim(sBezeichnung)});
    });
    p(4, [&] {
        if (db.isSet() && db.isOpen()) db.close();
    });
}

// Returns a text for the label in every case the code handles: the count, or the error text if a
// HemoraError occurs or no count hook is set. It opens its own connection on each call.
QString frmsyspara::GetOpenResults()
{
    std::optional<long> n;
    try {
        db::Database db = db::Database::open(gDbArt, gDbName, gDbConnect);
        if (const auto& count = hooks::openAnalyserResults().count) n = count(db);
    } catch (const HemoraError&) {
        n.reset();
    }
    if (!n) return QStringLiteral("Fehler beim Lesen aus Tabelle ASTMSAmples");
    return QString::number(*n) + QStringLiteral(" offene Results vom Analyseautomaten");
}

void frmsyspara::pbdeleteresults_Click()
{
    Proc p("[frmsyspara] Private Sub pbdeleteresults_Click()");
    db::Database db;
    // Starts as vbNo, so without a definite yes from the question nothing is cancelled.
    int answer = platform::vbNo;
    p(1, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(2, [&] {
        answer = platform::MsgBox(QStringLiteral("Wollen sie wirklich ALLE offenen Results vom Analysengerät stornieren ?"),
                                  platform::vbQuestion | platform::vbYesNo, QStringLiteral("Storno offene Results"));
    });
    p(3, [&] {
        if (answer != platform::vbYes) return;
        // Samples and their details are cancelled together; nothing is deleted.
        if (const auto& cancel = hooks::openAnalyserResults().cancel) cancel(db);
    });
    p(4, [&] {
        // This connection is closed before GetOpenResults opens its own. The label is refreshed at
        // once, after a no as well, instead of waiting for the next tick.
        if (db.isSet() && db.isOpen()) db.close();
        openResults_->setText(GetOpenResults());
    });
}

void frmsyspara::Timer1_Timer()
{
    Proc p("[frmsyspara] Private Sub Timer1_Timer()");
    p(1, [&] {
        // The setting is read again on each tick, so polling ends when ASTM is no longer 3. After
        // that only Form_Load starts the timer again.
        if (settings::integer(u8text("ASTM")) != 3) {
            timer1_->stop();
            return;
        }
        openResults_->setText(GetOpenResults());
        // Changing the interval of a running timer restarts it: the first count comes after about
        // one second, the next ones 30 seconds apart.
        timer1_->setInterval(30000);
    });
}

}  // namespace hemora
