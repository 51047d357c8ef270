// The blood supplier's side of its messages: from a few unit records it writes a delivery note and
// an acknowledgement in the supplier's element layout (root RedlineMessage), as the supplier sends
// them. The tests read them with the program's reader, the fuzz corpus starts from them.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace hemora::test::redline {

struct Unit {
    QString productCode, unitNumber, expiry, bloodGroup, rhesus, crossed, comment;
    QStringList characteristics;
};

struct Acknowledgement {
    QString errorIndicator, errorCode, errorText, errorCodeMeaning, actionCode, actionCodeMeaning;
};

inline QString element(const QString& name, const QString& value, const QString& indent)
{
    return indent + QLatin1Char('<') + name + QLatin1Char('>') + value.toHtmlEscaped() + QStringLiteral("</") + name +
           QStringLiteral(">\n");
}

inline QString head(const QString& kind, const QString& number)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RedlineMessage>\n  <Header>\n") +
           element(QStringLiteral("MessageType"), kind, QStringLiteral("    ")) +
           element(QStringLiteral("MessageId"), number, QStringLiteral("    ")) +
           element(QStringLiteral("Sender"), QStringLiteral("BLUTSPENDE NORD"), QStringLiteral("    ")) +
           QStringLiteral("  </Header>\n");
}

// A delivery note: one issued item whose blood components are the units, each with its seven
// children in the supplier's order and its characteristics.
inline QString deliveryNote(const std::vector<Unit>& units, const QString& number = QStringLiteral("LS-4711"))
{
    QString x = head(QStringLiteral("DeliveryNote"), number);
    x += QStringLiteral("  <DeliveryNote>\n");
    x += element(QStringLiteral("DeliveryNoteNumber"), number, QStringLiteral("    "));
    x += QStringLiteral("    <IssuedItem>\n      <BloodComponents>\n");
    for (const Unit& u : units) {
        const QString in = QStringLiteral("          ");
        x += QStringLiteral("        <Item>\n");
        x += element(QStringLiteral("BCId"), u.unitNumber, in);
        x += element(QStringLiteral("ProductCode"), u.productCode, in);
        x += element(QStringLiteral("ExpiryTime"), u.expiry, in);
        x += element(QStringLiteral("BloodGroup"), u.bloodGroup, in);
        x += element(QStringLiteral("Rhesus"), u.rhesus, in);
        x += element(QStringLiteral("Crossed"), u.crossed, in);
        x += element(QStringLiteral("Comment"), u.comment, in);
        x += in + QStringLiteral("<Characteristics>\n");
        for (const QString& c : u.characteristics)
            x += in + QStringLiteral("  <Characteristic>\n") + element(QStringLiteral("Name"), c, in + QStringLiteral("    ")) + in +
                 QStringLiteral("  </Characteristic>\n");
        x += in + QStringLiteral("</Characteristics>\n");
        x += QStringLiteral("        </Item>\n");
    }
    x += QStringLiteral("      </BloodComponents>\n    </IssuedItem>\n  </DeliveryNote>\n</RedlineMessage>\n");
    return x;
}

inline QString acknowledgement(const Acknowledgement& a, const QString& number = QStringLiteral("ACK-0815"))
{
    const QString in = QStringLiteral("    ");
    return head(QStringLiteral("Acknowledgement"), number) + QStringLiteral("  <Acknowledgement>\n") +
           element(QStringLiteral("ErrorIndicator"), a.errorIndicator, in) + element(QStringLiteral("ErrorCode"), a.errorCode, in) +
           element(QStringLiteral("ErrorText"), a.errorText, in) + element(QStringLiteral("ErrorCodeMeaning"), a.errorCodeMeaning, in) +
           element(QStringLiteral("ActionCode"), a.actionCode, in) +
           element(QStringLiteral("ActionCodeMeaning"), a.actionCodeMeaning, in) +
           QStringLiteral("  </Acknowledgement>\n</RedlineMessage>\n");
}

// Three units as a delivery brings them: two with characteristics, one without.
inline std::vector<Unit> threeUnits()
{
    return {{QStringLiteral("EK-LD"), QStringLiteral("DE0001234567"), QStringLiteral("2026-04-30T23:59:00"), QStringLiteral("A"),
             QStringLiteral("POS"), QStringLiteral("N"), QStringLiteral("kühl lagern"), {QStringLiteral("LEUKODEPL"), QStringLiteral("BESTRAHLT")}},
            {QStringLiteral("tk-ap"), QStringLiteral("DE0001234568"), QStringLiteral("2026-04-05T23:59:00"), QStringLiteral("0"),
             QStringLiteral("NEG"), QStringLiteral("J"), QString(), {QStringLiteral("apherese")}},
            {QStringLiteral("FFP"), QStringLiteral("DE0001234569"), QStringLiteral("2027-03-31T23:59:00"), QStringLiteral("AB"),
             QStringLiteral("POS"), QStringLiteral("N"), QStringLiteral("<&>"), {}}};
}

}  // namespace hemora::test::redline
