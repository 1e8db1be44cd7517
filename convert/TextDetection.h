#pragma once

// The encoding verdict (TextVerdict.h) for Qt's side: in words, on files and
// devices, and the check before a conversion that telvora-cli and Ostrel
// make alike. No widgets.

#include "Errors.h"
#include "TextVerdict.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
class TConversionTable;

inline TTextVerdict DetectText(const QByteArray& head, bool nameAny = true)
{
    return DetectText(std::string_view(head.constData(), size_t(head.size())), nameAny);
}
// The first bytes of a device that DetectText wants, without consuming them
// (QIODevice::peek: standard input is read on as before).
QByteArray PeekDetectionHead(QIODevice& in);
// The verdict on a file; none for what is not a plain file (a FIFO is not
// opened); throws InOutError when it cannot be read.
TTextVerdict DetectFile(const QString& path);

// Why it does not fit, in one phrase after the text's name:
// "看起来是 UTF-8 文本，方案的前列是 GBK".
QString MismatchText(const TTextVerdict& verdict, int front,
                     TUnicodeForm input = TUnicodeForm::Auto);
// The starter schemes (file names) whose front column reads such a text:
// those of the same direction as SchemeName (简转繁 for 简转繁（GBK→Big5）)
// when there are any, else all of them; empty when none fits.
QStringList FittingStarters(const TTextVerdict& verdict, const QString& schemeName = {});

// Why a text of Verdict is not converted with the scheme SchemeName (its
// file name, with or without ".dtt") whose front column is Front: the
// mismatch, then the starter schemes that fit it, if any ("看起来是 UTF-8
// 文本，方案的前列是 GBK；适合它的内置方案：简转繁（Unicode）").
QString MismatchReason(const TTextVerdict& verdict, int front, TUnicodeForm input,
                       const QString& schemeName);

// A text refused because its encoding is not the one the scheme reads: the
// data's fault, as a loss under --strict is.
class TextEncodingError : public TelvoraError
{
public:
    TextEncodingError(const QString& name, const TTextVerdict& verdict, const QString& reason);
    const TTextVerdict& verdict() const { return m_verdict; }

private:
    TTextVerdict m_verdict;
};

// The check before a text is converted: throws TextEncodingError (its
// reason MismatchReason, then Hint, the caller's way of converting it all
// the same) when In's first bytes are of another encoding than Table's
// front column reads in Options.Input. Reads nothing off In (it peeks).
void RequireFittingText(QIODevice& in, const QString& name, const TConversionTable& table,
                        const TConvertOptions& options, const QString& schemeName,
                        const QString& hint = {});
