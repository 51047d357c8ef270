// Which unit blood groups may be offered to a patient for a product: the first choice, the ranked
// alternatives, an advice text and an error text. Pure logic: no database, no window.
#pragma once
#include <QString>
#include <QStringList>

class CHemoraPatBGR_to_KonsBGR {
public:
    // Inputs.
    QString patbgr;   // the patient's blood-group text: ABO in 1-2, Rh D sign in 3
    QString KonsArt;  // the product's significant blood-group length as text
    QString Regel;    // "0", "Kell" or "PatNegBlutPos"
    // Output; the rule leaves it as it was when it sets none, so a caller sets it first.
    QString konsbgr;
    // Outputs, reset by every evaluation.
    QString Warnung;
    QString ErrText;

    void Erlaubte_KonsBGR();

    // The alternatives in rank order; position n (from 1) is the alternative of rank n.
    int Count() const { return static_cast<int>(alternatives_.size()); }
    QString AlternativBGR(int position) const { return alternatives_.value(position - 1); }
    const QStringList& alternatives() const { return alternatives_; }
    void AddABGR(const QString& sBGR) { alternatives_.append(sBGR); }

    static const QString NoAlternatives, Unrestricted, W1, W2, W3, W4;

private:
    QStringList alternatives_;
};

// The unit-group prefixes the rule's first choice `konsbgr` admits: in the "X *" form (Rh not
// determinable) with every alternative, else with the chosen ones; "**-" any Rh-negative group.
// Empty when the first choice restricts nothing.
QStringList admittedGroupPrefixes(const QString& konsbgr, const QStringList& chosen, const QStringList& all);
