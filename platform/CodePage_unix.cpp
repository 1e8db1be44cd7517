// Code pages through ICU's tables of Windows' own conversions, so bytes and
// characters map as they do on Windows.

#include "CodePage.h"
#include "CodePageSystem.h"

#include "Errors.h"

#include <memory>

#include <unicode/ucnv.h>
#include <unicode/uvernum.h>
#include <unicode/ucnv_cb.h>

namespace CodePage::System {
namespace {

const char* icuName(int codePage)
{
    switch (codePage) {
    case GBK:
        return "windows-936-2000";
    case Big5:
        return "windows-950-2000";
    case Korean:
        return "windows-949-2000";
    case Japanese:
        return "ibm-943_P15A-2003";
    default:
        return nullptr;
    }
}

// A failure of ICU's converter: what failed, for a code page, and ICU's name
// for the reason.
TelvoraError converterError(const char16_t* what, int codePage, UErrorCode err)
{
    return TelvoraError(QString::fromUtf16(what).arg(codePage) + u'：' +
                        QLatin1StringView(u_errorName(err)));
}

// Undecodable input becomes "?" like Windows' default character.
void substituteQuestionMark(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return; // reset, close, clone: nothing to write
    static const UChar question = u'?';
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &question, 1, 0, err);
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

UConverter* converter(int codePage)
{
    // One converter per code page and thread; the GUI thread does all the work,
    // but tests and tools may convert from others.
    thread_local Converter cache[4];
    int slot;
    switch (codePage) {
    case GBK:
        slot = 0;
        break;
    case Big5:
        slot = 1;
        break;
    case Korean:
        slot = 2;
        break;
    case Japanese:
        slot = 3;
        break;
    default:
        throw RangeError(QStringLiteral("不支持代码页 %1").arg(codePage));
    }
    if (!cache[slot]) {
        UErrorCode err = U_ZERO_ERROR;
        Converter c(ucnv_open(icuName(codePage), &err));
        if (U_FAILURE(err) || !c)
            throw converterError(u"无法打开代码页 %1 的转换器", codePage, err);
        // Windows converts with its best-fit tables; ICU's fallbacks are those.
        ucnv_setFallback(c.get(), true);
        err = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &err);
        err = U_ZERO_ERROR;
        ucnv_setToUCallBack(c.get(), substituteQuestionMark, nullptr, nullptr, nullptr, &err);
        cache[slot] = std::move(c);
    }
    ucnv_reset(cache[slot].get());
    return cache[slot].get();
}

} // namespace

QString toUnicode(int codePage, const QByteArray& bytes)
{
    UConverter* c = converter(codePage);
    // A double-byte code page never yields more UTF-16 units than bytes.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                    bytes.constData(), int32_t(bytes.size()), &err);
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        throw converterError(u"无法按代码页 %1 解码", codePage, err);
    out.truncate(n);
    return out;
}

QByteArray fromUnicode(int codePage, QStringView text)
{
    UConverter* c = converter(codePage);
    QByteArray out(text.size() * 2 + 2, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c, out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar*>(text.utf16()),
                                      int32_t(text.size()), &err);
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        throw converterError(u"无法按代码页 %1 编码", codePage, err);
    out.truncate(n);
    return out;
}

std::array<bool, 256> leadBytes(int codePage)
{
    UConverter* c = converter(codePage);
    UBool starters[256] = {};
    UErrorCode err = U_ZERO_ERROR;
    ucnv_getStarters(c, starters, &err);
    if (U_FAILURE(err))
        throw converterError(u"无法读取代码页 %1 的前导字节", codePage, err);
    std::array<bool, 256> lead{};
    for (int b = 0; b < 256; ++b)
        lead[size_t(b)] = starters[b];
    return lead;
}

int hostAnsiCodePage()
{
    return 0;
}

} // namespace CodePage::System

namespace CodePage {

QString libraryVersion()
{
    return QStringLiteral("ICU " U_ICU_VERSION);
}

} // namespace CodePage
