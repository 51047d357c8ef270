#include "data/CHemoraPatBGR_to_KonsBGR.h"

#include "core/VbStrings.h"

#include <array>

namespace {

struct RuleRow {
    const char16_t* key;
    const char16_t* konsbgr;
    // Alternatives in rank order; those after `always` are offered only to Rh-negative patients
    // when the rule asks for Rh-positive units.
    std::array<const char16_t*, 7> alternatives;
    int always;
    int warning;  // 0: none, else W1..W4
};

// ABO only (product kind 2).
const RuleRow aboRows[] = {
    {u"0", u"0 ", {u"A ", u"B ", u"AB"}, 3, 0},
    {u"A", u"A ", {u"AB"}, 1, 0},
    {u"B", u"B ", {u"AB"}, 1, 0},
    {u"AB", u"AB", {}, 0, 0},
    {u"NB", u"NB", {u"0 ", u"A ", u"B ", u"AB"}, 4, 1},
};

// ABO and Rh D (product kind 3 or more).
const RuleRow rhRows[] = {
    {u"0 -", u"0 -", {u"0 +"}, 0, 0},
    {u"0 +", u"0 +", {u"0 -"}, 1, 0},
    {u"A -", u"A -", {u"0 -", u"0 +", u"A +"}, 1, 0},
    {u"A +", u"A +", {u"A -", u"0 -", u"0 +"}, 3, 0},
    {u"B -", u"B -", {u"0 -", u"B +", u"0 +"}, 1, 0},
    {u"B +", u"B +", {u"B -", u"0 -", u"0 +"}, 3, 0},
    {u"AB-", u"AB-", {u"0 -", u"A -", u"B -", u"AB+", u"0 +", u"A +", u"B +"}, 3, 0},
    {u"AB+", u"AB+", {u"0 -", u"A +", u"B +", u"0 +", u"A -", u"B -", u"AB-"}, 7, 0},
    {u"NB+", u"**+", {u"0 -", u"A +", u"B +", u"0 +", u"A -", u"B -", u"AB-"}, 7, 2},
    {u"NB-", u"**-", {u"0 -", u"A -", u"B -", u"AB-"}, 4, 2},
    {u"A N", u"A *", {u"0 -"}, 1, 3},
    {u"B N", u"B *", {u"0 -"}, 1, 3},
    {u"ABN", u"AB*", {u"0 -", u"A -", u"B -"}, 3, 3},
    {u"0 N", u"0 *", {}, 0, 3},
    {u"NBN", u"***", {}, 0, 4},
};

}  // namespace

const QString CHemoraPatBGR_to_KonsBGR::NoAlternatives =
    QStringLiteral("Für Ihre Selektion gibt es keine alternativen Konservenblutgruppen!");
const QString CHemoraPatBGR_to_KonsBGR::Unrestricted =
    QStringLiteral("Für dieses Blutprodukt gibt es keine Einschränkung im Zusammenhang mit der Patientenblutgruppe!");
const QString CHemoraPatBGR_to_KonsBGR::W1 = QStringLiteral(
    "Der Patient hat eine nicht bestimmbare Blutgruppe. Hemora kann keinen plausiblen Vorschlag machen. Deshalb liegt "
    "die Zuweisung von Konserven ausschließlich in Ihrer Verantwortung!!!");
const QString CHemoraPatBGR_to_KonsBGR::W2 = QStringLiteral(
    "Der Patient hat eine nicht bestimmbare Blutgruppe. Hemora kann nur bedingt plausible Vorschläge machen. Deshalb "
    "liegt die Zuweisung von Konserven ausschließlich in Ihrer Verantwortung!!!");
const QString CHemoraPatBGR_to_KonsBGR::W3 = QStringLiteral(
    "Der Patient hat eine nicht bestimmbaren Rhesusfaktor. Hemora kann nur bedingt plausible Vorschläge machen. "
    "Deshalb liegt die Zuweisung von Konserven ausschließlich in Ihrer Verantwortung!!!");
const QString CHemoraPatBGR_to_KonsBGR::W4 = QStringLiteral(
    "Der Patient hat eine nicht bestimmbare Blutgruppe und eine nicht bestimmbaren Rhesusfaktor. Hemora kann keine "
    "plausiblen Vorschläge machen. Deshalb liegt die Zuweisung von Konserven ausschließlich in Ihrer Verantwortung!!!");

void CHemoraPatBGR_to_KonsBGR::Erlaubte_KonsBGR()
{
    alternatives_.clear();
    Warnung.clear();
    ErrText.clear();
    if (Regel != QLatin1String("0") && Regel != QLatin1String("Kell") && Regel != QLatin1String("PatNegBlutPos")) {
        Warnung = NoAlternatives;
        return;
    }
    if (hemora::vb::trim(patbgr).size() < 3) {
        ErrText = QStringLiteral("Die Blutgruppe des Patienten muss inklusive des Rhesusfaktors 3 Zeichen lang sein. "
                                 "Übergebene Patientenblutgruppe = ") +
                  patbgr;
        return;
    }
    const QString k = hemora::vb::trim(KonsArt);
    // VB Val: the leading digits (a sign allowed) decide.
    long long kind = 0;
    {
        int i = 0;
        bool negative = false;
        if (i < k.size() && (k[i] == QLatin1Char('-') || k[i] == QLatin1Char('+'))) negative = k[i++] == QLatin1Char('-');
        while (i < k.size() && k[i].isDigit() && kind < 1000000) kind = kind * 10 + k[i++].digitValue();
        if (negative) kind = -kind;
    }
    const RuleRow* rows = nullptr;
    size_t count = 0;
    QString key;
    if (k == QLatin1String("2")) {
        rows = aboRows;
        count = std::size(aboRows);
        key = hemora::vb::trim(patbgr.left(2));
    } else if (kind >= 3) {
        rows = rhRows;
        count = std::size(rhRows);
        key = patbgr.left(3);
    } else if (k == QLatin1String("0")) {
        konsbgr = QStringLiteral("*");
        Warnung = Unrestricted;
        return;
    } else {
        return;
    }
    for (size_t r = 0; r < count; ++r) {
        const RuleRow& row = rows[r];
        if (key != QString::fromUtf16(row.key)) continue;
        konsbgr = QString::fromUtf16(row.konsbgr);
        const bool positiveForNegative = Regel == QLatin1String("PatNegBlutPos");
        for (int a = 0; a < 7 && row.alternatives[a]; ++a)
            if (a < row.always || positiveForNegative) AddABGR(QString::fromUtf16(row.alternatives[a]));
        static const QString* const warnings[] = {nullptr, &W1, &W2, &W3, &W4};
        if (row.warning) Warnung = *warnings[row.warning];
        return;
    }
    ErrText = QStringLiteral("Keine Auswertbare Patientenblutgruppe = ") + key + QStringLiteral(" !!");
}

QStringList admittedGroupPrefixes(const QString& konsbgr, const QStringList& chosen, const QStringList& all)
{
    QStringList likes;
    const QString& k = konsbgr;
    if (hemora::vb::trim(k).isEmpty() || k == QLatin1String("*") || k == QLatin1String("**+") || k == QLatin1String("***")) {
    } else if (k == QLatin1String("**-")) {
        likes << QStringLiteral("A -") << QStringLiteral("B -") << QStringLiteral("0 -") << QStringLiteral("AB-");
    } else if (k.size() == 3 && k.endsWith(QLatin1Char('*'))) {
        likes << k.left(2);
        for (const QString& a : all) likes << hemora::vb::rtrim(a);
    } else {
        likes << k;
        for (const QString& a : chosen) likes << hemora::vb::trim(a);
    }
    return likes;
}
