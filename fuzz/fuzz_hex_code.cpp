// The hex code text reader: any bytes as what a hex box held. Accepted texts
// are exactly "HH LL" and come back as the same text from the full form;
// anything else is refused and left as it was.
#include "Code.h"
#include "FuzzCheck.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray text = input;
    QByteArray full("unset");
    const bool ok = HexTextToCode(text, &full);
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    const bool wellFormed = input.size() == 5 && input[2] == ' ' && isHex(input[0]) &&
                            isHex(input[1]) && isHex(input[3]) && isHex(input[4]);
    FUZZ_CHECK(ok == wellFormed);
    if (!ok) {
        FUZZ_CHECK(text == input);
        return 0;
    }
    FUZZ_CHECK(full.size() == 2);
    FUZZ_CHECK(text == TrimCode(full));
    FUZZ_CHECK(CodeToHexText(full) == QString::fromLatin1(input).toUpper());
    return 0;
}
