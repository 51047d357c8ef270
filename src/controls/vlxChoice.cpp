#include "controls/vlxChoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>

namespace hemora {

namespace detail {

// The drop-down of a selector. Every user path (popup, keys) ends in vlxChoice::userPicked/userSet;
// code only ever calls setCurrentIndex, which raises nothing we listen to.
class ChoiceCombo : public QComboBox {
public:
    ChoiceCombo(vlxChoice* owner) : QComboBox(owner), owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!owner_->userKey(e)) QComboBox::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QComboBox::focusInEvent(e);
        owner_->focusEntered();
    }
    void showPopup() override
    {
        QComboBox::showPopup();
        owner_->popupShown();
    }
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }  // a scrolled page must not change a group

private:
    vlxChoice* owner_;
};

}  // namespace detail

namespace {
constexpr qint64 TypeAheadMs = 1000;
const QString OtherTip = QStringLiteral("Nicht erkannter Wert");
}  // namespace

vlxChoice::vlxChoice(const QString& name, int index, const QStringList& offered, Accept accept, bool emitsKeyPress,
                     QWidget* parent)
    : vlxEntryBase(name, index, parent), offered_(offered), accept_(accept), emitsKeyPress_(emitsKeyPress)
{
    combo_ = new detail::ChoiceCombo(this);
    combo_->setObjectName(objectName() + QStringLiteral("_combo"));
    combo_->addItem(QString());
    combo_->addItems(offered);
    // Compact: the longest value and the arrow, no more (three parts of the Rh formula share ~140 px).
    QString longest = QStringLiteral("0");
    for (const QString& o : offered)
        if (combo_->fontMetrics().horizontalAdvance(o) > combo_->fontMetrics().horizontalAdvance(longest)) longest = o;
    combo_->setMinimumContentsLength(int(longest.size()));
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const int arrow = combo_->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, combo_);
    compactWidth_ = std::min(combo_->sizeHint().width(), combo_->fontMetrics().horizontalAdvance(longest) + arrow + 18);
    combo_->setFixedWidth(compactWidth_);
    combo_->view()->setMinimumWidth(combo_->fontMetrics().horizontalAdvance(longest + QStringLiteral("MM")));
    combo_->setMaxVisibleItems(offered.size() + 2);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(combo_);
    setFocusProxy(combo_);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(combo_, &QComboBox::activated, this, &vlxChoice::userPicked);
}

QComboBox* vlxChoice::comboBox() const { return combo_; }

bool vlxChoice::setValue(const QString& v)
{
    const QString t = v.trimmed();
    if (t.isEmpty() || offered_.contains(t)) {
        display(t, true);
        return true;
    }
    if (accept_ == Accept::KeepOther) {
        display(t, false);
        return true;
    }
    display(QString(), true);
    return false;
}

int vlxChoice::clear()
{
    display(QString(), true);
    return 0;
}

void vlxChoice::display(const QString& v, bool canonical)
{
    value_ = v;
    canonical_ = canonical;
    const int others = offered_.size() + 1;
    while (combo_->count() > others) combo_->removeItem(combo_->count() - 1);
    if (canonical) {
        combo_->setCurrentIndex(v.isEmpty() ? 0 : offered_.indexOf(v) + 1);
        combo_->setPalette(QPalette());
        combo_->setToolTip(QString());
        combo_->setFixedWidth(compactWidth_);
    } else {
        combo_->addItem(v);
        combo_->setCurrentIndex(combo_->count() - 1);
        QPalette pal = combo_->palette();
        pal.setColor(QPalette::Text, Qt::red);
        pal.setColor(QPalette::ButtonText, Qt::red);
        pal.setColor(QPalette::WindowText, Qt::red);
        combo_->setPalette(pal);
        combo_->setToolTip(OtherTip + QStringLiteral(": \"") + v + QLatin1Char('"'));
        // A kept text is shown whole: what the user sees is what is stored.
        const int arrow = combo_->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, combo_);
        combo_->setFixedWidth(std::max(compactWidth_, combo_->fontMetrics().horizontalAdvance(v) + arrow + 18));
    }
}

void vlxChoice::userPicked(int row)
{
    if (row < 0 || row > offered_.size()) {  // the kept text of code: nothing changes
        display(value_, canonical_);
        return;
    }
    userSet(row == 0 ? QString() : offered_.at(row - 1));
}

void vlxChoice::userSet(const QString& v)
{
    if (v == value_ && canonical_) {
        display(value_, true);
        return;
    }
    display(v, true);
    emit clicked();
}

bool vlxChoice::userKey(QKeyEvent* e)
{
    const QString before = value_;
    const bool wasCanonical = canonical_;
    QString next = value_;
    bool handled = true;
    const QString txt = e->text();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
        next.clear();
        typed_.clear();
    } else if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        const int cur = canonical_ ? (value_.isEmpty() ? 0 : offered_.indexOf(value_) + 1) : 0;
        const int row = std::clamp(cur + (e->key() == Qt::Key_Up ? -1 : 1), 0, int(offered_.size()));
        next = row == 0 ? QString() : offered_.at(row - 1);
        typed_.clear();
    } else if (!txt.isEmpty() && txt.at(0).isPrint() && txt != QStringLiteral(" ")) {
        // Type-ahead, case-exact: "C" then "c" is "Cc", "c" then "c" is "cc".
        QString buf = (now - typedAt_ <= TypeAheadMs ? typed_ : QString()) + txt;
        auto match = [&](const QString& b) {
            for (const QString& o : offered_)
                if (o.startsWith(b)) return o;
            return QString();
        };
        QString m = match(buf);
        if (m.isEmpty() && buf != txt) {
            buf = txt;
            m = match(buf);
        }
        typed_ = m.isEmpty() ? QString() : buf;
        typedAt_ = now;
        if (!m.isEmpty()) next = m;
    } else {
        handled = false;
    }
    if (handled && next != value_) display(next, true);
    const bool isKeyAscii = !txt.isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Return
                            || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
    if (emitsKeyPress_ && isKeyAscii) emit keyPressed();
    // A handler of keyPressed may have put the value back; only a remaining change is a Click.
    if (value_ != before || canonical_ != wasCanonical) emit clicked();
    return handled;
}

void vlxChoice::popupShown()
{
    if (!value_.isEmpty()) return;
    const QString hint = popupHint();
    const int row = offered_.indexOf(hint);
    if (row < 0) return;
    QAbstractItemView* view = combo_->view();
    view->setCurrentIndex(combo_->model()->index(row + 1, 0));
}

vlxBlutgruppe::vlxBlutgruppe(const QString& name, int index, QWidget* parent)
    : vlxChoice(name, index, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("0"), QStringLiteral("AB")},
                Accept::KeepOther, false, parent)
{
}

vlxBlutgruppePlus::vlxBlutgruppePlus(const QString& name, int index, QWidget* parent)
    : vlxChoice(name, index,
                {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("0"), QStringLiteral("AB"), QStringLiteral("NB")},
                Accept::KeepOther, false, parent)
{
}

vlxRh::vlxRh(const QString& name, int index, QWidget* parent)
    : vlxChoice(name, index, {QStringLiteral("+"), QStringLiteral("-")}, Accept::KeepOther, false, parent)
{
}

vlxRhplus::vlxRhplus(const QString& name, int index, QWidget* parent)
    : vlxChoice(name, index, {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("N")}, Accept::KeepOther, false,
                parent)
{
}

vlxRhC::vlxRhC(const QString& name, int index, QWidget* parent)
    : vlxChoice(name, index,
                {QStringLiteral("CC"), QStringLiteral("Cc"), QStringLiteral("cc"), QStringLiteral("CwC"),
                 QStringLiteral("Cwc")},
                Accept::CanonicalOnly, true, parent)
{
}

vlxRhE::vlxRhE(const QString& name, int index, QWidget* parent)
    : vlxChoice(name, index, {QStringLiteral("EE"), QStringLiteral("Ee"), QStringLiteral("ee")}, Accept::CanonicalOnly,
                true, parent)
{
}

vlxRhD_1_m::vlxRhD_1_m(const QString& name, int index, QWidget* parent)
    : vlxChoice(name, index,
                {QStringLiteral("D."), QStringLiteral("dd"), QStringLiteral("Dw"), QStringLiteral("Du"),
                 QStringLiteral("D6"), QStringLiteral("Dp")},
                Accept::CanonicalOnly, true, parent)
{
}

int vlxRhD_1_m::presetFromRh(const QString& sign)
{
    const QString s = sign.trimmed();
    if (s == QLatin1String("+") || s == QLatin1String("D.")) return setValue(QStringLiteral("D.")) ? 0 : -1;
    if (s == QLatin1String("-") || s == QLatin1String("dd")) return setValue(QStringLiteral("dd")) ? 0 : -1;
    return -1;
}

void vlxRhD_1_m::setRhFactor(const QString& sign)
{
    rhFactor_ = sign.trimmed();
}

void vlxRhD_1_m::setMode(const QString& m)
{
    mode_ = m;
    setAccessibleDescription(m);
}

QString vlxRhD_1_m::popupHint() const
{
    if (rhFactor_.startsWith(QLatin1Char('+'))) return QStringLiteral("D.");
    if (rhFactor_.startsWith(QLatin1Char('-'))) return QStringLiteral("dd");
    return {};
}

}  // namespace hemora
