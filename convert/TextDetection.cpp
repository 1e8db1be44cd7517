#include "TextDetection.h"

#include "ConversionTable.h"
#include "Encoding.h"
#include "FileSystem.h"
#include "StarterSchemes.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

namespace {

using TKind = TTextVerdict::TKind;

QString frontName(int front, TUnicodeForm input)
{
    QString name = Encoding(front).menuCaption;
    if (front == EncodingUnicode && input != TUnicodeForm::Auto)
        name += input == TUnicodeForm::Utf8      ? QStringLiteral("（按 UTF-8 读取）")
                : input == TUnicodeForm::Utf16LE ? QStringLiteral("（按 UTF-16LE 读取）")
                                                 : QStringLiteral("（按 UTF-16BE 读取）");
    return name;
}

} // namespace

QString TTextVerdict::EncodingName() const
{
    switch (Kind) {
    case TKind::CodePage:
        return Encoding(CodePageId).menuCaption;
    case TKind::Utf8:
        return QStringLiteral("UTF-8");
    case TKind::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case TKind::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case TKind::None:
        break;
    }
    return {};
}

QString TTextVerdict::Text() const
{
    if (Uniform)
        return QStringLiteral("看不出编码（不同的字符太少）");
    if (Unrecognised)
        return QStringLiteral("看不出编码（uchardet 认不出是哪种编码）");
    if (!Known())
        return Detected.empty() || Detected == "ASCII"
                   ? QStringLiteral("看不出编码（非 ASCII 字节太少）")
                   : QStringLiteral("看不出编码（uchardet 认为是 %1，不是可以转换的编码）")
                         .arg(QString::fromStdString(Detected));
    return (Mark ? QStringLiteral("带字节顺序标记的 ") : QString()) + EncodingName() +
           QStringLiteral(" 文本");
}

QByteArray PeekDetectionHead(QIODevice& in)
{
    // A sequential device (a pipe) peeks what it has read ahead, and reads
    // ahead until it has enough or the text ends.
    return in.peek(DetectionMaxBytes);
}

TTextVerdict DetectFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw InOutError::fileNotFound(path);
    if (info.isDir())
        throw InOutError::isFolder(path);
    // Opening a FIFO would wait for a writer; what is not a plain file has
    // no verdict.
    if (!info.isFile())
        return {};
    QFile file;
    if (const FileSystem::TError error = FileSystem::OpenForReading(path, file))
        throw InOutError(path, SystemErrorText(error));
    // What the verdict reads and no more: a list of thousands of texts is
    // judged as they are added.
    QByteArray head;
    std::size_t nonAscii = 0;
    while (size_t(head.size()) < DetectionMaxBytes && nonAscii < DetectionWantedNonAscii) {
        const qsizetype at = head.size();
        head.resize(at + qsizetype(DetectionBytes));
        const qint64 got = file.read(head.data() + at, qsizetype(DetectionBytes));
        if (got < 0)
            throw InOutError::readFailed(path, file);
        head.truncate(at + got);
        if (got == 0)
            break;
        nonAscii += size_t(std::count_if(head.cbegin() + at, head.cend(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        }));
    }
    // A few bytes beyond, so that a character cut at the end is seen as cut
    // (as in a longer head): the verdict is the same as on the whole text.
    char beyond[16];
    if (const qint64 got = file.read(beyond, sizeof beyond); got > 0)
        head.append(beyond, got);
    return DetectText(head);
}

QString MismatchText(const TTextVerdict& verdict, int front, TUnicodeForm input)
{
    return (verdict.Mark ? QStringLiteral("是") : QStringLiteral("看起来是 ")) + verdict.Text() +
           QStringLiteral("，方案的前列是 ") + frontName(front, input);
}

QStringList FittingStarters(const TTextVerdict& verdict, const QString& schemeName)
{
    const auto direction = [](const QString& name) { return name.section(u'（', 0, 0); };
    QStringList all, same;
    for (const StarterSchemes::TStarter& s : StarterSchemes::All) {
        if (!VerdictFits(verdict, s.Front))
            continue;
        const QString file = QString::fromUtf16(s.FileName);
        all << file;
        if (!schemeName.isEmpty() && direction(file) == direction(schemeName))
            same << file;
    }
    return same.isEmpty() ? all : same;
}

QString MismatchReason(const TTextVerdict& verdict, int front, TUnicodeForm input,
                       const QString& schemeName)
{
    QString name = schemeName;
    if (name.endsWith(u".dtt", Qt::CaseInsensitive))
        name.chop(4);
    QString reason = MismatchText(verdict, front, input);
    QStringList fitting = FittingStarters(verdict, name);
    for (QString& f : fitting)
        f.chop(4); // ".dtt": schemes are named without it everywhere
    if (!fitting.isEmpty())
        reason += QStringLiteral("；适合它的内置方案：") + fitting.join(QStringLiteral("、"));
    return reason;
}

TextEncodingError::TextEncodingError(const QString& name, const TTextVerdict& verdict,
                                     const QString& reason)
    : TelvoraError(name, reason, name + u'：' + reason), m_verdict(verdict)
{
}

void RequireFittingText(QIODevice& in, const QString& name, const TConversionTable& table,
                        const TConvertOptions& options, const QString& schemeName,
                        const QString& hint)
{
    // A text in none of our encodings fits whatever it is: its name is not asked.
    const TTextVerdict verdict = DetectText(PeekDetectionHead(in), false);
    if (VerdictFits(verdict, table.FrontId(), options.Input))
        return;
    QString reason = MismatchReason(verdict, table.FrontId(), options.Input, schemeName);
    if (!hint.isEmpty())
        reason += u'；' + hint;
    throw TextEncodingError(name, verdict, reason);
}
