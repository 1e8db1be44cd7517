// Runs a harness over files instead of fuzzing: every file named on the
// command line, and every file in every folder named there. Without
// libFuzzer, this is how the corpora and the regression inputs run as tests.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Ours, not libFuzzer's: frees what Initialize made while main still runs
// (an application object must not outlive main), so that the leak check
// at exit sees only real leaks.
extern "C" __attribute__((weak)) void TelvoraFuzzFinish();

namespace {

void runFile(const std::filesystem::path& path, int& count)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++count;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    for (int k = 1; k < argc; ++k) {
        const std::filesystem::path path(argv[k]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file() && entry.path().filename() != ".gitkeep")
                    runFile(entry.path(), count);
        } else if (std::filesystem::is_regular_file(path)) {
            runFile(path, count);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[k]);
            return 1;
        }
    }
    if (TelvoraFuzzFinish)
        TelvoraFuzzFinish();
    std::printf("%d inputs ran without a fault\n", count);
    return count > 0 ? 0 : 1;
}
