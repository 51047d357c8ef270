// Positive / negative / not tested: the Kell entry and the antibody-screen entry.
//
// The text is kept byte for byte: whatever code sets ("", " ", seven blanks, "positiv", "negativ",
// a configured text) is what text() gives back. Only "positiv" and "negativ" (exact case) mean
// positive and negative; every other text means not tested. The user's three choices give
// "positiv", "negativ" and NotTested (seven blanks). Keys: "+" positive, "-" negative, "n" not tested.
#pragma once
#include "controls/vlxEntryBase.h"

class QLabel;
class QToolButton;

namespace hemora {

class vlxPosNegNT : public vlxEntryBase {
    Q_OBJECT
public:
    static inline const QString Positive = QStringLiteral("positiv");
    static inline const QString Negative = QStringLiteral("negativ");
    static inline const QString NotTested = QStringLiteral("       ");

    explicit vlxPosNegNT(const QString& name, int index = -1, QWidget* parent = nullptr);

    // A site's preset at an opening: a positive or negative one is shown as a hint beside the
    // buttons ("Vorgabe: negativ") and text() stays empty until a person chooses; a blank one
    // (the default seven blanks) presses nothing; a configured "not tested" text is set as it is.
    // Empty clears the hint.
    void setHint(const QString& preset);
    QString hint() const { return hint_; }

    void setMode(const QString& m);                // "KELL", "Kell", "AK-Suchtest", "AK-Screening": caption only
    QString mode() const { return mode_; }
    void setText(const QString& t);                // SetValue / SetText / SetResult / set state from text
    QString text() const { return text_; }         // Value / StateText / GetText / Result
    int clear() { setText(QString()); return 0; }
    void setActive(bool a);                        // inactive: the user cannot change it
    bool isActive() const { return active_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void refresh();
    void userChoose(const QString& t);

    QLabel* caption_;
    QToolButton* pos_;
    QToolButton* neg_;
    QToolButton* nt_;
    QLabel* other_;
    QLabel* hintLabel_;
    QString mode_;
    QString text_;
    QString hint_;
    bool active_ = true;
};

}  // namespace hemora
