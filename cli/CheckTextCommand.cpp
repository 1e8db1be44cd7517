// telvora-cli check-text: which encoding each text looks to be in, as
// convert judges it before converting.

#include "CliSupport.h"
#include "Commands.h"
#include "ConversionTable.h"
#include "TextDetection.h"

#include "Codes.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace Cli {

int RunCheckText(const TParsedOptions& args)
{
    const QStringList& files = args.positional();
    if (files.isEmpty())
        throw UsageError(u"需要至少一个文本文件：FILE..."_s);
    if (files.count(u"-"_s) > 1)
        throw UsageError(u"标准输入只能用一次"_s);
    std::optional<TConversionTable> table;
    QString schemeName;
    if (args.isSet(u"scheme"_s)) {
        const QString scheme = args.value(u"scheme"_s);
        if (scheme == u"-" && files.contains(u"-"_s))
            throw UsageError(u"标准输入只能用一次（方案或一个文本）"_s);
        table.emplace(*loadScheme(scheme), inputName(scheme), false);
        schemeName = QFileInfo(scheme).fileName();
    }
    int status = ExitOk;
    for (const QString& file : files) {
        try {
            const std::unique_ptr<QIODevice> in = openInput(file);
            const QByteArray head = PeekDetectionHead(*in);
            const TTextVerdict verdict = DetectText(head);
            QString line = inputName(file) + u'：' + verdict.Text();
            if (!verdict.Known())
                line += u"，照常转换"_s;
            if (table) {
                if (VerdictFits(verdict, table->FrontId())) {
                    line += u"，可以用 "_s + schemeName + u" 转换"_s;
                } else {
                    line =
                        inputName(file) + u'：' +
                        MismatchReason(verdict, table->FrontId(), TUnicodeForm::Auto, schemeName);
                    status = std::max(status, int(ExitFindings));
                }
            }
            printOut(line + u'\n');
        } catch (const std::exception& e) {
            reportError(e);
            status = std::max(status, exitCodeOf(e));
        }
    }
    return status;
}

} // namespace Cli
