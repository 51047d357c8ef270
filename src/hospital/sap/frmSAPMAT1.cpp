/*
 * Asks which of two SAP bookings to make and leaves the answer as a short text in
 * `mod_SAPMAT::gSAPMATAuswahl`. The base dialog builds the window, derives each option's value
 * from its caption and stores the checked one when the button is pressed. The two derived forms
 * supply only names, captions and the option checked at the start. `showModal` waits for the user
 * or lets a scripted one act.
 */
#include "hospital/sap/frmSAPMAT1.h"

#include "hospital/sap/mod_SAPMAT_bookings.h"

#include "core/Proc.h"
#include "platform/Modal.h"
#include "platform/Platform.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
std::function<void(frmSAPMATChoice&)>& choiceTestUser()
{
    // One slot for both forms, since it is typed on the base class: the scripted user receives
    // whichever form opens.
    static std::function<void(frmSAPMATChoice&)> user;
    return user;
}
// The value a choice stands for: the movement type in its brackets.
QString choiceValueOf(const QString& text) { return text.section(QLatin1Char('('), -1).chopped(1); }
}  // namespace

// The stored values come out of the captions: in "Storno Weitergabe an externes KH (SWAE)" the
// part after the last opening bracket is "SWAE)", and dropping one character leaves "SWAE". A
// caption must therefore end with its value in brackets, and rewording it can change what is
// stored.
frmSAPMATChoice::frmSAPMATChoice(const char* name, const QString& weiterCaption, const char* firstName,
                                 const QString& firstText, const char* secondName, const QString& secondText, QWidget* parent)
    : QDialog(parent), firstValue_(choiceValueOf(firstText)), secondValue_(choiceValueOf(secondText))
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QStringLiteral("SAP-Materialschnittstelle"));
    setModal(true);
    auto* info = new QLabel(QStringLiteral("Information Konserve"), this);
    info->setObjectName(QStringLiteral("lInfo"));
    auto* frame = new QGroupBox(QStringLiteral("Welche SAP-Buchung soll durchgeführt werden"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    first_ = new QRadioButton(firstText, frame);
    first_->setObjectName(QString::fromLatin1(firstName));
    second_ = new QRadioButton(secondText, frame);
    second_->setObjectName(QString::fromLatin1(secondName));
    auto* options = new QVBoxLayout(frame);
    options->addWidget(first_);
    options->addWidget(second_);
    weiter_ = new QPushButton(weiterCaption, this);
    weiter_->setObjectName(QStringLiteral("pbWeiter"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(frame);
    layout->addWidget(weiter_, 0, Qt::AlignRight);
    connect(weiter_, &QPushButton::clicked, this,
            [this] { hemora::guarded(objectName().toLatin1().constData(), "pbWeiter_Click", [this] { pbWeiter_Click(); }); });
    resize(420, 200);
    // Follows `resize`, because centring uses the window's own size. Without a screen the position
    // is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void frmSAPMATChoice::pbWeiter_Click()
{
    // Emptied first, so that going on with neither option checked yields an empty value instead of
    // the previous one. The window closes in either case.
    mod_SAPMAT::gSAPMATAuswahl = QString("");
    if (first_->isChecked()) mod_SAPMAT::gSAPMATAuswahl = firstValue_;
    else if (second_->isChecked()) mod_SAPMAT::gSAPMATAuswahl = secondValue_;
    accept();
}

void frmSAPMATChoice::showModal()
{
    platform::enteringModal(windowTitle());
    if (choiceTestUser()) {
        show();
        choiceTestUser()(*this);
        if (isVisible()) reject();
        return;
    }
    platform::execModal(*this);
}

void frmSAPMATChoice::setUserForTest(std::function<void(frmSAPMATChoice&)> user) { choiceTestUser() = std::move(user); }

frmSAPMAT1::frmSAPMAT1(QWidget* parent)
    : frmSAPMATChoice("frmSAPMAT1", QStringLiteral("Weiter"), "oSWAE", QStringLiteral("Storno Weitergabe an externes KH (SWAE)"),
                      "oRWAE", QStringLiteral("Retoure Weitergabe an externes KH (RWAE)"), parent)
{
    // Nothing is chosen when it opens: a choice is made on purpose.
    first()->setAutoExclusive(false);
    // Qt does not uncheck the checked button of an exclusive group, hence exclusivity is off
    // meanwhile.
    first()->setChecked(false);
    second()->setChecked(false);
    // Back on, so that choosing one option clears the other.
    first()->setAutoExclusive(true);
}

frmSAPMAT4VRN::frmSAPMAT4VRN(QWidget* parent)
    : frmSAPMATChoice("frmSAPMAT4VRN", QStringLiteral("&Weiter"), "oSWEE", QStringLiteral("Storno Wareneingang extern (SWEE)"),
                      "oWAIB", QStringLiteral("Verwurf in Blutbank (WAIB)"), parent)
{
    // Pressing the button at once gives "WAIB". Clicking can move the choice to the other option
    // but not clear both.
    second()->setChecked(true);
}
