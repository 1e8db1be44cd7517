// The window services' wire format: any bytes as what a connection sent, and
// as an answer. A request is taken only when the bytes are exactly one,
// and then it encodes back to them; a prefix of a request waits for more;
// anything else is dropped at once. An answer is taken only when exact.
#include "FuzzCheck.h"
#include "PortableWire.h"

using namespace WindowServices;

namespace {

// The size of the request that Bytes (two or more) begin: -1 when they begin
// none, 0 while a data request's header is not complete.
qsizetype requestSize(const QByteArray& bytes)
{
    switch (std::uint8_t(bytes[1])) {
    case Wire::KindMessage:
        return Wire::MessageRequestSize;
    case Wire::KindRestore:
        return Wire::RestoreRequestSize;
    case Wire::KindData: {
        if (bytes.size() < Wire::DataHeaderSize)
            return 0;
        std::uint64_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= std::uint64_t(std::uint8_t(bytes[6 + i])) << (8 * i);
        return n > MaxWindowData ? -1 : Wire::DataHeaderSize + qsizetype(n);
    }
    default:
        return -1;
    }
}

// Whether Bytes can still grow into a request.
bool canBecomeRequest(const QByteArray& bytes)
{
    if (bytes.size() >= 1 && std::uint8_t(bytes[0]) != Wire::Version)
        return false;
    if (bytes.size() >= 2) {
        const qsizetype n = requestSize(bytes);
        return n == 0 || (n > 0 && bytes.size() < n);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As a connection delivers them: every prefix in turn.
    for (qsizetype n = 0; n <= bytes.size() && n <= 4096; ++n) {
        const QByteArray got = bytes.left(n);
        const Wire::TDecoded d = Wire::DecodeRequest(got);
        if (d.Request) {
            FUZZ_CHECK(d.Complete);
            FUZZ_CHECK(got.size() == requestSize(got));
            // What a reader takes never goes past the request and one byte.
            FUZZ_CHECK(Wire::RequestSize(got) == got.size());
            FUZZ_CHECK(Wire::EncodeRequest(*d.Request) == got);
        } else if (d.Complete) {
            FUZZ_CHECK(!canBecomeRequest(got));
        } else {
            FUZZ_CHECK(canBecomeRequest(got));
        }
    }
    if (size >= 1) {
        // Senders ask for the kinds below 0x80 only.
        const std::uint8_t kind = data[0] & 0x7F;
        const QByteArray answer = bytes.mid(1);
        const std::optional<std::intptr_t> result = Wire::DecodeAnswer(kind, answer);
        const bool exact = answer.size() == Wire::AnswerSize && std::uint8_t(answer[0]) == Wire::Version &&
                           std::uint8_t(answer[1]) == std::uint8_t(kind | Wire::AnswerFlag);
        FUZZ_CHECK(result.has_value() == exact);
        if (result)
            FUZZ_CHECK(Wire::EncodeAnswer(kind, *result) == answer);
    }
    return 0;
}
