// telvora-cli's quick start: the program that the command runs first.
//
// A batch converts thousands of small texts, one telvora-cli each, and for a
// text of a few kilobytes loading Qt and ICU takes most of the time. This
// program is plain C++ on the system's calls and the conversion core
// (convert_plain, with the code pages' tables as they were at build time).
// It does the commonest run itself, exactly as the whole program does it:
//
//     telvora-cli convert SCHEME.dtt IN... [-o OUT]
//         [--transcode] [--strict] [--threads N]
//         [--input-encoding E] [--output-encoding E]
//
// for small regular files, to standard output, or into a new file or over a
// regular file of the user's with nothing but its mode to carry over: the
// same table and
// converter, the same atomic writing (a locked temporary file of ours,
// synced, renamed, the folder synced, leftovers cleaned up, the temporary
// removed on SIGINT, SIGTERM and SIGHUP), the same warning. Every other run,
// and every run where anything is not as expected (an error to report, a
// link, another user's file, extended attributes, a lock held, a text that
// loses characters under --strict), goes to the whole program, telvora-cli-full
// beside this one, before anything has been written or said: it then does
// all of it again, and says what is wrong in its own words.

#include "CodePageMap.h"
#include "CodePair.h"
#include "ConversionTable.h"
#include "KnownErrors.h"
#include "OwnNames.h"
#include "PosixFiles.h"
#include "SchemeType.h"
#include "TextConverterCore.h"
#include "TextVerdict.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The whole program, beside this one.
constexpr const char* WholeProgram = "telvora-cli-full";
// Texts up to this size, all together: what the whole program converts in
// one piece, on one thread. Larger ones gain nothing here.
constexpr long long QuickLimit = 256 * 1024;

// ---- The command line -------------------------------------------------------

struct TRun
{
    std::string Scheme;
    std::vector<std::string> Inputs;
    std::string Output; // empty: standard output
    bool Strict = false;
    bool Transcode = false;
    TUnicodeForm Input = TUnicodeForm::Auto;
    TUnicodeForm OutputForm = TUnicodeForm::Auto;
};

std::optional<TUnicodeForm> unicodeForm(std::string_view value)
{
    std::string v(value);
    for (char& c : v) {
        if (std::uint8_t(c) >= 0x80)
            return std::nullopt;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    if (v == "utf-8" || v == "utf8")
        return TUnicodeForm::Utf8;
    if (v == "utf-16le" || v == "utf16le")
        return TUnicodeForm::Utf16LE;
    if (v == "utf-16be" || v == "utf16be")
        return TUnicodeForm::Utf16BE;
    return std::nullopt;
}

// 1 to 1024 as the digits alone.
bool validThreads(std::string_view value)
{
    if (value.empty() || value.size() > 4 || value[0] < '1' || value[0] > '9')
        return false;
    int n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    return n <= 1024;
}

// A path with a ".." in it: the whole program compares the output with the
// inputs as text with the ".." taken away, and the system may resolve it
// elsewhere (through a link).
bool climbsUp(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// The run, when this program can do all of it.
std::optional<TRun> parse(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "convert") != 0)
        return std::nullopt;
    TRun run;
    std::vector<std::string> positional;
    bool output = false, threads = false, input = false, outputForm = false, onlyNames = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!IsValidUtf8(arg))
            return std::nullopt;
        if (onlyNames || arg.empty() || arg[0] != '-') {
            // "-" is standard input, after "--" too.
            if (arg.empty() || arg == "-")
                return std::nullopt;
            positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyNames = true;
            continue;
        }
        // An option's value: "--name=value", or the next word.
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const auto value = [&]() -> std::optional<std::string_view> {
            if (equals != std::string_view::npos)
                return arg.substr(equals + 1);
            if (i + 1 >= argc || !IsValidUtf8(argv[i + 1]))
                return std::nullopt;
            return std::string_view(argv[++i]);
        };
        const auto once = [](bool& given) { return !std::exchange(given, true); };
        if ((name == "--strict" || name == "--transcode") && equals == std::string_view::npos) {
            bool& flag = name == "--strict" ? run.Strict : run.Transcode;
            if (flag)
                return std::nullopt;
            flag = true;
        } else if ((arg == "-o" || name == "--output") && once(output)) {
            const auto v = value();
            if (!v || v->empty() || (*v)[0] == '-')
                return std::nullopt;
            run.Output = *v;
        } else if (name == "--threads" && once(threads)) {
            const auto v = value();
            if (!v || !validThreads(*v))
                return std::nullopt;
        } else if ((name == "--input-encoding" && once(input)) ||
                   (name == "--output-encoding" && once(outputForm))) {
            const auto v = value();
            const auto form = v ? unicodeForm(*v) : std::nullopt;
            if (!form)
                return std::nullopt;
            (name == "--input-encoding" ? run.Input : run.OutputForm) = *form;
        } else {
            return std::nullopt;
        }
    }
    if (positional.size() < 2 || climbsUp(run.Output))
        return std::nullopt;
    run.Scheme = positional[0];
    run.Inputs.assign(positional.begin() + 1, positional.end());
    // The whole program compares the output with each input as text too.
    for (const std::string& in : run.Inputs)
        if (climbsUp(in))
            return std::nullopt;
    return run;
}

// ---- Files ------------------------------------------------------------------

class TFile
{
public:
    explicit TFile(int fd = -1) : m_fd(fd) {}
    ~TFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// A lock on the whole open file, not waited for: taken, or none kept there.
bool tryLock(int fd, short type)
{
    const FileSystem::TError error = PosixFiles::TryLock(fd, type);
    return error == FileSystem::Ok || error == FileSystem::NoLocks;
}

// What to read of a regular file: all of it, when it has at most Limit
// bytes, or only its first Limit bytes.
enum class TRead { Whole, Start };

// Reads a regular file, under a lock of Lock's type (F_RDLCK, F_WRLCK) when
// it is given; false for anything else. Nothing else is opened: a FIFO or a device is not
// touched (the whole program reads a FIFO, and nothing of it may be lost).
bool readRegular(const std::string& path, TRead what, long long limit, std::string& bytes,
                 struct stat& st, std::optional<short> lock = std::nullopt)
{
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Not waiting, should it have become a FIFO since.
    const TFile in(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (in.fd() < 0 || ::fstat(in.fd(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (what == TRead::Whole && st.st_size > limit))
        return false;
    if (lock && !tryLock(in.fd(), *lock))
        return false;
    // One byte more than the limit: a file that has grown past it shows.
    bytes.resize(size_t(std::min<long long>(st.st_size, limit)) + 1);
    size_t done = 0;
    for (;;) {
        const ssize_t got = ::read(in.fd(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += size_t(got);
        if (static_cast<long long>(done) > limit) {
            if (what == TRead::Whole)
                return false;
            done = size_t(limit);
            break;
        }
        if (done == bytes.size())
            bytes.resize(done + 4096);
    }
    bytes.resize(done);
    return true;
}

// The scheme's rows, read under a shared lock as every reader of schemes does.
bool readScheme(const std::string& path, int& type, std::vector<TCodePair>& rows, struct stat& st)
{
    std::string bytes;
    // What follows the record is not read, as the whole program ignores it.
    if (!readRegular(path, TRead::Start, SchemeFileSize, bytes, st, F_RDLCK) ||
        bytes.size() < size_t(SchemeFileSize))
        return false;
    type = SchemeRecordInt32(bytes.data());
    const std::int32_t count = SchemeRecordInt32(bytes.data() + 4);
    if (!SchemeTypes::IsValid(type) || !IsValidSchemeCount(count))
        return false;
    rows.resize(size_t(count));
    for (std::int32_t k = 0; k < count; ++k)
        rows[size_t(k)] = SchemeRecordEntry(bytes.data(), k);
    return true;
}

bool noAttributes(ssize_t listed)
{
    return listed == 0 || (listed < 0 && errno == ENOTSUP);
}

// ---- The temporary file -----------------------------------------------------

// Creates our temporary file in Folder (OwnNames: ".tvr", 8 letters or
// digits, ".tmp"), as the file system layer does (PosixFiles::CreateOwnFile),
// its slot on the list of names removed by a signal in Slot; -1 when it
// cannot.
int createTemporary(const std::string& folder, std::string& name, int& slot)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint8_t random[OwnNames::RandomLength];
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
            return -1;
        std::string base(OwnNames::Prefix);
        for (const std::uint8_t r : random)
            base += OwnNames::Letters[r % OwnNames::Letters.size()];
        name = PosixFiles::InFolder(folder, base + ".tmp");
        int fd = -1;
        const FileSystem::TError error = PosixFiles::CreateOwnFile(name.c_str(), fd, slot);
        if (error == FileSystem::Ok)
            return fd;
        if (error != FileSystem::NameTaken)
            return -1;
    }
    return -1;
}

int writeAll(int fd, const std::string& bytes)
{
    return PosixFiles::WriteAll(fd, -1, bytes.data(), std::int64_t(bytes.size()));
}

// ---- Messages ---------------------------------------------------------------

void putUtf8(std::string& out, char16_t u)
{
    int n = 0;
    for (std::uint32_t bytes = utf8Bytes(u, n); n > 0; --n, bytes >>= 8)
        out += char(bytes & 0xFF);
}

// The system's reason in the program's words, as SystemErrorText says it.
std::string reasonText(int error)
{
    std::string text;
    for (const ErrorsSystem::TKnown& k : ErrorsSystem::Known()) {
        if (k.Error != error)
            continue;
        for (const char16_t* p = k.Text; *p; ++p)
            putUtf8(text, *p);
        return text + "（" + k.Name + "）";
    }
    // The system's own words in the user's language, as the whole program
    // gives them; in UTF-8 only, as every message is.
    std::setlocale(LC_ALL, "");
    const char* system = std::strerror(error);
    text = system ? system : "";
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 &&
        std::any_of(text.begin(), text.end(), [](char c) { return std::uint8_t(c) >= 0x80; }))
        text.clear();
    if (text.empty())
        text = "系统错误";
    return text + "（" + std::to_string(error) + "）";
}

void say(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// ---- The run ----------------------------------------------------------------

constexpr int HandOver = -1;

// Each input converted, in order, with what it lost.
struct TConverted
{
    std::string Bytes;
    TConvertCounts Counts;
};

// HandOver when the whole program must do it (a loss refused under --strict).
int convertInputs(const TRun& run, const TConversionTable& table,
                  const std::vector<std::string>& texts, std::vector<TConverted>& converted)
{
    TConvertOptions options;
    options.Input = run.Input;
    options.Output = run.OutputForm;
    options.Strict = run.Strict;
    for (const std::string& text : texts) {
        TConverted& c = converted.emplace_back();
        c.Bytes.resize(size_t(TTextConverter::MaxOutput(TTextSize(text.size()))));
        TTextConverter converter(table, options);
        TTextSize n = converter.Feed(text.data(), TTextSize(text.size()), c.Bytes.data());
        n += converter.Finish(c.Bytes.data() + n);
        c.Bytes.resize(size_t(n));
        c.Counts = converter.Counts();
        if (run.Strict && !c.Counts.Lossless())
            return HandOver; // refused, in the whole program's words
    }
    return 0;
}

void warnOfLosses(const std::string& input, const TConvertCounts& counts)
{
    if (!counts.Lossless())
        say("telvora-cli: " + input + "：警告：" + LossTextUtf8(counts) + "\n");
}

// Whether a folder on the way to Path is a symbolic link: the whole program
// decides which links a save may follow.
bool linkOnTheWay(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        struct stat st{};
        if (::lstat(path.substr(0, slash).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return true;
    }
    return false;
}

// Into the file Output, atomically; HandOver while nothing has changed.
int writeFile(const TRun& run, const std::vector<TConverted>& converted, const struct stat& scheme,
              const std::vector<struct stat>& inputs)
{
    // The target: a new name in a folder, or a regular file of this user's
    // with one link, writable, none of the inputs nor the scheme, with no
    // extended attributes (nor an access control list) to carry over.
    struct stat target{};
    const bool exists = ::lstat(run.Output.c_str(), &target) == 0;
    if (!exists && errno != ENOENT)
        return HandOver;
    const std::string folder = PosixFiles::FolderOf(run.Output);
    if (linkOnTheWay(run.Output))
        return HandOver;
    if (exists) {
        if (!S_ISREG(target.st_mode) || target.st_nlink != 1 || target.st_uid != ::geteuid() ||
            target.st_gid != ::getegid() ||
            ::faccessat(AT_FDCWD, run.Output.c_str(), W_OK, AT_EACCESS) != 0 ||
            !noAttributes(::llistxattr(run.Output.c_str(), nullptr, 0)) || PosixFiles::SameFile(target, scheme))
            return HandOver;
        for (const struct stat& in : inputs)
            if (PosixFiles::SameFile(target, in))
                return HandOver;
    } else {
        struct stat place{};
        if (::stat(folder.c_str(), &place) != 0 || !S_ISDIR(place.st_mode))
            return HandOver;
    }

    std::string temporary;
    int slot = -1;
    TFile file(createTemporary(folder, temporary, slot));
    if (file.fd() < 0)
        return HandOver;
    const auto giveUp = [&] {
        ::unlink(temporary.c_str());
        PosixFiles::UnlistForSignal(slot);
        return HandOver;
    };
    const mode_t mode = exists ? target.st_mode & 07777 : [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    // A folder that gives its new files attributes of their own (a default
    // access control list, a label) is the whole program's to sort out.
    if (::fchmod(file.fd(), mode) != 0 || !noAttributes(::flistxattr(file.fd(), nullptr, 0)))
        return giveUp();
    for (const TConverted& c : converted)
        if (writeAll(file.fd(), c.Bytes) != FileSystem::Ok)
            return giveUp();
    if (::fdatasync(file.fd()) != 0 || ::rename(temporary.c_str(), run.Output.c_str()) != 0)
        return giveUp();

    // The new file is in place: from here on, this program reports.
    PosixFiles::UnlistForSignal(slot);
    const int closed = ::close(file.release()) == 0 ? 0 : errno;
    for (size_t k = 0; k < converted.size(); ++k)
        warnOfLosses(run.Inputs[k], converted[k].Counts);
    // What an interrupted earlier save left here goes now.
    PosixFiles::RemoveUnheldFiles(folder.c_str(),
                                  [](std::string_view name) { return OwnNames::Matches(name, ".tmp"); });
    if (closed != 0) {
        say("telvora-cli: " + run.Output + "：新文件已经写好，但关闭它失败：" + reasonText(closed) + "\n");
        return 2;
    }
    const TFile place(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int synced = place.fd() < 0 ? errno : ::fsync(place.fd()) == 0 ? 0 : errno;
    if (synced != 0) {
        say("telvora-cli: " + run.Output + "：新文件已经写好，但同步所在文件夹失败，断电后可能丢失：" +
            reasonText(synced) + "\n");
        return 2;
    }
    return 0;
}

// Each input's text to standard output in turn, as cat joins them: one that
// cannot be written is said, and the next is written all the same. The data
// is synced when standard output is a regular file.
int writeStandardOutput(const TRun& run, const std::vector<TConverted>& converted,
                        const struct stat& scheme, const std::vector<struct stat>& inputs)
{
    struct stat out{};
    if (::fstat(STDOUT_FILENO, &out) != 0)
        return HandOver;
    // Standard output that is one of the inputs or the scheme ("... in.txt
    // >> in.txt") is refused by the whole program.
    if (S_ISREG(out.st_mode) && PosixFiles::SameFile(out, scheme))
        return HandOver;
    for (const struct stat& in : inputs)
        if (S_ISREG(out.st_mode) && PosixFiles::SameFile(out, in))
            return HandOver;
    // A reader that has gone is a failed write like any other.
    ::signal(SIGPIPE, SIG_IGN);
    int status = 0;
    for (size_t k = 0; k < converted.size(); ++k) {
        if (const int error = writeAll(STDOUT_FILENO, converted[k].Bytes)) {
            say("telvora-cli: 标准输出：写入失败：" +
                (error == FileSystem::WroteNothing ? std::string("系统写入了 0 字节，也没有报告原因")
                                                   : reasonText(error)) +
                "\n");
            status = 2;
            continue;
        }
        warnOfLosses(run.Inputs[k], converted[k].Counts);
        if (S_ISREG(out.st_mode) && ::fdatasync(STDOUT_FILENO) != 0) {
            say("telvora-cli: 标准输出：同步到磁盘失败：" + reasonText(errno) + "\n");
            status = 2;
        }
    }
    return status;
}

int quickConvert(const TRun& run)
{
    // The texts first: a large one goes to the whole program at once.
    std::vector<std::string> texts(run.Inputs.size());
    std::vector<struct stat> inputs(run.Inputs.size());
    long long total = 0;
    for (size_t k = 0; k < run.Inputs.size(); ++k) {
        if (!readRegular(run.Inputs[k], TRead::Whole, QuickLimit - total, texts[k], inputs[k]))
            return HandOver;
        total += static_cast<long long>(texts[k].size());
    }
    int type = 0;
    std::vector<TCodePair> rows;
    struct stat scheme{};
    if (!readScheme(run.Scheme, type, rows, scheme))
        return HandOver;

    std::optional<TConversionTable> table;
    try {
        table.emplace(type, rows, run.Transcode);
    } catch (const std::exception&) {
        return HandOver;
    }
    if ((run.Input != TUnicodeForm::Auto && !table->FrontIsUnicode()) ||
        (run.OutputForm != TUnicodeForm::Auto && !table->BackIsUnicode()))
        return HandOver;
    // A text of another encoding than the front column reads is refused,
    // in the whole program's words.
    for (const std::string& text : texts)
        if (!VerdictFits(DetectText(text), table->FrontId(), run.Input))
            return HandOver;
    std::vector<TConverted> converted;
    if (convertInputs(run, *table, texts, converted) == HandOver)
        return HandOver;
    return run.Output.empty() ? writeStandardOutput(run, converted, scheme, inputs)
                              : writeFile(run, converted, scheme, inputs);
}

// Runs the whole program with this command line.
[[noreturn]] void handOver(char** argv)
{
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(n > 0 ? size_t(n) : 0);
    if (self.empty() && std::strchr(argv[0], '/'))
        self = argv[0];
    const std::string whole = PosixFiles::InFolder(PosixFiles::FolderOf(self.empty() ? std::string("./x") : self), WholeProgram);
    ::execv(whole.c_str(), argv);
    say("telvora-cli: 不能启动 " + whole + "：" + reasonText(errno) + "\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (const std::optional<TRun> run = parse(argc, argv)) {
            const int status = quickConvert(*run);
            if (status != HandOver)
                return status;
        }
    } catch (const std::exception&) {
        // Out of memory, say, which can only be while the texts are read and
        // converted: nothing has been written yet.
    }
    handOver(argv);
}
