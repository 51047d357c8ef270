// What the serology request screens share: the patient header's labels and the named labels and
// buttons their forms are built from.
#pragma once
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace serology {

// The header naming the request a screen works on; Label1 and Label4 hold the keys its commit
// stores into.
struct RequestHeader {
    QLabel* Label1;  // PNr.
    QLabel* Label2;  // surname
    QLabel* Label3;  // first name
    QLabel* Label4;  // admission
    QLabel* Label5;  // birth date
    QLabel* Label6;  // sex
    QLabel* Label7;  // blood group
};

inline QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

inline QPushButton* namedButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace serology
