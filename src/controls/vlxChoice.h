// Selectors of the blood group: ABO, Rh factor and the C, D, E parts of the Rh formula.
//
// One state per selector: the value is the shown text (Value, SetText, GetText and their synonyms
// read and write the same state). The user picks from a compact drop-down or types the value
// ("A", "A"+"B" for "AB", "C"+"c" for "Cc", "D"+"." for "D."); Delete or Backspace empties it.
// clicked() fires once per user change; no setter ever fires a signal.
#pragma once
#include "controls/vlxEntryBase.h"

#include <QStringList>

class QComboBox;
class QKeyEvent;

namespace hemora {

namespace detail { class ChoiceCombo; }

class vlxChoice : public vlxEntryBase {
    Q_OBJECT
public:
    QString value() const { return value_; }       // Value, GetText, GetRhText, FormulaPart
    QString text() const { return value_; }
    // Value := / SetText / SetGroup / SetSign / SetVariant / SetValue / select. Blanks around the text
    // are dropped; "" clears. Returns false when the text was refused (the value is then "").
    bool setValue(const QString& v);
    bool setText(const QString& t) { return setValue(t); }
    int clear();                                   // Clear / Reset / ResetRh("") / SetValue("")
    QStringList offered() const { return offered_; }
    // False while a text given by code that is not one of offered() is kept (shown marked).
    bool isCanonical() const { return canonical_; }
    QComboBox* comboBox() const;

signals:
    void keyPressed();                             // vlxRhC, vlxRhE, vlxRhD_1_m only

protected:
    enum class Accept { CanonicalOnly, KeepOther };
    vlxChoice(const QString& name, int index, const QStringList& offered, Accept accept, bool emitsKeyPress,
              QWidget* parent);
    // The value whose row the drop-down opens on while the value is empty ("": the empty row).
    virtual QString popupHint() const { return {}; }
    virtual void focusEntered() {}

private:
    friend class detail::ChoiceCombo;
    void display(const QString& v, bool canonical);
    void userPicked(int row);
    bool userKey(QKeyEvent* e);
    void userSet(const QString& v);
    void popupShown();

    detail::ChoiceCombo* combo_;
    QStringList offered_;
    Accept accept_;
    bool emitsKeyPress_;
    QString value_;
    bool canonical_ = true;
    QString typed_;
    qint64 typedAt_ = 0;
    int compactWidth_ = 0;
};

// ABO group of a unit: "A", "B", "0", "AB".
class vlxBlutgruppe : public vlxChoice {
    Q_OBJECT
public:
    explicit vlxBlutgruppe(const QString& name, int index = -1, QWidget* parent = nullptr);
};

// ABO group of a patient: "A", "B", "0", "AB", "NB" (not determined).
class vlxBlutgruppePlus : public vlxChoice {
    Q_OBJECT
public:
    explicit vlxBlutgruppePlus(const QString& name, int index = -1, QWidget* parent = nullptr);
};

// Rh factor of a unit: "+", "-".
class vlxRh : public vlxChoice {
    Q_OBJECT
public:
    explicit vlxRh(const QString& name, int index = -1, QWidget* parent = nullptr);
};

// Rh factor of a patient: "+", "-", "N" (not determined).
class vlxRhplus : public vlxChoice {
    Q_OBJECT
public:
    explicit vlxRhplus(const QString& name, int index = -1, QWidget* parent = nullptr);
};

// C pair of the Rh formula: "CC", "Cc", "cc", "CwC", "Cwc". Any other text leaves it empty.
class vlxRhC : public vlxChoice {
    Q_OBJECT
public:
    explicit vlxRhC(const QString& name, int index = -1, QWidget* parent = nullptr);
};

// E pair of the Rh formula: "EE", "Ee", "ee". Any other text leaves it empty.
class vlxRhE : public vlxChoice {
    Q_OBJECT
public:
    explicit vlxRhE(const QString& name, int index = -1, QWidget* parent = nullptr);
};

// D part of the Rh formula: "D.", "dd", "Dw", "Du", "D6", "Dp". Any other text leaves it empty.
class vlxRhD_1_m : public vlxChoice {
    Q_OBJECT
public:
    explicit vlxRhD_1_m(const QString& name, int index = -1, QWidget* parent = nullptr);

    // SetFromRh / SetRh / PresetSign: "+" or "D." gives "D.", "-" or "dd" gives "dd"; any other sign
    // leaves the value as it is (returns -1 then, 0 when set).
    int presetFromRh(const QString& sign);
    // SetRhFactor / SetDwRhSign: the current Rh factor as context only. It never changes the value;
    // the drop-down opens on the matching row while the value is empty.
    void setRhFactor(const QString& sign);
    QString rhFactor() const { return rhFactor_; }
    void setDw4Pos(int v) { dw4Pos_ = v; }
    int dw4Pos() const { return dw4Pos_; }
    void setMode(const QString& m);                // "KONSERVE": a label only
    QString mode() const { return mode_; }

signals:
    void gotFocus();

protected:
    QString popupHint() const override;
    void focusEntered() override { emit gotFocus(); }

private:
    QString rhFactor_;
    int dw4Pos_ = 0;
    QString mode_;
};

}  // namespace hemora
