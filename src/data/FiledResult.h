#pragma once
// The rows a commit filed and the result it wrote into each: a validation mark vouches for exactly
// that, so it is handed on together.

#include <QString>
#include <QStringList>

namespace hemora {

struct FiledResult {
    QStringList rows;  // their keys
    QString result;    // what the commit wrote into each row's result column
};

}  // namespace hemora
