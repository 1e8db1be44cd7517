// The scheme file loader and the transfer of what it read into the mapping
// table: any bytes as a .dtt file. A load either fails with the record as it
// was, or gives the file's own numbers; the transfer either refuses with the
// table as it was, or leaves a table of Count rows that comes back whole.
#include "Codes.h"
#include "Errors.h"
#include "FuzzCheck.h"
#include "GridPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

namespace {

QString g_path;
QApplication* g_app = nullptr;
TGridPanel* g_panel = nullptr;

std::int32_t int32At(const std::uint8_t* p)
{
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new QApplication(*argc, *argv);
    g_path = QDir::tempPath() + u"/telvora-fuzz-" + QString::number(QCoreApplication::applicationPid()) +
             u".dtt";
    g_panel = new TGridPanel;
    return 0;
}

extern "C" void TelvoraFuzzFinish()
{
    delete g_panel;
    delete g_app;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(g_path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = 77;
    codes->Count = 3;
    codes->Entries[0] = {0x1234, 0x5678};
    try {
        codes->LoadFromFile(g_path);
    } catch (const InOutError&) {
        FUZZ_CHECK(size < std::size_t(TCodes::FileSize));
        FUZZ_CHECK(codes->SchemeType == 77 && codes->Count == 3);
        FUZZ_CHECK((codes->Entries[0] == TCodePair{0x1234, 0x5678}));
        return 0;
    }
    FUZZ_CHECK(size >= std::size_t(TCodes::FileSize));
    FUZZ_CHECK(codes->SchemeType == int32At(data) && codes->Count == int32At(data + 4));

    TGridPanel& panel = *g_panel;
    const int rowsBefore = panel.RowCount();
    try {
        codes->ToGridPanel(panel);
    } catch (const TelvoraError&) {
        FUZZ_CHECK(codes->Count < 1 || codes->Count > TCodes::Capacity);
        FUZZ_CHECK(panel.RowCount() == rowsBefore);
        return 0;
    }
    FUZZ_CHECK(codes->Count >= 1 && codes->Count <= TCodes::Capacity);
    FUZZ_CHECK(panel.RowCount() == codes->Count);

    auto back = std::make_unique<TCodes>();
    back->FromGridPanel(panel);
    FUZZ_CHECK(back->Count == codes->Count);
    for (int k = back->Count; k < TCodes::Capacity; ++k)
        FUZZ_CHECK((back->Entries[k] == TCodePair{}));
    return 0;
}
