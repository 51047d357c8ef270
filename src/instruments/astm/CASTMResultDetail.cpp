#include "instruments/astm/CASTMResultDetail.h"

#include "core/Settings.h"
#include "instruments/astm/CASTMParser.h"

void CASTMResultDetail::FillResultDetail(const QString& sResult, CASTMResultDetails& ResultCollection) const
{
    QString value;
    CASTMWork::AnalyseResult(sResult, value);
    const QString deli = hemora::gAstmComponentDelim.isEmpty() ? QStringLiteral("^") : hemora::gAstmComponentDelim;
    int n = 1;
    qsizetype from = 0;
    for (;;) {
        auto detail = std::make_shared<CASTMResultDetail>();
        const qsizetype p = value.indexOf(deli, from, Qt::CaseSensitive);
        detail->Result = p < 0 ? value.mid(from) : value.mid(from, p - from);
        detail->POSNR = QString::number(n);
        ResultCollection.Add(detail);
        if (p < 0) break;
        from = p + deli.size();
        ++n;
    }
}
